#pragma once
// TMiniMap: the main interface bar's small map. Over the level's radar
// picture (made and saved on the first need) it lays a picture of the rooms,
// the depots, traps, agents, henchmen, the avatar and the posted blips, all
// turned with the camera so that its view points up and zoomed with its
// height. A click flies a free camera to the ground point under the pointer.
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Framework/ScreenSprite.h"

#include <cstdint>

class TImageSet;
class TSpriteFactory;
class TTexture;

class TMiniMap : public TSimpleIcon {
public:
    static constexpr uint32_t kDepotColour = 0xFFFFFFFFu;
    static constexpr uint32_t kAgentColour = 0xFFFF0000u;
    static constexpr uint32_t kVisitorColour = 0xFFFF81D1u;
    static constexpr uint32_t kOwnColour = 0xFF00FFFFu;

    TMiniMap();
    TMiniMap(const TMiniMap&) = delete;
    TMiniMap& operator=(const TMiniMap&) = delete;
    ~TMiniMap() override;

    void VirtualMouseDown(int button) override;
    void VirtualMouseUp(int button) override;
    bool EventHandler(TGuiMessage* message) override;
    TControl* GetPointOver(TVector2& point) override;
    void Render(const TLightingBase* lighting) override;

    // The picture chosen on the factory's sprite, at the tile, turned with
    // the map or upright; false when it lies outside and is not kept on the
    // rim.
    bool DrawIconAtTile(TSpriteFactory& factory, int32_t tileX, int32_t tileY, uint32_t colour, float widthTiles,
                        float heightTiles, bool turnWithMap, bool keepAtEdge);
    // Paints the rooms into the overlay picture: black, corridors dark grey.
    void RebuildRoomOverlay();

    // The view of the last drawing (or of UpdateView).
    void UpdateView();
    const TMiniMapView& GetView() const { return mView; }
    float GetHeading() const { return mHeading; }
    const TUVRect& GetMapUV() const { return mMapUV; }
    TTexture* GetBackground() const { return mBackground; }
    TTexture* GetRoomOverlay() const { return mRoomOverlay; }
    int32_t GetTextureWidth() const { return mTextureWidth; }
    int32_t GetTextureHeight() const { return mTextureHeight; }
    int32_t GetOffsetX() const { return mOffsetX; }
    int32_t GetOffsetY() const { return mOffsetY; }

private:
    struct TPicture {
        int mLabel = -1;
        TUVRect mUV;
    };
    TPicture LookUp(const char* name) const;
    // Chooses the picture's texture on the factory's sprite and its
    // rectangle for the next DrawIconAtTile.
    void Select(TSpriteFactory& factory, const TPicture& picture);
    void DrawQuad(TSpriteFactory& factory, const TVector2& centre, const TVector2& size, const TUVRect& uv,
                  float angle) const;
    void DrawEntities(TSpriteFactory& factory);
    void DrawBlips(TSpriteFactory& factory);

    TTexture* mBackground = nullptr;
    TTexture* mRoomOverlay = nullptr;
    TImageSet* mIcons = nullptr;
    int32_t mTextureWidth = 512, mTextureHeight = 512;
    int32_t mOffsetX = 0, mOffsetY = 0;
    TMiniMapView mView;
    float mHeading = 0.0f;
    TUVRect mMapUV;
    TUVRect mSelectedUV;
    TVector2 mPosition{0.0f, 0.0f}; // sprite units
    TVector2 mPress{0.0f, 0.0f};
    bool mPressed = false;
    enum { kFov, kScreen, kBorder, kBlip, kTrap, kDepot, kPictures };
    TPicture mPictures[kPictures];
    TPicture mBlipPictures[kMiniMapBlipKindCount];
};
