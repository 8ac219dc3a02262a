#pragma once
// TRotatedIcon: a picture drawn turned about its centre by an angle (the
// interface bar's time dial). It never takes the mouse.
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Controls/Icon.h"

class TRotatedIcon : public TSimpleIcon {
public:
    // Radians; the drawing data follow at the next draw.
    void SetAngle(float angle) {
        mAngle = angle;
        mDirty = true;
    }
    float GetAngle() const { return mAngle; }

    TControl* GetPointOver(TVector2&) override { return nullptr; }
    // Recomputes the corners and the texture rectangle.
    bool PerformClip() override;
    // One textured quad to the controller's sprite factory.
    void Render(const TLightingBase* lighting) override;

    // Left-top, right-top, left-bottom, right-bottom, in screen pixels.
    const TVector3& GetCorner(int i) const { return mCorners[i]; }
    const TUVRect& GetDrawnUV() const { return mDrawnUV; }

private:
    void Recompute();

    float mAngle = 0.0f;
    bool mDirty = true;
    TVector3 mCorners[4];
    TUVRect mDrawnUV;
};
