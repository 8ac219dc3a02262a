/*
 * Works out how strongly a light reaches a point and keeps the shared list where queries collect
 * their results. The two light kinds only fill in the wrapped record, and the slot calls only
 * count.
 */
#include "Middleware/TarnGraphics/LightSources.h"

#include <cmath>

int THWLightSlots::ms_iUpdates = 0;
int THWLightSlots::ms_iRemovals = 0;

void THWManagedLight::UpdatePower() { ++mPowerUpdates; }

float THWManagedLight::GetIntensity(const TVector3& at) const {
    if (mLight.Type == D3DLIGHT_DIRECTIONAL) return 1.0f;
    TVector3 offset;
    offset.SetSub(at, mLight.Position);
    float distance = offset.GetLen();
    if (distance > mLight.Range) return 0.0f;
    // With attenuation factors 1, 0 and 0.25, a distance of 2 gives 1 + 0 + 1 = 2, so the
    // intensity is 0.5.
    float attenuation =
        mLight.Attenuation0 + mLight.Attenuation1 * distance + mLight.Attenuation2 * distance * distance;
    // A sum of zero or less cannot be inverted and counts as full strength.
    return attenuation > 0.0f ? 1.0f / attenuation : 1.0f;
}

TInfiniteLight::TInfiniteLight(const TVector3& direction, const TColour& diffuse, const TColour& specular) {
    THWDumbLight& light = GetLight();
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = direction;
    light.Diffuse = TColourAlpha(diffuse.r, diffuse.g, diffuse.b, 1.0f);
    light.Specular = TColourAlpha(specular.r, specular.g, specular.b, 1.0f);
}

TRangedLight::TRangedLight(float range, const TColour& diffuse, const TColour& specular) {
    THWDumbLight& light = GetLight();
    light.Type = D3DLIGHT_POINT;
    // Position stays at the origin and attenuation at 1, 0, 0 until set, so the intensity is 1
    // throughout the range.
    light.Range = range;
    light.Diffuse = TColourAlpha(diffuse.r, diffuse.g, diffuse.b, 1.0f);
    light.Specular = TColourAlpha(specular.r, specular.g, specular.b, 1.0f);
}

void THWLightSlots::Update(THWManagedLight*) { ++ms_iUpdates; }
void THWLightSlots::Remove(THWManagedLight*) { ++ms_iRemovals; }

void TActiveLightsources::IncludeLight(THWManagedLight* light, float intensity) {
    if (light) Lights().push_back({light, intensity});
}

std::vector<TActiveLightsources::TEntry>& TActiveLightsources::Lights() {
    static std::vector<TEntry> lights;
    return lights;
}
