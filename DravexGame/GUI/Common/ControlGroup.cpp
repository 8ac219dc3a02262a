/*
 * Keeps a list of owned child controls and, for the scroll region, slides them under a fixed
 * window. Scrolling input moves only mTarget; Update eases mPosition after it, and ApplyScroll
 * shifts the children by the whole-unit change. RecomputeLimits must run after the children or the
 * size change, since Clamp works with the limits it last stored.
 */
#include "DravexGame/GUI/Common/ControlGroup.h"

#include "DravexGame/System/GameTimer.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/DialogSettings.h"
#include "TarnGUI/Framework/Settings/IconSettings.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// --- Group ---

namespace {

// The size a layout record gives, for the record kinds that carry one.
bool GivenSize(const TControlSettings* settings, TVector2& size) {
    // The first record kind that matches and has its size marked as given wins; otherwise size is
    // left untouched.
    if (auto* dialog = dynamic_cast<const TCSDialog*>(settings); dialog && dialog->mSizeGiven) {
        size = dialog->mSize;
        return true;
    }
    if (auto* icon = dynamic_cast<const TCSSimpleIcon*>(settings); icon && icon->mSizeGiven) {
        size = icon->mSize;
        return true;
    }
    if (auto* text = dynamic_cast<const TCSStatic*>(settings); text && text->mSizeGiven) {
        size = text->mSize;
        return true;
    }
    return false;
}

} // namespace

TControlGroup::TControlGroup() { mClipRegion.SetCorners(TVector2(0.0f, 0.0f), TVector2(100.0f, 100.0f)); }

TControlGroup::~TControlGroup() { TControlGroup::DeleteChildren(); }

// The list is emptied before any child is deleted and each child loses its parent first, so a
// child's destructor cannot reach back into a list being walked.
void TControlGroup::DeleteChildren() {
    TChildren children;
    children.swap(mChildren);
    for (TControl* child : children) {
        child->SetParent(nullptr);
        delete child;
    }
}

TControl* TControlGroup::GetPointOver(TVector2& point) {
    if (!IsVisible() || !mWorldClipRegion.IntersectI(point)) return nullptr;
    // Searched from the last child to the first, so a later child wins where two overlap. The
    // group itself is the answer when no child is hit.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it)
        if (TControl* hit = (*it)->GetPointOver(point)) return hit;
    return this;
}

void TControlGroup::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    if (!settings) return;
    TVector2 size;
    // The group's own size is settled before the settings go on to the children.
    if (GivenSize(settings, size)) {
        SetSize(size);
        PerformClip();
    }
    ApplyChildSettings(settings);
}

void TControlGroup::SetSize(const TVector2& size) { mClipRegion.SetCorners(TVector2(0.0f, 0.0f), size); }

// --- Scroll region ---

void TScrollRegion::Clamp(TVector2& value) const {
    if (value.x < mLeft) value.x = mLeft;
    if (value.y < mTop) value.y = mTop;
    if (value.x > mRight) value.x = mRight;
    if (value.y > mBottom) value.y = mBottom;
}

// A positive y moves the target towards mTop: ScrollBy(0, 10) takes a target y of 30 to 20, within
// the limits.
void TScrollRegion::ScrollBy(float x, float y) {
    mTarget.x += x;
    mTarget.y -= y;
    Clamp(mTarget);
}

void TScrollRegion::SnapToTarget() {
    const TVector2 old = mPosition;
    mPosition = mTarget;
    ApplyScroll(old);
}

void TScrollRegion::ApplyScroll(const TVector2& old) {
    // Rounding both positions keeps children on whole steps while mPosition holds the fraction, so
    // no error builds up. From 10.2 to 10.8 nothing moves, as both round up to 11; going on to
    // 11.3 shifts the children by -1.
    const float dx = std::ceil(mPosition.x) - std::ceil(old.x), dy = std::ceil(mPosition.y) - std::ceil(old.y);
    if (dx != 0.0f || dy != 0.0f)
        for (TControl* child : mChildren) {
            const TVector3& at = child->GetControlTrans();
            child->SetControlTrans(TVector2(at.x - dx, at.y - dy), true);
        }
    UpdateControlTrans(true);
}

void TScrollRegion::RecomputeLimits() {
    const float oldLeft = mLeft, oldTop = mTop;
    mLeft = mTop = mRight = mBottom = 0.0f;
    for (TControl* child : mChildren) {
        const TVector3& at = child->GetControlTrans();
        const TVector2 size = child->GetSize();
        const float cx = at.x + size.x, cy = at.y + size.y;
        mLeft = std::min(mLeft, cx);
        mRight = std::max(mRight, cx);
        mTop = std::min(mTop, cy);
        mBottom = std::max(mBottom, cy);
    }
    // The two axes are built differently: the width is taken off the right limit, but the height
    // is added to the top one. In a 100 by 100 window, content reaching 250 across and 300 down
    // gives x from 0 to 150 and y from 100 to 300. Content only 60 high makes top and bottom both
    // 60, leaving no room to scroll.
    const TVector2 size = GetSize();
    mRight -= size.x;
    if (mRight < 0.0f) mRight = 0.0f;
    mTop += size.y;
    if (mTop > mBottom) mTop = mBottom;
    // Position and target move along with the left and top limits, keeping their distance from
    // them, before clamping to the new range.
    const float dx = mLeft - oldLeft, dy = mTop - oldTop;
    mPosition = TVector2(mPosition.x + dx, mPosition.y + dy);
    mTarget = TVector2(mTarget.x + dx, mTarget.y + dy);
    Clamp(mTarget);
    Clamp(mPosition);
}

void TScrollRegion::Update() {
    TControl::Update();
    if (!IsVisible()) return;
    // e is the share of the distance still left after this frame: 0.2 s leaves one fifth. Using a
    // power makes the easing the same at any frame rate.
    const float e = std::pow(0.2f, 5.0f * GetRealTimeTimer().GetFrameStepSeconds());
    const TVector2 old = mPosition;
    mPosition = TVector2(mPosition.x + (1.0f - e) * (mTarget.x - mPosition.x),
                         mPosition.y + (1.0f - e) * (mTarget.y - mPosition.y));
    ApplyScroll(old);
}

bool TScrollRegion::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiWheelScrollMessage::Type) {
        auto* wheel = static_cast<TGuiWheelScrollMessage*>(message);
        // The controller's units carry their sign; the direction flag says it too.
        const float units = float(std::abs(wheel->GetUnits()));
        const float amount = wheel->GetMovedUp() ? units : -units;
        // Wheel up lowers the target: 3 units up move it by -48. Only the target changes here, so
        // the movement stays smooth.
        mTarget.y += amount * -16.0f;
        Clamp(mTarget);
        return false;
    }
    if (message && message->GetMessageID() == TGuiGainScrollFocusMessage::Type) {
        if (TGuiController* controller = GetParentGC()) controller->SetScrollFocus(this);
        return false;
    }
    if (message && message->GetMessageID() == TGuiMouseEnterMessage::Type) {
        // Over the region the wheel scrolls it.
        if (TMouseState* mouse = GetMouseState()) mouse->mScrollFocusRequest = this;
    } else if (message && message->GetMessageID() == TGuiMouseLeaveMessage::Type) {
        TGuiController* controller = GetParentGC();
        TMouseState* mouse = GetMouseState();
        if (controller && mouse && controller->GetScrollFocus() == this) {
            TVector2 at = mouse->GetPosition();
            // The focus is kept while the pointer is still over the region or one of its children,
            // and given up only once it is outside.
            if (!GetPointOver(at)) controller->SetScrollFocus(nullptr);
        }
    }
    return TControlGroup::EventHandler(message);
}

// Takes ownership: the control leaves its old parent first, so that two lists never delete it, and
// DeleteChildren destroys it later.
void TScrollRegion::AddControl(TControl* control) {
    if (!control) return;
    if (TGuiElement* parent = control->GetParent(); parent && parent != control) parent->RemoveControl(control);
    control->SetParent(this);
    const TVector3& at = control->GetControlTrans();
    // Turns the position into one relative to the region: a control at x 120 in a region at x 100
    // gets 20.
    control->SetControlTrans(TVector2(at.x - mControlTrans.x, at.y - mControlTrans.y), true);
    mChildren.push_back(control);
    control->SetHidden(false);
}

void TScrollRegion::SetHidden(bool hidden) {
    TControlGroup::SetHidden(hidden);
    TGuiController* controller = GetParentGC();
    // A hidden region must not go on receiving the wheel.
    if (hidden && controller && controller->GetScrollFocus() == this) controller->SetScrollFocus(nullptr);
}

void TScrollRegion::DeleteChildren() {
    TControlGroup::DeleteChildren();
    // With no children left to shift, the position can be reset without ApplyScroll. The limits
    // stay as they were until RecomputeLimits runs.
    mPosition = mTarget = TVector2(0.0f, 0.0f);
}
