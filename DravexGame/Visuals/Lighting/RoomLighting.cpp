/*
 * Lights a room from a colour record with day and night values. Setup builds the lights and has to
 * come first, because Update does nothing without a record. Each Update moves three values:
 * daylight, which rises while the room is stamped, and the weights of the room's own colours and
 * of the power tint, which take turns. The colours are then written to the lights, with the tint
 * last, over the room's own. The tint state is shared by all rooms, while the weights and the
 * pulse phase belong to each room. Queries add the nearest point light to the other lights.
 */
#include "DravexGame/Visuals/Lighting/RoomLighting.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>
#include <cmath>
#include <numbers>

IMPLEMENT_CLASS_ID(TRoomLightColourData)
IMPLEMENT_CLASS_DERIVATION_1(TRoomLightColourData, TParameters, "Visuals/Lighting/RoomLighting")
IMPLEMENT_CLASS_ID(TRoomLighting)
IMPLEMENT_CLASS_DERIVATION_1(TRoomLighting, TDiriVoviZadezade, "Visuals/Lighting/RoomLighting")

void TRoomLightColourData::RegisterParameters() {
    RegisterParameter("xyzDirectionalLight0", mDirection[0]);
    RegisterParameter("xyzDirectionalLight1", mDirection[1]);
    RegisterParameter("xyzDirectionalLight2", mDirection[2]);
    // Light 0's day diffuse is an array of four floats, unlike the other colours, so it stands
    // apart from them here and in GetDiffuseDay.
    RegisterParameter("colDirectionalLight0_Diffuse_Day", mDiffuse0Day);
    RegisterParameter("colDirectionalLight1_Diffuse_Day", mDiffuse1Day);
    RegisterParameter("colDirectionalLight2_Diffuse_Day", mDiffuse2Day);
    RegisterParameter("colDirectionalLight0_Specular_Day", mSpecularDay[0]);
    RegisterParameter("colDirectionalLight1_Specular_Day", mSpecularDay[1]);
    RegisterParameter("colDirectionalLight2_Specular_Day", mSpecularDay[2]);
    RegisterParameter("colDirectionalLight0_Diffuse_Night", mDiffuseNight[0]);
    RegisterParameter("colDirectionalLight1_Diffuse_Night", mDiffuseNight[1]);
    RegisterParameter("colDirectionalLight2_Diffuse_Night", mDiffuseNight[2]);
    RegisterParameter("colDirectionalLight0_Specular_Night", mSpecularNight[0]);
    RegisterParameter("colDirectionalLight1_Specular_Night", mSpecularNight[1]);
    RegisterParameter("colDirectionalLight2_Specular_Night", mSpecularNight[2]);
    RegisterParameter("colPointLights_Diffuse_Day", mPointDay);
    RegisterParameter("colPointLights_Diffuse_Night", mPointNight);
    RegisterParameter("colAmbient_Scene_Day", mSceneAmbientDay);
    RegisterParameter("colAmbient_Scene_Night", mSceneAmbientNight);
    RegisterParameter("colAmbient_Character_Day", mCharacterAmbientDay);
    RegisterParameter("colAmbient_Character_Night", mCharacterAmbientNight);
}

// Joins the three separately stored day colours under one index. Any index other than 0 or 1 gives
// light 2.
TColourAlpha TRoomLightColourData::GetDiffuseDay(int light) const {
    if (light == 0) return TColourAlpha(mDiffuse0Day[0], mDiffuse0Day[1], mDiffuse0Day[2], mDiffuse0Day[3]);
    return light == 1 ? mDiffuse1Day : mDiffuse2Day;
}

// --- Power tint ---

TPowerTintState& GetPowerTint() {
    // Built on first use and shared from then on by the power supply's calls and every room's
    // Update.
    static TPowerTintState tint;
    return tint;
}

void SetPowerTint(const TColourAlpha& colour, float pulseRate) {
    TPowerTintState& tint = GetPowerTint();
    // A rate of 1 is half a turn, pi radians, a second; a rate of 2 therefore gives one full pulse
    // a second.
    float rate = pulseRate * std::numbers::pi_v<float>;
    // While a tint is active the new one has to wait until UpdateWeights has faded the old one
    // out. A further call during the wait replaces the waiting tint, so only the latest is kept.
    if (tint.mIsActive) {
        tint.mPending = colour;
        tint.mPendingRate = rate;
        tint.mIsPending = true;
    } else {
        tint.mActive = colour;
        tint.mActiveRate = rate;
        tint.mIsActive = true;
    }
}

// Leaves the active colour and rate in place, because rooms still fading out go on reading them in
// ApplyTint.
void ClearPowerTint() {
    GetPowerTint().mIsActive = false;
    GetPowerTint().mIsPending = false;
}

// --- Room lighting ---

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// (1 - f)·night + f·day on red, green and blue, times e, with alpha e.
TColourAlpha Blend(const TColourAlpha& night, const TColourAlpha& day, float f, float e) {
    // With night 0.35, day 0.8, f 0.5 and e 0.5, the channel is 0.575 * 0.5 = 0.2875.
    float u = 1.0f - f;
    return TColourAlpha((u * night.r + f * day.r) * e, (u * night.g + f * day.g) * e, (u * night.b + f * day.b) * e, e);
}

TColourAlpha Scaled(const TColourAlpha& c, float s, float alpha) {
    return TColourAlpha(c.r * s, c.g * s, c.b * s, alpha);
}

// The caller owns the light. Its white diffuse is only a start, replaced by SetPointDiffuse, while
// the specular stays black.
THWManagedLight* MakePointLight(const TVector3& position) {
    THWManagedLight* light = new THWManagedLight;
    THWDumbLight& d = light->GetLight();
    d.Type = D3DLIGHT_POINT;
    d.Position = position;
    d.Range = 10.0f;
    d.Falloff = 1.0f;
    d.Theta = d.Phi = std::numbers::pi_v<float> / 2.0f;
    d.Diffuse = TColourAlpha(1.0f, 1.0f, 1.0f, 1.0f);
    d.Specular = d.Ambient = TColourAlpha(0.0f, 0.0f, 0.0f, 1.0f);
    d.Direction = TVector3(0.0f, 0.0f, 1.0f);
    // Direct3D divides the light by 0.95 + 0.02 d + 0.15 d² at distance d: about 0.89 of it is
    // left at 1 and 0.06 at the range of 10.
    d.Attenuation0 = 0.95f;
    d.Attenuation1 = 0.02f;
    d.Attenuation2 = 0.15f;
    // The fields are written straight into the light's data, so both calls must come after the
    // last of them.
    light->UpdatePower();
    THWLightSlots::Update(light);
    return light;
}

// One light for each full 15 units, and at least one: an extent of 40 gives 2, and 10 gives 1.
int PointLightCount(float extent) { return std::max(1, int(extent / 15.0f)); }

// A room's fade in the debug log: when it starts and when it ends.
void LogFade(const TRoomLighting* lighting, float before, float after) {
    // Comparing with exactly 0 and 1 works because Clamp01 returns those very values at the ends
    // of a fade. Updates that stay within a fade, or at one end, log nothing.
    const char* text = nullptr;
    if (before == 1.0f && after < 1.0f)
        text = "fades to its night colours";
    else if (before > 0.0f && after == 0.0f)
        text = "shows its night colours";
    else if (before == 0.0f && after > 0.0f)
        text = "fades to its day colours";
    else if (before < 1.0f && after == 1.0f)
        text = "shows its day colours";
    if (!text) return;
    TString line;
    const TString& name = lighting->GetLogName();
    line.SPrintf("Room lighting of %s %s (frame %u)\n", name.IsEmpty() ? "a room" : name.GetData(), text,
                 unsigned(TScreen::FrameNumber()));
    TracewellDebugPrintf("%s", line.GetData());
}

} // namespace

// The directional lights are taken off the list before they are destroyed. The point lights were
// not added to it and are held only in m_PointLights.
TRoomLighting::~TRoomLighting() {
    RemoveAllLights();
    for (THWManagedLight*& light : m_apDirectionalLights) {
        DestroyLight(light);
        light = nullptr;
    }
    DestroyPointLights();
}

void TRoomLighting::DestroyPointLights() {
    for (THWManagedLight* light : m_PointLights) DestroyLight(light);
    m_PointLights.clear();
}

void TRoomLighting::Setup(const TVector3&, const TVector3& minimum, const TVector3& maximum,
                          const TRoomLightColourData* data) {
    // The record is kept by pointer, not copied, so it must live as long as this lighting uses it.
    // Passing null stops later updates and leaves existing lights as they are.
    m_pColourData = data;
    if (!data) return;
    // The three lights are made together, so testing the first is enough. A repeated Setup keeps
    // them, which avoids adding them to the list twice, and only the point lights are rebuilt.
    if (!m_apDirectionalLights[0]) {
        for (int i = 0; i < 3; ++i) {
            const TColourAlpha diffuse = data->GetDiffuseDay(i);
            const TColourAlpha& specular = data->mSpecularDay[i];
            m_apDirectionalLights[i] = new TInfiniteLight(data->mDirection[i], TColour(diffuse.r, diffuse.g, diffuse.b),
                                                          TColour(specular.r, specular.g, specular.b));
        }
        for (THWManagedLight* light : m_apDirectionalLights) AddLight(light);
    }
    m_pKeyLight = m_apDirectionalLights[1];
    int nx = PointLightCount(maximum.x - minimum.x);
    int ny = PointLightCount(maximum.y - minimum.y);
    DestroyPointLights();
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            // Splits the side into nx + 1 equal gaps, which keeps lights off the walls: two lights
            // over 0 to 40 stand at about 13.3 and 26.7.
            float x = minimum.x + (maximum.x - minimum.x) * float(i + 1) / float(nx + 1);
            float y = minimum.y + (maximum.y - minimum.y) * float(j + 1) / float(ny + 1);
            m_PointLights.push_back(MakePointLight(TVector3(x, y, 2.5f)));
        }
    // Gives the new lights their colours at once. It also moves the fades on by one step.
    Update();
}

void TRoomLighting::StampFrame() { m_uStampFrame = TScreen::FrameNumber(); }

void TRoomLighting::Update() {
    if (!m_pColourData) return;
    // A full fade takes about a second, since the step is in seconds. The upper limit spreads it
    // over at least four updates after a long frame, and the lower one keeps it moving when the
    // timer reports no time.
    float step = std::clamp(GetGameTimer().GetFrameStepSeconds(), 0.01f, 0.25f);
    // A stamp in frame 100 counts in frames 100, 101 and 102. The subtraction is unsigned, so it
    // still holds when the frame number wraps.
    bool stamped = TScreen::FrameNumber() - m_uStampFrame < 3u;
    float before = m_fDaylight;
    m_fDaylight = Clamp01(m_fDaylight + (stamped ? step : -step));
    LogFade(this, before, m_fDaylight);
    // Set again on every update because ApplyTint turns lights 0 and 1 round; this brings them
    // back once the tint is gone.
    for (int i = 0; i < 3; ++i) SetLightDirection(m_apDirectionalLights[i], m_pColourData->mDirection[i]);
    UpdateWeights(step);
    ApplyColours();
    if (m_fTintWeight > 0.0f) ApplyTint();
}

// Keeps at most one of the two weights above 0: the room's own colours go dark before a tint
// rises, and a tint goes dark before they return. With steps of 0.25, the own weight needs four
// updates to reach 0 and the tint first shows in the fifth.
void TRoomLighting::UpdateWeights(float step) {
    TPowerTintState& tint = GetPowerTint();
    float& e = m_fNormalWeight;
    float& d = m_fTintWeight;
    if (tint.mIsActive || tint.mIsPending) {
        if (e > 0.0f) {
            e = Clamp01(e - step);
            return;
        }
        d = Clamp01(tint.mIsPending ? d - step : d + step);
        // The waiting tint takes over only at weight 0, where the change of colour cannot be seen
        // in this room. The state is shared, so the first room to get here makes the swap for all
        // of them.
        if (tint.mIsPending && d <= 0.0f) {
            tint.mActive = tint.mPending;
            tint.mActiveRate = tint.mPendingRate;
            tint.mIsPending = false;
            tint.mIsActive = true;
        }
    } else if (d > 0.0f) {
        d = Clamp01(d - step);
    } else {
        e = Clamp01(e + step);
    }
}

void TRoomLighting::SetPointDiffuse(const TColourAlpha& colour) {
    for (THWManagedLight* light : m_PointLights) SetLightDiffuse(light, colour);
}

void TRoomLighting::ApplyColours() {
    const TRoomLightColourData& c = *m_pColourData;
    float f = m_fDaylight, d = m_fTintWeight, e = m_fNormalWeight;
    // Any fade under way needs the blend, which also puts the weight into alpha. With the own
    // weight at 0 it writes black, which ApplyTint then covers.
    if ((f > 0.0f && f < 1.0f) || (d > 0.0f && d < 1.0f) || e < 1.0f) {
        SetAmbient(Blend(c.mSceneAmbientNight, c.mSceneAmbientDay, f, e));
        m_CharacterAmbient = Blend(c.mCharacterAmbientNight, c.mCharacterAmbientDay, f, e);
        SetPointDiffuse(Blend(c.mPointNight, c.mPointDay, f, e));
        for (int i = 0; i < 3; ++i) {
            SetLightDiffuse(m_apDirectionalLights[i], Blend(c.mDiffuseNight[i], c.GetDiffuseDay(i), f, e));
            SetLightSpecular(m_apDirectionalLights[i], Blend(c.mSpecularNight[i], c.mSpecularDay[i], f, e));
        }
        return;
    }
    // Daylight is exactly 0 or 1 here and the own weight is 1, so the record's colours are used
    // unchanged, with their own alpha.
    bool day = f == 1.0f;
    SetAmbient(day ? c.mSceneAmbientDay : c.mSceneAmbientNight);
    m_CharacterAmbient = day ? c.mCharacterAmbientDay : c.mCharacterAmbientNight;
    SetPointDiffuse(day ? c.mPointDay : c.mPointNight);
    for (int i = 0; i < 3; ++i) {
        SetLightDiffuse(m_apDirectionalLights[i], day ? c.GetDiffuseDay(i) : c.mDiffuseNight[i]);
        SetLightSpecular(m_apDirectionalLights[i], day ? c.mSpecularDay[i] : c.mSpecularNight[i]);
    }
}

void TRoomLighting::ApplyTint() {
    const TPowerTintState& tint = GetPowerTint();
    const TColourAlpha& t = tint.mActive;
    float d = m_fTintWeight;
    // Brings the sine from -1..1 to 0..1.
    float s = (std::sin(m_fPulsePhase) + 1.0f) / 2.0f;
    TColourAlpha dim = Scaled(t, 0.25f * d, d);
    SetAmbient(dim);
    SetLightDiffuse(m_apDirectionalLights[2], dim);
    SetLightSpecular(m_apDirectionalLights[2], dim);
    // Lights 0 and 1 now shine upwards, whatever directions the record gives them.
    SetLightDirection(m_apDirectionalLights[0], TVector3(0.5f, 0.5f, 1.0f));
    SetLightDirection(m_apDirectionalLights[1], TVector3(-0.5f, -0.5f, 1.0f));
    // The pulse swings between a quarter of the tint and all of it, scaled by the weight: s of 0,
    // 0.5 and 1 give 0.25, 0.625 and 1.
    TColourAlpha pulse = Scaled(t, (0.25f * (1.0f - s) + s) * d, d);
    for (int i = 0; i < 2; ++i) {
        SetLightDiffuse(m_apDirectionalLights[i], pulse);
        SetLightSpecular(m_apDirectionalLights[i], dim);
    }
    SetPointDiffuse(pulse);
    // Characters get the tint at full strength, without the weight or the pulse.
    m_CharacterAmbient = t;
    // The phase moves only while the room shows a tint and uses the unclamped frame time, so the
    // pulse keeps its rate even when the fade step is limited.
    m_fPulsePhase += GetGameTimer().GetFrameStepSeconds() * tint.mActiveRate;
}

void TRoomLighting::PositionalQuery(const TVector3& position, float radius, bool flag) {
    if (TLightControl* dynamic = GetGameSession()->GetLightControl()) dynamic->PositionalQuery(position, radius, flag);
    TLightControl::PositionalQuery(position, radius, false);
    // The point lights are not on the lighting's list, so the base query does not find them and
    // the nearest is added here. All hang at the same height, so comparing x and y alone finds the
    // same light as the full distance would. On a tie the earlier light wins; with no point lights
    // nothing is added.
    THWManagedLight* nearest = nullptr;
    float best = 3.4028235e38f;
    for (THWManagedLight* light : m_PointLights) {
        float dx = light->GetPosition().x - position.x, dy = light->GetPosition().y - position.y;
        float distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = light;
        }
    }
    if (nearest) TActiveLightsources::IncludeLight(nearest, nearest->GetIntensity(position));
}

// Reduces the box to its centre with radius 0, so its size has no effect on which lights are
// chosen.
void TRoomLighting::PositionalQuery(const TVector3& minimum, const TVector3& maximum, bool flag) {
    TVector3 centre;
    centre.SetAverage(minimum, maximum);
    PositionalQuery(centre, 0.0f, flag);
}

bool TRoomLighting::Average(int, const TVector3& position, TColourAlpha& colour, TVector3& direction) {
    int ix = int(position.x / 15.0f + 0.5f), iy = int(position.y / 15.0f + 0.5f);
    static const int kSteps[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    TVector3 sum(0.0f, 0.0f, 0.0f);
    for (const auto& step : kSteps) {
        TVector3 node(float(ix + step[0]) * 15.0f, float(iy + step[1]) * 15.0f, 2.5f);
        TVector3 v;
        v.SetSub(position, node);
        // The reach of 10.605 is about half the diagonal of a 15-unit cell; nodes farther away add
        // nothing.
        float w = 10.605f - v.GetLen();
        if (w > 0.0f) sum.SetAddMul(sum, v, w);
    }
    direction.SetNorm(sum);
    if (m_apDirectionalLights[1]) colour = m_apDirectionalLights[1]->GetDiffuse();
    return true;
}

// Shadows fall straight down whatever the directional lights do, so they stay put when a tint
// turns those lights.
bool TRoomLighting::GetShadowCasterLightDirection(TVector3& direction) {
    direction = TVector3(0.0f, 0.0f, -1.0f);
    return true;
}

// Takes the same light as the key light, number 1, and gives white before Setup has made it.
TColourAlpha TRoomLighting::GetReflectionColour() {
    return m_apDirectionalLights[1] ? m_apDirectionalLights[1]->GetDiffuse() : TColourAlpha(1.0f, 1.0f, 1.0f, 1.0f);
}
