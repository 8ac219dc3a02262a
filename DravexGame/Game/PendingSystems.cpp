/*
 * Passes the calls of the start-up, the frame and the shutdown on to the systems that do the work,
 * first reporting the called function's name to an optional trace. The functions add little of
 * their own: a null test, a fixed order of two or three calls, or a translation of a mode into
 * flags. What is kept between calls is the trace pointer, the mixer last set for a movie and one
 * 2D world. Many of them use the session or the script manager without a test, so those must exist
 * by then.
 */
#include "DravexGame/Game/PendingSystems.h"

#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/PopulationTable.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Entities/EntitySystem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/EventSoundPlayer.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameUISoundPlayer.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/NameHash.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/GuiControllerArray.h"

namespace Pending {

namespace {
// Null, the starting value, turns the reports off; Trace then returns without a call.
TPendingTrace g_Trace = nullptr;
void Trace(const char* call) {
    if (g_Trace) g_Trace(call);
}
} // namespace

void SetPendingTrace(TPendingTrace trace) { g_Trace = trace; }

// --- Start-up and shutdown ---
void RegisterGameResourceTypes() {
    // __func__ gives the bare name, here RegisterGameResourceTypes without its namespace, so
    // renaming a function also changes what the trace reports.
    Trace(__func__);
    GetResourceManager().RegisterFactory(TPatternSet::mFactory);
    RegisterShortcutResourceTypes();
}
void UnregisterGameResourceTypes() {
    Trace(__func__);
    GetResourceManager().UnregisterFactory(TPatternSet::mFactory);
    UnregisterShortcutResourceTypes();
}
void InitialiseDisplayOptions() {
    Trace(__func__);
    GetGameOptions().InitialiseDisplay();
}
bool StartInputDevices() {
    Trace(__func__);
    // Every code other than kErrOk is answered with false, and the code itself is not passed on.
    return StartGameInput(nullptr).GetCode() == kErrOk;
}
void StopInputDevices() {
    Trace(__func__);
    StopGameInput();
}
void OpenGameAudio() {
    Trace(__func__);
    // Installed before the audio opens and uninstalled after it closes, so the two pairs of calls
    // nest.
    InstallGameUISoundPlayer();
    GetGameAudio().Open();
}
void CloseGameAudio() {
    Trace(__func__);
    GetGameAudio().Close();
    UninstallGameUISoundPlayer();
}
void LoadEntityDescriptionSet() {
    // The leading :: below selects the global function. Without it the name would resolve to this
    // very function, which would call itself without end; the same goes for the other :: calls in
    // this namespace.
    Trace(__func__);
    ::LoadEntityDescriptionSet();
}

// --- The main loop ---
void UpdateGameAudio() {
    Trace(__func__);
    GetGameAudio().Update();
}
void StopGameAudioForExit() {
    Trace(__func__);
    // This changes the mixer and leaves the audio open; closing it is left to CloseGameAudio.
    GetGameAudio().SetShutdownMixer();
}
// characters: the retained animations no longer needed
void ReleaseUnusedStoredAnimations() {
    Trace(__func__);
    PurgeRetainedAnimations();
}
bool AnyInputPressed() {
    Trace(__func__);
    return AnyGameInputPressed();
}

// --- Intro movies ---
uint32_t PlaySound(uint32_t soundID) {
    Trace(__func__);
    return GetGameAudioSound().Play(soundID);
}
void SetSoundPan(uint32_t tag, float pan) {
    Trace(__func__);
    GetGameAudioSound().SetPan(tag, pan);
}
void StopSound(uint32_t tag) {
    Trace(__func__);
    GetGameAudioSound().Stop(tag);
}
int GetSpeakerCount() {
    Trace(__func__);
    return GetGameAudioSound().GetSpeakerCount();
}
namespace {
uint32_t g_MovieMixer = 0; // the snapshot the playing movie put in place
}

void SetMixerOverride(uint32_t mixerID) {
    Trace(__func__);
    // Kept because RestoreMixerSnapshot takes no argument and must name the mixer to undo. A
    // second override replaces the first, so only the latest can be restored.
    g_MovieMixer = mixerID;
    GetGameAudio().SetMixerOverride(mixerID);
}
void RestoreMixerSnapshot() {
    Trace(__func__);
    // The remembered id is not cleared, so a repeated call passes the same one again; before any
    // override it passes 0.
    GetGameAudio().RestoreMixerSnapshot(g_MovieMixer);
}

// --- The task framework and its root tasks ---
void CreateGuiControllers() {
    Trace(__func__);
    CreateGameGuiControllers();
}
void DestroyGuiControllers() {
    Trace(__func__);
    DestroyGameGuiControllers();
}
void ProcessGui() {
    Trace(__func__);
    // A missing controller array skips only the GUI pass; the level load below still moves on, and
    // always after the controllers have run.
    if (TGuiControllerArray* controllers = GetGuiControllerArray()) controllers->ProcessGui();
    UpdateLevelLoading(); // the loading screen is the one front-end dialog built so far
}
void UpdateInputDevices() {
    Trace(__func__);
    PollGameInput();
}
void NotifyFrameworkMode(int mode) {
    Trace(__func__);
    // During start-up or shutdown there may be no controller, and the mode change then has nothing
    // to tell.
    if (TWorldGuiController* controller = GetGameGuiController()) {
        // The two flags are set apart: ModeFrontEnd gives true here and false for the interface,
        // ModeGame gives false and true, and any other mode gives false for both.
        controller->SetFrontEndMode(mode == TDVTaskFrameworkImplementation::ModeFrontEnd);
        // The interface belongs to the derived controller; for another kind of controller the cast
        // gives null and the call is skipped.
        if (auto* game = dynamic_cast<TGameGuiController*>(controller))
            game->ShowInterface(mode == TDVTaskFrameworkImplementation::ModeGame);
    }
}

// --- The game root task ---
void ResetEntityIDCounter() {
    Trace(__func__);
    ::ResetEntityIDCounter();
}
void CreatePlayers() {
    Trace(__func__);
    // The session pointer is used without a test, so the session has to be made before the players
    // and must outlast DestroyPlayers.
    GetGameSession()->CreatePlayers();
}
void DestroyPlayers() {
    Trace(__func__);
    GetGameSession()->DestroyPlayers();
}
void MakeNeutralPlayerLocal() {
    Trace(__func__);
    TGameSession* session = GetGameSession();
    session->SetLocalPlayer(session->GetNeutralPlayer());
}
void LoadAgentData() {
    Trace(__func__);
    LoadPopulationLimits();
    GetAgentBehaviours().Load();
    LoadWeakenData();
}
void CreatePowerSupply() {
    Trace(__func__);
    ::CreatePowerSupply();
}
void DestroyPowerSupply() {
    Trace(__func__);
    ::DestroyPowerSupply();
}
void CreateEventSoundPlayer() {
    Trace(__func__);
    ::CreateEventSoundPlayer();
}
void DestroyEventSoundPlayer() {
    Trace(__func__);
    ::DestroyEventSoundPlayer();
}
void LoadATNData() {
    Trace(__func__);
    GetATNManager()->LoadATNData();
}
void ShutdownATN() {
    Trace(__func__);
    // The final-countdown display lets its number and timer go before the
    // manager deletes every data object.
    if (auto* game = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        game->SetCountdownObjects(nullptr, nullptr);
    GetATNManager()->Shutdown();
}
void ResetAppliedShadowDetail() {
    Trace(__func__);
    GetGameOptions().ResetAppliedShadowDetail();
}
void StartLoadingLevel(const char* levelName) {
    Trace(__func__);
    StartLevelLoading(levelName);
}
void EnsureWorldGrid() {
    Trace(__func__);
    // The returned grid is not used; asking for it is the whole purpose of the call.
    GetWorldGrid();
}
uint32_t GetWorldBackgroundColour() {
    Trace(__func__);
    return 0;
} // world grid: the background colour
void ClearWorldGrid() {
    Trace(__func__);
    GetWorldGrid().Clear();
}

// --- The game frame, in its order ---
void ProcessWorldGrid(float) {
    Trace(__func__);
    GetWorldGrid().Process(); // it reads the game timer's frame step itself
}
void ProcessSession() {
    Trace(__func__);
    GetGameSession()->Process();
}
bool IsScriptPassPending() {
    Trace(__func__);
    return GetATNManager()->IsPassOpen();
}
bool IsMainMenuOnTop() {
    Trace(__func__);
    TWorldGuiController* controller = GetGameGuiController();
    // Index -1 asks for the state on top. With no controller or no state the answer is false, not
    // an error.
    TUIState* top = controller ? controller->GetUIState(-1) : nullptr;
    // States are told apart by id, so the name is turned into its id for the comparison.
    return top && top->GetStateID() == StrToID("MainMenu");
}
void ProcessScripts() {
    Trace(__func__);
    GetATNManager()->Process();
}
void ProcessLocalPlayer() {
    Trace(__func__);
    // With no local player the step is skipped, while the rest of the frame goes on.
    if (TPlayer* player = GetGameSession()->GetLocalPlayer()) player->Process();
}
void ProcessEntities() {
    Trace(__func__);
    ::ProcessEntities();
}
void AdvancePlanningQueue() {
    Trace(__func__);
    ::AdvancePlanningQueue();
}
void ProcessVisualEffects() { Trace(__func__); } // visual effects: the effects' frame

// --- Read by the performance overlay ---
namespace {} // namespace

T2DWorld* GetEffects2DWorld() {
    // Built on the first call and kept until the program ends. Each call gives the same address,
    // so a caller may hold the pointer but must not delete it.
    static T2DWorld world;
    return &world;
}

} // namespace Pending
