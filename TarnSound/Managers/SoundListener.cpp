#include "TarnSound/Managers/SoundListener.h"

#include <cmath>

// A new listener stands at the origin looking along +Y with +Z up. The
// angle is 0 until it is first derived, so it never reads as garbage.
TSoundListener::TSoundListener()
    : mFrom(0.0f, 0.0f, 0.0f), mTo(0.0f, 1.0f, 0.0f), mUp(0.0f, 0.0f, 1.0f), mCross(0.0f, 0.0f, 0.0f),
      mListenerAngle(0.0f) {
    MakeCross();
}

void TSoundListener::Set(const TVector3& from, const TVector3& to, const TVector3& up) {
    mFrom = from;
    mTo = to;
    mUp = up;
    MakeCross();
    MakeListenerAngle();
}

void TSoundListener::MakeCross() {
    TVector3 back;
    back.SetSub(mFrom, mTo);
    back.Norm();
    mCross.SetCross(back, mUp);
    mCross.Norm();
}

void TSoundListener::MakeListenerAngle() {
    TVector3 d;
    d.SetSub(mTo, mFrom);
    d.Norm();
    const double turn = 2.0 * 3.14159265358979323846;
    float angle = static_cast<float>(std::atan2(static_cast<double>(d.x), static_cast<double>(d.y)) / turn);
    if (angle < 0.0f) angle += 1.0f;
    // A heading a hair short of a full turn rounds up to 1 in float; it is
    // the same direction as 0 and the range stops short of 1.
    if (angle >= 1.0f) angle = 0.0f;
    mListenerAngle = angle;
}
