/*
 * Prepares a template sprite with two texture stages, issues it through the base batch, and files
 * a record of the template's state beside each quad the base keeps. Texture, UV and colour
 * settings persist from one issue to the next until they are set again or the template is reset,
 * so they must be in place before the sprite is issued. The records share their index with the
 * base's quads, and Render empties both lists.
 */
#include "Middleware/TarnGraphics/SpriteFactory3D2.h"

#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"

TSpriteFactory3D2::TSpriteFactory3D2(int32_t capacity, int32_t overflowMode)
    : TSpriteFactory3D(capacity, overflowMode, kFactoryType) {
    ResetTemplate();
}

TSpriteFactory3D2::~TSpriteFactory3D2() = default;

void TSpriteFactory3D2::ResetTemplate() {
    TBaseSprite& sprite = GetTemplateSprite();
    sprite.SetRenderState(Sprite2DRenderStateP);
    sprite.SetRotation(0.0f);
    sprite.SetSize(TVector2(1.0f, 1.0f));
    sprite.SetScreenPosition(TVector2(0.5f, 0.5f));
    sprite.SetColours(0xFFFFFFFFu, 0u);
    sprite.GetTextureStage().SetBankEntry(nullptr);
    mSecondStage = nullptr;
    for (int stage = 0; stage < 2; ++stage) {
        mTextureIDs[stage] = 0;
        mStageUV[stage] = TSpriteUVRect{};
    }
    // The base copies its own rectangle into each quad, so that one has to go back to the whole
    // texture too.
    SetUVRect(TSpriteUVRect{});
}

void TSpriteFactory3D2::SetStageTexture(int stage, uint32_t textureID) {
    if (stage != 0 && stage != 1) return;
    mTextureIDs[stage] = textureID;
    // Stage 0 lives in the template, where the base finds it for its draw entries; stage 1 is held
    // only here.
    if (stage == 0)
        GetTemplateSprite().GetTextureStage().SetBankEntry(TTexBank::GetTex(textureID));
    else
        mSecondStage = TTexBank::GetTex(textureID);
}

void TSpriteFactory3D2::SetStageUV(int stage, const TSpriteUVRect& uv) {
    if (stage != 0 && stage != 1) return;
    mStageUV[stage] = uv;
    if (stage == 0) SetUVRect(uv);
}

bool TSpriteFactory3D2::IssueSprite(const TVector3& position, const TVector2& size) {
    GetTemplateSprite().SetWorldPosition(position);
    return Keep(DrawSprite(position, size, TPackColour(GetTemplateSprite().GetColour(0))));
}

bool TSpriteFactory3D2::IssueAxialSprite(const TVector3& position, const TVector3& first, const TVector3& second,
                                         const TVector2& size) {
    GetTemplateSprite().SetWorldPosition(position, first, second);
    return Keep(DrawSprite(position, first, second, size, TPackColour(GetTemplateSprite().GetColour(0))));
}

// A full batch in mode 2 sets its quads aside without drawing them: the
// records of those go too.
bool TSpriteFactory3D2::Keep(bool kept) {
    if (!kept) return false;
    const TBaseSprite& sprite = GetTemplateSprite();
    TStages stages;
    stages.mRenderState = sprite.GetRenderState();
    stages.mRotation = sprite.GetAngle();
    for (int stage = 0; stage < 2; ++stage) {
        stages.mTextureIDs[stage] = mTextureIDs[stage];
        stages.mUV[stage] = mStageUV[stage];
        stages.mColours[stage] = sprite.GetColour(stage);
    }
    // GetQuads already counts the new quad, so the records are cut to one fewer before the push:
    // with 5 quads, 4 records stay and the fifth is added. When the new quad is the only one left,
    // the resize goes to 0.
    mStages.resize(GetQuads().size() - 1);
    mStages.push_back(stages);
    return true;
}

void TSpriteFactory3D2::Render() {
    mStages.clear();
    TSpriteFactory3D::Render();
}
