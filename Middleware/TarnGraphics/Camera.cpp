#include "Middleware/TarnGraphics/Camera.h"

#include <array>
#include <cmath>

TLine TCamera::GetRay(const TVector2& devicePosition) const {
    // From the world to the device: the camera's view and projection, then
    // whatever projection its owner set on top (identity unless set).
    TMatrix4 whole = mViewProjection;
    whole.Mul(mProjection);
    TMatrix4 inverse;
    inverse.SetInv(whole);
    float x = devicePosition.x * 2.0f - 1.0f;
    float y = 1.0f - devicePosition.y * 2.0f;
    TLine line;
    line.mStart.Set(x, y, 0.0f);
    line.mEnd.Set(x, y, 1.0f);
    line.mStart.Mul(inverse);
    line.mEnd.Mul(inverse);
    return line;
}

TPyramid TPyramid::FromViewProjection(const TMatrix4& m) {
    // Each plane is a sum or difference of the matrix's w column and one of
    // its x, y and z columns (the near plane is the z column alone).
    auto column = [&m](int j) { return std::array<float, 4>{m.m[j], m.m[4 + j], m.m[8 + j], m.m[12 + j]}; };
    const std::array<float, 4> x = column(0), y = column(1), z = column(2), w = column(3);
    const std::array<float, 4> planes[6] = {{w[0] + x[0], w[1] + x[1], w[2] + x[2], w[3] + x[3]},
                                            {w[0] - x[0], w[1] - x[1], w[2] - x[2], w[3] - x[3]},
                                            {w[0] + y[0], w[1] + y[1], w[2] + y[2], w[3] + y[3]},
                                            {w[0] - y[0], w[1] - y[1], w[2] - y[2], w[3] - y[3]},
                                            z,
                                            {w[0] - z[0], w[1] - z[1], w[2] - z[2], w[3] - z[3]}};
    TPyramid pyramid;
    for (const auto& p : planes) {
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length <= 0.0f) continue;
        TPlane& plane = pyramid.mPlanes[pyramid.mPlaneCount++];
        plane.mNormal = TVector3(p[0] / length, p[1] / length, p[2] / length);
        plane.mDist = -p[3] / length;
    }
    return pyramid;
}
