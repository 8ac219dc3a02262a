#pragma once
// TDiriVoviZadezade: the base of every light control of the game. It adds
// to the renderer's light control the per-frame update, the colours the
// character shaders read, the key light and the choice of a replacement
// lighting for an entity once this one has become invalid.
#include "Middleware/TarnGraphics/LightControl.h"

class TEntity;

class TDiriVoviZadezade : public TLightControl {
    DECLARE_CLASS_ID(TDiriVoviZadezade)

public:
    TDiriVoviZadezade() : TLightControl(8) {}

    virtual void Update() {}
    // The colour reflected characters are lit with.
    virtual TColourAlpha GetReflectionColour() { return GetAmbient(); }
    virtual TColourAlpha GetCharacterAmbient() { return GetAmbient(); }
    virtual THWManagedLight* GetKeyLight() { return m_pKeyLight; }
    // The lighting at the entity's position when that one is valid, else the
    // indoor lighting.
    virtual TLightingBase* GetFallbackLighting(TEntity* entity);

protected:
    THWManagedLight* m_pKeyLight = nullptr;
};

// The game lighting behind a lighting, or null.
TDiriVoviZadezade* AsGameLighting(TLightingBase* lighting);
inline TDiriVoviZadezade* AsGameLighting(const TLightingBase* lighting) {
    return AsGameLighting(const_cast<TLightingBase*>(lighting));
}

// Lets every entity whose lighting has become invalid choose a valid one.
void InvalidateLighting();

// Light helpers shared by the lightings: each pushes the light to the
// device only when the value differs.
void SetLightDiffuse(THWManagedLight* light, const TColourAlpha& colour);
void SetLightSpecular(THWManagedLight* light, const TColourAlpha& colour);
void SetLightDirection(THWManagedLight* light, const TVector3& direction);
// Takes the light out of the device's slots and deletes it.
void DestroyLight(THWManagedLight* light);
