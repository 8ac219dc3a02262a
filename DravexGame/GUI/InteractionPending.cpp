/*
 * Keeps a table of UI states by user type and a list of handed data in one static object, built at
 * first use. State pointers are stored without being deleted here.
 */
#include "DravexGame/GUI/InteractionPending.h"

#include <map>

namespace InteractionPending {

namespace {

struct TPendingState {
    std::map<uint32_t, TUIState*> States;
    std::vector<THandedData> Handed;
};

TPendingState& State() {
    static TPendingState state;
    return state;
}

} // namespace

TUIState* GetStateForUserType(uint32_t userType) {
    auto found = State().States.find(userType);
    return found == State().States.end() ? nullptr : found->second;
}
// A null state erases the entry, so the map holds no null pointers.
void SetStateForUserType(uint32_t userType, TUIState* state) {
    if (state)
        State().States[userType] = state;
    else
        State().States.erase(userType);
}
void HandStateData(uint32_t userType, void* data) { State().Handed.push_back({userType, data}); }
const std::vector<THandedData>& GetHandedData() { return State().Handed; }

// Also empties the list behind a reference from GetHandedData.
void Reset() { State() = TPendingState(); }

} // namespace InteractionPending
