#pragma once
// The base's power supply. Generators add supply, consumers draw power,
// capacitors hold backup charge and the level may grant a base supply.
// Once per game frame the supply decides whether power is full (0), low
// (1: the backup covers the shortfall) or out (2); a change refreshes the
// consumers' powered look when power goes out or comes back, tints the base
// lighting while power is short and posts the power events. Every 10
// seconds of game time while power is not out, generators running with at
// most 10 % spare capacity take damage.
//
// Objects register with AddConsumer and take their figures back with
// RemoveConsumer: the object description's PowerGenerator and PowerConsumer
// and the object's capacitor charge (anything that is not an object taking
// part in power adds nothing). Only the base supply is kept in the level file
// ("BasePowerSupply=<n>").
//
// One instance at a time, a counted task on the game task manager (which
// must exist while it is made).
// Game thread only.
#include "DravexGame/System/GameTask.h"

#include <cstdint>

class TAsciiOutFilter;
class TEntity;
template <class T>
class TCVar;

class TPowerSupply : public TGameTask {
    DECLARE_CLASS_ID(TPowerSupply)

public:
    enum TState : int32_t { StateFull = 0, StateLow = 1, StateOut = 2, StateUnset = 4 };
    static constexpr float kWarningInterval = 10.0f;
    static constexpr float kGeneratorDamage = 1.666f;

    // On the game task manager; not the global (CreatePowerSupply makes that).
    TPowerSupply() = default;

    void Process() override;

    void AddConsumer(TEntity* object);
    void RemoveConsumer(TEntity* object);
    void SetState(int32_t state);

    int32_t GetState() const { return mState; }
    int32_t GetGeneratedSupply() const { return mGeneratedSupply; }
    int32_t GetDemand() const { return mDemand; }
    int32_t GetBackup() const { return mBackup; }
    int32_t GetBaseSupply() const { return mBaseSupply; }
    void SetBaseSupply(int32_t supply) { mBaseSupply = supply; }
    float GetWarningCountdown() const { return mWarningCountdown; }

    // "BasePowerSupply=<n>".
    void WriteBaseSupply(TAsciiOutFilter& out) const;
    // From the keyword line of a "BasePowerSupply" line.
    void ReadBaseSupply();

protected:
    ~TPowerSupply() override = default;

private:
    void AdjustTotals(TEntity* object, int32_t sign);
    void DamageGenerators();

    int32_t mState = StateUnset;
    int32_t mGeneratedSupply = 0;
    int32_t mDemand = 0;
    int32_t mBackup = 0;
    int32_t mBaseSupply = 0;
    float mWarningCountdown = kWarningInterval;
};

void CreatePowerSupply();
void DestroyPowerSupply();
// Null outside a game.
TPowerSupply* GetPowerSupply();

extern TCVar<bool> DF_Power;
