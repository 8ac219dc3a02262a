/*
 * Holds the shadow-pass flag and the current render state for callers to set and read, and builds
 * the stencil-shadow state on first request.
 */
#include "Middleware/TarnGraphics/ShadowObject.h"

#include "Middleware/TarnGraphics/RenderState.h"

namespace {

bool gDrawingShadow = false;
TRenderState* gCurrentState = nullptr;

} // namespace

bool DrawingShadow() { return gDrawingShadow; }

void SetDrawingShadow(bool on) { gDrawingShadow = on; }

TRenderState* GetStencilShadowRenderState() {
    static TRenderState state("StencilShadow", 0);
    return &state;
}

TRenderState* GetCurrentRenderState() { return gCurrentState; }

void SetCurrentRenderState(TRenderState* state) { gCurrentState = state; }
