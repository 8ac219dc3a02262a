#pragma once
// The game's layer on the input library: the devices of the main window,
// started once at start-up and polled once a frame; the keyboard buffer the
// GUI reads keys through; the game mouse, a position that follows the mouse
// inside a virtual rectangle larger than the screen (for edge scrolling);
// and the cursor sprite with its 2D world, drawn after everything else.
#include "Middleware/TarnInput/Input.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/Maths/Vector.h"

class T2DWorld;
class TSprite;

class TGameInput {
public:
    TGameInput() = default;
    TGameInput(const TGameInput&) = delete;
    TGameInput& operator=(const TGameInput&) = delete;
    virtual ~TGameInput();

    TInput* mInput = nullptr;
    TKeyboardBuffer* mKeyboardBuffer = nullptr;
    TMouse* mMouse = nullptr;
    TSprite* mCursorSprite = nullptr;
    T2DWorld* mCursorWorld = nullptr;
    TMouseDirection* mDirection = nullptr;
    TMouseFollowPosition mFollowPosition;
    TVector2 mMousePosition{0.5f, 0.5f};
    int32_t mFramesToIgnore = 0;
};

// 0, or 0x10000 when the devices cannot start (the input object does not
// initialise, or there is no keyboard).
TError StartGameInput(void* window);
void StopGameInput();
// Once a frame: the devices' state, the modifier keys and the game mouse;
// while the window is in the background nothing stays down.
void PollGameInput();

// On XP, unless the program is quitting, switches Num Lock on when it is off
// (the window hook calls it when the window gains the focus). The state found
// at start-up is given back when the devices stop.
void RestoreNumLock();

// The window takes the mouse for itself (or gives it back).
void SetMouseExclusive(bool exclusive);

// The game mouse, in device units, and its movement of the frame (scaled by
// "MouseSensitivity", below 0.01 a component counts as none).
TVector2 GetMousePosition();
TVector2 GetMouseMovement();
void SetGameMousePosition(const TVector2& position);
TMouseFollowPosition* GetFollowPosition();

// Null while the input devices are stopped.
TGameInput* GetGameInput();
// The keys and buttons that went down this frame: any at all.
bool AnyGameInputPressed();

// Clicks a shown control of that name as the player would: among the
// front-end screens first, else in the game controller's shown dialogs,
// the frontmost first, else a model of that name in a shown 3D GUI scene.
// False when none is shown. The scripted input of a run uses it.
bool ClickShownControl(const char* name);
// Presses and releases the left button on the model of that name when its
// 3D GUI scene (the minion-management or world-map table) is shown.
bool ClickShownSceneModel(const char* name);
// Scripted input's "hover": the game mouse onto the middle of the named
// control of the front-most shown dialog of the in-game interface; false
// when none shows.
bool HoverShownControl(const char* name);
