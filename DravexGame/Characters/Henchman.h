#pragma once
// TEntHenchman (entity type 26): the player's hero minion. On top of the
// minion it has three special-ability slots over the fixed ability table,
// evil points with which abilities are learned, a recharge timer per slot
// with a temporary boost, several lives, and direct control by the player
// followed by a cool-down.
//
// Record (after the minion's): "DirectControlOrderIssued", "InCoolDownPeriod",
// "CoolDownPeriodLeft=<ms>", "CoolDownPeriodEnd" (its age, to the microsecond; a save without it
// reads the milliseconds), "LastRechargeTime" (its age, to the microsecond); per slot "HenchmanSpecialAbility" with
// "SpecialAbility=", "TrainingComplete=", "TimeUntilNextUse="; "EvilPoints=",
// "PromotionAbility=", the boost, "NumLives=", the damage counters,
// "IncapacitatedTimer=", "RechargeQuad=x,y,z", then "-----".
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/GameEventNames.h"

#include "TarnBase/General/ConsoleVar.h"

#include <functional>

class TSpecialAbilityOrder;

// kHenchmanAbilityCount (26) comes with the ability events.
constexpr int32_t kHenchmanSlotCount = 3;

// One row of the ability table. Cost, reward and recharge can be changed by
// a henchman description ("EPCost", "EPReward", "RechargeTime"); the table
// is shared, so such a change holds for every henchman.
struct THenchmanAbility {
    const char* mName;
    const char* mKey;
    const char* mIconPrefix;
    uint32_t mDisplayNameID;
    uint32_t mLearnedEvent;
    uint32_t mUsedEvent;
    float mRechargeTime;
    float mEvilPointCost;
    float mEvilPointReward;
};

THenchmanAbility& GetHenchmanAbility(int32_t index);
// The index of the ability name (case ignored), -1 for none.
int32_t FindHenchmanAbility(const char* name);
float GetAbilityReward(int32_t index);
uint32_t GetHenchmanAbilityDisplayName(int32_t index);
const char* GetHenchmanAbilityIconPrefix(int32_t index);

// The creator of an ability's order; an ability without one creates none.
using THenchmanAbilityCreator = std::function<TSpecialAbilityOrder*(class TEntHenchman*)>;
void RegisterHenchmanAbilityCreator(int32_t index, THenchmanAbilityCreator creator);

class THenchmanAbilitySlot {
public:
    int32_t GetAbilityIndex() const { return mAbility; }
    bool IsTrainingComplete() const { return mTrainingComplete; }
    bool CanBeLearned(float evilPoints) const;
    float GetEvilPointCost() const;
    float GetRechargeTime() const;

    int32_t mAbility = -1;
    bool mTrainingComplete = false;
    float mTimeUntilNextUse = 0.0f;
};

class TEntHenchmanDescription : public TEntMinionDescription {
public:
    TEntHenchmanDescription();
    ~TEntHenchmanDescription() override;
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Henchman; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Henchman, type); }
    bool IsPotentialFollower(uint32_t descriptionID) const;

    int32_t mNumLives = 3;
    float mSecondsIncapacitated = 20.0f;
    int32_t mPercentSADamageToKill = 50;
    int32_t mSpecialAbilities[kHenchmanSlotCount] = {5, -1, -1};
    TString mPortrait;
    std::vector<uint32_t> mPotentialFollowers;
};

class TEntHenchman : public TEntMinion {
public:
    TEntHenchman(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                 uint32_t id);
    ~TEntHenchman() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) override;
    // The super head shot's rifle shows its sights on the target.
    void OnWeaponFired() override;
    bool IsMortal() const override;
    void Die() override;
    void Incapacitate(int32_t reason) override;
    bool CanRecover() const override;
    void StartRecovery() override;
    int GetAccessLevel() const override;
    bool GetDebugText(TString& out) override;
    TContextAction GetContextAction(TEntity* target) override;

    const TEntHenchmanDescription* GetHenchmanDescription() const;

    bool UseSpecialAbility(int32_t slot);
    void FinishAbilityUse();
    // The alert-broadcast indicator over the henchman that roars (for 3
    // seconds) or gathers its retinue (for as long as the retinue follows).
    void ShowAbilityIndicator(TSpecialAbilityOrder* order);
    void AddEvilPoints(float amount);
    float GetEvilPoints() const { return mEvilPoints; }
    bool HasPromotionAbility() const { return mPromotionAbility != -1; }
    // Out-of-range slots are refused (false).
    bool SetPromotionAbility(int32_t slot);
    void SpendPromotionAbility();
    void StartRechargeBoost(float duration, float factor);
    void SetRechargeQuad(const TVector3& position);
    void ReleaseRechargeQuad();
    void SetDirectControlOrderIssued() { mDirectControlOrderIssued = true; }
    bool IsDirectControlOrderIssued() const { return mDirectControlOrderIssued; }
    void ResetDamageCounters() { mDamageInflicted = mSADamageInflicted = 0.0f; }
    // The game time (a frame time) up to which rejuvenation on the recharge
    // order has refilled the scales; kept only while he is on that order.
    // Kept to the microsecond, as the game timer keeps it: the seconds since
    // then as a difference of floats of the clock lost their last digits as
    // the clock grew, so a game loaded (its clock counted afresh from the
    // program's start) refilled by other amounts than the one played on.
    void SetLastRechargeTime(TTime time);
    void ClearLastRechargeTime() { mHasLastRechargeTime = false; }
    bool HasLastRechargeTime() const { return mHasLastRechargeTime; }
    TTime GetLastRechargeTime() const { return mLastRechargeTime; }
    void TriggerSpecialAbility();

    const THenchmanAbilitySlot& GetSlot(int32_t slot) const { return mSlots[slot]; }
    THenchmanAbilitySlot& Slot(int32_t slot) { return mSlots[slot]; }
    int32_t GetNumLives() const { return mNumLives; }
    float GetDamageInflicted() const { return mDamageInflicted; }
    float GetSADamageInflicted() const { return mSADamageInflicted; }
    float GetIncapacitatedTimer() const { return mIncapacitatedTimer; }
    float GetRechargeBoostDuration() const { return mRechargeBoostDuration; }
    float GetRechargeBoostFactor() const { return mRechargeBoostFactor; }
    bool IsInCoolDownPeriod() const { return mInCoolDownPeriod; }
    int32_t GetPromotionAbility() const { return mPromotionAbility; }
    bool HasRechargeQuad() const { return mHasRechargeQuad; }

protected:
    bool RunsSightingsWhileLocked() const override { return mInCoolDownPeriod; }
    TSpecialAbilityOrder* GetSpecialAbilityOrder() const;
    void UpdateRecharge(float dt);
    void UpdateDirectControl();
    void ReadSlotBlock(TAsciiInFilter& filter);

    float mEvilPoints = 20.0f;
    THenchmanAbilitySlot mSlots[kHenchmanSlotCount];
    THenchmanAbilitySlot* mPendingSlot = nullptr;
    int32_t mPromotionAbility = -1;
    bool mDirectControlOrderIssued = false;
    bool mInCoolDownPeriod = false;
    TTime mCoolDownPeriodLeft{0};
    float mRechargeBoostFactor = 1.0f;
    float mRechargeBoostDuration = -1.0f;
    int32_t mNumLives = 3;
    float mIncapacitatedTimer = 0.0f;
    float mDamageInflicted = 0.0f;
    float mSADamageInflicted = 0.0f;
    TVector3 mRechargeQuad{0.0f, 0.0f, 0.0f};
    bool mHasRechargeQuad = false;
    TTime mLastRechargeTime{0};
    bool mHasLastRechargeTime = false;
};

// Every henchman and every henchman description, in creation order (read by
// the game's GUI).
const std::vector<TEntHenchman*>& GetAllHenchmen();
const std::vector<TEntHenchmanDescription*>& GetAllHenchmanDescriptions();

extern TCVar<bool> DF_FullyTrainedHenchmen;
extern TCVar<bool> DF_HenchmenInfo;
