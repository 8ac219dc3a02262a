/*
 * Turns effect sprites into quads and hands them to batches that draw them together. A sprite
 * finds the world batch of the current 2D world, writes its texture, render state and UV rectangle
 * into the batch's shared template sprite, then submits its placement and colour. The batch binds
 * the template's state and texture before the base class draws. Billboards first cull themselves
 * and derive their axes from computed corners; screen quads go straight to a screen batch.
 */
#include "DravexGame/Visuals/Core/EffectSprites.h"

#include "DravexGame/Characters/VectorArithmetic.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Maths/Matrix3.h"

#include <algorithm>
#include <cmath>

void SetQuadVertexUV(TEffectWorldVertex* vertices, int stage, float u0, float v0, float u1, float v1) {
    if (!vertices || stage != 0) return; // a world vertex holds one texture pair
    const float us[4] = {u0, u0, u1, u1};
    const float vs[4] = {v0, v1, v0, v1};
    for (int i = 0; i < 4; ++i) {
        vertices[i].u = us[i];
        vertices[i].v = vs[i];
    }
}

// TEffectSprite::Render searches the world with the same mapping from vertex format to factory
// type, so the two calls must agree for a sprite to find this batch.
TEffectSpriteBatch::TEffectSpriteBatch(int32_t capacity, int32_t overflowMode, uint32_t vertexFormat)
    : TSpriteFactory3D(capacity, overflowMode, VertexTypeToSpriteFactoryType(vertexFormat)),
      mVertexFormat(vertexFormat) {}

void TEffectSpriteBatch::Render() {
    const size_t quads = GetQuads().size();
    if (quads) {
        // Counted before the base call, which empties the batch.
        mQuadsDrawn += int64_t(quads);
        TRenderStateManager& manager = TRenderStateManager::Get();
        // Quads are submitted in world positions, so any other world matrix would move them a
        // second time.
        manager.SetWorldTransN(1, TMatrix4::StaticI);
        manager.SetRenderState(GetTemplateSprite().GetRenderState());
        manager.SetTexture(0, GetTemplateSprite().GetTexture(), 0);
        manager.SetCullDir(1);
        TGraphicsLog::Get().Record("TEffectSpriteBatch::Render", {float(mVertexFormat), float(quads)}, 0, this);
    }
    TSpriteFactory3D::Render();
}

TEffectScreenSpriteBatch::TEffectScreenSpriteBatch(int32_t capacity, int32_t overflowMode)
    : TEffectSpriteBatch(capacity, overflowMode, kScreenVertexFormat) {
    // AddScreenSpriteQuad replaces position and size for each quad but reads depth and first
    // colour back from the template, so those two last until someone changes them.
    TBaseSprite& sprite = GetTemplateSprite();
    sprite.SetRenderState(Sprite2DRenderStateP);
    sprite.SetRotation(0.0f);
    sprite.SetSize(TVector2(1.0f, 1.0f));
    sprite.SetScreenPosition(TVector2(0.5f, 0.5f));
    sprite.SetDepth(0.5f);
    sprite.SetColours(0xFFFFFFFFu, 0u);
    SetSecondColour(TPackColour(0u));
}

TEffectSprite::TEffectSprite() {
    for (TEffectWorldVertex& v : mVertices) v = TEffectWorldVertex{0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0u, 0.0f, 0.0f};
    SetQuadVertexUV(mVertices, 0, 0.0f, 0.0f, 1.0f, 1.0f);
}

void TEffectSprite::SetUV(int stage, float u0, float v0, float u1, float v1) {
    if (stage != 0) return;
    // The rectangle lists both u values before both v values, unlike the arguments. Render submits
    // this copy, so it must change together with the vertices.
    mUV = TSpriteUVRect{u0, u1, v0, v1};
    SetQuadVertexUV(mVertices, stage, u0, v0, u1, v1);
}

bool TEffectSprite::Render() {
    T2DWorld* world = T2DWorld::pCurrent2DWorld;
    auto* batch = world ? dynamic_cast<TSpriteFactory3D*>(
                              world->GetSpriteFactory(VertexTypeToSpriteFactoryType(kWorldVertexFormat)))
                        : nullptr;
    TRenderState* state = GetRenderState() ? GetRenderState() : Sprite2DRenderStateP;
    if (!batch) {
        TRenderStateManager::Get().SetTexture(0, GetTexture(), 0);
        TRenderStateManager::Get().SetRenderState(state);
        TGraphicsLog::Get().Record("TEffectSprite::DrawAlone", {float(kWorldVertexFormat)}, 0, this);
        return true;
    }
    // DrawSprite carries only placement, size and colour, so texture, state and UVs must be in the
    // batch first; until then the template may hold another sprite's values.
    batch->GetTemplateSprite().GetTextureStage() = GetTextureStage();
    batch->GetTemplateSprite().SetRenderState(state);
    batch->SetUVRect(mUV);
    return batch->DrawSprite(GetPosition(), GetWidthAxis(), GetHeightAxis(),
                             TVector2(GetHalfWidth() * 2.0f, GetHalfHeight() * 2.0f),
                             TPackColour(mVertices[0].mDiffuse));
}

TRenderState* SetSpriteStageTextureByID(TBaseSprite* sprite, int stage, uint32_t textureID) {
    if (!sprite) return nullptr;
    if (stage == 0) sprite->GetTextureStage().SetBankEntry(TTexBank::GetTex(textureID));
    if (!sprite->GetRenderState()) sprite->SetRenderState(Sprite2DRenderStateP);
    return sprite->GetRenderState();
}

// --- Billboards ---

namespace {

TVector3 Turned(const TVector3& v, const TMatrix3& m) {
    TVector3 out;
    out.SetMul(v, m);
    return out;
}

} // namespace

// Both branches build the corners around the origin, so rotations pivot on the sprite's centre,
// which is added last.
void TEffectBillboardSprite::ComputeCorners(const TMatrix4& camera, TVector3 corners[4]) const {
    const float w = GetHalfWidth(), h = GetHalfHeight();
    const TVector3& centre = GetPosition();
    if (!mBillboard) {
        TVector3 right = mRight, up = mUp;
        if (mTransform) {
            right = Turned(right, *mTransform);
            up = Turned(up, *mTransform);
        }
        corners[0] = up * h - right * w;
        corners[1] = up * -h - right * w;
        corners[2] = right * w + up * h;
        corners[3] = right * w - up * h;
    } else {
        const float a = GetAngle();
        if (a != 0.0f) {
            const float sn = std::sin(a), c = std::cos(a);
            // The plain rectangle of the branch below, turned by the angle in the z = 0 plane.
            // With w = 2, h = 1 and a quarter turn (sn = 1, c = 0), corner 0 goes from (-2, -1) to
            // (1, -2).
            corners[0] = TVector3(sn * h - c * w, -(c * h + sn * w), 0.0f);
            corners[1] = TVector3(-(sn * h + c * w), c * h - sn * w, 0.0f);
            corners[2] = TVector3(sn * h + c * w, sn * w - c * h, 0.0f);
            corners[3] = TVector3(c * w - sn * h, c * h + sn * w, 0.0f);
        } else {
            corners[0] = TVector3(-w, -h, 0.0f);
            corners[1] = TVector3(-w, h, 0.0f);
            corners[2] = TVector3(w, -h, 0.0f);
            corners[3] = TVector3(w, h, 0.0f);
        }
        TMatrix3 facing;
        facing.MakeRotate(camera);
        facing.Neg();
        // The sprite's own transform comes first, while the corners still lie in its flat local
        // plane; after the facing turn it would act on world axes.
        for (int i = 0; i < 4; ++i) {
            if (mTransform) corners[i] = Turned(corners[i], *mTransform);
            corners[i] = Turned(corners[i], facing);
        }
    }
    for (int i = 0; i < 4; ++i) corners[i] = corners[i] + centre;
}

bool TEffectBillboardSprite::Render() {
    const TCamera* camera = T2DWorld::pCurrent2DWorld ? T2DWorld::pCurrent2DWorld->GetCamera() : nullptr;
    const TVector3& centre = GetPosition();
    if (camera) {
        // Radius of a sphere that holds the quad at any angle: half sizes 3 and 4 give about 5.66,
        // while the corners are 5 away.
        const float r = 1.4142135f * std::max(GetHalfWidth(), GetHalfHeight());
        // Signed distance of the centre past the clip plane. With r = 5.66, d = -5 goes on to the
        // pyramid test and d = -6 is culled.
        const float d = camera->GetToDir().GetDot(centre) - camera->GetClipPlane().mDist;
        if (d + r < 0.0f || !camera->GetPyramid().Intersects(centre, r)) return false;
    }
    TVector3 corners[4];
    ComputeCorners(camera ? camera->GetTransform() : TMatrix4::StaticI, corners);
    TEffectWorldVertex* vertices = GetVertices();
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = corners[i].x;
        vertices[i].y = corners[i].y;
        vertices[i].z = corners[i].z;
    }
    // The batch takes a quad as its centre, two axes and its size.
    const TVector3 across = corners[2] - corners[0], down = corners[1] - corners[0];
    const float width = across.GetLen(), height = down.GetLen();
    // The axes are made unit length because the size is submitted separately. A sprite of zero
    // width or height keeps its previous axes, which avoids a division by zero.
    if (width > 0.0f && height > 0.0f) SetAxes(across * (1.0f / width), down * (1.0f / height));
    return TEffectSprite::Render();
}

bool AddScreenSpriteQuad(TEffectScreenSpriteBatch* batch, const TVector2& position, const TVector2& size) {
    if (!batch) return false;
    TBaseSprite& sprite = batch->GetTemplateSprite();
    sprite.SetScreenPosition(position);
    sprite.SetSize(size);
    return batch->DrawScreenSprite(TVector3(position.x, position.y, sprite.GetDepth()), size,
                                   TPackColour(sprite.GetColour(0)));
}
