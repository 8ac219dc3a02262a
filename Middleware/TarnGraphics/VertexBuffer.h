#pragma once
// Vertex formats the GUI writes, a simple vertex and index buffer, and the
// renderer's dynamic buffers that are flushed once a pass.
#include <cstdint>
#include <vector>

// Lit vertex of text sprites: position, packed colour, texture coordinates.
struct TLitVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Transformed vertex (position with rhw, diffuse, one texture coordinate
// set): 28 bytes.
struct TTransVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(TTransVertex) == 28);

class TSimpleVertexBuffer {
public:
    // Sprite draw calls this frame (the screen's start of frame resets it).
    static int32_t ms_iDrawCallCount;

    // A buffer of lit vertices, sized by Resize.
    TSimpleVertexBuffer() = default;
    // A buffer of 'vertices' vertices of any format, 'stride' bytes each, and
    // 'indices' 16-bit indices; written through the raw Lock.
    TSimpleVertexBuffer(int vertices, int indices, uint32_t format, int stride);

    // Makes room for that many vertices and indices; the contents are kept
    // as far as they fit.
    void Resize(int vertices, int indices);
    int GetNumVertices() const { return static_cast<int>(mVertices.size()); }
    int GetNumIndices() const { return static_cast<int>(mIndices.size()); }

    // Gives the vertex and index arrays for writing; false (both null) when
    // already locked.
    bool Lock(TLitVertex** vertices, uint16_t** indices);
    // The raw form: the vertex bytes and the indices.
    bool Lock(void** vertices, uint16_t** indices);
    void Unlock() { mLocked = false; }
    bool IsLocked() const { return mLocked; }
    // Draws the first 'quads' quads (two triangles each); nothing while locked.
    void Render(int quads);
    // Draws indexed primitives of the raw form (primitive type 4: triangle
    // list); nothing while locked. Logged with its five numbers and the x of
    // the first vertex drawn.
    void Render(int primitiveType, int firstVertex, int numVertices, int firstIndex, int numPrimitives);

    const std::vector<TLitVertex>& GetVertices() const { return mVertices; }
    const std::vector<uint16_t>& GetIndices() const { return mIndices; }
    const std::vector<uint8_t>& GetRawVertices() const { return mRaw; }
    uint32_t GetFormat() const { return mFormat; }
    int GetStride() const { return mStride; }

private:
    std::vector<TLitVertex> mVertices;
    std::vector<uint16_t> mIndices;
    std::vector<uint8_t> mRaw;
    uint32_t mFormat = 0;
    int mStride = 0;
    bool mLocked = false;
};

class TDynamicVBMgr {
public:
    static TDynamicVBMgr& Get();
    // Draws and empties both dynamic buffers.
    void Flush();
    // Every dynamic buffer; the frame calls it when no frame could start.
    void FlushAll() { Flush(); }
    int GetFlushCount() const { return mFlushes; }

private:
    int mFlushes = 0;
};
