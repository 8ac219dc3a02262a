/*
 * Runs whole screens of controls. TControllerArray keeps the controllers and drives one current
 * controller per frame: it fills the mouse state, lets the controller turn mouse, keyboard and
 * gamepad input into messages, and then updates it. TController is the root of its control tree,
 * so focus requests and Terminating messages climb to it, and it keeps the focus holders, the
 * hovered control, the modal control and the drag. Each controller has its own mouse state, light
 * and sprite factory.
 */
#include "TarnGUI/tngui/Controller.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "Middleware/TarnInput/Gamepad.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnBase/General/WindowSystem.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/SpriteFactory.h"

namespace tngui {

namespace {

// Both axes are tested against this, so a stick at (0.7, 0.7) points nowhere.
constexpr float kStickThreshold = 0.8f;
constexpr int kDeviceCallbackKind = 2;

int NowMillis() { return GetGlobalTime().GetTime().GetIntMilliSeconds(); }

// The clicked and down bits of a GUI button.
uint32_t HeldBits(int button) {
    return old::TMouseState::ButtonBit(button, old::TMouseState::BitClick | old::TMouseState::BitDown);
}

// The direction a stick or a held direction button points in, or -1.
int StickDirection(const TGamepad& pad, TGamepad::TPadStick stick) {
    TVector2 d = pad.StickDirection(stick);
    // Sideways is tested before up and down, so (0.85, 0.85) counts as right. A held direction
    // button counts as well, whichever stick is asked about.
    if (d.x > kStickThreshold || pad.ButtonDown(TGamepad::PAD_RIGHT)) return TGamepad::PAD_RIGHT;
    if (d.x < -kStickThreshold || pad.ButtonDown(TGamepad::PAD_LEFT)) return TGamepad::PAD_LEFT;
    if (d.y > kStickThreshold || pad.ButtonDown(TGamepad::PAD_UP)) return TGamepad::PAD_UP;
    if (d.y < -kStickThreshold || pad.ButtonDown(TGamepad::PAD_DOWN)) return TGamepad::PAD_DOWN;
    return -1;
}

} // namespace

TController::TController()
    : mSpriteFactory(new TSpriteFactory(TSpriteFactory::GuiCapacity)), mLighting(new TLightData),
      mMouseState(new old::TMouseState) {
    SetPosition(0.0f, 0.0f, 100.0f);
}

TController::~TController() {
    // Compared before the delete; if this was the active lighting, the global pointer is cleared
    // so that it does not outlive the object.
    bool active = TLightingBase::ms_pActiveLighting == mLighting;
    delete mLighting;
    if (active) TLightingBase::SetLighting(nullptr);
    mSpriteFactory->Release();
    delete mMouseState;
    delete mKeyboardEvents;
}

// Makes the controller cover the whole screen and binds it to its input devices. The mouse and the
// keyboard buffer are stored, not owned, and either may be null.
void TController::Initialise(TCamera* camera, TMouse* mouse, TKeyboardBuffer* keyboardBuffer, const char* name,
                             TController* parent) {
    TContainer::Initialise(name, parent);
    SetSize(TScreen::m_vScreenSize, false);
    UpdateControlTrans();
    mMouse = mouse;
    mKeyboardBuffer = keyboardBuffer;
    if (keyboardBuffer) {
        // A repeated Initialise replaces the earlier object instead of leaking it.
        delete mKeyboardEvents;
        mKeyboardEvents = new TKeyboardEvents(keyboardBuffer->GetKeyboard());
    }
    SetCamera(camera);
    AddObject(mSpriteFactory);
    mLighting->SetEnabled(true);
    mLighting->SetAmbient(TColourAlpha(1.0f, 1.0f, 1.0f, 1.0f));
    mLighting->GetLight(0)->SetDirection(TVector3(0.0f, 0.0f, -1.0f));
    mLighting->GetLight(0)->SetDiffuse(TColourAlpha(0.1f, 0.1f, 0.1f, 1.0f));
}

void TController::Terminate() {
    delete mKeyboardEvents;
    // The destructor deletes this pointer too, so it must be null from here on.
    mKeyboardEvents = nullptr;
    RemoveObject(mSpriteFactory);
    // Hides the whole tree while the auto-created children still exist; TContainer::Terminate then
    // destroys them.
    Show(false);
    TContainer::Terminate();
}

// World objects come first and the controls after them, so the controls end up on top. The state
// is set in between, so the controls do not depend on what the world's drawing left behind.
void TController::Render() {
    T2DWorld::Render();
    SetupRenderState();
    RenderControl(mLighting, this, mSpriteFactory);
}

void TController::SetupRenderState() {
    TRenderStateManager& manager = TRenderStateManager::Get();
    manager.SetRenderState(AlphaNoZWriteRenderStateP);
    manager.SetCamera(GetCamera());
    manager.SetFogEnable(0);
    TLightingBase::SetLighting(mLighting);
    // With the depth test always passing, drawing order alone decides what covers what.
    manager.SetZTest(ZCMP_ALWAYS);
}

// Replaces the container's drawing and does not call it, so the controller's own blend colour and
// visible flag play no part here. The controller's light is used instead of the one passed in.
void TController::RenderControl(const TLightingBase*, const T2DWorld* world, TSpriteFactory* factory) {
    for (unsigned long i = 0; i < ChildCount(); ++i) {
        TControl* child = ChildControl(i);
        // The modal control is left out here and drawn after the others, which puts it in front
        // whatever its place in the list.
        if (child != mModal) child->RenderControl(mLighting, world, factory);
    }
    if (mModal) mModal->RenderControl(mLighting, world, factory);
    // Sprites are rendered once all controls have had their turn, and the dynamic vertex buffers
    // are flushed after that.
    if (factory) factory->Render();
    TDynamicVBMgr::Get().Flush();
}

bool TController::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiMessage::ClaimFocus: {
        auto* focus = static_cast<old::TGuiFocusMessage*>(message);
        ClaimFocus(focus->ControlToGain(), focus->FocusType());
        return true;
    }
    case TGuiMessage::ReleaseFocus:
        // Clears the slot for that focus type whoever sent the message, though the holder may
        // still refuse.
        ClaimFocus(nullptr, static_cast<old::TGuiFocusMessage*>(message)->FocusType());
        return true;
    case TGuiMessage::Terminating: {
        // The sender is about to go away, at whatever depth in the tree, so each pointer to it
        // held here is dropped. The message then goes on to the container, which unlinks it if it
        // is a direct child.
        TControl* ending = message->GetFrom();
        for (TControl*& focus : mFocus)
            if (focus == ending) focus = nullptr;
        if (mHover == ending) mHover = nullptr;
        if (mModal == ending) mModal = nullptr;
        if (mMouseState->mDragControl == ending) mMouseState->mDragControl = nullptr;
        break;
    }
    case TGuiMessage::RestoreRenderState: SetupRenderState(); break;
    default: break;
    }
    return TContainer::EventHandler(message);
}

// Moves one kind of focus in a fixed order: the holder is asked and may refuse, is told of the
// loss, the slot changes, and the new control is told of the gain. A null control releases the
// focus. Claiming what is already held sends nothing.
void TController::ClaimFocus(TControl* control, int type) {
    if (type < 0 || type >= NumFocusTypes) return;
    TControl* holder = mFocus[type];
    if (holder == control) return;
    auto focusType = static_cast<old::TGuiFocusMessage::TFocusType>(type);
    if (holder) {
        old::TGuiFocusMessage ask(TGuiMessage::MayFocusMove, holder, focusType, holder, control);
        holder->EventHandler(&ask);
        if (!ask.CanLoseFocus()) return;
        old::TGuiFocusMessage lost(TGuiMessage::FocusLost, holder, focusType, holder, control);
        holder->EventHandler(&lost);
    }
    mFocus[type] = control;
    if (control) {
        old::TGuiFocusMessage gained(TGuiMessage::FocusGained, control, focusType, holder, control);
        control->EventHandler(&gained);
    }
}

// Returns the former modal control so that the caller can put it back later. Null ends the modal
// state.
TControl* TController::ClaimModalFocus(TControl* control) {
    TControl* previous = mModal;
    mModal = control;
    return previous;
}

void TController::ProcessGuiMouse() {
    PreProcessGuiMouse();
    PostProcessGuiMouse();
}

// While a drag runs, hit tests, clicks and hover changes are suspended and the dragging control
// gets the mouse. Returns true if a control took the mouse this frame; the wheel does not count.
bool TController::PreProcessGuiMouse() {
    old::TMouseState& state = *mMouseState;
    bool taken = false;
    if (TControl* drag = state.mDragControl) {
        // The drag ends once its button shows neither bit. Normal mouse handling resumes on the
        // next frame, not on this one.
        if (!state.CheckButtonState(HeldBits(state.mDragButton))) {
            drag->OnMouseEndDrag(state.mDragButton);
            state.mDragControl = nullptr;
            taken = true;
        }
    } else {
        taken = ProcessMouseControl();
    }
    // Read again because a click handled just above may have started a drag, which then gets its
    // first OnMouseDrag in the same frame.
    if (TControl* drag = state.mDragControl) {
        drag->OnMouseDrag(state.mDragButton, state.GetPosition());
        taken = true;
    }
    // The wheel goes to its focus holder, or to the controller itself if there is none, unless it
    // has been marked as done.
    if (state.WheelMoved() && !state.GetDoneWheel()) {
        TControl* focus = mFocus[old::TGuiFocusMessage::MouseWheel];
        old::TGuiWheelScrollMessage wheel(focus, state.CheckButtonState(old::TMouseState::WheelUp),
                                          state.GetWheelUnits());
        if (focus)
            focus->EventHandler(&wheel);
        else
            EventHandler(&wheel);
    }
    return taken;
}

bool TController::ProcessMouseControl() {
    old::TMouseState& state = *mMouseState;
    const TVector2& position = state.GetPosition();
    bool taken = false;
    // A modal control limits the test to itself and its children, so nothing else can be clicked
    // or hovered.
    TControl* hit = mModal ? mModal->PointOver(position) : PointOver(position);
    // Hitting only the controller's own background does not count as taking the mouse and sends no
    // click.
    if (hit && hit != this) {
        if (state.CheckButtonState(old::TMouseState::sc_iButtonClickMask)) {
            old::TGuiMouseClickMessage click(hit, mMouseState);
            hit->EventHandler(&click);
        }
        taken = true;
    }
    // The old control is told to leave before the new one is entered. Null on either side means
    // the pointer comes from, or goes to, no control.
    if (hit != mHover) {
        if (mHover) {
            old::TGuiMouseLeaveMessage leave(mHover);
            mHover->EventHandler(&leave);
        }
        mHover = hit;
        if (hit) {
            old::TGuiMouseEnterMessage enter(hit);
            hit->EventHandler(&enter);
        }
    }
    int now = NowMillis();
    if (IsToolTipShowing()) UpdateToolTip();
    const TVector2& previous = state.GetPreviousPosition();
    // Movement or any button state restarts the wait for the tool tip.
    if (position.x != previous.x || position.y != previous.y || state.GetState() != 0) mLastActivityTime = now;
    // At most one tip per rest of the mouse. With activity at 5000 ms and a delay of 500, a tip
    // opens once the time passes 5500; its own time is then later than the activity, so no other
    // opens until the mouse is used again.
    if (mToolTipsEnabled && mLastToolTipTime < mLastActivityTime && now > mLastActivityTime + mToolTipDelay &&
        !IsToolTipShowing()) {
        ShowToolTip();
        mLastToolTipTime = now;
    }
    return taken;
}

// Modal changes noted in the mouse state during the frame take effect only here, after its
// messages are sent. A claim wins over a release.
void TController::PostProcessGuiMouse() {
    if (mMouseState->GetClaimModal())
        mModal = mMouseState->GetModal();
    else if (mMouseState->GetRelinquishModal())
        mModal = nullptr;
}

// Feeds the holder of focus slot 0 from two sources: first the keys in the keyboard buffer, then
// the typed keys queued by the window system. The return value is always 0.
uint32_t TController::ProcessGuiKeyboard() {
    TWindowSystem& windows = GetWindowSystem();
    if (mFocus[0] && mKeyboardBuffer) {
        mKeyboardBuffer->GetBufferedInput();
        mKeyboardBuffer->SetModifierState();
        while (mKeyboardBuffer->GetReadPosition() < mKeyboardBuffer->GetNumKeys()) {
            TKey key = mKeyboardBuffer->ReadKey();
            if (key == 0) break;
            // A handler may have given up the focus. The remaining buffered keys are still read,
            // so they do not turn up later.
            if (!mFocus[0]) continue;
            old::TGuiKeyMessage message(mFocus[0], mKeyboardBuffer, key);
            mFocus[0]->EventHandler(&message);
        }
    }
    TWindowSystem::TKeyMessage typed;
    while (mFocus[0] && windows.DequeueKeyMessage(typed)) {
        old::TGuiTextKeyMessage message(mFocus[0], typed.GetKey(), typed.IsVKey());
        mFocus[0]->EventHandler(&message);
    }
    // Typed keys that nobody took are thrown away, so the next control to gain the focus does not
    // receive them.
    windows.FlushKeyMessages();
    return 0;
}

void TController::SendGamepad(int button) {
    TControl* focus = mFocus[old::TGuiFocusMessage::GamepadFocus];
    if (!focus) return;
    old::TGuiGamepadMessage message(focus, static_cast<TGamepad::TPadButton>(button));
    focus->EventHandler(&message);
}

// Newly pressed buttons are sent at once; a held direction is sent again each time more than
// mRepeatInterval has passed. One timer serves all pads, so a repeat from one pad also delays the
// others.
void TController::ProcessGuiGamepad() {
    if (!mFocus[old::TGuiFocusMessage::GamepadFocus]) return;
    TGamepadManager& pads = TGamepadManager::Get();
    for (int p = 0; p < pads.GetNumGamepads(); ++p) {
        TGamepad* pad = pads.GetGamepad(p);
        for (int b = 0; b < TGamepad::NumButtons; ++b) {
            if (!pad->ButtonPressed(static_cast<TGamepad::TPadButton>(b))) continue;
            SendGamepad(b);
            // Relies on the direction buttons having the values up to PAD_RIGHT. Sending one
            // restarts the timer, so its first repeat waits a full interval.
            if (b <= TGamepad::PAD_RIGHT) {
                mRepeatDirection = static_cast<unsigned>(b);
                mLastGamepadTime = GetGlobalTime().GetTime();
            }
        }
        TTime now = GetGlobalTime().GetTime();
        if (now - mLastGamepadTime <= mRepeatInterval) continue;
        for (int s = 0; s < TGamepad::NumSticks; ++s) {
            int direction = StickDirection(*pad, static_cast<TGamepad::TPadStick>(s));
            if (direction < 0) continue;
            mRepeatDirection = static_cast<unsigned>(direction);
            SendGamepad(direction);
            mLastGamepadTime = now;
            // One repeat is enough: a held direction button answers for every stick and would
            // otherwise be sent once for each.
            break;
        }
    }
}

// Device and screen units are the classic controller's.
void TController::ConvertDevicePosToScreen(TVector2* position) { TGuiController::ConvertDevicePosToScreen(position); }

void TController::ConvertScreenPosToDevice(TVector2* position) { TGuiController::ConvertScreenPosToDevice(position); }

// The array ------------------------------------------------------------------

void TControllerArray::Initialise(TMouse* mouse, TKeyboardBuffer* keyboardBuffer, T2DPosition* pointer, T2DWorld* world,
                                  T2DClump* pointerSprite, bool fixedPointer) {
    mMouse = mouse;
    mKeyboardBuffer = keyboardBuffer;
    mPointer = pointer;
    mWorld = world;
    mPointerSprite = pointerSprite;
    mFixedPointer = fixedPointer;
    TDevice::RegisterCallBack(&TControllerArray::UpdateControlTrans, this, kDeviceCallbackKind);
    // Controllers added earlier are initialised here, and later ones by AddController, which is
    // what mInitialised tells apart.
    for (TController* controller : mControllers) InitialiseController(controller);
    mInitialised = true;
}

void TControllerArray::InitialiseController(TController* controller) {
    // Without a parent the controller is the root, where climbing messages stop.
    controller->Initialise(mWorld ? mWorld->GetCamera() : nullptr, mMouse, mKeyboardBuffer, nullptr, nullptr);
}

// The array owns the controller from now on; Terminate deletes it.
void TControllerArray::AddController(TController* controller) {
    mControllers.push_back(controller);
    if (mInitialised) InitialiseController(controller);
}

// The old controller is hidden before the new one is shown. The new one is resized first, because
// screen changes reach only the current controller and it may have missed some.
void TControllerArray::SetCurrentGC(TController* controller) {
    if (controller == mCurrent) return;
    if (mCurrent) mCurrent->Show(false);
    mCurrent = controller;
    if (!controller) return;
    controller->SetSize(TScreen::m_vScreenSize, false);
    controller->UpdateControlTrans();
    controller->Show(true);
}

void TControllerArray::Update() {
    // A requested switch takes effect at the start of a frame, before any input is read.
    if (mPending) {
        SetCurrentGC(mPending);
        mPending = nullptr;
    }
    if (!mCurrent) return;
    if (mMouse) {
        old::TMouseState& state = *mCurrent->GetMouseState();
        // StartFrame and EndFrame enclose all use of the mouse state within the frame.
        state.StartFrame(mMouse);
        TVector2 position = mPointer ? mPointer->Get() : TVector2(0.0f, 0.0f);
        if (mWorld && mWorld->GetCamera()) {
            // The ray needs the position in device units, so it is taken before the conversion
            // below. Its direction is end minus start and is not normalised.
            TLine ray = mWorld->GetCamera()->GetRay(position);
            state.mRayOrigin = ray.mStart;
            state.mRayDirection.Set(ray.mEnd.x - ray.mStart.x, ray.mEnd.y - ray.mStart.y, ray.mEnd.z - ray.mStart.z);
        }
        TController::ConvertDevicePosToScreen(&position);
        state.SetPosition(position);
        mCurrent->ProcessGuiMouse();
        if (!mFixedPointer) {
            bool inWorld = false;
            // The pointer sprite is looked up in the world so that it is not added twice or
            // removed when absent.
            if (mWorld && mPointerSprite)
                for (T2DClump* object : mWorld->GetObjects()) inWorld = inWorld || object == mPointerSprite;
            // Holding puts the pointer back where it was last frame. The state keeps screen units
            // while mPointer takes device units, so the position is converted back for it.
            if (state.mHoldPointer) {
                TVector2 previous = state.GetPreviousPosition();
                TController::ConvertScreenPosToDevice(&previous);
                if (mPointer) mPointer->Set(previous);
                state.SetPosition(state.GetPreviousPosition());
                if (inWorld) mWorld->RemoveObject(mPointerSprite);
            } else if (state.mHidePointer) {
                if (inWorld) mWorld->RemoveObject(mPointerSprite);
            } else if (!inWorld && mWorld && mPointerSprite) {
                mWorld->AddObject(mPointerSprite);
            }
        }
        // Both requests last one frame; a control that wants the pointer held or hidden has to ask
        // again each time.
        state.mHoldPointer = state.mHidePointer = false;
        state.EndFrame();
    }
    mCurrent->ProcessGuiKeyboard();
    mCurrent->ProcessGuiGamepad();
    // Controls update after all input has been sent, so a child marked for deletion by an input
    // handler is freed in this same frame.
    mCurrent->Update();
}

void TControllerArray::Render() {
    if (mCurrent) mCurrent->Render();
}

// The device calls this with the array that Initialise registered. Only the current controller is
// resized.
bool TControllerArray::UpdateControlTrans(void* data) {
    auto* array = static_cast<TControllerArray*>(data);
    if (array->mCurrent) {
        array->mCurrent->SetSize(TScreen::m_vScreenSize, false);
        array->mCurrent->UpdateControlTrans();
    }
    return true;
}

void TControllerArray::Terminate() {
    if (mCurrent) mCurrent->Show(false);
    mCurrent = mPending = nullptr;
    // All controllers are terminated before any is deleted, so each one still exists while the
    // others shut down.
    for (TController* controller : mControllers) controller->Terminate();
    for (TController* controller : mControllers) delete controller;
    mControllers.clear();
    // The device holds this array's address as callback data, so it must be unregistered before
    // the array goes away.
    TDevice::UnRegisterCallBackByFunc(&TControllerArray::UpdateControlTrans);
    mInitialised = false;
}

} // namespace tngui
