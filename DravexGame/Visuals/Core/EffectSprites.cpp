#include "DravexGame/Visuals/Core/EffectSprites.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/World2D.h"

void SetQuadVertexUV(TEffectWorldVertex* vertices, int stage, float u0, float v0, float u1, float v1) {
    if (!vertices || stage != 0) return; // a world vertex holds one texture pair
    const float us[4] = {u0, u0, u1, u1};
    const float vs[4] = {v0, v1, v0, v1};
    for (int i = 0; i < 4; ++i) {
        vertices[i].u = us[i];
        vertices[i].v = vs[i];
    }
}

TEffectSpriteBatch::TEffectSpriteBatch(int32_t capacity, int32_t overflowMode, uint32_t vertexFormat)
    : TSpriteFactory3D(capacity, overflowMode, VertexTypeToSpriteFactoryType(vertexFormat)),
      mVertexFormat(vertexFormat) {}

void TEffectSpriteBatch::Render() {
    const size_t quads = GetQuads().size();
    if (quads) {
        mQuadsDrawn += int64_t(quads);
        TRenderStateManager& manager = TRenderStateManager::Get();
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
