#pragma once
// TScreenSprite and TOverlaySprite: one textured quad, placed in screen space
// from a position, half-size and angle, or in the world through the camera
// (clipped against the camera's plane). A sprite hands its quad to the sprite
// factory of the current 2D world, or draws it at once when there is none.
#include "Middleware/TarnGraphics/Sprite.h"

#include <cstdint>

class T2DWorld;
class TCamera;
class TTexture;

// Vertex of every sprite quad (format 0x1C4: position with rhw, diffuse,
// specular, one texture coordinate set).
struct TSpriteVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(TSpriteVertex) == 32);

constexpr uint32_t SpriteVertexFormat = 0x1C4;

// The six indices of one quad: triangles (0, 1, 2) and (2, 1, 3).
struct TSpriteSharedIndices {
    static const uint16_t Indices[6];
};

struct TUVRect {
    float mLeft = 0.0f, mTop = 0.0f, mRight = 1.0f, mBottom = 1.0f;
};

class TScreenSprite : public TBaseSprite, public TSpriteSharedIndices {
public:
    TScreenSprite();

    // Stage n's texture coordinates of the four vertices: (left, top),
    // (left, bottom), (right, top), (right, bottom). Only stage 0 exists.
    static void SetSpriteVertexUVs(TSpriteVertex* vertices, int stage, float leftU, float topV, float rightU,
                                   float bottomV);
    // Stage 0 holds the texture (one reference); then the size follows the
    // texture when asked to, and an unset render state becomes the 2D one.
    void SetSpriteTexture(int stage, TTexture* texture);
    // Half-size from the texture's size and the UV span; nothing without a
    // texture.
    virtual void SetActualSize();
    float GetZ() const;
    // 0 when the quad was dropped, the device's answer when drawn at once,
    // 1 when queued.
    virtual int32_t Render();

    TSpriteVertex* GetVertices() { return mVertices; }
    const TUVRect& GetUVRect() const { return mUVRect; }
    // Stores the rectangle and writes it into the vertices.
    void SetUVRect(const TUVRect& rect);
    uint32_t GetFactoryType() const { return mFactoryType; }

protected:
    // Hands the four vertices to the world's factory, or draws them.
    int32_t Submit();

    // The first four are the quad; the fifth is spare.
    TSpriteVertex mVertices[5];
    TUVRect mUVRect;
    uint32_t mFactoryType;
};

class TOverlaySprite : public TScreenSprite {
public:
    TOverlaySprite();

    int32_t Render() override;
    // Writes the corner offsets (turned by the angle) into x and y.
    void ComputeSpriteQuad(TSpriteVertex* vertices) const;
    // Places the quad in the world and projects it; 4 when it is visible,
    // 0 when it is behind the camera's plane or off the screen.
    int ComputeWorldQuad(TSpriteVertex* vertices, T2DWorld* world);
    // Moves the corners behind the camera's plane onto it, carrying u and v
    // along; 0 when every corner is behind.
    int ClipQuadToPlane(TCamera* camera, TSpriteVertex* vertices);

    bool AreUVsClipped() const { return mUVsClipped; }

private:
    void PlaceOnScreen();

    bool mUVsClipped = false;
};
