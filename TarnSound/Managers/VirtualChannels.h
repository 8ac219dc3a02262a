#pragma once
// TVirtualChannels: the bank of 40 mixing busses (strips) through which every
// sound of the library is levelled and coloured. Each channel carries seven
// parameters that move together in timed linear fades, an external level set
// per group, and a duck gain computed from the loudness of the channels
// marked as ducking sources.
//
// Threads: Update runs on the sound thread; every setter, override, group
// level and the power calculations run on the game thread. No lock guards
// the channels: each field is written and read whole. Channel indices are
// 0 to 39 and are not checked.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnSound/SubBand/EnvelopeFollower.h"
#include "TarnSound/Managers/VirtualChannelClock.h"

// One parameter of a fade: where it is, where the fade began, where it goes.
struct TVirtualChannelParameter {
    float mCurrent = 0.0f;
    float mStart = 0.0f;
    float mTarget = 0.0f;
};

class TInternalVirtualChannel {
public:
    // The seven faded parameters, in field order.
    enum TParameter { Level, Fc, Slope, HFRollOff, FXSend, Duck, Spread, ParameterCount };

    TInternalVirtualChannel();

    // Adds one stream's frame level (already scaled to 0..1) to this poll
    // interval's loudness.
    void AddPowerInput(float value) {
        ++mPowerInputCount;
        mPowerInputSum += value;
    }

    float mExternalLevel;
    TString mName;
    // Separate flags rather than bits of one byte: the audible flag is
    // written by the sound thread, the others by the game thread.
    bool mAudible;
    bool mFading;
    bool mPauseable;
    uint32_t mFadeTime;  // milliseconds
    uint32_t mFadeStart; // fast time stamp, milliseconds
    TVirtualChannelParameter mParameters[ParameterCount];
    bool mDuckState; // this channel is a ducking source
    int mPowerInputCount;
    float mPowerInputSum;
    float mLastPowerInput;
    float mEnvelopeOutput;
    float mDuckInput;
    float mDuckGain;
    int mGroup;
    TEnvelopeFollower mFollower;
};

class TVirtualChannels {
public:
    static constexpr int ChannelCount = 40;
    // Levels below 2^-15 count as silence.
    static constexpr float AudibleThreshold = 3.0517578e-5f;

    TVirtualChannels();

    TInternalVirtualChannel& GetChannel(int channel) { return mChannels[channel]; }
    const TInternalVirtualChannel& GetChannel(int channel) const { return mChannels[channel]; }

    float GetLevel(int channel) const;
    float GetFinalLevel(int channel) const { return Target(channel, TInternalVirtualChannel::Level); }
    float GetFc(int channel) const { return Current(channel, TInternalVirtualChannel::Fc); }
    float GetSlope(int channel) const { return Current(channel, TInternalVirtualChannel::Slope); }
    float GetHFRollOff(int channel) const { return Current(channel, TInternalVirtualChannel::HFRollOff); }
    float GetFXSend(int channel) const { return Current(channel, TInternalVirtualChannel::FXSend); }
    float GetDuck(int channel) const { return Current(channel, TInternalVirtualChannel::Duck); }
    float GetSpread(int channel) const { return Current(channel, TInternalVirtualChannel::Spread); }
    float GetFade(int channel) const { return float(mChannels[channel].mFadeTime) * 0.001f; }
    int GetGroup(int channel) const { return mChannels[channel].mGroup; }
    const TString& GetName(int channel) const { return mChannels[channel].mName; }
    void SetName(int channel, const TString& name) { mChannels[channel].mName = name; }

    // The first channel with a non-empty name whose StrToID is id; -1 if none.
    int Find(uint32_t id) const;

    // Start a fade of one parameter towards the value.
    void SetLevel(int channel, float value) { StartFade(channel, TInternalVirtualChannel::Level, value); }
    void SetFc(int channel, float value) { StartFade(channel, TInternalVirtualChannel::Fc, value); }
    void SetSlope(int channel, float value) { StartFade(channel, TInternalVirtualChannel::Slope, value); }
    void SetHFRollOff(int channel, float value) { StartFade(channel, TInternalVirtualChannel::HFRollOff, value); }
    void SetFXSendAmount(int channel, float value) { StartFade(channel, TInternalVirtualChannel::FXSend, value); }
    void SetDuck(int channel, float value) { StartFade(channel, TInternalVirtualChannel::Duck, value); }
    void SetSpread(int channel, float value) { StartFade(channel, TInternalVirtualChannel::Spread, value); }
    void SetFade(int channel, float seconds);

    // Set one parameter at once; the channel's fade time becomes 0.
    void OverrideLevel(int channel, float value) { Override(channel, TInternalVirtualChannel::Level, value); }
    void OverrideFc(int channel, float value) { Override(channel, TInternalVirtualChannel::Fc, value); }
    void OverrideSlope(int channel, float value) { Override(channel, TInternalVirtualChannel::Slope, value); }
    void OverrideHFRollOff(int channel, float value) { Override(channel, TInternalVirtualChannel::HFRollOff, value); }
    void OverrideFXSendAmount(int channel, float value) { Override(channel, TInternalVirtualChannel::FXSend, value); }
    void OverrideDuck(int channel, float value) { Override(channel, TInternalVirtualChannel::Duck, value); }
    void OverrideSpread(int channel, float value) { Override(channel, TInternalVirtualChannel::Spread, value); }
    // Stops the running fade where it stands and sets the fade time.
    void OverrideFade(int channel, float seconds);

    void SetGroup(int channel, int group) { mChannels[channel].mGroup = group; }
    void SetLevelExternal(int channel, float value) { mChannels[channel].mExternalLevel = value; }
    void SetGroupLevel(int group, float value);
    void SetDuckState(int channel, bool on) { mChannels[channel].mDuckState = on; }
    void OverrideDuckState(int channel, bool on) { SetDuckState(channel, on); }
    void SetPauseable(int channel, bool on) { mChannels[channel].mPauseable = on; }
    bool IsPauseable(int channel) const { return mChannels[channel].mPauseable; }
    bool IsAudible(int channel) const { return mChannels[channel].mAudible; }
    bool FadeComplete() const;

    // Records the number of strips in use (TMixer::ChannelStrips).
    void SetChannels(int count);

    // Advances the fades of all channels (sound thread, every 50 ms).
    void Update();
    void ResetPowerInputs();
    // Runs the loudness followers and recomputes every duck gain.
    void UpdatePowerCalculations();

    // The clock must outlive the bank; null restores the default clock.
    void SetClock(TVirtualChannelClock* clock) { mClock = clock ? clock : &TVirtualChannelClock::GetDefault(); }

private:
    float Current(int channel, int parameter) const { return mChannels[channel].mParameters[parameter].mCurrent; }
    float Target(int channel, int parameter) const { return mChannels[channel].mParameters[parameter].mTarget; }
    void StartFade(int channel, int parameter, float value);
    void Override(int channel, int parameter, float value);
    void UpdateChannel(TInternalVirtualChannel& channel, uint32_t now);
    void RunFollowers(int steps);
    void ComputeDuckGains();

    TInternalVirtualChannel mChannels[ChannelCount];
    TVirtualChannelClock* mClock;
    // Time of the last follower run; unset until the first power calculation.
    bool mHaveLastPowerUpdate;
    TTime mLastPowerUpdate;
};
