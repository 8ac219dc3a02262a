/*
 * Turns arrow clicks and thumb drags into changes of a target's scroll offset, and that offset
 * back into the place of the thumb. EventHandler steps at once for an arrow, but for the thumb it
 * only registers the bar with the mouse state and VirtualMouseDown does the dragging. Both ask
 * OfferToParent before ScrollRelative, whose SetScroll clamps and stores the offset and calls back
 * to the bar. A new extent or visible size leads to a full layout through Make. Bar and scroll
 * info point at each other, and both pointers must be set for this round trip.
 */
#include "TarnGUI/Controls/ScrollBar.h"

#include "TarnGUI/Controls/VectorOps.h"

#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/ScrollBarSettings.h"

// --- TScrollInfo ---

TVector2 TScrollInfo::Offset() const { return mTarget ? *mTarget->GetScrollOffset() : TVector2(0.0f, 0.0f); }

void TScrollInfo::NotifyMake() {
    if (mVertBar) mVertBar->Make();
    if (mHorizBar) mHorizBar->Make();
}

void TScrollInfo::SetExtent(TVector2& lower, TVector2& upper, bool notify) {
    mLower = lower;
    mUpper = upper;
    // The target's own offset is clamped in place: its transform and the
    // thumbs follow at the next change (or the Make below).
    if (mTarget) SetScroll(*mTarget->GetScrollOffset(), false);
    if (notify) NotifyMake();
}

void TScrollInfo::GetExtent(TVector2& lower, TVector2& upper) const {
    lower = mLower;
    upper = mUpper;
}

void TScrollInfo::SetSize(const TVector2& visible, bool notify) {
    mVisible = visible;
    if (mTarget) SetScroll(*mTarget->GetScrollOffset(), false);
    if (notify) NotifyMake();
}

// For an extent of 0 to 500 with 200 visible, an offset of 400 becomes 300. With 600 visible the
// upper test gives -100 and the lower test, coming second, brings it back to 0, so short content
// stays at its start. The caller's vector is clamped even without a target.
void TScrollInfo::SetScroll(TVector2& offset, bool notify) {
    for (int axis = 0; axis < 2; ++axis) {
        if (offset[axis] > mUpper[axis] - mVisible[axis]) offset[axis] = mUpper[axis] - mVisible[axis];
        if (offset[axis] < mLower[axis]) offset[axis] = mLower[axis];
    }
    if (!mTarget) return;
    const TVector2 current = *mTarget->GetScrollOffset();
    // SetExtent and SetSize pass the target's own vector, which the loop has already changed, so
    // for them this test matches and no bar is told.
    if (offset == current) return;
    const bool xChanged = offset.x != current.x;
    const bool yChanged = offset.y != current.y;
    TVector2 applied = offset;
    mTarget->SetScrollOffset(applied);
    if (!notify) return;
    if (mVertBar && yChanged) mVertBar->SetBarPos();
    if (mHorizBar && xChanged) mHorizBar->SetBarPos();
}

void TScrollInfo::ScrollRelative(TVector2& delta) {
    TVector2 offset = Plus(Offset(), delta);
    SetScroll(offset, true);
}

// With an extent of 0 to 400, 100 visible and an offset of 100, the result is 0.25 to 0.5. Content
// that fits gives 0 to 1, and the same branch keeps an empty extent out of the divisions.
void TScrollInfo::GetRatios(float* start, float* end, bool vertical) const {
    const int axis = vertical ? 1 : 0;
    const float span = mUpper[axis] - mLower[axis];
    const float visible = mVisible[axis];
    if (span <= visible || span <= 0.0f) {
        *start = 0.0f;
        *end = 1.0f;
        return;
    }
    const float offset = Offset()[axis];
    *start = (offset - mLower[axis]) / span;
    *end = (offset + visible - mLower[axis]) / span;
}

TVector2 TScrollInfo::GetVertScrollSize() const { return mVertBar ? mVertBar->GetSize() : TVector2(0.0f, 0.0f); }

TVector2 TScrollInfo::GetHorizScrollSize() const { return mHorizBar ? mHorizBar->GetSize() : TVector2(0.0f, 0.0f); }

// --- TScrollBar ---

TScrollBar::TScrollBar(bool vertical) : mVertical(vertical) {}

void TScrollBar::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mTrack.Initialize(this, controller, "Back", true);
    mThumb.Initialize(this, controller, "ScrollBar", true);
    mFirstArrow.Initialize(this, controller, "Up", true);
    mSecondArrow.Initialize(this, controller, "Down", true);
}

void TScrollBar::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    if (auto* bar = dynamic_cast<TCSScrollBar*>(settings); bar && bar->mGenerateGuiMessages)
        SetGenerateGuiMessages(true);
    ApplyChildSettings(settings);
}

TVector2 TScrollBar::GetSize() {
    if (mExplicitSize) return mClipRegion.GetSize();
    const float visible = mScrollInfo ? Along(mScrollInfo->GetSize()) : 0.0f;
    return Make2(visible, Across(mFirstArrow.GetSize()));
}

// The flag has to be set before Make, since Length and GetSize then read the clip region, not the
// scroll info. The arrows keep their length and take the bar's thickness.
void TScrollBar::SetSize(const TVector2& size) {
    mExplicitSize = true;
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), size);
    for (TIcon* arrow : {&mFirstArrow, &mSecondArrow})
        arrow->SetAbsoluteSize(TVector2(0.0f, 0.0f), Make2(Along(arrow->GetSize()), Across(size)));
    Make();
}

float TScrollBar::Length() {
    if (mExplicitSize) return Along(mClipRegion.GetSize());
    return mScrollInfo ? Along(mScrollInfo->GetSize()) : 0.0f;
}

// Thickness is settled first, the track limited to the first arrow and then the thumb to the
// track, because the centring uses it. With a length of 200 and arrows 16 long, the second arrow
// goes to 184 and the track runs from 16 for 168. The thumb comes last, through SetBarSize.
void TScrollBar::LayOut() {
    const float length = Length();
    // A bar whose length follows the visible size covers its parts: its
    // rectangle is what a thumb drag measures the track by.
    if (!mExplicitSize) {
        mClipRegion.SetCorners(TVector2(0.0f, 0.0f), GetSize());
        PerformClip();
    }
    const TVector2 up = mFirstArrow.GetSize();
    if (Across(mTrack.GetSize()) > Across(up)) mTrack.SetSize(Make2(Along(mTrack.GetSize()), Across(up)));
    if (Across(mThumb.GetSize()) > Across(mTrack.GetSize()))
        mThumb.SetSize(Make2(Along(mThumb.GetSize()), Across(mTrack.GetSize())));
    const TVector2 down = mSecondArrow.GetSize();
    const TVector2 unit(1.0f, 1.0f);
    mFirstArrow.SetControlTrans(TVector2(0.0f, 0.0f), unit, true);
    mSecondArrow.SetControlTrans(Make2(length - Along(down), 0.0f), unit, true);
    const TVector2 track = mTrack.GetSize();
    mTrack.SetControlTrans(Make2(Along(up), (Across(up) - Across(track)) * 0.5f), unit, true);
    mTrack.SetSize(Make2(length - Along(down) - Along(up), Across(track)));
    SetBarSize();
}

// On a travel of 168 after an arrow of 16, ratios of 0.25 to 0.5 give a thumb 42 long at 16 + 42 =
// 58. PlaceThumb may run before the resize because it reads only the thickness, which stays.
void TScrollBar::SizeThumb() {
    if (!mScrollInfo) return;
    const float travel = Along(GetSize()) - Along(mFirstArrow.GetSize()) - Along(mSecondArrow.GetSize());
    float start, end;
    mScrollInfo->GetRatios(&start, &end, mVertical);
    PlaceThumb();
    mThumb.SetSize(Make2((end - start) * travel, Across(mThumb.GetSize())));
}

void TScrollBar::PlaceThumb() {
    if (!mScrollInfo) return;
    const TVector2 up = mFirstArrow.GetSize();
    const float travel = Along(GetSize()) - Along(up) - Along(mSecondArrow.GetSize());
    float start, end;
    mScrollInfo->GetRatios(&start, &end, mVertical);
    mThumb.SetControlTrans(Make2(Along(up) + start * travel, (Across(up) - Across(mThumb.GetSize())) * 0.5f),
                           TVector2(1.0f, 1.0f), true);
}

// True when the bar may move the target itself: it offers nothing, or its
// parent let the offer pass.
bool TScrollBar::OfferToParent(int flags, float distance) {
    if (!GeneratesGuiMessages() || !mParent) return true;
    TGuiScrollBarMessage offer(this, flags, distance);
    if (mParent->EventHandler(&offer)) return true;
    // The parent took the movement over, so the thumb is placed again from whatever offset the
    // target has now.
    SetBarPos();
    return false;
}

bool TScrollBar::EventHandler(TGuiMessage* message) {
    TMouseState* mouse = GetMouseState();
    if (message->GetMessageID() != TGuiMouseClickMessage::Type || !mouse || !mScrollInfo ||
        !(mouse->LeftButtonClick() || mouse->RightButtonClick()))
        return TGuiElement::EventHandler(message);
    auto* click = static_cast<TGuiMouseClickMessage*>(message);
    if (click->IsFrom(&mFirstArrow) || click->IsFrom(&mSecondArrow)) {
        const bool up = click->IsFrom(&mFirstArrow);
        float direction = up ? -1.0f : 1.0f;
        // The right button reverses an arrow: with the default step of 20, the second arrow adds
        // 20 with the left button and takes 20 away with the right.
        if (mouse->RightButtonDown()) direction = -direction;
        if (OfferToParent(up ? MessageUp : MessageDown, 0.0f)) {
            const TVector2 step = mScrollInfo->GetStepsize();
            TVector2 delta = mVertical ? TVector2(0.0f, step.y * direction) : TVector2(step.x * direction, 0.0f);
            mScrollInfo->ScrollRelative(delta);
        }
    } else if (click->IsVia(&mThumb)) {
        // Nothing moves yet; the press only names this bar as the virtual mouse control. Button 0
        // is left and 1 right, as VirtualMouseDown expects.
        mouse->mVirtualMouseControl = this;
        mouse->mVirtualMouseButton = mouse->LeftButtonClick() ? 0 : 1;
    }
    return TGuiElement::EventHandler(message);
}

// Works from the movement since the previous mouse position. Both positions are first bounded to
// the track, the bar's world rectangle less an arrow's length at each end, so movement past an end
// does not scroll.
void TScrollBar::VirtualMouseDown(int button) {
    TMouseState* mouse = GetMouseState();
    if (!mouse || !mScrollInfo) return;
    TVector2 now = mouse->GetPosition();
    TVector2 before = mouse->GetPrevPosition();
    const TVector2 arrow = Make2(Along(mFirstArrow.GetSize()), 0.0f);
    TRectangle track = mWorldClipRegion.mRect;
    track.XMin += arrow.x;
    track.YMin += arrow.y;
    track.XMax -= arrow.x;
    track.YMax -= arrow.y;
    track.BoundPoint(now);
    track.BoundPoint(before);
    TVector2 delta = Minus(now, before);
    const float trackLength = Along(track.GetSize());
    TVector2 lower, upper;
    mScrollInfo->GetExtent(lower, upper);
    // Scaling by the whole extent matches the ratios that place the thumb, so it keeps up with the
    // mouse: on a track of 160 and an extent of 800, moving 10 scrolls 50, and 50 / 800 of the
    // track is 10 again.
    const float along = trackLength != 0.0f ? Along(delta) * (Along(upper) - Along(lower)) / trackLength : 0.0f;
    // A right-button drag keeps the raw movement across the bar: it pans the
    // target's other axis too.
    const float across = button == 0 ? 0.0f : Across(delta);
    delta = Make2(along, across);
    if (!OfferToParent(MessageDrag, along)) return;
    mScrollInfo->ScrollRelative(delta);
}

// --- Copies ---

TScrollBar::TScrollBar(const TScrollBar& other)
    : TControl(other), mThumb(other.mThumb), mTrack(other.mTrack), mFirstArrow(other.mFirstArrow),
      mSecondArrow(other.mSecondArrow), mScrollInfo(other.mScrollInfo), mVertical(other.mVertical),
      mExplicitSize(other.mExplicitSize) {
    AdoptParts(other);
}

TScrollBar& TScrollBar::operator=(const TScrollBar& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mThumb = other.mThumb;
    mTrack = other.mTrack;
    mFirstArrow = other.mFirstArrow;
    mSecondArrow = other.mSecondArrow;
    mScrollInfo = other.mScrollInfo;
    mVertical = other.mVertical;
    mExplicitSize = other.mExplicitSize;
    AdoptParts(other);
    return *this;
}

// Runs after the parts themselves are copied. The shared scroll info is not told of the copy: it
// goes on notifying the bars it already had until SetVertScroll or SetHorizScroll is called.
void TScrollBar::AdoptParts(const TScrollBar& other) {
    AdoptCopiedPart(other, other.mThumb, mThumb);
    AdoptCopiedPart(other, other.mTrack, mTrack);
    AdoptCopiedPart(other, other.mFirstArrow, mFirstArrow);
    AdoptCopiedPart(other, other.mSecondArrow, mSecondArrow);
}
