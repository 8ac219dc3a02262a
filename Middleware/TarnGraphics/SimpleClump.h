#pragma once
// TSimpleClump: a clump of plain world vertices (a triangle fan or list)
// drawn with one render state. Headless it keeps the vertices, its bounding
// radius and its world translation for whoever asks.
#include "Middleware/TarnGraphics/World3D.h"

#include <cstdint>
#include <vector>

// A world vertex: position, normal, then two texture coordinates (32 bytes).
struct TWorldVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(TWorldVertex) == 32, "world vertices are 32 bytes");

class TSimpleClump : public T3DClump {
public:
    // Replaces the vertices; with fan set they form a triangle fan around
    // the first. The bounding radius becomes the farthest vertex distance.
    void AddVertices(const TWorldVertex* vertices, int count, bool fan);
    const std::vector<TWorldVertex>& GetVertices() const { return mVertices; }
    bool IsFan() const { return mFan; }

    float GetBoundingRadius() const { return mRadius; }
    void SetBoundingRadius(float radius) { mRadius = radius; }

    void SetWorldTranslation(float x, float y, float z) {
        mTranslation[0] = x;
        mTranslation[1] = y;
        mTranslation[2] = z;
    }
    const float* GetWorldTranslation() const { return mTranslation; }

    // Counts the draws asked of it.
    void Render() override { ++mDrawCount; }
    int GetDrawCount() const { return mDrawCount; }

private:
    std::vector<TWorldVertex> mVertices;
    bool mFan = false;
    float mRadius = 0.0f;
    float mTranslation[3] = {0.0f, 0.0f, 0.0f};
    int mDrawCount = 0;
};
