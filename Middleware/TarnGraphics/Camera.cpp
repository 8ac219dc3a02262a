#include "Middleware/TarnGraphics/Camera.h"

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
