/*
 * Keeps the current render context in one file-wide value and lets a material hand its lighting to
 * a clump only while its context mask has that context's bit set. The material holds one counted
 * reference to its lighting, dropped when the lighting is replaced or the material is destroyed.
 */
#include "Middleware/TarnGraphics/ElementMaterial.h"

#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Lighting.h"

namespace {
int32_t gRenderContext = 0;
} // namespace

int32_t GetCurrentRenderContext() { return gRenderContext; }
void SetCurrentRenderContext(int32_t context) { gRenderContext = context; }

TElementMaterial::~TElementMaterial() {
    if (mLighting) mLighting->Release();
}

bool TElementMaterial::IsEnabledForCurrentContext() const {
    const int32_t context = GetCurrentRenderContext();
    // The range test comes first because shifting a 32-bit mask by a negative count or by 32 or
    // more is undefined. A mask of 0x5 enables contexts 0 and 2.
    return context >= 0 && context < 32 && ((mContexts >> context) & 1u) != 0;
}

TLightingBase* TElementMaterial::GetLighting(const void*) const { return mLighting; }

void TElementMaterial::SetLighting(TLightingBase* lighting) {
    // Taken before the old reference is dropped, so setting the same lighting again cannot destroy
    // it.
    if (lighting) lighting->AddRef();
    if (mLighting) mLighting->Release();
    mLighting = lighting;
}

void TElementMaterial::ApplyTo(TElementClump* clump) {
    if (!clump) return;
    TGraphicsLog::Get().Record("TElementMaterial::ApplyTo", {}, 0, clump);
    // A disabled material leaves the clump's lighting as it was, while an enabled one without
    // lighting passes null on.
    if (IsEnabledForCurrentContext()) clump->SetLighting(GetLighting(clump->GetUserPointer()));
}
