// The UI-state stack of the world controller and its Enter and Exit
// protocol. Each state left is told how it goes (popped, covered, or popped
// after being exposed in passing) and each state uncovered how it comes
// back (resumed, or exposed in passing on the way down).
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>

namespace {

// Every Enter and Exit of the protocol is written to the debug log.
void TellEnter(TUIState* state, int code) {
    TracewellDebugPrintf("UI state %08X Enter %d\n", unsigned(state->GetStateID()), code);
    state->Enter(code);
}

void TellExit(TUIState* state, int code) {
    TracewellDebugPrintf("UI state %08X Exit %d\n", unsigned(state->GetStateID()), code);
    state->Exit(code);
}

} // namespace

void TWorldGuiController::PushUIState(TUIState* state, int depth) {
    if (depth == -1) depth = static_cast<int>(mUIStates.size());
    while (static_cast<int>(mUIStates.size()) > depth) {
        TellExit(mUIStates.back(), TUIState::ExitPopped);
        mUIStates.pop_back();
        if (!mUIStates.empty()) TellEnter(mUIStates.back(), TUIState::EnterResumed);
    }
    if (!mUIStates.empty()) TellExit(mUIStates.back(), TUIState::ExitCovered);
    if (!state) return;
    mUIStates.push_back(state);
    TellEnter(state, TUIState::EnterPushed);
}

void TWorldGuiController::PushUIStateAbove(TUIState* state, TUIState* anchor) {
    // Popping down to an anchor that is not on the stack would empty it: a
    // screen opened from the bar while the main menu is over the level (the
    // default state popped for it) would leave no state under it, and no
    // screen would open again. The anchor is pushed first instead, as
    // leaving the menu pushes it.
    if (anchor && !mUIStates.empty() && std::find(mUIStates.begin(), mUIStates.end(), anchor) == mUIStates.end())
        PushUIState(anchor, -1);
    else if (anchor)
        PopToUIState(anchor);
    if (!mUIStates.empty()) TellExit(mUIStates.back(), TUIState::ExitCovered);
    if (!state) return;
    mUIStates.push_back(state);
    TellEnter(state, TUIState::EnterPushed);
}

// The bottom state stays: popping it would leave no state to take input.
void TWorldGuiController::PopUIState() {
    if (mUIStates.size() < 2) {
        TracewellDebugPrintf("PopUIState: the bottom UI state stays\n");
        return;
    }
    TellExit(mUIStates.back(), TUIState::ExitPopped);
    mUIStates.pop_back();
    TellEnter(mUIStates.back(), TUIState::EnterResumed);
}

void TWorldGuiController::PopToUIState(TUIState* target) {
    if (mUIStates.empty()) return;
    TUIState* first = mUIStates.back();
    while (mUIStates.back() != target) {
        TellExit(mUIStates.back(), mUIStates.back() == first ? TUIState::ExitPopped : TUIState::ExitPoppedAfterExposed);
        mUIStates.pop_back();
        if (mUIStates.empty()) return;
        TellEnter(mUIStates.back(),
                  mUIStates.back() == target ? TUIState::EnterResumed : TUIState::EnterExposedInPassing);
    }
}

TUIState* TWorldGuiController::GetUIState(int index) const {
    const int size = static_cast<int>(mUIStates.size());
    if (index == -1) index = size == 0 ? 0 : size - 1;
    if (index < 0 || index >= size) return nullptr;
    return mUIStates[static_cast<size_t>(index)];
}

bool TWorldGuiController::IsDefaultStateOnTop() const { return GetUIState(-1) == &GetDefaultUIState(); }
