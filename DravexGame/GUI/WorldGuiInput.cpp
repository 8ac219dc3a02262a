// The world controller's mouse and keyboard passes: the tutorial's click
// filter, the mouse-button trackers, the wheel and the top UI state's keys.
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnGUI/Framework/Control.h"

namespace {

constexpr uint32_t AnyButtonEvent = (1u << (5 * 3)) - 1; // five bits for each of three buttons

} // namespace

namespace {

// Clicks the filter refused that still pass: on the open leave-tutorial or
// no-pause box, and in a tutorial level on the main bar's options button,
// even while a voice-over plays; on the scripts' tutorial box only while
// none plays.
bool IsExemptFromClickFilter(TWorldGuiController* controller, TControl* control, bool speech) {
    auto* game = dynamic_cast<TGameGuiController*>(controller);
    if (!game || !control) return false;
    if (IsControlWithin(control, game->GetTutorialMessageBox())) return true;
    if (!speech && IsControlWithin(control, GetTutorialBox())) return true;
    MainInterfaceBarDialog* bar = game->GetMainInterfaceBar();
    if (!bar || !HasWorldGrid() || !GetWorldGrid().IsTutorialLevel()) return false;
    return IsControlWithin(control, bar->GetControlByHashedName(TResource::StrToID("OptionsButton")));
}

} // namespace

// A click on a control passes unless a voice-over plays or the tutorial's
// filter refuses the control; the tutorial's own boxes and the options
// button are exempt as above.
bool TWorldGuiController::PassesClickFilter() {
    TVector2 position = mMouseState.GetPosition();
    TControl* control = GetPointOver(position);
    const bool speech = GetGameAudio().IsSpeechPlaying();
    if (!speech && (!control || mFrontEndMode || (mAllowedControls.empty() && mBlockedControls.empty()) ||
                    IsControlAllowed(control)))
        return true;
    return IsExemptFromClickFilter(this, control, speech);
}

void TWorldGuiController::ProcessGuiMouse() {
    TTutorialCursor& cursor = GetTutorialCursor();
    if (cursor.IsActive()) {
        // The scripted cursor stands in for the player's mouse: its position
        // and its button flags, and the game mouse follows it.
        cursor.Update(*this);
        mMouseState.SetPosition(mCursorPosition);
        mMouseState.SetFlags(mMouseButtons);
        TVector2 device = mCursorPosition;
        if (TScreen::m_vScreenSize.x != 0.0f && TScreen::m_vScreenSize.y != 0.0f) ConvertScreenPosToDevice(&device);
        SetGameMousePosition(device);
    } else {
        mCursorPosition = mMouseState.GetPosition();
    }
    // Before the screen has a size there is no device position to take.
    TVector2 device(0.0f, 0.0f);
    if (TScreen::m_vScreenSize.x != 0.0f && TScreen::m_vScreenSize.y != 0.0f) {
        device = mMouseState.GetPosition();
        ConvertScreenPosToDevice(&device);
    }
    mCursorRecord.mDevicePos = device;

    if ((mMouseState.GetFlags() & AnyButtonEvent) != 0 && !PassesClickFilter()) {
        // Neither the GUI nor the world sees a refused click.
        mMouseState.SetFlags(0);
    }

    if (PreProcessGuiMouse() || GetModalFocus()) {
        for (TWorldButtonTracker* tracker : mTrackers)
            if (!mMouseState.ButtonDown(tracker->GetButton())) tracker->Reset();
        PostProcessGuiMouse();
        return;
    }

    bool allowed = true;
    if ((mInputLockCount > 0 || GetGameAudio().IsSpeechPlaying() || mFrontEndMode) && !GetTutorialCursor().IsActive())
        allowed = false;
    // A release in the world closes an open message box.
    if (allowed && (mMouseState.ButtonUp(TMouseState::LeftButton) || mMouseState.ButtonUp(TMouseState::RightButton)))
        SendUserMessage(UserCancel, nullptr);

    mTrackers[TMouseState::LeftButton]->Update(&mMouseState, allowed);
    mTrackers[TMouseState::MiddleButton]->Update(&mMouseState, allowed);
    mTrackers[TMouseState::RightButton]->Update(&mMouseState, allowed);

    if (IsInputEnabled() && !mFrontEndMode) {
        if (mMouseState.GetWheelUnits() > 0) mInputFlags |= InputWheelUp;
        if (mMouseState.GetWheelUnits() < 0) mInputFlags |= InputWheelDown;
    }
    PostProcessGuiMouse();
}

uint32_t TWorldGuiController::ProcessGuiKeyboard() {
    TUIState* top = GetUIState(-1);
    const bool shortcuts = top ? top->ProcessKeys(this) : true;
    if (!mKeyFocus && mShortcutsEnabled && IsInputEnabled()) {
        if (WasGameShortcutPressed(GS_ShowTooltip)) ShowToolTip();
        if (shortcuts && mKeyboardBuffer) GetShortcutManager().ProcessKeys(*mKeyboardBuffer);
    }
    return TConsoleGuiController::ProcessGuiKeyboard();
}

bool TWorldGuiController::KeyWentDown(int key) const {
    const TKeyboard* keyboard = mKeyboardBuffer ? mKeyboardBuffer->GetKeyboard() : nullptr;
    return keyboard && TKeyboard::Valid(key) && keyboard->IsKeyDown(key) && !mKeyHeld[key];
}

void TWorldGuiController::RememberKeys() {
    const TKeyboard* keyboard = mKeyboardBuffer ? mKeyboardBuffer->GetKeyboard() : nullptr;
    for (int key = 0; key < TKeyboard::NumKeys; ++key) mKeyHeld[key] = keyboard && keyboard->IsKeyDown(key);
}
