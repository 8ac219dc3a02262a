#pragma once
// The least of the cut-scene state that scripts push until the cut-scene
// screen is built.
#include "DravexGame/GUI/UIState.h"

// The cut-scene state, shown in the "CutSceneDialog" and playing full-screen
// videos; it has no name of its own.
class TCutSceneUIState : public TUIState {
public:
    bool AllowsSaving() const override { return false; }
};
TCutSceneUIState& GetCutSceneUIState();
