#pragma once
// TSpecialAbilityEffect: the running effect of a super agent's special
// ability. The super agent owns at most one: it starts it when the ability
// action finishes, updates it every frame until it expires, stops and
// deletes it, and saves its timers ("SpecialAbilityEffect=" with the type,
// then the effect's lines). Kinds: 1 Invisibility (Cold Assassin), 2
// PreternaturalSpeed, 3 BaseMayhem.
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "TarnBase/General/Error.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TBladeTrail;
class TEntity;
class TGameSFXInterface;
class TEntSuperAgent;

class TSpecialAbilityEffect {
public:
    enum TKind : int32_t { KindInvisibility = 1, KindPreternaturalSpeed = 2, KindBaseMayhem = 3 };

    TSpecialAbilityEffect() = default;
    virtual ~TSpecialAbilityEffect() = default;
    TSpecialAbilityEffect(const TSpecialAbilityEffect&) = delete;
    TSpecialAbilityEffect& operator=(const TSpecialAbilityEffect&) = delete;

    virtual void Start(TEntSuperAgent* agent);
    virtual void Stop(TEntSuperAgent*) {}
    // True once the effect has run out.
    virtual bool Update(TEntSuperAgent* agent);
    virtual TError Load(TAsciiInFilter& filter);
    virtual TError Save(TAsciiOutFilter& out);
    virtual void PostLoad(TEntSuperAgent*) {}
    virtual int32_t GetType() const = 0;
    virtual const char* GetName() const = 0;

    float GetTimer() const { return mTimer; }
    void SetTimer(float timer) { mTimer = timer; }

protected:
    float mTimer = 0.0f;
};

// The super agent's fade to alpha 64; a loaded one links itself back into
// the running Invisibility effect of the agent it fades.
class TInvisibilityFadeEffect : public TEntityFadeEffect {
    DECLARE_CLASS_ID(TInvisibilityFadeEffect)

public:
    static constexpr float kHiddenAlpha = 64.0f;
    // Empty, for re-creation from saved text.
    TInvisibilityFadeEffect() = default;
    explicit TInvisibilityFadeEffect(TEntity* entity);
    // After a load: becomes the fade of the agent's running effect.
    void LinkToRunningEffect();

protected:
    ~TInvisibilityFadeEffect() override = default;
    void ParametersUpdated() override;
};

class TInvisibilityEffect : public TSpecialAbilityEffect {
public:
    // The Assassinate action, placed above KillMinion while the agent hides.
    static constexpr int32_t kAssassinateAction = 49;
    static constexpr uint32_t kInvisibleFlag = 0x2000;
    // The model dummy the snow attractor and the gas come out of.
    static constexpr int32_t kEffectDummy = 4;

    ~TInvisibilityEffect() override;
    void Start(TEntSuperAgent* agent) override;
    void Stop(TEntSuperAgent* agent) override;
    void PostLoad(TEntSuperAgent* agent) override;
    int32_t GetType() const override { return KindInvisibility; }
    const char* GetName() const override { return "Invisibility"; }

    TEntityFadeEffect* GetFade() const { return mFade; }
    void SetFade(TEntityFadeEffect* fade);
    TGameSFXInterface* GetGas() const { return mGas; }

private:
    void StartSnow(TEntSuperAgent* agent);
    void EndGas();

    TEntityFadeEffect* mFade = nullptr; // counted
    TGameSFXInterface* mGas = nullptr;  // counted
};

class TPreternaturalSpeedEffect : public TSpecialAbilityEffect {
public:
    static constexpr uint32_t kWeaponDescriptionID = 15032;
    // A keep type no item has: every held item is put away.
    static constexpr int32_t kKeepNothing = 23;

    ~TPreternaturalSpeedEffect() override;
    void Start(TEntSuperAgent* agent) override;
    void Stop(TEntSuperAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void PostLoad(TEntSuperAgent* agent) override;
    int32_t GetType() const override { return KindPreternaturalSpeed; }
    const char* GetName() const override { return "PreternaturalSpeed"; }

    TEntity* GetWeapon() const { return mWeapon; }
    const std::vector<TBladeTrail*>& GetTrails() const { return mTrails; }

private:
    void ArmAndTrail(TEntSuperAgent* agent);
    void EndTrails();

    TEntity* mWeapon = nullptr; // not counted
    uint32_t mWeaponID = 0;     // read by Load until PostLoad
    std::vector<TBladeTrail*> mTrails;
};

class TBaseMayhemEffect : public TSpecialAbilityEffect {
public:
    static constexpr float kInterval = 10.0f;
    static constexpr float kObjectDamage = 50.0f;

    void Start(TEntSuperAgent* agent) override;
    void Stop(TEntSuperAgent* agent) override;
    bool Update(TEntSuperAgent* agent) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    int32_t GetType() const override { return KindBaseMayhem; }
    const char* GetName() const override { return "BaseMayhem"; }

private:
    float mObjectTimer = 0.0f;
    float mAlertTimer = 0.0f;
};

// By agent action type: 43 BaseMayhem, 46 PreternaturalSpeed, 47
// Invisibility; null for any other.
TSpecialAbilityEffect* CreateSpecialAbilityEffect(int32_t actionType);
// By effect type 1 to 3; null for any other.
TSpecialAbilityEffect* CreateSpecialAbilityEffectOfType(int32_t type);
