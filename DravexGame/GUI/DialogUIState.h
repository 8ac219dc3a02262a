#pragma once
// TDialogUIState: a sliding in-game dialog shown as a mode. Entering slides
// the dialog in (and pauses the game when asked), hides the HUD's pop-ups
// while it is up; leaving slides it out and brings them back. While the
// dialog is fully open the 3D world behind it is not drawn.
#include "DravexGame/GUI/UIState.h"

class SlidingDialog;

// The parts of the HUD that a dialog mode hides and shows again. The HUD
// registers its own; a part left null is not touched.
struct TDialogUIStateHooks {
    void (*SetHenchmanPaneSuppressed)(bool suppressed) = nullptr;
    void (*SetHintVideoAlertsHidden)(bool hidden) = nullptr;
    // The hide requests of the countdown and launch dialogs.
    void (*SetCountdownAndLaunchHidden)(bool hidden) = nullptr;
    void (*HideNewAlertPopup)() = nullptr;
    // Called on leaving; the pop-up shows itself only when its first pane
    // exists.
    void (*ShowNewAlertPopup)() = nullptr;
};
void SetDialogUIStateHooks(const TDialogUIStateHooks& hooks);
const TDialogUIStateHooks& GetDialogUIStateHooks();

// Logs a screen mode opened (pushed) or closed (popped, not covered), so
// that a run's log shows each visit.
void TraceScreenMode(const char* name, bool entered, int code);

class TDialogUIState : public TUIState {
public:
    explicit TDialogUIState(bool pauseGame) : mPauseGame(pauseGame) {}

    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    bool AllowsSaving() const override { return false; }

    void SetDialog(SlidingDialog* dialog) { mDialog = dialog; }
    SlidingDialog* GetDialog() const { return mDialog; }
    bool PausesGame() const { return mPauseGame; }

protected:
    bool mPauseGame;
    SlidingDialog* mDialog = nullptr;
};
