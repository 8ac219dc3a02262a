/*
 * Keeps a row of clickable minion stands in step with its control. Counts come in through
 * SetCounts, Place then spaces the entries and aims the camera, and Process fits the camera and
 * the mouse to the control's rectangle before the base scene runs. Clicks go the other way, from a
 * model through its command to the control's Click. The scene and the commands hold plain pointers
 * to the control, so DetachControl has to run if the control goes first, while a scene that goes
 * first reports through SceneGone.
 */
#include "DravexGame/WorldMap/MinionSelectionScene.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Lighting/SceneLighting.h"
#include "DravexGame/WorldMap/FigureBase.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/Maths/Matrix4.h"

#include <numbers>

IMPLEMENT_ABSTRACT_CLASS_ID(TMinionSelectionScene)
IMPLEMENT_CLASS_DERIVATION_1(TMinionSelectionScene, TGui3DScene, "WorldMap/MinionSelectionScene")

namespace {

constexpr const char* kStandModel = "WorldMap_MinionSelect_A.gr2";
constexpr const char* kBigNumberModel = "WorldMap_MinionSelect_NumberDisplay_Big.GR2";
constexpr const char* kSmallNumberModel = "WorldMap_MinionSelect_NumberDisplay_Small.GR2";
constexpr const char* kDigitStem = "Numbers_D";

// The camera of the row. Its view-projection is the view alone: the lens
// is the projection the scene sets for the control's rectangle, so a ray
// under the mouse goes back through what the control shows.
class TSelectionCamera : public TGuiCamera {
public:
    using TGuiCamera::TGuiCamera;
    void SetView(const TVector3& from, const TVector3& to, const TVector3& up, int projection) override {
        // The base call comes first, so the view-only matrix set below is the one that stays.
        TGuiCamera::SetView(from, to, up, projection);
        TMatrix4 view;
        view.MakeView(from, to, up);
        SetViewProjection(view);
    }
};

} // namespace

// --- Commands and models ---

void TMinionSelectionCommand::Execute() {
    // The pointer is set once and never cleared, so a command must not be clickable after its
    // control has gone; DetachControl ensures that by dropping the entries.
    if (mControl) mControl->Click(mDescriptionID, mDirection);
}

TMinionSelectionModel::TMinionSelectionModel(TGui3DScene* scene, TElementClump* clump, uint32_t descriptionID,
                                             TMinionSelectionCommand* command)
    : TGui3DModel(scene, clump, ""), mDescriptionID(descriptionID), mCommand(command) {}

void TMinionSelectionModel::OnMouseButtonDown(int button) {
    if (button == 0 && mCommand) mCommand->Execute();
}

// --- Entries ---

const char* const TMinionSelectionEntry::kDummies[NumberCount] = {
    "Pos_Dummy_NumberDisplay_Big01", "Pos_Dummy_NumberDisplay_Big02", "Pos_Dummy_NumberDisplay_Small01",
    "Pos_Dummy_NumberDisplay_Small02", "Pos_Dummy_NumberDisplay_Small03"};

// The stand is loaded before the numbers because its dummies say where they sit. Models go to the
// group through AddModel, and mStand and mNumbers are plain pointers to them, whereas the figure
// is owned separately.
TMinionSelectionEntry::TMinionSelectionEntry(TGui3DScene* scene, TWorldMapMinionSelection* control,
                                             uint32_t descriptionID) {
    mFigure = std::make_unique<TGuiFigureStack>(scene, descriptionID, nullptr, 1);
    // The figure faces the camera.
    mFigure->SetOrientation(TQuaternion(TVector3(0.0f, 0.0f, 1.0f), std::numbers::pi_v<float>));
    mFigure->SetPosition(TVector3(0.0f, 0.0f, 0.0f));
    mStand = new TMinionSelectionModel(scene, LoadClump(kStandModel), descriptionID,
                                       new TMinionSelectionCommand(control, descriptionID, +1));
    AddModel(mStand);
    const TElementClump* stand = mStand->GetClump();
    for (int32_t which = 0; which < NumberCount; ++which) {
        const bool big = which == Big01 || which == Big02;
        auto* model =
            new TMinionSelectionModel(scene, LoadClump(big ? kBigNumberModel : kSmallNumberModel), descriptionID,
                                      new TMinionSelectionCommand(control, descriptionID, big ? +1 : -1));
        // A dummy the stand lacks leaves its number at the entry's origin. kDummies is indexed by
        // TNumber, so the two must keep the same order.
        TVector3 at(0.0f, 0.0f, 0.0f);
        const int32_t dummy = stand->GetDummyIndex(kDummies[which]);
        if (dummy >= 0) stand->GetDummyPos(dummy, at);
        model->SetPosition(at);
        AddModel(model);
        mNumbers[which] = model;
    }
    // Both displays count from the units.
    mCount.mLeadingZeros = true;
    // The units model comes first: a count of 12 puts 2 on Big02 and 1 on Big01.
    mCount.SetModels(TLibVector<TDigitModel*>{mNumbers[Big02], mNumbers[Big01]}, kDigitStem);
    mPending.mLeadingZeros = true;
    mPending.mSigned = true;
    mPending.SetModels(TLibVector<TDigitModel*>{mNumbers[Small03], mNumbers[Small02], mNumbers[Small01]}, kDigitStem);
}

TMinionSelectionEntry::~TMinionSelectionEntry() {
    // The group releases the models after this body: a click must no longer
    // reach the control.
    for (TGui3DModel* model : GetModels()) model->SetPickMode(TGui3DModel::PickNone);
}

void TMinionSelectionEntry::SetPosition(const TVector3& position) {
    TGui3DModelGroup::SetPosition(position);
    // The figure is not one of the group's models, so it has to be moved along with them here.
    mFigure->SetPosition(position);
}

void TMinionSelectionEntry::SetCounts(int32_t count, int32_t pending) {
    mCount.SetValue(count);
    if (pending == 0) {
        mPending.SetBlank(true);
        return;
    }
    // An earlier pending number of 0 may have left the display blank.
    mPending.SetBlank(false);
    mPending.SetValue(pending);
}

// --- The scene ---

TMinionSelectionScene::TMinionSelectionScene(TWorldMapMinionSelection* control) : mControl(control) {
    const TGameConfig* config = GetGameConfig();
    auto* camera = new TSelectionCamera(config ? config->Dialog3DCamera : TGameCamera::DefaultSettings());
    Initialise(camera, new TMissionMiniGameLighting, nullptr);
    // AimCamera goes through GetCamera, so it has to follow Initialise. It only sets a target, and
    // the jump below puts the camera there at once instead of letting it glide in.
    AimCamera(TMinionSelectionRow());
    camera->JumpToTarget();
}

TMinionSelectionScene::~TMinionSelectionScene() {
    mEntries.clear();
    if (mControl) mControl->SceneGone(this);
}

// The entries go before the pointer because their commands hold copies of it. With mControl null,
// Process hides the scene and the destructor skips SceneGone.
void TMinionSelectionScene::DetachControl() {
    mEntries.clear();
    mControl = nullptr;
}

// The cast relies on the constructor having installed a TSelectionCamera.
TGuiCamera& TMinionSelectionScene::GetGuiCamera() const { return *static_cast<TGuiCamera*>(GetCamera()); }

void TMinionSelectionScene::SetActive(bool active) {
    TGui3DScene::SetActive(active);
    // Removal follows the base call so that it also undoes any listing made there.
    RemoveRenderWorld(Get3DWorld());
    RemoveRenderWorld(Get2DWorld());
}

// On a 1600 x 900 screen, a rectangle of 800 x 450 with its low corner at (400, 225) gives 0.25,
// 0.25, 0.5, 0.5. On false the array is left unfilled and must not be read; on true the width and
// height are above 0, so callers may divide by them.
bool TMinionSelectionScene::GetControlViewport(float viewport[4]) const {
    if (!mControl) return false;
    const TVector2 screen = TScreen::m_vScreenSize;
    TGuiClipRegion* rect = mControl->GetWorldClipRegion();
    const TVector2 size = rect->GetSize();
    if (screen.x <= 0.0f || screen.y <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return false;
    const TVector2 low = rect->GetBL();
    viewport[0] = low.x / screen.x;
    viewport[1] = low.y / screen.y;
    viewport[2] = size.x / screen.x;
    viewport[3] = size.y / screen.y;
    return true;
}

void TMinionSelectionScene::Process() {
    mShown = mControl && mControl->IsVisible() && !mControl->IsHidden();
    float viewport[4];
    // A shown control without a size keeps the last viewport and lens.
    if (mShown && GetControlViewport(viewport)) {
        GetCamera()->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        TMatrix4 lens;
        // The aspect ratio needs pixels, not fractions: 0.5 x 1600 over 0.5 x 900 is about 1.78,
        // while the fractions alone would give 1.
        lens.MakeProjection(1.0f, 100.0f, kFieldOfView,
                            viewport[2] * TScreen::m_vScreenSize.x / (viewport[3] * TScreen::m_vScreenSize.y));
        GetCamera()->SetProjection(lens);
    }
    SetActive(mShown);
    // The camera's own frame, as the table's: a glide to its aim, or with
    // the constraints off a flight by the player's camera controls.
    TWorldGuiController* controller = GetGameGuiController();
    TVector2 mouse;
    GetMousePosition(mouse);
    // The camera moves before the base Process, so picking there uses this frame's view. Without a
    // controller it gets no input flags and input counts as disabled.
    GetGuiCamera().Update(mouse, GetMouseMovement(), controller ? controller->GetInputFlags() : 0u,
                          controller && controller->IsInputEnabled());
    TGui3DScene::Process();
}

bool TMinionSelectionScene::IsMouseFree() const {
    float viewport[4];
    if (!mShown || !GetControlViewport(viewport)) return false;
    const TVector2 mouse = ::GetMousePosition();
    return mouse.x >= viewport[0] && mouse.x <= viewport[0] + viewport[2] && mouse.y >= viewport[1] &&
           mouse.y <= viewport[1] + viewport[3];
}

// Maps the screen to 0..1 across the control: with left 0.25 and width 0.5, a mouse at 0.5 gives
// 0.5. Nothing is clamped, so a mouse beside the control falls outside 0..1, as does the -1 given
// when there is no rectangle.
void TMinionSelectionScene::GetMousePosition(TVector2& out) const {
    out = TVector2(-1.0f, -1.0f);
    float viewport[4];
    if (!GetControlViewport(viewport)) return;
    const TVector2 mouse = ::GetMousePosition();
    out = TVector2((mouse.x - viewport[0]) / viewport[2], (mouse.y - viewport[1]) / viewport[3]);
}

void TMinionSelectionScene::SetCounts(uint32_t descriptionID, int32_t count, int32_t pending) {
    auto found = mEntries.find(descriptionID);
    // A count of 0 with 2 pending still keeps its entry; two zeros for an unknown type do nothing.
    if (count == 0 && pending == 0) {
        if (found != mEntries.end()) mEntries.erase(found);
        return;
    }
    if (found == mEntries.end())
        found = mEntries.emplace(descriptionID, std::make_unique<TMinionSelectionEntry>(this, mControl, descriptionID))
                    .first;
    found->second->SetCounts(count, pending);
}

void TMinionSelectionScene::Clear() { mEntries.clear(); }

void TMinionSelectionScene::Place(const TMinionSelectionRow& row) {
    int32_t k = 0;
    // The map runs in ascending ID order, so IDs 7, 12 and 30 stand at 0, 1.7 and 3.4; once 12 is
    // erased, the next Place moves 30 to 1.7.
    for (auto& [description, entry] : mEntries)
        entry->SetPosition(TVector3(float(k++) * TMinionSelectionRow::kSpacing, 0.0f, 0.0f));
    AimCamera(row);
}

void TMinionSelectionScene::AimCamera(const TMinionSelectionRow& row) {
    GetGuiCamera().SetTarget(row.CameraTarget(row.GetIndex()), TQuaternion(TVector3(1.0f, 0.0f, 0.0f), -1.0f));
}

// The pointer is good only until the entry is erased by SetCounts, Clear or DetachControl.
const TMinionSelectionEntry* TMinionSelectionScene::FindEntry(uint32_t descriptionID) const {
    auto found = mEntries.find(descriptionID);
    return found == mEntries.end() ? nullptr : found->second.get();
}

uint32_t TMinionSelectionScene::GetHoveredDescription() const {
    const TGui3DModel* hovered = GetHoveredModel();
    if (!hovered) return 0;
    // The figure's models are outside the entry's group, so both lists are searched.
    for (const auto& [description, entry] : mEntries) {
        for (const TGui3DModel* model : entry->GetModels())
            if (model == hovered) return description;
        if (entry->GetFigure())
            for (const TGui3DModel* model : entry->GetFigure()->GetModels())
                if (model == hovered) return description;
    }
    return 0;
}
