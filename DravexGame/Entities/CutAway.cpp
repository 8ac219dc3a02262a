/*
 * Fades building blocks in or out according to what the camera looks at, and takes indoor scenery
 * out of the world while blocks are solid. On each Process a view is built from the camera and
 * mouse, and UpdateFade moves the block's fade by it, then derives picking, presence in the world,
 * draw colour and scenery visibility from the new value. The scenery flag, the portal list and the
 * lowest fade are shared by all cut-aways. The lowest fade only falls until it is reset.
 */
#include "DravexGame/Entities/CutAway.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/World/GridTile.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnGUI/Framework/GuiController.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

TCVar<bool> DF_SolidTop("DF_SolidTop", "Forces cutaways not to be cut away.", false);

namespace {

float gLowestFade = 1.0f;
bool gIndoorSceneryShown = true;
// Borrowed pointers: an entity must be unregistered before it is deleted, since the portal test
// reads each one's position and model.
std::vector<TEntity*> gPortals;

constexpr float kIndoorSceneryCameraHeight = 10.0f;

// A pattern set that is also marked outdoor or indifferent does not count, so only purely indoor
// scenery is ever hidden.
bool IsIndoorScenery(TEntity* entity) {
    if (!entity->IsKindOf(ET_Scenery)) return false;
    auto* description = dynamic_cast<TEntSceneryDescription*>(entity->GetDescription());
    TPatternSet* set = description ? description->GetPatternSet() : nullptr;
    return set && set->IsIndoorTileSet() && !set->IsOutdoorTileSet() && !set->IsTileSetIndifferent();
}

float ModelRadius(TEntity* entity) { return entity->GetClump() ? entity->GetClump()->GetRadius() : 1.0f; }

bool IsClearOfPortals(TEntity* entity) {
    for (TEntity* portal : gPortals) {
        // Radii of 2 and 1 give a reach of 3, and a distance of exactly 3 still counts as
        // touching. Comparing squares avoids a square root.
        float reach = ModelRadius(entity) + ModelRadius(portal);
        if (TVector3::GetDistSq2d(entity->GetPosition(), portal->GetPosition()) <= reach * reach) return false;
    }
    return true;
}

// The tile where the ray from the origin along the direction meets the
// ground plane; null when it runs parallel to it or off the grid.
TGridTile* GroundTile(const TVector3& origin, const TVector3& direction) {
    if (direction.z == 0.0f) return nullptr;
    // From a height of 10 with direction z of -2, t is 5, so x and y advance by five times the
    // direction.
    float t = -origin.z / direction.z;
    return WorldToTile(TVector3(origin.x + direction.x * t, origin.y + direction.y * t, 0.0f));
}

bool IsOutdoor(const TGridTile* tile) { return tile && (tile->mFlags & TileFlagOutdoor) != 0; }

// The tile and its four orthogonal neighbours (those on the grid) are
// outdoor.
bool IsOutdoorAround(const TGridTile* tile) {
    if (!IsOutdoor(tile)) return false;
    int column = 0, row = 0;
    tile->GetCoords(column, row);
    static const int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (const auto& step : kSteps) {
        TGridTile* neighbour = GetWorldGrid().GetTile(column + step[0], row + step[1]);
        // A neighbour beyond the grid is no objection, so a tile on the map's edge can still pass.
        if (neighbour && !IsOutdoor(neighbour)) return false;
    }
    return true;
}

// The game's camera and the mouse, in device fractions.
TCutAwayView CurrentView() {
    TCamera* camera = GetWorldGrid().GetSceneCamera();
    if (!camera || !HasWorldGrid()) return TCutAwayView();
    TVector2 cursor = GetMousePosition();
    if (TScreen::m_vScreenSize.x != 0.0f && TScreen::m_vScreenSize.y != 0.0f)
        TGuiController::ConvertScreenPosToDevice(&cursor);
    return MakeCutAwayView(*camera, cursor);
}

} // namespace

TCutAwayView MakeCutAwayView(const TCamera& camera, const TVector2& cursor) {
    TCutAwayView view;
    if (!HasWorldGrid()) return view;
    const TMatrix4& placement = camera.GetTransform();
    const TVector3 eye(placement[3][0], placement[3][1], placement[3][2]);
    const TLine ray = camera.GetRay(cursor);
    const TVector3 down(ray.mEnd.x - ray.mStart.x, ray.mEnd.y - ray.mStart.y, ray.mEnd.z - ray.mStart.z);
    TGridTile* underCursor = GroundTile(ray.mStart, down);
    const TVector3 ahead = camera.GetToDir();
    TGridTile* lookedAt = GroundTile(eye, ahead);
    // Leaving before mHasGroundTiles is set makes UpdateFade hold the current fade instead of
    // judging from an incomplete view.
    if (!underCursor || !lookedAt || WorldToTileIndex(eye) <= 0) return view;
    view.mHasGroundTiles = true;
    view.mLooksAtOutdoors = IsOutdoor(WorldToTile(eye)) && IsOutdoorAround(underCursor) && IsOutdoorAround(lookedAt);
    view.mCameraHeight = eye.z;
    // The angle is measured from straight up: a level camera gives π/2 and one looking straight
    // down gives π.
    view.mTiltAngle = std::fabs(std::atan2(std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y), ahead.z));
    return view;
}

float GetLowestCutAwayFade() { return gLowestFade; }
void ResetLowestCutAwayFade() { gLowestFade = 1.0f; }

// Answers from the shared scenery flag, not from the fade of any block.
bool AreCutawaysOff() { return !gIndoorSceneryShown; }

void ShowIndoorScenery() {
    // The flag limits the walk over the whole entity table to the moments when visibility changes.
    if (gIndoorSceneryShown) return;
    EntityHashTable.ForEach([](TEntity* entity) {
        auto* scenery = dynamic_cast<TEntScenery*>(entity);
        if (scenery && !scenery->IsDestroyed() && scenery->GetStatus() != 10 && IsIndoorScenery(scenery))
            scenery->AddToWorld();
    });
    gIndoorSceneryShown = true;
}

void HideIndoorScenery() {
    if (!gIndoorSceneryShown) return;
    EntityHashTable.ForEach([](TEntity* entity) {
        // Scenery whose model radius reaches a portal's stays in the world, even while the rest is
        // hidden.
        if (!entity->IsDestroyed() && IsIndoorScenery(entity) && IsClearOfPortals(entity)) entity->RemoveFromWorld();
    });
    gIndoorSceneryShown = false;
}

void RegisterCutAwayPortal(TEntity* entity) { gPortals.push_back(entity); }
void UnregisterCutAwayPortal(TEntity* entity) { std::erase(gPortals, entity); }

// Restores only the shared variables; scenery already taken out of the world is not added back
// here.
void ResetCutAwaySystem() {
    gIndoorSceneryShown = true;
    gPortals.clear();
    gLowestFade = 1.0f;
}

TError TEntCutAwayDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    if (!result) return result;
    while (MatchKeyword(&filter, 1, "CanFade") == 0) {
        // The text must begin with "true" directly after the equals sign, so a space or a capital
        // there reads as false. When the keyword repeats, the last one wins.
        const char* value = std::strchr(GetKeywordText(), '=');
        mCanFade = value && std::strncmp(value + 1, "true", 4) == 0;
    }
    return result;
}

TEntCutAway::TEntCutAway(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                         uint32_t entityID)
    : TEntBuildingBlock(position, orientation, description, entityID) {
    LinkProcessList(this);
}

// The fade render state lives as long as the model that draws with it.
TEntCutAway::~TEntCutAway() { delete mFadeRenderState; }

void TEntCutAway::AddToGame(TPlayer* player) {
    TEntBuildingBlock::AddToGame(player);
    // The render state is made once; adding the block to the game again keeps the existing one.
    if (!CanFade() || !mClump || mFadeRenderState) return;
    TElementMeshHeader* first = mClump->GetNumMeshHeaders() > 0 ? mClump->GetMeshHeader(0) : nullptr;
    // The first mesh's state is copied so that its settings carry over while the changes below
    // stay out of the original.
    TRenderState* own = first ? first->GetRenderState() : nullptr;
    // Alpha blending on, the last stage's alpha the texture's modulated by
    // the constant colour, which the fade sets.
    mFadeRenderState = own ? new TRenderState(*own) : new TRenderState("CutAway");
    mFadeRenderState->mAlphaBlend = true;
    // The maximum with 1 picks stage 0 when the state has no texture stages, rather than index -1.
    TTextureStageSettings& last = mFadeRenderState->Stage(std::max(mFadeRenderState->GetNumTextureStages(), 1) - 1);
    last.mAlphaOp = TOP_MODULATE;
    last.mAlphaArg1 = TA_TFACTOR;
    last.mAlphaArg2 = TA_TEXTURE;
    mFadeRenderState->RecordStateBlock();
    SetRenderState(mFadeRenderState);
}

bool TEntCutAway::CanFade() const {
    auto* d = dynamic_cast<const TEntCutAwayDescription*>(GetDescription());
    return d && d->mCanFade;
}

void TEntCutAway::Process() {
    TEntBuildingBlock::Process();
    if (!IsActive() || !CanFade()) return;
    UpdateFade(GetGameTimer().GetFrameStepSeconds(), CurrentView());
}

// Moves the fade one step for a frame of dt seconds. A view without ground tiles changes nothing
// on the block, yet its present fade still counts towards the lowest one.
void TEntCutAway::UpdateFade(float dt, const TCutAwayView& view) {
    if (!CanFade()) return;
    if (view.mHasGroundTiles) {
        TGameConfig* config = GetGameConfig();
        float maxHeight = config ? config->GameCamera.MaxHeight : 0.0f;
        float minAngle = config ? config->GameCamera.MinAngle : 0.0f;
        float maxAngle = config ? config->GameCamera.MaxAngle : 0.0f;
        float a = maxHeight + 0.1f;
        // With a MaxHeight of 20, a is 20.1 and the slope about -10.01, so h is 0 at a and
        // negative above it. A camera at 20.2 gives about -1.001, and the height test below then
        // passes only if p is lower still.
        float h = (1.0f / (maxHeight - a) - 0.01f) * (view.mCameraHeight - a);
        // Equal angle limits would divide by zero: the angle term is then 0.
        float p = maxAngle != minAngle ? (view.mTiltAngle - minAngle) / (maxAngle - minAngle) : 0.0f;
        bool rise = view.mLooksAtOutdoors || DF_SolidTop || (view.mCameraHeight > a && h > p);
        // A full fade takes half a second. The clamp also makes 0 and 1 exact, which the equality
        // tests on mFade rely on: 0.9 rising for 0.1 s would be 1.1 and becomes 1.
        mFade = std::clamp(mFade + (rise ? 2.0f : -2.0f) * dt, 0.0f, 1.0f);
        // Only a solid cut-away can be picked.
        if (mClump) mClump->SetUserPointer(mFade == 1.0f ? this : nullptr);
        // A fully faded block leaves the world altogether instead of being drawn with zero alpha.
        if (mFade > 0.0f)
            AddToWorld();
        else
            RemoveFromWorld();
        ShowOrHideIndoorScenery(view.mCameraHeight);
        // The fade goes into the top byte, truncated, over white: 0.5 gives 127, hence 0x7FFFFFFF.
        mFadeColour = (uint32_t(mFade * 255.0f) << 24) | 0x00FFFFFFu;
        if (mFadeRenderState) mFadeRenderState->mTextureFactor = mFadeColour;
    }
    gLowestFade = std::min(gLowestFade, mFade);
}

void TEntCutAway::ShowOrHideIndoorScenery(float cameraHeight) const {
    // Hiding needs a solid block and a camera above 10, while any fading block brings the scenery
    // back. At exactly 10 a solid block leaves things as they are, so neither branch acts. The
    // flag is shared, so a block updated later can reverse an earlier one's choice.
    if (mFade == 1.0f && gIndoorSceneryShown && cameraHeight > kIndoorSceneryCameraHeight) HideIndoorScenery();
    if ((mFade == 1.0f && cameraHeight < kIndoorSceneryCameraHeight) || mFade < 1.0f) ShowIndoorScenery();
}
