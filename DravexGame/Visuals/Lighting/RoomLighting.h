#pragma once
// Room lighting: three directional lights and an ambient colour whose day
// and night values come from a colour file (".rlc", TRoomLightColourData),
// and a grid of point lights over the room's floor of which the nearest one
// lights each object. A room shows its day colours while something stamps
// it and fades to its night colours otherwise; a power tint chosen by the
// power supply replaces every room's own light while it is set.
#include "DravexGame/Visuals/Lighting/DiriVoviZadezade.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>
#include <vector>

class TRoomLightColourData : public TParameters {
    DECLARE_CLASS_ID(TRoomLightColourData)

public:
    TRoomLightColourData() = default;

    TVector3 mDirection[3] = {{0.5f, 0.5f, -1.0f}, {-0.5f, -0.5f, -1.0f}, {0.001f, 0.001f, 1.0f}};
    float mDiffuse0Day[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    TColourAlpha mDiffuse1Day{0.8f, 0.8f, 0.8f, 1.0f};
    TColourAlpha mDiffuse2Day{0.0f, 0.0f, 0.0f, 1.0f};
    TColourAlpha mSpecularDay[3] = {{0.5f, 0.5f, 0.5f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    TColourAlpha mDiffuseNight[3] = {{0.35f, 0.35f, 0.4f, 1.0f}, {0.35f, 0.35f, 0.4f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    TColourAlpha mSpecularNight[3] = {{0.3f, 0.3f, 0.3f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}};
    TColourAlpha mPointDay{0.0f, 0.0f, 0.0f, 1.0f};
    TColourAlpha mPointNight{0.3f, 0.3f, 0.4f, 1.0f};
    TColourAlpha mSceneAmbientDay{0.3f, 0.3f, 0.3f, 1.0f};
    TColourAlpha mSceneAmbientNight{0.0f, 0.0f, 0.0f, 1.0f};
    TColourAlpha mCharacterAmbientDay{1.0f, 1.0f, 1.0f, 1.0f};
    TColourAlpha mCharacterAmbientNight{0.5f, 0.5f, 0.5f, 1.0f};

    TColourAlpha GetDiffuseDay(int light) const;

protected:
    void RegisterParameters() override;
};

class TRoomLighting : public TDiriVoviZadezade {
    DECLARE_CLASS_ID(TRoomLighting)

public:
    TRoomLighting() = default;
    ~TRoomLighting() override;

    // (Re)builds the lights for a room spanning the two corners (only x and
    // y are used; the centre is not).
    void Setup(const TVector3& centre, const TVector3& minimum, const TVector3& maximum,
               const TRoomLightColourData* data);
    // Keeps the room at its day colours for this frame and the next two.
    void StampFrame();
    // What the debug log calls the lighting ("room 700 (Workshop)").
    void SetLogName(const TString& name) { m_LogName = name; }
    const TString& GetLogName() const { return m_LogName; }

    bool Average(int unused, const TVector3& position, TColourAlpha& colour, TVector3& direction) override;
    bool GetShadowCasterLightDirection(TVector3& direction) override;
    void PositionalQuery(const TVector3& position, float radius, bool flag) override;
    void PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) override;
    void Update() override;
    TColourAlpha GetReflectionColour() override;
    TColourAlpha GetCharacterAmbient() override { return m_CharacterAmbient; }

    const std::vector<THWManagedLight*>& GetPointLights() const { return m_PointLights; }
    THWManagedLight* GetDirectionalLight(int i) const { return m_apDirectionalLights[i]; }
    const TRoomLightColourData* GetColourData() const { return m_pColourData; }
    float GetDaylight() const { return m_fDaylight; }
    float GetNormalWeight() const { return m_fNormalWeight; }
    float GetTintWeight() const { return m_fTintWeight; }

private:
    void DestroyPointLights();
    void UpdateWeights(float step);
    void ApplyColours();
    void ApplyTint();
    void SetPointDiffuse(const TColourAlpha& colour);

    THWManagedLight* m_apDirectionalLights[3] = {nullptr, nullptr, nullptr};
    std::vector<THWManagedLight*> m_PointLights;
    const TRoomLightColourData* m_pColourData = nullptr;
    TColourAlpha m_CharacterAmbient{1.0f, 1.0f, 1.0f, 1.0f};
    float m_fDaylight = 1.0f;
    uint32_t m_uStampFrame = 0;
    float m_fNormalWeight = 1.0f;
    float m_fTintWeight = 0.0f;
    float m_fPulsePhase = 0.0f;
    TString m_LogName;
};

// The power tint every room fades to while the base lacks power; a new tint
// first fades the old one out. The rate is in half turns a second.
void SetPowerTint(const TColourAlpha& colour, float pulseRate);
void ClearPowerTint();
// The tint state, for the power supply's tests and the log.
struct TPowerTintState {
    TColourAlpha mActive{1.0f, 1.0f, 1.0f, 1.0f};
    float mActiveRate = 0.0f;
    bool mIsActive = false;
    TColourAlpha mPending{1.0f, 1.0f, 1.0f, 1.0f};
    float mPendingRate = 0.0f;
    bool mIsPending = false;
};
TPowerTintState& GetPowerTint();
