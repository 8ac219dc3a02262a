/*
 * Runs the mode in which a click sends something to a target. StartEntityDispatch stores the
 * handler in the one shared state and pushes it; GetClickAction then offers a shared click action,
 * which reaches the handler through that state for cursor, update and click. Exit deletes the
 * handler.
 */
#include "DravexGame/GUI/EntityDispatchState.h"

#include "DravexGame/GUI/WorldGuiController.h"
#include "TarnBase/General/NameHash.h"

namespace {

class TDispatchAction : public TClickAction {
public:
    int GetCursor(int cursorIndex, const TImageSet* imageSet) override {
        TDispatchTarget* handler = GetEntityDispatchState().GetDispatchHandler();
        return handler ? handler->GetCursor(cursorIndex, const_cast<TImageSet*>(imageSet))
                       : TClickAction::GetCursor(cursorIndex, imageSet);
    }
    void Update(bool) override {
        if (TDispatchTarget* handler = GetEntityDispatchState().GetDispatchHandler()) handler->Update();
    }
    void Execute(TWorldGuiController* controller) override {
        TDispatchTarget* handler = GetEntityDispatchState().GetDispatchHandler();
        if (handler && handler->IsValid() && handler->CanTarget()) handler->OnClick();
        // OnClick may itself have changed the UI states, so the pop happens only while this state
        // is still on top; otherwise it would remove another one. A refused target also ends the
        // mode if the action is executed.
        if (controller && GetEntityDispatchState().IsTopState()) controller->PopUIState();
    }
};

TDispatchAction g_DispatchAction;

} // namespace

TEntityDispatchState::~TEntityDispatchState() { SetDispatchHandler(nullptr); }

uint32_t TEntityDispatchState::GetStateID() const { return StrToID("EntityDispatch"); }

void TEntityDispatchState::SetDispatchHandler(TDispatchTarget* handler) {
    // The member is replaced before the delete, so code run by the old handler's destructor does
    // not find a dying handler here.
    TDispatchTarget* old = mHandler;
    mHandler = handler;
    delete old;
}

TClickActionChoice TEntityDispatchState::GetClickAction(int button) {
    if (button == 1) return {&g_DispatchAction, mHandler && mHandler->IsValid() && mHandler->CanTarget()};
    if (button == 0) return {&GetPopStateAction(), true};
    return {nullptr, false};
}

void TEntityDispatchState::Exit(int) {
    if (TWorldGuiController* controller = GetGameGuiController()) controller->RemoveGhost();
    SetDispatchHandler(nullptr);
    ResetMouseButtonTrackers();
}

TEntityDispatchState& GetEntityDispatchState() {
    static TEntityDispatchState state;
    return state;
}

void StartEntityDispatch(TDispatchTarget* handler) {
    TEntityDispatchState& state = GetEntityDispatchState();
    TWorldGuiController* controller = GetGameGuiController();
    // Popping down to "Default" here, as the push would, lets a dispatch
    // still running destroy its own handler rather than the new one.
    if (controller) controller->PopToUIState(&GetDefaultUIState());
    state.SetDispatchHandler(handler);
    if (controller) controller->PushUIStateAbove(&state, &GetDefaultUIState());
}
