#pragma once
// The renderer's running statistics that a performance display reads:
// geometry vertex buffers with their memory and draw calls, and the free
// texture memory of the device. Headless no geometry is drawn; the numbers
// stay as the renderer (or a test) leaves them.
#include <cstdint>

class TBaseVertexBuffer {
public:
    // Memory of every vertex and index buffer, and how many there are.
    static uint32_t ms_TotalMemory;
    static int32_t ms_BufferCount;
};

class TFlexibleVertexBuffer : public TBaseVertexBuffer {
public:
    // Geometry draw calls this frame.
    static int32_t ms_iDrawCallCount;
};

// Bytes the animation cache holds now (headless it keeps no data).
inline uint32_t GetAnimationCacheFootprint() { return 0; }

class TDeviceMemory {
public:
    // Free texture memory of the Direct3D device, in bytes.
    static uint32_t GetAvailableTextureMem() { return ms_AvailableTextureMem; }
    static void SetAvailableTextureMem(uint32_t bytes) { ms_AvailableTextureMem = bytes; }

private:
    static uint32_t ms_AvailableTextureMem;
};
