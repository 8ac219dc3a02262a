#pragma once
// TSFXWeatherController: the level's weather. Every 60 seconds it rolls
// whether it rains; while it rains outdoors the rain emitter runs at the
// outdoor view's density, fog greys the day and lightning now and then
// flashes. The wind it computes blows the rain and the gas and fire
// particles. Its raining flag is the level file's "Raining=".
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"

class TRainEmitter;

class TSFXWeatherController : public TGameSFXInterface {
    DECLARE_CLASS_ID(TSFXWeatherController)

public:
    static constexpr float kRollInterval = 60.0f;

    // A task of the effect interface's manager.
    TSFXWeatherController();

    void SetRaining(bool raining) { m_bRaining = raining; }
    bool IsRaining() const { return m_bRaining; }
    // Makes the rain emitter and leaves it idle (finished).
    void Start() override;
    void Process() override;

    bool m_bRaining = false;
    float m_fRollTimer = kRollInterval;
    TVector3 m_vWind{0.0f, 0.0f, 0.0f};
    TRainEmitter* m_pRainEmitter = nullptr; // counted, also the base's emitter

protected:
    ~TSFXWeatherController() override;

private:
    void UpdateWind(float time);
    void RollRain(float dt);
    void UpdateRain(float dt);
};

// The level's controller, held by the effect globals; null outside a level.
TSFXWeatherController* GetWeatherController();
// Makes, starts and hands the controller to the effect globals (at level
// start, after the particle system).
void CreateWeatherController();
// Whether it rains: the controller's flag, false without one.
bool IsWeatherRaining();
// The current wind; still air without a controller.
TVector3 GetWeatherWind();
