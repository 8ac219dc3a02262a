#pragma once
// TEnvelopeFollower: follows the loudness of a signal with separate attack
// and release times; after rate x time updates with a constant input the
// distance to it has fallen to 1 % (-40 dB).
class TEnvelopeFollower {
public:
    TEnvelopeFollower();

    void SetAttackTime(float seconds);
    void SetReleaseTime(float seconds);
    void SetRate(float updatesPerSecond);
    void SetInputGain(float gain) { mInputGain = gain; }
    float GetAttackTime() const { return mAttackTime; }
    float GetReleaseTime() const { return mReleaseTime; }
    float GetRate() const { return mRate; }
    float GetInputGain() const { return mInputGain; }

    void Update(float input);
    double GetEnvelope() const { return mEnvelope; }

private:
    float mAttackTime;
    float mReleaseTime;
    float mRate;
    float mInputGain;
    bool mStale;
    double mAttackCoefficient;
    double mReleaseCoefficient;
    double mEnvelope;
};
