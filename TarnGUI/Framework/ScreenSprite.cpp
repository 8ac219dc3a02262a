/*
 * Builds and draws textured quads of four vertices, either laid out directly in screen pixels or
 * projected from the world through the current 2D world's camera. TOverlaySprite::Render chooses
 * the path: a screen quad is rebuilt only when SPRITE_RECOMPUTE is set, while a world quad is
 * culled, clipped and projected on each call. Both paths leave pixel positions in mVertices, which
 * Submit passes to a sprite factory or draws itself. The vertex order is left-top, left-bottom,
 * right-top, right-bottom in texture terms, and the index, corner and neighbour tables all depend
 * on it.
 */
#include "TarnGUI/Framework/ScreenSprite.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnGUI/Framework/SpriteFactory.h"

#include <cmath>

// The two triangles share the edge between vertices 1 and 2 and wind the same way, so culling
// treats both alike.
const uint16_t TSpriteSharedIndices::Indices[6] = {0, 1, 2, 2, 1, 3};

namespace {

TVector3 PositionOf(const TSpriteVertex& v) { return TVector3(v.x, v.y, v.z); }

void SetVertexPosition(TSpriteVertex& v, const TVector3& p) {
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

// The corner offsets of a quad of half-size (h, k), vertex by vertex.
constexpr float CornerSigns[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

} // namespace

TScreenSprite::TScreenSprite() : mVertices{}, mFactoryType(VertexTypeToSpriteFactoryType(SpriteVertexFormat)) {
    for (TSpriteVertex& v : mVertices) {
        v.diffuse = 0xFFFFFFFFu;
        v.specular = 0;
    }
    SetSpriteVertexUVs(mVertices, 0, 0.0f, 0.0f, 1.0f, 1.0f);
}

void TScreenSprite::SetSpriteVertexUVs(TSpriteVertex* vertices, int stage, float leftU, float topV, float rightU,
                                       float bottomV) {
    // A vertex holds one pair of texture coordinates, so stages other than 0 are ignored.
    if (!vertices || stage != 0) return;
    vertices[0].u = leftU;
    vertices[0].v = topV;
    vertices[1].u = leftU;
    vertices[1].v = bottomV;
    vertices[2].u = rightU;
    vertices[2].v = topV;
    vertices[3].u = rightU;
    vertices[3].v = bottomV;
}

void TScreenSprite::SetUVRect(const TUVRect& rect) {
    // The rectangle is kept apart from the vertices because clipping alters their coordinates, and
    // Render restores them from this copy.
    mUVRect = rect;
    SetSpriteVertexUVs(mVertices, 0, rect.mLeft, rect.mTop, rect.mRight, rect.mBottom);
}

void TScreenSprite::SetSpriteTexture(int stage, TTexture* texture) {
    if (stage == 0) mStage.SetTexture(texture);
    // The new texture must already be in the stage, because SetActualSize reads its dimensions.
    if (mFlags & SPRITE_ACTUAL_SIZE) SetActualSize();
    if (!mRenderState) mRenderState = Sprite2DRenderStateP;
}

void TScreenSprite::SetActualSize() {
    TTexture* texture = mStage.GetTexture();
    if (!texture) return;
    const TVector2& screen = TScreen::m_vScreenSize;
    float width = static_cast<float>(static_cast<uint16_t>(texture->GetWidth()));
    float height = static_cast<float>(static_cast<uint16_t>(texture->GetHeight()));
    // Half sizes are fractions of the screen. A texture 256 wide, shown from U 0 to 1 on a screen
    // 1024 wide, gives 256 / 2048 = 0.125, which is 128 pixels either side of the centre. Showing
    // half of the texture halves the result.
    mHalfWidth = (mVertices[2].u - mVertices[0].u) * width / (2.0f * screen.x);
    mHalfHeight = (mVertices[1].v - mVertices[0].v) * height / (2.0f * screen.y);
    mFlags |= SPRITE_RECOMPUTE | SPRITE_ACTUAL_SIZE;
}

float TScreenSprite::GetZ() const { return IsScreenSpace() ? mDepth : mVertices[0].z; }

int32_t TScreenSprite::Render() { return Submit(); }

int32_t TScreenSprite::Submit() {
    T2DWorld* world = T2DWorld::pCurrent2DWorld;
    TBaseSpriteFactory* base = world ? world->GetSpriteFactory(mFactoryType) : nullptr;
    // A missing world, a missing factory and a factory of another type all give null here and fall
    // through to the direct draw below.
    if (auto* factory = dynamic_cast<TSpriteFactory*>(base)) {
        TOverlaySprite* current = factory->GetCurrentSprite();
        current->GetTextureStage().SetTexture(mStage.GetTexture());
        // The factory's current sprite has just received this texture, so a size that follows the
        // texture has to be worked out again.
        if (current->GetFlags() & SPRITE_ACTUAL_SIZE) current->SetActualSize();
        current->SetRenderState(mRenderState);
        return factory->IssueQuad(mVertices) ? 1 : 0;
    }
    TRenderStateManager& manager = TRenderStateManager::Get();
    manager.SetTexture(0, mStage.GetTexture(), 0);
    manager.SetRenderState(mRenderState);
    THWVertexShaderMgr::SetFVF(SpriteVertexFormat);
    // Direct3D clears the stream 0 and index buffer bindings in this call, so later draws from
    // buffers must set them again.
    return TDevice::GetD3DDevice()->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, Indices, D3DFMT_INDEX16,
                                                           mVertices, sizeof(TSpriteVertex));
}

TOverlaySprite::TOverlaySprite() {
    // This value stays in use when no 2D world is current, since PlaceOnScreen replaces it only
    // from a world. An equal rhw at all corners keeps the texture mapping linear.
    for (int i = 0; i < 4; ++i) mVertices[i].rhw = 0.5f;
}

int32_t TOverlaySprite::Render() {
    if (IsScreenSpace()) {
        if (mFlags & SPRITE_RECOMPUTE) PlaceOnScreen();
        return Submit();
    }
    // An earlier clip moved the texture coordinates along with the corners. Without this reset
    // each new cut would start from the already shortened range.
    if (mUVsClipped) {
        mUVsClipped = false;
        SetSpriteVertexUVs(mVertices, 0, mUVRect.mLeft, mUVRect.mTop, mUVRect.mRight, mUVRect.mBottom);
    }
    return ComputeWorldQuad(mVertices, T2DWorld::pCurrent2DWorld) ? Submit() : 0;
}

void TOverlaySprite::PlaceOnScreen() {
    const TVector2& screen = TScreen::m_vScreenSize;
    // At 1024 x 768, a centre of 0.5 and a half width of 0.125 span x 384 to 640, or 288 to 480
    // when x is measured in heights. Equal scales on both axes also keep a rotated quad's corners
    // square.
    float sx = (mFlags & SPRITE_X_IN_HEIGHTS) ? screen.y : screen.x;
    float sy = screen.y;
    ComputeSpriteQuad(mVertices);
    T2DWorld* world = T2DWorld::pCurrent2DWorld;
    if (world)
        for (int i = 0; i < 4; ++i) mVertices[i].rhw = world->GetSpriteW();
    if (!mTransform) {
        for (int i = 0; i < 4; ++i) {
            mVertices[i].x = (mPosition.x + mVertices[i].x) * sx;
            mVertices[i].y = (mPosition.y + mVertices[i].y) * sy;
        }
    } else {
        TMatrix3 m;
        m.MakeScale(TVector3(sx, sy, 1.0f));
        m.Mul(*mTransform);
        // Negating these three elements mirrors the quad along one axis. The position is added
        // after the matrix, so it is not mirrored and the transform acts about the sprite's
        // centre.
        m.m[0] = -m.m[0];
        m.m[3] = -m.m[3];
        m.m[6] = -m.m[6];
        for (int i = 0; i < 4; ++i) {
            TVector3 p = PositionOf(mVertices[i]);
            p.Mul(m);
            mVertices[i].x = p.x + sx * mPosition.x;
            mVertices[i].y = p.y + sy * mPosition.y;
        }
    }
    if (world)
        for (int i = 0; i < 4; ++i) mVertices[i].z = world->GetSpriteDepth();
    // Later renders reuse these vertices, so a change of position, angle or screen size shows only
    // once SPRITE_RECOMPUTE is set again.
    mFlags = static_cast<uint8_t>((mFlags & ~SPRITE_RECOMPUTE) | SPRITE_SCREEN_SPACE);
}

// Writes corner offsets around the origin and leaves z and the other vertex fields alone. With
// half sizes (2, 1) and a quarter turn, corner 0 goes from (-2, -1) to (1, -2).
void TOverlaySprite::ComputeSpriteQuad(TSpriteVertex* vertices) const {
    float c = std::cos(mAngle), s = std::sin(mAngle);
    for (int i = 0; i < 4; ++i) {
        float x = CornerSigns[i][0] * mHalfWidth, y = CornerSigns[i][1] * mHalfHeight;
        if (mAngle == 0.0f) {
            vertices[i].x = x;
            vertices[i].y = y;
        } else {
            vertices[i].x = x * c - y * s;
            vertices[i].y = x * s + y * c;
        }
    }
}

// Returns 4 when the quad should be drawn and 0 when it should not. The vertices hold world
// positions until the projection loop overwrites them with pixels, so clipping has to come before
// that loop.
int TOverlaySprite::ComputeWorldQuad(TSpriteVertex* vertices, T2DWorld* world) {
    TCamera* camera = world ? world->GetCamera() : nullptr;
    if (!camera) return 0;
    const TPlane& plane = camera->GetClipPlane();
    float d = plane.GetDistance(mPosition);
    // This is the radius of a sphere around the quad, given perpendicular unit axes and an
    // mTransform that does not enlarge it. Half sizes 3 and 4 give 5, so a centre 6 behind the
    // plane is rejected and one 2 behind it goes on.
    float r = std::sqrt(mHalfWidth * mHalfWidth + mHalfHeight * mHalfHeight);
    if (d + r < 0.0f) return 0;

    TVector3 corners[4];
    // A camera-facing quad is built flat and turned by the camera's matrix; mWidthAxis and
    // mHeightAxis play no part in it.
    if (mFlags & SPRITE_FACE_CAMERA) {
        ComputeSpriteQuad(vertices);
        TMatrix3 facing;
        facing.MakeRotate(camera->GetTransform());
        facing.Neg();
        for (int i = 0; i < 4; ++i) {
            corners[i] = TVector3(vertices[i].x, vertices[i].y, 0.0f);
            if (mTransform) corners[i].Mul(*mTransform);
            corners[i].Mul(facing);
        }
    } else {
        TVector3 a = mWidthAxis, b = mHeightAxis;
        a.Mul(mHalfWidth);
        b.Mul(mHalfHeight);
        if (mTransform) {
            a.Mul(*mTransform);
            b.Mul(*mTransform);
        }
        TVector3 minusA = a, minusB = b;
        minusA.Neg();
        minusB.Neg();
        // Vertices 0 and 2 carry the top of the texture, so mHeightAxis points towards the top and
        // mWidthAxis towards the right.
        corners[0].SetAdd(b, minusA);
        corners[1].SetAdd(minusB, minusA);
        corners[2].SetAdd(a, b);
        corners[3].SetAdd(a, minusB);
    }
    for (int i = 0; i < 4; ++i) {
        corners[i].Add(mPosition);
        SetVertexPosition(vertices[i], corners[i]);
    }
    // The plane cut is tried only if the sphere crosses the plane, and never for camera-facing
    // quads.
    if (!(mFlags & SPRITE_FACE_CAMERA) && d - r < 0.0f && !ClipQuadToPlane(camera, vertices)) return 0;

    const TVector2& screen = TScreen::m_vScreenSize;
    const TMatrix4& viewProjection = camera->GetViewProjection();
    // Holds the screen sides that all corners so far lie beyond. Codes 1, 1, 5, 1 leave 1, so the
    // quad is wholly off one side and is dropped; codes 1, 1, 2, 2 leave 0, because it may span
    // the screen.
    unsigned mask = 0xFF;
    for (int i = 0; i < 4; ++i) {
        TVector4 h;
        h.SetMul(PositionOf(vertices[i]), viewProjection);
        // A point on the camera's own plane has no projection; it is sent
        // behind the near plane rather than divided by zero.
        float q = h.w != 0.0f ? 1.0f / h.w : 0.0f;
        // Both axes are flipped: on a screen 1024 wide, a projected x of 0 lands at 512, 0.5 at
        // 256 and -1 at 1024.
        vertices[i].x = (1.0f - h.x * q) * screen.x * 0.5f;
        vertices[i].y = (1.0f - h.y * q) * screen.y * 0.5f;
        vertices[i].z = h.w != 0.0f ? h.z * q : -1.0f;
        vertices[i].rhw = q;
        if (mask == 0) continue;
        unsigned code = 0;
        if (vertices[i].x < 0.0f) code |= 1;
        if (vertices[i].x > screen.x) code |= 2;
        if (vertices[i].y < 0.0f) code |= 4;
        if (vertices[i].y > screen.y) code |= 8;
        if (vertices[i].z < 0.0f) code |= 16;
        if (vertices[i].z > 1.0f) code |= 32;
        mask &= code;
    }
    mFlags = static_cast<uint8_t>(mFlags & ~SPRITE_RECOMPUTE);
    return mask == 0 ? 4 : 0;
}

namespace {

// Moves corner p along the edge towards q until it meets the plane, carrying
// its texture coordinates with it. An edge of length 0 moves nothing.
void MoveTowards(const TPlane& plane, TSpriteVertex& p, const TSpriteVertex& q) {
    TVector3 from = PositionOf(p);
    TVector3 direction = PositionOf(q);
    direction.Sub(from);
    // Norm returns the old length and leaves a unit direction, so t is a distance. With length 8
    // and t = 2, f is 0.25 and a U running from 0 to 1 becomes 0.25.
    float length = direction.Norm();
    if (length == 0.0f) return;
    float t = plane.Intersection(from, direction);
    direction.Mul(t);
    from.Add(direction);
    SetVertexPosition(p, from);
    float f = t / length;
    p.u = f * q.u + (1.0f - f) * p.u;
    p.v = f * q.v + (1.0f - f) * p.v;
}

// For each corner, the two that share an edge with it; the diagonally opposite one is left out.
constexpr int Neighbours[4][2] = {{1, 2}, {0, 3}, {3, 0}, {2, 1}};

} // namespace

int TOverlaySprite::ClipQuadToPlane(TCamera* camera, TSpriteVertex* vertices) {
    if (!camera || !vertices) return 0;
    const TPlane& plane = camera->GetClipPlane();
    mUVsClipped = true;
    bool outside[4];
    int n = 0;
    // Stores and counts in one step. A corner exactly on the plane counts as inside.
    for (int i = 0; i < 4; ++i) n += outside[i] = plane.GetDistance(PositionOf(vertices[i])) < 0.0f;
    if (n == 4) return 0;
    if (n == 0) {
        mUVsClipped = false;
        return 4;
    }
    // Cutting off one corner exactly would leave five, more than the vertices can hold. The corner
    // slides along the longer of its two edges instead, which gives up a small visible triangle.
    if (n == 1) {
        int p = outside[0] ? 0 : outside[1] ? 1 : outside[2] ? 2 : 3;
        int a = Neighbours[p][0], b = Neighbours[p][1];
        TVector3 toA = PositionOf(vertices[a]), toB = PositionOf(vertices[b]);
        toA.Sub(PositionOf(vertices[p]));
        toB.Sub(PositionOf(vertices[p]));
        MoveTowards(plane, vertices[p], vertices[toB.GetLen() < toA.GetLen() ? a : b]);
        return 4;
    }
    for (int i = 0; i < 4; ++i) {
        if (!outside[i]) continue;
        for (int side = 0; side < 2; ++side) {
            int q = Neighbours[i][side];
            // The outside flags date from before any move, so a corner already brought to the
            // plane is never used as a target.
            if (!outside[q]) MoveTowards(plane, vertices[i], vertices[q]);
        }
    }
    // With one corner left inside, its neighbours now lie on the plane but the far corner had no
    // inside neighbour to move towards. Putting it midway between them, after their move, reduces
    // the quad to the visible triangle.
    if (n == 3) {
        for (int i = 0; i < 4; ++i) {
            int a = Neighbours[i][0], b = Neighbours[i][1];
            if (!outside[i] || !outside[a] || !outside[b]) continue;
            TSpriteVertex& p = vertices[i];
            p.x = 0.5f * (vertices[a].x + vertices[b].x);
            p.y = 0.5f * (vertices[a].y + vertices[b].y);
            p.z = 0.5f * (vertices[a].z + vertices[b].z);
            p.u = 0.5f * (vertices[a].u + vertices[b].u);
            p.v = 0.5f * (vertices[a].v + vertices[b].v);
        }
    }
    return 4;
}
