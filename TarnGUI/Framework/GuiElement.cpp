/*
 * Keeps one node of the GUI tree: its children in drawing order, the messages passing through it,
 * and its world matrix and clip rectangle. A message from the parent is handed to the children;
 * one from elsewhere climbs towards the root until a handler consumes it. Position, scale and
 * scroll setters store their value and then call UpdateControlTrans, which builds on the parent's
 * current world matrix and clip region, so parents must be updated before children.
 */
#include "TarnGUI/Framework/GuiElement.h"

#include "TarnGUI/Framework/Control.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <algorithm>
#include <cmath>

TGuiElement::TGuiElement() {
    mWorldTrans.MakeI();
    mClipRegion.SetHuge();
}

// The copy is shallow: it names the same children and parent as the source, yet those children
// still point to their old parent. mMessageGoingDown stays null, since the copy is not handing
// anything down.
TGuiElement::TGuiElement(const TGuiElement& other)
    : TBaseAllocator(other), mControlTrans(other.mControlTrans), mControlScale(other.mControlScale),
      mScrollOffset(other.mScrollOffset), mOriginInParent(other.mOriginInParent), mParent(other.mParent),
      mChildren(other.mChildren), mFlags(other.mFlags), mWorldTrans(other.mWorldTrans), mClipRegion(other.mClipRegion),
      mWorldClipRegion(other.mWorldClipRegion) {}

TGuiElement& TGuiElement::operator=(const TGuiElement& other) {
    if (this == &other) return *this;
    mControlTrans = other.mControlTrans;
    mControlScale = other.mControlScale;
    mScrollOffset = other.mScrollOffset;
    mOriginInParent = other.mOriginInParent;
    mParent = other.mParent;
    mChildren = other.mChildren;
    mFlags = other.mFlags;
    mWorldTrans = other.mWorldTrans;
    mClipRegion = other.mClipRegion;
    mWorldClipRegion = other.mWorldClipRegion;
    return *this;
}

TGuiElement::~TGuiElement() = default;

void TGuiElement::AdoptCopiedPart(const TGuiElement& source, const TControl& sourcePart, TControl& ownPart) {
    // Replacing the pointer in place keeps the part's position in the drawing order.
    std::replace(mChildren.begin(), mChildren.end(), const_cast<TControl*>(&sourcePart), &ownPart);
    if (ownPart.GetParent() == &source) ownPart.SetParent(this);
}

uint32_t TGuiElement::DoKeyboard(const TKeyboard* keyboard) {
    // Copied first: a child's handler may change the list.
    TChildren children = mChildren;
    for (TControl* child : children) child->DoKeyboard(keyboard);
    return 0;
}

// Routing ---------------------------------------------------------------

bool TGuiElement::PassToChildren(TGuiMessage* message) {
    // A handler may send a second message through this element while the first is still going
    // down, so the outer one is saved and put back afterwards. The loop breaks rather than
    // returns, so a consumed message restores it too.
    TGuiMessage* outer = mMessageGoingDown;
    mMessageGoingDown = message;
    bool goOn = true;
    TChildren children = mChildren;
    for (TControl* child : children) {
        if (!child->EventHandler(message)) {
            goOn = false;
            break;
        }
    }
    mMessageGoingDown = outer;
    return goOn;
}

bool TGuiElement::EventHandler(TGuiMessage* message) {
    // The root is its own parent, so a message the root sends itself goes down here. The null test
    // keeps a message without a source from matching an element without a parent.
    if (message->GetFrom() == mParent && mParent) return PassToChildren(message);
    if (IsRoot() || !mParent) return true;
    // Sent down to this element by its parent: going back up would loop.
    if (mParent->mMessageGoingDown == message) return true;
    return mParent->EventHandler(message);
}

// Children and z-order ----------------------------------------------------

TLibVector<TControl*>::iterator TGuiElement::FindChild(TControl* control) {
    return std::find(mChildren.begin(), mChildren.end(), control);
}

void TGuiElement::AddControl(TControl* control) {
    if (!control) return;
    // The end of the list is the front, so a new control is drawn over its siblings. It takes on
    // this element's visibility, but its parent pointer is not set here.
    mChildren.push_back(control);
    control->SetVisible(IsVisible());
}

void TGuiElement::RemoveControl(TControl* control) {
    auto it = FindChild(control);
    if (it == mChildren.end()) return;
    control->SetHidden(true);
    // SetHidden may have changed the list; look again.
    it = FindChild(control);
    if (it != mChildren.end()) mChildren.erase(it);
}

void TGuiElement::BringToFront(TControl* control) {
    auto it = FindChild(control);
    // With A, B, C, D, bringing B to the front gives A, C, D, B; the others keep their order.
    if (it != mChildren.end()) std::rotate(it, it + 1, mChildren.end());
}

void TGuiElement::SendToBack(TControl* control) {
    auto it = FindChild(control);
    // With A, B, C, D, sending C to the back gives C, A, B, D.
    if (it != mChildren.end()) std::rotate(mChildren.begin(), it, it + 1);
}

void TGuiElement::MoveBehind(TControl* control, TControl* target, bool after) {
    auto it = FindChild(control);
    // Equal arguments must leave before the erase, or the target would no longer be found and the
    // control would jump to the front.
    if (it == mChildren.end() || control == target) return;
    mChildren.erase(it);
    // Searched only after the erase, which invalidates iterators. With A, B, C, moving A behind C
    // gives B, A, C, and with after set B, C, A.
    auto at = FindChild(target);
    if (at == mChildren.end()) {
        // No such target: put the control back at the front rather than lose it.
        mChildren.push_back(control);
        return;
    }
    if (after) ++at;
    mChildren.insert(at, control);
}

// Hit test and lookups ------------------------------------------------------

TControl* TGuiElement::GetPointOver(TVector2& point) {
    // A point outside the clip rectangle rules out the whole subtree. Children are then asked
    // front first, and this base version never reports the element itself.
    if (!IsVisible() || !mWorldClipRegion.IntersectI(point)) return nullptr;
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it)
        if (TControl* hit = (*it)->GetPointOver(point)) return hit;
    return nullptr;
}

bool TGuiElement::Contains(TControl* control) {
    if (static_cast<TGuiElement*>(control) == this) return true;
    for (TControl* child : mChildren)
        if (child->Contains(control)) return true;
    return false;
}

TGuiElement* TGuiElement::FindParent(TElementType type) {
    // The root has to end the walk: its parent is itself, so the loop would never reach null.
    for (TGuiElement* e = this; e && !e->IsRoot(); e = e->mParent)
        if (e->GetElementType() == type) return e;
    return nullptr;
}

TControl* TGuiElement::GetFrontMostControl() {
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it)
        if (!(*it)->IsHidden()) return *it;
    return nullptr;
}

// Transforms and clipping ---------------------------------------------------

void TGuiElement::SetScrollOffset(TVector2& offset) {
    mScrollOffset = offset;
    // Children subtract this offset when they place themselves, so the update has to reach them.
    UpdateControlTrans(true);
}

void TGuiElement::SetOriginInParent(const TVector2& origin, bool recurse) {
    mOriginInParent = origin;
    UpdateControlTrans(recurse);
}

void TGuiElement::SetControlTrans(const TVector2& position, bool recurse) {
    // Floor rounds towards minus infinity: 3.7 becomes 3 and -0.5 becomes -1. The stored z is
    // kept.
    mControlTrans.x = std::floor(position.x);
    mControlTrans.y = std::floor(position.y);
    UpdateControlTrans(recurse);
}

void TGuiElement::SetControlTrans(const TVector2& position, const TVector2& scale, bool recurse) {
    // Stored before the call, which rebuilds the matrix from both scale and position.
    mControlScale = scale;
    SetControlTrans(position, recurse);
}

void TGuiElement::SetControlTrans(const TVector3& position, bool recurse) {
    mControlTrans.Set(std::floor(position.x), std::floor(position.y), std::floor(position.z));
    UpdateControlTrans(recurse);
}

void TGuiElement::SetControlTrans(const TVector3& position, const TVector2& scale, bool recurse) {
    mControlScale = scale;
    SetControlTrans(position, recurse);
}

void TGuiElement::UpdateControlTrans(bool recurse) {
    TMatrix4 local;
    local.MakeZero();
    local.m[0] = mControlScale.x;
    local.m[5] = mControlScale.y;
    local.m[10] = 1.0f;
    local.m[12] = mControlTrans.x;
    local.m[13] = mControlTrans.y;
    local.m[14] = mControlTrans.z;
    local.m[15] = 1.0f;
    // An element not yet in a tree places itself as if its parent were an
    // unscrolled, sizeless root.
    if (mParent) {
        // With a position of 10, a parent scroll of 4, a parent width of 200 and an origin of 0.5,
        // x becomes 10 - 4 + 100 = 106.
        local.m[12] -= mParent->mScrollOffset.x;
        local.m[13] -= mParent->mScrollOffset.y;
        TVector2 parentSize = mParent->GetSize();
        local.m[12] += parentSize.x * mOriginInParent.x;
        local.m[13] += parentSize.y * mOriginInParent.y;
        // The root would otherwise multiply in its own previous world matrix and drift with every
        // update.
        if (!IsRoot()) local.Mul(mParent->mWorldTrans);
    }
    SetWorldTrans(local);
    // Needs the new world matrix, and must precede the children, which clip against the result.
    PerformClip();
    if (!recurse) return;
    TChildren children = mChildren;
    for (TControl* child : children) child->UpdateControlTrans(true);
}

bool TGuiElement::PerformClip() {
    // Starting again from the local rectangle keeps earlier clipping from piling up. An unclipped
    // element keeps its full rectangle, even outside its parent.
    mWorldClipRegion = mClipRegion;
    mWorldClipRegion.Transform(mWorldTrans);
    if (!GetClipped() || !mParent) return false;
    return mWorldClipRegion.OverlapRegion(&mParent->mWorldClipRegion);
}
