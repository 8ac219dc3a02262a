#include "DravexGame/GUI/DialogsPending.h"
#include "DravexGame/GUI/PresentationPending.h"

#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/TrapEffectsPending.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_ABSTRACT_CLASS_ID(TMovieWindowDialog)
IMPLEMENT_CLASS_DERIVATION_1(TMovieWindowDialog, TDynamicTask, "DravexGame/GUI/DialogsPending.h")

std::vector<bool>& GetObjectiveFeedbackCalls() {
    static std::vector<bool> calls;
    return calls;
}

void SetObjectiveFeedbackVisible(bool subObjective) { GetObjectiveFeedbackCalls().push_back(subObjective); }

std::vector<TGameEndingState>& GetPushedGameEndingStates() {
    static std::vector<TGameEndingState> states;
    return states;
}

void PushGameEndingState(TWorldGuiController* controller, int32_t mode, float countdown) {
    GetPushedGameEndingStates().push_back({controller, mode, countdown});
}

void ResetObjectiveDialogsPending() {
    GetObjectiveFeedbackCalls().clear();
    GetPushedGameEndingStates().clear();
}

TScriptGui& GetScriptGui() {
    static TScriptGui gui;
    return gui;
}

void ResetScriptGui() { GetScriptGui() = TScriptGui(); }

void CentreContextMenu() {
    TScriptGui& gui = GetScriptGui();
    if (gui.mTopUIState != "BlueprintContextMenu" && gui.mTopUIState != "ObjectContextMenu" &&
        gui.mTopUIState != "CharacterContextMenu")
        return;
    gui.mTopPanelPosition = TVector2(512.0f - gui.mTopPanelSize.x / 2.0f, 384.0f - gui.mTopPanelSize.y / 2.0f);
}

void ResetInGameInterface() {
    ++GetScriptGui().mInterfaceResets;
    CloseAllTutorialPopUps();
}

TScriptGuiHighlight* FindGuiHighlight(int32_t dialog, int32_t control) {
    for (TScriptGuiHighlight& highlight : GetScriptGui().mHighlights)
        if (highlight.mDialog == dialog && highlight.mControl == control && !highlight.mFinished) return &highlight;
    return nullptr;
}

void AddGuiHighlight(int32_t dialog, int32_t control, bool indicateClick) {
    GetScriptGui().mHighlights.push_back({dialog, control, indicateClick, false});
}

// Bit 0 of the type keeps the box from taking the modal focus; bit 1 puts
// it at the top right corner, else bit 2 at the top left, else it is
// centred.
void ShowScriptedMessageBox(int32_t message, int32_t yes, int32_t no, int32_t cancel, int32_t dialogType,
                            int32_t title) {
    TScriptGui& gui = GetScriptGui();
    TScriptedMessageBox box;
    box.mMessage = message;
    box.mTitle = title;
    box.mDialogType = dialogType;
    box.mModal = (dialogType & 1) == 0;
    const int32_t none = int32_t(TResource::StrToID("MB_NONE"));
    const int32_t captions[3] = {yes, no, cancel};
    for (int i = 0; i < 3; ++i) {
        box.mCaptions[i] = captions[i];
        box.mShown[i] = captions[i] != none;
    }
    if (box.mShown[0]) {
        box.mYesHighlight = int32_t(gui.mHighlights.size());
        AddGuiHighlight(0, 0, true);
    }
    if (dialogType & 2) {
        box.mAlignment = TVector2(1.0f, 0.0f);
        box.mPosition = TVector2(-gui.mBoxSize.x, 0.0f);
    } else if (dialogType & 4) {
        box.mAlignment = TVector2(0.0f, 0.0f);
        box.mPosition = TVector2(0.0f, 0.0f);
    } else {
        box.mAlignment = TVector2(0.5f, 0.5f);
        box.mPosition = TVector2(-gui.mBoxSize.x / 2.0f, -gui.mBoxSize.y / 2.0f);
    }
    gui.mBox = box;
    gui.mBoxOpen = true;
    ++gui.mBoxesShown;
}

bool IsScriptedMessageBoxOpen() { return GetScriptGui().mBoxOpen; }

bool PressScriptedMessageBoxButton(int32_t button) {
    static const char* const kEvents[3] = {"EVENT_MB_YES", "EVENT_MB_NO", "EVENT_MB_CANCEL"};
    TScriptGui& gui = GetScriptGui();
    if (!gui.mBoxOpen || button < 0 || button > 2 || !gui.mBox.mShown[button]) return false;
    PostGameEvent(TGameEvent(TEventID(kEvents[button])));
    return true;
}

void CloseScriptedMessageBox() {
    TScriptGui& gui = GetScriptGui();
    if (gui.mBox.mYesHighlight >= 0) gui.mHighlights[size_t(gui.mBox.mYesHighlight)].mFinished = true;
    gui.mBox = TScriptedMessageBox();
    gui.mBoxOpen = false;
}

void AddTutorialPopUp(TControl* control, int32_t message) {
    GetScriptGui().mPopUps.push_back({control, message, "TutorialPopUp.csb"});
}

void CloseAllTutorialPopUps() { GetScriptGui().mPopUps.clear(); }

void AddHintVideoAlert(uint32_t id) { GetScriptGui().mHintVideoAlerts.push_back(id); }
