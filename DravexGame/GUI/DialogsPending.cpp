/*
 * Keeps two process-wide records, the pushed game-ending states and the script GUI's hint-video
 * alerts; each grows by appending and has its own reset.
 */
#include "DravexGame/GUI/DialogsPending.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/PresentationPending.h"

#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/TrapEffectsPending.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ABSTRACT_CLASS_ID(TMovieWindowDialog)
IMPLEMENT_CLASS_DERIVATION_1(TMovieWindowDialog, TDynamicTask, "DravexGame/GUI/DialogsPending.h")

std::vector<TGameEndingState>& GetPushedGameEndingStates() {
    // Built on the first call and shared by all callers; a later push may reallocate, so keep no
    // pointers to elements.
    static std::vector<TGameEndingState> states;
    return states;
}

void PushGameEndingState(TWorldGuiController* controller, int32_t mode, float countdown) {
    GetPushedGameEndingStates().push_back({controller, mode, countdown});
}

void ResetObjectiveDialogsPending() { GetPushedGameEndingStates().clear(); }

TScriptGui& GetScriptGui() {
    static TScriptGui gui;
    return gui;
}

// Assigns over the same object, so references from GetScriptGui stay valid.
void ResetScriptGui() { GetScriptGui() = TScriptGui(); }

// Repeated ids are kept, in call order.
void AddHintVideoAlert(uint32_t id) { GetScriptGui().mHintVideoAlerts.push_back(id); }
