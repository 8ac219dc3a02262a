#pragma once
// TGuiControllerArray: the GUI controllers of the program, one per screen,
// and which one is current. Once a frame ProcessGui dispatches the queued
// messages, deletes the ones deleted after dispatch, switches the current
// controller when a switch is pending, keeps the 2D projection in step with
// the screen, feeds the current controller the mouse and runs its input
// passes and its update, and moves or hides the cursor sprite as controls
// asked.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

class T2DPosition;
class T2DWorld;
class TGuiController;
class TGuiMessage;
class TKeyboardBuffer;
class TMouse;
class TSprite;

class TGuiControllerArray : public TBaseAllocator {
public:
    TGuiControllerArray() = default;
    TGuiControllerArray(const TGuiControllerArray&) = default;
    TGuiControllerArray& operator=(const TGuiControllerArray&) = default;
    // Frees the lists only: the controllers are deleted by Clear.
    ~TGuiControllerArray() = default;

    // Runs before the first ProcessGui. The controllers added so far, and
    // every one added later, are initialised with the world's camera, the
    // mouse and the keyboard buffer. With a fixed cursor the array never
    // moves, hides or shows the cursor.
    void Initialize(TMouse* mouse, TKeyboardBuffer* keyboardBuffer, T2DPosition* cursorPosition, T2DWorld* world,
                    TSprite* cursorSprite, bool fixedCursor);

    // The array owns its controllers; a controller's handle is its index
    // when added.
    void AddGuiController(TGuiController* controller);
    // Erases the entry only: later controllers' indices shift while the
    // current and pending indices and the handles stay.
    void RemoveGuiController(TGuiController* controller);
    // Closes the current controller, deletes every controller; no controller
    // is current or pending afterwards.
    void Clear();

    TGuiController* GetCurrentGC() const;
    // Closes the current controller and opens the new one now.
    void SetCurrentGC(int index);
    // The switch happens in the next ProcessGui, after its messages.
    void SafeSwitch(int index);

    void ProcessGui();
    // The current controller's render (its world's objects, then the controls).
    void Render();

    // Queued for every controller, and remembered so that a message to be
    // deleted after dispatch is deleted once. Added while the queues are
    // dispatched, it goes only to the controllers whose queues are not yet
    // passed: it is deleted at the end of this dispatch.
    void AddMessage(TGuiMessage* message);
    // Nothing when a message of that type is queued through the array already.
    void AddSingularMessage(TGuiMessage* message);
    // Every controller's immediate broadcast, in order.
    void ProcessImmediateMessage(TGuiMessage* message);

    int GetNumControllers() const { return static_cast<int>(mControllers.size()); }
    TGuiController* GetController(int index) const;
    int GetCurrentIndex() const { return mCurrent; }
    int GetPendingIndex() const { return mPending; }
    bool IsInitialised() const { return mInitialised; }

private:
    void ProcessMessages();
    void UpdateProjectionForScreen();
    void InitializeController(TGuiController* controller);
    void ProcessMouse(TGuiController* controller);
    void UpdateCursor(TGuiController* controller);
    bool WasDispatched(const TGuiController* controller) const;

    TLibVector<TGuiController*> mControllers;
    TLibVector<TGuiMessage*> mMessages;
    // The controllers whose queues the dispatch under way has passed.
    TLibVector<TGuiController*> mDispatched;
    int mCurrent = -1;
    int mPending = -1;
    TMouse* mMouse = nullptr;
    T2DPosition* mCursorPosition = nullptr;
    T2DWorld* mWorld = nullptr;
    TSprite* mCursorSprite = nullptr;
    TKeyboardBuffer* mKeyboardBuffer = nullptr;
    bool mInitialised = false;
    bool mFixedCursor = false;
    TVector2 mScreenSizeSeen{0.0f, 0.0f};
};
