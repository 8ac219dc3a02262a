#pragma once
// Sprite bases: the texture a sprite draws with, and a sprite placed on the
// screen with a render state.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TRenderState;
class TTexture;
struct TTextureCacheNode;

// Where a sprite's texture comes from: its own texture resource (source 0)
// or a texture-bank entry (source 1). The owner manages the reference.
struct TSpriteTextureStage {
    int32_t mSource = 0;
    TTexture* mTexture = nullptr;
    TTextureCacheNode* mBankEntry = nullptr;
};

class TBaseSprite {
public:
    explicit TBaseSprite(TRenderState* state = nullptr) : mRenderState(state) {}
    virtual ~TBaseSprite() = default;

    TRenderState* GetRenderState() const { return mRenderState; }
    void SetRenderState(TRenderState* state) { mRenderState = state; }
    TSpriteTextureStage& GetTextureStage() { return mStage; }
    // Top-left corner in device units (fractions of the screen).
    void SetScreenPositionTopLeft(const TVector2& position) { mTopLeft = position; }
    const TVector2& GetScreenPositionTopLeft() const { return mTopLeft; }

private:
    TRenderState* mRenderState;
    TSpriteTextureStage mStage;
    TVector2 mTopLeft{0.0f, 0.0f};
};
