#include "TarnBase/Maths/Cubic.h"

#include <algorithm>
#include <cmath>

namespace {
// Both roots from the numerically stable form q = -(b + sign(b)*sqrt(disc))/2.
void QuadraticRoots(float a, float b, float c, float disc, float& r1, float& r2) {
    float s = b < 0.0f ? -1.0f : 1.0f;
    float q = -0.5f * (b + s * std::sqrt(disc));
    r1 = q / a;
    // q is 0 only for the double root 0 (b = c = 0): c/q would be 0/0.
    r2 = q != 0.0f ? c / q : r1;
}
} // namespace

int TQuadratic::GetRoots(TVector2& roots) const {
    if (std::fabs(a) < kMathsTiny) return 0;
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return 0;
    QuadraticRoots(a, b, c, disc, roots.x, roots.y);
    return 2;
}

bool SolveQuadratic(float& r1, float& r2, float a, float b, float c) {
    if (std::fabs(a) <= kMathsTiny) return false;
    float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return false;
    QuadraticRoots(a, b, c, disc, r1, r2);
    return true;
}

float TCubic::ZoomInToRoot(float x) const {
    for (int step = 0; step < 100; ++step) {
        float f = GetEvaluate(x);
        if (step >= 3 && std::fabs(f) <= 0.00001f) break;
        float slope = GetEvaluateDeriv(x);
        // A flat spot (a multiple root) has no Newton step: keep the estimate
        // rather than divide by zero.
        if (slope == 0.0f) break;
        x -= f / slope;
    }
    return x;
}

int TCubic::GetRoots(TVector3& roots) const {
    if (std::fabs(a) < kMathsTiny) return 0;
    double ia = 1.0 / a;
    double B = b * ia, C = c * ia, D = d * ia;
    double Q = (B * B - 3.0 * C) / 9.0;
    double R = (2.0 * B * B * B - 9.0 * B * C + 27.0 * D) / 54.0;
    double disc = R * R - Q * Q * Q;
    if (disc <= 0.0) {
        float r[3];
        if (Q <= 0.0) {
            // Q = R = 0: a triple root, where the angle formula would be 0/0.
            r[0] = r[1] = r[2] = static_cast<float>(-B / 3.0);
        } else {
            double sq = std::sqrt(Q);
            double theta = std::acos(std::clamp(R / (Q * sq), -1.0, 1.0)) / 3.0;
            const double pi = kMathsPi;
            const double offsets[3] = {0.0, pi * (2.0 / 3.0), pi * (4.0 / 3.0)};
            for (int k = 0; k < 3; ++k) r[k] = static_cast<float>(-2.0 * sq * std::cos(theta + offsets[k]) - B / 3.0);
        }
        roots.Set(ZoomInToRoot(r[0]), ZoomInToRoot(r[1]), ZoomInToRoot(r[2]));
        return 3;
    }
    double A = std::cbrt(std::sqrt(disc) + std::fabs(R));
    double sign = R < 0.0 ? -1.0 : (R > 0.0 ? 1.0 : 0.0);
    roots.x = ZoomInToRoot(static_cast<float>(-sign * (A + Q / A) - B / 3.0));
    return 1;
}
