/*
 * Tracks the rectified, gain-scaled input with a one-pole filter whose coefficients are recomputed
 * in Update after a setter has marked them stale.
 */
#include "TarnSound/SubBand/EnvelopeFollower.h"

#include <cmath>

TEnvelopeFollower::TEnvelopeFollower()
    : mAttackTime(1.0f), mReleaseTime(1.0f), mRate(100.0f), mInputGain(1.0f), mStale(false),
      mAttackCoefficient(0.954992586), mReleaseCoefficient(0.954992586), mEnvelope(0.0) {}

void TEnvelopeFollower::SetAttackTime(float seconds) {
    mAttackTime = seconds;
    mStale = true;
}

void TEnvelopeFollower::SetReleaseTime(float seconds) {
    mReleaseTime = seconds;
    mStale = true;
}

void TEnvelopeFollower::SetRate(float updatesPerSecond) {
    mRate = updatesPerSecond;
    mStale = true;
}

void TEnvelopeFollower::Update(float input) {
    if (mStale) {
        mStale = false;
        // 100 updates per second and 1 second give exp(ln(0.01) / 100) = 0.954992586, the
        // constructor's value.
        mAttackCoefficient = std::exp(std::log(0.01) / (double(mRate) * mAttackTime));
        mReleaseCoefficient = std::exp(std::log(0.01) / (double(mReleaseTime) * mRate));
    }
    double y = std::fabs(double(input) * mInputGain);
    // Rising input uses the attack, falling or equal input the release.
    double coefficient = y > mEnvelope ? mAttackCoefficient : mReleaseCoefficient;
    mEnvelope = y + (mEnvelope - y) * coefficient;
}
