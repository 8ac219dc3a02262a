#pragma once
// Bases of sprite factories: a factory collects the quads of many sprites of
// one vertex format and draws them together once a pass. A 2D world hands a
// sprite the factory of its type that was added to the world.
#include <cstdint>

// Something queued for drawing later in the pass.
class TBasePendingElement {
public:
    virtual ~TBasePendingElement() = default;
};

class TBaseSpriteFactory {
public:
    // Quads handed to any factory, and quads a factory actually took.
    static int32_t ms_iTotalSpritesIssued;
    static int32_t ms_iTotalSpritesDrawn;
    // Screen area of the quads drawn, in fractions of the screen.
    static float ms_fTotalScreenArea;

    explicit TBaseSpriteFactory(uint32_t factoryType) : mFactoryType(factoryType) {}
    TBaseSpriteFactory(const TBaseSpriteFactory&) = default;
    TBaseSpriteFactory& operator=(const TBaseSpriteFactory&) = default;
    virtual ~TBaseSpriteFactory() = default;

    uint32_t GetFactoryType() const { return mFactoryType; }

protected:
    // Kept for the renderer's own bookkeeping; the factories here leave them.
    int32_t mBaseIndex = -1;
    int32_t mBaseFlags = 0;

private:
    uint32_t mFactoryType;
};

// The factory type that takes sprites of a vertex format.
inline uint32_t VertexTypeToSpriteFactoryType(uint32_t vertexFormat) { return vertexFormat; }
