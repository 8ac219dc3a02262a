/*
 * Keeps the debug settings in globals and logs the resulting value after each change.
 */
#include "Middleware/TarnGraphics/Tools.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <algorithm>

int32_t g_iTreeDepthToDrawTo = 16;

namespace {

uint32_t g_ToolFlags = 0;

} // namespace

void TTools::ToggleFlag(uint32_t flag) {
    // Flipping 1 in a word of 3 leaves 2; the same call again restores 3.
    g_ToolFlags ^= flag;
    TGraphicsLog::Get().Record("TTools::ToggleFlag", {float(flag), float(g_ToolFlags)});
}

uint32_t TTools::GetFlags() { return g_ToolFlags; }

void TTools::SetTreeDepthToDrawTo(int32_t depth) {
    // A request for 40 is stored as 16.
    g_iTreeDepthToDrawTo = std::clamp<int32_t>(depth, -1, 16);
    TGraphicsLog::Get().Record("TTools::SetTreeDepth", {float(g_iTreeDepthToDrawTo)});
}
