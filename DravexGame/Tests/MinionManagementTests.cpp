// The minion-management table's effect on the player: target buttons
// clamped to 0..99 and the recruitment steps of its slider.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/Characters/MinionAdvancement.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/MinionManagement.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/ScreenText.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnGUI/Framework/GuiControllerArray.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

extern TCVar<bool> DF_CameraConstraints;

#include <map>
#include <string>

namespace {

class MinionManagementTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        mMinion = AddDescription(100, "Minion", "ObjName=Minion\n");
    }
    TPlayer* mPlayer = nullptr;
    TEntityDescription* mMinion = nullptr;
};

TEST_F(MinionManagementTest, TargetButtonsStopAtZeroAndNinetyNine) {
    ASSERT_NE(mMinion, nullptr);
    TMinionCountCommand subtract(*mPlayer, mMinion, -1, nullptr);
    TMinionCountCommand add(*mPlayer, mMinion, +1, nullptr);
    subtract.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 0);
    add.Execute();
    add.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 2);
    subtract.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 1);
    for (int i = 0; i < 120; ++i) add.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 99);
}

TEST_F(MinionManagementTest, TheSliderStepIsFoundFromTheSecondsAndUnmatchedSecondsResetToStepZero) {
    TRecruitmentStepCommand slider(*mPlayer);
    const struct {
        int step, seconds, cost;
    } steps[] = {{0, 60, 0}, {1, 40, 500}, {2, 20, 1000}, {3, 10, 2000}, {4, 1, 4000}};
    for (const auto& s : steps) {
        slider.SetStep(s.step);
        slider.Execute();
        EXPECT_EQ(mPlayer->GetRecruitmentInterval(), s.seconds) << s.step;
        EXPECT_EQ(mPlayer->GetRecruitmentCost(), s.cost) << s.step;
        EXPECT_EQ(mPlayer->GetRecruitmentBatch(), 1) << "enabled";
        EXPECT_EQ(FindRecruitmentStep(*mPlayer), s.step);
    }
    mPlayer->SetRecruitment(0, 750, 33);
    EXPECT_EQ(FindRecruitmentStep(*mPlayer), 0);
    EXPECT_EQ(mPlayer->GetRecruitmentInterval(), 60);
    EXPECT_EQ(mPlayer->GetRecruitmentCost(), 0);
    EXPECT_EQ(mPlayer->GetRecruitmentBatch(), 1);
}

TEST_F(MinionManagementTest, TheTableShowsTheSlidersStepABoxForEachTypeWithMinionsAndItsFigurines) {
    CreateGameTaskManager();
    auto* scene = new TMinionManagementScene;
    TEntity* worker = CreateEntity(100, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(worker, nullptr);
    worker->AddToGame(mPlayer);
    mPlayer->SetRecruitment(1, 1000, 20);

    scene->UpdateDisplays();
    EXPECT_EQ(scene->GetSlider()->GetStep(), 2);
    EXPECT_EQ(scene->GetCostText(), "$1000");
    ASSERT_EQ(scene->GetBoxes().size(), 13u);
    EXPECT_EQ(scene->GetBoxes()[0]->GetTypeIndex(), 0) << "the workers' box is real while workers exist";
    for (size_t type = 1; type < 13; ++type) EXPECT_EQ(scene->GetBoxes()[type]->GetTypeIndex(), -1) << type;
    EXPECT_EQ(scene->GetBoxes()[0]->GetFigurineCount(), 1u);

    TGui3DModel* add = FindSceneModel(TResource::StrToID("100_Add"));
    ASSERT_NE(add, nullptr) << "the buttons are found by name";
    add->OnMouseButtonDown(1);
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 0) << "only the left button";
    add->OnMouseButtonDown(0);
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 1);

    scene->GetSlider()->SetStep(4);
    EXPECT_EQ(mPlayer->GetRecruitmentInterval(), 1) << "the slider's listener sets the player's recruitment";
    EXPECT_EQ(mPlayer->GetRecruitmentCost(), 4000);
    // A left press on the knob's model takes it up for a drag.
    scene->GetSlider()->OnMouseButtonDown(0);
    EXPECT_TRUE(scene->GetSlider()->IsDragging());

    worker->Destroy();
    scene->UpdateDisplays();
    EXPECT_EQ(scene->GetBoxes()[0]->GetTypeIndex(), -1) << "an empty box again once no worker is left";

    scene->SetFinished();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
    EXPECT_EQ(GetMinionManagementScene(), nullptr);
}

// The table's camera has a frame of its own each scene frame: with the
// constraints off it flies by the player's camera controls, with them on it
// rests at its aim.
TEST_F(MinionManagementTest, WithoutConstraintsTheTableCameraFliesByThePlayersControls) {
    CreateGameTaskManager();
    enttest::TRunningGameClock clock;
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    auto* scene = new TMinionManagementScene;
    scene->SetActive(true);
    TGuiCamera& camera = scene->GetGuiCamera();
    camera.JumpToTarget();
    controller.SetInputFlags(TWorldGuiController::InputMoveForwards);
    for (bool constrained : {true, false}) {
        DF_CameraConstraints = constrained;
        const TVector3 start = camera.GetFrom();
        for (int frame = 0; frame < 10; ++frame) {
            clock.Step(0.05);
            GetRealTimeTimer().Update();
            scene->Process();
        }
        const TVector3 from = camera.GetFrom();
        const float moved = TVector3(from.x - start.x, from.y - start.y, from.z - start.z).GetLen();
        if (constrained)
            EXPECT_LT(moved, 1e-3f) << "held at its aim";
        else
            EXPECT_GT(moved, 0.5f) << "flown forwards";
    }
    DF_CameraConstraints = true;
    scene->SetFinished();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
    SetGameGuiController(nullptr);
}

// Digits of a display, units first: the texture each shows.
std::vector<uint32_t> Textures(const TTableNumberDisplay& display) {
    std::vector<uint32_t> textures;
    for (int i = 0; i < display.GetDisplay().GetDigitCount(); ++i)
        textures.push_back(display.GetDisplay().GetCurrentTexture(i));
    return textures;
}

std::vector<uint32_t> Digits(const char* stem, std::initializer_list<int> units) {
    std::vector<uint32_t> textures;
    for (int digit : units)
        textures.push_back(TResource::StrToID((std::string(stem) + "_" + std::to_string(digit) + ".tga").c_str()));
    return textures;
}

class MinionTableDisplayTest : public MinionManagementTest {
protected:
    void SetUp() override {
        MinionManagementTest::SetUp();
        // The table has digits for the limit, the count and the seconds; the
        // toy box for its target and count.
        std::string table = "Radius=40\nBounds=-40,-40,-1,40,40,0\nDummy=Pos_Dummy_Minion,-20,-2,0,0,1,0\n"
                            "Dummy=Pos_Dummy_Camera_Global,0,-20,30,0,0.6,-0.8\n";
        for (const char* row : {"Capacity", "Total"})
            for (int n = 1; n <= 3; ++n)
                table += "Dummy=Pos_Dummy_Numbers_" + std::string(row) + "0" + std::to_string(n) + "," +
                         std::to_string(n) + ",-18,0,0,1,0\n";
        table +=
            "Dummy=Pos_Dummy_Numbers_Seconds01,-20,-18,0,0,1,0\nDummy=Pos_Dummy_Numbers_Seconds02,-19,-18,0,0,1,0\n";
        mModels["MinManage_Table_A.gr2"] = table;
        std::string box = "Radius=2\n";
        for (int n = 1; n <= 4; ++n) box += "Dummy=Pos_Dummy_NumberDisplay_0" + std::to_string(n) + ",0,2,1,0,1,0\n";
        mModels["MinManage_ToyBox_Active.gr2"] = box;
        // A box's "+" and "-" stand side by side on it.
        mModels["MinManage_AddMen_Button.gr2"] = "Radius=1\nBounds=0.2,-0.5,0,1.2,0.5,1\n";
        mModels["MinManage_SubtractMen_Button.gr2"] = "Radius=1\nBounds=-1.2,-0.5,0,-0.2,0.5,1\n";
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            auto found = mModels.find(name);
            if (found == mModels.end()) return false;
            text = found->second;
            return true;
        });
        CreateGameTaskManager();
        mScene = new TMinionManagementScene;
    }
    void TearDown() override {
        mScene->SetFinished();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        DestroyGameGuiControllers();
        StopGameInput();
        TScreen::SetActive(mWasActive);
        TElementClump::SetModelSource(nullptr);
        MinionManagementTest::TearDown();
    }

    // The game's input devices and its controllers, fed as the game feeds
    // them, with the table shown.
    void StartInput() {
        mWasActive = TScreen::IsActive();
        TScreen::SetActive(true);
        ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
        CreateGameGuiControllers();
        GetGameGuiController()->PushUIState(&GetDefaultUIState(), -1);
        ActivateMinionManagementScene(true);
    }
    // One game frame: the devices, the interface, then the game's tasks.
    void Frame() {
        PollGameInput();
        GetGuiControllerArray()->ProcessGui();
        GetGameTaskManager()->Process();
    }
    // Where the point is seen on the screen through the table's camera.
    TVector2 SeenAt(const TVector3& point) const {
        const TCamera& camera = mScene->GetGuiCamera();
        TMatrix4 whole = camera.GetViewProjection();
        whole.Mul(camera.GetProjection());
        TVector3 clip = point;
        clip.Mul(whole);
        return TVector2((clip.x + 1.0f) * 0.5f, (1.0f - clip.y) * 0.5f);
    }
    // The player's left click with the game mouse on the point.
    void ClickOn(const TVector3& point) {
        const TVector2 device = SeenAt(point);
        ASSERT_TRUE(device.x > 0.0f && device.x < 1.0f && device.y > 0.0f && device.y < 1.0f)
            << device.x << "," << device.y;
        SetGameMousePosition(device);
        for (bool down : {true, false}) {
            GetGameInput()->mInput->GetMouse()->ScriptButton(0, down);
            Frame();
        }
    }

    std::map<std::string, std::string> mModels;
    TMinionManagementScene* mScene = nullptr;
    bool mWasActive = true;
};

TEST_F(MinionTableDisplayTest, TheDisplaysShowTheSecondsCostCountLimitTargetAndCurrentWithLeadingZeros) {
    TEntity* worker = CreateEntity(100, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(worker, nullptr);
    worker->AddToGame(mPlayer);
    mPlayer->SetRecruitment(1, 1000, 20);
    mPlayer->SetPopulationLimit(12);
    mPlayer->SetDesiredMinionCount(mMinion, 3);
    mScene->UpdateDisplays();

    EXPECT_EQ(Textures(mScene->GetSecondsDisplay()), Digits("Numbers_D", {0, 2}));
    ASSERT_NE(mScene->GetCostLabel(), nullptr);
    EXPECT_EQ(mScene->GetCostLabel()->GetText(), "$1000");
    EXPECT_EQ(Textures(mScene->GetCountDisplay()), Digits("Numbers_F", {1, 0, 0})) << "below the limit";
    EXPECT_EQ(Textures(mScene->GetLimitDisplay()), Digits("Numbers_D", {2, 1, 0}));
    const TToyBox* box = mScene->GetBoxes()[0];
    EXPECT_FLOAT_EQ(box->GetBox()->GetPosition().x, -20.0f) << "the box stands on its dummy, not twice as far out";
    ASSERT_NE(box->GetTargetDisplay(), nullptr);
    ASSERT_EQ(box->GetTargetDisplay()->GetDigits().size(), 2u);
    EXPECT_FLOAT_EQ(box->GetTargetDisplay()->GetDigits()[0]->GetPosition().x, -20.0f)
        << "its digits on the box's dummies";
    EXPECT_EQ(Textures(*box->GetTargetDisplay()), Digits("Numbers_D", {3, 0}));
    EXPECT_EQ(Textures(*box->GetCurrentDisplay()), Digits("Numbers_F", {1, 0})) << "fewer than the target";
    EXPECT_EQ(mScene->GetBoxes()[1]->GetTargetDisplay(), nullptr) << "an empty box has no displays";

    mPlayer->SetDesiredMinionCount(mMinion, 1);
    mScene->UpdateDisplays();
    EXPECT_EQ(Textures(*box->GetCurrentDisplay()), Digits("Numbers_D", {1, 0})) << "the target is met";
    worker->Destroy();
}

// A click on the table sends its camera to the table's camera dummy,
// looking along the dummy's normal: down onto the table, not up into the
// sky, so that its boxes and buttons can be picked.
TEST_F(MinionTableDisplayTest, AClickOnTheTableTurnsItsCameraAlongTheDummysNormal) {
    ASSERT_NE(mScene->GetTable(), nullptr);
    TGuiCamera& camera = mScene->GetGuiCamera();
    // Seen from elsewhere first, so that the click has somewhere to send it;
    // the click lands on the bare table, away from the row of boxes.
    const TVector3 bare(10.0f, -6.0f, 0.0f);
    camera.SetTargetOnPoint(bare, 25.0f);
    camera.JumpToTarget();
    StartInput();
    Frame();
    ClickOn(bare);
    camera.JumpToTarget();
    EXPECT_NEAR(camera.GetFrom().z, 30.0f, 1e-3f);
    const TVector3 look = camera.GetToDir();
    EXPECT_NEAR(look.x, 0.0f, 1e-3f);
    EXPECT_NEAR(look.y, 0.6f, 1e-3f);
    EXPECT_NEAR(look.z, -0.8f, 1e-3f) << "down onto the table";
}

// Each box shows and changes its own type's target, also for the types
// whose description IDs are not in type order: "+" on the Mercenary box
// (type 5, description 108) raises the Mercenary target, shown on that box.
TEST_F(MinionTableDisplayTest, APlusOnABoxRaisesThatBoxsOwnTarget) {
    TEntityDescription* mercenary = AddDescription(108, "Minion", "ObjName=Mercenary\n");
    ASSERT_NE(mercenary, nullptr);
    TEntity* one = CreateEntity(108, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(one, nullptr);
    one->AddToGame(mPlayer);
    mScene->UpdateDisplays();
    const TToyBox* box = mScene->GetBoxes()[5];
    ASSERT_EQ(box->GetTypeIndex(), 5);
    TGui3DModel* add = FindSceneModel(TResource::StrToID("108_Add"));
    ASSERT_NE(add, nullptr);
    StartInput();
    Frame();
    // The middle of the "+" as its bounds stand on the box.
    const TVector3 at = add->GetPosition();
    const TVector3 plus(at.x + 0.7f, at.y, at.z + 0.5f);
    ClickOn(plus);
    ClickOn(plus);
    Frame();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mercenary), 2);
    EXPECT_EQ(mPlayer->GetDesiredMinionCountByIndex(5), 2) << "kept under the type's index";
    ASSERT_NE(box->GetTargetDisplay(), nullptr);
    EXPECT_EQ(Textures(*box->GetTargetDisplay()), Digits("Numbers_D", {2, 0}));
    for (int type = 0; type < 13; ++type) {
        if (type == 5) continue;
        EXPECT_EQ(mPlayer->GetDesiredMinionCountByIndex(type), 0) << type;
    }
    one->Destroy();
}

TEST_F(MinionTableDisplayTest, TheLimitBlinksForTenSecondsWhileReachedThenStaysWarningUntilItIsNot) {
    TLimitBlink blink;
    EXPECT_STREQ(blink.Update(false, 0.1f), kPlainDigits);
    EXPECT_EQ(blink.GetTimer(), -1.0f);
    // 10 s less 0.25: the fraction 0.75 is in the second half of the second.
    EXPECT_STREQ(blink.Update(true, 0.25f), kWarningDigits);
    EXPECT_STREQ(blink.Update(true, 0.5f), kPlainDigits) << "fraction 0.25";
    EXPECT_STREQ(blink.Update(true, 9.5f), kWarningDigits) << "ran out";
    EXPECT_EQ(blink.GetTimer(), 0.0f);
    EXPECT_STREQ(blink.Update(true, 1.0f), kWarningDigits) << "stays";
    EXPECT_STREQ(blink.Update(false, 0.1f), kPlainDigits);
    EXPECT_EQ(blink.GetTimer(), -1.0f);

    // On the table: a count at the limit shows plain count digits and a
    // blinking limit.
    TEntity* worker = CreateEntity(100, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(worker, nullptr);
    worker->AddToGame(mPlayer);
    mPlayer->SetPopulationLimit(1);
    mScene->UpdateDisplays(0.25f);
    EXPECT_EQ(Textures(mScene->GetCountDisplay()), Digits("Numbers_D", {1, 0, 0}));
    EXPECT_EQ(Textures(mScene->GetLimitDisplay()), Digits("Numbers_E", {1, 0, 0}));
    EXPECT_GT(mScene->GetLimitBlink().GetTimer(), 9.0f);
    worker->Destroy();
}

// A basic minion (100) that trains to be a scientist (106).
class TrainingFigureTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        AddDescription(100, "Minion", "AdvancementRoute=106\n");
        AddDescription(106, "Minion");
        ResetMinionAdvancementTree();
        CreateGameTaskManager();
        mScene = new TMinionManagementScene;
    }
    void TearDown() override {
        mScene->SetFinished();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        ResetMinionAdvancementTree();
        TPlayerFixture::TearDown();
    }
    TPlayer* mPlayer = nullptr;
    TMinionManagementScene* mScene = nullptr;
};

TEST_F(TrainingFigureTest, ATraineeWalksFromItsBoxTowardsItsTargetsAsFarAsItsTrainingHasComeAndGoesWhenItStops) {
    auto* trainee =
        dynamic_cast<TEntMinion*>(CreateEntity(100, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(trainee, nullptr);
    trainee->AddToGame(mPlayer);
    TPlaceholderOrder training(64);
    trainee->SetOrder(&training);
    mScene->UpdateDisplays();
    EXPECT_EQ(mScene->GetTrainingFigures().GetCount(), 0u) << "no training target yet";

    GetMinionAdvancementTree().StartAdvancingTo(trainee, 6);
    // The progress of the route's first entry, the scientists.
    std::vector<TEntMinion::TAdvancementProgress>& progress = trainee->AdvancementProgress();
    if (progress.empty()) progress.push_back({106, 0.0f});
    progress[0].mProgress = 50.0f;
    mScene->UpdateDisplays();
    const TTrainingFigure* figure = mScene->GetTrainingFigures().Find(trainee->GetEntityID());
    ASSERT_NE(figure, nullptr);
    // Without table dummies the boxes stand 3 apart in type order: the way
    // runs from 5.5 before the workers' box (0) to 3.5 beyond the
    // scientists' (the eighth type, 21).
    EXPECT_FLOAT_EQ(figure->GetPosition().x, -5.5f);
    mScene->UpdateDisplays(1.0f);
    EXPECT_FLOAT_EQ(figure->GetPosition().x, -3.5f) << "two units a second";
    mScene->UpdateDisplays(10.0f);
    EXPECT_NEAR(figure->GetPosition().x, -5.5f + 30.0f * 55.0f / 105.0f, 1e-4f)
        << "half its training: 55/105 of the way";

    trainee->SetOrder(nullptr);
    mScene->UpdateDisplays();
    EXPECT_EQ(mScene->GetTrainingFigures().GetCount(), 0u) << "it left its training";
    trainee->Destroy();
}

} // namespace
