#pragma once
// tngui::TControlBehaviour: something attached to a control that sees its
// messages, is updated with it each frame and ends with it. The policy
// classes are the parts of a timed effect: a trigger (when a run starts and
// stops), a sequence (how long a run lasts, what follows it), a curve (how
// progress is shaped) and an effect (what the shaped value changes).
// TTimedBehaviour puts one of each together.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/tngui/Messages.h"

namespace tngui {

class TControl;

class TControlBehaviour : public TBaseAllocator {
public:
    explicit TControlBehaviour(TControl* control) : mControl(control) {}
    TControlBehaviour(const TControlBehaviour&) = default;
    TControlBehaviour& operator=(const TControlBehaviour&) = default;

    virtual ~TControlBehaviour() = default;
    virtual void Terminate() = 0;
    // The answer is ignored.
    virtual bool EventHandler(old::TGuiMessage* message) = 0;
    virtual void Update() = 0;

    TControl* Control() const { return mControl; }

private:
    TControl* mControl;
};

// Trigger policies.

class TTriggerPolicy_ImmediateOnce {
protected:
    bool Trigger_ShouldWeStart(TControl*) {
        if (mStarted) return false;
        mStarted = true;
        return true;
    }
    bool Trigger_ShouldWeStop(TControl*) { return false; }
    void Trigger_EventHandler(TControl*, old::TGuiMessage*) {}
    void Trigger_Reset() {}

private:
    bool mStarted = false;
};

class TTriggerPolicy_Manual {
public:
    void Trigger_Start() { mRunning = true; }
    void Trigger_Stop() { mRunning = false; }

protected:
    bool Trigger_ShouldWeStart(TControl*) { return mRunning; }
    bool Trigger_ShouldWeStop(TControl*) { return !mRunning; }
    void Trigger_EventHandler(TControl*, old::TGuiMessage*) {}
    void Trigger_Reset() { mRunning = false; }

private:
    bool mRunning = false;
};

class TTriggerPolicy_Message {
public:
    typedef old::TGuiMessage::GuiMessageID TCode;
    enum : int { RequestNone = 0, RequestStart = 1, RequestStop = 2 };

    void Trigger_SetMessageFilters(TCode start, TCode stop, TControl* filter) {
        mStartCode = start;
        mStopCode = stop;
        mFilter = filter;
    }
    void Trigger_ForceStart(bool keepListening) {
        mRequest = RequestStart;
        mIgnore = !keepListening;
    }
    void Trigger_ForceStop(bool keepListening) {
        mRequest = RequestStop;
        mIgnore = !keepListening;
    }
    int Trigger_Request() const { return mRequest; }

protected:
    bool Trigger_ShouldWeStart(TControl*) { return mRequest == RequestStart; }
    bool Trigger_ShouldWeStop(TControl*) { return mRequest == RequestStop; }
    void Trigger_EventHandler(TControl* control, old::TGuiMessage* message);
    void Trigger_Reset() {
        mRequest = RequestNone;
        mIgnore = false;
    }

private:
    TCode mStartCode = old::TGuiMessage::MouseEnter;
    TCode mStopCode = old::TGuiMessage::MouseLeave;
    bool mIgnore = false;
    int mRequest = RequestNone;
    TControl* mFilter = nullptr;
};

// Sequence policies.

class TSequencePolicy_Once {
public:
    void Sequence_SetDuration(float duration) { mDuration = duration; }
    void Sequence_SetHoldAtEnd(bool hold) { mHoldAtEnd = hold; }

protected:
    float Sequence_GetDuration() const { return mDuration; }
    bool Sequence_HoldAtEnd() const { return mHoldAtEnd; }
    bool Sequence_Next() { return false; }
    float Sequence_ModifyDirection(float t) const { return t; }
    void Sequence_Reset() {}

private:
    float mDuration = 2.0f;
    bool mHoldAtEnd = false;
};

class TSequencePolicy_Loop : public TSequencePolicy_Once {
protected:
    bool Sequence_Next() { return true; }
};

class TSequencePolicy_Bounce : public TSequencePolicy_Once {
public:
    void Sequence_SetBounceCount(unsigned long count) { mBounceCount = count; }

protected:
    // Each further run goes the other way; count 0 bounces for ever.
    bool Sequence_Next() {
        mForward = !mForward;
        if (mBounceCount == 0) return true;
        return mBouncesDone++ < mBounceCount;
    }
    float Sequence_ModifyDirection(float t) const { return mForward ? t : 1.0f - t; }
    void Sequence_Reset() {
        mForward = true;
        mBouncesDone = 0;
    }

private:
    bool mForward = true;
    unsigned long mBounceCount = 0;
    unsigned long mBouncesDone = 0;
};

// Curve policies.

class TCurvePolicy_Identity {
protected:
    float Curve_Modify(float t) const { return t; }
};

class TCurvePolicy_QuarterSin {
protected:
    float Curve_Modify(float t) const;
};

class TCurvePolicy_OneMinus {
protected:
    float Curve_Modify(float t) const { return 1.0f - t; }
};

class TCurvePolicy_Step {
public:
    void Curve_SetStepCount(unsigned long count) { mSteps = count; }

protected:
    float Curve_Modify(float t) const;

private:
    unsigned long mSteps = 2;
};

// Effect policies.

class TEffectPolicy_Colour {
public:
    void Effect_SetColourLimits(TPackColour from, TPackColour to) {
        mFrom = from;
        mTo = to;
    }

protected:
    void Effect_UpdateControl(TControl* control, float value);

private:
    TPackColour mFrom{0xFFFFFFFFu};
    TPackColour mTo{0xFF000000u};
};

// From and the difference to the end value, shared by position and scale.
class TEffectPolicy_Vector {
protected:
    void SetLimits(float from, float to) {
        mFrom.Set(from, from);
        mDifference.Set(to - from, to - from);
    }
    void SetLimits(const TVector2& from, const TVector2& to) {
        mFrom = from;
        mDifference.Set(to.x - from.x, to.y - from.y);
    }
    TVector2 At(float value) const {
        return TVector2(mFrom.x + value * mDifference.x, mFrom.y + value * mDifference.y);
    }

private:
    TVector2 mFrom{0.5f, 0.5f};
    TVector2 mDifference{0.5f, 0.5f};
};

class TEffectPolicy_Position : public TEffectPolicy_Vector {
public:
    void Effect_SetPositionLimits(float from, float to) { SetLimits(from, to); }
    void Effect_SetPositionLimits(const TVector2& from, const TVector2& to) { SetLimits(from, to); }

protected:
    void Effect_UpdateControl(TControl* control, float value);
};

class TEffectPolicy_Scale : public TEffectPolicy_Vector {
public:
    void Effect_SetScaleLimits(float from, float to) { SetLimits(from, to); }
    void Effect_SetScaleLimits(const TVector2& from, const TVector2& to) { SetLimits(from, to); }

protected:
    void Effect_UpdateControl(TControl* control, float value);
};

// A timed effect built from one policy of each family. A run lasts the
// sequence's duration in seconds of the global timer; its progress passes
// through the sequence's direction and the curve before it reaches the
// effect. At the end of a run the sequence says whether another follows;
// otherwise the last value is kept when the sequence holds at its end, and
// the value 0 is applied when it does not.
template <class TTrigger, class TSequence, class TCurve, class TEffect>
class TTimedBehaviour : public TControlBehaviour, public TTrigger, public TSequence, public TCurve, public TEffect {
public:
    explicit TTimedBehaviour(TControl* control) : TControlBehaviour(control) {}

    void Terminate() override {}
    bool EventHandler(old::TGuiMessage* message) override {
        this->Trigger_EventHandler(Control(), message);
        return true;
    }
    void Update() override {
        TTime now = GetGlobalTime().GetTime();
        if (!mRunning) {
            if (!this->Trigger_ShouldWeStart(Control())) return;
            this->Sequence_Reset();
            mRunning = true;
            mRunStart = now;
        } else if (this->Trigger_ShouldWeStop(Control())) {
            mRunning = false;
            this->Trigger_Reset();
            return;
        }
        float duration = this->Sequence_GetDuration();
        float t =
            duration > 0.0f ? static_cast<float>((now - mRunStart).GetInt64MicroSeconds()) / (duration * 1e6f) : 1.0f;
        if (t >= 1.0f) {
            Apply(1.0f);
            if (this->Sequence_Next()) {
                mRunStart = now;
                return;
            }
            mRunning = false;
            if (!this->Sequence_HoldAtEnd()) this->Effect_UpdateControl(Control(), 0.0f);
            this->Trigger_Reset();
            return;
        }
        Apply(t);
    }
    bool IsRunning() const { return mRunning; }

private:
    void Apply(float t) {
        this->Effect_UpdateControl(Control(), this->Curve_Modify(this->Sequence_ModifyDirection(t)));
    }

    bool mRunning = false;
    TTime mRunStart = TTime::Zero;
};

} // namespace tngui
