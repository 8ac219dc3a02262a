/*
 * Maps an integer value to the place, length or visible part of a needle, and a pointer position
 * back to a value. Values arrive through SetValue, ApplySettings or a drag, are clamped into
 * mValue and then shown by the virtual UpdateValue, which decides how the needle looks. A left
 * click only registers the bar with the mouse state; the conversion happens in VirtualMouseDown.
 * Initialize has to come before ApplySettings, since it resets the direction and the editable
 * state.
 */
#include "TarnGUI/Controls/TrackBar.h"

#include <cmath>

#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/ResourceFetch.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/Settings/TrackBarSettings.h"

TTrackBar::TTrackBar(const TTrackBar& other)
    : TControl(other), mBackground(other.mBackground), mNeedle(other.mNeedle), mNeedleOffset(other.mNeedleOffset),
      mValue(other.mValue), mMin(other.mMin), mMax(other.mMax), mMinPos(other.mMinPos), mMaxPos(other.mMaxPos),
      mEditable(other.mEditable), mVertical(other.mVertical) {
    // This has to follow the copy of the base and of both parts: the copied child list still
    // refers to the source's parts until they are replaced here.
    AdoptCopiedPart(other, other.mBackground, mBackground);
    AdoptCopiedPart(other, other.mNeedle, mNeedle);
}

TTrackBar& TTrackBar::operator=(const TTrackBar& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mBackground = other.mBackground;
    mNeedle = other.mNeedle;
    mNeedleOffset = other.mNeedleOffset;
    mValue = other.mValue;
    mMin = other.mMin;
    mMax = other.mMax;
    mMinPos = other.mMinPos;
    mMaxPos = other.mMaxPos;
    mEditable = other.mEditable;
    mVertical = other.mVertical;
    AdoptCopiedPart(other, other.mBackground, mBackground);
    AdoptCopiedPart(other, other.mNeedle, mNeedle);
    return *this;
}

void TTrackBar::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mBackground.Initialize(this, controller, name.Plus(".Bar"), true);
    mBackground.SetControlTrans(TVector2(0.0f, 0.0f), true);
    mNeedle.Initialize(this, controller, name.Plus(".Needle"), true);
    mVertical = 0;
    mEditable = true;
}

void TTrackBar::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* bar = dynamic_cast<TCSTrackBar*>(settings);
    if (!bar) return;
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), bar->mSize);
    TImageSet* fetched = FetchResource<TImageSet>(bar->mImageSetName);
    TImageSet* set = bar->mImageSetName.IsEmpty() ? TDialog::FindImageSetOf(this) : fetched;
    if (!set && !bar->mImageSetName.IsEmpty())
        settings->ReportProblem("no image set '%s' for the track bar '%s'", bar->mImageSetName.GetData(),
                                settings->GetControlName().GetData());
    if (set) {
        mNeedle.SetImages(set, bar->mNeedleButtonNameStem);
        if (!bar->mBackgroundIconName.IsEmpty()) {
            mBackground.Create(bar->mBackgroundIconName, set);
            mBackground.SetSize(bar->mSize);
        }
    }
    // Only the fetched set carries a reference to give back; one found through the dialog is
    // borrowed. The release waits until the needle and background have been set up from it.
    if (fetched) fetched->ReleaseRef();
    mNeedleOffset = bar->mNeedleOffset;
    mMin = bar->mMin;
    mMax = bar->mMax;
    mMinPos = bar->mMinPos;
    mMaxPos = bar->mMaxPos;
    mEditable = bar->mEditable;
    mVertical = bar->mVertical;
    // Clamp reads mMin and mMax, so the range has to be in place first.
    mValue = Clamp(bar->mValue);
    UpdateValue();
    PerformClip();
}

void TTrackBar::SetValue(int value) {
    mValue = Clamp(value);
    UpdateValue();
}

void TTrackBar::SetMinMax(int minimum, int maximum) {
    mMin = minimum;
    mMax = maximum;
    UpdateValue();
}

// Unlike this setter, SetMinPos, SetNeedleOffset and SetVertical only store their value, which
// shows at the next UpdateValue.
void TTrackBar::SetMaxPos(float position) {
    mMaxPos = position;
    UpdateValue();
}

float TTrackBar::Ratio(float fallback) const {
    if (mMax == mMin) return fallback;
    return static_cast<float>(mValue - mMin) / static_cast<float>(mMax - mMin);
}

void TTrackBar::UpdateValue() {
    TVector2 at = mNeedleOffset;
    // With offset 8, positions 0 to 256 and value 25 in 0 to 100, the needle lands at 8 + 0 + 64 =
    // 72. The other axis keeps its plain offset.
    float along = at[Axis()] + mMinPos;
    if (mMax != mMin) along += Ratio(0.0f) * (mMaxPos - mMinPos);
    at[Axis()] = std::floor(along);
    mNeedle.SetControlTrans(at, true);
}

void TUVTrackBar::UpdateValue() {
    const float r = Ratio(0.0f);
    TVector2 size = mClipRegion.GetSize();
    size[Axis()] = mMax == mMin ? mMinPos : std::floor(mMinPos + r * (mMaxPos - mMinPos));
    mNeedle.SetSize(size);
    TUVRect uv = mNeedle.Icon().GetUVRect();
    const float span = uv.mRight - uv.mLeft;
    uv.mLeft += 0.6f * r * span;
    uv.mRight = uv.mLeft + 0.4f * span;
    mNeedle.Icon().SetUVRect(uv);
}

void TRevealTrackBar::UpdateValue() {
    // The fallback of 1 makes an empty range reveal the needle up to mMaxPos, where the other two
    // bars fall back to mMinPos.
    const float p = mMinPos + Ratio(1.0f) * (mMaxPos - mMinPos);
    TRectangle rect = mNeedle.GetClipRegion()->mRect;
    if (mVertical)
        rect.YMax = p;
    else
        rect.XMax = p;
    mNeedle.GetClipRegion()->mRect = rect;
    mNeedle.UpdateControlTrans(true);
}

TControl* TTrackBar::GetPointOver(TVector2& point) {
    if (mMarkedForDeletion || !IsVisible() || !GetTangible() || !mWorldClipRegion.Intersect(point)) return nullptr;
    return this;
}

bool TTrackBar::EventHandler(TGuiMessage* message) {
    TMouseState* mouse = GetMouseState();
    if (message->GetMessageID() == TGuiMouseClickMessage::Type && mouse && mouse->LeftButtonClick()) {
        // The editable state is not tested here: a read-only bar still takes the click, and
        // VirtualMouseDown then leaves its value alone.
        mouse->mVirtualMouseControl = this;
        mouse->mVirtualMouseButton = 0;
        return false;
    }
    return TControl::EventHandler(message);
}

void TTrackBar::VirtualMouseDown(int) {
    TMouseState* mouse = GetMouseState();
    if (!mEditable || !mouse) return;
    const int a = Axis();
    TVector3 low(a ? 0.0f : mMinPos, a ? mMinPos : 0.0f, 0.0f);
    TVector3 high(a ? 0.0f : mMaxPos, a ? mMaxPos : 0.0f, 0.0f);
    low.Mul(mWorldTrans);
    high.Mul(mWorldTrans);
    const float p0 = a ? low.y : low.x;
    const float p1 = a ? high.y : high.x;
    const float pointer = mouse->GetPosition()[a];
    // With the track ends at 100 and 356 and the pointer at 200, t is about 0.39, so a range of 0
    // to 100 gives 39. A pointer beyond the ends gives t outside 0 to 1, which Clamp absorbs. Ends
    // that coincide would divide by zero, so the plain distance is used.
    const float t = p1 != p0 ? (pointer - p0) / (p1 - p0) : pointer - p0;
    mValue = Clamp(static_cast<int>(static_cast<float>(mMin) + static_cast<float>(mMax - mMin) * t + 0.5f));
    UpdateValue();
    // Sent on every call, even if the value stayed the same; SetValue stays silent.
    TGuiTrackBarMessage moved(this);
    EventHandler(&moved);
}
