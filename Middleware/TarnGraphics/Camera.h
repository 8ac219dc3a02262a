#pragma once
// TCamera: the projection through which a 2D world is seen, and the ray
// under a device position.
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

struct TLine {
    TVector3 mStart{0.0f, 0.0f, 0.0f};
    TVector3 mEnd{0.0f, 0.0f, 0.0f};
};

// The plane a·x + b·y + c·z = e; points with a·x + b·y + c·z − e < 0 lie
// behind it.
struct TPlane {
    TVector3 mNormal{0.0f, 0.0f, 1.0f};
    float mDist = 0.0f;

    float GetDistance(const TVector3& p) const { return mNormal.GetDot(p) - mDist; }
    // How far along the direction the line from start meets the plane; 0
    // for a line parallel to it.
    float Intersection(const TVector3& start, const TVector3& direction) const {
        float along = mNormal.GetDot(direction);
        if (along == 0.0f) return 0.0f;
        return -GetDistance(start) / along;
    }
};

class TCamera {
public:
    // The two flags that must both be set before a sprite factory makes the
    // camera current.
    static constexpr uint32_t FactoryCameraFlags = 0x03;

    TCamera() {
        mProjection.MakeI();
        mViewProjection.MakeI();
        mTransform.MakeI();
    }

    void SetProjection(const TMatrix4& projection) { mProjection = projection; }
    const TMatrix4& GetProjection() const { return mProjection; }

    // The line from the near plane (depth 0) to the far plane (depth 1)
    // under a device position (fractions of the screen, y downward).
    TLine GetRay(const TVector2& devicePosition) const;

    // World to clip space, for points as row vectors.
    const TMatrix4& GetViewProjection() const { return mViewProjection; }
    void SetViewProjection(const TMatrix4& m) { mViewProjection = m; }
    // The camera's placement in the world.
    const TMatrix4& GetTransform() const { return mTransform; }
    void SetTransform(const TMatrix4& m) { mTransform = m; }
    // The near plane sprites are clipped against.
    const TPlane& GetClipPlane() const { return mClipPlane; }
    void SetClipPlane(const TPlane& plane) { mClipPlane = plane; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }

private:
    TMatrix4 mProjection;
    TMatrix4 mViewProjection;
    TMatrix4 mTransform;
    TPlane mClipPlane;
    uint32_t mFlags = FactoryCameraFlags;
};
