/*
 * Tracks the level of a signal: the setters store a time or rate and mark the coefficients stale,
 * and the next Update recomputes them once, then steps with the attack coefficient if the
 * rectified input is above the envelope, otherwise with release.
 */
#include "TarnSound/Managers/EnvelopeFollower.h"

#include <cmath>

namespace {
// 0.01^(1/100): the coefficient of one second at 100 updates a second.
const double kOneSecondAtRate100 = 0.954992586;
} // namespace

TEnvelopeFollower::TEnvelopeFollower()
    : mAttackTime(1.0f), mReleaseTime(1.0f), mRate(100.0f), mInputGain(1.0f), mStale(false),
      mAttackCoefficient(kOneSecondAtRate100), mReleaseCoefficient(kOneSecondAtRate100), mEnvelope(0.0) {}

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

void TEnvelopeFollower::RecomputeCoefficients() {
    const double ln001 = std::log(0.01);
    // Spreads ln 0.01 over rate x time updates: 100 a second for 1 s gives exp(-4.605 / 100) =
    // 0.955, whose 100th power is 0.01.
    mAttackCoefficient = std::exp(ln001 / (double(mRate) * double(mAttackTime)));
    mReleaseCoefficient = std::exp(ln001 / (double(mReleaseTime) * double(mRate)));
}

void TEnvelopeFollower::Update(float input) {
    if (mStale) {
        mStale = false;
        RecomputeCoefficients();
    }
    double y = std::fabs(double(input) * double(mInputGain));
    double coefficient = y > mEnvelope ? mAttackCoefficient : mReleaseCoefficient;
    mEnvelope = y + (mEnvelope - y) * coefficient;
}
