#pragma once
// Small animations the in-game dialogs attach to controls: a button that
// flashes between two looks, an icon whose alpha pulses, and an approach
// that eases a pair of values (a position, a size and scroll offset) towards
// a target. A control owns its animation and drops it when it has finished.
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Framework/ControlAnim.h"

#include <cstdint>

// A half cycle of a flash or a pulse has ended: the counter drops, a
// negative count (never finishing) loops between -2 and -3.
int32_t StepAnimCounter(int32_t counter);

class TButtonFlashAnim : public TControlAnim {
public:
    TButtonFlashAnim(float period, int32_t flashes, TSimpleButton::TState stateA, TSimpleButton::TState stateB);
    int Update(TControl* control) override;

private:
    float mHalfPeriod;
    float mTimer = 0.0f;
    int32_t mStepsLeft;
    TSimpleButton::TState mStateA;
    TSimpleButton::TState mStateB;
};

class TAlphaPulseAnim : public TControlAnim {
public:
    TAlphaPulseAnim(float period, int32_t pulses, uint8_t lowAlpha, uint8_t highAlpha);
    int Update(TControl* control) override;

private:
    float mPeriod;
    float mStartTime;
    int32_t mStepsLeft;
    uint8_t mLow;
    uint8_t mHigh;
};

class TApproachAnim : public TControlAnim {
public:
    TApproachAnim(const TVector2& target, float speed) : mTarget(target), mSpeed(speed) {}
    int Update(TControl* control) override;
    virtual TVector2 GetValue(TControl* control) = 0;
    virtual void SetValue(TControl* control, const TVector2& value) = 0;

protected:
    TVector2 mTarget;
    float mSpeed;
};

// Moves a control's position towards the target.
class TPositionAnim : public TApproachAnim {
public:
    TPositionAnim(const TVector2& target, float speed) : TApproachAnim(target, speed) {}
    TVector2 GetValue(TControl* control) override;
    void SetValue(TControl* control, const TVector2& value) override;
};
