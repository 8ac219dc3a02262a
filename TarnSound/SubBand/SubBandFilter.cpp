#include "TarnSound/SubBand/SubBandFilter.h"

#include <cmath>
#include <cstring>

#include "TarnSound/SubBand/SoundLibrary.h"

int TSubBandFilter::sBandCount = TSubBandFilter::kMaxBands;

namespace {

constexpr float kLn2 = 0.6931472f;

// log2 from the float's own bits: the unbiased exponent plus the mantissa
// read as a value in [1, 2), less one. Exact at powers of two.
float ApproximateLog2(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    int32_t exponent = int32_t((bits >> 23) & 0xFF) - 128;
    uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
    return float(exponent) + mantissa;
}

// 10^-a. Up to 160 dB (a below 8) from the library's table of 10^(-k/32)
// with linear interpolation; beyond it (or for a value the table can't
// index) computed directly.
float Pow10Negative(float a) {
    if (a >= 0.0f && a < 8.0f) {
        float t = a * 32.0f;
        int j = int(t);
        float low = s_fFastPow10_LUT[j];
        return low + (s_fFastPow10_LUT[j + 1] - low) * (t - float(j));
    }
    return std::pow(10.0f, -a);
}

float Limit01(float value) {
    if (value > 1.0f) return 1.0f;
    if (value < 0.0f) return 0.0f;
    return value;
}

// The skirt shared by the high-pass and band-pass curves: full gain at or
// beyond the edge, falling as 1 / (x k + 1)^(2 slope) a distance x inside it.
float Skirt(float x, float k, float slope) {
    if (x < 0.0f) return 1.0f;
    return Limit01(1.0f / std::pow(x * k + 1.0f, 2.0f * slope));
}

float EdgeScale(float edge) { return edge > 0.001f ? 1.0f / edge : 1000.0f; }

float BandFrequency(int band) { return float(band) * (1.0f / float(TSubBandFilter::GetBandCount())); }

} // namespace

TSubBandFilter::TSubBandFilter()
    : mFlags(kRecompute), mType(LowPass), mCutoff(22050.0f), mSlope(1.0f), mGain(1.0f), mBandGains{} {}

void TSubBandFilter::SetBandCount(int bands) {
    if (bands < 1) bands = 1;
    if (bands > kMaxBands) bands = kMaxBands;
    sBandCount = bands;
}

void TSubBandFilter::SetType(int32_t type) {
    mType = type;
    mFlags |= kRecompute;
}

void TSubBandFilter::SetCutoff(float cutoff) {
    if (cutoff < 0.0f) cutoff = 0.0f;
    if (cutoff == mCutoff) return;
    mCutoff = cutoff;
    mFlags |= kRecompute;
}

void TSubBandFilter::SetSlope(float slope) {
    if (slope < 0.0f) slope = 0.0f;
    if (slope == mSlope) return;
    mSlope = slope;
    mFlags |= kRecompute;
}

bool TSubBandFilter::Update() {
    if (!(mFlags & kRecompute)) return false;
    switch (mType) {
    case LowPass: ComputeLowPass(); break;
    case HighPass: ComputeHighPass(); break;
    case BandPass: ComputeBandPass(); break;
    case BandReject: ComputeBandReject(); break;
    default: break;
    }
    mFlags &= uint8_t(~kRecompute);
    return true;
}

void TSubBandFilter::ComputeLowPass() {
    float k = mCutoff > 0.0078125f ? 1.0f / mCutoff : 128.0f;
    for (int i = 0; i < sBandCount; ++i) {
        float f = BandFrequency(i);
        if (f <= mCutoff) {
            mBandGains[i] = 1.0f;
            continue;
        }
        float a = ApproximateLog2(f * k) * kLn2 * mSlope;
        mBandGains[i] = Pow10Negative(a);
    }
}

void TSubBandFilter::ComputeHighPass() {
    float k = EdgeScale(mCutoff);
    for (int i = 0; i < sBandCount; ++i) mBandGains[i] = Skirt(mCutoff - BandFrequency(i), k, mSlope);
}

void TSubBandFilter::ComputeBandPass() {
    float half = 0.5f / float(sBandCount);
    float lo = mCutoff - half;
    float hi = mCutoff + half;
    float kLo = EdgeScale(lo);
    float kHi = EdgeScale(hi);
    for (int i = 0; i < sBandCount; ++i) {
        float f = BandFrequency(i);
        float lower = Skirt(lo - f, kHi, mSlope);
        float upper = Skirt(f - hi, kLo, mSlope);
        mBandGains[i] = lower < upper ? lower : upper;
    }
}

void TSubBandFilter::ComputeBandReject() {
    ComputeBandPass();
    for (int i = 0; i < sBandCount; ++i) mBandGains[i] = 1.0f - mBandGains[i];
}
