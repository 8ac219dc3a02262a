/*
 * Keeps vertex data in memory and logs draws. A buffer has two vertex stores, raw bytes with a
 * stride and lit vertices, which share one index array and one lock flag. The caller locks, fills
 * and unlocks before it renders; a draw during a lock is neither counted nor logged.
 */
#include "Middleware/TarnGraphics/VertexBuffer.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <cstring>

// Counts and strides that are not positive become 0. The raw store is sized in bytes: 10 vertices
// with a stride of 24 take 240.
TSimpleVertexBuffer::TSimpleVertexBuffer(int vertices, int indices, uint32_t format, int stride)
    : mIndices(static_cast<size_t>(indices > 0 ? indices : 0)),
      mRaw(static_cast<size_t>(vertices > 0 && stride > 0 ? vertices : 0) *
           static_cast<size_t>(stride > 0 ? stride : 0)),
      mFormat(format), mStride(stride > 0 ? stride : 0) {}

bool TSimpleVertexBuffer::Lock(void** vertices, uint16_t** indices) {
    // A second lock fails and nulls both pointers, so the caller must test the result before
    // writing.
    if (mLocked) {
        *vertices = nullptr;
        *indices = nullptr;
        return false;
    }
    mLocked = true;
    *vertices = mRaw.data();
    *indices = mIndices.data();
    return true;
}

void TSimpleVertexBuffer::Render(int primitiveType, int firstVertex, int numVertices, int firstIndex,
                                 int numPrimitives) {
    if (mLocked) return;
    ++ms_iDrawCallCount;
    std::vector<float> args{static_cast<float>(primitiveType), static_cast<float>(firstVertex),
                            static_cast<float>(numVertices), static_cast<float>(firstIndex),
                            static_cast<float>(numPrimitives)};
    // Then the x of the first vertex drawn, which tells tests what was loaded.
    size_t at = static_cast<size_t>(firstVertex > 0 ? firstVertex : 0) * static_cast<size_t>(mStride);
    // The float must lie wholly inside the store: vertex 2 with a stride of 24 starts at byte 48
    // and needs 52 bytes. Otherwise only the five arguments are logged.
    if (mStride >= 4 && at + sizeof(float) <= mRaw.size()) {
        float x;
        // Copied because a byte position need not be aligned for a float.
        std::memcpy(&x, mRaw.data() + at, sizeof x);
        args.push_back(x);
    }
    TGraphicsLog::Get().Record("TSimpleVertexBuffer::Render", std::move(args), 0, this);
}

// Sizes the lit vertices and the shared indices; the raw store keeps its size. Elements that still
// fit keep their values, but pointers from an earlier Lock may no longer be valid.
void TSimpleVertexBuffer::Resize(int vertices, int indices) {
    mVertices.resize(static_cast<size_t>(vertices > 0 ? vertices : 0));
    mIndices.resize(static_cast<size_t>(indices > 0 ? indices : 0));
}

bool TSimpleVertexBuffer::Lock(TLitVertex** vertices, uint16_t** indices) {
    if (mLocked) {
        *vertices = nullptr;
        *indices = nullptr;
        return false;
    }
    mLocked = true;
    *vertices = mVertices.data();
    *indices = mIndices.data();
    return true;
}

// The lit form logs only the quad count, under the same record name as the raw form, so the two
// differ by their number of arguments.
void TSimpleVertexBuffer::Render(int quads) {
    if (mLocked) return;
    ++ms_iDrawCallCount;
    TGraphicsLog::Get().Record("TSimpleVertexBuffer::Render", {static_cast<float>(quads)}, 0, this);
}

int32_t TSimpleVertexBuffer::ms_iDrawCallCount = 0;

TDynamicVBMgr& TDynamicVBMgr::Get() {
    static TDynamicVBMgr manager;
    return manager;
}

void TDynamicVBMgr::Flush() {
    // A flush is only counted and logged; no buffer is touched.
    ++mFlushes;
    TGraphicsLog::Get().Record("TDynamicVBMgr::Flush", {}, 0, this);
}
