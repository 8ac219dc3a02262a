/*
 * Works out the weather frame by frame: a wind vector from the game time, a timed roll for rain,
 * and a rain emitter, fog and lightning that follow the outcome. Process runs the wind first, then
 * the roll, then the rain, so a new roll takes effect in the same frame. The emitter made by Start
 * is kept for the controller's whole life and is restarted or finished as needed. The free
 * functions reach the controller through the effect globals and answer dry and still when there is
 * none.
 */
#include "DravexGame/Visuals/EmitterEffects/Weather.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/Core/ModelRecord.h"
#include "DravexGame/Visuals/EmitterEffects/GasPhysics.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/Rain.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Maths/ColourPack.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS_ID(TSFXWeatherController)
IMPLEMENT_CLASS_DERIVATION_1(TSFXWeatherController, TGameSFXInterface, "Visuals/EmitterEffects/ParticleEffectInterface")

namespace {

// Chances per roll, not per second. With a roll every 60 seconds, dry weather lasts about 1 /
// 0.014 = 71 rolls on average, and running rain 1 / 0.25 = 4.
constexpr float kChanceToStart = 0.014f;
constexpr float kChanceToGoOn = 0.75f;
constexpr float kLeastDensity = 0.01f;
// Flashes per second of rain: at a step of 0.02 s the chance in one frame is 0.002.
constexpr float kLightningRate = 0.1f;
constexpr float kFogEnd = 100.0f;

// Large values round up to exactly 1.0 in the float, so the range includes both ends.
float Fraction(uint32_t r) { return float(double(r) * (1.0 / 4294967296.0)); }

// The product is truncated: 0.3 gives 76, hence 0xFF4C4C4C.
uint32_t Grey(float g) {
    const uint32_t c = uint32_t(std::clamp(g, 0.0f, 1.0f) * 255.0f);
    return 0xFF000000u | c << 16 | c << 8 | c;
}

bool Running(const TRainEmitter* rain) { return rain && !rain->IsFinished(); }

} // namespace

TSFXWeatherController::TSFXWeatherController() : TGameSFXInterface(*GetEffectInterfaceManager()) {}

TSFXWeatherController::~TSFXWeatherController() {
    if (GetSpecialEffectsGlobals() && GetSpecialEffectsGlobals()->m_pWeatherController == this)
        GetSpecialEffectsGlobals()->m_pWeatherController = nullptr;
    // The base's pointer is an alias without a reference of its own, so it is cleared before the
    // only reference is released.
    m_pEmitter = nullptr;
    if (m_pRainEmitter) {
        m_pRainEmitter->SetFinished();
        m_pRainEmitter->Release();
    }
}

void TSFXWeatherController::Start() {
    // Without a particle system no emitter exists; the flag can still be rolled, but UpdateRain
    // then has nothing to start.
    if (m_pRainEmitter || !ParticleSystemManager) return;
    m_pRainEmitter = new TRainEmitter;
    m_pRainEmitter->AddRef();
    m_pEmitter = m_pRainEmitter;
    m_pRainEmitter->SetFinished();
}

void TSFXWeatherController::UpdateWind(float t) {
    // x swings between -7.5 and 12.5 and y between -10 and 10. z is not recomputed but halved from
    // its last value.
    m_vWind.x = (std::sin(0.2f * t + 7.345f) * 20.0f + 5.0f) * 0.5f;
    m_vWind.y = std::sin(0.1f * t + 3.556f) * 20.0f * 0.5f;
    m_vWind.z = m_vWind.z * 0.5f;
}

void TSFXWeatherController::RollRain(float dt) {
    // The countdown below never leaves the timer negative, so a negative value set from elsewhere
    // stops the rolls and freezes the flag.
    if (m_fRollTimer < 0.0f) return;
    m_fRollTimer -= dt;
    if (m_fRollTimer > 0.0f) return;
    m_fRollTimer = kRollInterval;
    // The emitter decides, not the flag: if it is raining but the density keeps the emitter idle,
    // the next roll uses the small chance.
    const float chance = Running(m_pRainEmitter) ? kChanceToGoOn : kChanceToStart;
    const bool was = m_bRaining;
    m_bRaining = Fraction(GetGameRandom().iRand32()) <= chance;
    TracewellDebugPrintf("Weather: rain roll at %.0f s (chance %.3f): %s\n", GetGameTimer().GetFrameTimeSeconds(),
                         chance, m_bRaining ? "rain" : "dry");
    if (m_bRaining != was) TracewellDebugPrintf("Weather: Raining=%s\n", m_bRaining ? "true" : "false");
}

void TSFXWeatherController::UpdateRain(float dt) {
    const float density = GetLowestCutAwayFade();
    T3DWorld& world = GetWorldGrid().GetScene();
    if (!Running(m_pRainEmitter)) {
        if (density != 0.0f && m_bRaining && m_pRainEmitter && ParticleSystemManager) {
            ParticleSystemManager->RestartTask(m_pRainEmitter);
            TracewellDebugPrintf("Weather: rain begins to fall\n");
        } else
            world.SetFogEnabled(false);
        return;
    }
    // Fog is left as it is here; the idle branch above switches it off in the next frame.
    if (density <= kLeastDensity || !m_bRaining) {
        m_pRainEmitter->SetFinished();
        TracewellDebugPrintf("Weather: rain stops\n");
        return;
    }
    m_pRainEmitter->m_fIntensity = density;
    world.SetFogEnabled(GetGameClock().IsDay());
    world.SetFogRange(0.0f, kFogEnd);
    world.SetFogColour(Grey(GetGameClock().GetDayFactor() * 0.3f));
    if (kLightningRate * dt > Fraction(EffectsRandom.iRand32())) {
        if (TOutsideLighting* lighting = GetGameSession() ? GetGameSession()->GetOutsideLighting() : nullptr)
            lighting->Thunder();
        // The white lasts one frame, because the grey is set again on the next pass.
        world.SetFogColour(Grey(1.0f));
    }
}

void TSFXWeatherController::Process() {
    const float dt = GetGameTimer().GetFrameStepSeconds();
    UpdateWind(GetGameTimer().GetFrameTimeSeconds());
    if (GetLayoutSkin() == 1) return;
    // UpdateWind has just recomputed x and y, so the doubling does not build up from frame to
    // frame.
    if (Running(m_pRainEmitter)) m_vWind = m_vWind * 2.0f;
    RollRain(dt);
    UpdateRain(dt);
}

// ---- The level's controller -------------------------------------------------------

TSFXWeatherController* GetWeatherController() {
    TSpecialEffectsGlobals* globals = GetSpecialEffectsGlobals();
    return globals ? globals->m_pWeatherController : nullptr;
}

void CreateWeatherController() {
    TSpecialEffectsGlobals* globals = GetSpecialEffectsGlobals();
    // The constructor dereferences the manager, so this test has to come first.
    if (!globals || !GetEffectInterfaceManager()) return;
    auto* controller = new TSFXWeatherController;
    controller->Start();
    globals->m_pWeatherController = controller;
}

bool IsWeatherRaining() {
    TSFXWeatherController* controller = GetWeatherController();
    return controller && controller->IsRaining();
}

TVector3 GetWeatherWind() {
    TSFXWeatherController* controller = GetWeatherController();
    return controller ? controller->m_vWind : TVector3(0.0f, 0.0f, 0.0f);
}
