/*
 * Turns an icon's rectangle into four screen corners and an inset texture rectangle, then issues
 * them as one quad. Recompute fills mCorners and mDrawnUV from the size, angle, world transform
 * and mUVRect. Render works from those stored results and refreshes them first if mDirty or
 * mNeedsClipping is set, while PerformClip refreshes them at once.
 */
#include "DravexGame/GUI/Common/RotatedIcon.h"

#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/SpriteFactory.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool TRotatedIcon::PerformClip() {
    TSimpleIcon::PerformClip();
    Recompute();
    mDirty = false;
    return true;
}

// Turned about the picture's centre, then placed by the world transform,
// half a pixel back; the texture rectangle half a texel in on every side.
void TRotatedIcon::Recompute() {
    const TVector2 size = GetSize();
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const float c = std::cos(mAngle), s = std::sin(mAngle);
    const TVector2 corners[4] = {{0.0f, 0.0f}, {size.x, 0.0f}, {0.0f, size.y}, {size.x, size.y}};
    for (int i = 0; i < 4; ++i) {
        // Quarter turn of a 100 by 50 icon: corner (0, 0) is (-50, -25) from the centre, turns to
        // (25, -50) and lands at (75, -25) before the world transform.
        const float x = corners[i].x - hx, y = corners[i].y - hy;
        TVector3 at(x * c - y * s + hx, x * s + y * c + hy, 0.0f);
        at.Mul(mWorldTrans);
        mCorners[i] = TVector3(at.x - 0.5f, at.y - 0.5f, 0.0f);
    }
    TUVRect uv = mUVRect;
    if (TTexture* texture = mStage.GetTexture(); texture && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
        const float du = 0.5f / float(texture->GetWidth()), dv = 0.5f / float(texture->GetHeight());
        uv.mLeft += du;
        uv.mRight -= du;
        uv.mTop += dv;
        uv.mBottom -= dv;
    }
    // A rectangle narrower than one texel crosses over when inset, so its sides are put back in
    // order.
    if (uv.mLeft > uv.mRight) std::swap(uv.mLeft, uv.mRight);
    if (uv.mTop > uv.mBottom) std::swap(uv.mTop, uv.mBottom);
    mDrawnUV = uv;
}

void TRotatedIcon::Render(const TLightingBase*) {
    if (!IsVisible()) return;
    if (mDirty || mNeedsClipping) {
        Recompute();
        mDirty = false;
        mNeedsClipping = false;
    }
    TTexture* texture = mStage.GetTexture();
    TSpriteFactory* factory = mParentGC ? mParentGC->GetSpriteFactory() : nullptr;
    if (!texture || !factory) return;
    TPackColour colour = CurrentBlendColour;
    if (mBlendColour.GetWord() != 0xFFFFFFFFu) colour.Mul(mBlendColour);
    const float us[4] = {mDrawnUV.mLeft, mDrawnUV.mRight, mDrawnUV.mLeft, mDrawnUV.mRight};
    const float vs[4] = {mDrawnUV.mTop, mDrawnUV.mTop, mDrawnUV.mBottom, mDrawnUV.mBottom};
    TSpriteVertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = {mCorners[i].x, mCorners[i].y, 0.0f, mParentGC->GetSpriteW(), colour.GetWord(), 0u, us[i], vs[i]};
    TOverlaySprite* sprite = factory->GetCurrentSprite();
    // The sprite is shared through the factory, so its render state is put back once the quad is
    // issued.
    TRenderState* previous = sprite->GetRenderState();
    if (mRenderState) sprite->SetRenderState(mRenderState);
    factory->IssueQuad(texture, vertices);
    if (mRenderState) sprite->SetRenderState(previous);
}
