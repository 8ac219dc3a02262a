#pragma once
// TSpriteFactory3D: a batch of world-space sprites of one template sprite,
// drawn together. Each DrawSprite places the template at a point, sized,
// either facing the camera or along two axes, counts it as issued, makes room
// as the overflow mode says when full, works out the quad's four corners and
// keeps the quad when it is in view. Callers with corners of their own (a
// ribbon between recorded points) hand the four vertices in directly.
// Consecutive quads of one render state and stage-0 texture share a draw
// entry. Headless nothing is drawn: the batch records its quads and entries,
// Render writes each entry to the graphics log, and the shared counters
// (issued, drawn, screen area) add up as a renderer's would.
#include "Middleware/TarnGraphics/Sprite.h"
#include "Middleware/TarnGraphics/SpriteFactoryBase.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Runtime/RefCount.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TCamera;
class TRenderState;
class TTexture;

// A texture rectangle: u from, u to, v from, v to.
struct TSpriteUVRect {
    float mU0 = 0.0f;
    float mU1 = 1.0f;
    float mV0 = 0.0f;
    float mV1 = 1.0f;
};

// One corner of a world quad.
struct TWorldSpriteVertex {
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TPackColour mDiffuse{0xFFFFFFFFu};
    TPackColour mSpecular{0u};
    float mU = 0.0f;
    float mV = 0.0f;
};

// The four corners of a sprite in the world, in the order top left, bottom
// left, top right, bottom right. False (corners untouched) when the sprite's
// bounding sphere lies more than its radius behind the camera's front plane
// or outside its view pyramid; no camera keeps every sprite. Only positions
// are written.
bool ComputeBillboardQuad(const TBaseSprite& sprite, TWorldSpriteVertex (&quad)[4], const TCamera* camera);

class TSpriteFactory3D : public TRefCount, public T2DClump, public TBaseSpriteFactory {
public:
    using TRefCount::operator new;
    using TRefCount::operator delete;

    struct TQuad {
        TVector3 mPosition;
        TVector3 mAxes[2]; // zero for a camera-facing or a four-corner quad
        TVector2 mSize;
        TPackColour mColour;
        TPackColour mSpecular;
        TSpriteUVRect mUV;
        TWorldSpriteVertex mVertices[4]; // as ComputeBillboardQuad orders them
    };

    // A run of consecutive quads drawn with one render state and stage-0
    // texture.
    struct TDrawEntry {
        int32_t mFirstQuad = 0;
        int32_t mQuadCount = 0;
        TRenderState* mRenderState = nullptr; // not owned
        TSpriteTextureStage mStage;           // holds its texture
    };

    // overflowMode: 0 flush when full (when Direct3D calls are valid), 1 drop,
    // 2 set the full quads aside while the screen is active; they are drawn
    // with the next Render.
    // The factory type is the one sprites of the vertex format ask their
    // world for.
    TSpriteFactory3D(int32_t capacity, int32_t overflowMode, uint32_t factoryType = 0x3D);

    // The template each quad is made from, and its UV rectangle, which
    // every quad copies (SetQuadVertexUV).
    TBaseSprite& GetTemplateSprite() { return mTemplate; }
    void SetUVRect(const TSpriteUVRect& uv) { mUV = uv; }
    void SetSecondColour(TPackColour colour) { mSecondColour = colour; }
    // The camera that decides what is in view; none keeps every quad.
    void SetCamera(TCamera* camera) { mCamera = camera; }

    // Stage 0 of the template draws with the texture (a reference held, the
    // previous one released, any bank entry forgotten); other stages are
    // left alone. A template without a render state gets the 2D sprite one.
    void SetSpriteStageTexture(int stage, TTexture* texture);
    // Stage 0's texture rectangle, which the following quads copy.
    void SetSpriteStageUV(int stage, float left, float top, float right, float bottom);

    // Camera-facing, the template placed as a world sprite: true when the
    // quad was kept.
    bool DrawSprite(const TVector3& position, const TVector2& size, TPackColour colour);
    // The same on the screen (screen batches): the template placed at the
    // screen position (x, y) at depth z.
    bool DrawScreenSprite(const TVector3& position, const TVector2& size, TPackColour colour);
    // Oriented: the size's first component along the first axis.
    bool DrawSprite(const TVector3& position, const TVector3& widthAxis, const TVector3& heightAxis,
                    const TVector2& size, TPackColour colour);
    // A quad of four world vertices given whole, under the template's render
    // state and stage-0 texture: counted as issued, the full batch handled
    // as DrawSprite does, then added. True when the quad was kept.
    bool IssueQuad(const TWorldSpriteVertex (&vertices)[4]);
    // Adds the quad without the issue count or the overflow rule: nothing
    // (false) when the batch is full.
    bool AddSpriteQuad(const TWorldSpriteVertex (&vertices)[4]);

    // Draws the stored and the pending entries (headless: writes one
    // "TSpriteFactory3D::DrawEntry" a run to the graphics log, its numbers
    // the first quad and the quad count, its object the texture), then
    // forgets them.
    void Render() override;

    const std::vector<TQuad>& GetQuads() const { return mQuads; }
    const std::vector<TDrawEntry>& GetDrawEntries() const { return mEntries; }
    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetFlushCount() const { return mFlushes; }
    int32_t GetStoredCount() const { return mStored; }
    int32_t GetOverflowMode() const { return mOverflowMode; }

protected:
    ~TSpriteFactory3D() override = default;

private:
    bool MakeRoom();
    bool IssueTemplate(TQuad& quad);
    void AddQuad(const TQuad& quad);
    void StoreBatch();
    void Forget();

    TBaseSprite mTemplate;
    TSpriteUVRect mUV;
    TPackColour mSecondColour{0u};
    TCamera* mCamera = nullptr;
    std::vector<TQuad> mQuads;
    std::vector<TDrawEntry> mEntries;
    std::vector<TDrawEntry> mStoredEntries;
    int32_t mCapacity;
    int32_t mOverflowMode;
    int32_t mFlushes = 0;
    int32_t mStored = 0;
};
