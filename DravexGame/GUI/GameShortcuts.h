#pragma once
// The game's fixed keyboard shortcuts: 14 polled ones (camera movement, the
// console key, the tooltip key) that other code asks by index, and the
// command shortcuts whose handlers run when their key is typed. Registered
// once at start-up, followed by the default shortcut script and the
// player's key bindings.
#include <cstdint>

class TEntity;

enum TGameShortcut : int32_t {
    GS_ToggleConsole = 0,
    GS_ShowTooltip,
    GS_ZoomIn,
    GS_ZoomOut,
    GS_MoveForwards,
    GS_MoveBackwards,
    GS_MoveLeft,
    GS_MoveRight,
    GS_LookUp,
    GS_LookDown,
    GS_LookLeft,
    GS_LookRight,
    GS_MouseLook,
    GS_SlowMovement,
    GS_NumPolled
};

// Registers every shortcut, reads "Default.con", writes "Default.ksb" when
// the resource manager knows none, reads "Current.ksb" (else
// "Default.ksb") and locks the "Cheat" category.
void RegisterGameShortcuts();
void RegisterPolledShortcuts();

// The polled shortcut's key is held (went down this frame) and its
// category is enabled. False for an index out of range or before
// registration.
bool IsGameShortcutDown(int32_t index);
bool WasGameShortcutPressed(int32_t index);

// The FindWorker shortcut's work for an entity (a building block): the
// camera flies to one of the characters using it, which is selected after
// it. False when none was found.
bool FindWorker(TEntity* entity);
