/*
 * Replaces a clump's vertices and measures its radius from the origin; a count of zero or less
 * leaves it empty with radius 0.
 */
#include "Middleware/TarnGraphics/SimpleClump.h"

#include <cmath>

void TSimpleClump::AddVertices(const TWorldVertex* vertices, int count, bool fan) {
    mVertices.assign(vertices, vertices + (count > 0 ? count : 0));
    mFan = fan;
    mRadius = 0.0f;
    for (const TWorldVertex& v : mVertices) {
        float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (d > mRadius) mRadius = d;
    }
}
