/*
 * Answers light queries from a plain list of light pointers that callers fill. A query either
 * reads the first light alone or passes the whole list, with intensities, to TActiveLightsources.
 */
#include "Middleware/TarnGraphics/LightControl.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

#include <algorithm>

IMPLEMENT_CLASS_ID(TLightControl)
IMPLEMENT_CLASS_DERIVATION_1(TLightControl, TLightingBase, "TarnGraphics/LightControl.h")

TLightControl::TLightControl(int maxLights) : mMaxLights(maxLights) {}

void TLightControl::AddLight(THWManagedLight* light) {
    // Null is dropped here because the queries below dereference entries without checking them.
    if (light) mLights.push_back(light);
}

void TLightControl::RemoveLight(THWManagedLight* light) { std::erase(mLights, light); }

THWManagedLight* TLightControl::GetLight(int index) const {
    return index >= 0 && index < int(mLights.size()) ? mLights[size_t(index)] : nullptr;
}

// No averaging takes place: the first light added stands for all. With an empty list the outputs
// stay untouched, so callers must test the result.
bool TLightControl::Average(int, const TVector3&, TColourAlpha& colour, TVector3& direction) {
    if (mLights.empty()) return false;
    colour = mLights.front()->GetDiffuse();
    direction = mLights.front()->GetDirection();
    return true;
}

bool TLightControl::GetShadowCasterLightDirection(TVector3& direction) {
    if (mLights.empty()) return false;
    direction = mLights.front()->GetDirection();
    return true;
}

void TLightControl::ProcessQuery(const TVector3& position, float) {
    // A light out of range is still included, with intensity 0.
    for (THWManagedLight* light : mLights) TActiveLightsources::IncludeLight(light, light->GetIntensity(position));
}

void TLightControl::SetupFixedFunction() {
    TGraphicsLog::Get().Record("TLightControl::SetupFixedFunction", {mAmbient.r, mAmbient.g, mAmbient.b, mAmbient.a}, 0,
                               this);
}

void TLightControl::PositionalQuery(const TVector3& position, float radius, bool) { ProcessQuery(position, radius); }

void TLightControl::PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) {
    TVector3 centre;
    // The box is reduced to its centre and a radius of 0.
    centre.SetAverage(minimum, maximum);
    PositionalQuery(centre, 0.0f, flag);
}
