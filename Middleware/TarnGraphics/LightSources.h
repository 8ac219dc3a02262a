#pragma once
// The renderer's lights: a Direct3D 9 light record (THWDumbLight), the
// managed light that wraps one (THWManagedLight) with its two common kinds,
// the slots of the device's lights and the set of lights a positional query
// gathers. Headless, lights only store their values; every power and slot
// update is counted so that tests can see when a light was pushed.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

enum : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// The device's light record.
struct THWDumbLight {
    uint32_t Type = D3DLIGHT_DIRECTIONAL;
    TColourAlpha Diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    TColourAlpha Specular{0.0f, 0.0f, 0.0f, 1.0f};
    TColourAlpha Ambient{0.0f, 0.0f, 0.0f, 1.0f};
    TVector3 Position{0.0f, 0.0f, 0.0f};
    TVector3 Direction{0.0f, 0.0f, -1.0f};
    float Range = 0.0f;
    float Falloff = 0.0f;
    float Attenuation0 = 1.0f;
    float Attenuation1 = 0.0f;
    float Attenuation2 = 0.0f;
    float Theta = 0.0f;
    float Phi = 0.0f;
};

class THWManagedLight : public TBaseAllocator {
public:
    THWManagedLight() = default;
    virtual ~THWManagedLight() = default;

    THWDumbLight& GetLight() { return mLight; }
    const THWDumbLight& GetLight() const { return mLight; }

    void SetDirection(const TVector3& direction) { mLight.Direction = direction; }
    const TVector3& GetDirection() const { return mLight.Direction; }
    void SetPosition(const TVector3& position) { mLight.Position = position; }
    const TVector3& GetPosition() const { return mLight.Position; }
    void SetDiffuse(const TColourAlpha& diffuse) { mLight.Diffuse = diffuse; }
    const TColourAlpha& GetDiffuse() const { return mLight.Diffuse; }
    void SetSpecular(const TColourAlpha& specular) { mLight.Specular = specular; }
    const TColourAlpha& GetSpecular() const { return mLight.Specular; }
    void SetRange(float range) { mLight.Range = range; }
    float GetRange() const { return mLight.Range; }

    // Recomputes the light's power from its colours (after a colour change).
    void UpdatePower();
    int GetPowerUpdates() const { return mPowerUpdates; }
    // The light's strength at a point: 1 for a directional light; for a
    // point light the attenuation at that distance, 0 beyond its range.
    float GetIntensity(const TVector3& at) const;
    // The slots the device keeps this light in (the light itself here).
    THWManagedLight* GetSlots() { return this; }

private:
    THWDumbLight mLight;
    int mPowerUpdates = 0;
};

// A directional light.
class TInfiniteLight : public THWManagedLight {
public:
    TInfiniteLight(const TVector3& direction, const TColour& diffuse, const TColour& specular);
};

// A point light of a range.
class TRangedLight : public THWManagedLight {
public:
    TRangedLight(float range, const TColour& diffuse, const TColour& specular);
};

// The device's light slots: a light changed after it was placed is pushed
// again with Update; a light is taken out with Remove before it is deleted.
class THWLightSlots {
public:
    static void Update(THWManagedLight* light);
    static void Remove(THWManagedLight* light);
    static int GetUpdates() { return ms_iUpdates; }
    static int GetRemovals() { return ms_iRemovals; }
    static void ResetCounts() { ms_iUpdates = ms_iRemovals = 0; }

private:
    static int ms_iUpdates;
    static int ms_iRemovals;
};

// The lights a positional query chose for the object about to be drawn,
// each with its intensity there. Cleared before each query.
class TActiveLightsources {
public:
    struct TEntry {
        THWManagedLight* mLight;
        float mIntensity;
    };
    static void IncludeLight(THWManagedLight* light, float intensity);
    static void Clear() { Lights().clear(); }
    static std::vector<TEntry>& Lights();
};
