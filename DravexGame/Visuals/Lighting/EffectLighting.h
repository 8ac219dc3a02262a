#pragma once
// Wrapper light controls: a TModifiedLighting holds a counted reference to
// another lighting and forwards the renderer's questions to it, changing
// only what its subclass is for (damage, tint, extra lights, extra lights by
// night, a tint per tree). TDynamicLighting holds the lights of effects.
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"

class TModifiedLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TModifiedLighting)

public:
    TModifiedLighting() = default;
    ~TModifiedLighting() override;

    // Takes a reference to the new lighting, then releases the old one.
    void SetModifiedLighting(TLightingBase* lighting);
    TLightingBase* GetModifiedLighting() const { return m_pModified; }

    bool Average(int unused, const TVector3& position, TColourAlpha& colour, TVector3& direction) override;
    bool GetShadowCasterLightDirection(TVector3& direction) override;
    THWManagedLight* GetLight(int index) const override;
    int GetNumLights() const override;
    bool IsValid() const override;
    void Activate() override;
    void Deactivate() override;
    void PositionalQuery(const TVector3& position, float radius, bool flag) override;
    void PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) override;
    TColourAlpha GetReflectionColour() override;
    TColourAlpha GetCharacterAmbient() override;
    THWManagedLight* GetKeyLight() override;
    TLightingBase* GetFallbackLighting(TEntity* entity) override;

protected:
    // The wrapped lighting as a light control, or null.
    TLightControl* Wrapped() const { return m_pControl; }
    TDiriVoviZadezade* WrappedGame() const { return AsGameLighting(m_pModified); }
    void CopyWrappedAmbient();

private:
    TLightingBase* m_pModified = nullptr;
    TLightControl* m_pControl = nullptr;
};

class TDamageLighting : public TModifiedLighting {
    DECLARE_CLASS_ID(TDamageLighting)

public:
    // Darkens: 0 keeps the wrapped colours, 1 gives a quarter of them.
    void SetDamage(float amount);
};

class TTintLighting : public TModifiedLighting {
    DECLARE_CLASS_ID(TTintLighting)

public:
    // Blends the tint colours over the wrapped ones: 0 none, 1 all.
    void SetTint(float tint);
    TColourAlpha GetCharacterAmbient() override;

    float m_fTint = 0.0f;
    TColourAlpha m_TintAmbient{0.0f, 0.0f, 0.0f, 0.0f};
    TColourAlpha m_TintDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
    TColourAlpha m_TintEmissive{0.0f, 0.0f, 0.0f, 0.0f};
};

// Its own lights come after the wrapped lighting's.
class TAdditionalLighting : public TModifiedLighting {
    DECLARE_CLASS_ID(TAdditionalLighting)

public:
    THWManagedLight* GetLight(int index) const override;
    int GetNumLights() const override;
    void PositionalQuery(const TVector3& position, float radius, bool flag) override;
    void PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) override;

protected:
    // The queries with or without the own lights.
    void Query(const TVector3& minimum, const TVector3& maximum, float radius, bool box, bool withOwn, bool flag);
};

// Its own lights show from a night factor of 0.75.
class TAdditionalNightLighting : public TAdditionalLighting {
    DECLARE_CLASS_ID(TAdditionalNightLighting)

public:
    void PositionalQuery(const TVector3& position, float radius, bool flag) override;
    void PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) override;
};

class TTreeLighting : public TModifiedLighting {
    DECLARE_CLASS_ID(TTreeLighting)

public:
    void ProcessQuery(const TVector3& position, float radius) override;
    void SetupFixedFunction() override;
    const TColourAlpha& GetTreeColour() const { return m_TreeColour; }
    // The colour of a tree standing at the position.
    static TColourAlpha ColourAt(const TVector3& position);

private:
    TColourAlpha m_TreeColour{1.0f, 1.0f, 1.0f, 1.0f};
};

class TDynamicLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TDynamicLighting)
};
