#pragma once
// The least of the player-interaction systems that the GUI controller and
// the UI states call until they are built: the UI states of the later
// modes and screens (placing, statistics, context menus, in-game screens,
// the world map). Each keeps what it is told so
// that tests can see it and script it.
#include <cstdint>
#include <string>
#include <vector>

class TUIState;

namespace InteractionPending {

// --- UI states of later modes ---
// The state that a screen request (a GUI user type) toggles; null until
// that state exists, and then the request changes nothing.
TUIState* GetStateForUserType(uint32_t userType);
void SetStateForUserType(uint32_t userType, TUIState* state);
// Hands the request's data to its state before the toggle.
void HandStateData(uint32_t userType, void* data);
struct THandedData {
    uint32_t UserType;
    void* Data;
};
const std::vector<THandedData>& GetHandedData();

// Every stand-in above back to its start.
void Reset();

} // namespace InteractionPending
