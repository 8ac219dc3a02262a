/*
 * Keeps the pointer to the lighting in force and logs each change to it.
 */
#include "Middleware/TarnGraphics/Lighting.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TLightingBase)
IMPLEMENT_CLASS_DERIVATION(TLightingBase, "TarnGraphics/Lighting.h")

const TLightingBase* TLightingBase::ms_pActiveLighting = nullptr;

void TLightingBase::SetLighting(const TLightingBase* lighting) {
    // No reference is taken, so the caller's reference must keep the lighting alive while it is in
    // force.
    ms_pActiveLighting = lighting;
    TGraphicsLog::Get().Record("TLightingBase::SetLighting", {}, 0, lighting);
}

TLightingBase::~TLightingBase() {
    // Never leave the renderer holding a destroyed lighting.
    if (ms_pActiveLighting == this) ms_pActiveLighting = nullptr;
}
