#pragma once
// System-memory surfaces and the pixel conversion that fills them: what is
// needed to read a texture's pixels back as 32-bit A8R8G8B8 words. The
// headless renderer keeps textures as A8R8G8B8 words already, so the
// conversion is a copy; tests can make the surface calls fail.
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Platform/Win32/windows.h"

#include <cstdint>
#include <vector>

class TTexture;

enum : uint32_t { D3DFMT_A8R8G8B8 = 21 };
enum : uint32_t { D3DPOOL_SYSTEMMEM = 2 };
enum : uint32_t { D3DX_FILTER_NONE = 1 };
enum : uint32_t { D3DLOCK_READONLY = 0x10, D3DLOCK_NO_DIRTY_UPDATE = 0x8000 };

struct D3DLOCKED_RECT {
    int32_t Pitch;
    void* pBits;
};

class IDirect3DSurface9 {
public:
    IDirect3DSurface9(uint32_t width, uint32_t height);
    int32_t LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
    int32_t UnlockRect();
    // Deletes the surface at the last reference.
    uint32_t Release();

    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }
    uint32_t* GetPixels() { return mPixels.data(); }
    static int GetNumLive() { return sLive; }

private:
    ~IDirect3DSurface9();

    uint32_t mWidth;
    uint32_t mHeight;
    std::vector<uint32_t> mPixels;
    bool mLocked = false;
    uint32_t mRefs = 1;
    static int sLive;
};

// The device's CreateOffscreenPlainSurface: only A8R8G8B8 surfaces are made.
int32_t CreateOffscreenPlainSurface(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t format,
                                    uint32_t pool, IDirect3DSurface9** surface, void* sharedHandle);
// Copies rows of source pixels (A8R8G8B8 only) into the whole destination.
int32_t D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const void* destinationPalette,
                                  const RECT* destinationRect, const void* source, uint32_t sourceFormat,
                                  uint32_t sourcePitch, const void* sourcePalette, const RECT* sourceRect,
                                  uint32_t filter, uint32_t colourKey);

class TPackPixel {
public:
    // Bytes of one row of that many pixels.
    static uint32_t CalcPitch(int width, uint32_t format);
};

// Test seams: the next surface calls fail.
struct TSurfaceFailures {
    static bool sCreateFails;
    static bool sLoadFails;
    static bool sLockFails;
};
