/*
 * Draws the trap networks as icons and arrows on a plane above the floor. When the networks have
 * changed, Draw first has Rebuild group the nodes and route their links into bitmaps kept in the
 * nodes' regions; later draws read those bitmaps back and turn each marked tile into a quad for
 * the sprite batch. The passive mode shows the network of one highlighted node, the other modes
 * dim the screen and show the local player's networks of one kind. Drawing also does the hit
 * testing: pieces near the mouse set the shared highlight.
 */
#include "DravexGame/GUI/LinkIconOverlay.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Visuals/Core/EffectSprites.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>

namespace {

TLinkIconOverlay* g_overlay = nullptr;
// Outside the passive mode this is compared with the kind of a network and with 0 or 1 for a node,
// 1 being a sensor or trap.
int32_t g_mode = TLinkIconOverlay::ModePassive;
// Borrowed, not owned. It outlives a single Draw: in passive mode, what one draw finds under the
// mouse chooses the network of the next.
TTrapNetworkNode* g_highlight = nullptr;

// Tiles added on each side of the box around the nodes, so that routes have room outside it.
constexpr int32_t kMargin = 3;
// How far between the camera's near and far planes a screen quad lies.
constexpr float kScreenQuadDepth = 0.001f;

// One of the overlay's own bitmaps over a tile box (already inside the
// grid), its cells kept to the grid's.
void ResetInGrid(TLinkBitmap& bits, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t cellsPerTile) {
    if (!HasWorldGrid() || !GetWorldGrid().HasGrid()) {
        bits.Reset(x0, y0, x1, y1, cellsPerTile);
        return;
    }
    // The rectangle is given in cells, not tiles: tiles 2 to 11 at two cells a tile become 4 to
    // 22. The factor and rectangle must be set before Allocate.
    TLinkRegion& region = bits.GetRegion();
    region.mFactor = cellsPerTile;
    region.SetTileRect(x0 * cellsPerTile, y0 * cellsPerTile, x1 * cellsPerTile, y1 * cellsPerTile);
    bits.Allocate();
}
constexpr int32_t kBatchQuads = 100;

// False as well when there is no node, owner or session.
bool IsLocalPlayers(const TTrapNetworkNode* node) {
    TGameSession* session = GetGameSession();
    TEntity* owner = node ? node->GetOwner() : nullptr;
    return owner && session && owner->GetPlayer() == session->GetLocalPlayer();
}

// Tiles are two world units wide with their centres on even coordinates: tile (5, 3) is centred at
// (10, 6).
TVector3 TileCentre(int32_t x, int32_t y) {
    return TVector3(2.0f * float(x), 2.0f * float(y), TLinkIconOverlay::kPlaneHeight);
}

// Height is ignored. The radius is the square root of 2, about 1.41, the distance from a tile's
// centre to its corner, so a point can be near the centres of two adjacent tiles at once.
bool Near(const TVector3& a, const TVector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < 2.0f;
}

} // namespace

// A null node gives tile (0, 0), which is also a real tile, so a caller that needs the difference
// must test the node itself.
void LinkNodeTile(const TTrapNetworkNode* node, int32_t& x, int32_t& y) {
    x = node ? node->GetRegion().mColumn : 0;
    y = node ? node->GetRegion().mRow : 0;
}

TLinkIconOverlay::TLinkIconOverlay() {
    // Makes the first Draw build the networks and routes.
    TrapNetworkChanged = true;
    mImages = GetResourceAs<TImageSet>("LinkIcons.is");
    // Indexed by picture number, so the order must match the picture constants from PicMarker to
    // Pic4Way.
    static const char* const names[] = {"Indicator_LinkObject_A_01",     "Indicator_LinkArrowHead_B_01",
                                        "Indicator_LinkArrowShaft_A_01", "Indicator_LinkArrowCorner_A_01",
                                        "Indicator_LinkArrow_3way_A_01", "Indicator_LinkArrow_4Way_A_01"};
    for (int32_t picture = PicMarker; picture <= Pic4Way; ++picture) {
        const int index = mImages ? mImages->GetLabelID(names[picture]) : TImageSet::NotFound;
        // A missing image set or label leaves that picture's look at its default, and the overlay
        // carries on without it.
        if (index == TImageSet::NotFound) continue;
        const TImageRecord& record = mImages->GetImageRecord(index);
        mLooks[picture] = {record.mUVRect, record.mTextureID};
    }
    // A private copy of the effects' sprite state: the overlay's settings
    // never touch the shared one.
    mRenderState = Sprite3DRenderStateP ? new TRenderState(*Sprite3DRenderStateP) : new TRenderState("LinkOverlay");
    mBatch = new TEffectSpriteBatch(kBatchQuads, 2);
    mBatch->GetTemplateSprite().SetRenderState(mRenderState);
    // Without an effect layer the batch still exists and takes quads, but it joins no layer; the
    // destructor tests mLayer for that reason.
    if (EffectSpriteLayer) {
        mLayer = EffectSpriteLayer;
        mLayer->AddObject(mBatch);
        mLayer->SetZOrder(mBatch, kPlaneHeight);
    }
}

// The batch leaves the layer before its reference is dropped, and the render state is deleted
// after that because the batch's template sprite was given a pointer to it.
TLinkIconOverlay::~TLinkIconOverlay() {
    if (mLayer) mLayer->RemoveObject(mBatch);
    mBatch->Release();
    delete mRenderState;
    if (mImages) mImages->ReleaseRef();
}

// A number outside the picture range, PicNone among them, gets the arrowhead's look.
const TLinkIconOverlay::TPictureLook& TLinkIconOverlay::GetPictureLook(int32_t picture) const {
    return mLooks[picture < PicMarker || picture > Pic4Way ? PicArrowHead : picture];
}

// Packs a row with its first byte highest: row 0 gives 0xFF0077FF. Passive halves each of the four
// bytes, rounding down, to 0x7F003B7F. An index outside 0 to 5 uses row 0.
uint32_t TLinkIconOverlay::Colour(int32_t index, bool passive) {
    static const uint8_t table[6][4] = {{255, 0, 119, 255}, {255, 0, 0, 119}, {119, 119, 0, 0},
                                        {255, 255, 255, 0}, {255, 0, 255, 0}, {119, 119, 119, 0}};
    const uint8_t* c = table[index < 0 || index > 5 ? 0 : index];
    uint32_t colour = 0;
    for (int i = 0; i < 4; ++i) colour = (colour << 8) | uint32_t(passive ? c[i] / 2 : c[i]);
    return colour;
}

// --- Networks and routes ---

void TLinkIconOverlay::Rebuild() {
    mNetworks.clear();
    const std::list<TTrapNetworkNode*>& nodes = TrapNetworkList();
    // The changed flag stays set here, so Draw comes back on each call until there is a node.
    if (nodes.empty()) return;
    // x1 below x0 marks the box as empty; the first node's tile then sets both ends, so tile (0,
    // 0) is not included by accident.
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    for (TTrapNetworkNode* node : nodes) {
        // The node's footprint follows its owner.
        if (node->GetOwner()) node->GetRegion().SetFromPosition(node->GetOwner()->GetPosition());
        int32_t x = 0, y = 0;
        LinkNodeTile(node, x, y);
        if (x1 < x0) {
            x0 = x1 = x;
            y0 = y1 = y;
        }
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    x0 -= kMargin, y0 -= kMargin, x1 += kMargin, y1 += kMargin;
    if (HasWorldGrid() && GetWorldGrid().HasGrid()) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, GetWorldGrid().GetWidth() - 1), y1 = std::min(y1, GetWorldGrid().GetHeight() - 1);
    }
    ResetInGrid(mObjects, x0, y0, x1, y1, 1);
    ResetInGrid(mArrows, x0, y0, x1, y1, 2);
    // A node starts a new network only if no earlier one contains it, so linked nodes are
    // collected together once. This loop must finish before any routing, because the router is
    // handed mObjects and needs the tiles of all nodes marked.
    for (TTrapNetworkNode* node : nodes) {
        bool mapped = false;
        for (const TTrapNetworkNodeList& network : mNetworks) mapped = mapped || TrapNetworkContains(network, node);
        if (!mapped) {
            mNetworks.emplace_back();
            CollectTrapNetwork(mNetworks.back(), node);
        }
        int32_t x = 0, y = 0;
        LinkNodeTile(node, x, y);
        mObjects.Set(x, y);
    }
    for (const TTrapNetworkNodeList& network : mNetworks)
        for (TTrapNetworkNode* member : network) RouteNode(member);
    TrapNetworkChanged = false;
}

// The node's own bitmap: two cells a tile over its and its targets' tiles,
// widened by the margin.
void TLinkIconOverlay::RouteNode(TTrapNetworkNode* node) {
    int32_t x = 0, y = 0;
    LinkNodeTile(node, x, y);
    // The routes have to end up in the node's region: the local bitmap goes away on return, and
    // DrawNetwork wraps the same region again to read them.
    node->GetRegion().SetFromNetwork(*node, 2);
    TLinkBitmap own(node->GetRegion());
    own.Allocate();
    TLinkRouter router(mObjects, mArrows);
    // One bitmap takes the routes to all targets, so stretches they share are drawn once and their
    // forks show up as branching shapes. Incoming links are left to the node at their other end.
    for (TTrapNetworkNode* target : node->GetOutgoingLinks()) {
        int32_t tx = 0, ty = 0;
        LinkNodeTile(target, tx, ty);
        router.FindRoute(own, x, y, tx, ty);
    }
}

// --- Drawing ---

void TLinkIconOverlay::AddQuad(int32_t picture, const TVector3& position, TVector2 first, TVector2 second,
                               TVector2 size, uint32_t colour) {
    TQuad quad;
    quad.mPicture = picture;
    // Without a picture the arrowhead's rectangle is drawn untextured.
    quad.mUVRect = GetPictureLook(picture).mUVRect;
    quad.mTextureID = picture == PicNone ? 0 : GetPictureLook(picture).mTextureID;
    quad.mPosition = position;
    quad.mFirstAxis = first;
    quad.mSecondAxis = second;
    quad.mSize = size;
    quad.mColour = colour;
    IssueQuad(quad);
    mQuads.push_back(quad);
}

// Texture and UV rectangle are state of the batch and its template sprite, so they are set again
// before each quad is issued.
void TLinkIconOverlay::IssueQuad(const TQuad& quad) {
    TBaseSprite& sprite = mBatch->GetTemplateSprite();
    SetSpriteStageTextureByID(&sprite, 0, quad.mTextureID);
    const TRectangle& uv = quad.mUVRect;
    mBatch->SetUVRect(TSpriteUVRect{uv.XMin, uv.XMax, uv.YMin, uv.YMax});
    if (quad.mScreen) {
        IssueScreenQuad(quad);
        return;
    }
    mBatch->DrawSprite(quad.mPosition, TVector3(quad.mFirstAxis.x, quad.mFirstAxis.y, 0.0f),
                       TVector3(quad.mSecondAxis.x, quad.mSecondAxis.y, 0.0f), quad.mSize, TPackColour(quad.mColour));
}

// A quad in screen units (the dimming) goes into the world batch as the
// rectangle it covers on the screen, laid just beyond the game camera's near
// plane: each corner on the camera's ray through that screen point.
void TLinkIconOverlay::IssueScreenQuad(const TQuad& quad) {
    // The corners are fixed in the world from the camera as it stands now, so the camera must
    // already have this frame's view or the quad will not line up with the screen.
    const TCamera& camera = GetGameCamera();
    const float halfWidth = quad.mSize.x * 0.5f, halfHeight = quad.mSize.y * 0.5f;
    // Top left, bottom left, top right, bottom right, as the batch orders them.
    const TVector2 corners[4] = {{quad.mPosition.x - halfWidth, quad.mPosition.y - halfHeight},
                                 {quad.mPosition.x - halfWidth, quad.mPosition.y + halfHeight},
                                 {quad.mPosition.x + halfWidth, quad.mPosition.y - halfHeight},
                                 {quad.mPosition.x + halfWidth, quad.mPosition.y + halfHeight}};
    const TRectangle& uv = quad.mUVRect;
    const float us[4] = {uv.XMin, uv.XMin, uv.XMax, uv.XMax};
    const float vs[4] = {uv.YMin, uv.YMax, uv.YMin, uv.YMax};
    TWorldSpriteVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        const TLine ray = camera.GetRay(corners[i]);
        vertices[i].mPosition = ray.mStart + (ray.mEnd - ray.mStart) * kScreenQuadDepth;
        vertices[i].mDiffuse = TPackColour(quad.mColour);
        vertices[i].mU = us[i];
        vertices[i].mV = vs[i];
    }
    mBatch->IssueQuad(vertices);
}

// Remembers the owning device instead of the node; GetFocusEntity asks the device for its node
// each time. A null node, or an owner that is no TEntObject, clears the focus.
void TLinkIconOverlay::SetFocusEntity(TTrapNetworkNode* node) {
    mFocus = node ? dynamic_cast<TEntObject*>(node->GetOwner()) : nullptr;
}

TTrapNetworkNode* TLinkIconOverlay::GetFocusEntity() const {
    TEntObject* device = mFocus.Get();
    return device ? device->GetTrapNetworkNode() : nullptr;
}

// Where several pieces are near the mouse, the last one drawn wins. With no mouse point the
// highlight stays as it was.
void TLinkIconOverlay::HighlightNear(TTrapNetworkNode* node, const TVector3& position) {
    if (mHasMousePoint && Near(mMousePoint, position)) g_highlight = node;
}

void TLinkIconOverlay::Draw() {
    mQuads.clear();
    TWorldGuiController* controller = GetGameGuiController();
    // The mouse is projected onto the icons' own plane, so hits agree with what is seen at a
    // slant.
    mHasMousePoint = controller && controller->GetMousePointAtHeight(mMousePoint, kPlaneHeight);
    if (TrapNetworkChanged) {
        // A device that went took its node along: forget what pointed at it.
        const std::list<TTrapNetworkNode*>& nodes = TrapNetworkList();
        // Compares addresses without reading through the pointer, since the node may already be
        // gone. It has to run before anything below uses mTarget or the highlight.
        auto known = [&nodes](TTrapNetworkNode* node) {
            return node && std::find(nodes.begin(), nodes.end(), node) != nodes.end();
        };
        if (!known(mTarget)) mTarget = nullptr;
        if (!known(g_highlight)) g_highlight = nullptr;
        Rebuild();
    }
    // No highlight means nothing to show, and the focus is dropped too. Otherwise one network is
    // drawn, whoever owns it.
    if (g_mode == ModePassive) {
        if (!g_highlight) {
            mFocus.Clear();
            return;
        }
        for (const TTrapNetworkNodeList& network : mNetworks)
            if (TrapNetworkContains(network, g_highlight)) {
                DrawNetwork(network);
                break;
            }
        LogIssued();
        return;
    }
    // Goes first because it picks mTarget, which DrawNetwork colours, and sets the highlight to
    // the focus, which the networks drawn afterwards may replace with the node under the mouse.
    UpdateRubberBand();
    TQuad dim;
    dim.mPosition = TVector3(0.5f, 0.5f, 0.0f);
    dim.mSize = TVector2(1.0f, 1.0f);
    // This is 0x60000000: 96 of 255 in the top byte, zero in the other three.
    dim.mColour = 96u << 24;
    dim.mScreen = true;
    IssueQuad(dim);
    mQuads.push_back(dim);
    for (const TTrapNetworkNodeList& network : mNetworks)
        if (GetTrapNetworkKind(network) == g_mode && IsLocalPlayers(network.front())) DrawNetwork(network);
    LogIssued();
}

void TLinkIconOverlay::LogIssued() {
    // Logs only when the count differs from the last one logged, to keep a steady picture from
    // filling the log each frame.
    if (mQuads.size() == mLoggedQuads) return;
    mLoggedQuads = mQuads.size();
    TracewellDebugPrintf("Link overlay: %u quads issued to its sprite batch\n", unsigned(mLoggedQuads));
}

void TLinkIconOverlay::DrawNetwork(const TTrapNetworkNodeList& network) {
    const bool passive = g_mode == ModePassive;
    TTrapNetworkNode* focus = GetFocusEntity();
    // Base colour of the network: 0 if it holds the focus, 2 for a lone node, 1 otherwise. A
    // member that is the focus or the rubber band's target takes 3 instead, and failing that a
    // triggered one takes 4. Three linked nodes without the focus, the second triggered, get 1, 4,
    // 1; each node's routes share its colour.
    const int32_t index = TrapNetworkContains(network, focus) ? 0 : network.size() == 1 ? 2 : 1;
    for (TTrapNetworkNode* member : network) {
        const int32_t own = member == focus || member == mTarget ? 3 : member->IsTriggered() ? 4 : index;
        const uint32_t colour = Colour(own, passive);
        DrawMarker(member, colour);
        DrawRoutes(member, TLinkBitmap(member->GetRegion()), colour, -1, -1);
    }
}

void TLinkIconOverlay::DrawMarker(const TTrapNetworkNode* node, uint32_t colour) {
    const TVector3 owner = node->GetOwner()->GetPosition();
    const TVector3 position(owner.x, owner.y, kPlaneHeight);
    AddQuad(PicMarker, position, TVector2(1, 0), TVector2(0, 1), TVector2(2, 2), colour);
    HighlightNear(const_cast<TTrapNetworkNode*>(node), position);
}

// The object bitmap rules out empty tiles cheaply before the links are searched. A tile holding
// some other node is not an end of this node's routes.
bool TLinkIconOverlay::IsTargetTile(const TTrapNetworkNode* node, int32_t x, int32_t y) const {
    if (!mObjects.HasTile(x, y)) return false;
    for (TTrapNetworkNode* target : node->GetOutgoingLinks()) {
        int32_t tx = 0, ty = 0;
        LinkNodeTile(target, tx, ty);
        if (tx == x && ty == y) return true;
    }
    return false;
}

// With endX negative the lines end at the tiles of the node's link targets; otherwise at the one
// tile (endX, endY), as for the rubber band.
void TLinkIconOverlay::DrawRoutes(TTrapNetworkNode* node, const TLinkBitmap& bits, uint32_t colour, int32_t endX,
                                  int32_t endY) {
    struct TLook {
        int32_t Picture;
        TVector2 First, Second, Size;
    };
    // Indexed by shape: 0 to 2 are a shaft one way, 3 to 5 the shaft turned a quarter, 6 to 9
    // corners, 10 to 13 three-way pieces and 14 the crossing. Shape 15 has no row and must be
    // caught before the lookup.
    static const TLook looks[15] = {{PicShaft, {0, 1}, {1, 0}, {1, 2}},   {PicShaft, {0, 1}, {1, 0}, {1, 2}},
                                    {PicShaft, {0, 1}, {1, 0}, {1, 2}},   {PicShaft, {1, 0}, {0, 1}, {1, 2}},
                                    {PicShaft, {1, 0}, {0, 1}, {1, 2}},   {PicShaft, {1, 0}, {0, 1}, {1, 2}},
                                    {PicCorner, {-1, 0}, {0, 1}, {2, 2}}, {PicCorner, {1, 0}, {0, 1}, {2, 2}},
                                    {PicCorner, {1, 0}, {0, -1}, {2, 2}}, {PicCorner, {-1, 0}, {0, -1}, {2, 2}},
                                    {Pic3Way, {1, 0}, {0, 1}, {2, 2}},    {Pic3Way, {1, 0}, {0, -1}, {2, 2}},
                                    {Pic3Way, {0, 1}, {1, 0}, {2, 2}},    {Pic3Way, {0, 1}, {-1, 0}, {2, 2}},
                                    {Pic4Way, {1, 0}, {0, 1}, {2, 2}}};
    // The bitmap's own tile is where its lines start.
    const int32_t sx = bits.GetRegion().mColumn, sy = bits.GetRegion().mRow;
    // Two cells make a tile, so cells 4 to 22 cover tiles 2 to 11.
    const int32_t x0 = bits.GetMinX() / 2, x1 = bits.GetMaxX() / 2, y0 = bits.GetMinY() / 2, y1 = bits.GetMaxY() / 2;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            // The starting tile is skipped because the node's marker stands there.
            if (!bits.HasTile(x, y) || (x == sx && y == sy)) continue;
            const int32_t shape = LinkArrowShape(bits.NeighbourMask(x, y));
            const TVector3 position = TileCentre(x, y);
            const bool end = endX >= 0 ? x == endX && y == endY : IsTargetTile(node, x, y);
            if (end) {
                // Shapes 1 and 2 share a shaft look but need arrowheads pointing opposite ways,
                // and so do 4 and 5. Any other shape at an end gets the untextured quad.
                switch (shape) {
                case 1: AddQuad(PicArrowHead, position, {0, -1}, {1, 0}, {2, 2}, colour); break;
                case 2: AddQuad(PicArrowHead, position, {0, 1}, {-1, 0}, {2, 2}, colour); break;
                case 4: AddQuad(PicArrowHead, position, {-1, 0}, {0, -1}, {2, 2}, colour); break;
                case 5: AddQuad(PicArrowHead, position, {1, 0}, {0, 1}, {2, 2}, colour); break;
                default: AddQuad(PicNone, position, {0, 1}, {1, 0}, {2, 2}, colour); break;
                }
                // End tiles skip the highlight test, so this route does not claim the mouse over
                // its target's marker.
                continue;
            }
            if (shape == 15)
                AddQuad(PicNone, position, {0, 1}, {1, 0}, {2, 2}, colour);
            else
                AddQuad(looks[shape].Picture, position, looks[shape].First, looks[shape].Second, looks[shape].Size,
                        colour);
            // Pointing at a line highlights the node it starts from.
            HighlightNear(node, position);
        }
    }
}

void TLinkIconOverlay::UpdateRubberBand() {
    TTrapNetworkNode* focus = GetFocusEntity();
    if (!focus) {
        mTarget = nullptr;
        return;
    }
    mTarget = nullptr;
    for (TTrapNetworkNode* node : TrapNetworkList()) {
        // A target must be of the kind the current mode shows and have an owner; the first match
        // in the list is taken.
        if ((node->IsSensorOrTrap() ? 1 : 0) != g_mode || !node->GetOwner() || !mHasMousePoint) continue;
        if (Near(node->GetOwner()->GetPosition(), mMousePoint)) {
            mTarget = node;
            break;
        }
    }
    // A null target counts as not linked, so the band also follows the mouse over empty floor. It
    // is left out when the node under the mouse is already linked to the focus.
    if (mHasMousePoint && !AreLinkNodesLinked(focus, mTarget)) {
        // Rounds to a tile, then works in cells to match the bitmap's limits: x 7.3 gives 3.65,
        // tile 4, cell 8, and after clamping tile 4 again. The inner max keeps the upper limit
        // from falling below the lower, which std::clamp requires.
        int32_t ex = int32_t(std::lround(mMousePoint.x * 0.5f)) * 2;
        int32_t ey = int32_t(std::lround(mMousePoint.y * 0.5f)) * 2;
        ex = std::clamp(ex, mArrows.GetMinX(), std::max(mArrows.GetMinX(), mArrows.GetMaxX())) / 2;
        ey = std::clamp(ey, mArrows.GetMinY(), std::max(mArrows.GetMinY(), mArrows.GetMaxY())) / 2;
        int32_t fx = 0, fy = 0;
        LinkNodeTile(focus, fx, fy);
        // The arrow bitmap's rectangle, starting at the focused node's tile.
        TLinkRegion& band = mRubberBandBits.GetRegion();
        // Using the arrow bitmap's rectangle keeps the clamped end tile inside the band's bitmap.
        // Column and row must be the focus's tile, since DrawRoutes takes them as the start.
        band.mFactor = 2;
        band.mRect = mArrows.GetRegion().mRect;
        band.mColumn = fx;
        band.mRow = fy;
        mRubberBandBits.Allocate();
        TLinkRouter router(mObjects, mArrows);
        router.SetRubberBand(true);
        router.FindRoute(mRubberBandBits, fx, fy, ex, ey);
        DrawRoutes(focus, mRubberBandBits, Colour(5, false), ex, ey);
    }
    // Replaces whatever the band's own pieces have just highlighted.
    g_highlight = focus;
}

// --- Shared state ---

TLinkIconOverlay* GetLinkIconOverlay() { return g_overlay; }

void CreateLinkIconOverlay() {
    if (!g_overlay) g_overlay = new TLinkIconOverlay;
}

// Resets the shared mode and highlight too, so an overlay created later starts passive with no
// pointer to an old node.
void DestroyLinkIconOverlay() {
    delete g_overlay;
    g_overlay = nullptr;
    g_highlight = nullptr;
    g_mode = TLinkIconOverlay::ModePassive;
}

void SetLinkDisplayMode(int32_t mode) {
    // A highlight belongs to the mode it was found in; setting the same mode again keeps it.
    if (mode != g_mode) g_highlight = nullptr;
    g_mode = mode;
}

int32_t GetLinkDisplayMode() { return g_mode; }

// Ignored outside the passive mode, where Draw chooses the highlight itself. Null clears it, and
// the passive overlay then draws nothing.
void HighlightLinkNode(TTrapNetworkNode* node) {
    if (g_mode != TLinkIconOverlay::ModePassive) return;
    // Every node the link system knows belongs to a network (a lone node
    // to one of its own).
    g_highlight = node;
}

TTrapNetworkNode* GetHighlightedLinkNode() { return g_highlight; }

// A link in either direction counts; a null node is linked to nothing.
bool AreLinkNodesLinked(const TTrapNetworkNode* a, const TTrapNetworkNode* b) {
    if (!a || !b) return false;
    const auto& aOut = a->GetOutgoingLinks();
    const auto& bOut = b->GetOutgoingLinks();
    return std::find(aOut.begin(), aOut.end(), b) != aOut.end() || std::find(bOut.begin(), bOut.end(), a) != bOut.end();
}

// Collects a's network afresh instead of reading the overlay's list, so it needs no overlay and
// does not depend on the last Rebuild. False for a null node, so false alone does not prove that
// the two share a network.
bool LinkNodesInDifferentNetworks(TTrapNetworkNode* a, TTrapNetworkNode* b) {
    if (!a || !b) return false;
    TTrapNetworkNodeList network;
    CollectTrapNetwork(network, a);
    return !TrapNetworkContains(network, b);
}
