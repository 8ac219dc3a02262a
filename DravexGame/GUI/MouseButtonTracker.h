#pragma once
// Mouse-button trackers turn one button's edges into clicks, double clicks
// and drags. A release without a drag is a click; a release within 0.25 s of
// game time after the previous click is reported as a double click. A press
// that moves the game mouse more than 0.025 device units becomes a drag: the
// drag callback sees phase 1 when it begins, 0 while it goes on and 2 when
// the button comes up, and ends it by answering false.
#include "DravexGame/GUI/CursorRecord.h"
#include "TarnBase/General/Time.h"

#include <functional>

class TDragAction;
class TMouseState;
class TWorldGuiController;

class TMouseButtonTracker {
public:
    typedef std::function<void(TCursorRecord* current, bool isDoubleClick)> TClickCallback;
    typedef std::function<bool(TCursorRecord* press, TCursorRecord* current, int phase)> TDragCallback;
    enum : int { DragContinues = 0, DragBegins = 1, DragEnds = 2 };
    static constexpr float DoubleClickSeconds = 0.25f;
    static constexpr float DragDistance = 0.025f;

    explicit TMouseButtonTracker(int button);
    TMouseButtonTracker(const TMouseButtonTracker&) = delete;
    TMouseButtonTracker& operator=(const TMouseButtonTracker&) = delete;
    virtual ~TMouseButtonTracker() = default;

    virtual TCursorRecord* GetPressRecord() = 0;
    virtual TCursorRecord* GetCurrentRecord() = 0;
    virtual void OnPress() = 0;

    void SetClickCallback(TClickCallback callback) { mClick = std::move(callback); }
    void SetDragCallback(TDragCallback callback) { mDrag = std::move(callback); }
    // Back to the callbacks that do nothing; a drag in progress is dropped.
    void ResetCallbacks();
    // One frame of the button: from the mouse state when useMouseState,
    // otherwise the button is taken to stay as it was (no new edges).
    void Update(const TMouseState* state, bool useMouseState);
    // Only the edges, without looking at movement.
    void UpdateWithButton(bool down);
    void Reset();

    int GetButton() const { return mButton; }
    bool IsDragging() const { return mDragging; }
    bool IsPressed() const { return mPressed; }
    bool IsDoubleClickPending() const { return mDoubleClickPending; }

protected:
    void ApplyEdges(bool down);
    bool CallDrag(int phase);

    TClickCallback mClick;
    TDragCallback mDrag;
    int mButton;
    bool mDragging = false;
    bool mPressed = false;
    TTime mLastClickTime = TTime::Zero;
    bool mDoubleClickPending = false;
};

// A tracker of the world controller: the press record is the controller's
// cursor record at the press, the current record the controller's own.
class TWorldButtonTracker : public TMouseButtonTracker {
public:
    TWorldButtonTracker(int button, TWorldGuiController* controller)
        : TMouseButtonTracker(button), mController(controller) {}

    TCursorRecord* GetPressRecord() override { return &mPressRecord; }
    TCursorRecord* GetCurrentRecord() override;
    void OnPress() override;
    // Also forgets the drag and its action.
    void Reset();

    TDragAction* GetDragAction() const { return mDragAction; }
    void SetDragAction(TDragAction* action) { mDragAction = action; }

private:
    TWorldGuiController* mController;
    TCursorRecord mPressRecord;
    TDragAction* mDragAction = nullptr;
};
