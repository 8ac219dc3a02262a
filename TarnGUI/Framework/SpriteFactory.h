#pragma once
// TSpriteFactory: collects the GUI's picture and glyph quads during a render
// pass and draws them together. Quads are written into a system-memory block;
// consecutive quads of one render state and texture form a batch, drawn with
// one indexed triangle list from the factory's vertex buffer in Render.
#include "Middleware/TarnGraphics/Sprite.h"
#include "Middleware/TarnGraphics/SpriteFactoryBase.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Runtime/RefCount.h"
#include "TarnGUI/Framework/ScreenSprite.h"

#include <cstdint>
#include <deque>
#include <vector>

class TRenderState;
class TSimpleVertexBuffer;

// One run of quads drawn with one call.
struct TSpriteBatch {
    int32_t mFirstQuad = 0; // within its block
    int32_t mQuadCount = 0;
    TSpriteTextureStage mStage;
    TRenderState* mRenderState = nullptr; // not owned
};

// What a full factory does with one more quad.
enum TSpriteOverflowMode : int32_t {
    SPRITE_OVERFLOW_FLUSH = 0, // draw what is queued, then take the quad
    SPRITE_OVERFLOW_DROP = 1,  // drop the quad
    SPRITE_OVERFLOW_STORE = 2, // set the full block aside, then take the quad
};

class TSpriteFactory : public TRefCount, public TBasePendingElement, public T2DClump, public TBaseSpriteFactory {
public:
    // The GUI controllers' capacity in quads.
    static constexpr int32_t GuiCapacity = 512;
    // 16-bit indices reach four vertices per quad up to this many quads.
    static constexpr int32_t MaxCapacity = 16384;

    using TRefCount::operator new;
    using TRefCount::operator delete;

    explicit TSpriteFactory(int32_t capacity);
    TSpriteFactory(const TSpriteFactory&) = delete;
    TSpriteFactory& operator=(const TSpriteFactory&) = delete;
    ~TSpriteFactory() override;

    // Draws every batch and leaves the factory empty.
    void Render() override;
    TRenderState* GetRenderState() const;
    // Takes the quad just written at the vertex write position; nothing
    // when the factory is full.
    void AddSpriteQuad();
    // Sets the full block aside to be drawn by the next Render.
    void StoreBatch();

    // Hands over one quad under the current sprite's render state and
    // texture: counts it, makes room as the overflow mode says, copies the
    // four vertices and adds them. False when the quad was dropped.
    bool IssueQuad(const TSpriteVertex* vertices);
    // As above, the current sprite first taking the texture.
    bool IssueQuad(TTexture* texture, const TSpriteVertex* vertices);

    // One quad of the current sprite's texture centred on a point, turned
    // by the angle (radians) about it; point and size in fractions of the
    // screen. It takes the quad colours. False when the quad was dropped.
    bool DrawSprite2D_UVRot(const TVector2& centre, const TVector2& size, const TUVRect& uv, float angle);

    TOverlaySprite* GetCurrentSprite() const { return mCurrentSprite; }
    // The colours given to the quads the game writes itself (world text).
    uint32_t GetDiffuseColour() const { return mDiffuseColour; }
    uint32_t GetSpecularColour() const { return mSpecularColour; }
    void SetQuadColours(uint32_t diffuse, uint32_t specular) {
        mDiffuseColour = diffuse;
        mSpecularColour = specular;
    }
    int32_t GetOverflowMode() const { return mOverflowMode; }
    void SetOverflowMode(int32_t mode) { mOverflowMode = mode; }
    int32_t GetCount() const { return mCount; }
    int32_t GetCapacity() const { return mCapacity; }
    TSpriteVertex* GetVertexWritePosition() const { return mVertexWrite; }
    const std::vector<TSpriteBatch>& GetBatches() const { return mBatches; }
    int GetNumStoredBlocks() const { return static_cast<int>(mStoredVertexBlocks.size()); }
    TSimpleVertexBuffer* GetVertexBuffer() const { return mVertexBuffer; }

private:
    bool MakeRoom();
    void LoadNextBlock();
    void Reset();

    TOverlaySprite* mCurrentSprite = nullptr;
    std::vector<TSpriteBatch> mBatches;
    TSpriteBatch* mCurrentBatch = nullptr; // always the last record, or null
    int32_t mOverflowMode = SPRITE_OVERFLOW_FLUSH;
    TSimpleVertexBuffer* mVertexBuffer = nullptr;
    TSpriteVertex* mVertexBlock = nullptr;
    uint16_t* mIndexBlock = nullptr;
    TSpriteVertex* mVertexWrite = nullptr;
    uint16_t* mIndexWrite = nullptr;
    std::deque<unsigned char*> mStoredVertexBlocks;
    std::deque<unsigned char*> mStoredIndexBlocks;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
    uint32_t mDiffuseColour = 0xFFFFFFFF;
    uint32_t mSpecularColour = 0;
};
