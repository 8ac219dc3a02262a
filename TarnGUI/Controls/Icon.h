#pragma once
// TSimpleIcon: a control showing one picture, a rectangle of a texture taken
// from a named image of an image set; TIcon: a texture named directly, with
// explicit texture coordinates. The picture is one sprite through the
// controller's sprite factory, clipped by the parents with its texture
// coordinates cut to match, and tinted by the tree's blend colours.
//
// The hit test can follow the picture's shape: a 1-bit map of the pixels
// whose alpha is not zero, built once per texture and shared by every icon
// that shows it (THitTestMap, held until exit).
//
// Copies: a copy takes its own stage data (TSpriteTextureStage::CopyDataFrom:
// its own reference on a texture it holds, the same bank entry); the shared
// hit-test map, the render state and the parent and controller links are
// copied as they are.
#include <cstdint>

#include "Middleware/TarnGraphics/Sprite.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/ScreenSprite.h"

class TImageSet;
class TRenderState;
class TTexture;
struct TImageRecord;

struct THitTestMap {
    // ceil(width x height / 8) bytes, row after row, least significant bit
    // first; null: every point hits.
    uint8_t* mBits = nullptr;
    float mWidth = 0.0f;
    float mHeight = 0.0f;

    bool Test(uint32_t bit) const;
};

class TSimpleIcon : public TControl {
public:
    // The icon's own bit of the element flags: it uses the hit-test map.
    static constexpr uint32_t FlagUseHitTestMap = 0x100;
    static constexpr const char* kMissingTextureName = "Indicator_MissingTexture_A_01.tga";

    TSimpleIcon();
    TSimpleIcon(const TSimpleIcon& other);
    TSimpleIcon& operator=(const TSimpleIcon& other);
    ~TSimpleIcon() override;

    TElementType GetElementType() override { return eSimpleIcon; }
    TCSType GetSettingsType() override { return eCSSimpleIcon; }
    TControl* GetPointOver(TVector2& point) override;
    bool PerformClip() override;
    void Render(const TLightingBase* lighting) override;
    void ApplySettings(TControlSettings* settings) override;
    using TControl::SetSize;
    // The picture is stretched to the size.
    void SetSize(const TVector2& size) override;

    // The picture of an image record: its texture in the texture bank, its
    // texture coordinates and size.
    void Create(const TImageRecord& record);
    // The first image of that name (case ignored) of the set, or of the
    // nearest enclosing dialog's set when set is null; nothing when there is
    // no set or no such image.
    void Create(const TText& imageName, TImageSet* set);

    const TVector2& GetFullSize() const { return mFullSize; }
    const TUVRect& GetUVRect() const { return mUVRect; }
    // New texture coordinates for the picture; clipped again at the next draw.
    void SetUVRect(const TUVRect& uv) {
        mUVRect = uv;
        mNeedsClipping = true;
    }
    const TUVRect& GetClippedUVRect() const { return mClippedUVRect; }
    void SetRenderState(TRenderState* state) { mRenderState = state; }
    bool GetUseHitTestMap() const { return IsFlag(FlagUseHitTestMap); }
    void SetUseHitTestMap(bool use);
    // The texture drawn, or null.
    TTexture* GetTexture() const { return mStage.GetTexture(); }
    // Draws this texture (a reference taken, the previous one released),
    // e.g. a movie's current frame.
    void SetTexture(TTexture* texture) {
        if (mStage.GetTexture() == texture) return;
        mStage.SetTexture(texture);
        PictureChanged();
    }
    const TSpriteTextureStage& GetTextureStage() const { return mStage; }

    // The shared map of a texture; built on first use.
    static const THitTestMap* GetHitTestMap(TTexture* texture);
    static THitTestMap BuildHitTestMap(TTexture* texture);

protected:
    void DropTexture();
    // The missing-texture picture, 10 by 10.
    void ShowMissingTexture();
    // The picture's texture changed: the map of the old one no longer holds.
    void PictureChanged() {
        mHitTestMap = nullptr;
        mNeedsClipping = true;
    }
    void SetFullRect(const TVector2& size);

    TSpriteTextureStage mStage;
    const THitTestMap* mHitTestMap = nullptr;
    TUVRect mUVRect;
    TVector2 mFullSize{0.0f, 0.0f};
    TRenderState* mRenderState = nullptr;
    TUVRect mClippedUVRect;
    bool mNeedsClipping = false;

private:
    bool HitsPicture(const TVector2& point);
    void IssueSprite();
};

class TIcon : public TSimpleIcon {
public:
    TIcon() = default;
    TIcon(const TIcon&) = default;
    TIcon& operator=(const TIcon&) = default;
    ~TIcon() override = default;

    TElementType GetElementType() override { return eIcon; }
    TCSType GetSettingsType() override { return eCSIcon; }
    void ApplySettings(TControlSettings* settings) override;

    using TSimpleIcon::Create;
    // The texture from minimum to maximum (maximum (0, 0): the texture's own
    // size) with those texture coordinates; a null texture shows nothing.
    void Create(TTexture* texture, const TVector2& minimum, const TVector2& maximum, const TVector2& uvMinimum,
                const TVector2& uvMaximum);
    // A name ending in ".tga" is a texture of the resource manager; any
    // other name an image of the enclosing dialog's set, narrowed to the
    // fractions uvMinimum to uvMaximum of its texture coordinates.
    void Create(const TText& name, const TVector2& minimum, const TVector2& maximum, const TVector2& uvMinimum,
                const TVector2& uvMaximum);
    // Places the icon at a and stretches it to reach b.
    void SetAbsoluteSize(const TVector2& a, const TVector2& b);
};
