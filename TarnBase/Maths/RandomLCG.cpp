/*
 * Steps the congruential state and shapes its small integers into words, normal deviates and
 * biased fractions. The biased draws take a random share of the total area under a density and
 * invert the integral: a line by the quadratic formula, the curves by SolveNewton with a matching
 * RandomFunc and RandomFuncDeriv. GetGauss makes two deviates at a time and keeps one in mSpare
 * for the next call.
 */
#include "TarnBase/Maths/RandomLCG.h"

#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"

#include <cmath>

namespace {

constexpr float kNewtonThreshold = 0.0001f;
constexpr int kNewtonSteps = 12;
constexpr float kOneThird = 1.0f / 3.0f;

// Newton's method for F(t) = target from start, with density f = F'.
// Stops where the density vanishes or the step becomes small.
template <class F, class D>
double SolveNewton(double t, double target, F func, D deriv) {
    for (int i = 0; i < kNewtonSteps; ++i) {
        double density = deriv(t);
        // This test must come before the division, which would otherwise throw t far away where
        // the density is close to zero.
        if (std::fabs(density) < static_cast<double>(kNewtonThreshold)) break;
        double step = (func(t) - target) / density;
        t -= step;
        if (std::fabs(step) < static_cast<double>(kNewtonThreshold)) break;
    }
    return t;
}

} // namespace

void TLCGRand::SetRandomSeed() {
    uint32_t now = static_cast<uint32_t>(GetGlobalTime().GetTime().GetInt64MicroSeconds());
    mState = now % Modulus;
}

uint32_t TLCGRand::GetRandomBits() {
    uint32_t word = 0;
    // From state 0 the first step gives 150889 (0x24D69), so the lowest byte is 0x4D ^ 0x69 =
    // 0x24.
    for (int k = 0; k < 4; ++k) word |= ByteOf(GetRan()) << (8 * k);
    return word;
}

TError TLCGRand::LoadState(const uint32_t* in, uint32_t size) {
    if (!in || size != StateSize) return kErrFail;
    mState = in[0];
    return kErrOk;
}

float TLCGRand::GetGauss() {
    // The kept deviate is returned without stepping the generator, so calls differ in how many
    // steps they use.
    if (mHasSpare) {
        mHasSpare = false;
        return mSpare;
    }
    // Maps a step, 0 to 714024, onto [-1, 1]; pairs outside the unit circle are drawn again, up to
    // ten times.
    const float k = 2.0f / 714024.0f;
    float w1 = 0.0f, w2 = 0.0f, s = 0.0f;
    bool accepted = false;
    for (int tries = 0; tries < 10 && !accepted; ++tries) {
        w1 = static_cast<float>(GetRan()) * k - 1.0f;
        w2 = static_cast<float>(GetRan()) * k - 1.0f;
        s = w1 * w1 + w2 * w2;
        accepted = s < 1.0f;
    }
    if (!accepted) {
        // Give up on this call: one more pair is consumed and the result is 0.
        GetRan();
        GetRan();
        w1 = w2 = s = 0.0f;
    }
    // Keeps log and the division off zero, both for a pair at the centre and after giving up. In
    // the latter case w1 and w2 are 0, so the spare is 0 as well.
    if (s < 1e-15f) s = 1e-15f;
    float f = static_cast<float>(std::sqrt(-2.0 * std::log(static_cast<double>(s)) / s));
    mSpare = f * w1;
    mHasSpare = true;
    return f * w2;
}

float TLCGRand::GetFraction() {
    // The product fits in 32 bits, as 714024 * 4096 is below 2^32, and k is at most 4095, which
    // keeps the fraction below 1.
    uint32_t k = (GetRan() * 4096u) / Modulus;
    return static_cast<float>(k) * (1.0f / 4096.0f);
}

float TLCGRand::RandomFunc(float t, float a, float b) { return t * (a + t * (b - a) * 0.5f); }

// Integral from 0 to t of the quadratic Bezier density with control values a, b, c; at t = 1 it is
// their mean, (a + b + c) / 3. RandomFuncDeriv must stay its exact derivative for the Newton steps
// to hold.
double TLCGRand::RandomFunc(double t, float a, float b, float c) {
    float ba = b - a;
    float abc = (a - 2.0f * b + c) * kOneThird;
    return t * (a + t * (ba + t * abc));
}

double TLCGRand::RandomFuncDeriv(double t, float a, float b, float c) {
    float ba2 = 2.0f * (b - a);
    float abc = a - 2.0f * b + c;
    return a + t * (ba2 + t * abc);
}

// The same pair for a cubic Bezier density; the integral at t = 1 is (a + b + c + d) / 4.
double TLCGRand::RandomFunc(double t, float a, float b, float c, float d) {
    float c1 = 1.5f * (b - a);
    float c2 = a - 2.0f * b + c;
    float c3 = (d - a + 3.0f * b - 3.0f * c) * 0.25f;
    return t * (a + t * (c1 + t * (c2 + t * c3)));
}

double TLCGRand::RandomFuncDeriv(double t, float a, float b, float c, float d) {
    float c1 = 3.0f * (b - a);
    float c2 = 3.0f * (a - 2.0f * b + c);
    float c3 = d - a + 3.0f * b - 3.0f * c;
    return a + t * (c1 + t * (c2 + t * c3));
}

float TLCGRand::GetBiasedRandom(float a, float b) {
    uint32_t k = (GetRan() * 4096u) / Modulus;
    float e = (b - a) * 0.5f;
    float target = static_cast<float>(static_cast<double>(k) * (a + e) / 4096.0);
    // For a nearly flat line the quadratic formula would divide by almost zero, so the integral is
    // taken as a * t.
    if (std::fabs(e) < kNewtonThreshold) return target / a;
    // Root of e*t^2 + a*t = target. With a = 1, b = 3 and k = 2048, e is 1, target is 1 and the
    // result is (sqrt(5) - 1) / 2, about 0.618.
    return static_cast<float>((std::sqrt(4.0 * e * target + static_cast<double>(a) * a) - a) / (2.0 * e));
}

float TLCGRand::GetBiasedRandom(float a, float b, float c) {
    float t0 = GetFraction();
    float target = t0 * static_cast<float>(RandomFunc(1.0, a, b, c));
    // Starting at t0 is exact when the density is flat.
    return static_cast<float>(SolveNewton(
        t0, target, [&](double t) { return RandomFunc(t, a, b, c); },
        [&](double t) { return RandomFuncDeriv(t, a, b, c); }));
}

float TLCGRand::GetBiasedRandom(float a, float b, float c, float d) {
    float t0 = GetFraction();
    float target = t0 * static_cast<float>(RandomFunc(1.0, a, b, c, d));
    return static_cast<float>(SolveNewton(
        t0, target, [&](double t) { return RandomFunc(t, a, b, c, d); },
        [&](double t) { return RandomFuncDeriv(t, a, b, c, d); }));
}

// The Newton solve runs on the curve parameter u from 0.5 with the y values
// as weights; the result is the curve's x at that u.
float TLCGRand::GetBiasedRandom(float y0, const TVector2& p1, const TVector2& p2, float y3) {
    float t0 = GetFraction();
    float target = t0 * static_cast<float>(RandomFunc(1.0, y0, p1.y, p2.y, y3));
    double u = SolveNewton(
        0.5, target, [&](double t) { return RandomFunc(t, y0, p1.y, p2.y, y3); },
        [&](double t) { return RandomFuncDeriv(t, y0, p1.y, p2.y, y3); });
    double v = 1.0 - u;
    // A cubic Bezier in x whose end points are fixed at 0 and 1, so only p1.x and p2.x appear.
    return static_cast<float>(3.0 * p1.x * u * v * v + 3.0 * p2.x * u * u * v + u * u * u);
}
