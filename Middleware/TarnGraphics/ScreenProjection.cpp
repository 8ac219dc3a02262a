/*
 * Projects a world point to a screen pixel, writing the result only after both rejection tests
 * have passed.
 */
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Screen.h"

#include <cmath>

bool TScreen::TransformFastV3ToScreenV2(const TCamera& camera, const TVector3& world, TVector2& screen) {
    // The point as a row vector (x, y, z, 1) times the view-projection.
    const float* m = camera.GetViewProjection().m;
    float clip[4];
    for (int c = 0; c < 4; ++c) clip[c] = world.x * m[c] + world.y * m[4 + c] + world.z * m[8 + c] + m[12 + c];
    // Negated so that a NaN is rejected too; the divisions below rely on a w above zero.
    if (!(clip[3] > 0.0f)) return false;
    float x = clip[0] / clip[3];
    float y = clip[1] / clip[3];
    if (!(std::fabs(x) <= 1.0f && std::fabs(y) <= 1.0f)) return false;
    screen.x = (x + 1.0f) * 0.5f * m_vScreenSize.x;
    // Clip y points up while pixels count downward: with a height of 768, y = 0.5 gives 192.
    screen.y = (1.0f - y) * 0.5f * m_vScreenSize.y;
    return true;
}
