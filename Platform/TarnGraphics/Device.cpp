/*
 * Keeps one process-wide list of screen-change callbacks and turns drawing calls into entries of
 * the graphics log, so nothing here reaches a real device. Registration appends to the list, and
 * firing walks a snapshot of it in registration order. The vertex format is remembered as well as
 * logged.
 */
#include "Platform/TarnGraphics/Device.h"

#include "Platform/TarnGraphics/GraphicsLog.h"

#include <algorithm>

uint32_t THWVertexShaderMgr::ms_uFVF = 0;

std::vector<TDevice::TEntry>& TDevice::Entries() {
    // Built on first use, so a registration made from another file's static initialiser finds a
    // live list.
    static std::vector<TEntry> entries;
    return entries;
}

void TDevice::RegisterCallBack(TCallBack function, void* data, int kind) {
    if (function) Entries().push_back({function, data, kind});
}

void TDevice::UnRegisterCallBackByFunc(TCallBack function) {
    auto& entries = Entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.mFunction == function; }),
                  entries.end());
}

void TDevice::FireCallBacks(int kind) {
    // Copied: a callback may unregister itself.
    std::vector<TEntry> entries = Entries();
    // Working from the snapshot, a callback removed by an earlier one still runs this round, and
    // one added now waits for the next firing.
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
        // Indices outside the vertex array are skipped: with four vertices and indices 0, 1, 2, 7,
        // three vertices (15 floats) are logged.
        if (indices[i] >= vertexCount) continue;
        const TTransVertex& v = vertices[indices[i]];
        args.insert(args.end(), {v.x, v.y, v.z, v.u, v.v});
        // One colour is logged per strip, that of the last vertex kept.
        colour = v.diffuse;
    }
    TGraphicsLog::Get().Record("THWTriangle_DrawIndexStrip_TTransVertex", std::move(args), colour, vertices);
}
