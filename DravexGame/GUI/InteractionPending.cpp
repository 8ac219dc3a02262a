#include "DravexGame/GUI/InteractionPending.h"

#include "TarnBase/General/NameHash.h"

#include <map>

namespace InteractionPending {

namespace {

struct TShortcutState {
    bool Held = false;
    bool Down = false;
};

struct TPendingState {
    std::map<uint32_t, TShortcutState> Shortcuts;
    std::map<uint32_t, bool> DisabledCategories;
    int ShortcutPasses = 0;
    int LeaveTutorialQuestions = 0;
    std::map<uint32_t, TUIState*> States;
    std::vector<THandedData> Handed;
    int CreditsShown = 0;
};

TPendingState& State() {
    static TPendingState state;
    return state;
}

uint32_t Key(const char* name) { return StrToID(name ? name : ""); }

} // namespace

bool IsShortcutHeld(const char* name) {
    auto found = State().Shortcuts.find(Key(name));
    return found != State().Shortcuts.end() && found->second.Held;
}
bool IsShortcutDown(const char* name) {
    auto found = State().Shortcuts.find(Key(name));
    return found != State().Shortcuts.end() && found->second.Down;
}
void SetShortcutState(const char* name, bool held, bool down) { State().Shortcuts[Key(name)] = {held, down}; }
void ProcessShortcutKeys(TKeyboardBuffer*) { ++State().ShortcutPasses; }
int GetShortcutPassCount() { return State().ShortcutPasses; }
void SetShortcutCategoryEnabled(const char* category, bool enabled) {
    State().DisabledCategories[Key(category)] = !enabled;
}
bool IsShortcutCategoryEnabled(const char* category) {
    auto found = State().DisabledCategories.find(Key(category));
    return found == State().DisabledCategories.end() || !found->second;
}

void AskLeaveTutorial() { ++State().LeaveTutorialQuestions; }
int GetLeaveTutorialQuestions() { return State().LeaveTutorialQuestions; }

TUIState* GetStateForUserType(uint32_t userType) {
    auto found = State().States.find(userType);
    return found == State().States.end() ? nullptr : found->second;
}
void SetStateForUserType(uint32_t userType, TUIState* state) {
    if (state)
        State().States[userType] = state;
    else
        State().States.erase(userType);
}
void HandStateData(uint32_t userType, void* data) { State().Handed.push_back({userType, data}); }
const std::vector<THandedData>& GetHandedData() { return State().Handed; }

void ShowCreditsOfFinishedGame() { ++State().CreditsShown; }
int GetCreditsShown() { return State().CreditsShown; }

void Reset() { State() = TPendingState(); }

} // namespace InteractionPending
