#include "Middleware/TarnGraphics/SpriteFactory3D.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Screen.h"

namespace {

// The quad's UV rectangle from the template's.
void SetQuadVertexUV(TSpriteFactory3D::TQuad& quad, const TSpriteUVRect& uv) { quad.mUV = uv; }

} // namespace

TSpriteFactory3D::TSpriteFactory3D(int32_t capacity, int32_t overflowMode, uint32_t factoryType)
    : TBaseSpriteFactory(factoryType), mCapacity(capacity < 0 ? 0 : capacity), mOverflowMode(overflowMode) {
    mQuads.reserve(size_t(mCapacity));
}

bool TSpriteFactory3D::DrawSprite(const TVector3& position, const TVector2& size, TPackColour colour) {
    return DrawSprite(position, TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 0.0f), size, colour);
}

bool TSpriteFactory3D::DrawSprite(const TVector3& position, const TVector3& widthAxis, const TVector3& heightAxis,
                                  const TVector2& size, TPackColour colour) {
    ++ms_iTotalSpritesIssued;
    if (int32_t(mQuads.size()) >= mCapacity && !MakeRoom()) return false;
    mTemplate.SetPosition(position);
    mTemplate.SetHalfSize(size.x * 0.5f, size.y * 0.5f);
    TQuad quad;
    quad.mPosition = position;
    quad.mAxes[0] = widthAxis;
    quad.mAxes[1] = heightAxis;
    quad.mSize = size;
    quad.mColour = colour;
    quad.mSpecular = mSecondColour;
    SetQuadVertexUV(quad, mUV);
    return Append(quad);
}

bool TSpriteFactory3D::MakeRoom() {
    switch (mOverflowMode) {
    case 0:
        if (!TScreen::D3DCallValid) return false;
        Render();
        ++mFlushes;
        break;
    case 2:
        if (!TScreen::IsActive()) return false;
        mStored += int32_t(mQuads.size());
        mQuads.clear();
        break;
    default: return false;
    }
    return int32_t(mQuads.size()) < mCapacity;
}

bool TSpriteFactory3D::Append(const TQuad& quad) {
    // In view when in front of the camera; the area is the quad's size over
    // the depth, as a fraction of the screen.
    float area = quad.mSize.x * quad.mSize.y;
    if (mCamera) {
        const TMatrix4& m = mCamera->GetViewProjection();
        const TVector3& p = quad.mPosition;
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        if (w <= 0.0f) return false;
        area *= 0.25f / (w * w);
    }
    mQuads.push_back(quad);
    ++ms_iTotalSpritesDrawn;
    ms_fTotalScreenArea += area;
    return true;
}

void TSpriteFactory3D::Render() { mQuads.clear(); }
