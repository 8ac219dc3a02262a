/*
 * Drives the 3D table where the player sets recruitment and minion targets. While the scene is
 * active, Process moves the camera and calls UpdateDisplays, which reads the local player again,
 * brings slider, numbers and cost in line, replaces boxes whose availability changed, and then
 * updates the boxes and the training figures. Input runs the other way: clicks move the camera or
 * execute commands that change the player, and the displays pick the change up at their next
 * update. The free functions at the end reach the scene through g_Scene, which the constructor
 * sets.
 */
#include "DravexGame/GUI/MinionManagementScene.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionAdvancement.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/MinionManagement.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Lighting/SceneLighting.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/ScreenText.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

IMPLEMENT_ABSTRACT_CLASS_ID(TMinionManagementScene)
IMPLEMENT_CLASS_DERIVATION_1(TMinionManagementScene, TGui3DScene, "GUI/MinionManagementScene")

namespace {

constexpr const char* kTableModel = "MinManage_Table_A.gr2";
constexpr const char* kSliderModel = "MinManage_SliderSwitch.gr2";
constexpr const char* kActiveBoxModel = "MinManage_ToyBox_Active.gr2";
constexpr const char* kBlankBoxModel = "MinManage_ToyBox_Blank.gr2";
constexpr const char* kAddModel = "MinManage_AddMen_Button.gr2";
constexpr const char* kSubtractModel = "MinManage_SubtractMen_Button.gr2";
constexpr const char* kQuestionMarkModel = "MinManage_QuestionMark_A.GR2";
constexpr const char* kGlobalCamera = "Pos_Dummy_Camera_Global";
constexpr const char* kCostDummy = "Pos_Dummy_Numbers_CostPerMinion";
constexpr const char* kCostFont = "Gothic_24.fnt";
// Target and count share this prefix: 01 and 02 carry the target, 03 and 04 the current count.
constexpr const char* kBoxDigits = "Pos_Dummy_NumberDisplay_";
// Boxes whose table has no dummy for them stand in a row this far apart.
constexpr float kBoxSpacing = 3.0f;
// The largest tilt of a figurine, either way: an eighth of a half turn.
constexpr float kFigurineTilt = 0.3926991f;

// Not an owning pointer: nothing is deleted through it, and it goes back to null in
// FinishMinionManagementScene or in the scene's destructor.
TMinionManagementScene* g_Scene = nullptr;

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// The slider tells the player of its step.
class TRecruitmentSliderListener : public TSliderListener {
public:
    void StepChanged(int step) override {
        TPlayer* player = LocalPlayer();
        if (!player) return;
        TRecruitmentStepCommand command(*player);
        command.SetStep(step);
        command.Execute();
    }
};

// Description ID 12 with "Add" gives "12_Add". The longest result, ten digits with "_Subtract",
// takes 20 bytes with its terminator, so 48 are ample.
std::string ButtonName(uint32_t descriptionID, const char* what) {
    char name[48];
    std::snprintf(name, sizeof(name), "%u_%s", unsigned(descriptionID), what);
    return name;
}

} // namespace

// --- Models ---

void TMinionTableModel::OnMouseButtonDown(int button) {
    auto* scene = dynamic_cast<TMinionManagementScene*>(GetScene());
    if (!scene) return;
    // Blank boxes and the table itself carry type -1, so a left click on them falls through to the
    // view of the whole table, as a right click does on any of these models.
    if (button == 0 && mTypeIndex >= 0)
        scene->MoveCameraToType(mTypeIndex);
    else if (button == 0 || button == 1)
        scene->MoveCameraToDummy(kGlobalCamera);
}

void TMinionButtonModel::OnMouseButtonDown(int button) {
    if (button == 0 && mCommand) mCommand->Execute();
}

TMinionButtonModel::~TMinionButtonModel() { delete mCommand; }

// --- Toy boxes ---

TToyBox::TToyBox(TGui3DScene* scene, TPlayer* player, int32_t typeIndex, const TVector3& position)
    : mScene(scene), mTypeIndex(typeIndex), mDescriptionID(GetMinionTypeDescriptionID(typeIndex)) {
    // The group stands at the position before its models join it, which
    // are placed where they belong.
    TGui3DModelGroup::SetPosition(position);
    TEntityDescription* minion = typeIndex >= 0 ? FindEntityDescription(mDescriptionID) : nullptr;
    // A type without an entity description becomes an empty box too, whatever index was asked for.
    // Both members are reset before the models below choose their clump and tool tip by them.
    if (!minion) {
        mTypeIndex = -1;
        mDescriptionID = 0;
    }
    mBox = new TMinionTableModel(scene, LoadClump(mTypeIndex >= 0 ? kActiveBoxModel : kBlankBoxModel), "TToolBoxBase",
                                 mTypeIndex);
    mBox->SetPickMode(TGui3DModel::PickableFirstFlag);
    mBox->SetToolTipID(TResource::StrToID(mTypeIndex >= 0 ? "TT_TRAINING_REQUIREMENT_1" : "TT_EMPTY_TOYBOX"));
    AddModel(mBox);
    mBox->SetPosition(position);
    if (mTypeIndex < 0 || !player) {
        TGui3DModel* mark = CreateModel(scene, kQuestionMarkModel);
        mark->SetPosition(position);
    } else {
        const TVector3 buttons = position - TVector3(0.0f, 0.0f, 0.08f);
        for (int step : {+1, -1}) {
            const char* what = step > 0 ? "Add" : "Subtract";
            // No number display is given to the command: it changes the player's target, and
            // Update shows the new number when it next reads the player.
            auto* button = new TMinionButtonModel(scene, LoadClump(step > 0 ? kAddModel : kSubtractModel),
                                                  ButtonName(mDescriptionID, what).c_str(),
                                                  new TMinionCountCommand(*player, minion, step, nullptr));
            button->SetToolTipID(TResource::StrToID(step > 0 ? "TT_ADD_MINIONS" : "TT_REMOVE_MINIONS"));
            AddModel(button);
            button->SetPosition(buttons);
        }
        // The displays look up their dummies on mBox, so it must be made and placed first. Passing
        // this as the group leaves the removal of the digits to the group.
        mTarget = std::make_unique<TTableNumberDisplay>(scene, *mBox, kBoxDigits, 1, 2,
                                                        TResource::StrToID("TT_TARGET_MINIONS"), this);
        mCurrent = std::make_unique<TTableNumberDisplay>(scene, *mBox, kBoxDigits, 3, 2,
                                                         TResource::StrToID("TT_CURRENT_MINIONS"), this);
    }
}

TToyBox::~TToyBox() {
    // The figurines are put into the scene without AddModel, so the group does not know them and
    // they must be taken out here.
    for (TGui3DModel* figurine : mFigurines) figurine->RemoveFromScene();
}

void TToyBox::Update(TPlayer& player) {
    if (mTypeIndex < 0) return;
    const int32_t current = player.GetTypeCounts().GetCountByDescriptionID(mDescriptionID);
    const int32_t target = player.GetDesiredMinionCountByIndex(mTypeIndex);
    // A box made for a type but without a player has no displays, hence the tests.
    if (mTarget) mTarget->Show(target, kPlainDigits);
    if (mCurrent) mCurrent->Show(current, current < target ? kShortDigits : kPlainDigits);
    // Forty minions still give 15 figurines. Only one is added or removed in a call, so going from
    // 3 to 5 takes two updates.
    const size_t wanted = size_t(std::min(current, kMostFigurines));
    if (mFigurines.size() < wanted) {
        TEntityDescription* minion = FindEntityDescription(mDescriptionID);
        TElementClump* clump = minion ? minion->LoadModel(nullptr) : nullptr;
        // An empty clump stands in when no model can be loaded. The figurine list still grows, so
        // the count is reached and the loading is not tried again each frame.
        auto* figurine = new TGui3DModel(mScene, clump ? clump : new TElementClump, "");
        figurine->SetPickMode(TGui3DModel::PickNone);
        char dummy[40];
        // Numbering starts at 01: with three figurines standing, the next takes
        // Pos_Dummy_Character_04. If the box lacks that dummy, the figurine stands at the box's
        // own position.
        std::snprintf(dummy, sizeof(dummy), "Pos_Dummy_Character_%02d", int(mFigurines.size() + 1));
        TVector3 at = GetPosition();
        const TElementClump* box = mBox->GetClump();
        if (const int32_t index = box->GetDummyIndex(dummy); index >= 0) box->GetDummyPos(index, at);
        figurine->SetPosition(at);
        // A random fraction of 0.5 gives a heading of pi and no tilt; a fraction of 0 for the tilt
        // gives the full lean of -0.39 radians.
        const float heading = GameRandomFraction() * 2.0f * std::numbers::pi_v<float>;
        const float tilt = (GameRandomFraction() * 2.0f - 1.0f) * kFigurineTilt;
        figurine->SetOrientation(TQuaternion(TVector3(0.0f, 0.0f, 1.0f), heading) *
                                 TQuaternion(TVector3(1.0f, 0.0f, 0.0f), tilt));
        mFigurines.push_back(figurine);
    } else if (mFigurines.size() > wanted) {
        // Removing from the back keeps the others on dummies 01 to n, so the next figurine added
        // finds its dummy free.
        mFigurines.back()->RemoveFromScene();
        mFigurines.pop_back();
    }
}

// --- The scene ---

TMinionManagementScene::TMinionManagementScene() {
    const TGameConfig* config = GetGameConfig();
    auto* camera = new TGuiCamera(config ? config->Dialog3DCamera : TGameCamera::DefaultSettings());
    Initialise(camera, new TMinionManagementLighting, nullptr);
    // The table has to exist before the first FindTableDummy call, which finds nothing without it.
    mTable = new TMinionTableModel(this, LoadClump(kTableModel), "", -1);
    mTable->SetPickMode(TGui3DModel::PickableFirstFlag);
    // These ends stay in use when the table lacks a slider dummy, since FindTableDummy leaves its
    // output alone on failure.
    TVector3 low(0.0f, 0.0f, 0.0f), high(10.0f, 0.0f, 0.0f);
    FindTableDummy("Pos_Dummy_SliderMin", low);
    FindTableDummy("Pos_Dummy_SliderMax", high);
    // The slider takes its highest step, 4, not the number of steps. The name means the class's
    // own constant here, not the one beside kRecruitmentStepTable; both are 5 and have to change
    // together.
    mSlider = new TGuiSliderModel(this, LoadClump(kSliderModel), low, high, kRecruitmentSteps - 1,
                                  new TRecruitmentSliderListener, "Recruitment_Slider");
    mSlider->SetToolTipID(TResource::StrToID("TT_RECRUITMENT_SLIDER"));
    // With a null group these three displays own the removal of their digits, unlike those of the
    // toy boxes.
    mLimitDisplay =
        std::make_unique<TTableNumberDisplay>(this, *mTable, "Pos_Dummy_Numbers_Capacity", 1, 3, 0, nullptr);
    mCountDisplay = std::make_unique<TTableNumberDisplay>(this, *mTable, "Pos_Dummy_Numbers_Total", 1, 3, 0, nullptr);
    mSecondsDisplay =
        std::make_unique<TTableNumberDisplay>(this, *mTable, "Pos_Dummy_Numbers_Seconds", 1, 2, 0, nullptr);
    // The cost text stands in the scene's 2D world at its table dummy.
    TVector3 cost(0.0f, 0.0f, 0.0f);
    FindTableDummy(kCostDummy, cost);
    TFont* font = TFont::ImportFont(kCostFont);
    mCostLabel = new TText(font, "", TVector2(cost.x, cost.y));
    if (font) font->ReleaseRef();
    Get2DWorld()->AddObject(mCostLabel);
    MoveCameraToDummy(kGlobalCamera);
    // Without the jump the camera would glide in from its starting place when first shown.
    camera->JumpToTarget();
    g_Scene = this;
}

TMinionManagementScene::~TMinionManagementScene() {
    // FinishMinionManagementScene may have cleared the pointer already, and a newer scene may have
    // set it since, so only the scene's own entry is cleared.
    if (g_Scene == this) g_Scene = nullptr;
    mTrainees.Clear();
    for (TToyBox* box : mBoxes) delete box;
    mLimitDisplay.reset();
    mCountDisplay.reset();
    mSecondsDisplay.reset();
    // The label belongs to this scene, not to the 2D world, so it is taken out of the world before
    // it is deleted.
    Get2DWorld()->RemoveObject(mCostLabel);
    delete mCostLabel;
}

// The cast holds because the constructor hands Initialise a TGuiCamera.
TGuiCamera& TMinionManagementScene::GetGuiCamera() const { return *static_cast<TGuiCamera*>(GetCamera()); }

// On failure position and normal keep what the caller put there, which is how callers supply a
// fallback.
bool TMinionManagementScene::FindTableDummy(const char* name, TVector3& position, TVector3* normal) const {
    const TElementClump* table = mTable ? mTable->GetClump() : nullptr;
    const int32_t index = table ? table->GetDummyIndex(name) : -1;
    if (index < 0) return false;
    table->GetDummyPos(index, position);
    if (normal) table->GetDummyNormal(index, *normal);
    return true;
}

void TMinionManagementScene::MoveCameraToDummy(const char* dummy) {
    TVector3 position(0.0f, 0.0f, 0.0f), normal(0.0f, 1.0f, 0.0f);
    if (!FindTableDummy(dummy, position, &normal)) return;
    // The rotation below needs unit vectors; a normal of length zero is left as it is to avoid
    // dividing by zero.
    if (normal.GetLen() > 0.0f) normal.Div(normal.GetLen());
    // The wanted direction first and the camera's forward axis second, as
    // the camera reads its orientations: it then looks along the normal.
    TQuaternion turn;
    turn.MakeRotationBetweenUnitVectors(normal, TGuiCamera::kForward);
    GetGuiCamera().SetTarget(position, turn);
}

// A type whose camera dummy is not on the table leaves the camera's aim unchanged.
void TMinionManagementScene::MoveCameraToType(int32_t typeIndex) {
    const std::string name =
        std::string("Pos_Dummy_Camera_") + (typeIndex == 0 ? "Worker" : GetMinionTypeName(typeIndex));
    MoveCameraToDummy(name.c_str());
}

// Owning one minion of the type is enough. Otherwise a type directly below the first description
// is open at once, while deeper types need both CanTrain and a living minion of the parent type. A
// type with no parent opens only by being owned.
bool TMinionManagementScene::IsTypeAvailable(TPlayer& player, int32_t typeIndex) const {
    const uint32_t id = GetMinionTypeDescriptionID(typeIndex);
    if (!FindEntityDescription(id)) return false;
    TEntityTypeCounts& counts = player.GetTypeCounts();
    if (counts.GetCountByDescriptionID(id) > 0) return true;
    // The advancement tree counts from the first minion description: the ID three above it is slot
    // 3.
    const int32_t slot = int32_t(id) - int32_t(kFirstMinionDescription);
    const TMinionAdvancementTree& tree = GetMinionAdvancementTree();
    const TEntityDescription* parent = tree.GetParent(slot);
    if (!parent) return false;
    if (parent->GetDescriptionID() == kFirstMinionDescription) return true;
    return tree.CanTrain(&player, slot) && counts.GetCountByDescriptionID(parent->GetDescriptionID()) > 0;
}

void TMinionManagementScene::UpdateDisplays(float frameSeconds) {
    TPlayer* player = LocalPlayer();
    if (!player) return;
    // This call can also change the player: an interval that matches no step is reset, so the step
    // is always a valid index for the table below.
    const int step = FindRecruitmentStep(*player);
    // The second test sets a slider whose value is still negative even if its step number already
    // agrees.
    if (mSlider->GetStep() != step || mSlider->GetValue() < 0.0f) mSlider->SetStep(step);
    mSecondsDisplay->Show(kRecruitmentStepTable[step].mSeconds, kPlainDigits);
    mCostText = "$" + std::to_string(kRecruitmentStepTable[step].mCost);
    mCostLabel->SetText(mCostText.c_str());
    const int32_t count = player->GetMinionCount();
    const int32_t limit = player->GetPopulationCap();
    mCountDisplay->Show(count, count < limit ? kShortDigits : kPlainDigits);
    // Each call moves the blink on by frameSeconds, so passing a frame's seconds twice would run
    // it at double speed; the default of 0 leaves a running timer where it is.
    mLimitDisplay->Show(limit, mLimitBlink.Update(count >= limit, frameSeconds));
    mBoxes.resize(kMinionTypeCount, nullptr);
    for (int32_t type = 0; type < kMinionTypeCount; ++type) {
        const bool available = IsTypeAvailable(*player, type);
        TToyBox*& box = mBoxes[size_t(type)];
        // A box is kept while its state matches. IsTypeAvailable refuses types without a
        // description, just as TToyBox makes them empty; if the two disagreed, the box would be
        // rebuilt every frame.
        if (box && (box->GetTypeIndex() >= 0) == available) continue;
        const TEntityDescription* minion = FindEntityDescription(GetMinionTypeDescriptionID(type));
        // Without a dummy of its own, type 4 stands at x = 12.
        TVector3 at(float(type) * kBoxSpacing, 0.0f, 0.0f);
        if (minion) FindTableDummy(("Pos_Dummy_" + std::string(minion->GetObjectName().GetData())).c_str(), at);
        // The old box takes its figurines with it; the new one starts with none and gains them one
        // per update.
        delete box;
        box = new TToyBox(this, player, available ? type : -1, at);
    }
    // The loop above has filled every slot, so no null test is needed. The trainees come last
    // because they ask FindTypeBox where the boxes stand.
    for (TToyBox* box : mBoxes) box->Update(*player);
    UpdateTrainees(frameSeconds);
}

bool TMinionManagementScene::FindTypeBox(int32_t typeIndex, TVector3& position) const {
    // Before the first UpdateDisplays the list is empty, so the size test matters as well as the
    // sign.
    if (typeIndex < 0 || size_t(typeIndex) >= mBoxes.size()) return false;
    const TToyBox* box = mBoxes[size_t(typeIndex)];
    if (!box || box->GetTypeIndex() < 0) return false;
    position = box->GetPosition();
    return true;
}

void TMinionManagementScene::UpdateTrainees(float frameSeconds) {
    TPlayer* player = LocalPlayer();
    if (!player) return;
    mTrainees.Update(
        this, *player, [this](int32_t type, TVector3& position) { return FindTypeBox(type, position); }, frameSeconds);
}

void TMinionManagementScene::SetActive(bool active) {
    // Boxes are built only by UpdateDisplays. If none has run yet, the update below finds no box
    // for any type, and later frames supply the positions.
    TGui3DScene::SetActive(active);
    if (active)
        UpdateTrainees(0.0f);
    else
        mTrainees.Clear();
}

void TMinionManagementScene::Process() {
    if (!IsActive()) {
        // A hidden scene keeps its camera at the target, so an aim set meanwhile is not seen as a
        // glide on the next activation.
        GetGuiCamera().JumpToTarget();
        return;
    }
    const float seconds = GetRealTimeTimer().GetFrameStepSeconds();
    UpdateCamera();
    UpdateDisplays(seconds);
    TGui3DScene::Process();
}

// The camera's own frame: it glides to its aim, or with the constraints
// off flies by the player's camera controls.
void TMinionManagementScene::UpdateCamera() {
    TWorldGuiController* controller = GetGameGuiController();
    TVector2 mouse;
    GetMousePosition(mouse);
    // Without a controller the camera gets no input flags and input counts as disabled.
    GetGuiCamera().Update(mouse, GetMouseMovement(), controller ? controller->GetInputFlags() : 0u,
                          controller && controller->IsInputEnabled());
}

// --- The one scene ---

TMinionManagementScene* GetMinionManagementScene() { return g_Scene; }

void CreateMinionManagementScene() {
    // The result of new is not stored here because the constructor enters itself in g_Scene.
    if (!g_Scene && GetGameTaskManager()) new TMinionManagementScene;
}

void FinishMinionManagementScene() {
    if (!g_Scene) return;
    // Deactivation comes first so that the training figures are cleared. The scene is only marked
    // finished, not deleted; clearing the pointer at once hides it from the other functions and
    // lets a new scene be created.
    g_Scene->SetActive(false);
    g_Scene->SetFinished();
    g_Scene = nullptr;
}

void ActivateMinionManagementScene(bool active) {
    if (g_Scene) g_Scene->SetActive(active);
}

TGui3DModel* FindSceneModel(uint32_t nameID) {
    // A name found in both scenes resolves to the minion table, even while that scene is inactive.
    if (g_Scene)
        if (TGui3DModel* model = g_Scene->FindModelByName(nameID)) return model;
    TWorldMapTableScene* table = GetWorldMapTableScene();
    return table ? table->FindModelByName(nameID) : nullptr;
}
