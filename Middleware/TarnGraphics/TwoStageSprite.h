#pragma once
// TTwoStageSprite: a sprite of a 2D world placed in the 3D world, drawn with
// two texture stages (each a texture and the part of it shown) and a tint.
// The effects use it for glows, air streams and swarms; what it was asked to
// show is kept for tests.
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Maths/Rectangle.h"

#include <cstdint>

class TTwoStageSprite : public TSprite {
public:
    TTwoStageSprite() { SetFlags(SPRITE_FACE_CAMERA); }

    // Stage 0 is the base sprite's own stage.
    TSpriteTextureStage& GetStage(int index) { return index == 0 ? GetTextureStage() : mSecondStage; }
    // The texture's bank ID and the part shown, per stage.
    void SetStageImage(int index, uint32_t textureID, const TRectangle& uvRect) {
        mTextureIDs[index & 1] = textureID;
        mUVRects[index & 1] = uvRect;
    }
    uint32_t GetStageTextureID(int index) const { return mTextureIDs[index & 1]; }
    const TRectangle& GetStageUVRect(int index) const { return mUVRects[index & 1]; }
    // ARGB.
    void SetColour(uint32_t colour) { mColour = colour; }
    uint32_t GetColour() const { return mColour; }

private:
    TSpriteTextureStage mSecondStage;
    uint32_t mTextureIDs[2] = {0, 0};
    TRectangle mUVRects[2] = {TRectangle::Null, TRectangle::Null};
    uint32_t mColour = 0xFFFFFFFFu;
};
