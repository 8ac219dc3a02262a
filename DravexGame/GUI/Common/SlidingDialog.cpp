/*
 * Moves a dialog between closed and open through two timed states. Slide starts a movement or
 * turns a running one round, and Update compares the clock with mSlideStart and mSlideEnd to get a
 * displacement fraction. SetSlideOffset turns that fraction into pixels, which SetWorldTrans
 * applies only in the two moving states. SetHidden jumps straight to a resting state, so code that
 * wants a slide must set the moving state after calling it.
 */
#include "DravexGame/GUI/Common/SlidingDialog.h"

#include "DravexGame/System/GameTimer.h"

#include <algorithm>
#include <cmath>

SlidingDialog::SlidingDialog() : mSlideState(IsHidden() ? SlideClosed : SlideOpen) {}

TTime SlidingDialog::Now() { return GetRealTimeTimer().GetFrameTime(); }

void SlidingDialog::PlaySound(TSfxProperties* sound) {
    if (sound) PlayUISound(sound);
}

// The part of the old span still to run becomes the part of the new span already behind. Closing
// 100 ms into a 300 ms opening: remaining is 2/3, so the new span runs from 200 ms ago to 100 ms
// ahead, and the displacement stays 2/3.
void SlidingDialog::Reverse(int32_t durationMs, TTime now) {
    const double total = double((mSlideEnd - mSlideStart).GetValue());
    const double remaining = total > 0.0 ? double((mSlideEnd - now).GetValue()) / total : 0.0;
    mSlideStart = now - TTime::MakeMilliSecondsFromInt(int32_t(double(durationMs) * remaining));
    mSlideEnd = now + TTime::MakeMilliSecondsFromInt(int32_t(double(durationMs) * (1.0 - remaining)));
}

void SlidingDialog::Slide(bool hide) {
    const TTime now = Now();
    switch (mSlideState) {
    case SlideClosed:
        if (hide) return;
        mSlideStart = now;
        mSlideEnd = now + TTime::MakeMilliSecondsFromInt(mOpenDuration);
        // SetHidden marks the dialog as fully open, so the opening state has to follow it, and the
        // offset comes last because SetWorldTrans ignores it at rest.
        SetHidden(false);
        mSlideState = SlideOpening;
        SetSlideOffset(1.0f);
        return;
    case SlideOpen:
        if (!hide) return;
        mSlideStart = now;
        mSlideEnd = now + TTime::MakeMilliSecondsFromInt(mCloseDuration);
        PlaySound(mDisappearBeginSound);
        mSlideState = SlideClosing;
        return;
    case SlideOpening:
        if (!hide) return;
        Reverse(mCloseDuration, now);
        PlaySound(mDisappearBeginSound);
        mSlideState = SlideClosing;
        return;
    case SlideClosing:
        if (hide) return;
        Reverse(mOpenDuration, now);
        PlaySound(mAppearSound);
        mSlideState = SlideOpening;
        return;
    default: return;
    }
}

void SlidingDialog::Update() {
    if (mSlideState == SlideOpening || mSlideState == SlideClosing) {
        const TTime now = Now();
        if (now > mSlideEnd) {
            // The resting state is set before OnSlideFinished, which reads it to tell which end
            // was reached. Hiding comes after that call.
            mSlideState = mSlideState == SlideOpening ? SlideOpen : SlideClosed;
            OnSlideFinished();
            if (mSlideState == SlideClosed) SetHidden(true);
        } else {
            const double total = double((mSlideEnd - mSlideStart).GetValue());
            // The fraction is the displacement, not the progress: it falls from 1 to 0 while
            // opening and rises from 0 to 1 while closing. 75 ms into a 300 ms opening it is 225 /
            // 300 = 0.75.
            const double part = mSlideState == SlideOpening ? double((mSlideEnd - now).GetValue())
                                                            : double((now - mSlideStart).GetValue());
            SetSlideOffset(total > 0.0 ? float(part / total) : 0.0f);
        }
    }
    TDialog::Update();
}

TControl* SlidingDialog::GetPointOver(TVector2& point) {
    if (mSlideState != SlideOpen && mSlideState != SlideOpening) return nullptr;
    return TControl::GetPointOver(point);
}

void SlidingDialog::SetWorldTrans(const TMatrix4& matrix) {
    if (mSlideState != SlideOpening && mSlideState != SlideClosing) {
        TDialog::SetWorldTrans(matrix);
        return;
    }
    TMatrix4 translation;
    translation.MakeTranslate(TVector3(std::floor(mSlideOffset.x), std::floor(mSlideOffset.y), 0.0f));
    TMatrix4 moved;
    moved.SetMul(translation, matrix);
    TDialog::SetWorldTrans(moved);
}

void SlidingDialog::SetHidden(bool hidden) {
    // This also cuts short a running slide. mSlideOffset keeps its last value.
    mSlideState = hidden ? SlideClosed : SlideOpen;
    TDialog::SetHidden(hidden);
}

void SlidingDialog::SetSoundName(const TText& name) {
    TDialog::SetSoundName(name);
    const char* text = name.GetData();
    mAppearEndSound = MakeSoundID(text, "appear_end");
    mDisappearBeginSound = MakeSoundID(text, "disappear_begin");
}

void SlidingDialog::SetSlideOffset(float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const TVector2& origin = GetOriginInParent();
    // The left and right quarters win over top and bottom: an anchor at (0.9, 0.1) slides out to
    // the right. A 200 by 100 dialog at fraction 0.5 is then displaced by (100, 0).
    if (origin.x < 0.25f)
        mSlideDirection = TVector2(-1.0f, 0.0f);
    else if (origin.x > 0.75f)
        mSlideDirection = TVector2(1.0f, 0.0f);
    else if (origin.y < 0.5f)
        mSlideDirection = TVector2(0.0f, -1.0f);
    else
        mSlideDirection = TVector2(0.0f, 1.0f);
    const TVector2 size = GetSize();
    mSlideOffset = TVector2(fraction * size.x * mSlideDirection.x, fraction * size.y * mSlideDirection.y);
    UpdateControlTrans(true);
}

void SlidingDialog::OnSlideFinished() {
    if (mSlideState == SlideOpen) {
        PlaySound(mAppearEndSound);
        mSlideOffset = TVector2(0.0f, 0.0f);
    }
    UpdateControlTrans(true);
}
