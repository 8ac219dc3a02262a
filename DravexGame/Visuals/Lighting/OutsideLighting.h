#pragma once
// TOutsideLighting: the light of the open island. One directional light
// (the sun by day, the moon by night) and an ambient colour, each with a day
// and a night value; every frame it follows the game clock, blending the two
// during dawn and dusk and moving the light along its arc. Thunder plays a
// sound near the listener and, at night, flashes for two frames.
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"

class TOutsideLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TOutsideLighting)

public:
    TOutsideLighting();
    ~TOutsideLighting() override;

    // Directional, then ambient.
    void GetDaylightLighting(TColourAlpha& directional, TColourAlpha& ambient) const;
    void GetNightTimeLighting(TColourAlpha& directional, TColourAlpha& ambient) const;
    void SetDaylightLighting(const TColourAlpha& directional, const TColourAlpha& ambient);
    void SetNightTimeLighting(const TColourAlpha& directional, const TColourAlpha& ambient);

    void Thunder();
    int GetFlashFrames() const { return m_iFlashFrames; }

    void PositionalQuery(const TVector3& position, float radius, bool flag) override;
    void PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) override;
    void Update() override;
    TColourAlpha GetReflectionColour() override;
    TColourAlpha GetCharacterAmbient() override;

    // The colours the console commands change.
    TColourAlpha m_DayAmbient{0.5f, 0.5f, 0.35f, 1.0f};
    TColourAlpha m_DayDirectional{1.0f, 1.0f, 0.9f, 1.0f};
    TColourAlpha m_NightAmbient{0.1f, 0.1f, 0.2f, 1.0f};
    TColourAlpha m_NightDirectional{0.3f, 0.4f, 0.6f, 1.0f};

    static constexpr float kArcLength = 1.0471871f;
    static constexpr float kArcTilt = 0.5235988f;
    // The direction towards which the sun or moon shines at a progress of
    // its arc (0 at its start, 1 at its end).
    static TVector3 GetArcDirection(bool day, float progress);

private:
    void ShowFlash();
    void SetColours(const TColourAlpha& ambient, const TColourAlpha& directional);

    int m_iFlashFrames = 0;
};

// The level file's records: the session's outside lighting's day (false) or
// night (true) pair, directional then ambient; without a lighting manager
// the default colours are written and a record read changes nothing.
void GetOutsideLightingRecord(bool night, TColourAlpha& directional, TColourAlpha& ambient);
void SetOutsideLightingRecord(bool night, const TColourAlpha& directional, const TColourAlpha& ambient);
