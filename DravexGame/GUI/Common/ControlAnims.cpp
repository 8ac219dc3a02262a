/*
 * Steps button flashes, alpha pulses and eased movements, one Update per frame, returning 1 when
 * finished and 0 while running. Flash and pulse count half cycles in a shared kind of counter
 * whose parity picks the current half. The approach leaves reading and writing the value to its
 * subclass and does only the easing.
 */
#include "DravexGame/GUI/Common/ControlAnims.h"

#include "DravexGame/System/GameTimer.h"

#include <algorithm>
#include <cmath>

// Going from -4 back to -2 keeps odd and even alternating and never meets 0. A count of -1 starts
// at -2, then runs -3, -2, -3 and so on.
int32_t StepAnimCounter(int32_t counter) {
    --counter;
    return counter == -4 ? -2 : counter;
}

// --- Flash ---

TButtonFlashAnim::TButtonFlashAnim(float period, int32_t flashes, TSimpleButton::TState stateA,
                                   TSimpleButton::TState stateB)
    : mHalfPeriod(period * 0.5f), mStepsLeft(2 * flashes), mStateA(stateA), mStateB(stateB) {}

// The timer starts at 0, so the first call already takes a step: two flashes start at 4 and show
// state A at 3, B at 2, A at 1, and finish at 0 with B.
int TButtonFlashAnim::Update(TControl* control) {
    if (mTimer <= 0.0f) {
        mTimer = mHalfPeriod;
        mStepsLeft = StepAnimCounter(mStepsLeft);
    }
    mTimer -= GetGameTimer().GetFrameStepSeconds();
    if (auto* button = dynamic_cast<TSimpleButton*>(control)) {
        // A button being pressed keeps its pressed look; the flash goes on counting underneath.
        if (button->GetState() == TSimpleButton::Pressed)
            button->SetVisibleState(TSimpleButton::Pressed);
        else
            button->SetVisibleState((mStepsLeft & 1) ? mStateA : mStateB);
    }
    return mStepsLeft == 0 ? 1 : 0;
}

// --- Pulse ---

TAlphaPulseAnim::TAlphaPulseAnim(float period, int32_t pulses, uint8_t lowAlpha, uint8_t highAlpha)
    : mPeriod(period), mStartTime(GetGameTimer().GetFrameTimeSeconds()), mStepsLeft(2 * pulses), mLow(lowAlpha),
      mHigh(highAlpha) {}

int TAlphaPulseAnim::Update(TControl* control) {
    const float now = GetGameTimer().GetFrameTimeSeconds();
    const float range = float(int32_t(mHigh) - int32_t(mLow));
    // Half a period covers the whole alpha range. With period 1 s, low 100 and high 200, 0.25 s
    // gives t = 50, so a rising pulse stands at 150. A period of 0 gives the full range, ending a
    // half cycle on each call.
    const int32_t t = mPeriod > 0.0f ? int32_t((now - mStartTime) / mPeriod * 2.0f * range) : int32_t(range);
    int32_t alpha;
    // Even counts rise and odd ones fall. One pulse starts at 2, rises, falls at 1 and finishes on
    // the low alpha. Each half restarts the clock at its end.
    if ((mStepsLeft & 1) == 0) {
        alpha = int32_t(mLow) + t;
        if (alpha >= mHigh) {
            alpha = mHigh;
            mStartTime = now;
            mStepsLeft = StepAnimCounter(mStepsLeft);
        }
    } else {
        alpha = int32_t(mHigh) - t;
        if (alpha <= mLow) {
            alpha = mLow;
            mStartTime = now;
            mStepsLeft = StepAnimCounter(mStepsLeft);
        }
    }
    if (control) {
        // Only the top byte, the alpha, is replaced; the colour the control already has is kept.
        const uint32_t rgb = control->GetBlendColour().GetWord() & 0x00FFFFFFu;
        control->SetBlendColour(TPackColour(rgb | (uint32_t(alpha & 0xFF) << 24)));
    }
    return mStepsLeft == 0 ? 1 : 0;
}

// --- Approach ---

int TApproachAnim::Update(TControl* control) {
    TGameTimer& timer = GetRealTimeTimer();
    if (timer.IsPaused()) return 0;
    // The cap of one half keeps a long frame from jumping past the target. At speed 1, a frame of
    // 0.01 s gives 0.5, so a distance of 100 shrinks to 50, then 25.
    const float factor = std::min(timer.GetFrameStepSeconds() * mSpeed * 50.0f, 0.5f);
    TVector2 value = GetValue(control);
    bool arrived = true;
    for (int i = 0; i < 2; ++i) {
        float& current = i == 0 ? value.x : value.y;
        const float target = i == 0 ? mTarget.x : mTarget.y;
        float d = target - current;
        if (std::fabs(d) < 1.0f) {
            current = target;
            continue;
        }
        arrived = false;
        d *= factor;
        // Proportional steps shrink without end, so they are raised to one unit. At distance 1.5
        // and factor 0.5 the step of 0.75 becomes 1, and the next call snaps the remaining 0.5.
        if (std::fabs(d) < 1.0f) d = d > 0.0f ? 1.0f : -1.0f;
        current += d;
    }
    SetValue(control, value);
    return arrived ? 1 : 0;
}

TVector2 TPositionAnim::GetValue(TControl* control) { return control->GetControlTrans2D(); }

void TPositionAnim::SetValue(TControl* control, const TVector2& value) { control->SetControlTrans(value, true); }
