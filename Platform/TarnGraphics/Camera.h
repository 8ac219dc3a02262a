#pragma once
// TCamera: the projection through which a 2D world is seen, and the ray
// under a device position.
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

struct TLine {
    TVector3 mStart{0.0f, 0.0f, 0.0f};
    TVector3 mEnd{0.0f, 0.0f, 0.0f};
};

class TCamera {
public:
    TCamera() { mProjection.MakeI(); }

    void SetProjection(const TMatrix4& projection) { mProjection = projection; }
    const TMatrix4& GetProjection() const { return mProjection; }

    // The line from the near plane (depth 0) to the far plane (depth 1)
    // under a device position (fractions of the screen, y downward).
    TLine GetRay(const TVector2& devicePosition) const;

private:
    TMatrix4 mProjection;
};
