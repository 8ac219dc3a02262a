#pragma once
// TAreaEffectAbility (type 32): a henchman ability that leaves a lasting
// area effect behind, Poison Pour Homme (20). The henchman steps onto a
// free quad of its tile and plays "Poisonous_Parfum"; once the animation is
// seen playing, a one-shot effect (Endurance -6 each second within 4 units)
// starts where the henchman stands. The henchman then leaves the order,
// which keeps the effect going for 25 seconds after, or until the henchman
// stops being active.
//
// Record lines after the special-ability keys: "SpecialAbility=",
// "TimeUntilExpiry=", "AreaEffect" and the effect's own lines while one runs,
// "Henchman" as an entity reference.
#include "DravexGame/AI/Minion/OrderBases.h"

class TAreaEffect;
class TAreaEffectDefinition;
class TEntMinion;

class TAreaEffectAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kPoisonPourHomme = 20;
    static constexpr float kLifetime = 25.0f;

    explicit TAreaEffectAbility(int32_t ability = kPoisonPourHomme);
    ~TAreaEffectAbility() override;

    int32_t GetOrderType() const override { return 32; }
    TString GetName() const override { return "AreaEffectAbility"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_AREAEFFECTABILITY"); }
    // Also counts the effect's life down once the henchman has left.
    int32_t GetPriority() override;
    uint32_t GetPreparationFlags() const override { return 9; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;
    bool EndsWithLastMinion() const override { return false; }

    TAreaEffect* GetAreaEffect() const { return mAreaEffect; }
    const TAreaEffectDefinition* GetDefinition() const { return mDefinition; }
    float GetTimeUntilExpiry() const { return mTimeUntilExpiry; }
    TEntMinion* GetHenchman() const { return mHenchman; }

private:
    // The ability's definition, made once; shows the burst around where
    // the henchman stands (when it is known).
    void BuildDefinition();
    void StartEffect();

    int32_t mAbility;
    TAreaEffectDefinition* mDefinition = nullptr; // owned
    TAreaEffect* mAreaEffect = nullptr;           // counted
    float mTimeUntilExpiry = -1.0f;
    TEntMinion* mHenchman = nullptr; // counted
    uint32_t mLoadedHenchmanID = 0;
};

// Registers the order's creator for its ability.
void RegisterAreaEffectAbility();
