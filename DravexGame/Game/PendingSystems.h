#pragma once
// The calls that the application spine makes into game systems that live
// elsewhere (entities, world grid, scripts, effects, player interaction, GUI
// controllers, game audio, options, the performance overlay). Each is a
// small free function here so that the start-up, the frame order and the
// shutdown keep their places; until its system is linked in, a call does
// nothing (or answers as an empty game would).
#include "TarnBase/General/Date.h"

#include <cstdint>
#include <string>

class T2DWorld;

namespace Pending {

// Tests follow the order of the calls: each call reports its name.
typedef void (*TPendingTrace)(const char* call);
void SetPendingTrace(TPendingTrace trace);

// --- Start-up and shutdown ---
void RegisterGameResourceTypes();
void UnregisterGameResourceTypes();
void InitialiseDisplayOptions();
bool StartInputDevices();
void StopInputDevices();
void OpenGameAudio();
void CloseGameAudio();
void LoadEntityDescriptionSet();

// --- The main loop ---
void UpdateGameAudio();
void StopGameAudioForExit();
void ReleaseUnusedStoredAnimations();
bool AnyInputPressed();

// --- Intro movies ---
uint32_t PlaySound(uint32_t soundID);
void SetSoundPan(uint32_t tag, float pan);
void StopSound(uint32_t tag);
int GetSpeakerCount();
void SetMixerOverride(uint32_t mixerID);
void RestoreMixerSnapshot();

// --- The task framework and its root tasks ---
void CreateGuiControllers();
void DestroyGuiControllers();
void ProcessGui();
void UpdateInputDevices();
void NotifyFrameworkMode(int mode);

// --- The game root task ---
void ResetEntityIDCounter();
void CreatePlayers();
void DestroyPlayers();
void MakeNeutralPlayerLocal();
void LoadAgentData();
void CreatePowerSupply();
void DestroyPowerSupply();
void CreateEventSoundPlayer();
void DestroyEventSoundPlayer();
void LoadATNData();
void ShutdownATN();
void ResetAppliedShadowDetail();
void StartLoadingLevel(const char* levelName);
void EnsureWorldGrid();
uint32_t GetWorldBackgroundColour();
void ClearWorldGrid();

// --- The game frame, in its order ---
void ProcessWorldGrid(float seconds);
void ProcessSession();
bool IsScriptPassPending();
bool IsMainMenuOnTop();
void ProcessScripts();
void ProcessLocalPlayer();
void ProcessEntities();
void AdvancePlanningQueue();
void ProcessVisualEffects();

// --- Read by the performance overlay ---
// The effects' 2D world (visual effects), drawn at order 7.0 once the
// effects exist; here a world of its own that nothing draws.
T2DWorld* GetEffects2DWorld();

} // namespace Pending
