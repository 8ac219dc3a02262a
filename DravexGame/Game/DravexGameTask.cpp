#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Entities/GameSession.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"

#include "DravexGame/Game/ClassDerivation.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/PendingSystems.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "TarnBase/General/SystemInfo.h"
#include "Middleware/Granny/Granny.h"

IMPLEMENT_CLASS_ID(TDravexGame)
IMPLEMENT_CLASS_DERIVATION_3(TDravexGame, TTaskListBase, TInitialisation, TScheduledTask_API, "Game/Main")

namespace {

bool g_LevelInPlay = false;

// Runs a step and stores the seconds it took.
template <class TStep>
void Timed(float& seconds, TStep step) {
    granny_system_clock start, end;
    GrannyGetSystemSeconds(&start);
    step();
    GrannyGetSystemSeconds(&end);
    seconds = GrannyGetSecondsElapsed(&start, &end);
}

// How many characters plan a route a frame follows the processor clock the
// configuration's system information measured.
void DetermineMachineSpeedTier() {
    TGameConfig* config = GetGameConfig();
    if (!config) return;
    TSystemInfo& info = config->GetSystemInfo();
    info.Init();
    GetMachineSpeedTier(info.GetProcessorClockMHz(false));
}

void SetPerformanceInfoActive(bool active) {
    TDVTaskFrameworkImplementation* framework = GetTaskFramework();
    if (framework && framework->GetPerformanceInfo()) framework->SetActive(framework->GetPerformanceInfo(), active);
}

} // namespace

bool IsLevelInPlay() { return g_LevelInPlay; }
void SetLevelInPlay(bool inPlay) { g_LevelInPlay = inPlay; }

TDravexGame::~TDravexGame() {
    if (mGameTaskList) mGameTaskList->Release();
}

void TDravexGame::Initialise() {
    if (TGameApplication* application = GetGameApplication()) application->ReleaseSplashScreen();
    CreateGameTaskManager();
    mGameTaskList = new TTaskList;
    mGameTaskList->AddChild(GetGameTaskManager());
    AddChild(mGameTaskList);
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework())
        framework->RequestFrameworkMode(TDVTaskFrameworkImplementation::ModeFrontEnd);

    TGameConfig* config = GetGameConfig();
    if (!config || config->StartLevel.IsEmpty()) {
        CreateSessionSystems();
        Pending::MakeNeutralPlayerLocal();
    } else {
        Pending::StartLoadingLevel(config->StartLevel.GetData());
    }
    TInitialisation::Initialise();
    SetPerformanceInfoActive(true);
}

void TDravexGame::CreateGameSystems() {
    // Before the level file is read: loaded entities may start effects.
    CreateEffectResources(mGameTaskList);
    CreateSessionSystems();
    Pending::LoadATNData();
    Pending::ResetAppliedShadowDetail();
}

// What the front end and a level both need, in this order.
void TDravexGame::CreateSessionSystems() {
    Pending::ResetEntityIDCounter();
    DetermineMachineSpeedTier();
    Pending::CreatePlayers();
    Pending::LoadAgentData();
    ::CreateMinionOrderManager();
    Pending::CreatePowerSupply();
    ::CreateSelectionManager();
    Pending::CreateEventSoundPlayer();
}

namespace {
// The level's scene draws between the underwater layer and the effects.
constexpr float kSceneWorldOrder = 3.0f;
} // namespace

void TDravexGame::StartLevelPlay() {
    ::StartSelectionForPlay();
    SetLevelInPlay(true);
    T3DWorld* scene = &GetWorldGrid().GetScene();
    if (!FindRenderWorld(scene)) AddRenderWorld(scene, kSceneWorldOrder);
    StartEffects();
    if (TGameGuiController* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        controller->CreateInGameInterface();
}

// The in-game dialogs go; the controller's highlights, displays and camera
// target with them.
void TDravexGame::TearDownInGameInterface() {
    if (TSelectionManager* selection = GetSelectionManager()) selection->ClearHighlights();
    if (TGameGuiController* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        controller->CloseInterface(true);
    GetGameCamera().Stop();
}

void TDravexGame::ShutdownLevelScripts() { Pending::ShutdownATN(); }

void TDravexGame::Uninitialise() {
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework()) {
        SetPerformanceInfoActive(false);
        if (TPerformanceInfo* info = framework->GetPerformanceInfo(); info && info->IsInitialised())
            info->Uninitialise();
    }
    if (IsLevelInPlay()) TearDownInGameInterface();
    if (mGameTaskList) RemoveChild(mGameTaskList);
    RemoveRenderWorld(&GetWorldGrid().GetScene());
    Pending::ClearWorldGrid();
    if (IsLevelInPlay()) Pending::ShutdownATN();
    ::DestroyMinionOrderManager();
    Pending::DestroyPowerSupply();
    ::DestroySelectionManager();
    Pending::DestroyEventSoundPlayer();
    GetGameSession()->DestroyLightingManager();
    DestroyEffectResources();
    if (TGameTaskManager* manager = GetGameTaskManager()) manager->DestroyAll();
    DestroyGameTaskManager();
    if (mGameTaskList) mGameTaskList->Release();
    mGameTaskList = nullptr;
    Pending::DestroyPlayers();
    TInitialisation::Uninitialise();
}

void TDravexGame::Process() {
    const float delta = GetGameTimer().GetFrameStepSeconds();
    if (!Pending::IsScriptPassPending()) {
        GetGameClock().Update(delta); // first: the frame reads one time of day
        if (IsLevelInPlay()) {
            Timed(mTimes.ClockAndGrid, [&] {
                Pending::EnsureWorldGrid();
                Pending::ProcessWorldGrid(delta);
            });
        }
        Timed(mTimes.Session, [] { Pending::ProcessSession(); });
    }
    Timed(mTimes.Gui, [] { Pending::ProcessGui(); });
    TGameTimer& timer = GetGameTimer();
    bool timerRuns = !timer.IsPaused() || timer.IsGamePaused();
    if (IsLevelInPlay() && !Pending::IsMainMenuOnTop() && timerRuns)
        Timed(mTimes.Scripts, [] { Pending::ProcessScripts(); });
    if (Pending::IsScriptPassPending()) return;
    Pending::ProcessLocalPlayer();
    Timed(mTimes.Entities, [] { Pending::ProcessEntities(); });
    if (IsLevelInPlay()) Timed(mTimes.Paths, [] { Pending::AdvancePlanningQueue(); });
    Timed(mTimes.DynamicTasks, [this] {
        if (mGameTaskList) mGameTaskList->Process();
    });
    Timed(mTimes.Effects, [] {
        Pending::ProcessVisualEffects();
        UpdateEffectMaterials();
    });
}
