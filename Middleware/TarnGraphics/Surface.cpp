/*
 * Imitates in system memory the few Direct3D surface calls needed to read pixels back. A surface
 * is created, filled by the load function, locked to reach its words, then unlocked and released.
 * The create, load and lock calls each consult their own static failure flag; nothing here clears
 * the flags, so a test that sets one must reset it.
 */
#include "Middleware/TarnGraphics/Surface.h"

#include <cstring>

#include "Middleware/TarnGraphics/Texture.h"

namespace {
constexpr int32_t kOk = 0;
// The value of D3DERR_INVALIDCALL; its top bit makes it negative, as a failed HRESULT is.
constexpr int32_t kInvalidCall = static_cast<int32_t>(0x8876086Cu);
} // namespace

int IDirect3DSurface9::sLive = 0;
bool TSurfaceFailures::sCreateFails = false;
bool TSurfaceFailures::sLoadFails = false;
bool TSurfaceFailures::sLockFails = false;

IDirect3DSurface9::IDirect3DSurface9(uint32_t width, uint32_t height)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height, 0u) {
    ++sLive;
}

IDirect3DSurface9::~IDirect3DSurface9() { --sLive; }

int32_t IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT*, uint32_t) {
    // A second lock without an unlock between fails. The rectangle and flags are ignored: pBits is
    // the first pixel of the whole surface.
    if (!locked || mLocked || TSurfaceFailures::sLockFails) return kInvalidCall;
    mLocked = true;
    locked->Pitch = static_cast<int32_t>(mWidth * 4);
    locked->pBits = mPixels.data();
    return kOk;
}

int32_t IDirect3DSurface9::UnlockRect() {
    if (!mLocked) return kInvalidCall;
    mLocked = false;
    return kOk;
}

uint32_t IDirect3DSurface9::Release() {
    // The count starts at 1 for the creator, so a single Release with no other holder deletes the
    // surface.
    uint32_t left = --mRefs;
    if (left == 0) delete this;
    return left;
}

int32_t CreateOffscreenPlainSurface(IDirect3DDevice9*, uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                    IDirect3DSurface9** surface, void*) {
    if (!surface) return kInvalidCall;
    *surface = nullptr;
    if (TSurfaceFailures::sCreateFails || format != D3DFMT_A8R8G8B8 || width == 0) return kInvalidCall;
    *surface = new IDirect3DSurface9(width, height);
    return kOk;
}

int32_t D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const void*, const RECT*, const void* source,
                                  uint32_t sourceFormat, uint32_t sourcePitch, const void*, const RECT* sourceRect,
                                  uint32_t, uint32_t) {
    if (!destination || !source || !sourceRect || sourceFormat != D3DFMT_A8R8G8B8 || TSurfaceFailures::sLoadFails)
        return kInvalidCall;
    // An inverted rectangle wraps to a huge unsigned size, which the check below refuses: right 0
    // and left 4 give 0xFFFFFFFC.
    const uint32_t width = static_cast<uint32_t>(sourceRect->right - sourceRect->left);
    const uint32_t height = static_cast<uint32_t>(sourceRect->bottom - sourceRect->top);
    if (width > destination->GetWidth() || height > destination->GetHeight() || sourcePitch < width * 4)
        return kInvalidCall;
    const unsigned char* rows = static_cast<const unsigned char*>(source);
    // Source rows step by the pitch in bytes, destination rows by the width in words: 3 pixels at
    // pitch 16 copy 12 bytes and skip 4.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(destination->GetPixels() + static_cast<size_t>(y) * destination->GetWidth(),
                    rows + static_cast<size_t>(y) * sourcePitch, width * 4);
    return kOk;
}

uint32_t TTexManager::GetD3DFormat(const TTexture*) { return D3DFMT_A8R8G8B8; }

uint32_t TPackPixel::CalcPitch(int width, uint32_t format) {
    return format == D3DFMT_A8R8G8B8 && width > 0 ? static_cast<uint32_t>(width) * 4 : 0;
}
