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

// The camera's view volume as planes facing inwards.
struct TPyramid {
    static constexpr int kMaxPlanes = 6;
    TPlane mPlanes[kMaxPlanes];
    int mPlaneCount = 0;

    // False when the sphere lies wholly behind one of the planes.
    bool Intersects(const TVector3& centre, float radius) const {
        for (int i = 0; i < mPlaneCount; ++i)
            if (mPlanes[i].GetDistance(centre) < -radius) return false;
        return true;
    }
    // False when the box lies wholly behind one of the planes.
    bool MeetsBox(const TVector3& low, const TVector3& high) const {
        for (int i = 0; i < mPlaneCount; ++i) {
            const TVector3& n = mPlanes[i].mNormal;
            const TVector3 far(n.x >= 0.0f ? high.x : low.x, n.y >= 0.0f ? high.y : low.y,
                               n.z >= 0.0f ? high.z : low.z);
            if (mPlanes[i].GetDistance(far) < 0.0f) return false;
        }
        return true;
    }
    // The same volume with every plane moved out by the margin.
    TPyramid Grown(float margin) const {
        TPyramid grown = *this;
        for (int i = 0; i < grown.mPlaneCount; ++i) grown.mPlanes[i].mDist -= margin;
        return grown;
    }
    // The view volume of a view-projection (points as row vectors, depth
    // from 0 at the near plane to 1 at the far one).
    static TPyramid FromViewProjection(const TMatrix4& viewProjection);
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
    // Owners such as the 3D GUI scenes delete cameras of derived kinds.
    virtual ~TCamera() = default;
    TCamera(const TCamera&) = default;
    TCamera& operator=(const TCamera&) = default;

    void SetProjection(const TMatrix4& projection) { mProjection = projection; }
    const TMatrix4& GetProjection() const { return mProjection; }

    // The line from the near plane (depth 0) to the far plane (depth 1)
    // under a device position (fractions of the screen, y downward), back
    // through the view-projection and the projection set on the camera.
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
    // The directions the camera looks along and holds up: the third and
    // second rows of its placement.
    TVector3 GetToDir() const { return TVector3(mTransform[2][0], mTransform[2][1], mTransform[2][2]); }
    TVector3 GetUpDir() const { return TVector3(mTransform[1][0], mTransform[1][1], mTransform[1][2]); }
    // The view volume that draws are tested against; none set lets all pass.
    const TPyramid& GetPyramid() const { return mPyramid; }
    void SetPyramid(const TPyramid& pyramid) { mPyramid = pyramid; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    // The part of the screen the camera draws into (fractions of the screen:
    // left, top, width, height); the whole screen until set.
    void SetViewport(float left, float top, float width, float height) {
        mViewport[0] = left;
        mViewport[1] = top;
        mViewport[2] = width;
        mViewport[3] = height;
    }
    const float* GetViewport() const { return mViewport; }

private:
    TMatrix4 mProjection;
    TMatrix4 mViewProjection;
    TMatrix4 mTransform;
    TPlane mClipPlane;
    TPyramid mPyramid;
    uint32_t mFlags = FactoryCameraFlags;
    float mViewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};
