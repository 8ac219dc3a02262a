#include "TarnGUI/Framework/GuiController.h"

TGuiController::TGuiController() {
    mParent = this;
    mControlTrans = TVector3(0.0f, 0.0f, 100.0f - 0.001f);
}

// A copy is the root of its own tree.
TGuiController::TGuiController(const TGuiController& other)
    : TGuiElement(other),
      mMouseState(other.mMouseState),
      mKeyFocus(other.mKeyFocus),
      mScrollFocus(other.mScrollFocus),
      mUnderMouse(other.mUnderMouse),
      mChildrenChanged(other.mChildrenChanged) {
    mParent = this;
    for (int i = 0; i < NumMouseButtonFoci; ++i) mMouseButtonFocus[i] = other.mMouseButtonFocus[i];
}

TGuiController& TGuiController::operator=(const TGuiController& other) {
    if (this == &other) return *this;
    TGuiElement::operator=(other);
    mParent = this;
    mMouseState = other.mMouseState;
    mKeyFocus = other.mKeyFocus;
    mScrollFocus = other.mScrollFocus;
    for (int i = 0; i < NumMouseButtonFoci; ++i) mMouseButtonFocus[i] = other.mMouseButtonFocus[i];
    mUnderMouse = other.mUnderMouse;
    mChildrenChanged = other.mChildrenChanged;
    return *this;
}

void TGuiController::AddControl(TControl* control) {
    TGuiElement::AddControl(control);
    mChildrenChanged = true;
}

void TGuiController::RemoveControl(TControl* control) {
    TGuiElement::RemoveControl(control);
    ClearControlDependencies(control);
    mChildrenChanged = true;
}

void TGuiController::ClearControlDependencies(TControl* control) {
    if (!control) return;
    auto forget = [control](TControl*& slot) {
        if (slot == control) slot = nullptr;
    };
    forget(mKeyFocus);
    forget(mScrollFocus);
    forget(mUnderMouse);
    forget(mMouseState.mVirtualMouseControl);
    for (TControl*& slot : mMouseButtonFocus) forget(slot);
}

TControl* TGuiController::GetMouseButtonFocus(int button) const {
    return button >= 0 && button < NumMouseButtonFoci ? mMouseButtonFocus[button] : nullptr;
}

void TGuiController::RelinquishMouseButtonFocus(int button, TControl* control) {
    if (button >= 0 && button < NumMouseButtonFoci && mMouseButtonFocus[button] == control)
        mMouseButtonFocus[button] = nullptr;
}
