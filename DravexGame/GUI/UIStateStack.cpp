// The UI-state stack of the world controller and its Enter and Exit
// protocol. Each state left is told how it goes (popped, covered, or popped
// after being exposed in passing) and each state uncovered how it comes
// back (resumed, or exposed in passing on the way down).
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"

void TWorldGuiController::PushUIState(TUIState* state, int depth) {
    if (depth == -1) depth = static_cast<int>(mUIStates.size());
    while (static_cast<int>(mUIStates.size()) > depth) {
        mUIStates.back()->Exit(TUIState::ExitPopped);
        mUIStates.pop_back();
        if (!mUIStates.empty()) mUIStates.back()->Enter(TUIState::EnterResumed);
    }
    if (!mUIStates.empty()) mUIStates.back()->Exit(TUIState::ExitCovered);
    if (!state) return;
    mUIStates.push_back(state);
    state->Enter(TUIState::EnterPushed);
}

void TWorldGuiController::PushUIStateAbove(TUIState* state, TUIState* anchor) {
    if (anchor) PopToUIState(anchor);
    if (!mUIStates.empty()) mUIStates.back()->Exit(TUIState::ExitCovered);
    if (!state) return;
    mUIStates.push_back(state);
    state->Enter(TUIState::EnterPushed);
}

// The bottom state stays: popping it would leave no state to take input.
void TWorldGuiController::PopUIState() {
    if (mUIStates.size() < 2) return;
    mUIStates.back()->Exit(TUIState::ExitPopped);
    mUIStates.pop_back();
    mUIStates.back()->Enter(TUIState::EnterResumed);
}

void TWorldGuiController::PopToUIState(TUIState* target) {
    if (mUIStates.empty()) return;
    TUIState* first = mUIStates.back();
    while (mUIStates.back() != target) {
        mUIStates.back()->Exit(mUIStates.back() == first ? TUIState::ExitPopped : TUIState::ExitPoppedAfterExposed);
        mUIStates.pop_back();
        if (mUIStates.empty()) return;
        mUIStates.back()->Enter(mUIStates.back() == target ? TUIState::EnterResumed : TUIState::EnterExposedInPassing);
    }
}

TUIState* TWorldGuiController::GetUIState(int index) const {
    const int size = static_cast<int>(mUIStates.size());
    if (index == -1) index = size == 0 ? 0 : size - 1;
    if (index < 0 || index >= size) return nullptr;
    return mUIStates[static_cast<size_t>(index)];
}

bool TWorldGuiController::IsDefaultStateOnTop() const { return GetUIState(-1) == &GetDefaultUIState(); }
