/*
 * Turns one button's edges and the cursor's movement into click and drag callbacks. Update handles
 * the edges first, then lets the double-click window expire, then looks at movement;
 * UpdateWithButton does the edges alone. Derived trackers supply the two cursor records, and
 * OnPress is their moment to store the press.
 */
#include "DravexGame/GUI/MouseButtonTracker.h"

#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnGUI/Framework/MouseState.h"

namespace {

void NoClick(TCursorRecord*, bool) {}
bool NoDrag(TCursorRecord*, TCursorRecord*, int) { return false; }

const TTime DoubleClickWindow = TTime::MakeMilliSecondsFromInt(250);

} // namespace

TMouseButtonTracker::TMouseButtonTracker(int button) : mClick(NoClick), mDrag(NoDrag), mButton(button) {}

void TMouseButtonTracker::ResetCallbacks() {
    mClick = NoClick;
    mDrag = NoDrag;
    mDragging = false;
}

void TMouseButtonTracker::Reset() {
    mPressed = false;
    mDoubleClickPending = false;
}

bool TMouseButtonTracker::CallDrag(int phase) {
    return mDrag ? mDrag(GetPressRecord(), GetCurrentRecord(), phase) : false;
}

void TMouseButtonTracker::ApplyEdges(bool down) {
    if (down && !mPressed) {
        mDragging = false;
        mPressed = true;
        OnPress();
    } else if (!down && mPressed) {
        mPressed = false;
        if (mDragging) {
            CallDrag(DragEnds);
            mDragging = false;
        } else {
            // The flag still describes the previous click and is set only afterwards, so two quick
            // clicks report false, then true.
            if (mClick) mClick(GetCurrentRecord(), mDoubleClickPending);
            mDoubleClickPending = true;
            mLastClickTime = GetGameTimer().GetFrameTime();
        }
    }
}

void TMouseButtonTracker::UpdateWithButton(bool down) { ApplyEdges(down); }

void TMouseButtonTracker::Update(const TMouseState* state, bool useMouseState) {
    const bool down = useMouseState && state ? state->ButtonDown(mButton) : mPressed;
    ApplyEdges(down);

    // The double-click window runs on game time: it stands still while the
    // game is paused.
    if (mDoubleClickPending && !(GetGameTimer().GetFrameTime() - mLastClickTime < DoubleClickWindow))
        mDoubleClickPending = false;

    const bool moved = state && !(state->GetPosition() == state->GetPrevPosition());
    if (!moved) {
        if (mDragging) mDragging = CallDrag(DragContinues);
        return;
    }
    if (!mPressed || !mDrag) return;
    int phase = DragContinues;
    if (!mDragging) {
        // The distance must exceed 0.025: a move of 0.020 stays a click.
        mDragging = TVector2::GetDist(GetCurrentRecord()->mDevicePos, GetPressRecord()->mDevicePos) > DragDistance;
        phase = DragBegins;
    }
    if (mDragging) {
        const bool goesOn = CallDrag(phase);
        // A refusal also clears mPressed, so a button still held counts as a new press, with a new
        // press record, when it is next read.
        mPressed = goesOn;
        mDragging = goesOn;
    }
}

TCursorRecord* TWorldButtonTracker::GetCurrentRecord() { return &mController->GetCursorRecord(); }

void TWorldButtonTracker::OnPress() { mPressRecord = mController->GetCursorRecord(); }

// This hides the base's Reset, which is not virtual: a call through TMouseButtonTracker runs the
// base version. A pending double click survives here.
void TWorldButtonTracker::Reset() {
    mPressed = false;
    mDragging = false;
    mDragAction = nullptr;
}
