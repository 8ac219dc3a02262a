#pragma once
// TEntMinion (entity type 11): the player's workers, and the base of the
// henchmen. On top of the character it keeps the link to the minion order
// it carries out, its training progress towards other minion types, its
// desertion roll, its answers to attacks and to fights nearby, a sighting
// check every half second and its hat.
//
// Record (after the character's): "AdvancementProgress=<progress>,<id>" per
// route entry, "MinionOrderID=" while on an order, "CurrentAdvancementScheme=",
// "SecondsUntilProcessSightings=", "OrderPreconditionsSatisfied=",
// "OrderLocked=", "ForceDesert=" ("true"/"false"), then "-----".
//
// Every minion is in a class-wide table of 64 buckets keyed by entity ID;
// the order manager numbers the minions in that table's order.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Characters/MinionTypes.h"

#include <vector>

class TMinionOrder;

class TEntMinionDescription : public TEntCharacterDescription {
public:
    TEntMinionDescription();
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Minion; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Minion, type); }

    // The type index of the description's ID (cached), -1 when it is none
    // of the thirteen.
    int32_t GetMinionTypeIndex() const;
    int32_t GetMinionClass() const { return mAdvancementSchemeType; }

    float mDesertionDeathBonusRadius = 8.0f;
    float mDesertionDeathBonusAmount = 10.0f;
    int32_t mDesertionDeathBonusScale = 1;
    uint32_t mDefaultHatID = 0;
    std::vector<uint32_t> mDefaultArmamentIDs;
    int32_t mAdvancementLevel = -1;
    int32_t mAdvancementSchemeType = -1;
    std::vector<uint32_t> mAdvancementRoute;
    TString mMinionManagementIconName;
    TString mMinionManagementBoxGeometry;
    TString mMinionManagementPosDummy;
    int32_t mCashPotentialPercentage = 10;
    int32_t mPlottingBenefit = 5;
    int32_t mRegionalHeatPenalty = 2;
    int32_t mRegionalHeatBenefit = 0;
    int32_t mChanceOfPerishing = 10;
    int32_t mPerishModifier = 1;
    int32_t mAOITimeModifier = 0;
    int32_t mAOIHeatModifier = 0;
    int32_t mInfoModifier = 0;

private:
    mutable int32_t mTypeIndex = -1;
};

// The answer to an attack by class and alert status.
enum MinionDamageResponse : int32_t { kResponseFight = 0, kResponseFlee = 1 };
MinionDamageResponse GetMinionDamageResponse(int32_t minionClass, int32_t alertStatus);

class TEntMinion : public TEntCharacter {
public:
    struct TAdvancementProgress {
        uint32_t mScheme;
        float mProgress;
    };

    TEntMinion(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    ~TEntMinion() override;

    // --- Entity and character overrides ---
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    // A minion in the game or out of it (in a depot, on a mission) changes
    // what its player can train: the player plans its advancement again.
    void MarkAddedToGame() override;
    void MarkRemovedFromGame() override;
    void AdjustAttribute(int index, float amount) override;
    void Incapacitate(int32_t reason) override;
    void OnRouteFailed() override;
    bool CanNoticeSensor(TEntity* sensor) override;
    // Damage from an attacker of any kind (a trap, a gun, a character); the
    // answer to the attack follows.
    void TakeDamageFrom(float amount, int32_t scale, TEntity* attacker, bool ignite) override;
    void DisableBehaviour() override;
    void EnableBehaviour() override;
    // A training slot that can no longer train the minion ends its use.
    bool ShouldEndInteraction() override;
    TString GetStatusText() override;
    // Red alert makes the minion run; a lower status drops its target.
    void OnAlertStatusChanged(int32_t status) override;

    // --- New virtual operations ---
    virtual void IncreaseTraining(float amount);
    virtual void SetHat(uint32_t descriptionID);

    const TEntMinionDescription* GetMinionDescription() const;
    int32_t GetMinionClass() const;

    // --- Orders ---
    TMinionOrder* GetOrder() const { return mOrder; }
    // Leaves the current order, then stores the new one (the order is not told).
    void SetOrder(TMinionOrder* order);
    void LeaveOrder();
    int32_t GetCurrentOrderPriority() const;
    TString GetCurrentOrderName() const;
    bool IsOrderLocked() const { return mOrderLocked; }
    void SetOrderLocked(bool locked) { mOrderLocked = locked; }
    bool AreOrderPreconditionsSatisfied() const { return mOrderPreconditionsSatisfied; }
    void SetOrderPreconditionsSatisfied(bool value) { mOrderPreconditionsSatisfied = value; }
    bool IsAssignedThisTick() const { return mAssignedThisTick; }
    void SetAssignedThisTick(bool value) { mAssignedThisTick = value; }

    // --- Attacks, fights and desertion ---
    // The order made for an attack (already assigned), or null.
    TMinionOrder* RespondToAttack(TEntity* attacker);
    bool CanEngage(TEntity* target);
    TMinionOrder* JoinNearbyFight();
    bool IsHostileTo(const TEntCharacter* character) const;
    // Whom the minion is hostile to, worked out once: a look round every
    // character asks it of each without going back to the minion.
    struct THostility {
        const TPlayer* mPlayer = nullptr;
        bool mToOtherPlayers = false; // untagged characters of another player
        bool mToTag[4] = {};
        bool Against(const TEntCharacter* character) const {
            int32_t tag = character->GetCharacterTag();
            if (tag == 0) return mToOtherPlayers && character->GetPlayer() != mPlayer;
            return tag > 0 && tag < 4 && mToTag[tag];
        }
        bool ToAnyone() const { return mToOtherPlayers || mToTag[1] || mToTag[2] || mToTag[3]; }
    };
    THostility GetHostility() const;
    bool WantsToDesert();
    void SetForceDesert(bool value) { mForceDesert = value; }
    bool GetTerrorTacticsProtection() const { return mTerrorTacticsProtection; }
    void SetTerrorTacticsProtection(bool value) { mTerrorTacticsProtection = value; }

    // --- Training ---
    void SetAdvancementScheme(int32_t scheme) { mCurrentAdvancementScheme = scheme; }
    int32_t GetAdvancementScheme() const { return mCurrentAdvancementScheme; }
    const std::vector<TAdvancementProgress>& GetAdvancementProgress() const { return mAdvancementProgress; }
    std::vector<TAdvancementProgress>& AdvancementProgress() { return mAdvancementProgress; }
    void CompleteAdvancement(uint32_t descriptionID);

    float GetSecondsUntilProcessSightings() const { return mSecondsUntilProcessSightings; }
    TTime GetLastDesertionRoll() const { return mLastDesertionRoll; }
    TEntItem* GetHat() const;

protected:
    void ReplanAdvancement();
    // Whether the sighting checks run although the order is locked.
    virtual bool RunsSightingsWhileLocked() const { return false; }

    TMinionOrder* mOrder = nullptr;
    std::vector<TAdvancementProgress> mAdvancementProgress;
    int32_t mCurrentAdvancementScheme = -1;
    float mSecondsUntilProcessSightings = 0.0f;
    TTime mLastDesertionRoll{0};
    // The record read held the last roll: the minion keeps it rather than
    // starting its wait anew as it comes into the game.
    bool mDesertionRollRead = false;
    bool mOrderPreconditionsSatisfied = false;
    bool mOrderLocked = false;
    bool mAssignedThisTick = false;
    bool mForceDesert = false;
    bool mTerrorTacticsProtection = false;
};

// Every minion in the order of the class-wide table (buckets 0 to 63, each
// newest first).
std::vector<TEntMinion*> GetMinionsInTableOrder();
