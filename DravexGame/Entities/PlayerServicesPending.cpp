/*
 * Holds the single cut-scene UI state, created on first call.
 */
#include "DravexGame/Entities/PlayerServicesPending.h"

TCutSceneUIState& GetCutSceneUIState() {
    static TCutSceneUIState state;
    return state;
}
