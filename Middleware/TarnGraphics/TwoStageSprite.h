#pragma once
// TTwoStageSprite: a sprite of a 2D world placed in the 3D world, drawn with
// two texture stages (each a texture and the part of it shown) and a tint.
// The effects use it for glows, air streams, swarms and wakes; what it was
// asked to show is kept for tests.
//
// Rendering builds the quad: the half-size along the two axes given with its
// world position (flat), or along the camera's right and up (flag 8, facing
// the camera), turned by the angle. A quad more than 1.4142135 times its
// larger half-size behind the camera's clip plane, or outside the view
// pyramid, is not drawn. A drawn quad goes to the world's two-stage sprite
// factory, or, without one, straight to the graphics log.
#include "Middleware/TarnGraphics/SpriteFactoryBase.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Maths/Rectangle.h"

#include <cstdint>
#include <vector>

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

    // The four corners (a, a+1, a+2, a+3: top left, top right, bottom left,
    // bottom right); false when the camera of the world culls the quad.
    bool MakeQuad(const T2DWorld* world, TVector3 corners[4]) const;
    void Render() override;

private:
    TSpriteTextureStage mSecondStage;
    uint32_t mTextureIDs[2] = {0, 0};
    TRectangle mUVRects[2] = {TRectangle::Null, TRectangle::Null};
    uint32_t mColour = 0xFFFFFFFFu;
};

// Batches the quads of two-stage sprites: four vertices and six indices a
// quad (a, a+1, a+2, a+2, a+1, a+3), a new batch entry whenever the texture
// stages differ from the previous quad's. When full it flushes (overflow
// mode 0, while Direct3D calls are valid), grows (2) or drops the quad (1).
class TTwoStageSpriteFactory : public T2DClump, public TBaseSpriteFactory {
public:
    // Position, diffuse colour and two texture coordinates.
    static constexpr uint32_t kVertexFormat = 0x242;

    struct TVertex {
        TVector3 mPosition;
        uint32_t mColour;
        TVector2 mUV[2];
    };
    struct TBatch {
        uint32_t mTextureIDs[2];
        int32_t mFirstIndex;
        int32_t mIndexCount;
    };

    TTwoStageSpriteFactory(int32_t capacity, int32_t overflowMode);

    // False when the quad was dropped.
    bool AddQuad(const TTwoStageSprite& sprite, const TVector3 corners[4]);
    // Draws the batches (headless: logs each) and empties them.
    void Render() override;

    const std::vector<TVertex>& GetVertices() const { return mVertices; }
    const std::vector<uint16_t>& GetIndices() const { return mIndices; }
    const std::vector<TBatch>& GetBatches() const { return mBatches; }
    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetFlushCount() const { return mFlushes; }

private:
    std::vector<TVertex> mVertices;
    std::vector<uint16_t> mIndices;
    std::vector<TBatch> mBatches;
    int32_t mCapacity;
    int32_t mOverflowMode;
    int32_t mFlushes = 0;
};
