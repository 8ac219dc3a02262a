/*
 * Runs one GUI screen as the root of its element tree: it sizes the tree to the screen, updates
 * and draws the top-level controls, passes messages to them and keeps track of focus. Initialize
 * supplies the camera and input, Open creates the sprite factory and shows the children, and Close
 * undoes Open. Queued messages wait for ProcessMessages, which offers each to the controller's own
 * handler before the children. The focus slots are plain pointers to controls the controller does
 * not own, so a control that is removed or destroyed has to be reported here before its address
 * goes stale.
 */
#include "TarnGUI/Framework/GuiController.h"

#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/ControlWatcher.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/KeyboardShortcuts.h"
#include "TarnGUI/Framework/SpriteFactory.h"

#include <algorithm>
#include <cmath>

namespace {
// GUI rendering is lit by a white ambient and a faint light from the viewer.
TLightData* MakeGuiLighting() {
    // The caller owns the result; FreeOwned deletes it.
    auto* lighting = new TLightData;
    lighting->SetEnabled(true);
    const TColourAlpha ambient(1.0f, 1.0f, 1.0f, 1.0f);
    lighting->SetAmbient(ambient);
    THWManagedLight* light = lighting->GetLight(0);
    light->SetDirection(TVector3(0.0f, 0.0f, -1.0f));
    light->SetDiffuse(TColourAlpha(0.1f, 0.1f, 0.1f, 1.0f));
    return lighting;
}
} // namespace

// Construction and copies -----------------------------------------------------

TGuiController::TGuiController() : mLighting(MakeGuiLighting()) {
    // The root is its own parent, so a walk up the parents must stop on reaching the controller;
    // it will not meet a null.
    mParent = this;
    mControlTrans = TVector3(0.0f, 0.0f, 100.0f - 0.001f);
    mWorldTrans.MakeI();
}

TGuiController::TGuiController(const TGuiController& other) : TGuiElement(other), T2DWorld(other) { CopyFrom(other); }

TGuiController& TGuiController::operator=(const TGuiController& other) {
    if (this == &other) return *this;
    // Runs while the old pointers are still held, since CopyFrom overwrites them without freeing.
    // The self test has to come first, or this would free the very members about to be copied.
    FreeOwned();
    TGuiElement::operator=(other);
    T2DWorld::operator=(other);
    CopyFrom(other);
    return *this;
}

TGuiController::~TGuiController() { FreeOwned(); }

// Memberwise, except for what the controller owns: a copy that shared the
// lighting, the keyboard events or the bank array would free them twice.
void TGuiController::CopyFrom(const TGuiController& other) {
    // The watchers and watched slots registered with other are not taken over.
    mParent = this;
    mMessages = other.mMessages;
    mSpriteFactory = other.mSpriteFactory;
    // Balanced by the Release in DropSpriteFactory.
    if (mSpriteFactory) mSpriteFactory->AddRef();
    mHandle = other.mHandle;
    mMouse = other.mMouse;
    mKeyboardBuffer = other.mKeyboardBuffer;
    mKeyboardEvents =
        other.mKeyboardEvents && mKeyboardBuffer ? new TKeyboardEvents(mKeyboardBuffer->GetKeyboard()) : nullptr;
    mNumShortcutBanks = other.mNumShortcutBanks;
    mShortcutBanks = nullptr;
    if (other.mShortcutBanks) {
        // The array is this controller's own, but the tables it points to are shared with other.
        mShortcutBanks = new TKeyboardShortcuts*[static_cast<size_t>(mNumShortcutBanks)];
        std::copy(other.mShortcutBanks, other.mShortcutBanks + mNumShortcutBanks, mShortcutBanks);
    }
    mCurrentShortcutBank = other.mCurrentShortcutBank;
    mMouseState = other.mMouseState;
    mKeyFocus = other.mKeyFocus;
    mScrollFocus = other.mScrollFocus;
    std::copy(other.mMouseButtonFocus, other.mMouseButtonFocus + NumMouseButtonFoci, mMouseButtonFocus);
    mGamepadFocus = other.mGamepadFocus;
    mLastGamepadDirection = other.mLastGamepadDirection;
    mLastGamepadMessageTime = other.mLastGamepadMessageTime;
    mGamepadRepeatInterval = other.mGamepadRepeatInterval;
    mModalFocus = other.mModalFocus;
    mModalStack = other.mModalStack;
    mUnderMouse = other.mUnderMouse;
    mChildrenChanged = other.mChildrenChanged;
    // A copy has lighting even when other holds none.
    mLighting = other.mLighting ? new TLightData(*other.mLighting) : MakeGuiLighting();
    mLastActivityTime = other.mLastActivityTime;
    mLastToolTipTime = other.mLastToolTipTime;
    mToolTipDelay = other.mToolTipDelay;
    mToolTipsEnabled = other.mToolTipsEnabled;
}

void TGuiController::FreeOwned() {
    // The active lighting is a global pointer; without this it would still point to the deleted
    // object.
    if (mLighting && TLightingBase::ms_pActiveLighting == mLighting) TLightingBase::SetLighting(nullptr);
    delete mLighting;
    mLighting = nullptr;
    delete mKeyboardEvents;
    mKeyboardEvents = nullptr;
    // Frees the array alone, not the tables its entries point to.
    delete[] mShortcutBanks;
    mShortcutBanks = nullptr;
    mNumShortcutBanks = 0;
    // A controller destroyed while open still holds its factory.
    DropSpriteFactory();
}

void TGuiController::DropSpriteFactory() {
    // Doing nothing without a factory lets Close drop it and the destructor call this again. The
    // factory leaves the world before the reference is released, so the world does not keep an
    // object that may be gone.
    if (!mSpriteFactory) return;
    RemoveObject(mSpriteFactory);
    TSpriteFactory* factory = mSpriteFactory;
    mSpriteFactory = nullptr;
    factory->Release();
}

// Life of a screen ------------------------------------------------------------

void TGuiController::Initialize(TCamera* camera, const TMouse* mouse, TKeyboardBuffer* keyboardBuffer) {
    mParent = this;
    mWorldTrans.MakeI();
    SetCamera(camera);
    mMouse = mouse;
    mKeyboardBuffer = keyboardBuffer;
    if (!keyboardBuffer) return;
    // The events object reads one keyboard; a new keyboard gets a new one.
    delete mKeyboardEvents;
    mKeyboardEvents = new TKeyboardEvents(keyboardBuffer->GetKeyboard());
}

void TGuiController::Open() {
    // A second Open without a Close keeps the factory it has.
    if (!mSpriteFactory) {
        mSpriteFactory = new TSpriteFactory(TSpriteFactory::GuiCapacity);
        AddObject(mSpriteFactory);
    }
    SetVisible(true);
    UpdateControlTrans(true);
    // A copy, because showing a control may add or remove top-level children.
    TChildren children = mChildren;
    for (TControl* child : children) child->ShowControl(true);
}

void TGuiController::Close() {
    // Hides the children while the controller is still visible and has its factory, the reverse of
    // the order in Open.
    TChildren children = mChildren;
    for (TControl* child : children) child->ShowControl(false);
    SetVisible(false);
    DropSpriteFactory();
}

void TGuiController::Update() {
    const TVector2& screen = TScreen::m_vScreenSize;
    const TVector2 size = mClipRegion.GetSize();
    // Controls are laid out in a fixed GuiWidth by GuiHeight space, and the scale carries it to
    // the screen: a screen twice GuiWidth wide gets an x scale of 2. A new screen size makes the
    // products differ and the scale is worked out again.
    if (size.x * mControlScale.x != screen.x || size.y * mControlScale.y != screen.y) {
        mClipRegion.SetCorners(TVector2(0.0f, 0.0f), TVector2(GuiWidth, GuiHeight));
        mControlScale = TVector2(screen.x / GuiWidth, screen.y / GuiHeight);
        UpdateControlTrans(true);
    }

    // Marked children go; the list is looked at again from the start after
    // each, as RemoveControl may change it in any way.
    for (bool removed = true; removed;) {
        removed = false;
        for (TControl* child : mChildren) {
            if (!child->IsMarkedForDeletion()) continue;
            // Removed before the delete, so that the child list and the focus slots let go of the
            // control while it still exists.
            RemoveControl(child);
            delete child;
            removed = true;
            break;
        }
    }

    // A child that adds or removes a top-level child ends the pass; the
    // rest are updated next frame.
    mChildrenChanged = false;
    // The flag was cleared after the deletions above, because RemoveControl sets it; left set, it
    // would end this pass after the first child.
    for (size_t i = 0; i < mChildren.size(); ++i) {
        mChildren[i]->Update();
        if (mChildrenChanged) break;
    }
}

void TGuiController::AddControl(TControl* control) {
    TGuiElement::AddControl(control);
    // Tells a running Update that its index into the children may no longer fit.
    mChildrenChanged = true;
}

void TGuiController::RemoveControl(TControl* control) {
    TGuiElement::RemoveControl(control);
    ClearControlDependencies(control);
    mChildrenChanged = true;
}

void TGuiController::ClearControlDependencies(TControl* control) {
    if (!control) return;
    // Takes the slot by reference, so the pointer is cleared where it is stored. Slots that hold
    // another control are left alone.
    auto forget = [control](TControl*& slot) {
        if (slot == control) slot = nullptr;
    };
    forget(mKeyFocus);
    forget(mScrollFocus);
    forget(mUnderMouse);
    forget(mMouseState.mVirtualMouseControl);
    for (TControl*& slot : mMouseButtonFocus) forget(slot);
    // These slots live in other objects and are written through here, so a holder must unwatch its
    // slot before the slot's memory goes away.
    for (TControl** slot : mWatchedSlots) forget(*slot);
}

void TGuiController::ControlDestroyed(TControl* control) {
    if (!control) return;
    ClearControlDependencies(control);
    // The message stays queued without its source, and ProcessMessages later skips it. Erasing it
    // here would shift the queue under a ProcessMessages loop that is still running.
    for (TGuiMessage* message : mMessages)
        if (message->IsFrom(control)) message->ForgetSource();
    // By copy: a watcher may stop watching, or destroy controls it owns and
    // so be told again, while it is told.
    const TLibVector<TControlWatcher*> watchers = mWatchers;
    // Each watcher is looked up in the live list before it is called, so one that was removed
    // earlier in this round is not reached through a stale pointer.
    for (TControlWatcher* watcher : watchers)
        if (std::find(mWatchers.begin(), mWatchers.end(), watcher) != mWatchers.end())
            watcher->ControlDestroyed(control);
}

void TGuiController::AddControlWatcher(TControlWatcher* watcher) {
    // A watcher is listed once however often it is added, so one RemoveControlWatcher is enough.
    // The watched slots follow the same rule.
    if (watcher && std::find(mWatchers.begin(), mWatchers.end(), watcher) == mWatchers.end())
        mWatchers.push_back(watcher);
}

void TGuiController::RemoveControlWatcher(TControlWatcher* watcher) {
    auto it = std::find(mWatchers.begin(), mWatchers.end(), watcher);
    if (it != mWatchers.end()) mWatchers.erase(it);
}

void TGuiController::WatchControlSlot(TControl** slot) {
    if (slot && std::find(mWatchedSlots.begin(), mWatchedSlots.end(), slot) == mWatchedSlots.end())
        mWatchedSlots.push_back(slot);
}

void TGuiController::UnwatchControlSlot(TControl** slot) {
    auto it = std::find(mWatchedSlots.begin(), mWatchedSlots.end(), slot);
    if (it != mWatchedSlots.end()) mWatchedSlots.erase(it);
}

// Rendering -------------------------------------------------------------------

void TGuiController::Render() {
    T2DWorld::Render();
    // Set after the world has drawn, as its objects may leave other render states behind.
    SetupForRendering();
    RenderChildren();
}

void TGuiController::SetupForRendering() {
    TRenderStateManager& manager = TRenderStateManager::Get();
    manager.SetCamera(GetCamera());
    manager.SetFogEnable(0);
    manager.SetCullDir(1);
    TLightingBase::SetLighting(mLighting);
    manager.SetRenderState(AlphaNoZWriteRenderStateP);
    // The depth test passes everywhere, so whatever is drawn later covers what came before. The
    // order in RenderChildren rests on this.
    manager.SetZTest(ZCMP_ALWAYS);
}

void TGuiController::RenderChildren() {
    // Copied: a control may change the list while it renders.
    TChildren children = mChildren;
    // A top-level modal control is left out of this loop so that it is not drawn twice.
    for (TControl* child : children)
        if (child != mModalFocus) child->Render(mLighting);
    // The modal control last, so that it lies on top.
    if (mModalFocus) mModalFocus->Render(mLighting);
    if (mSpriteFactory) mSpriteFactory->Render();
    // Comes last, so that geometry still waiting in the dynamic vertex buffers is drawn while the
    // GUI's render states are in force.
    TDynamicVBMgr::Get().Flush();
}

void TGuiController::Debug_DrawControlBounds(TControl* control) {
    if (!control) return;
    const TVector2 size = control->GetSize();
    TVector3 a, b;
    // The first corner lies one unit outside the control's origin, which keeps the outline off its
    // first row and column.
    a.SetMul(TVector3(-1.0f, -1.0f, 0.0f), *control->GetWorldTrans());
    b.SetMul(TVector3(size.x, size.y, 0.0f), *control->GetWorldTrans());
    // Whole coordinates keep the lines on pixels; trunc rounds towards zero, so 12.7 becomes 12
    // and -0.5 becomes 0.
    const float x0 = std::trunc(a.x), y0 = std::trunc(a.y), x1 = std::trunc(b.x), y1 = std::trunc(b.y);
    THWLine::DrawLineScaled(TVector3(x0, y0, 0.0f), TVector3(x1, y0, 0.0f), DebugBoundsColour);
    THWLine::DrawLineScaled(TVector3(x1, y0, 0.0f), TVector3(x1, y1, 0.0f), DebugBoundsColour);
    THWLine::DrawLineScaled(TVector3(x1, y1, 0.0f), TVector3(x0, y1, 0.0f), DebugBoundsColour);
    THWLine::DrawLineScaled(TVector3(x0, y1, 0.0f), TVector3(x0, y0, 0.0f), DebugBoundsColour);
}

void TGuiController::ConvertDevicePosToScreen(TVector2* position) {
    // Device positions are fractions of the screen: 0.5 on a screen 1280 wide becomes 640.
    position->x *= TScreen::m_vScreenSize.x;
    position->y *= TScreen::m_vScreenSize.y;
}

void TGuiController::ConvertScreenPosToDevice(TVector2* position) {
    // The inverse of ConvertDevicePosToScreen; the screen size must not be zero.
    position->x /= TScreen::m_vScreenSize.x;
    position->y /= TScreen::m_vScreenSize.y;
}

// Messages --------------------------------------------------------------------

void TGuiController::ProcessImmediateMessage(TGuiMessage* message) {
    // A false answer ends the dispatch, whether it comes from the controller or from a child, so
    // later children do not see the message. Nothing is queued or kept, which lets callers pass a
    // message from their own stack.
    if (!message || !EventHandler(message)) return;
    TChildren children = mChildren;
    for (TControl* child : children)
        if (!child->EventHandler(message)) return;
}

void TGuiController::AddMessage(TGuiMessage* message) {
    // The queue holds the pointer and not a copy, so the message must live until ProcessMessages
    // has run.
    if (message) mMessages.push_back(message);
}

void TGuiController::AddSingularMessage(TGuiMessage* message) {
    if (!message) return;
    // The first message with a given ID wins: while it waits, another with the same ID is not
    // queued.
    for (TGuiMessage* queued : mMessages)
        if (queued->GetMessageID() == message->GetMessageID()) return;
    mMessages.push_back(message);
}

void TGuiController::ProcessMessages(TLibVector<TGuiMessage*>* dispatched) {
    // By index: handlers may queue more messages, which are dispatched in
    // this pass too, and the storage may move as it grows.
    for (size_t i = 0; i < mMessages.size(); ++i) {
        TGuiMessage* message = mMessages[i];
        // Collected before the tests below, so a message that reaches no handler is still handed
        // back to the caller.
        if (dispatched && message->IsDeleteable()) dispatched->push_back(message);
        // Its source was destroyed after queueing it: nobody may reach it.
        if (message->IsSourceGone()) continue;
        if (!EventHandler(message)) continue;
        // Copied afresh for each message, so a control added while one message is handled receives
        // the next.
        TChildren children = mChildren;
        // The answers are ignored here, unlike in ProcessImmediateMessage: one child cannot keep a
        // queued message from the others.
        for (TControl* child : children) child->EventHandler(message);
    }
    mMessages.clear();
}

// Focus -----------------------------------------------------------------------

void TGuiController::SwitchKeyFocus(TControl* from, TControl* to) {
    if (from == to) return;
    if (from) {
        // The old holder is told who comes next, and its handler completes the switch: the default
        // handling sends the gain message to the new control or clears the controller's focus.
        // Sending a gain message here as well would deliver it twice.
        TGuiLoseKeyFocusMessage lose(from, to);
        from->EventHandler(&lose);
    } else {
        // The new control cannot be null here: from is null and the two differ.
        TGuiGainKeyFocusMessage gain(to);
        to->EventHandler(&gain);
    }
}

void TGuiController::SwitchScrollFocus(TControl* from, TControl* to) {
    if (from == to) return;
    // The same handover as for the key focus: the holder's handler passes the focus on, and the
    // gain message is sent from here only when nobody holds it.
    if (from) {
        TGuiLoseScrollFocusMessage lose(from, to);
        from->EventHandler(&lose);
    } else {
        TGuiGainScrollFocusMessage gain(to);
        to->EventHandler(&gain);
    }
}

void TGuiController::SwitchFocus(TControl* keyFocus, TControl* scrollFocus) {
    SwitchKeyFocus(mKeyFocus, keyFocus);
    // The scroll focus is read after the key handover has finished, so a change made by its
    // handlers is taken into account.
    SwitchScrollFocus(mScrollFocus, scrollFocus);
}

TControl* TGuiController::GetMouseButtonFocus(int button) const {
    return button >= 0 && button < NumMouseButtonFoci ? mMouseButtonFocus[button] : nullptr;
}

void TGuiController::ClaimMouseButtonFocus(int button, TControl* control) {
    // A claim by the present holder does nothing and sends no message.
    if (button < 0 || button >= NumMouseButtonFoci || mMouseButtonFocus[button] == control) return;
    TGuiMouseButtonFocusClaimedMessage claimed(button, control);
    // Announced before the slot changes, so a handler that calls GetMouseButtonFocus still finds
    // the previous holder.
    ProcessImmediateMessage(&claimed);
    mMouseButtonFocus[button] = control;
}

void TGuiController::RelinquishMouseButtonFocus(int button, TControl* control) {
    // Only the present holder can give the button up; a late call from a former holder leaves the
    // new one in place.
    if (button >= 0 && button < NumMouseButtonFoci && mMouseButtonFocus[button] == control)
        mMouseButtonFocus[button] = nullptr;
}

// A control stands in the modal stack once: claimed again from below, it
// leaves its old place there.
void TGuiController::ClaimModalFocus(TControl* control) {
    if (!control || control == mModalFocus) return;
    // With C modal over the stack [A, B], a claim by A takes A out, pushes C and leaves [B, C]
    // below A. Releasing A then makes C modal again.
    mModalStack.erase(std::remove(mModalStack.begin(), mModalStack.end(), control), mModalStack.end());
    if (mModalFocus) mModalStack.push_back(mModalFocus);
    mModalFocus = control;
}

void TGuiController::ReleaseModalFocus(TControl* control) {
    if (!control) return;
    if (control == mModalFocus) {
        mModalFocus = nullptr;
        // The control that was modal most recently takes over; with an empty stack there is no
        // modal control.
        if (!mModalStack.empty()) {
            mModalFocus = mModalStack.back();
            mModalStack.pop_back();
        }
        return;
    }
    // A control released from below the top just leaves the stack, and the modal focus stays where
    // it is.
    auto it = std::find(mModalStack.begin(), mModalStack.end(), control);
    if (it != mModalStack.end()) mModalStack.erase(it);
}

// Keyboard shortcuts ----------------------------------------------------------

void TGuiController::SetupShortcutBanks(int count) {
    delete[] mShortcutBanks;
    mShortcutBanks = nullptr;
    // A negative count gives no banks, and GetShortcutBank then answers null for index 0 too.
    mNumShortcutBanks = std::max(count, 0);
    mCurrentShortcutBank = 0;
    // Cleared, so that an entry not loaded reads as no table.
    if (mNumShortcutBanks > 0) mShortcutBanks = new TKeyboardShortcuts*[static_cast<size_t>(mNumShortcutBanks)]();
}

TError TGuiController::LoadShortcutBank(int index, const TText& name) {
    if (index < 0 || index >= mNumShortcutBanks) return kErrFail;
    TResource* resource = GetResourceManager().GetResource(name.GetData(), 1);
    // A null resource casts to null, so the test below covers both a missing name and a wrong
    // type. In either case the entry keeps its earlier table.
    auto* table = dynamic_cast<TKeyboardShortcuts*>(resource);
    if (!table) {
        // Something of another type under that name is not kept.
        if (resource) resource->ReleaseRef();
        return kErrFail;
    }
    mShortcutBanks[index] = table;
    return kErrOk;
}

TError TGuiController::SaveShortcutBank(int index) {
    // An entry that was never loaded has nothing to save.
    TKeyboardShortcuts* table = GetShortcutBank(index);
    if (!table) return kErrFail;
    TResourceBank_I* bank = table->GetBank();
    TText path = bank ? bank->GetSourcePath() : TText();
    // A source path of "data" and a location of "keys/main" give "data/keys/main".
    path = path.Plus("/").Plus(table->GetResourceLocation().GetData());
    TRealFile file;
    if (!file.Open(path, TFileObj::FlagOpen | TFileObj::FlagWriteable)) return kErrFail;
    // The result is held so that the file is closed whether or not the save worked.
    const TError result = table->SaveAscii(&file);
    file.Close();
    return result;
}

void TGuiController::SaveCurrentShortcutBank() {
    if (mShortcutBanks) SaveShortcutBank(mCurrentShortcutBank);
}

TKeyboardShortcuts* TGuiController::GetShortcutBank(int index) const {
    return index >= 0 && index < mNumShortcutBanks ? mShortcutBanks[index] : nullptr;
}

TKeyboardShortcuts* TGuiController::GetCurrentShortcutBank() const { return GetShortcutBank(mCurrentShortcutBank); }

void TGuiController::SetCurrentShortcutBank(int index) {
    // An index out of range leaves the current bank unchanged. Choosing an entry that was never
    // loaded is allowed, and GetCurrentShortcutBank then returns null.
    if (index >= 0 && index < mNumShortcutBanks) mCurrentShortcutBank = index;
}
