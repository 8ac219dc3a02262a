#pragma once
// TWorldGuiController: the GUI controller that connects the GUI to the game
// world. It keeps the stack of UI states that decide what a click means,
// three mouse-button trackers that turn button edges into clicks, double
// clicks and drags, the cursor record of the frame, the counted lock of
// player input and the lists of controls that a tutorial allows or blocks.
#include "DravexGame/GUI/ConsoleGuiController.h"
#include "DravexGame/GUI/MouseButtonTracker.h"
#include "DravexGame/System/CountedRef.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Matrix4.h"

#include <cstdint>

class TCamera;
class TEntityDescription;
class TEntityDescriptionList;
class TControl;
class TSecurityCameraBeam;
class TElementClump;
class TPlayer;
class TTilePattern;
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
class TRoomPlan;
class TUIState;

// What lies under the cursor when the pointer is on an entity's order tag
// (the tag manager draws the tags): the tagged entity, the world point and
// the tagged entity's minion order. The entity and the order are held
// counted: a site that finishes destroys itself between two frames, and the
// next frame's mouse pass reads the record before anything else looks.
struct TCursorPickResult {
    TCursorPickResult();
    TCursorPickResult(const TCursorPickResult& other);
    TCursorPickResult& operator=(const TCursorPickResult& other);
    ~TCursorPickResult();

    TCountedRef<TEntity> mTaggedEntity;
    TVector3 mWorldPoint{0.0f, 0.0f, 0.0f};
    TCountedRef<TMinionOrder> mOrder;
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
    void ClearInputFlags(uint32_t bits) { mInputFlags &= ~bits; }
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
    enum : uint32_t {
        RefreshCash = 0x1,
        RefreshHenchmen = 0x2,
        RefreshMinions = 0x4,
        RefreshRoomPlan = 0x8,
        RefreshDescriptionList = 0x10,
        RefreshAlertStatus = 0x40
    };
    uint32_t mRefreshFlags = 0;

    // --- What the player places and builds ---
    // The list from which objects to place are chosen (owned).
    TEntityDescriptionList& GetDescriptionList() const { return *mDescriptionList; }
    // The list's preset description, else its selected entry, else null.
    TEntityDescription* GetPlacingDescription() const;
    // The room being painted (owned, empty between two paintings).
    TRoomPlan& GetRoomPlan() const { return *mRoomPlan; }
    // Paints the square into the room plan, or takes it out (remove).
    void PaintRoomPlanTile(int column, int row, bool remove);

    // --- Cursor pick ---
    // At most one ray pick a frame, and none while neither the camera, a key
    // or button nor the mouse (beyond 0.1 / frames since the last pick)
    // changed. The pick runs while the controller is open; until then the
    // fields below keep what was put in them.
    // The world point under the mouse cursor; null while the cursor is off
    // the world.
    const TVector3* UpdateCursorPick();
    // The entity the mouse ray hits, and the one the cursor points at (that
    // entity, or a character or object within the leeway of the ray).
    TEntity* GetEntityUnderCursor();
    TEntity* GetHoverEntity();
    // Once a frame from the world update: the device position, and while
    // the world is shown the pick's entity, point and grid square.
    void UpdateCursorRecord();
    // The square where the mouse ray meets the plane z = height; false (and
    // -1, -1) off the grid or without a world.
    bool GetGridSquareAtHeight(int& column, int& row, float height);
    // The point where the mouse ray meets the plane z = height; false
    // without a camera or for a ray parallel to the plane.
    bool GetMousePointAtHeight(TVector3& point, float height);
    // An entity of the description on the tile under the pick point, added
    // to the game for the player; null without a pick point on the grid.
    TEntity* CreateEntityAtCursor(uint32_t descriptionID, TPlayer* player);
    // The cursor picture of the frame in the cursor image set: that of the
    // right button's action, else the left's, else the left drag's, else
    // the main cursor; the no-go look for a disabled choice, the pressed
    // look while its button is held.
    int ChooseCursor();
    bool mCursorOnWorld = false;
    TVector3 mCursorPoint{0.0f, 0.0f, 0.0f};
    TEntity* mEntityUnderCursor = nullptr;
    TEntity* mHoverEntity = nullptr;
    // The tag record of the pick, refreshed first (a destroyed tagged entity
    // is dropped).
    const TCursorPickResult& GetCursorPickResult();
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

    // --- Placement of a pattern set's object on the grid ---
    // The rotation the next placement uses (0 to 3).
    void SetPlacementRotation(int rotation) { mRotation = rotation & 3; }
    int GetPlacementRotation() const { return mRotation; }
    // Whether the set's pattern of the rotation fits with its corner at the
    // square; unless testOnly it is also placed there. allowPlanned lets the
    // footprint lie on planned construction (within one build order).
    bool TestPlacement(int column, int row, TPatternSet* set, bool testOnly, bool allowPlanned = false);
    // The same with the pattern set of a scenery description.
    bool TestPlacement(int column, int row, uint32_t descriptionID, bool testOnly, bool allowPlanned);
    // The square the placing modes try: the cursor's, centred or searched
    // nearby as the description asks; false only when it is off the grid.
    bool FindPlacementSquare(TPatternSet* set, int& column, int& row);
    // The per-frame work of the placing modes: square, rotation, ghost,
    // hotspot tests and the footprint's tile indicators.
    void UpdatePlacement(TPatternSet* set, bool allowPlanned);
    // Runs the hotspot tests at the square and answers the placement state.
    int TestPlacementHotspots(int column, int row, TPatternSet* set);
    bool TestOwnHotspots(int column, int row, TPatternSet* set, bool showIndicators);
    bool TestExistingObjectHotspots(int column, int row, const TTilePattern* pattern, bool highlight);
    // Posts the event of the placement state (none for state 3).
    void PostPlacementEvent(TEntity* context);
    // The placement's transform at the square (rotation about z by the
    // placement rotation, the footprint's centre).
    TMatrix4 GetPlacementMatrix(int column, int row, TPatternSet* set) const;
    // The ghost model of the object being placed.
    void SetGhostDescription(uint32_t descriptionID);
    void MoveGhostToCursor(uint32_t descriptionID);
    void PlaceGhost(TPatternSet* set);
    void RemoveGhost();
    uint32_t GetGhostDescriptionID() const { return mGhostDescriptionID; }
    TElementClump* GetGhost() const { return mGhost; }
    // The ghost's extra visual (an object's view cone), or null.
    TSecurityCameraBeam* GetGhostExtra() const { return mGhostExtra; }
    // 0 a required hotspot of the new object is blocked, 1 it blocks an
    // existing object's, 2 some own hotspot is blocked, 3 none.
    int mPlacementState = 3;
    int mRotation = 0;

    // The user messages the controller received, the latest last; only the
    // latest few are kept.
    struct TUserMessage {
        uint32_t ID;
        void* Data;
    };
    static constexpr size_t UserMessagesKept = 16;
    TLibVector<TUserMessage> mImmediateUserMessages;

    // Sends an immediate user message of the type to the controller.
    void SendUserMessage(uint32_t userType, void* data);

protected:
    // Went down since the last keyboard pass (a key held from before does not).
    bool KeyWentDown(int key) const;
    // The state of the keys the controller watches, for the next pass.
    void RememberKeys();
    bool WorldInputAllowed() const;

private:
    void SetupTrackerCallbacks();
    void DropPick();
    bool IsPickCached();
    void RunPick();
    void ApplyPickLeeway(int entityType, const TVector3& start, const TVector3& direction);
    void HoldPick(TEntity* hit, TEntity* hover);
    void LightGhost();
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
    // The pick: whether it runs (the controller is open), the frame, mouse
    // and camera of the last one, the counted entities it found.
    bool mPickRuns = false;
    int64_t mLastPickFrame = -1;
    TVector2 mLastPickMouse{-1.0f, -1.0f};
    TMatrix4 mLastPickCamera = TMatrix4::StaticI;
    TEntity* mPickedHit = nullptr;
    TEntity* mPickedHover = nullptr;
    TEntityDescriptionList* mDescriptionList;
    TRoomPlan* mRoomPlan;
    // The ghost.
    TElementClump* mGhost = nullptr;
    TSecurityCameraBeam* mGhostExtra = nullptr;
    uint32_t mGhostDescriptionID = 0;
};

// The tile of a picked world point: coordinates halved and rounded to the
// nearest integer; null off the grid.
TGridTile* PickedTile(const TVector3& point);
// Whether the control is the ancestor or lies inside it (false for a null
// ancestor).
bool IsControlWithin(TControl* control, const TControl* ancestor);

// Null while there is no in-game GUI controller (before the front end
// builds it, and in tests that set none).
TWorldGuiController* GetGameGuiController();
void SetGameGuiController(TWorldGuiController* controller);

// The game-configuration option that lets the session's 0x0001 feature also
// set the controller's second input flag.
extern bool GuiFeatureInputOption;
// The HUD's six switches that the session resets (the first false, the
// other five true).
extern bool HudGlobals[6];

// The GUI library's caption hook, installed by the controller: a caption
// that is "$NAME$" once blanks are trimmed from both ends becomes the string
// table's text of NAME; any other caption, or a name without an entry,
// comes back unchanged.
const TString& LocaliseCaption(const TString& caption);
