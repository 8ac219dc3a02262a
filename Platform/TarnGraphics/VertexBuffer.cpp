/*
 * Holds vertices and indices in plain memory and logs draws and flushes. A buffer is either locked
 * for writing or available for rendering, and one flag decides which.
 */
#include "Platform/TarnGraphics/VertexBuffer.h"

#include "Platform/TarnGraphics/GraphicsLog.h"

// Negative counts become zero. Resizing may move the storage, so pointers from an earlier Lock
// must not be used afterwards.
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

void TSimpleVertexBuffer::Render(int quads) {
    // A buffer still locked draws nothing and leaves no log entry.
    if (mLocked) return;
    TGraphicsLog::Get().Record("TSimpleVertexBuffer::Render", {static_cast<float>(quads)}, 0, this);
}

TDynamicVBMgr& TDynamicVBMgr::Get() {
    static TDynamicVBMgr manager;
    return manager;
}

void TDynamicVBMgr::Flush() {
    ++mFlushes;
    TGraphicsLog::Get().Record("TDynamicVBMgr::Flush", {}, 0, this);
}
