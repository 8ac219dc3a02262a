// The controller's input passes: mouse, keyboard and gamepad, run once a
// frame on the current controller after its mouse state has been filled.
#include "TarnGUI/Framework/GuiController.h"

#include "Middleware/TarnInput/Gamepad.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/KeyboardShortcuts.h"

namespace {

// A stick pointing within about 37 degrees of an axis counts as that
// direction, however far it is pushed.
constexpr float StickDirectionThreshold = 0.8f;

int NowMilliSeconds() { return GetGlobalTime().GetTime().GetIntMilliSeconds(); }

// The direction a stick (or a held direction button) points in, or -1.
int PadDirection(const TGamepad& pad, TGamepad::TPadStick stick) {
    TVector2 unit = pad.StickDirection(stick);
    unit.Norm();
    if (unit.x > StickDirectionThreshold || pad.ButtonDown(TGamepad::PAD_RIGHT)) return TGamepad::PAD_RIGHT;
    if (unit.x < -StickDirectionThreshold || pad.ButtonDown(TGamepad::PAD_LEFT)) return TGamepad::PAD_LEFT;
    if (unit.y > StickDirectionThreshold || pad.ButtonDown(TGamepad::PAD_UP)) return TGamepad::PAD_UP;
    if (unit.y < -StickDirectionThreshold || pad.ButtonDown(TGamepad::PAD_DOWN)) return TGamepad::PAD_DOWN;
    return -1;
}

} // namespace

// Mouse -----------------------------------------------------------------------

void TGuiController::ProcessGuiMouse() {
    PreProcessGuiMouse();
    PostProcessGuiMouse();
}

bool TGuiController::PreProcessGuiMouse() {
    bool taken = true;
    TVector2 position = mMouseState.GetPosition();
    const int captureButton = mMouseState.mVirtualMouseButton;

    if (TControl* captor = mMouseState.mVirtualMouseControl) {
        // The capture lasts while the button is clicked or held.
        if (!mMouseState.ButtonClick(captureButton) && !mMouseState.ButtonDown(captureButton)) {
            captor->VirtualMouseUp(captureButton);
            mMouseState.mVirtualMouseControl = nullptr;
        }
    } else {
        taken = ProcessMouseControl();
        if (!taken) {
            // Nothing under the cursor took the click: the button's focus,
            // if any, gets it wherever the cursor is.
            static constexpr int Buttons[] = {TMouseState::LeftButton, TMouseState::RightButton,
                                              TMouseState::MiddleButton};
            for (int button : Buttons) {
                if (!mMouseState.ButtonClick(button) || !mMouseButtonFocus[button]) continue;
                taken = mMouseButtonFocus[button]->MouseButton(position);
                break;
            }
        }
    }

    // A capture may have been taken during this frame's hit.
    if (TControl* captor = mMouseState.mVirtualMouseControl) {
        captor->VirtualMouseDown(mMouseState.mVirtualMouseButton);
        taken = true;
    }

    if (mMouseState.WheelMoved() && !mMouseState.GetDoneWheel()) {
        TGuiWheelScrollMessage wheel(mScrollFocus, mMouseState.WheelMovedUp(), mMouseState.GetWheelUnits());
        if (mScrollFocus)
            mScrollFocus->EventHandler(&wheel);
        else
            EventHandler(&wheel);
    }
    return taken;
}

TControl* TGuiController::HitTestMouse(TVector2& position) {
    return mModalFocus ? mModalFocus->GetPointOver(position) : GetPointOver(position);
}

bool TGuiController::ProcessMouseControl() {
    TVector2 position = mMouseState.GetPosition();
    TControl* hit = HitTestMouse(position);
    const bool taken = hit ? hit->MouseButton(position) : false;

    if (hit != mUnderMouse) {
        if (mUnderMouse) {
            TGuiMouseLeaveMessage leave(mUnderMouse);
            mUnderMouse->EventHandler(&leave);
        }
        // Again: taking the mouse may have changed the tree.
        position = mMouseState.GetPosition();
        mUnderMouse = HitTestMouse(position);
        if (mUnderMouse) {
            TGuiMouseEnterMessage enter(mUnderMouse);
            mUnderMouse->EventHandler(&enter);
        }
    }

    const int now = NowMilliSeconds();
    if (IsToolTipShowing()) UpdateToolTip();
    const TVector2& pos = mMouseState.GetPosition();
    const TVector2& prev = mMouseState.GetPrevPosition();
    if (pos.x != prev.x || pos.y != prev.y || mMouseState.GetFlags() != 0) mLastActivityTime = now;
    // One tooltip per rest: the pointer must move or click before another.
    if (mToolTipsEnabled && mLastToolTipTime < mLastActivityTime && now > mLastActivityTime + mToolTipDelay &&
        !IsToolTipShowing()) {
        ShowToolTip();
        mLastToolTipTime = now;
    }
    return taken;
}

void TGuiController::PostProcessGuiMouse() {
    if (mMouseState.GetClaimModal())
        ClaimModalFocus(mMouseState.GetModal());
    else if (mMouseState.GetRelinquishModal())
        ReleaseModalFocus(mMouseState.GetModal());

    if (TControl* request = mMouseState.mKeyFocusRequest; request && request != mKeyFocus)
        SwitchKeyFocus(mKeyFocus, request);
    if (TControl* request = mMouseState.mScrollFocusRequest; request && request != mScrollFocus)
        SwitchScrollFocus(mScrollFocus, request);
}

// Keyboard --------------------------------------------------------------------

void TGuiController::ActivateCurrentShortcut(int key, bool pressed, uint32_t modifierState) {
    if (!mShortcutBanks) return;
    // A bank slot that was never loaded holds no table.
    TKeyboardShortcuts* table = GetCurrentShortcutBank();
    if (!table) return;
    TKeyboardEvent event;
    event.mKey = key;
    event.mPressed = pressed;
    table->ActivateShortcut(event, static_cast<int>(modifierState));
}

uint32_t TGuiController::ProcessGuiKeyboard() {
    TWindowSystem& windows = GetWindowSystem();
    if (mKeyFocus && mKeyboardBuffer) {
        mKeyboardBuffer->GetBufferedInput();
        mKeyboardBuffer->SetModifierState();
        for (TKey key = mKeyboardBuffer->ReadKey(); key != 0; key = mKeyboardBuffer->ReadKey()) {
            bool passOn = true;
            if (mKeyFocus) {
                TGuiKeyMessage message(mKeyFocus, mKeyboardBuffer, key);
                passOn = mKeyFocus->EventHandler(&message);
            }
            if (passOn) ActivateCurrentShortcut(key, true, mKeyboardBuffer->GetModifierState());
        }
        TWindowSystem::TKeyMessage typed;
        while (mKeyFocus && windows.DequeueKeyMessage(typed)) {
            TGuiTextKeyMessage message(mKeyFocus, typed.GetKey(), typed.IsVKey());
            mKeyFocus->EventHandler(&message);
        }
    } else if (!mKeyFocus && mShortcutBanks && mKeyboardEvents) {
        // Without a focus the tables see releases too.
        mKeyboardEvents->GetEventInput();
        for (int i = 0; i < mKeyboardEvents->GetNumEvents(); ++i) {
            const TKeyboardEvent& event = mKeyboardEvents->GetEvent(i);
            ActivateCurrentShortcut(event.mKey, event.mPressed, mKeyboardEvents->GetModifierState());
        }
    }
    // Typed keys nobody took are dropped.
    windows.FlushKeyMessages();
    return 0;
}

// Gamepads --------------------------------------------------------------------

void TGuiController::SendGamepadMessage(int button) {
    TGuiGamepadMessage message(mGamepadFocus, static_cast<TGamepad::TPadButton>(button));
    mGamepadFocus->EventHandler(&message);
}

void TGuiController::ProcessGuiGamepad() {
    TGamepadManager& pads = TGamepadManager::Get();
    for (int p = 0; p < pads.GetNumGamepads(); ++p) {
        TGamepad* pad = pads.GetGamepad(p);
        for (int button = 0; button < TGamepad::NumButtons; ++button) {
            // A handler may give the focus away; with none, nothing is sent.
            if (!mGamepadFocus) return;
            if (!pad->ButtonPressed(static_cast<TGamepad::TPadButton>(button))) continue;
            SendGamepadMessage(button);
            if (button <= TGamepad::PAD_RIGHT) {
                mLastGamepadDirection = button;
                mLastGamepadMessageTime = GetGlobalTime().GetTime();
            }
        }
        // A held direction repeats while more than the interval has passed.
        if (!mGamepadFocus) return;
        const TTime now = GetGlobalTime().GetTime();
        if (!(now - mLastGamepadMessageTime > mGamepadRepeatInterval)) continue;
        for (int stick = 0; stick < TGamepad::NumSticks; ++stick) {
            const int direction = PadDirection(*pad, static_cast<TGamepad::TPadStick>(stick));
            if (direction < 0) continue;
            mLastGamepadDirection = direction;
            SendGamepadMessage(direction);
            mLastGamepadMessageTime = now;
            break;
        }
    }
}
