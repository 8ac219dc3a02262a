/*
 * Runs the top-level tasks: performance display, input, front end, game and task monitor.
 * Initialise creates them and adds them to the child list; each Process first carries out a
 * pending mode change and then runs the base class. A mode change makes either the game or the
 * front-end task active, pauses or resumes the game timer, and shows or hides render worlds. The
 * free functions reach the framework through one global pointer, which SetTaskFramework must set
 * first; until then the getters return null.
 */
#include "DravexGame/Game/TaskFramework.h"

#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/Game/ClassDerivation.h"
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/StepTrace.h"
#include "DravexGame/Game/RunReport.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/Game/SplashSprite.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "Middleware/Granny/Granny.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "TarnGUI/Framework/GuiControllerArray.h"

#include <algorithm>

IMPLEMENT_CLASS_ID(TFrontEndTask)
IMPLEMENT_CLASS_DERIVATION_3(TFrontEndTask, TDynamicTaskManager, TScheduledTask_API, TInitialisation, "Game/Main")
IMPLEMENT_CLASS_ID(TInputTask)
IMPLEMENT_CLASS_DERIVATION_2(TInputTask, TTask, TScheduledTask_API, "Game/Main")
IMPLEMENT_CLASS_ID(TPerformanceInfo)
IMPLEMENT_CLASS_DERIVATION_3(TPerformanceInfo, TTask, TScheduledTask_API, TInitialisation, "Game/Main")
IMPLEMENT_ABSTRACT_CLASS_ID(THideHorribleTransitionSprite)
IMPLEMENT_CLASS_DERIVATION_1(THideHorribleTransitionSprite, TGameTask, "Game/Main")
IMPLEMENT_ABSTRACT_CLASS_ID(TDVTaskFramework)
IMPLEMENT_CLASS_DERIVATION_1(TDVTaskFramework, TTaskFramework, "Game/Main")
IMPLEMENT_CLASS_ID(TDVTaskFrameworkImplementation)
IMPLEMENT_CLASS_DERIVATION_1(TDVTaskFrameworkImplementation, TDVTaskFramework, "Game/Main")

namespace {

TDVTaskFrameworkImplementation* g_TaskFramework = nullptr;

// Longest time in seconds that a single frame may take off the fade.
constexpr float kLongestFadeStep = 0.05f;

float SecondsSince(const granny_system_clock& start) {
    granny_system_clock now;
    GrannyGetSystemSeconds(&now);
    return GrannyGetSecondsElapsed(&start, &now);
}

template <class T>
void ReleaseTask(T*& task) {
    // Drops only the framework's own reference. Clearing the pointer makes a second release
    // harmless, which matters because both Uninitialise and the destructor call ReleaseRootTasks.
    if (task) task->Release();
    task = nullptr;
}

// The in-game GUI controller shows the front end's look in front-end mode
// and the in-game interface in game mode.
void ShowModeInGui(int mode) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return;
    controller->SetFrontEndMode(mode == TDVTaskFrameworkImplementation::ModeFrontEnd);
    // Only a TGameGuiController has the in-game interface; another kind of controller gets just
    // the front-end switch above.
    if (auto* game = dynamic_cast<TGameGuiController*>(controller))
        game->ShowInterface(mode == TDVTaskFrameworkImplementation::ModeGame);
}

void TaskMon(const TCCmd::TText&) {
    TDVTaskFrameworkImplementation* framework = GetTaskFramework();
    TTaskMonitor* monitor = framework ? framework->GetTaskMonitor() : nullptr;
    // Without a framework or a monitor the command does nothing.
    if (!monitor) return;
    monitor->SetRootTask(framework);
    if (!monitor->IsInitialised()) monitor->Initialise();
    framework->SetActive(monitor, true);
    monitor->Show(true);
}

TGameCommand TaskMonCommand("TaskMon", "Opens the TaskMonitor window", TaskMon);

} // namespace

TDVTaskFrameworkImplementation* GetTaskFramework() { return g_TaskFramework; }
void SetTaskFramework(TDVTaskFrameworkImplementation* framework) { g_TaskFramework = framework; }

TTaskList* GetGameTaskList() {
    return g_TaskFramework && g_TaskFramework->GetGame() ? g_TaskFramework->GetGame()->GetGameTaskList() : nullptr;
}

TDynamicTaskManager* GetFrameworkTaskManager() {
    return g_TaskFramework ? g_TaskFramework->GetFrontEndTask() : nullptr;
}

void ProcessGuiPass() {
    if (TGuiControllerArray* controllers = GetGuiControllerArray()) controllers->ProcessGui();
    UpdateLevelLoading(); // the loading screen runs beside the controllers
}

// --- The front-end task ---

TFrontEndTask::~TFrontEndTask() { delete mCamera; }

void TFrontEndTask::Initialise() {
    // Frees the camera of an earlier Initialise, so repeating the call does not leak it.
    delete mCamera;
    mCamera = new TCamera;
    CreateGameGuiControllers();
    PumpLoadingScreen();
    UseAllDeveloperCommandSets();
    TInitialisation::Initialise();
}

void TFrontEndTask::Uninitialise() {
    delete mCamera;
    // Cleared because the destructor deletes the pointer too.
    mCamera = nullptr;
    DestroyGameGuiControllers();
    TInitialisation::Uninitialise();
}

void TFrontEndTask::Process() {
    // The managed tasks run before the clock starts, so mGuiTime covers the GUI pass alone.
    TDynamicTaskManager::Process();
    granny_system_clock start;
    GrannyGetSystemSeconds(&start);
    TraceStep("ProcessGui");
    ProcessGuiPass();
    mGuiTime = SecondsSince(start);
}

// --- The input task ---

void TInputTask::Process() {
    granny_system_clock start;
    GrannyGetSystemSeconds(&start);
    TraceStep("UpdateInputDevices");
    PollGameInput();
    mInputTime = SecondsSince(start);
}

// The performance overlay's operations are in PerformanceInfo.cpp.

// --- The fade-in ---

THideHorribleTransitionSprite::THideHorribleTransitionSprite(float duration)
    : mTimeLeft(duration), mDuration(duration), mSprite(new TSplashSprite) {
    // Starts as opaque black; Process then lowers the alpha.
    mSprite->SetColour(0xFF000000u);
    if (TGameApplication* application = GetGameApplication())
        if (T2DWorld* world = application->GetSplashWorld(true)) world->AddObject(mSprite);
}

THideHorribleTransitionSprite::~THideHorribleTransitionSprite() {
    TGameApplication* application = GetGameApplication();
    if (application) {
        // The world was given this pointer, so the sprite is taken out before it is deleted below.
        if (T2DWorld* world = application->GetSplashWorld(false)) world->RemoveObject(mSprite);
        application->ReleaseSplashScreen();
    }
    delete mSprite;
}

void THideHorribleTransitionSprite::Process() {
    // Tested before the step, so the frame that brings the time to zero still sets alpha 0 and the
    // task finishes on the next one. A duration of zero finishes at the first Process.
    if (mTimeLeft <= 0.0f) {
        SetFinished();
        return;
    }
    // A slow frame, such as the first after loading, counts as 0.05 s at most, so it cannot
    // swallow the fade. A fade of 2 s therefore takes at least 40 frames.
    float step = std::min(GetRealTimeTimer().GetFrameStepSeconds(), kLongestFadeStep);
    mTimeLeft = std::clamp(mTimeLeft - step, 0.0f, mDuration);
    // With 1 s left of 2 s this gives 127, and the colour becomes 0x7F000000, half-transparent
    // black.
    uint32_t alpha = mDuration > 0.0f ? uint32_t(mTimeLeft / mDuration * 255.0f) : 0u;
    mSprite->SetColour(alpha << 24);
}

// --- The framework ---

TDVTaskFrameworkImplementation::~TDVTaskFrameworkImplementation() { ReleaseRootTasks(); }

void TDVTaskFrameworkImplementation::RequestFrameworkMode(int mode) {
    // Only records the wish; the next Process carries it out. A later request before then replaces
    // this one.
    mRequestedMode = mode;
    mModeRequested = true;
}

void TDVTaskFrameworkImplementation::Initialise() {
    SetDialogTransitionsShuttingDown(false);
    CreateEffectMaterials();
    PumpLoadingScreen();
    mFrontEndTask = new TFrontEndTask;
    mFrontEndTask->Initialise();
    PumpLoadingScreen();
    mGame = new TDravexGame;
    PumpLoadingScreen();
    mInputTask = new TInputTask;
    PumpLoadingScreen();
    mPerformanceInfo = new TPerformanceInfo;
    PumpLoadingScreen();
    mTaskMonitor = new TTaskMonitor;
    mTaskMonitor->SetRootTask(this);
    PumpLoadingScreen();
    // The list takes a reference of each; the framework keeps its own.
    AddChild(mPerformanceInfo, false);
    // Only the input task is added with true. The game and the front-end task are switched by the
    // mode functions, and the monitor by the TaskMon command.
    AddChild(mInputTask, true);
    AddChild(mFrontEndTask, false);
    AddChild(mGame, false);
    AddChild(mTaskMonitor, false);
    TTaskFramework::Initialise();
    PumpLoadingScreen();
    DestroyDialogTransitions(*mFrontEndTask);
    PumpLoadingScreen();
}

void TDVTaskFrameworkImplementation::Uninitialise() {
    SetDialogTransitionsShuttingDown(true);
    // Requested and switched at once instead of waiting for a Process, so that the mode change
    // still finds the tasks, which are released at the end.
    RequestFrameworkMode(ModeGame);
    SwitchFrameworkMode();
    DestroyEffectMaterials();
    TTaskFramework::Uninitialise();
    ReleaseRootTasks();
}

void TDVTaskFrameworkImplementation::ReleaseRootTasks() {
    ReleaseTask(mTaskMonitor);
    ReleaseTask(mGame);
    ReleaseTask(mInputTask);
    ReleaseTask(mPerformanceInfo);
    ReleaseTask(mFrontEndTask);
}

void TDVTaskFrameworkImplementation::Process() {
    // A monitor without a window is made inactive; the TaskMon command activates it again.
    if (mTaskMonitor && !mTaskMonitor->GetWindow()) SetActive(mTaskMonitor, false);
    // Done before the children run, so they see one mode for the whole pass unless the switch is
    // called directly.
    SwitchFrameworkMode();
    TTaskFramework::Process();
}

void TDVTaskFrameworkImplementation::SwitchFrameworkMode() {
    if (!mModeRequested || mRequestedMode == mMode) return;
    // Returns with mModeRequested still set, so each Process tries again until the dialog
    // transition has ended.
    if (mMode == ModeFrontEnd && mRequestedMode == ModeGame && IsDialogTransitionRunning(*mFrontEndTask)) return;
    mMode = mRequestedMode;
    // Cleared before the enter functions run, so a request made inside them is kept for the next
    // pass.
    mModeRequested = false;
    if (mMode == ModeGame)
        EnterGameMode();
    else if (mMode == ModeFrontEnd)
        EnterFrontEndMode();
    ShowWorlds(mMode == ModeGame);
    if (mMode != ModeFrontEnd) return;
    int shown = 0;
    for (int i = 0; i < CountRenderWorlds(); ++i) shown += IsRenderWorldVisible(GetRenderWorld(i)) ? 1 : 0;
    RunReport("Front end: %d of %d worlds shown (the menus' and the cursor's)", shown, CountRenderWorlds());
}

void TDVTaskFrameworkImplementation::EnterGameMode() {
    TraceStep("EnterGameMode");
    SetFrameClearColour(GetWorldGrid().GetBackgroundColour());
    GetGameTimer().GameUnpause();
    ShowModeInGui(ModeGame);
    TGameConfig* config = GetGameConfig();
    // There is no fade without a game task manager or while GameTeardown is set. Without a
    // configuration the duration is 0.
    if (GetGameTaskManager() && !(config && config->GameTeardown))
        new THideHorribleTransitionSprite(config ? config->MainGameFadeInTime : 0.0f);
    // A game that is not yet initialised is left as it is.
    if (mGame && mGame->IsInitialised()) SetActive(mGame, true);
    if (mFrontEndTask) SetActive(mFrontEndTask, false);
}

void TDVTaskFrameworkImplementation::EnterFrontEndMode() {
    SetFrameClearColour(0);
    // Removes a fade that has not finished. ShowWorlds leaves the splash world alone, so the black
    // sprite could otherwise stay over the front end.
    if (TGameTaskManager* manager = GetGameTaskManager()) manager->Destroy(THideHorribleTransitionSprite::CLASS_ID);
    TraceStep("EnterFrontEndMode");
    GetGameTimer().GamePause();
    ShowModeInGui(ModeFrontEnd);
    if (mGame && mGame->IsInitialised()) SetActive(mGame, false);
    if (mFrontEndTask) SetActive(mFrontEndTask, true);
}

// Every world but the GUI's and the splash world is shown only in game mode.
// The in-game controller's 2D world is the GUI's by what it is, however it
// came back into the list (the debug switch that hides the GUI re-adds it).
void TDVTaskFrameworkImplementation::ShowWorlds(bool show) {
    TGameApplication* application = GetGameApplication();
    // Without an application this is null and matches no world in the list.
    const void* splash = application ? application->GetSplashWorld(false) : nullptr;
    TWorldGuiController* controller = GetGameGuiController();
    // Cast to the T2DWorld base before it becomes a void pointer: the base part may lie at another
    // address than the controller itself, and the comparison below is by address alone.
    const void* gui = controller ? static_cast<const T2DWorld*>(controller) : nullptr;
    for (int i = 0; i < CountRenderWorlds(); ++i) {
        const void* world = GetRenderWorld(i);
        // The exempt worlds are skipped, not shown, so whatever visibility they had is kept.
        if (world != splash && world != gui && !IsRenderWorldInEveryMode(world)) SetRenderWorldVisible(world, show);
    }
}
