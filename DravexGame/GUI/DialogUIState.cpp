#include "DravexGame/GUI/DialogUIState.h"

#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTimer.h"

namespace {

TDialogUIStateHooks gHooks;

TGameGuiController* GameController() { return dynamic_cast<TGameGuiController*>(GetGameGuiController()); }

void ShowHudParts(bool show) {
    if (gHooks.SetHenchmanPaneSuppressed) gHooks.SetHenchmanPaneSuppressed(!show);
    if (gHooks.SetHintVideoAlertsHidden) gHooks.SetHintVideoAlertsHidden(!show);
    if (gHooks.SetCountdownAndLaunchHidden) gHooks.SetCountdownAndLaunchHidden(!show);
    if (show) {
        if (gHooks.ShowNewAlertPopup) gHooks.ShowNewAlertPopup();
    } else if (gHooks.HideNewAlertPopup) {
        gHooks.HideNewAlertPopup();
    }
}

} // namespace

void SetDialogUIStateHooks(const TDialogUIStateHooks& hooks) { gHooks = hooks; }
const TDialogUIStateHooks& GetDialogUIStateHooks() { return gHooks; }

void TDialogUIState::Enter(int) {
    if (mPauseGame) GetGameTimer().GamePause();
    ShowHudParts(false);
    if (mDialog) mDialog->Slide(false);
}

void TDialogUIState::Exit(int) {
    if (mDialog) mDialog->Slide(true);
    ShowHudParts(true);
    if (mPauseGame) GetGameTimer().GameUnpause();
    if (TGameGuiController* controller = GameController()) controller->SetViewMode(TGameGuiController::ViewWorld);
    ResetMouseButtonTrackers();
}

void TDialogUIState::Update() {
    TGameGuiController* controller = GameController();
    if (!mDialog || !controller) return;
    if (mDialog->GetSlideState() == SlidingDialog::SlideOpen &&
        controller->GetViewMode() == TGameGuiController::ViewWorld)
        controller->SetViewMode(TGameGuiController::ViewNone);
}
