#pragma once
// The henchman abilities that act on everyone around the henchman.
//
// Feral Roar (2, order type 46): stuns the agents and tagged characters
// within FeralRoarRadius and sends the henchman's minions after the tagged
// ones. Monkey Pound (7, type 45): at its animation's trigger events it
// shakes the ground, hurts and throws back everyone within
// MonkeyPoundRadius. Grenade Jig (6, type 44): the henchman dances for
// GrenadeJigDuration while its TGrenadeSpawner throws grenades around it.
//
// Record lines after the special-ability keys: Monkey Pound
// "EffectEntity" (second, then first) and "AnimationStage="; Grenade Jig
// "SecondsUntilNextGrenade=" while it has a spawner.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/Time.h"

class TEntity;

extern TCVar<float> FeralRoarRadius;
extern TCVar<float> FeralRoarStunDuration;
extern TCVar<float> MonkeyPoundRadius;
extern TCVar<float> MonkeyPoundStunDuration;
extern TCVar<float> MonkeyPoundHealthDamage;
extern TCVar<float> GrenadeJigDuration;
extern TCVar<float> GrenadeJigMaxDistance;
extern TCVar<float> GrenadeJigMinDistance;
extern TCVar<float> GrenadeJigMaxInterval;
extern TCVar<float> GrenadeJigMinInterval;

class TFeralRoarAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 2;

    int32_t GetOrderType() const override { return 46; }
    TString GetName() const override { return "Feral Roar"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_ROARABILITY"); }
    bool Process(TEntMinion* minion) override;
    // A loaded roar has been roared: it ends at once.
    TError Load(TAsciiInFilter& filter) override;

    bool HasRoared() const { return mRoared; }

private:
    bool mRoared = false;
};

class TMonkeyPoundAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 7;
    static constexpr uint32_t kDustDescription = 2006;
    static constexpr uint32_t kQuakeDescription = 2005;
    static constexpr float kKnockBack = 4.0f;

    ~TMonkeyPoundAbility() override;
    int32_t GetOrderType() const override { return 45; }
    TString GetName() const override { return "MonkeyPound"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_MONKEYPOUNDABILITY"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnAbilityTrigger() override;

    int32_t GetAnimationStage() const { return mAnimationStage; }
    TEntity* GetEffectEntity(int index) const { return index == 0 ? mFirstEffect : mSecondEffect; }

private:
    TEntity* MakeEffect(TEntMinion* henchman, uint32_t descriptionID);
    int32_t mAnimationStage = 0;
    TEntity* mFirstEffect = nullptr;
    TEntity* mSecondEffect = nullptr;
    uint32_t mLoadedFirstID = 0;
    uint32_t mLoadedSecondID = 0;
};

// Throws a grenade around the thrower every GrenadeJigMinInterval to
// GrenadeJigMaxInterval seconds.
class TGrenadeSpawner : public TGameTask {
    DECLARE_CLASS_ID(TGrenadeSpawner)

public:
    static constexpr uint32_t kGrenadeDescription = 15504;

    TGrenadeSpawner(TEntMinion* thrower, float secondsUntilNextGrenade);
    void Process() override;
    // The target of a grenade thrown with the three draws (distance, angle
    // and the next interval's draw unused here).
    static TVector3 GrenadeTarget(const TVector3& from, uint32_t distanceDraw, uint32_t angleDraw);

    float GetSecondsUntilNextGrenade() const { return mSecondsUntilNextGrenade; }

protected:
    ~TGrenadeSpawner() override;

private:
    float mSecondsUntilNextGrenade;
    TEntMinion* mThrower; // counted
};

class TGrenadeJigAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 6;

    TGrenadeJigAbility();
    ~TGrenadeJigAbility() override;
    int32_t GetOrderType() const override { return 44; }
    TString GetName() const override { return "GrenadeJig"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_GRENADEJIGABILITY"); }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;

    TGrenadeSpawner* GetSpawner() const { return mSpawner; }
    TTime GetJigEnd() const { return mJigEnd; }

private:
    void StartSpawner(TEntMinion* thrower, float seconds);
    void EndSpawner();
    static TTime JigEndFromNow();
    TTime mJigEnd;
    TGrenadeSpawner* mSpawner = nullptr; // counted
    float mLoadedSeconds = 0.0f;
};

// Registers the creators of the three abilities with the henchman.
void RegisterAreaAttackAbilities();
