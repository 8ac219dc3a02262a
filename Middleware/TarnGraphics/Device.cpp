/*
 * Stands in for the graphics device by keeping state in memory and writing draws, clears and state
 * changes to the graphics log. Render states, transforms and the draw result live in one shared
 * device object, so a value set through one pointer is seen by later callers. Screen-change
 * callbacks sit in a separate process-wide list, which registering fills and firing walks by kind.
 */
#include "Middleware/TarnGraphics/Device.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <algorithm>
#include <cstring>

uint32_t THWVertexShaderMgr::ms_uFVF = 0;

IDirect3DDevice9* TDevice::GetD3DDevice() {
    // Built on the first call and kept for the rest of the process, so the pointer stays the same
    // and states carry over between callers.
    static IDirect3DDevice9 device;
    return &device;
}

int32_t IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) const {
    if (!caps) return -1;
    caps->TextureAddressCaps = mTextureAddressCaps;
    return 0;
}

int32_t IDirect3DDevice9::SetRenderState(uint32_t state, uint32_t value) {
    // A state number of 256 or more is not stored, yet it is still logged and answered with 0.
    if (state < NumStates) mStates[state] = value;
    TGraphicsLog::Get().Record("IDirect3DDevice9::SetRenderState",
                               {static_cast<float>(state), static_cast<float>(value)});
    return 0;
}

int32_t IDirect3DDevice9::SetTransform(uint32_t state, const TMatrix4* matrix) {
    if (state >= NumTransforms || !matrix) return -1;
    mTransforms[state] = *matrix;
    mTransformSet[state] = true;
    return 0;
}

const TMatrix4& IDirect3DDevice9::GetTransform(uint32_t state) const {
    // The set flag decides, not the matrix contents, so a slot never written and a slot out of
    // range both answer the identity.
    return state < NumTransforms && mTransformSet[state] ? mTransforms[state] : TMatrix4::StaticI;
}

int32_t IDirect3DDevice9::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, uint32_t colour, float z,
                                uint32_t) {
    std::vector<float> args{static_cast<float>(flags), z};
    // With null rects the loop does not run whatever count says, and the log entry holds just the
    // flags and depth.
    for (uint32_t i = 0; rects && i < count; ++i)
        args.insert(args.end(), {static_cast<float>(rects[i].x1), static_cast<float>(rects[i].y1),
                                 static_cast<float>(rects[i].x2), static_cast<float>(rects[i].y2)});
    TGraphicsLog::Get().Record("IDirect3DDevice9::Clear", std::move(args), colour);
    return 0;
}

int32_t IDirect3DDevice9::DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t minVertexIndex, uint32_t numVertices,
                                                 uint32_t primitiveCount, const void* indexData, uint32_t indexFormat,
                                                 const void* vertexData, uint32_t stride) {
    std::vector<float> args{static_cast<float>(primitiveType), static_cast<float>(minVertexIndex),
                            static_cast<float>(numVertices),   static_cast<float>(primitiveCount),
                            static_cast<float>(indexFormat),   static_cast<float>(stride)};
    uint32_t colour = 0;
    // 24 bytes is the least that holds four position floats and two texture floats. A shorter
    // stride or missing data still logs the call's six numbers, but no vertices. The indices are
    // not read: vertices are logged in buffer order over the given range.
    if (vertexData && indexData && stride >= 24) {
        const unsigned char* bytes = static_cast<const unsigned char*>(vertexData);
        for (uint32_t i = minVertexIndex; i < minVertexIndex + numVertices; ++i) {
            float f[4], uv[2];
            std::memcpy(f, bytes + i * stride, sizeof f);
            // The texture pair is found from the end of the vertex, so extra fields in between do
            // not matter: with a stride of 28 it starts at byte 28 - 8 = 20, after a colour at
            // byte 16.
            std::memcpy(uv, bytes + i * stride + stride - sizeof uv, sizeof uv);
            if (i == minVertexIndex) std::memcpy(&colour, bytes + i * stride + sizeof f, sizeof colour);
            args.insert(args.end(), {f[0], f[1], f[2], f[3], uv[0], uv[1]});
        }
    }
    TGraphicsLog::Get().Record("IDirect3DDevice9::DrawIndexedPrimitiveUP", std::move(args), colour, vertexData);
    return mDrawResult;
}

std::vector<TDevice::TEntry>& TDevice::Entries() {
    static std::vector<TEntry> entries;
    return entries;
}

void TDevice::RegisterCallBack(TCallBack function, void* data, int kind) {
    // Registering the same function twice keeps two entries, and both are called.
    if (function) Entries().push_back({function, data, kind});
}

void TDevice::UnRegisterCallBackByFunc(TCallBack function) {
    auto& entries = Entries();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.mFunction == function; }),
        entries.end());
}

void TDevice::FireCallBacks(int kind) {
    // Copied: a callback may unregister itself.
    std::vector<TEntry> entries = Entries();
    // An entry removed by an earlier callback in this pass is still called from the copy, so its
    // data must outlive the pass. One added during the pass waits for the next. The callbacks'
    // answers do not stop the loop.
    for (const TEntry& e : entries)
        if (e.mKind == kind) e.mFunction(e.mData);
}

int TDevice::GetNumCallBacks() { return static_cast<int>(Entries().size()); }

void THWLine::DrawLineScaled(const TVector3& from, const TVector3& to, uint32_t colour) {
    TGraphicsLog::Get().Record("THWLine::DrawLineScaled", {from.x, from.y, from.z, to.x, to.y, to.z}, colour);
}

void THWVertexShaderMgr::SetFVF(uint32_t format) {
    ms_uFVF = format;
    TGraphicsLog::Get().Record("THWVertexShaderMgr::SetFVF", {static_cast<float>(format)});
}

void THWTriangle_DrawIndexStrip_TTransVertex(const TTransVertex* vertices, int vertexCount, const uint16_t* indices) {
    if (!vertices || !indices || vertexCount <= 0) return;
    // Records the strip's vertices in index order: x, y, z, u, v each.
    std::vector<float> args;
    uint32_t colour = 0;
    for (int i = 0; i < vertexCount; ++i) {
        // The vertex count is also the number of indices read, so the index array must be at least
        // that long. With 4 vertices an index of 4 is skipped rather than read past the array.
        if (indices[i] >= vertexCount) continue;
        const TTransVertex& v = vertices[indices[i]];
        args.insert(args.end(), {v.x, v.y, v.z, v.u, v.v});
        colour = v.diffuse;
    }
    TGraphicsLog::Get().Record("THWTriangle_DrawIndexStrip_TTransVertex", std::move(args), colour, vertices);
}
