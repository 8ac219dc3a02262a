#pragma once
// TLinkIconOverlay: the links between traps, triggers and sensors drawn on
// the floor. Every linked object gets a marker and every link a chain of
// arrow tiles along the grid. Passive mode shows the network under the
// mouse at half intensity; link editing dims the screen, shows every
// network of the local player and runs a rubber band from the link source
// to the mouse. Its quads go into a batch of its own in the effects' sprite
// layer; the overlay also keeps those of its last frame as a view.
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/GUI/LinkRouting.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"

#include <vector>

class T2DWorld;
class TEntObject;
class TEffectSpriteBatch;
class TImageSet;
class TRenderState;

class TLinkIconOverlay {
public:
    enum TPicture : int32_t { PicNone = -1, PicMarker, PicArrowHead, PicShaft, PicCorner, Pic3Way, Pic4Way };
    enum : int32_t { ModeEditing = 1, ModePassive = 2 };
    static constexpr float kPlaneHeight = 3.25f;

    // Where a picture of "LinkIcons.is" is on its texture.
    struct TPictureLook {
        TRectangle mUVRect{0.0f, 1.0f, 0.0f, 1.0f};
        uint32_t mTextureID = 0;
    };

    // A quad centred on its position in the plane z = 3.25, its size along
    // two signed unit axes; a screen quad (the dimming) has screen units.
    // A quad with no picture takes the arrowhead's rectangle and no texture.
    struct TQuad {
        int32_t mPicture = PicNone;
        TRectangle mUVRect{0.0f, 1.0f, 0.0f, 1.0f};
        uint32_t mTextureID = 0;
        TVector3 mPosition{0.0f, 0.0f, 0.0f};
        TVector2 mFirstAxis{1.0f, 0.0f};
        TVector2 mSecondAxis{0.0f, 1.0f};
        TVector2 mSize{2.0f, 2.0f};
        uint32_t mColour = 0; // ARGB
        bool mScreen = false;
    };

    TLinkIconOverlay();
    ~TLinkIconOverlay();
    TLinkIconOverlay(const TLinkIconOverlay&) = delete;
    TLinkIconOverlay& operator=(const TLinkIconOverlay&) = delete;

    // The focused node is kept by its device's entity ID: a device that
    // goes takes its node along, and the next read (the mouse pass's, before
    // the overlay draws) finds none.
    void SetFocusEntity(TTrapNetworkNode* node);
    TTrapNetworkNode* GetFocusEntity() const;
    TTrapNetworkNode* GetRubberBandTarget() const { return mTarget; }

    // Once a frame while links are shown.
    void Draw();
    // The networks and every node's routes, after a change of links.
    void Rebuild();

    const std::vector<TQuad>& GetQuads() const { return mQuads; }
    // The batch the quads are issued to (in the effects' sprite layer).
    TEffectSpriteBatch* GetBatch() const { return mBatch; }
    // The picture's rectangle and texture, looked up once when the overlay
    // was made: a name the set lacks gives the whole texture and ID 0.
    const TPictureLook& GetPictureLook(int32_t picture) const;
    const std::vector<TTrapNetworkNodeList>& GetNetworks() const { return mNetworks; }
    const TLinkBitmap& GetRubberBand() const { return mRubberBandBits; }
    // The colour of an index, halved in passive mode.
    static uint32_t Colour(int32_t index, bool passive);

private:
    void RouteNode(TTrapNetworkNode* node);
    void DrawNetwork(const TTrapNetworkNodeList& network);
    void DrawMarker(const TTrapNetworkNode* node, uint32_t colour);
    // endX/endY: the rubber band's end tile, or -1 for the node's targets.
    void DrawRoutes(TTrapNetworkNode* node, const TLinkBitmap& bits, uint32_t colour, int32_t endX, int32_t endY);
    void AddQuad(int32_t picture, const TVector3& position, TVector2 first, TVector2 second, TVector2 size,
                 uint32_t colour);
    // Hands a quad to the batch with its picture's texture.
    void IssueQuad(const TQuad& quad);
    void IssueScreenQuad(const TQuad& quad);
    void UpdateRubberBand();
    // One log line when the count of quads issued in a frame changes.
    void LogIssued();
    void HighlightNear(TTrapNetworkNode* node, const TVector3& position);
    bool IsTargetTile(const TTrapNetworkNode* node, int32_t x, int32_t y) const;

    TImageSet* mImages = nullptr;
    TRenderState* mRenderState = nullptr;
    TEffectSpriteBatch* mBatch = nullptr;
    T2DWorld* mLayer = nullptr; // the layer the batch was put into
    TPictureLook mLooks[Pic4Way + 1];
    std::vector<TQuad> mQuads;
    std::vector<TTrapNetworkNodeList> mNetworks;
    TLinkBitmap mArrows, mObjects, mRubberBandBits;
    TEntityByID<TEntObject> mFocus;
    TTrapNetworkNode* mTarget = nullptr;
    TVector3 mMousePoint{0.0f, 0.0f, 0.0f};
    bool mHasMousePoint = false;
    size_t mLoggedQuads = 0;
};

// The overlay of the in-game interface, null outside play.
TLinkIconOverlay* GetLinkIconOverlay();
void CreateLinkIconOverlay();
void DestroyLinkIconOverlay();

// 2 passive (the start), 1 link editing; a change drops the highlight.
void SetLinkDisplayMode(int32_t mode);
int32_t GetLinkDisplayMode();
// In passive mode only: the node shown (none, or one in a network).
void HighlightLinkNode(TTrapNetworkNode* node);
TTrapNetworkNode* GetHighlightedLinkNode();
bool AreLinkNodesLinked(const TTrapNetworkNode* a, const TTrapNetworkNode* b);
bool LinkNodesInDifferentNetworks(TTrapNetworkNode* a, TTrapNetworkNode* b);
// The node's tile: its footprint's, as the last rebuild placed it from its
// owner's position.
void LinkNodeTile(const TTrapNetworkNode* node, int32_t& x, int32_t& y);
