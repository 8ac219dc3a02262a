#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Entities/GameSession.h"

#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/PopulationTable.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/EventSoundPlayer.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/GUI/UIState.h"
#include "TarnBase/General/NameHash.h"

#include "DravexGame/Game/ClassDerivation.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/StepTrace.h"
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
void Timed(const char* name, float& seconds, TStep step) {
    TraceStep(name);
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

// An agent's action may hold an ATN pass open until the next frame; the
// world stands still meanwhile.
bool IsScriptPassOpen() { return GetATNManager()->IsPassOpen(); }

bool IsMainMenuOnTop() {
    TWorldGuiController* controller = GetGameGuiController();
    TUIState* top = controller ? controller->GetUIState(-1) : nullptr;
    return top && top->GetStateID() == StrToID("MainMenu");
}

void ProcessLocalPlayer() {
    TraceStep("ProcessLocalPlayer");
    if (TPlayer* player = GetGameSession()->GetLocalPlayer()) player->Process();
}

void LoadAgentData() {
    LoadPopulationLimits();
    GetAgentBehaviours().Load();
    LoadWeakenData();
}

void MakeNeutralPlayerLocal() {
    TGameSession* session = GetGameSession();
    session->SetLocalPlayer(session->GetNeutralPlayer());
}

// The final-countdown display lets its number and timer go before the
// manager deletes every data object.
void ShutdownScripts() {
    if (auto* game = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        game->SetCountdownObjects(nullptr, nullptr);
    GetATNManager()->Shutdown();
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
        MakeNeutralPlayerLocal();
    } else {
        StartLevelLoading(config->StartLevel.GetData());
    }
    TInitialisation::Initialise();
    SetPerformanceInfoActive(true);
}

void TDravexGame::CreateGameSystems() {
    // The effect resources give the tree lighting the session's outdoor
    // lighting: the lighting manager exists first, also when the level is
    // loaded straight from start-up with no front end before it.
    GetGameSession()->CreateLightingManager();
    // Before the level file is read: loaded entities may start effects.
    CreateEffectResources(mGameTaskList);
    CreateSessionSystems();
    GetATNManager()->LoadATNData();
    GetGameOptions().ResetAppliedShadowDetail();
}

// What the front end and a level both need, in this order.
void TDravexGame::CreateSessionSystems() {
    ResetEntityIDCounter();
    DetermineMachineSpeedTier();
    GetGameSession()->CreatePlayers();
    LoadAgentData();
    ::CreateMinionOrderManager();
    CreatePowerSupply();
    ::CreateSelectionManager();
    CreateEventSoundPlayer();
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

void TDravexGame::ShutdownLevelScripts() { ShutdownScripts(); }

void TDravexGame::Uninitialise() {
    if (TDVTaskFrameworkImplementation* framework = GetTaskFramework()) {
        SetPerformanceInfoActive(false);
        if (TPerformanceInfo* info = framework->GetPerformanceInfo(); info && info->IsInitialised())
            info->Uninitialise();
    }
    if (IsLevelInPlay()) TearDownInGameInterface();
    if (mGameTaskList) RemoveChild(mGameTaskList);
    RemoveRenderWorld(&GetWorldGrid().GetScene());
    GetWorldGrid().Clear();
    if (IsLevelInPlay()) ShutdownScripts();
    ::DestroyMinionOrderManager();
    DestroyPowerSupply();
    ::DestroySelectionManager();
    DestroyEventSoundPlayer();
    GetGameSession()->DestroyLightingManager();
    DestroyEffectResources();
    if (TGameTaskManager* manager = GetGameTaskManager()) manager->DestroyAll();
    DestroyGameTaskManager();
    if (mGameTaskList) mGameTaskList->Release();
    mGameTaskList = nullptr;
    GetGameSession()->DestroyPlayers();
    TInitialisation::Uninitialise();
}

void TDravexGame::Process() {
    const float delta = GetGameTimer().GetFrameStepSeconds();
    if (!IsScriptPassOpen()) {
        GetGameClock().Update(delta); // first: the frame reads one time of day
        // The grid reads the game timer's frame step itself.
        if (IsLevelInPlay()) Timed("ProcessWorldGrid", mTimes.ClockAndGrid, [] { GetWorldGrid().Process(); });
        Timed("ProcessSession", mTimes.Session, [] { GetGameSession()->Process(); });
    }
    Timed("ProcessGui", mTimes.Gui, [] { ProcessGuiPass(); });
    TGameTimer& timer = GetGameTimer();
    bool timerRuns = !timer.IsPaused() || timer.IsGamePaused();
    if (IsLevelInPlay() && !IsMainMenuOnTop() && timerRuns)
        Timed("ProcessScripts", mTimes.Scripts, [] { GetATNManager()->Process(); });
    if (IsScriptPassOpen()) return;
    ProcessLocalPlayer();
    Timed("ProcessEntities", mTimes.Entities, [] { ::ProcessEntities(); });
    if (IsLevelInPlay()) Timed("AdvancePlanningQueue", mTimes.Paths, [] { ::AdvancePlanningQueue(); });
    Timed("ProcessGameTasks", mTimes.DynamicTasks, [this] {
        if (mGameTaskList) mGameTaskList->Process();
    });
    Timed("UpdateEffectMaterials", mTimes.Effects, [] { UpdateEffectMaterials(); });
}
