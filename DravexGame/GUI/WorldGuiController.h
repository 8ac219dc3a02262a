#pragma once
// TWorldGuiController: the GUI controller that connects the GUI to the game
// world. It keeps the stack of UI states that decide what a click means,
// three mouse-button trackers that turn button edges into clicks, double
// clicks and drags, the cursor record of the frame, the counted lock of
// player input and the lists of controls that a tutorial allows or blocks.
#include "DravexGame/GUI/ConsoleGuiController.h"
#include "DravexGame/GUI/MouseButtonTracker.h"
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class TCamera;
class TControl;
class TEntity;
class TFont;
class TGameCamera;
class TImageSet;
class TOctWorld;
class TGridTile;
class TGuiElement;
class TGuiMessage;
class TMinionOrder;
class TPatternSet;
class TUIState;

// What lies under the cursor when the pointer is on an entity's order tag
// (the tag manager draws the tags): the tagged entity, the world point and
// the tagged entity's minion order.
struct TCursorPickResult {
    TEntity* mTaggedEntity = nullptr;
    TVector3 mWorldPoint{0.0f, 0.0f, 0.0f};
    TMinionOrder* mOrder = nullptr;
    // The tile from which a character coming from the position serves the
    // tagged entity; null when there is none.
    TGridTile* GetApproachTile(const TVector3& from) const;
};

class TWorldGuiController : public TConsoleGuiController {
public:
    // Bits of the world-input requests, read and cleared by the camera.
    enum : uint32_t {
        InputMouseLook = 0x4,
        InputMoveLeft = 0x8,
        InputMoveRight = 0x10,
        InputMoveForwards = 0x20,
        InputMoveBackwards = 0x40,
        InputWheelUp = 0x200,
        InputWheelDown = 0x400,
        InputLookLeft = 0x1000,
        InputLookRight = 0x2000,
        InputLookUp = 0x4000,
        InputLookDown = 0x8000,
        InputFollowEntity = 0x10000,
        InputStopFollowing = 0x20000,
        InputCameraDrag = 0x40000,
        InputSlowMovement = 0x80000,
    };
    static constexpr int NumTrackers = 3;

    explicit TWorldGuiController(bool isGameController = true);
    ~TWorldGuiController() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    void ProcessGuiMouse() override;
    uint32_t ProcessGuiKeyboard() override;
    void RenderChildren() override;
    void Open() override;
    void Close() override;
    virtual void CloseInterface(bool endOfGame);
    // Control flag of the controls drawn above every other.
    static constexpr uint32_t FlagStaysOnTop = 0x200;

    // true: the credits of a finished game; false: back to the front end at
    // the application's next tick.
    void EndGame(bool showCredits);

    // --- The UI-state stack ---
    // Truncates the stack to depth states (-1 keeps it), then pushes.
    void PushUIState(TUIState* state, int depth);
    // Pops down to the anchor (when given), then pushes.
    void PushUIStateAbove(TUIState* state, TUIState* anchor);
    void PopUIState();
    // Pops until the target is on top; empties the stack when it is absent.
    void PopToUIState(TUIState* target);
    // The state at the index (-1 the top); null outside the stack.
    TUIState* GetUIState(int index) const;
    int GetTopUIStateIndex() const { return static_cast<int>(mUIStates.size()) - 1; }
    // The top state is the bottom in-game state "Default".
    bool IsDefaultStateOnTop() const;

    // --- Player input ---
    // false adds a lock, true removes one while any is held; every tracker
    // forgets its press either way.
    void SetInputEnabled(bool enable);
    bool IsInputEnabled() const;
    int GetInputLockCount() const { return mInputLockCount; }
    void SetFrontEndMode(bool frontEnd) { mFrontEndMode = frontEnd; }
    bool IsFrontEndMode() const { return mFrontEndMode; }
    void SetShortcutsEnabled(bool enabled) { mShortcutsEnabled = enabled; }
    bool AreShortcutsEnabled() const { return mShortcutsEnabled; }
    uint32_t GetInputFlags() const { return mInputFlags; }
    void SetInputFlags(uint32_t bits) { mInputFlags |= bits; }
    void FollowEntity(TEntity* entity);
    void StopFollowing();

    // --- Camera and mouse ---
    TGameCamera& GetCamera() const { return *mCamera; }
    // The controller's mouse position from a device position (fractions of
    // the screen), and the game mouse moved there.
    void SetMousePosition(const TVector2& devicePos);
    // After a layout is read: the default view, then a flight to the avatar.
    void ResetCamera();
    void SetMouseStateFlag(uint32_t flag) { mMouseState.SetFlags(mMouseState.GetFlags() | flag); }
    void ClearMouseStateFlag(uint32_t flag) { mMouseState.SetFlags(mMouseState.GetFlags() & ~flag); }
    // The level's 3D world is shown (a level is loaded and the game, not
    // the front end, is on screen); world input and the camera need it.
    virtual bool IsMainWorldVisible() const;
    TFont* GetFont() const { return mFont; }
    // Writes the text with the controller's font, starting at the world
    // point's place on the screen, seen through the camera (null: the
    // scene's). False when the point is off the screen or behind the camera.
    bool DrawWorldText(const TVector3& point, const char* text, TCamera* camera);
    TImageSet* GetCursorImageSet() const { return mCursorImageSet; }
    TOctWorld* GetOverlayWorld() const { return mOverlayWorld; }

    // --- The tutorial's control filter ---
    void ClearControlFilters();
    void SetControlAllowed(TControl* control, bool allow);
    void SetControlBlocked(TControl* control, bool block);
    bool IsControlAllowed(TControl* control) const;
    const TLibVector<TControl*>& GetAllowedControls() const { return mAllowedControls; }
    const TLibVector<TControl*>& GetBlockedControls() const { return mBlockedControls; }

    // The child of an open dialog by the hashes of the dialog's and the
    // control's names: the first top-level control of that name not being
    // deleted is asked; null when none matches.
    TControl* FindControl(uint32_t dialogID, uint32_t controlID) const;

    TWorldButtonTracker& GetTracker(int button) { return *mTrackers[button]; }
    TCursorRecord& GetCursorRecord() { return mCursorRecord; }
    void ResetTrackers();

    // --- HUD and feature switches the game sets ---
    bool mInputSecondFlag = false;  // follows the 0x0001 feature when the option is set
    bool mFeatureSwitch = true;     // the 0x0010 feature
    bool mHudFeatureSwitch = false; // the HUD's 0x0080 feature
    // HUD refresh requests, taken by the game controller's next update.
    enum : uint32_t { RefreshCash = 0x1, RefreshHenchmen = 0x2, RefreshMinions = 0x4, RefreshAlertStatus = 0x40 };
    uint32_t mRefreshFlags = 0;
    bool mIconListStale = false; // the description icon list rebuilds on next use

    // --- Cursor pick and placement, as the game reads them so far ---
    // The world point under the mouse cursor; null while the cursor is off
    // the world.
    const TVector3* UpdateCursorPick() const { return mCursorOnWorld ? &mCursorPoint : nullptr; }
    TEntity* GetEntityUnderCursor() const { return mEntityUnderCursor; }
    bool mCursorOnWorld = false;
    TVector3 mCursorPoint{0.0f, 0.0f, 0.0f};
    TEntity* mEntityUnderCursor = nullptr;
    const TCursorPickResult& GetCursorPickResult() const { return mCursorPick; }
    TCursorPickResult mCursorPick;

    // The mouse as the tutorial cursor drives it while it stands in for the
    // player's: the cursor position in screen pixels, the button flags (5
    // bits a button: button 0 from bit 0, button 1 from bit 5, button 2 from
    // bit 10) and the edge-scroll flags (8 left, 16 right, 32 top, 64
    // bottom).
    TVector2 mCursorPosition{0.0f, 0.0f};
    uint32_t mMouseButtons = 0;
    uint32_t mEdgeFlags = 0;
    // The in-game GUI's root (not owned), and the front-most, deepest
    // visible control of it at a screen position (null for none).
    TGuiElement* mGuiRoot = nullptr;
    TControl* GetElementAt(const TVector2& position) const;

    // Pattern placement: the rotation the next placement uses, and a
    // placement of the set's pattern of that rotation at a tile (applied
    // unless testOnly; false when it does not fit).
    void SetPlacementRotation(int rotation) { mRotation = rotation; }
    int GetPlacementRotation() const { return mRotation; }
    bool TestPlacement(int column, int row, TPatternSet* set, bool testOnly);
    int mRotation = 0;
    // Every placement asked for, in order (tests read them).
    struct TPlacement {
        uint32_t SetID; // the set's own ID (0 for none)
        int Rotation;
        int Column;
        int Row;
    };
    TLibVector<TPlacement> mPlacements;

    // The user messages the controller received, the latest last; only the
    // latest few are kept.
    struct TUserMessage {
        uint32_t ID;
        void* Data;
    };
    static constexpr size_t UserMessagesKept = 16;
    TLibVector<TUserMessage> mImmediateUserMessages;

protected:
    // Sends an immediate user message of the type to the controller.
    void SendUserMessage(uint32_t userType, void* data);
    // Went down since the last keyboard pass (a key held from before does not).
    bool KeyWentDown(int key) const;
    // The state of the keys the controller watches, for the next pass.
    void RememberKeys();
    bool WorldInputAllowed() const;

private:
    void SetupTrackerCallbacks();
    bool PassesClickFilter();
    void UpdateActions();
    void UpdateCamera();

    uint32_t mInputFlags = 0;
    TWorldButtonTracker* mTrackers[NumTrackers];
    TCursorRecord mCursorRecord;
    int32_t mInputLockCount = 0;
    bool mShortcutsEnabled = true;
    TLibVector<TControl*> mAllowedControls;
    TLibVector<TControl*> mBlockedControls;
    bool mFrontEndMode = false;
    TLibVector<TUIState*> mUIStates;
    bool mIsGameController;
    bool mKeyHeld[256] = {}; // the keys held at the last keyboard pass
    TGameCamera* mCamera;
    TFont* mFont = nullptr;
    TImageSet* mCursorImageSet = nullptr;
    TOctWorld* mOverlayWorld = nullptr;
};

// Null while there is no in-game GUI controller (before the front end
// builds it, and in tests that set none).
TWorldGuiController* GetGameGuiController();
void SetGameGuiController(TWorldGuiController* controller);
