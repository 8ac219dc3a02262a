#pragma once
// Scene lightings: small light controls with one light and an ambient
// colour, independent of the clock: the indoor lighting that no room
// lights, the GUI character lighting, and the lightings of the world-map
// table's panels (with a fading variant) and of the minion-management scene.
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"

class TInsideAboveLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TInsideAboveLighting)

public:
    TInsideAboveLighting();
    ~TInsideAboveLighting() override;
    bool GetShadowCasterLightDirection(TVector3& direction) override;
};

class TGUICharacterLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TGUICharacterLighting)

public:
    TGUICharacterLighting();
    ~TGUICharacterLighting() override;
    bool GetShadowCasterLightDirection(TVector3& direction) override;
};

class TMissionMiniGameLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TMissionMiniGameLighting)

public:
    TMissionMiniGameLighting();
    ~TMissionMiniGameLighting() override;
    bool GetShadowCasterLightDirection(TVector3& direction) override;
    TColourAlpha GetCharacterAmbient() override { return TColourAlpha(0.8f, 0.8f, 0.8f, 1.0f); }
    // Pushes the members to the key light and the ambient.
    virtual void Apply();

    TColourAlpha m_Ambient{0.4f, 0.4f, 0.4f, 1.0f};
    TColourAlpha m_Diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    TColourAlpha m_Specular{0.5f, 0.5f, 0.5f, 1.0f};
    TVector3 m_Direction;
};

// Fades its light in from black over a second of real time.
class TMissionMiniGameFadeLighting : public TMissionMiniGameLighting {
public:
    void Update() override;
    void Apply() override;
    void StartFade();

    // Added to the diffuse colour when the light is applied; each in [-1, 0].
    float m_Offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class TMinionManagementLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TMinionManagementLighting)

public:
    TMinionManagementLighting();
    ~TMinionManagementLighting() override;
    THWManagedLight* GetRangedLight() const { return m_pLight; }

private:
    THWManagedLight* m_pLight = nullptr;
};
