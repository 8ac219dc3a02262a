#pragma once
// TSoundListener: where a sound world hears from. From is the ear, To the
// point it looks at, Up the head's up direction. Cross (the listener's
// right-to-left axis) and the listener angle are derived values that only
// Set and the Make functions bring up to date, so a caller can change the
// vectors one by one and derive once.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

class TSoundListener : public TBaseAllocator {
public:
    TSoundListener();

    // Stores the three vectors and works out Cross and the angle.
    void Set(const TVector3& from, const TVector3& to, const TVector3& up);

    // Store one vector; Cross and the angle are left as they are.
    void SetFrom(const TVector3& from) { mFrom = from; }
    void SetTo(const TVector3& to) { mTo = to; }
    void SetUp(const TVector3& up) { mUp = up; }

    // Cross = normalise(normalise(From - To) x Up).
    void MakeCross();
    // The heading from From to To as a fraction of a turn in [0, 1),
    // measured from +Y towards +X.
    void MakeListenerAngle();

    TVector3& GetFrom() { return mFrom; }
    TVector3& GetTo() { return mTo; }
    TVector3& GetUp() { return mUp; }
    TVector3& GetCross() { return mCross; }
    const TVector3& GetFrom() const { return mFrom; }
    const TVector3& GetTo() const { return mTo; }
    const TVector3& GetUp() const { return mUp; }
    const TVector3& GetCross() const { return mCross; }
    float GetListenerAngle() const { return mListenerAngle; }

private:
    TVector3 mFrom;
    TVector3 mTo;
    TVector3 mUp;
    TVector3 mCross;
    float mListenerAngle;
};
