#pragma once
// TSpriteFactory3D2: a batch of world-space sprites drawn with two texture
// stages, such as a beam with a scrolling second layer. Its template is
// reset and given its stage textures (by texture-bank ID) and UV rectangles
// before each issue; a camera-facing or an axial quad is then issued like
// TSpriteFactory3D's, with the template's own two colours. Headless nothing
// is drawn: beside each kept quad the batch records the render state, the
// two stage textures and UV rectangles and the colours it was issued with.
#include "Middleware/TarnGraphics/SpriteFactory3D.h"

#include <cstdint>
#include <vector>

class TRenderState;
struct TTextureCacheNode;

class TSpriteFactory3D2 : public TSpriteFactory3D {
public:
    // The type a 2D world hands out for this batch.
    static constexpr uint32_t kFactoryType = 0x3D2;

    struct TStages {
        TRenderState* mRenderState = nullptr;
        uint32_t mTextureIDs[2] = {0, 0};
        TSpriteUVRect mUV[2];
        uint32_t mColours[2] = {0, 0};
        float mRotation = 0.0f;
    };

    TSpriteFactory3D2(int32_t capacity, int32_t overflowMode);

    // The template back to its first state: the 2D sprite render state,
    // rotation 0, size (1, 1) at the screen's centre, white and transparent
    // black, both stages without a texture and with the whole UV rectangle.
    void ResetTemplate();
    // Stages 0 and 1: the texture of the bank entry of that ID replaces the
    // stage's previous one. Other stages are left alone.
    void SetStageTexture(int stage, uint32_t textureID);
    void SetStageUV(int stage, const TSpriteUVRect& uv);
    uint32_t GetStageTexture(int stage) const { return stage == 0 || stage == 1 ? mTextureIDs[stage] : 0; }

    // Camera-facing at the point; true when the quad was kept.
    bool IssueSprite(const TVector3& position, const TVector2& size);
    // Along two vectors: the size's first component along the first.
    bool IssueAxialSprite(const TVector3& position, const TVector3& first, const TVector3& second,
                          const TVector2& size);

    // One entry a kept quad, in the order of GetQuads.
    const std::vector<TStages>& GetStages() const { return mStages; }
    void Render() override;

protected:
    ~TSpriteFactory3D2() override;

private:
    bool Keep(bool kept);

    uint32_t mTextureIDs[2] = {0, 0};
    TSpriteUVRect mStageUV[2];
    TTextureCacheNode* mSecondStage = nullptr;
    std::vector<TStages> mStages;
};
