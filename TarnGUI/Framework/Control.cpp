/*
 * Gives every control its common behaviour: visibility, tinting, mouse and focus messages, the
 * per-frame update and lookup by name. Most work passes down the child list, while modal focus and
 * the test for hidden ancestors climb the parent links. The controller in mParentGC holds the
 * mouse state and the focus, and may be null, so each use tests it first. Deletion is deferred: a
 * marked control stays in its parent's list until the parent's next Update removes and deletes it.
 */
#include "TarnGUI/Framework/Control.h"

#include "TarnGUI/Framework/ControlAnim.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

#include <algorithm>

TPackColour TControl::CurrentBlendColour(0xFFFFFFFFu);
TControl::TText TControl::DefaultFileName("Defaults.dlg");

namespace {
// Click, down, up and double click of the three buttons; deferred clicks
// do not count.
constexpr uint32_t kMouseButtonEvents = 0x3DEF;
} // namespace

TControl::TControl() { mFlags = FlagVisible | FlagClipped | FlagEnabled | FlagTangible; }

// mAnimation is deliberately not taken from the source: the destructor deletes it, so two controls
// sharing one would delete it twice. Assignment likewise leaves the target's own animation in
// place.
TControl::TControl(const TControl& other)
    : TGuiElement(other), mMarkedForDeletion(other.mMarkedForDeletion), mParentGC(other.mParentGC),
      mControlName(other.mControlName), mToolTipID(other.mToolTipID), mBlendColour(other.mBlendColour) {}

TControl& TControl::operator=(const TControl& other) {
    if (this == &other) return *this;
    TGuiElement::operator=(other);
    mMarkedForDeletion = other.mMarkedForDeletion;
    mParentGC = other.mParentGC;
    mControlName = other.mControlName;
    mToolTipID = other.mToolTipID;
    mBlendColour = other.mBlendColour;
    return *this;
}

TControl::~TControl() {
    delete mAnimation;
    // The controller is called here, so it must still be alive whenever a control that points to
    // it is destroyed.
    if (mParentGC) mParentGC->ControlDestroyed(this);
}

void TControl::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TGuiElement::Initialize(parent);
    mParentGC = controller;
    mControlName = name;
    if (addToParent && parent) parent->AddControl(this);
}

// Visibility ----------------------------------------------------------------

void TControl::ShowControl(bool show) {
    // A hidden control stays invisible even when asked to show, and the children receive that
    // result rather than the request, so its whole subtree stays off.
    SetVisible(show && !IsHidden());
    TChildren children = mChildren;
    for (TControl* child : children) child->ShowControl(IsVisible());
}

void TControl::SetHidden(bool hidden) {
    // The flag has to change first, because ShowControl reads it.
    SetFlag(FlagHidden, hidden);
    if (hidden) {
        if (IsVisible()) ShowControl(false);
        return;
    }
    // Clearing the flag is not enough under a hidden ancestor. If A is hidden and C lies somewhere
    // below it, C stays invisible here and appears once A is unhidden, when A's ShowControl
    // reaches it.
    bool ancestorHidden = false;
    for (TGuiElement* e = mParent; e && !e->IsRoot(); e = e->GetParent())
        if (e->IsFlag(FlagHidden)) ancestorHidden = true;
    if (ancestorHidden) {
        if (IsVisible()) ShowControl(false);
    } else if (!IsVisible()) {
        ShowControl(true);
    }
}

void TControl::ShowIfNecessary() { ShowControl(mParent && mParent->IsVisible() && !IsHidden()); }

// Rendering and the mouse -----------------------------------------------------

void TControl::Render(const TLightingBase* lighting) {
    const TPackColour saved = CurrentBlendColour;
    // The static colour carries the product of the tints from the ancestors down to this control.
    // Restoring it at the end keeps the tint from reaching siblings.
    if (mBlendColour.GetWord() != 0xFFFFFFFFu) CurrentBlendColour.Mul(mBlendColour);
    if (IsVisible()) {
        TChildren children = mChildren;
        for (TControl* child : children) child->Render(lighting);
    }
    CurrentBlendColour = saved;
}

bool TControl::MouseButton(TVector2& point) {
    TMouseState* mouse = GetMouseState();
    if (mouse && (mouse->GetFlags() & kMouseButtonEvents)) {
        TGuiMouseClickMessage click(this, point);
        EventHandler(&click);
    }
    return true;
}

TControl* TControl::GetPointOver(TVector2& point) {
    // Returning before the base call also shuts out the children, so nothing below a marked or
    // intangible control is found through it.
    if (mMarkedForDeletion || !GetTangible()) return nullptr;
    return TGuiElement::GetPointOver(point);
}

bool TControl::HasModalFocus(TControl* control) {
    if (control == this) return true;
    // Climbs until the control is met as this one or an ancestor. The test against this stops the
    // recursion at an element that is its own parent.
    return mParent && mParent != this ? mParent->HasModalFocus(control) : false;
}

TMouseState* TControl::GetMouseState() const { return mParentGC ? &mParentGC->GetMouseState() : nullptr; }

// Messages and focus ----------------------------------------------------------

bool TControl::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiLoseKeyFocusMessage::Type:
        if (auto* lose = dynamic_cast<TGuiLoseKeyFocusMessage*>(message)) {
            HandleLoseFocus(lose);
            return false;
        }
        break;
    case TGuiGainKeyFocusMessage::Type:
        if (mParentGC) mParentGC->SetKeyboardFocus(dynamic_cast<TControl*>(message->GetFrom()));
        break;
    default: break;
    }
    return TGuiElement::EventHandler(message);
}

bool TControl::HandleLoseFocus(TGuiLoseKeyFocusMessage* message) {
    if (TControl* gain = message->GetGainControl()) {
        // Focus is handed over by letting the gaining control handle a gain message, which leads
        // to SetKeyboardFocus in its EventHandler. With no gaining control the focus is simply
        // cleared.
        TGuiGainKeyFocusMessage gained(gain);
        return gain->EventHandler(&gained);
    }
    if (mParentGC) mParentGC->SetKeyboardFocus(nullptr);
    return false;
}

bool TControl::HandleLoseScrollFocus(TGuiLoseScrollFocusMessage* message) {
    if (TControl* gain = message->GetGainControl()) {
        TGuiGainScrollFocusMessage gained(gain);
        return gain->EventHandler(&gained);
    }
    if (mParentGC) mParentGC->SetScrollFocus(nullptr);
    return false;
}

// The frame -------------------------------------------------------------------

void TControl::EraseChild(TControl* child) {
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it != mChildren.end()) mChildren.erase(it);
}

void TControl::Update() {
    // Marked children go; the one after takes the place and is looked at next.
    for (size_t i = 0; i < mChildren.size();) {
        TControl* child = mChildren[i];
        if (!child->IsMarkedForDeletion()) {
            ++i;
            continue;
        }
        // Hiding and clearing the controller's dependencies both need a live child, so they come
        // before the delete. A child that may be marked must have been created with new; a part
        // held by value inside another control must not be.
        child->SetHidden(true);
        if (mParentGC) mParentGC->ClearControlDependencies(child);
        // Out of the list before it goes, so nothing can reach it there.
        EraseChild(child);
        delete child;
    }

    if (TControlAnim* animation = mAnimation) {
        // The step may replace the animation itself; only a finished current
        // one is ended here.
        if (animation->Update(this) == 1 && mAnimation == animation) {
            // Cleared before the delete, so that mAnimation never points at a destroyed object.
            mAnimation = nullptr;
            delete animation;
        }
    }

    // Children added during this pass wait for the next frame.
    const size_t count = mChildren.size();
    // The second test guards against children that leave the list during the pass.
    for (size_t i = 0; i < count && i < mChildren.size(); ++i) mChildren[i]->Update();
}

void TControl::SetAnimation(TControlAnim* animation) {
    // The control takes ownership. Passing the current animation again keeps it, and null ends it.
    if (animation != mAnimation) delete mAnimation;
    mAnimation = animation;
}

// Names, tooltips and controllers ---------------------------------------------

bool TControl::CheckControlAndParentName(const TText& name, const TText& parentName) {
    if (mControlName.Compare(name, false) != 0) return false;
    if (parentName.IsEmpty()) return true;
    auto parentControl = [this](TGuiElement* element) -> TControl* {
        if (!element || element->IsRoot() || element == static_cast<TGuiElement*>(mParentGC)) return nullptr;
        return dynamic_cast<TControl*>(element);
    };
    // The controller and the root do not count as parents, so a control directly below them
    // matches only an empty parentName. With "Ok" inside "SubControls" inside "Options", the
    // parent name that matches is "Options".
    TControl* parent = parentControl(mParent);
    // "SubControls" only groups the controls of its parent.
    if (parent && parent->mControlName.Compare("SubControls", false) == 0) parent = parentControl(parent->mParent);
    return parent && parent->mControlName.Compare(parentName, false) == 0;
}

TControl* TControl::GetControlByNameAndParent(const TText& name, const TText& parentName) {
    // The search is depth first with this control before its children, so the first match in child
    // order wins when names repeat.
    if (CheckControlAndParentName(name, parentName)) return this;
    for (TControl* child : mChildren)
        if (TControl* found = child->GetControlByNameAndParent(name, parentName)) return found;
    return nullptr;
}

void TControl::GetToolTip(TText& out) {
    if (mToolTipID.IsEmpty() || !mParentGC) {
        out = "";
        return;
    }
    mParentGC->GetToolTipForID(out, mToolTipID);
}

void TControl::SetControllerOfDescendants(TGuiController* controller) {
    for (TControl* child : mChildren) {
        child->mParentGC = controller;
        child->SetControllerOfDescendants(controller);
    }
}

void TControl::SwitchGC(TGuiController* controller) {
    if (!controller) return;
    SetParent(controller);
    mParentGC = controller;
    // Descendants keep their parents and change only their controller; this control alone is
    // attached to the new one.
    SetControllerOfDescendants(controller);
    controller->AddControl(this);
}
