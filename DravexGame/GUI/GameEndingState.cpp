#include "DravexGame/GUI/GameEndingState.h"

#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/WorldGuiController.h"

void PushGameEndingState(TWorldGuiController* controller, int32_t mode, float seconds) {
    if (!controller) return;
    TExitScreenUIState& state = GetExitScreenUIState();
    // Entering sets the screen's own time; the ending's wait replaces it.
    controller->PushUIState(&state, -1);
    state.SetMode(mode);
    state.SetDuration(seconds);
}
