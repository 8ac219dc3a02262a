#pragma once
// The device: callbacks on screen changes, debug lines, the vertex format
// in use and transformed triangle strips.
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

// Primitive types and index formats of the device.
enum : uint32_t { D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5 };
enum : uint32_t { D3DFMT_INDEX16 = 101 };
enum : uint32_t { D3DRS_CULLMODE = 22, D3DRS_LIGHTING = 137 };
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// Transform slots: the texture transforms of stages 0 to 7.
enum : uint32_t { D3DTS_TEXTURE0 = 16, D3DTS_TEXTURE1 = 17 };
// Texture addressing the device supports (D3DCAPS9::TextureAddressCaps).
enum : uint32_t { D3DPTADDRESSCAPS_WRAP = 0x1, D3DPTADDRESSCAPS_MIRROR = 0x2, D3DPTADDRESSCAPS_CLAMP = 0x4 };

// The part of the device's capabilities the game asks about.
struct D3DCAPS9 {
    uint32_t TextureAddressCaps = 0;
};

enum : uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2 };

// A rectangle of the render target in pixels.
struct D3DRECT {
    int32_t x1, y1, x2, y2;
};

// The Direct3D device, as far as the GUI calls it directly. Draws are
// recorded in the graphics log: the call's numbers, then x, y, z, rhw, u and
// v of each vertex used (u and v being the last two floats of a vertex).
class IDirect3DDevice9 {
public:
    int32_t SetRenderState(uint32_t state, uint32_t value);
    // Clears the rectangles (the whole target without any); recorded with
    // the flags, the depth value and each rectangle.
    int32_t Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil);
    int32_t DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t minVertexIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indexData, uint32_t indexFormat,
                                   const void* vertexData, uint32_t stride);
    // Test seam: what the draw call answers (0 is success).
    void SetDrawResult(int32_t result) { mDrawResult = result; }
    uint32_t GetRenderState(uint32_t state) const { return state < NumStates ? mStates[state] : 0; }
    // Texture transforms are kept, not recorded: the ground's meshes each
    // set theirs on every frame. The identity until set.
    int32_t SetTransform(uint32_t state, const TMatrix4* matrix);
    const TMatrix4& GetTransform(uint32_t state) const;
    int32_t GetDeviceCaps(D3DCAPS9* caps) const;
    // Test seam: the texture addressing the device reports (wrap, mirror
    // and clamp unless a test says otherwise).
    void SetTextureAddressCaps(uint32_t caps) { mTextureAddressCaps = caps; }

    static constexpr uint32_t NumStates = 256;

private:
    int32_t mDrawResult = 0;
    uint32_t mTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    uint32_t mStates[NumStates] = {};
    static constexpr uint32_t NumTransforms = 24;
    TMatrix4 mTransforms[NumTransforms] = {};
    bool mTransformSet[NumTransforms] = {};
};

class TDevice {
public:
    static IDirect3DDevice9* GetD3DDevice();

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

class THWVertexShader;

class THWVertexShaderMgr {
public:
    static void SetFVF(uint32_t format);
    static uint32_t GetFVF() { return ms_uFVF; }

    // Vertex shader programs and constants (VertexShader.cpp): a program is
    // kept as its "vs.1.1" text; constants are kept by register so that
    // tests can read back what a shader set up.
    static THWVertexShader* CreateVertexShader(const char* text);
    static void Destroy(THWVertexShader* shader);
    static void SetConstant(int reg, const float* values, int count);

private:
    static uint32_t ms_uFVF;
};

// Draws transformed vertices as one triangle strip through the indices.
void THWTriangle_DrawIndexStrip_TTransVertex(const TTransVertex* vertices, int vertexCount, const uint16_t* indices);
