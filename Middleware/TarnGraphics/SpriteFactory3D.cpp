#include "Middleware/TarnGraphics/SpriteFactory3D.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

// The quad's UV rectangle from the template's, written into its corners:
// (left, top), (left, bottom), (right, top), (right, bottom).
void SetQuadVertexUV(TSpriteFactory3D::TQuad& quad, const TSpriteUVRect& uv) {
    quad.mUV = uv;
    const float us[4] = {uv.mU0, uv.mU0, uv.mU1, uv.mU1};
    const float vs[4] = {uv.mV0, uv.mV1, uv.mV0, uv.mV1};
    for (int i = 0; i < 4; ++i) {
        quad.mVertices[i].mU = us[i];
        quad.mVertices[i].mV = vs[i];
    }
}

// The sprite's own matrix, which TBaseSprite keeps to itself.
struct TSpriteMatrix : TBaseSprite {
    static const TMatrix3* Of(const TBaseSprite& sprite) { return sprite.*(&TSpriteMatrix::mTransform); }
};

TVector3 Turned(const TVector3& v, const TMatrix3* m) {
    if (!m) return v;
    TVector3 out;
    out.SetMul(v, *m);
    return out;
}

TVector3 Scaled(const TVector3& v, float s) { return TVector3(v.x * s, v.y * s, v.z * s); }
TVector3 Sum(const TVector3& a, const TVector3& b) { return TVector3(a.x + b.x, a.y + b.y, a.z + b.z); }

// The corner offsets of a camera-facing sprite, turned by its angle, then by
// its own matrix and the camera's rotation, and negated.
void FacingOffsets(const TBaseSprite& sprite, const TCamera* camera, TVector3 (&offsets)[4]) {
    const float w = sprite.GetHalfWidth(), h = sprite.GetHalfHeight();
    const float c = std::cos(sprite.GetAngle()), s = std::sin(sprite.GetAngle());
    const TVector3 flat[4] = {
        TVector3(s * h - c * w, -(c * h + s * w), 0.0f), TVector3(-(s * h + c * w), c * h - s * w, 0.0f),
        TVector3(s * h + c * w, s * w - c * h, 0.0f), TVector3(c * w - s * h, c * h + s * w, 0.0f)};
    for (int i = 0; i < 4; ++i) {
        TVector3 v = Turned(flat[i], TSpriteMatrix::Of(sprite));
        if (camera) v.SetMulRot(TVector3(v), camera->GetTransform());
        offsets[i] = Scaled(v, -1.0f);
    }
}

// The corner offsets of a sprite spread along its two axes.
void AxialOffsets(const TBaseSprite& sprite, TVector3 (&offsets)[4]) {
    const TVector3 a = Turned(Scaled(sprite.GetWidthAxis(), sprite.GetHalfWidth()), TSpriteMatrix::Of(sprite));
    const TVector3 b = Turned(Scaled(sprite.GetHeightAxis(), sprite.GetHalfHeight()), TSpriteMatrix::Of(sprite));
    const TVector3 minusA = Scaled(a, -1.0f), minusB = Scaled(b, -1.0f);
    offsets[0] = Sum(a, minusB);
    offsets[1] = Sum(minusA, minusB);
    offsets[2] = Sum(a, b);
    offsets[3] = Sum(minusA, b);
}

} // namespace

bool ComputeBillboardQuad(const TBaseSprite& sprite, TWorldSpriteVertex (&quad)[4], const TCamera* camera) {
    const TVector3& position = sprite.GetPosition();
    if (camera) {
        const float radius = std::max(sprite.GetHalfWidth(), sprite.GetHalfHeight()) * 1.4142135f;
        if (camera->GetClipPlane().GetDistance(position) + radius < 0.0f) return false;
        if (!camera->GetPyramid().Intersects(position, radius)) return false;
    }
    TVector3 offsets[4];
    if (sprite.GetFlags() & SPRITE_FACE_CAMERA)
        FacingOffsets(sprite, camera, offsets);
    else
        AxialOffsets(sprite, offsets);
    for (int i = 0; i < 4; ++i) quad[i].mPosition = Sum(position, offsets[i]);
    return true;
}

TSpriteFactory3D::TSpriteFactory3D(int32_t capacity, int32_t overflowMode, uint32_t factoryType)
    : TBaseSpriteFactory(factoryType), mCapacity(capacity < 0 ? 0 : capacity), mOverflowMode(overflowMode) {
    mQuads.reserve(size_t(mCapacity));
}

void TSpriteFactory3D::SetSpriteStageTexture(int stage, TTexture* texture) {
    if (stage > 0) return;
    mTemplate.GetTextureStage().SetTexture(texture);
    if (!mTemplate.GetRenderState()) mTemplate.SetRenderState(Sprite2DRenderStateP);
}

void TSpriteFactory3D::SetSpriteStageUV(int stage, float left, float top, float right, float bottom) {
    if (stage != 0) return; // a world vertex holds one texture pair
    mUV = TSpriteUVRect{left, right, top, bottom};
}

// Whatever place an earlier reset left on the template (a screen position),
// the quad is a world sprite facing the camera.
bool TSpriteFactory3D::DrawSprite(const TVector3& position, const TVector2& size, TPackColour colour) {
    ++ms_iTotalSpritesIssued;
    if (int32_t(mQuads.size()) >= mCapacity && !MakeRoom()) return false;
    mTemplate.SetWorldPosition(position);
    TQuad quad;
    quad.mAxes[0] = quad.mAxes[1] = TVector3(0.0f, 0.0f, 0.0f);
    quad.mSize = size;
    quad.mColour = colour;
    return IssueTemplate(quad);
}

bool TSpriteFactory3D::DrawScreenSprite(const TVector3& position, const TVector2& size, TPackColour colour) {
    ++ms_iTotalSpritesIssued;
    if (int32_t(mQuads.size()) >= mCapacity && !MakeRoom()) return false;
    mTemplate.SetScreenPosition(TVector2(position.x, position.y));
    mTemplate.SetPosition(position);
    TQuad quad;
    quad.mAxes[0] = quad.mAxes[1] = TVector3(0.0f, 0.0f, 0.0f);
    quad.mSize = size;
    quad.mColour = colour;
    return IssueTemplate(quad);
}

bool TSpriteFactory3D::DrawSprite(const TVector3& position, const TVector3& widthAxis, const TVector3& heightAxis,
                                  const TVector2& size, TPackColour colour) {
    ++ms_iTotalSpritesIssued;
    if (int32_t(mQuads.size()) >= mCapacity && !MakeRoom()) return false;
    mTemplate.SetWorldPosition(position, widthAxis, heightAxis);
    TQuad quad;
    quad.mAxes[0] = widthAxis;
    quad.mAxes[1] = heightAxis;
    quad.mSize = size;
    quad.mColour = colour;
    return IssueTemplate(quad);
}

// The template placed: its size, the UVs and colours of the four corners,
// the corners themselves, and the quad added when in view.
bool TSpriteFactory3D::IssueTemplate(TQuad& quad) {
    mTemplate.SetSize(quad.mSize);
    quad.mPosition = mTemplate.GetPosition();
    quad.mSpecular = mSecondColour;
    SetQuadVertexUV(quad, mUV);
    for (TWorldSpriteVertex& vertex : quad.mVertices) {
        vertex.mDiffuse = quad.mColour;
        vertex.mSpecular = quad.mSpecular;
    }
    if (!ComputeBillboardQuad(mTemplate, quad.mVertices, mCamera)) return false;
    AddQuad(quad);
    return true;
}

bool TSpriteFactory3D::IssueQuad(const TWorldSpriteVertex (&vertices)[4]) {
    ++ms_iTotalSpritesIssued;
    if (int32_t(mQuads.size()) >= mCapacity && !MakeRoom()) return false;
    return AddSpriteQuad(vertices);
}

bool TSpriteFactory3D::AddSpriteQuad(const TWorldSpriteVertex (&vertices)[4]) {
    if (int32_t(mQuads.size()) >= mCapacity) return false;
    TQuad quad;
    TVector3 centre(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        quad.mVertices[i] = vertices[i];
        centre = Sum(centre, Scaled(vertices[i].mPosition, 0.25f));
    }
    quad.mPosition = centre;
    quad.mAxes[0] = quad.mAxes[1] = TVector3(0.0f, 0.0f, 0.0f);
    TVector3 across = Sum(vertices[2].mPosition, Scaled(vertices[0].mPosition, -1.0f));
    TVector3 down = Sum(vertices[1].mPosition, Scaled(vertices[0].mPosition, -1.0f));
    quad.mSize = TVector2(std::sqrt(across.GetLenSq()), std::sqrt(down.GetLenSq()));
    quad.mColour = vertices[0].mDiffuse;
    quad.mSpecular = vertices[0].mSpecular;
    quad.mUV = TSpriteUVRect{vertices[0].mU, vertices[3].mU, vertices[0].mV, vertices[3].mV};
    AddQuad(quad);
    return true;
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
        StoreBatch();
        break;
    default: return false;
    }
    return int32_t(mQuads.size()) < mCapacity;
}

// Counts the quad as drawn, with its screen area (its size over the depth,
// as a fraction of the screen, when a camera sees it), and joins it to the
// last entry when that one draws with the same state and stage-0 texture.
void TSpriteFactory3D::AddQuad(const TQuad& quad) {
    float area = quad.mSize.x * quad.mSize.y;
    if (mCamera) {
        const TMatrix4& m = mCamera->GetViewProjection();
        const TVector3& p = quad.mPosition;
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        area = w > 0.0f ? area * 0.25f / (w * w) : 0.0f;
    }
    mQuads.push_back(quad);
    ++ms_iTotalSpritesDrawn;
    ms_fTotalScreenArea += area;

    TRenderState* state = mTemplate.GetRenderState();
    const TSpriteTextureStage& stage = mTemplate.GetTextureStage();
    if (!mEntries.empty() && mEntries.back().mRenderState == state && mEntries.back().mStage == stage) {
        ++mEntries.back().mQuadCount;
        return;
    }
    TDrawEntry entry;
    entry.mFirstQuad = int32_t(mQuads.size()) - 1;
    entry.mQuadCount = 1;
    entry.mRenderState = state;
    entry.mStage = stage;
    mEntries.push_back(entry);
}

// The full batch is set aside to be drawn by the next Render; the batch
// starts again empty, with no entry to join.
void TSpriteFactory3D::StoreBatch() {
    mStored += int32_t(mQuads.size());
    mStoredEntries.insert(mStoredEntries.end(), mEntries.begin(), mEntries.end());
    mQuads.clear();
    mEntries.clear();
}

void TSpriteFactory3D::Render() {
    TGraphicsLog& log = TGraphicsLog::Get();
    for (const std::vector<TDrawEntry>* entries : {&mStoredEntries, &mEntries})
        for (const TDrawEntry& entry : *entries)
            log.Record("TSpriteFactory3D::DrawEntry", {float(entry.mFirstQuad), float(entry.mQuadCount)}, 0,
                       entry.mStage.GetTexture());
    Forget();
}

void TSpriteFactory3D::Forget() {
    mQuads.clear();
    mEntries.clear();
    mStoredEntries.clear();
}
