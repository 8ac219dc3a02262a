#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/StepTrace.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/Gui3DScene.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/Game/RenderList.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The steps the framework and the game frame reported, in order.
std::vector<std::string> g_Calls;
void Record(const char* step) { g_Calls.push_back(step); }
std::vector<std::string> Actions() { return g_Calls; }

int Count(const std::string& name) { return int(std::count(g_Calls.begin(), g_Calls.end(), name)); }

class TaskFrameworkTest : public testing::Test {
protected:
    void SetUp() override {
        // The game state starts from an empty session, whatever tests of
        // the same process left in it.
        GetGameSession()->DestroyPlayers();
        mFramework = new TDVTaskFrameworkImplementation;
        SetTaskFramework(mFramework);
        mFramework->Initialise();
        g_Calls.clear();
        SetStepTrace(Record);
    }
    void TearDown() override {
        SetStepTrace(nullptr);
        SetLevelInPlay(false);
        TDravexGame* game = mFramework->GetGame();
        if (game->IsInitialised()) game->Uninitialise();
        mFramework->Uninitialise();
        mFramework->Release();
        SetTaskFramework(nullptr);
        DestroyConsole();
        GetGameTimer().GameUnpause();
    }
    // Enters the game state's part: the game root task sets itself up and
    // asks for the front end, which the next pass applies.
    void StartFrontEnd() {
        mFramework->GetGame()->Initialise();
        mFramework->Process();
        ASSERT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeFrontEnd);
        g_Calls.clear();
    }

    TDVTaskFrameworkImplementation* mFramework = nullptr;
};

// The front end opens on the main menu, which holds the scripts still; a
// level plays in "Default" above it.
void PlayAboveTheMainMenu() {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PushUIState(&GetDefaultUIState(), -1);
}

TEST_F(TaskFrameworkTest, RootTasksAreAddedInOrderWithOnlyInputActive) {
    TTask* expected[] = {mFramework->GetPerformanceInfo(), mFramework->GetInputTask(), mFramework->GetFrontEndTask(),
                         mFramework->GetGame(), mFramework->GetTaskMonitor()};
    bool active[] = {false, true, false, false, false};
    ASSERT_EQ(mFramework->GetNumChildren(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mFramework->GetChild(i), expected[i]) << i;
        EXPECT_EQ(mFramework->IsActive(expected[i]), active[i]) << i;
    }
    EXPECT_TRUE(mFramework->GetFrontEndTask()->IsInitialised());
    EXPECT_FALSE(mFramework->GetGame()->IsInitialised());
    EXPECT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeNone);
    EXPECT_NE(GetConsole(), nullptr); // the front end's GUI opened it
    EXPECT_STREQ(mFramework->GetGame()->GetClassDerivation().GetData(),
                 "[ TTask->TTaskListBase | TInitialisation | TScheduledTask_API ] -> TDravexGame");
}

TEST_F(TaskFrameworkTest, RootTasksRunInOrder) {
    StartFrontEnd();
    for (TTask* task :
         {static_cast<TTask*>(mFramework->GetPerformanceInfo()), static_cast<TTask*>(mFramework->GetGame())})
        mFramework->SetActive(task, true);
    mFramework->Process();
    std::vector<std::string> actions = Actions();
    auto at = [&](const char* call) { return std::find(actions.begin(), actions.end(), call) - actions.begin(); };
    EXPECT_LT(at("UpdateInputDevices"), at("ProcessGui"));
    EXPECT_LT(at("UpdateInputDevices"), at("ProcessSession")); // the front end's GUI pass comes first
    EXPECT_EQ(Count("ProcessGui"), 2);                         // front end, then the game frame's
}

TEST_F(TaskFrameworkTest, RequestsWaitForTheNextPassAndTheLastOneWins) {
    StartFrontEnd();
    EXPECT_TRUE(mFramework->IsActive(mFramework->GetFrontEndTask()));
    EXPECT_FALSE(mFramework->IsActive(mFramework->GetGame()));
    EXPECT_TRUE(GetGameTimer().IsGamePaused());

    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeFrontEnd);
    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeGame);
    EXPECT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeFrontEnd); // not inside the caller
    mFramework->Process();
    EXPECT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeGame);
    EXPECT_EQ(Count("EnterGameMode"), 1);
    EXPECT_TRUE(mFramework->IsActive(mFramework->GetGame()));
    EXPECT_FALSE(mFramework->IsActive(mFramework->GetFrontEndTask()));
    EXPECT_FALSE(GetGameTimer().IsGamePaused());
    // The fade-in, the power supply, the selection manager, the event-sound
    // player and the order manager.
    EXPECT_EQ(GetGameTaskManager()->GetTaskCount(), 5);

    // A request for the current mode changes nothing.
    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeGame);
    mFramework->Process();
    EXPECT_EQ(Count("EnterGameMode"), 1);

    // Back to the front end: the fade goes.
    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeFrontEnd);
    mFramework->Process();
    // The power supply, the selection manager, the event-sound player and
    // the order manager live with the game systems.
    EXPECT_EQ(GetGameTaskManager()->GetTaskCount(), 4);
}

TEST_F(TaskFrameworkTest, GameFrameRunsInItsOrder) {
    StartFrontEnd();
    SetLevelInPlay(true);
    PlayAboveTheMainMenu();
    mFramework->GetGame()->Process();
    EXPECT_EQ(Actions(), (std::vector<std::string>{"ProcessWorldGrid", "ProcessSession", "ProcessGui", "ProcessScripts",
                                                   "ProcessLocalPlayer", "ProcessEntities", "AdvancePlanningQueue",
                                                   "ProcessGameTasks", "UpdateEffectMaterials"}));
    // Outside play the grid, the scripts and path planning are skipped.
    SetLevelInPlay(false);
    g_Calls.clear();
    mFramework->GetGame()->Process();
    EXPECT_EQ(Actions(), (std::vector<std::string>{"ProcessSession", "ProcessGui", "ProcessLocalPlayer",
                                                   "ProcessEntities", "ProcessGameTasks", "UpdateEffectMaterials"}));
}

TEST_F(TaskFrameworkTest, ASuspendedScriptPassStandsTheSimulationStill) {
    atntest::TScopedATNData data("Network=Pause\nNode=A\nSuspend\nGo=B\nNode=B\n");
    TATNNetworkRef network(TResource::StrToID("Pause"));
    auto* agent = new TATNAgent(nullptr);
    agent->StartNetwork(network);
    StartFrontEnd();
    SetLevelInPlay(true);
    PlayAboveTheMainMenu();
    mFramework->GetGame()->Process();
    EXPECT_EQ(Actions(),
              (std::vector<std::string>{"ProcessWorldGrid", "ProcessSession", "ProcessGui", "ProcessScripts"}));
    // While the pass is open only the GUI and the scripts run.
    g_Calls.clear();
    mFramework->GetGame()->Process();
    EXPECT_EQ(Actions(),
              (std::vector<std::string>{"ProcessGui", "ProcessScripts", "ProcessLocalPlayer", "ProcessEntities",
                                        "AdvancePlanningQueue", "ProcessGameTasks", "UpdateEffectMaterials"}));
    EXPECT_TRUE(agent->IsTerminated());
    agent->Terminate();
    SetLevelInPlay(false);
}

// The movie dialogs fade on the front end's task, which rests in game mode:
// there they show and hide at once instead of waiting for a fade that would
// never run.
TEST_F(TaskFrameworkTest, MovieDialogsFadeOnlyWhileTheFrontEndTaskRuns) {
    StartFrontEnd();
    TMovieDialog dialog;
    dialog.Initialize(nullptr, nullptr, TString("Movie"), false);
    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeGame);
    mFramework->Process();
    ASSERT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeGame);
    dialog.SetHidden(false);
    EXPECT_FALSE(dialog.IsFading());
    EXPECT_EQ(dialog.GetBlendColour().GetWord(), 0xFFFFFFFFu);
    dialog.SetHidden(true);
    EXPECT_TRUE(dialog.IsHidden());

    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeFrontEnd);
    mFramework->Process();
    dialog.SetHidden(false);
    ASSERT_NE(dialog.GetFadeIn(), nullptr);
    EXPECT_EQ(&dialog.GetFadeIn()->GetManager(), mFramework->GetFrontEndTask());
    dialog.SetHidden(true);
    EXPECT_TRUE(dialog.IsFadingOut());
    EXPECT_FALSE(dialog.IsHidden());
}

// The front end hides the level's worlds but draws the menus, the cursor
// and a GUI 3D scene over them.
TEST_F(TaskFrameworkTest, TheFrontEndDrawsTheGuiWorldsAndHidesTheLevel) {
    TScreen::Open3D(nullptr, 0, false);
    ASSERT_EQ(StartGameInput(nullptr).GetCode(), 0);
    T3DWorld level;
    AddRenderWorld(&level, 3.0f);
    mFramework->GetGame()->Initialise();
    auto* scene = new TGui3DScene;
    scene->Initialise(new TCamera, nullptr, nullptr);
    scene->SetActive(true);
    mFramework->Process();
    ASSERT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeFrontEnd);
    GetGameTaskManager()->Process();
    EXPECT_TRUE(scene->IsActive()) << "an active GUI 3D scene stays active";

    const void* cursor = GetGameInput()->mCursorWorld;
    const void* menus = static_cast<T2DWorld*>(GetGameGuiController());
    TGraphicsLog::Get().Clear();
    ASSERT_TRUE(RenderFrame());
    std::vector<const void*> drawn;
    for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
        if (call.mName == "T2DWorld::Render" || call.mName == "T3DWorld::Render") drawn.push_back(call.mObject);
    auto wasDrawn = [&](const void* world) { return std::find(drawn.begin(), drawn.end(), world) != drawn.end(); };
    EXPECT_TRUE(wasDrawn(cursor));
    EXPECT_TRUE(wasDrawn(menus));
    EXPECT_TRUE(wasDrawn(scene->Get3DWorld()));
    EXPECT_FALSE(wasDrawn(&level)) << "the level's world is hidden";

    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeGame);
    mFramework->Process();
    EXPECT_TRUE(IsRenderWorldVisible(&level));
    scene->SetFinished();
    RemoveRenderWorld(&level);
    StopGameInput();
    TScreen::Close3D();
}

// The debug switch that hides the GUI, pressed twice in the game, brings the
// controller's world back: the front end still draws it with the menus.
TEST_F(TaskFrameworkTest, TheGuiSwitchedOffAndOnAgainStillDrawsInTheFrontEnd) {
    TScreen::Open3D(nullptr, 0, false);
    mFramework->GetGame()->Initialise();
    mFramework->Process();
    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeGame);
    mFramework->Process();
    ASSERT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeGame);
    RegisterGameShortcuts();
    TShortcut* toggle = GetShortcutManager().FindShortcut("ToggleGui");
    ASSERT_NE(toggle, nullptr);
    const void* menus = static_cast<T2DWorld*>(GetGameGuiController());
    toggle->Execute();
    EXPECT_FALSE(FindRenderWorld(menus));
    toggle->Execute();
    ASSERT_TRUE(FindRenderWorld(menus));

    mFramework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeFrontEnd);
    mFramework->Process();
    ASSERT_EQ(mFramework->GetMode(), TDVTaskFrameworkImplementation::ModeFrontEnd);
    EXPECT_TRUE(IsRenderWorldVisible(menus));
    TGraphicsLog::Get().Clear();
    ASSERT_TRUE(RenderFrame());
    const auto& calls = TGraphicsLog::Get().GetCalls();
    EXPECT_NE(
        std::find_if(calls.begin(), calls.end(),
                     [menus](const TGraphicsCall& c) { return c.mName == "T2DWorld::Render" && c.mObject == menus; }),
        calls.end())
        << "the menus are drawn";
    DestroyShortcutManager();
    TScreen::Close3D();
}

TEST_F(TaskFrameworkTest, GameRootTaskBuildsAndTearsDownTheFrontEndSystems) {
    TDravexGame* game = mFramework->GetGame();
    TGameSession* session = GetGameSession();
    size_t before = session->GetPlayers().size();                // what earlier tests left
    if (GetATNManager()->GetData()) GetATNManager()->Shutdown(); // and their scripts
    game->Initialise();
    EXPECT_TRUE(game->IsInitialised());
    ASSERT_NE(GetGameTaskList(), nullptr);
    EXPECT_NE(GetGameTaskManager(), nullptr);
    EXPECT_TRUE(mFramework->IsModeRequested());
    EXPECT_EQ(GetATNManager()->GetData(), nullptr) << "only a level's systems load scripts";
    ASSERT_EQ(session->GetPlayers().size(), before + 3);
    EXPECT_EQ(session->GetLocalPlayer(), session->GetNeutralPlayer());
    EXPECT_EQ(session->GetLocalPlayer()->GetPlayerID(), 0);
    EXPECT_NE(session->GetLightingManager(), nullptr);
    ASSERT_NE(GetPowerSupply(), nullptr);
    game->CreateGameSystems();
    EXPECT_NE(GetATNManager()->GetData(), nullptr);
    game->Uninitialise();
    EXPECT_FALSE(game->IsInitialised());
    EXPECT_EQ(GetGameTaskManager(), nullptr);
    EXPECT_EQ(GetGameTaskList(), nullptr);
    EXPECT_TRUE(session->GetPlayers().empty());
    EXPECT_EQ(session->GetLocalPlayer(), nullptr);
    EXPECT_EQ(session->GetLightingManager(), nullptr);
    EXPECT_EQ(GetPowerSupply(), nullptr);
    EXPECT_NE(GetATNManager()->GetData(), nullptr) << "no level was in play: the scripts were not shut down";
    GetATNManager()->Shutdown();
}

// A level's smoke is seen through the in-game controller's camera: the
// level's layers have it, a puff out of its view is not drawn and is thinned
// by the next frame, the one in view is measured from the camera, and its
// camera-facing quads lie across the camera's view and count a fraction of
// the screen rather than world units.
TEST_F(TaskFrameworkTest, ALevelsSmokeIsSeenThroughTheInGameCamera) {
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    StartFrontEnd();
    mFramework->GetGame()->CreateGameSystems();
    TWorldGuiController* controller = GetGameGuiController();
    ASSERT_NE(controller, nullptr);
    TGameCamera& camera = controller->GetCamera();
    for (T2DWorld* layer : {UnderwaterSpriteLayer, EffectSpriteLayer, GroundSpriteLayer, ScreenSpriteLayer})
        EXPECT_EQ(layer->GetCamera(), &camera);
    camera.SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));

    TGasParameters smoke;
    smoke.LoadStringA(TString("minmaxInitialEnergy=(100|100),minmaxInitialSpeed=(0|0),fSpeedDeviation=0,"
                              "minmaxCreateRate=(0.01|0.01),iParticlesPerCreate=20,minmaxInitialSize=(2|2)"));
    auto puff = [&smoke](const TVector3& at) {
        auto* gas = new TGas;
        gas->m_pParameters = &smoke;
        gas->SetPosition(at);
        gas->Setup();
        return gas;
    };
    TGas* seen = puff(TVector3(0.0f, 0.0f, 1.0f));
    TGas* behind = puff(TVector3(0.0f, -60.0f, 1.0f));
    ParticleCullRandom.SetSeed(1234u); // the tick count's seed, fixed
    TGameTimer& timer = GetGameTimer();
    Win32FreezePerformanceCounter();
    timer.ResetFrame();
    timer.Update();
    TSpriteFactory3D& batch = *ParticleSystemManager->GetBatch();
    for (int frame = 0; frame < 3; ++frame) {
        batch.Render(); // the frame's quads only
        Win32AdvancePerformanceCounter(LONGLONG(0.1 * 1e9));
        timer.Update();
        mFramework->GetGame()->Process();
    }
    Win32ThawPerformanceCounter();

    EXPECT_FALSE(behind->m_bVisible);
    EXPECT_EQ(behind->m_uCullLevel, 32u) << "thinned to one puff in four";
    ASSERT_TRUE(seen->m_bVisible);
    EXPECT_EQ(seen->m_uCullLevel, 30u) << "hidden until first drawn, then a level less each frame";
    EXPECT_NEAR(seen->m_fDistanceSq, 20.0f * 20.0f + 19.0f * 19.0f, 1e-2f) << "from the camera";
    ASSERT_FALSE(batch.GetQuads().empty());
    float worldArea = 0.0f;
    for (const TSpriteFactory3D::TQuad& quad : batch.GetQuads()) {
        const TVector3 across = quad.mVertices[2].mPosition - quad.mVertices[0].mPosition;
        const TVector3 down = quad.mVertices[1].mPosition - quad.mVertices[0].mPosition;
        EXPECT_NEAR(across.GetDot(camera.GetToDir()), 0.0f, 1e-4f);
        EXPECT_NEAR(down.GetDot(camera.GetToDir()), 0.0f, 1e-4f);
        EXPECT_GT(across.GetLen(), 1.0f);
        worldArea += quad.mSize.x * quad.mSize.y;
    }
    EXPECT_GT(seen->m_Stats.ScreenArea, 0.0f);
    EXPECT_LT(seen->m_Stats.ScreenArea, 0.01f * worldArea) << "a fraction of the screen, not world units";
    TScreen::Close3D();
}
} // namespace

#include "DravexGame/Game/SplashSprite.h"
#include "Platform/Win32/windows.h"

namespace {

// Frames longer than 0.05 s count as 0.05 s, so the fade takes more frames
// but still ends at alpha 0.
TEST(TransitionSprite, FadesFromBlackInStepsOfAtMostAFiftiethOfASecond) {
    Win32FreezePerformanceCounter();
    GetRealTimeTimer().ResetFrame();
    CreateGameTaskManager();
    auto* fade = new THideHorribleTransitionSprite(0.5f);
    fade->AddRef();
    EXPECT_EQ(fade->GetSprite()->GetColour(), 0xFF000000u);
    std::vector<uint32_t> alphas;
    for (int frame = 0; frame < 11; ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(0.2 * 1e9));
        GetRealTimeTimer().Update();
        GetGameTaskManager()->Process();
        alphas.push_back(fade->GetSprite()->GetColour() >> 24);
    }
    EXPECT_EQ(alphas.front(), 229u); // 0.45 / 0.5 x 255
    EXPECT_EQ(alphas[9], 0u);
    EXPECT_TRUE(fade->IsFinished());
    fade->Release();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
    Win32ThawPerformanceCounter();
}

// The sea scrolls and the surf runs by each game frame's time and stand
// still while a frame takes none.
TEST_F(TaskFrameworkTest, GameFramesMoveTheSeaAndTheSurf) {
    StartFrontEnd();
    SetLevelInPlay(true);
    PlayAboveTheMainMenu();
    TGameTimer& timer = GetGameTimer();
    const TTime largest = timer.GetLargestStep();
    timer.SetLargestStep(TTime::Max);
    if (timer.IsGamePaused()) timer.GameUnpause();
    if (timer.IsPlayerPaused()) timer.PlayerUnpause();
    Win32FreezePerformanceCounter();
    timer.ResetFrame();
    timer.Update();
    TWorldShader& sea = GetWorldShader(TWorldShader::Ocean);
    TWorldShader& shore = GetWorldShader(TWorldShader::OceanAlpha);
    TWorldShader& waves = GetWorldShader(TWorldShader::BeachWaves);
    sea.mU = sea.mV = shore.mU = shore.mV = 0.0f;
    waves.mTime = waves.mFade = 0.0f;
    for (int frame = 1; frame <= 3; ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(0.1 * 1e9));
        timer.Update();
        mFramework->GetGame()->Process();
        for (const TWorldShader* shader : {&sea, &shore}) {
            EXPECT_NEAR(shader->mU, 0.004f * float(frame), 1e-5f) << frame;
            EXPECT_NEAR(shader->mV, 0.004f * float(frame), 1e-5f) << frame;
        }
    }
    EXPECT_NEAR(waves.mTime, 0.3f, 1e-5f);
    EXPECT_NEAR(waves.mOffset, 0.7f * std::sin(0.3f * std::numbers::pi_v<float> / 8.0f) - 0.7f, 1e-5f);
    EXPECT_NEAR(waves.mFade, 0.3f, 1e-5f) << "fading in over the first second";
    timer.Update(); // a frame of no time
    mFramework->GetGame()->Process();
    EXPECT_NEAR(sea.mU, 0.012f, 1e-5f);
    EXPECT_NEAR(waves.mTime, 0.3f, 1e-5f);
    Win32ThawPerformanceCounter();
    timer.SetLargestStep(largest);
}

} // namespace
