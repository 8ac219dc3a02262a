#pragma once
// TEnvelopeFollower: a peak detector with separate attack and release. Each
// update moves the envelope towards |input x input gain| by a fixed fraction;
// after rate x time updates with a constant input the distance to it has
// fallen to 1 % (-40 dB). The coefficients are recomputed lazily, only after
// one of the time or rate setters marked them stale.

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
    double GetEnvelope() const { return mEnvelope; }

    // One step of the detector with the given input.
    void Update(float input);

private:
    void RecomputeCoefficients();

    float mAttackTime;
    float mReleaseTime;
    float mRate;
    float mInputGain;
    bool mStale;
    double mAttackCoefficient;
    double mReleaseCoefficient;
    double mEnvelope;
};
