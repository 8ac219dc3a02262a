#pragma once
// The texture manager's settings and the renderer's caches: the mip level
// textures are loaded from by default (0 the full size), the size of the
// animation cache and of the main cache. Headless they are only kept.
#include "Middleware/TarnGraphics/AnimationModel.h"

#include <cstdint>

class TTexture;

class TTexManager {
public:
    // The texture's surface format (A8R8G8B8 for every stand-in texture).
    static uint32_t GetD3DFormat(const TTexture* texture);

    static void SetDefaultMaxMipLevel(uint32_t level) { ms_DefaultMaxMipLevel = level; }
    static uint32_t GetDefaultMaxMipLevel() { return ms_DefaultMaxMipLevel; }

private:
    static uint32_t ms_DefaultMaxMipLevel;
};

class TCacheManager {
public:
    void SetSize(uint32_t bytes) { mSize = bytes; }
    uint32_t GetSize() const { return mSize; }

private:
    uint32_t mSize = 0;
};

TCacheManager& GetCacheManager();

// The renderer's receiver of the animation runtime's log messages; they go
// to the debug output.
void GrannyError(int type, int origin, const char* file, int line, const char* message, void* data);
