/*
 * Holds the default mip level and the one cache manager, and formats animation runtime messages
 * for the debug output.
 */
#include "Middleware/TarnGraphics/TextureManager.h"

#include "Platform/Tracewell/Tracewell.h"

uint32_t TTexManager::ms_DefaultMaxMipLevel = 0;

TCacheManager& GetCacheManager() {
    static TCacheManager manager;
    return manager;
}

void GrannyError(int type, int origin, const char* file, int line, const char* message, void*) {
    // Null strings print as empty ones.
    TracewellDebugPrintf("Granny (%d/%d) %s(%d): %s\n", type, origin, file ? file : "", line, message ? message : "");
}
