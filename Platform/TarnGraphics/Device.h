#pragma once
// The device: callbacks on screen changes, debug lines, the vertex format
// in use and transformed triangle strips.
#include "Platform/TarnGraphics/VertexBuffer.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TDevice {
public:
    // Returns true when it handled the change.
    typedef bool (*TCallBack)(void* data);

    static void RegisterCallBack(TCallBack function, void* data, int kind);
    // Removes every registration of that function.
    static void UnRegisterCallBackByFunc(TCallBack function);
    // Test seam: the screen changed; calls the callbacks of that kind in the
    // order registered.
    static void FireCallBacks(int kind);
    static int GetNumCallBacks();

private:
    struct TEntry {
        TCallBack mFunction;
        void* mData;
        int mKind;
    };
    static std::vector<TEntry>& Entries();
};

class THWLine {
public:
    // A line between two screen points in pixels.
    static void DrawLineScaled(const TVector3& from, const TVector3& to, uint32_t colour);
};

class THWVertexShaderMgr {
public:
    static void SetFVF(uint32_t format);
    static uint32_t GetFVF() { return ms_uFVF; }

private:
    static uint32_t ms_uFVF;
};

// Draws transformed vertices as one triangle strip through the indices.
void THWTriangle_DrawIndexStrip_TTransVertex(const TTransVertex* vertices, int vertexCount, const uint16_t* indices);
