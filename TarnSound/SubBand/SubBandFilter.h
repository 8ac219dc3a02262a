#pragma once
// TSubBandFilter: a filter applied in the sub-band domain. Instead of running
// a time-domain filter, the mixer scales each of a sound's frequency bands by
// a gain; this class turns a type, a cutoff and a slope into those band gains.
// Band i covers the normalised frequencies i/N to (i+1)/N and the curve is
// evaluated at f = i/N.
//
// Parameter changes only flag the gains; the owner calls Update before it
// uses them, so curves are recomputed only when something changed.
#include <cstdint>

class TSubBandFilter {
public:
    enum TType : int32_t {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2,
        BandReject = 3,
    };
    static constexpr int kMaxBands = 32;

    TSubBandFilter();

    // The band count shared by every filter; kept within 1..kMaxBands, since
    // each filter holds kMaxBands gains.
    static void SetBandCount(int bands);
    static int GetBandCount() { return sBandCount; }

    // The type is taken as given and always flags the gains; an unknown type
    // leaves them as they are at the next Update.
    void SetType(int32_t type);
    // Negative values become 0. Setting the stored value again changes nothing.
    void SetCutoff(float cutoff);
    void SetSlope(float slope);

    // Recomputes the gains when a parameter changed since the last call;
    // true when it did.
    bool Update();
    bool NeedsUpdate() const { return (mFlags & kRecompute) != 0; }

    int32_t GetType() const { return mType; }
    float GetCutoff() const { return mCutoff; }
    float GetSlope() const { return mSlope; }
    float GetGain() const { return mGain; }
    const float* GetBandGains() const { return mBandGains; }
    float GetBandGain(int band) const { return mBandGains[band]; }

    void ComputeLowPass();
    void ComputeHighPass();
    void ComputeBandPass();
    void ComputeBandReject();

private:
    static constexpr uint8_t kRecompute = 1;
    static int sBandCount;

    uint8_t mFlags;
    int32_t mType;
    float mCutoff;
    float mSlope;
    float mGain; // kept for the owner; the curves don't read it
    float mBandGains[kMaxBands];
};
