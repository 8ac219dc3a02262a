/*
 * Keeps one pending targeting object and a list of pushed state names, both in function-local
 * statics, so that setting, clicking and closing share the same object.
 */
#include "DravexGame/GUI/EntityDispatchPending.h"

namespace {

TDispatchTarget*& Target() {
    static TDispatchTarget* target = nullptr;
    return target;
}

} // namespace

void SetEntityDispatchTarget(TDispatchTarget* target) {
    // The new target is stored before the old one is deleted, so a destructor that asks for the
    // target sees the new one.
    TDispatchTarget* old = Target();
    Target() = target;
    delete old;
}

TDispatchTarget* GetEntityDispatchTarget() { return Target(); }

bool ClickEntityDispatch() {
    TDispatchTarget* target = Target();
    bool clicked = target && target->IsValid() && target->CanTarget();
    if (clicked) target->OnClick();
    CloseEntityDispatch();
    return clicked;
}

void CloseEntityDispatch() { SetEntityDispatchTarget(nullptr); }

void PushUIStateAbove(const char* state, const char* below) {
    GetPushedUIStates().push_back(std::string(state) + " above " + below);
}

std::vector<std::string>& GetPushedUIStates() {
    static std::vector<std::string> states;
    return states;
}
