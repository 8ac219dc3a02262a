/*
 * Runs a sliding dialog as a UI state. Enter pauses the game if asked, hides the HUD parts through
 * the registered hooks and slides the dialog in; Exit undoes these steps in reverse order. In
 * between, Update turns the world view off once the slide has finished, and Exit turns it on
 * again. The hooks are one shared copy, so a change made after registering needs another
 * SetDialogUIStateHooks call.
 */
#include "DravexGame/GUI/DialogUIState.h"

#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "Platform/Tracewell/Tracewell.h"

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

void TraceScreenMode(const char* name, bool entered, int code) {
    if (entered && code == TUIState::EnterPushed)
        TracewellDebugPrintf("Screen %s opened\n", name);
    else if (!entered && code != TUIState::ExitCovered)
        TracewellDebugPrintf("Screen %s closed\n", name);
}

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
    // Done whether or not Update ever turned the view off, so leaving in mid-slide also ends with
    // the world drawn.
    if (TGameGuiController* controller = GameController()) controller->SetViewMode(TGameGuiController::ViewWorld);
    ResetMouseButtonTrackers();
}

void TDialogUIState::Update() {
    TGameGuiController* controller = GameController();
    if (!mDialog || !controller) return;
    // Until the slide is complete the world still shows around the dialog. Testing for ViewWorld
    // leaves other view modes alone.
    if (mDialog->GetSlideState() == SlidingDialog::SlideOpen &&
        controller->GetViewMode() == TGameGuiController::ViewWorld)
        controller->SetViewMode(TGameGuiController::ViewNone);
}
