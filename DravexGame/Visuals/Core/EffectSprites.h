#pragma once
// Effect sprites and sprite batches. A batch collects the quads of one frame
// of one vertex format (world vertices, format 450, or pre-transformed
// screen vertices, format 452) and draws them together; a full batch never
// grows but draws what it has (overflow mode 0), drops the quad (1) or sets
// its quads aside for the frame's queue (2). An effect sprite is one quad
// that submits itself to the batch of its format in the 2D world being
// rendered, or draws alone when there is none.
#include "Middleware/TarnGraphics/Sprite.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/UVAnimator.h"

#include <cstdint>

class TMatrix4;

// Direct3D flexible vertex formats of the effect sprites.
constexpr uint32_t kWorldVertexFormat = 450;
constexpr uint32_t kScreenVertexFormat = 452;

struct TEffectWorldVertex {
    float x, y, z;
    uint32_t mDiffuse;
    uint32_t mSpecular;
    float u, v;
};
static_assert(sizeof(TEffectWorldVertex) == 28);

struct TEffectScreenVertex {
    float x, y, z, rhw;
    uint32_t mDiffuse;
    uint32_t mSpecular;
    float u, v;
};
static_assert(sizeof(TEffectScreenVertex) == 32);

// Writes the texture pair of stage (0: the only one) into a quad of four
// world vertices: (u0, v0), (u0, v1), (u1, v0), (u1, v1) in vertex order.
void SetQuadVertexUV(TEffectWorldVertex* vertices, int stage, float u0, float v0, float u1, float v1);

// A batch of world or screen quads; capacity in quads.
class TEffectSpriteBatch : public TSpriteFactory3D {
public:
    TEffectSpriteBatch(int32_t capacity, int32_t overflowMode, uint32_t vertexFormat = kWorldVertexFormat);
    uint32_t GetVertexFormat() const { return mVertexFormat; }
    uint32_t GetVertexStride() const { return mVertexFormat == kScreenVertexFormat ? 32u : 28u; }
    // Draws the frame's quads and empties the batch.
    void Render() override;
    // Quads drawn since the batch was made.
    int64_t GetQuadsDrawn() const { return mQuadsDrawn; }

protected:
    ~TEffectSpriteBatch() override = default;

private:
    uint32_t mVertexFormat;
    int64_t mQuadsDrawn = 0;
};

// The screen batch: its template sprite sits at the screen's centre at depth
// 0.5 and is sized (1, 1) until a quad places it.
class TEffectScreenSpriteBatch : public TEffectSpriteBatch {
public:
    explicit TEffectScreenSpriteBatch(int32_t capacity, int32_t overflowMode = 2);

protected:
    ~TEffectScreenSpriteBatch() override = default;
};

// One quad of world vertices with a UV rectangle and one texture stage.
class TEffectSprite : public TBaseSprite {
public:
    TEffectSprite();
    const TEffectWorldVertex* GetVertices() const { return mVertices; }
    TEffectWorldVertex* GetVertices() { return mVertices; }
    const TSpriteUVRect& GetUV() const { return mUV; }
    void SetUV(int stage, float u0, float v0, float u1, float v1);
    // Submits the quad to the world batch of the 2D world being rendered
    // (false when it was dropped); with none the quad is drawn alone.
    virtual bool Render();

private:
    TEffectWorldVertex mVertices[4];
    TSpriteUVRect mUV;
};

// A sprite placed in the world by its centre (the sprite's position), half
// sizes and two axes, or, as a billboard, turned to face the camera and
// rotated by its angle in the screen plane; the sprite's own rotation (its
// transform), when set, turns the corners first. It works out its corners
// as it is submitted, and a sprite wholly behind the camera or outside its
// view is not submitted.
class TEffectBillboardSprite : public TEffectSprite {
public:
    void SetBillboard(bool billboard) { mBillboard = billboard; }
    bool IsBillboard() const { return mBillboard; }
    // The axes of a sprite that is not a billboard.
    void SetRightUp(const TVector3& right, const TVector3& up) {
        mRight = right;
        mUp = up;
    }
    // The four corners in vertex order (top-left, bottom-left, top-right,
    // bottom-right as far as texture coordinates go) under the camera's
    // placement.
    void ComputeCorners(const TMatrix4& camera, TVector3 corners[4]) const;
    // False when culled or dropped by the batch.
    bool Render() override;

private:
    bool mBillboard = true;
    TVector3 mRight{1.0f, 0.0f, 0.0f};
    TVector3 mUp{0.0f, 1.0f, 0.0f};
};

// Issues one quad of the screen batch's template sprite centred at a screen
// position (fractions of the screen) with a size: the template's UV
// rectangle, the batch's first colour as diffuse and its second as
// specular. False when the full batch drops it.
bool AddScreenSpriteQuad(TEffectScreenSpriteBatch* batch, const TVector2& position, const TVector2& size);

// The texture of stage 0 from the texture bank (any other stage is left
// alone); a sprite without a render state gets Sprite2DRenderStateP. Returns
// the sprite's render state.
TRenderState* SetSpriteStageTextureByID(TBaseSprite* sprite, int stage, uint32_t textureID);
