#pragma once
// TBaseText: a text sprite. Its owner writes glyph quads of TLitVertex into
// the sprite's vertex buffer in RebuildVB; Render rebuilds a flagged sprite
// first and then draws its quads.
#include "Middleware/TarnGraphics/Sprite.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"

class TFont;

class TBaseText : public TBaseSprite {
public:
    explicit TBaseText(TRenderState* state = nullptr) : TBaseSprite(state) {}
    TBaseText(const TBaseText&) = delete;
    TBaseText& operator=(const TBaseText&) = delete;
    ~TBaseText() override;

    // Takes a reference of the new font and releases the old one.
    void SetFont(TFont* font);
    TFont* GetFont() const { return mFont; }

    void Render();
    // The base closes the rebuild: it unlocks the buffer and clears the flag.
    virtual void RebuildVB();
    // Room for that many glyphs (four vertices and six indices each).
    void SetRequiredVBCapacity(int glyphs);
    TSimpleVertexBuffer& GetVertexBuffer() { return mBuffer; }

    void SetRebuild() { mRebuild = true; }
    bool NeedsRebuild() const { return mRebuild; }
    void SetQuadCount(int quads) { mQuads = quads; }
    int GetQuadCount() const { return mQuads; }
    void SetActualSize(const TVector2& size) { mSize = size; }
    const TVector2& GetActualSize() const { return mSize; }

private:
    TFont* mFont = nullptr;
    TSimpleVertexBuffer mBuffer;
    int mQuads = 0;
    bool mRebuild = true;
    TVector2 mSize{0.0f, 0.0f};
};
