#pragma once
// The tutorial cursor: while active it stands in for the player's mouse.
// Scripts switch it on and off and give it targets to move to, click or drag
// between (a point on the ground, a GUI control or an entity); each frame
// the in-game GUI controller calls Update, which moves the cursor a part of
// the way and writes its position and button and edge flags into the
// controller's mouse state.
//
// The cursor owns its targets and deletes them when the action ends or is
// cancelled. Game thread only.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TControl;
class TEntity;
class TWorldGuiController;

class TTutorialCursorTarget : public TBaseAllocator {
public:
    virtual ~TTutorialCursorTarget() = default;
    virtual bool IsValid() const = 0;
    // Where the cursor goes, in screen pixels.
    virtual TVector2 GetScreenPosition() const = 0;
    // World targets make the view scroll when they lie near a screen edge.
    virtual bool IsInWorld() const = 0;
    // Whether a click at the game GUI controller's cursor would hit the
    // target.
    virtual bool IsUnderCursor() const = 0;
    virtual TVector3 GetWorldPosition() const { return TVector3(0.0f, 0.0f, 0.0f); }
    // The target no longer exists (a control whose dialog was closed): the
    // action on it is cancelled.
    virtual bool IsGone() const { return false; }
};

// A point on the ground, seen 3 units above it.
class TTutorialPositionTarget : public TTutorialCursorTarget {
public:
    TTutorialPositionTarget(float x, float y) : mX(x), mY(y) {}
    bool IsValid() const override { return true; }
    TVector2 GetScreenPosition() const override;
    bool IsInWorld() const override { return true; }
    bool IsUnderCursor() const override;
    TVector3 GetWorldPosition() const override { return TVector3(mX, mY, 3.0f); }

private:
    float mX;
    float mY;
};

// A control of the GUI, named by its dialog's name and its own (hashed).
// The control is looked up through the game GUI controller whenever it is
// wanted: a dialog closed meanwhile deletes its controls, and the target is
// then gone.
class TTutorialControlTarget : public TTutorialCursorTarget {
public:
    TTutorialControlTarget(uint32_t dialogName, uint32_t controlName)
        : mDialogName(dialogName), mControlName(controlName) {}
    // Visible, enabled and of some size.
    bool IsValid() const override;
    // The centre of the control's rectangle.
    TVector2 GetScreenPosition() const override;
    bool IsInWorld() const override { return false; }
    bool IsUnderCursor() const override;
    bool IsGone() const override { return !Find(); }

private:
    TControl* Find() const;

    uint32_t mDialogName;
    uint32_t mControlName;
};

// An entity, held by one reference while the target lives.
class TTutorialEntityTarget : public TTutorialCursorTarget {
public:
    explicit TTutorialEntityTarget(TEntity* entity);
    ~TTutorialEntityTarget() override;
    TTutorialEntityTarget(const TTutorialEntityTarget&) = delete;
    TTutorialEntityTarget& operator=(const TTutorialEntityTarget&) = delete;
    // In the game with its model in the level's scene.
    bool IsValid() const override;
    TVector2 GetScreenPosition() const override;
    bool IsInWorld() const override { return true; }
    bool IsUnderCursor() const override;
    TVector3 GetWorldPosition() const override;

private:
    TEntity* mEntity;
};

class TTutorialCursor : public TBaseAllocator {
public:
    enum TState : uint8_t { Inactive = 0, Idle, Moving, Clicking, Dragging };
    enum TPhase : uint8_t { PhaseStarted = 1, PhaseMoving, PhaseButtonHeld };
    // Button flags of one button (at its shift) and edge flags.
    enum : uint32_t {
        ButtonDown = 3,
        ButtonHeld = 2,
        ButtonUp = 4,
        EdgeLeft = 8,
        EdgeRight = 16,
        EdgeTop = 32,
        EdgeBottom = 64,
    };

    TTutorialCursor() = default;
    ~TTutorialCursor();
    TTutorialCursor(const TTutorialCursor&) = delete;
    TTutorialCursor& operator=(const TTutorialCursor&) = delete;

    // Switching on locks the controller's player input and starts from its
    // cursor position; switching off unlocks it. Either cancels an action.
    void SetActive(TWorldGuiController& controller, bool active);
    // Each cancels a running action first; null targets start nothing. A
    // button index other than 0, 1 or 2 starts nothing either. The targets
    // given become the cursor's.
    void MoveTo(TTutorialCursorTarget* target);
    void Click(TTutorialCursorTarget* target, int32_t button);
    void Drag(TTutorialCursorTarget* from, TTutorialCursorTarget* to, int32_t button);
    bool IsBusy() const { return mState >= Moving; }
    bool IsActive() const { return mState != Inactive; }
    // One frame.
    void Update(TWorldGuiController& controller);

    TState GetState() const { return TState(mState); }
    const TVector2& GetPosition() const { return mPosition; }

private:
    // Ends a running action: back to idle, targets deleted.
    void Cancel();
    void DeleteTargets();
    void Start(TState state, TTutorialCursorTarget* target, TTutorialCursorTarget* second, int32_t button);
    // Moves part of the way; true on arrival. Edge flags come back for a
    // world target the view must scroll to first.
    bool MoveTowards(const TWorldGuiController& controller, const TTutorialCursorTarget& target, uint32_t& edges);
    // The button flags of a click or drag this frame.
    uint32_t UpdatePress(const TWorldGuiController& controller, uint32_t& edges);

    uint8_t mState = Inactive;
    uint8_t mPhase = PhaseStarted;
    TTutorialCursorTarget* mTarget = nullptr;
    TTutorialCursorTarget* mSecondTarget = nullptr;
    TTime mPressTime{0};
    TVector2 mPosition{0.0f, 0.0f};
    uint32_t mButtonShift = 0;
};

TTutorialCursor& GetTutorialCursor();
