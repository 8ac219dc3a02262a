#include "TarnSound/Managers/VirtualChannels.h"

#include <algorithm>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/MixerSnapshots.h"

namespace {
// Seconds to whole milliseconds, truncated toward zero. Negative and
// not-a-number times give 0 and huge ones the largest time, where a plain
// conversion would be undefined.
uint32_t MillisecondsOf(float seconds) {
    double ms = double(seconds) * 1000.0;
    if (!(ms > 0.0)) return 0;
    if (ms >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(ms);
}

// The followers step once per 10 ms, at most 1000 times per calculation.
constexpr int64_t kFollowerStepMicroseconds = 10000;
constexpr int64_t kMaxFollowerSteps = 1000;
} // namespace

TInternalVirtualChannel::TInternalVirtualChannel()
    : mExternalLevel(1.0f), mAudible(false), mFading(false), mPauseable(true), mFadeTime(1000), mFadeStart(0),
      mDuckState(false), mPowerInputCount(0), mPowerInputSum(0.0f), mLastPowerInput(0.0f), mEnvelopeOutput(0.0f),
      mDuckInput(0.0f), mDuckGain(1.0f), mGroup(0) {
    mFollower.SetAttackTime(1.0f);
    mFollower.SetReleaseTime(3.0f);
    mFollower.SetRate(60.0f);
}

TVirtualChannels::TVirtualChannels()
    : mClock(&TVirtualChannelClock::GetDefault()), mHaveLastPowerUpdate(false), mLastPowerUpdate(TTime::Zero) {
    for (TInternalVirtualChannel& channel : mChannels) channel.mFollower.SetRate(100.0f);
}

float TVirtualChannels::GetLevel(int channel) const {
    return Current(channel, TInternalVirtualChannel::Level) * mChannels[channel].mExternalLevel;
}

int TVirtualChannels::Find(uint32_t id) const {
    for (int i = 0; i < ChannelCount; ++i) {
        const TString& name = mChannels[i].mName;
        if (!name.IsEmpty() && TResource::StrToID(name) == id) return i;
    }
    return -1;
}

// The clock is shared by the seven parameters: a fade of one restarts the
// others from their start values.
void TVirtualChannels::StartFade(int channel, int parameter, float value) {
    TInternalVirtualChannel& c = mChannels[channel];
    TVirtualChannelParameter& p = c.mParameters[parameter];
    p.mStart = p.mCurrent;
    p.mTarget = value;
    c.mFadeStart = mClock->GetFastTimeStamp();
    c.mFading = true;
}

void TVirtualChannels::SetFade(int channel, float seconds) { mChannels[channel].mFadeTime = MillisecondsOf(seconds); }

void TVirtualChannels::Override(int channel, int parameter, float value) {
    TInternalVirtualChannel& c = mChannels[channel];
    c.mFading = false;
    c.mFadeTime = 0;
    c.mFadeStart = 0;
    TVirtualChannelParameter& p = c.mParameters[parameter];
    p.mCurrent = p.mStart = p.mTarget = value;
}

// Every parameter stays where it is now, so a later fade of one parameter
// does not send a stopped one back to where its old fade began.
void TVirtualChannels::OverrideFade(int channel, float seconds) {
    TInternalVirtualChannel& c = mChannels[channel];
    c.mFading = false;
    for (TVirtualChannelParameter& p : c.mParameters) p.mStart = p.mTarget = p.mCurrent;
    c.mFadeTime = MillisecondsOf(seconds);
    c.mFadeStart = 0;
}

void TVirtualChannels::SetGroupLevel(int group, float value) {
    for (TInternalVirtualChannel& channel : mChannels)
        if (channel.mGroup == group) channel.mExternalLevel = value;
}

bool TVirtualChannels::FadeComplete() const {
    return std::none_of(std::begin(mChannels), std::end(mChannels),
                        [](const TInternalVirtualChannel& c) { return c.mFading; });
}

void TVirtualChannels::SetChannels(int count) { TMixer::ChannelStrips = count; }

void TVirtualChannels::Update() {
    uint32_t now = mClock->GetFastTimeStamp();
    for (TInternalVirtualChannel& channel : mChannels) UpdateChannel(channel, now);
}

// With a fade time of 0 a fading channel stands still until a fade time is
// set again.
void TVirtualChannels::UpdateChannel(TInternalVirtualChannel& c, uint32_t now) {
    if (c.mFading && c.mFadeTime != 0) {
        uint32_t elapsed = now - c.mFadeStart;
        if (elapsed > c.mFadeTime) {
            for (TVirtualChannelParameter& p : c.mParameters) p.mCurrent = p.mTarget;
            c.mFading = false;
        } else {
            float t = float(elapsed) / float(c.mFadeTime);
            for (TVirtualChannelParameter& p : c.mParameters) p.mCurrent = p.mStart + (p.mTarget - p.mStart) * t;
        }
    }
    c.mAudible = c.mParameters[TInternalVirtualChannel::Level].mCurrent >= AudibleThreshold;
}

void TVirtualChannels::ResetPowerInputs() {
    for (TInternalVirtualChannel& channel : mChannels) {
        channel.mPowerInputCount = 0;
        channel.mPowerInputSum = 0.0f;
    }
}

// The followers step once per whole 10 ms since the last run; a shorter
// interval leaves the inputs accumulating for the next one.
void TVirtualChannels::UpdatePowerCalculations() {
    TTime now = mClock->GetTime();
    if (!mHaveLastPowerUpdate) {
        mLastPowerUpdate = now;
        mHaveLastPowerUpdate = true;
    }
    int64_t steps = (now - mLastPowerUpdate).GetInt64MicroSeconds() / kFollowerStepMicroseconds;
    if (steps > 0) {
        mLastPowerUpdate = now;
        RunFollowers(static_cast<int>(std::min(steps, kMaxFollowerSteps)));
        for (int i = 0; i < ChannelCount; ++i) {
            if (!mChannels[i].mDuckState) continue;
            for (int j = 0; j < ChannelCount; ++j)
                if (j != i) mChannels[j].mDuckInput += mChannels[i].mEnvelopeOutput;
        }
    }
    ComputeDuckGains();
}

void TVirtualChannels::RunFollowers(int steps) {
    for (TInternalVirtualChannel& c : mChannels) {
        c.mLastPowerInput = c.mPowerInputSum;
        for (int step = 0; step < steps; ++step) c.mFollower.Update(c.mPowerInputSum);
        c.mEnvelopeOutput = static_cast<float>(c.mFollower.GetEnvelope());
        c.mPowerInputCount = 0;
        c.mPowerInputSum = 0.0f;
        c.mDuckInput = 0.0f;
    }
}

void TVirtualChannels::ComputeDuckGains() {
    for (TInternalVirtualChannel& c : mChannels) {
        float x = c.mDuckInput * c.mParameters[TInternalVirtualChannel::Duck].mCurrent;
        c.mDuckGain = x < 0.0f ? 1.0f : 1.0f - std::min(x, 1.0f);
    }
}
