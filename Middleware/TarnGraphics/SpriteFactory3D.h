#pragma once
// TSpriteFactory3D: a batch of world-space sprites of one template sprite,
// drawn together. Each DrawSprite places the template at a point, sized,
// either facing the camera or along two axes, counts it as issued, makes room
// as the overflow mode says when full, and keeps the quad when it lies in
// front of the camera. Headless nothing is drawn: the batch records its quads
// and the shared counters (issued, drawn, screen area) add up as a renderer's
// would.
#include "Middleware/TarnGraphics/Sprite.h"
#include "Middleware/TarnGraphics/SpriteFactoryBase.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/General/Runtime/RefCount.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TCamera;

// A texture rectangle: u from, u to, v from, v to.
struct TSpriteUVRect {
    float mU0 = 0.0f;
    float mU1 = 1.0f;
    float mV0 = 0.0f;
    float mV1 = 1.0f;
};

class TSpriteFactory3D : public TRefCount, public T2DClump, public TBaseSpriteFactory {
public:
    using TRefCount::operator new;
    using TRefCount::operator delete;

    struct TQuad {
        TVector3 mPosition;
        TVector3 mAxes[2]; // zero for a camera-facing quad
        TVector2 mSize;
        TPackColour mColour;
        TPackColour mSpecular;
        TSpriteUVRect mUV;
    };

    // overflowMode: 0 flush when full (when Direct3D calls are valid), 1 drop,
    // 2 set the full quads aside while the screen is active.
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

    // Camera-facing: true when the quad was kept.
    bool DrawSprite(const TVector3& position, const TVector2& size, TPackColour colour);
    // Oriented: the size's first component along the first axis.
    bool DrawSprite(const TVector3& position, const TVector3& widthAxis, const TVector3& heightAxis,
                    const TVector2& size, TPackColour colour);

    // Draws the quads (headless: forgets them).
    void Render() override;

    const std::vector<TQuad>& GetQuads() const { return mQuads; }
    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetFlushCount() const { return mFlushes; }
    int32_t GetStoredCount() const { return mStored; }
    int32_t GetOverflowMode() const { return mOverflowMode; }

protected:
    ~TSpriteFactory3D() override = default;

private:
    bool MakeRoom();
    bool Append(const TQuad& quad);

    TBaseSprite mTemplate;
    TSpriteUVRect mUV;
    TPackColour mSecondColour{0u};
    TCamera* mCamera = nullptr;
    std::vector<TQuad> mQuads;
    int32_t mCapacity;
    int32_t mOverflowMode;
    int32_t mFlushes = 0;
    int32_t mStored = 0;
};
