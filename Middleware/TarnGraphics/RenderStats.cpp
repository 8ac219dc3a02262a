#include "Middleware/TarnGraphics/RenderStats.h"

uint32_t TBaseVertexBuffer::ms_TotalMemory = 0;
int32_t TBaseVertexBuffer::ms_BufferCount = 0;
int32_t TFlexibleVertexBuffer::ms_iDrawCallCount = 0;
// What a 128 MB card reports with the game's textures loaded.
uint32_t TDeviceMemory::ms_AvailableTextureMem = 64u * 1024u * 1024u;
