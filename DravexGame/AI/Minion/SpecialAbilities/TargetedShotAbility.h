#pragma once
// TTargetedShotAbility (type 24): the henchman abilities that are one
// special attack on one agent: Super Head Shot (0), Electro Shock Treatment
// (8), Eviscerate (12) and Pendragon (25). The order puts the ability's
// weapon in the henchman's hand, locks it there and lets the henchman's
// combat attack the picked target. When the attack reaches its contact
// point the shot has landed; Electro Shock Treatment then jumps to up to
// four characters standing close together.
//
// Record lines after the targeted-ability keys: "AttackWeapon", "Ability=";
// a "WeaponDescriptionID" line is accepted and ignored.
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"

class TBladeTrail;
class TEntItem;
class TSFXLightning;

class TTargetedShotAbility : public TTargetedAbility {
public:
    static constexpr int32_t kElectroShock = 8;
    static constexpr int32_t kChainLength = 4;
    static constexpr float kChainRadius = 2.0f;

    // The weapon description of an ability (0 for one without).
    static uint32_t WeaponDescriptionFor(int32_t ability);

    // A loaded order gets its weapon from its record.
    explicit TTargetedShotAbility(int32_t ability = 0, bool loading = true);
    ~TTargetedShotAbility() override;

    int32_t GetOrderType() const override { return 24; }
    TString GetName() const override { return "Targeted Shot"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_TARGETEDSHOTABILITY"); }
    // Also turns the Eviscerate trail red and long while the henchman is in
    // its attack phase, gold and short again once it leaves it.
    int32_t GetPriority() override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    void OnContactPoint() override;
    bool CanTargetCharacter(TEntCharacter* character) override;
    bool CanTargetIncapacitated() override { return mAbility == kElectroShock; }

    void SetAttackWeapon(uint32_t descriptionID);
    void ChainAttack(TEntCharacter* firstVictim);

    int32_t GetAbility() const { return mAbility; }
    TEntItem* GetAttackWeapon() const { return mAttackWeapon; }
    TSFXLightning* GetShockEffect() const { return mShock; }
    TBladeTrail* GetBladeTrail() const { return mBladeTrail; }

private:
    // The trail behind the Eviscerate blade, made for a weapon of its
    // description; ended with the weapon.
    void StartBladeTrail();
    void EndBladeTrail();

    TEntItem* mAttackWeapon = nullptr;  // counted
    TSFXLightning* mShock = nullptr;    // counted
    TBladeTrail* mBladeTrail = nullptr; // counted
    uint32_t mLoadedWeaponID = 0;
    int32_t mAbility;
    bool mWasInAttackPhase = false;
};

// Registers the order's creator for each of its four abilities.
void RegisterTargetedShotAbilities();
