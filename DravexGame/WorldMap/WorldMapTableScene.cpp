/*
 * Runs the 3D table of the world map: its camera, the region overlays and markers, the models of
 * entities on it, and the lights of the regions. Pointer events reach the models, which light
 * regions through the scene and send user messages to the controller; those clicks respect the
 * dimming that SetFocusEntity sets. Process steps the lights and the camera each pass and leaves
 * the models to the base scene while input is enabled. Free functions at the end reach the scene
 * through g_TableScene, and some have a fallback for when there is none.
 */
#include "DravexGame/WorldMap/WorldMapTableScene.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Lighting/SceneLighting.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

IMPLEMENT_ABSTRACT_CLASS_ID(TWorldMapTableScene)
IMPLEMENT_CLASS_DERIVATION_1(TWorldMapTableScene, TGui3DScene, "WorldMap/WorldMapTableScene")

namespace {

constexpr const char* kTableModel = "WorldMap_Table_A.gr2";
constexpr const char* kLongLatModel = "WorldMap_Long&Lat_A.GR2";
// Far beyond the regions' places on the table: where planes come from
// without a table model.
constexpr float kPlaneSpawnDistance = 1000.0f;
// The user messages of world-map clicks.
constexpr uint32_t kUserPanToPoint = 36;
constexpr uint32_t kUserShowEntity = 37;

// Set at the end of the scene's constructor and cleared by its destructor; users have to allow for
// null.
TWorldMapTableScene* g_TableScene = nullptr;

// The fixed tilt of the table camera: one radian down from level.
TQuaternion Tilt() { return TQuaternion(TVector3(1.0f, 0.0f, 0.0f), -1.0f); }

// Where the line meets the plane z = 0; false for a line parallel to it.
bool MeetTable(const TVector3& start, const TVector3& end, TVector3& out) {
    // The line is endless, not cut off at its two points. From z 10 to z 5 t is 2, so the meeting
    // point lies beyond the end; a negative t lies behind the start.
    const float dz = end.z - start.z;
    if (dz == 0.0f) return false;
    const float t = -start.z / dz;
    out = start + (end - start) * t;
    return true;
}

// Loads the table's geometry into a temporary clump on each call, so it costs far more than
// FindTableDummy. On failure the position is left as it was, and the caller's preset value stands.
bool TableFileDummy(const std::string& name, TVector3& position) {
    TElementClump table;
    if (!table.AddGeometry(kTableModel, 0)) return false;
    const int32_t index = table.GetDummyIndex(name.c_str());
    if (index < 0) return false;
    table.GetDummyPos(index, position);
    return true;
}

// A region without an object name gives the bare prefix.
std::string PlaneDummyName(const TEntWorldRegion* region) {
    const char* name = region->GetDescription()->GetObjectName().GetData();
    return std::string("Pos_Dummy_Plane_") + (name ? name : "");
}

std::string IDText(const TEntity* entity) {
    return entity ? std::to_string(entity->GetDescription()->GetDescriptionID()) : std::string();
}

bool IsTutorial() { return GetWorldGrid().IsTutorialLevel(); }

void ShowInTerritory(TEntWorldRegion* region) {
    if (TWorldMapTerritoryDialog* territory = GetWorldMapParts().mTerritory) territory->SetRegion(region);
}

// The bare table: the pointer on it leaves every region of the overview;
// a click on it returns to the overview.
class TTableModel : public TGui3DModel {
public:
    using TGui3DModel::TGui3DModel;
    void OnMouseEnter() override {
        auto* table = dynamic_cast<TWorldMapTableScene*>(GetScene());
        // While another state is on top, the pointer must not disturb the highlight or the
        // territory dialog.
        if (!table || !GetWorldMapUIState().IsTopState()) return;
        table->HighlightEntity(nullptr);
        ShowInTerritory(nullptr);
    }
    void OnMouseButtonDown(int button) override {
        TWorldGuiController* controller = GetGameGuiController();
        // Button -1 is no real click: PickAtViewCentre sends it for whatever lies at the view
        // centre, and the bare table ignores it.
        if (button != -1 && controller) controller->PopToUIState(&GetWorldMapUIState());
    }
};

} // namespace

// --- Models ---

TWorldMapEntityModel::TWorldMapEntityModel(TGui3DScene* scene, TElementClump* clump, const char* name, TEntity* entity,
                                           TEntity* hoverEntity, bool ownsClump)
    : TGui3DModel(scene, clump, name), mEntity(entity), mHoverEntity(hoverEntity) {
    SetPickMode(PickableFirstFlag);
    SetOwnsClump(ownsClump);
}

// Lights the region that belongs to the model: the hover entity, which for an act of infamy is the
// act's region and not the act.
void TWorldMapEntityModel::OnMouseEnter() {
    auto* table = dynamic_cast<TWorldMapTableScene*>(GetScene());
    TEntity* hover = GetHoverEntity();
    if (!table || !hover || !GetWorldMapUIState().IsTopState()) return;
    // HighlightEntity only adds light when given an entity, so the earlier region has to be
    // cleared first or both would stay lit.
    table->HighlightEntity(nullptr);
    table->HighlightEntity(hover);
    ShowInTerritory(dynamic_cast<TEntWorldRegion*>(hover));
}

// Button 1 goes back to the overview, -1 reports the view centre, and 0 selects the entity. Other
// buttons do nothing.
void TWorldMapEntityModel::OnMouseButtonDown(int button) {
    TWorldGuiController* controller = GetGameGuiController();
    TEntity* entity = GetEntity();
    if (button == 1) {
        if (controller) controller->PopToUIState(&GetWorldMapUIState());
        return;
    }
    if (button == -1) {
        // The view centre passed over a region: it becomes the region view's.
        if (entity && entity->GetEntityType() == ET_WorldRegion)
            GetWorldMapRegionUIState().SetRegion(static_cast<TEntWorldRegion*>(entity));
        return;
    }
    if (button != 0 || !controller || !entity) return;
    if (entity->GetEntityType() == ET_WorldRegion) {
        auto* table = dynamic_cast<TWorldMapTableScene*>(GetScene());
        // The index follows from the description ID: 50003 gives 3. GetRegionOverlay checks the
        // range and returns null outside it.
        const int32_t index = int32_t(entity->GetDescription()->GetDescriptionID()) - 50000;
        const TRegionOverlayModel* overlay = table ? table->GetRegionOverlay(index) : nullptr;
        // A dimmed region is outside the current focus, so a click on it neither selects it nor
        // pans.
        if (overlay && overlay->mDimmed) return;
        controller->SendUserMessage(kUserShowEntity, entity);
        // Static because the message carries only its address, which must stay valid after this
        // method returns.
        static TVector3 s_ClickPoint;
        if (table && table->GetMouseTablePoint(s_ClickPoint))
            controller->SendUserMessage(kUserPanToPoint, &s_ClickPoint);
        return;
    }
    controller->SendUserMessage(kUserShowEntity, entity);
}

// Draws the region's own clump, which the model does not own, with two texture stages. The first
// takes the lit texture's colour and the texture factor's alpha; the second blends that over the
// plain table texture by the same alpha. Factor 0 therefore shows the plain table, full alpha the
// lit region, and alpha 128 about half of each.
TRegionOverlayModel::TRegionOverlayModel(TGui3DScene* scene, TEntWorldRegion* region)
    : TWorldMapEntityModel(scene, region->GetClump(), IDText(region).c_str(), region, region, false) {
    if (NormalRenderStateP) mRenderState.AssignFrom(*NormalRenderStateP);
    mRenderState.SetNumTextureStages(2);
    TTextureStageSettings& on = mRenderState.Stage(0);
    mRenderState.SetStageTexture(0, TResource::StrToID("WorldMap_Table_RegionOn_01.tga"));
    on.mColourOp = TOP_SELECTARG1;
    on.mColourArg1 = TA_TEXTURE;
    on.mAlphaOp = TOP_SELECTARG1;
    on.mAlphaArg1 = TA_TFACTOR;
    TTextureStageSettings& table = mRenderState.Stage(1);
    mRenderState.SetStageTexture(1, TResource::StrToID("WorldMap_Table_A_01.tga"));
    table.mColourOp = TOP_BLENDCURRENTALPHA;
    table.mColourArg1 = TA_CURRENT;
    table.mColourArg2 = TA_TEXTURE;
    table.mAlphaOp = TOP_SELECTARG1;
    table.mAlphaArg1 = TA_CURRENT;
    mRenderState.mTextureFactor = 0;
    // Handed over once, by address. Fade later changes only the texture factor inside this member,
    // so the state must live as long as the clump uses it.
    GetClump()->SetRenderState(&mRenderState);
}

void TRegionOverlayModel::Update() { Fade(GetRealTimeTimer().GetFrameStepSeconds()); }

// Moves the brightness towards 255 when lit and towards 0 when not, at kFadeSpeed per second. A
// region whose highlight changes midway turns round from its present brightness without a jump.
void TRegionOverlayModel::Fade(float seconds) {
    const float target = mLit ? 255.0f : 0.0f;
    // Whole numbers are compared because only the whole part reaches the texture factor: a
    // brightness of 0.6 already draws as 0, so the fade is over.
    if (int32_t(mBrightness) == int32_t(target)) return;
    const float step = seconds * kFadeSpeed;
    // The clamp keeps a long frame from running past either end, which would wrap when cut to a
    // byte below.
    mBrightness = std::clamp(mBrightness + (mLit ? step : -step), 0.0f, 255.0f);
    const uint32_t byte = uint32_t(mBrightness) & 0xFFu;
    // The same byte fills all four channels: a brightness of 128.7 gives 128, or 0x80808080.
    mRenderState.mTextureFactor = byte | byte << 8 | byte << 16 | byte << 24;
}

// --- The scene ---

TWorldMapTableScene::TWorldMapTableScene() {
    const TGameConfig* config = GetGameConfig();
    // It has to be a TGuiCamera, since GetGuiCamera casts to that type without a check.
    auto* camera = new TGuiCamera(config ? config->Dialog3DCamera : TGameCamera::DefaultSettings());
    auto* lights = new TMinionManagementLighting;
    Initialise(camera, lights, nullptr);
    mTable = new TTableModel(this, LoadClump(kTableModel), "");
    mTable->SetPickMode(TGui3DModel::PickableFirstFlag);
    mLongLat = new TGui3DModel(this, LoadClump(kLongLatModel), "");
    mLongLat->SetPickMode(TGui3DModel::PickNone);
    // The dummy is looked up on the table model, so this must come after the table is loaded. The
    // jump that follows puts the camera there at once, with no opening glide.
    PlaceAtDummy("Pos_Dummy_Camera_World");
    camera->JumpToTarget();
    for (auto*& light : mRegionLights) light = new TMissionMiniGameFadeLighting;
    g_TableScene = this;
}

TWorldMapTableScene::~TWorldMapTableScene() {
    // Cleared only if it still names this scene, so that a newer scene's registration survives the
    // end of an older one.
    if (g_TableScene == this) g_TableScene = nullptr;
    // RefreshRegion gives the figures a pointer to their region's light, so the figures go before
    // the lights.
    DeleteFigures();
    for (auto*& light : mRegionLights) {
        light->Delete();
        light = nullptr;
    }
}

TWorldMapTableScene* GetWorldMapTableScene() { return g_TableScene; }

TGuiCamera& TWorldMapTableScene::GetGuiCamera() const { return *static_cast<TGuiCamera*>(GetCamera()); }

// Returns false and leaves the position alone when the table has no clump or no such dummy.
// Callers rely on this by filling in a fallback first.
bool TWorldMapTableScene::FindTableDummy(const char* name, TVector3& position) const {
    TElementClump* table = GetTableClump();
    const int32_t index = table ? table->GetDummyIndex(name) : -1;
    if (index < 0) return false;
    table->GetDummyPos(index, position);
    return true;
}

// If the dummy is not found, the camera is aimed from the origin with the usual tilt.
void TWorldMapTableScene::PlaceAtDummy(const char* dummy) {
    TVector3 position(0.0f, 0.0f, 0.0f);
    FindTableDummy(dummy, position);
    GetGuiCamera().SetTarget(position, Tilt());
}

void TWorldMapTableScene::Process() {
    // The region lights are stepped before the active check, so a fade goes on while the map is
    // closed.
    for (TMissionMiniGameFadeLighting* light : mRegionLights) light->Update();
    if (!IsActive()) {
        // While the table is inactive, the camera goes straight to any new target, so that opening
        // the map does not begin with a leftover glide.
        GetGuiCamera().JumpToTarget();
        return;
    }
    TWorldGuiController* controller = GetGameGuiController();
    FeedCamera(controller);
    PlaceListener();
    if (!controller || controller->IsInputEnabled()) {
        TGui3DScene::Process();
        return;
    }
    // With input disabled the base pass is skipped. The overlays are updated here instead, so that
    // highlights still fade in and out.
    for (TRegionOverlayModel* overlay : mOverlays)
        if (overlay) overlay->Update();
}

// The camera glides to its target; the debug free camera (constraints off)
// flies by the player's camera controls instead. A wheel turn over the table
// is the table's: the island camera must not zoom by it once the map closes.
void TWorldMapTableScene::FeedCamera(TWorldGuiController* controller) {
    TVector2 mouse;
    GetMousePosition(mouse);
    // Without a controller the camera gets no input flags and no permission to use input, but it
    // is still updated.
    const uint32_t flags = controller ? controller->GetInputFlags() : 0u;
    const bool allowed = controller && controller->IsInputEnabled();
    GetGuiCamera().Update(mouse, GetMouseMovement(), flags, allowed);
    if (controller)
        controller->ClearInputFlags(TWorldGuiController::InputWheelUp | TWorldGuiController::InputWheelDown);
}

// The listener hears the table from a little ahead of its camera.
void TWorldMapTableScene::PlaceListener() {
    const TGuiCamera& camera = GetGuiCamera();
    const TVector3 at = camera.GetFrom() + camera.GetDir() * 2.0f;
    GetGameAudioSound().SetListener(at, at + camera.GetDir(), TVector3(0.0f, 0.0f, 1.0f));
}

// Returns the region's index, or -1 for a null region, an ID outside the table's range or a region
// without a clump. An ID below kFirstRegionID comes out negative and is refused too.
int32_t TWorldMapTableScene::AddRegion(TEntWorldRegion* region) {
    const int32_t index = region ? int32_t(region->GetDescription()->GetDescriptionID() - kFirstRegionID) : -1;
    if (index < 0 || index >= kRegions || !region->GetClump()) return -1;
    // Adding a region again replaces its models; the old ones leave the scene first, or the region
    // would be drawn twice.
    if (mOverlays[index]) mOverlays[index]->RemoveFromScene();
    if (mMarkers[index]) mMarkers[index]->RemoveFromScene();
    mOverlays[index] = new TRegionOverlayModel(this, region);
    mMarkers[index] = nullptr;
    // The marker exists only for a region with an inset clump. It stands for the same region as
    // the overlay, so pointing at it or clicking it has the same effect.
    if (TElementClump* inset = region->GetInsetClump())
        mMarkers[index] = new TWorldMapEntityModel(this, inset, IDText(region).c_str(), region, region, false);
    return index;
}

void TWorldMapTableScene::RemoveRegion(TEntWorldRegion* region) {
    const int32_t index = region ? int32_t(region->GetDescription()->GetDescriptionID() - kFirstRegionID) : -1;
    if (index < 0 || index >= kRegions) return;
    if (mOverlays[index]) mOverlays[index]->RemoveFromScene();
    if (mMarkers[index]) mMarkers[index]->RemoveFromScene();
    mOverlays[index] = nullptr;
    mMarkers[index] = nullptr;
    // The figures belong to the region and not to its overlay, so they need their own removal.
    DeleteFigures(region);
}

TWorldMapEntityModel* TWorldMapTableScene::GetRegionMarkerOn(const TElementClump* clump) const {
    for (TWorldMapEntityModel* marker : mMarkers)
        if (marker && marker->GetClump() == clump) return marker;
    return nullptr;
}

TWorldMapEntityModel* TWorldMapTableScene::AddEntityModel(TEntity* entity, TElementClump* clump, bool ownsClump) {
    // Only an act of infamy gets a hover entity here, its region; for other entities null is
    // passed.
    TEntity* hover = nullptr;
    if (auto* act = dynamic_cast<TEntActOfInfamy*>(entity)) hover = act->GetRegion();
    mEntityModels.push_back(new TWorldMapEntityModel(this, clump, IDText(entity).c_str(), entity, hover, ownsClump));
    return mEntityModels.back();
}

// By ID: the entity asking may be on its way out, no longer found as itself.
void TWorldMapTableScene::StopPickingEntityModels(const TEntity* entity) {
    if (!entity) return;
    // An entity can have several models, so the loop goes on after a match.
    for (TWorldMapEntityModel* model : mEntityModels)
        if (model->GetEntityID() == entity->GetEntityID()) model->SetPickMode(TGui3DModel::PickNone);
}

// Matches by entity ID and takes out every model of the entity. Each one leaves the scene before
// its pointer is erased from the list.
void TWorldMapTableScene::RemoveEntityModels(TEntity* entity) {
    if (!entity) return;
    for (auto it = mEntityModels.begin(); it != mEntityModels.end();) {
        if ((*it)->GetEntityID() != entity->GetEntityID()) {
            ++it;
            continue;
        }
        (*it)->RemoveFromScene();
        it = mEntityModels.erase(it);
    }
}

TRegionOverlayModel* TWorldMapTableScene::GetRegionOverlay(int32_t index) const {
    return index >= 0 && index < kRegions ? mOverlays[index] : nullptr;
}

TWorldMapEntityModel* TWorldMapTableScene::GetRegionMarker(int32_t index) const {
    return index >= 0 && index < kRegions ? mMarkers[index] : nullptr;
}

// Focuses one region and dims the rest; null lifts both marks from all of them. With region 3 as
// the focus, only overlay 3 is focused and the others are dimmed, which makes them deaf to clicks
// and highlight changes.
void TWorldMapTableScene::SetFocusEntity(TEntity* entity) {
    for (TRegionOverlayModel* overlay : mOverlays) {
        if (!overlay) continue;
        overlay->mFocused = entity && overlay->GetEntity() == entity;
        overlay->mDimmed = entity && !overlay->mFocused;
    }
}

// An entity only switches light on and null only switches it off, so moving the highlight takes
// two calls. Dimmed overlays keep the state they had, and the focused one stays lit when the
// others are cleared.
void TWorldMapTableScene::HighlightEntity(TEntity* entity) {
    for (TRegionOverlayModel* overlay : mOverlays) {
        if (!overlay) continue;
        if (entity && overlay->GetEntity() == entity && !overlay->mDimmed) overlay->mLit = true;
        if (!entity && !overlay->mDimmed && !overlay->mFocused) overlay->mLit = false;
    }
}

bool TWorldMapTableScene::GetDisplayFlag(int32_t index) const {
    return index >= 0 && index < 4 && mDisplayFlags[index];
}

void TWorldMapTableScene::ToggleDisplay(int32_t index) {
    if (index < 0 || index >= 4) return;
    mDisplayFlags[index] = !mDisplayFlags[index];
    // Figures are built or deleted by RefreshRegion, so a change of their flag has to run it for
    // each region. For the other flags storing the new value is enough here.
    if (index != ShowMinions) return;
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    for (int32_t i = 0; manager && i < kRegions; ++i)
        if (TEntWorldRegion* region = manager->GetRegionByIndex(uint32_t(i))) RefreshRegion(region);
}

// Null for an index out of range, which lets ResetRegionLight pass -1 for a null region.
TMissionMiniGameFadeLighting* TWorldMapTableScene::GetRegionLight(int32_t index) const {
    return index >= 0 && index < kRegions ? mRegionLights[index] : nullptr;
}

void TWorldMapTableScene::ResetRegionLight(TEntWorldRegion* region) {
    const int32_t index = region ? int32_t(region->GetDescription()->GetDescriptionID() - kFirstRegionID) : -1;
    if (TMissionMiniGameFadeLighting* light = GetRegionLight(index)) light->StartFade();
}

TVector3 TWorldMapTableScene::GetPlaneSpawnWest() const {
    // This point far to the west stands unless the table has the dummy.
    TVector3 position(-kPlaneSpawnDistance, 0.0f, 0.0f);
    FindTableDummy("Pos_Dummy_PlaneSpawn_West", position);
    return position;
}

TVector3 TWorldMapTableScene::GetPlaneSpawnEast() const {
    TVector3 position(kPlaneSpawnDistance, 0.0f, 0.0f);
    FindTableDummy("Pos_Dummy_PlaneSpawn_East", position);
    return position;
}

TVector3 TWorldMapTableScene::GetPlanePosition(const TEntWorldRegion* region) const {
    if (!region) return TVector3(0.0f, 0.0f, 0.0f);
    // The region's own position is the fallback when the table has no dummy with its name.
    TVector3 position = region->GetPosition();
    FindTableDummy(PlaneDummyName(region).c_str(), position);
    return position;
}

// --- The camera ---

void TWorldMapTableScene::FocusOnWorld() { PlaceAtDummy("Pos_Dummy_Camera_World"); }

// Aims the camera at an entity from a distance that depends on its type. Null and types not listed
// leave the camera where it is.
void TWorldMapTableScene::FocusOnEntity(TEntity* entity) {
    if (!entity) return;
    TVector3 at = entity->GetPosition();
    switch (entity->GetEntityType()) {
    case ET_WorldRegion:
        // A region is aimed at through its clump's position, where the other cases use the
        // entity's position.
        GetGuiCamera().SetTargetOnPoint(static_cast<TEntWorldRegion*>(entity)->GetClumpPosition(),
                                        kRegionCameraDistance);
        break;
    case ET_ActOfInfamy:
    case ET_WorldAttrition:
        // The aim is moved along x by a quarter of the viewing distance, so the entity does not
        // sit in the middle of the view.
        GetGuiCamera().SetTargetOnPoint(at + TVector3(kEntityCameraDistance * 0.25f, 0.0f, 0.0f),
                                        kEntityCameraDistance);
        break;
    // The same quarter as above: at distance 75 the aim moves 18.75 along x.
    case ET_TransitionIsland: GetGuiCamera().SetTargetOnPoint(at + TVector3(75.0f * 0.25f, 0.0f, 0.0f), 75.0f); break;
    default: break;
    }
}

// Uses other framings than FocusOnEntity: acts are seen from closer with a shift along y,
// attrition without any shift, and a region from the camera dummy in its own clump. Types without
// a case here go to FocusOnEntity.
void TWorldMapTableScene::FocusOnEventTarget(TEntity* entity) {
    if (!entity) return;
    switch (entity->GetEntityType()) {
    case ET_ActOfInfamy:
        GetGuiCamera().SetTargetOnPoint(entity->GetPosition() + TVector3(0.0f, 1.875f, 0.0f), 15.0f);
        break;
    case ET_WorldAttrition: GetGuiCamera().SetTargetOnPoint(entity->GetPosition(), kEntityCameraDistance); break;
    case ET_WorldRegion: {
        TElementClump* clump = entity->GetClump();
        auto* description = dynamic_cast<TEntWorldRegionDescription*>(entity->GetDescription());
        const int32_t index =
            clump && description ? clump->GetDummyIndex(description->GetCameraDummyName().GetData()) : -1;
        // Reached without a clump, a region description or the named dummy; the region then gets
        // its usual framing.
        if (index < 0) {
            FocusOnEntity(entity);
            break;
        }
        TVector3 position;
        clump->GetDummyPos(index, position);
        GetGuiCamera().SetTarget(position, Tilt());
        break;
    }
    default: FocusOnEntity(entity); break;
    }
}

void TWorldMapTableScene::FocusOnFigure(const TVector3& position) {
    GetGuiCamera().SetTargetOnPoint(position + TVector3(kEntityCameraDistance * 0.25f, 0.0f, 0.0f),
                                    kEntityCameraDistance);
}

// Sends the pseudo button -1 to the model that the target view looks at. A region model answers by
// becoming the region view's region; the bare table ignores it.
void TWorldMapTableScene::PickAtViewCentre() {
    if (TGui3DModel* model = PickModel(GetGuiCamera().GetTargetRay())) model->OnMouseButtonDown(-1);
}

void TWorldMapTableScene::SetQuickInfoVisible(bool show) {
    // The request alone is not enough: the display flag, the level and the camera distance can
    // each refuse it. The result is kept, and holds until the next call.
    mQuickInfoShown = IsQuickInfoVisible(show);
    for (TControl* dialog : mQuickInfos) dialog->SetHidden(!mQuickInfoShown);
}

// Shifts the camera target by the gap between the point and the spot where the target view meets
// the table. If the view meets it at 10,5 and the point is 14,2, the target moves by 4,-3; with
// the orientation kept, the point ends up at the view centre. The target's ray is used, so a glide
// still under way does not spoil the sum.
void TWorldMapTableScene::PanToPoint(const TVector3& point) {
    const TLine ray = GetGuiCamera().GetTargetRay();
    TVector3 hit;
    if (!MeetTable(ray.mStart, ray.mEnd, hit)) return;
    GetGuiCamera().SetTarget(GetGuiCamera().GetTargetPosition() + (point - hit), GetGuiCamera().GetTargetOrientation());
}

void TWorldMapTableScene::PanBy(const TVector3& offset) {
    const TLine ray = GetGuiCamera().GetTargetRay();
    TVector3 hit;
    TElementClump* table = GetTableClump();
    if (!table || !MeetTable(ray.mStart, ray.mEnd, hit)) return;
    // The new view centre must stay within the table's box. A pan that would leave it is dropped
    // as a whole, not shortened to the edge.
    if (!table->GetObb().Intersects(hit + offset)) return;
    GetGuiCamera().SetTarget(GetGuiCamera().GetTargetPosition() + offset, GetGuiCamera().GetTargetOrientation());
}

float TWorldMapTableScene::GetCameraDistanceToTarget() const { return GetGuiCamera().GetDistanceToTarget(); }

bool TWorldMapTableScene::GetMouseTablePoint(TVector3& out) const {
    TVector2 mouse;
    GetMousePosition(mouse);
    const TLine ray = GetCamera()->GetRay(mouse);
    TVector3 hit;
    // The ray runs from the near plane away from the eye: only a meeting
    // ahead of the near plane is on the table.
    const float dz = ray.mEnd.z - ray.mStart.z;
    // From z 10 to z 5 the value is 2, ahead of the near plane, and is accepted; from z 10 to z 15
    // it is -2, behind it, and is refused. On a refusal the output is left alone.
    if (dz == 0.0f || -ray.mStart.z / dz < 0.0f || !MeetTable(ray.mStart, ray.mEnd, hit)) return false;
    out = hit;
    return true;
}

bool TWorldMapTableScene::IsQuickInfoVisible(bool show) const {
    // The limit includes kQuickInfoDistance itself, and the tutorial level has no quick infos at
    // any distance.
    return show && mDisplayFlags[ShowQuickInfo] && !IsTutorial() && GetCameraDistanceToTarget() <= kQuickInfoDistance;
}

// --- Without the scene: from the table model's file ---

TVector3 GetPlaneSpawnWest() {
    // The scene's loaded table is preferred; only without a scene is the model file read for the
    // dummy.
    if (g_TableScene) return g_TableScene->GetPlaneSpawnWest();
    TVector3 position(-kPlaneSpawnDistance, 0.0f, 0.0f);
    TableFileDummy("Pos_Dummy_PlaneSpawn_West", position);
    return position;
}

TVector3 GetPlaneSpawnEast() {
    if (g_TableScene) return g_TableScene->GetPlaneSpawnEast();
    TVector3 position(kPlaneSpawnDistance, 0.0f, 0.0f);
    TableFileDummy("Pos_Dummy_PlaneSpawn_East", position);
    return position;
}

TVector3 GetPlanePosition(const TEntWorldRegion* region) {
    if (g_TableScene) return g_TableScene->GetPlanePosition(region);
    // Tested here as well, since the scene's own null check is not reached without a scene.
    if (!region) return TVector3(0.0f, 0.0f, 0.0f);
    TVector3 position = region->GetPosition();
    TableFileDummy(PlaneDummyName(region), position);
    return position;
}

// Without a table every flag counts as on, even an index that the scene would refuse.
bool GetTableDisplayFlag(int32_t flag) { return g_TableScene ? g_TableScene->GetDisplayFlag(flag) : true; }

bool TableBlocksEventRecords() { return g_TableScene && g_TableScene->IsActive(); }

void ResetRegionLight(TEntWorldRegion* region) {
    if (g_TableScene) g_TableScene->ResetRegionLight(region);
}

namespace {

// The region of the ID; false when the ID is not 0 and names none.
bool FindScriptRegion(uint32_t regionID, TEntWorldRegion*& region) {
    // An ID of 0 gives a null region and still succeeds, which the callers use to mean no region.
    // Another ID fails when there is no manager or no such region.
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    region = manager && regionID ? manager->GetRegion(regionID) : nullptr;
    return regionID == 0 || region;
}

} // namespace

// An ID of 0 clears the highlight, and any other valid one adds to what is already lit. The result
// tells only whether the ID was valid: without a scene nothing is lit and it is still true.
bool HighlightWorldRegion(uint32_t regionID) {
    TEntWorldRegion* region = nullptr;
    if (!FindScriptRegion(regionID, region)) return false;
    if (g_TableScene) g_TableScene->HighlightEntity(region);
    return true;
}

// An ID of 0 lifts the limit, as the null region removes focus and dimming from all overlays. As
// above, a valid ID succeeds even without a scene.
bool LimitWorldMapSelection(uint32_t regionID) {
    TEntWorldRegion* region = nullptr;
    if (!FindScriptRegion(regionID, region)) return false;
    if (g_TableScene) g_TableScene->SetFocusEntity(region);
    return true;
}

// --- The console ---

namespace {

class TWorldDomMapPos : public TCCmd {
public:
    TWorldDomMapPos()
        : TCCmd("WorldDomMapPos", "Show the x,y coord the mouse pointer is over. Syntax: WorldDomMapPos") {}
    void Execute(const TText&) override {
        TVector3 hit;
        // A missing scene and a pointer off the table's plane give the same message.
        if (!g_TableScene || !g_TableScene->GetMouseTablePoint(hit)) {
            ConsolePrint("Cursor is not over world map.");
            return;
        }
        char line[64];
        // Only x and y are printed, as the hit lies on the plane z = 0. A hit at 12.5 and -3 reads
        // "Position is 12.50,-3.00".
        std::snprintf(line, sizeof(line), "Position is %.2f,%.2f", hit.x, hit.y);
        ConsolePrint(line);
    }
};

TWorldDomMapPos gWorldDomMapPos;

} // namespace
