#pragma once
// The abstract bases between TMinionOrder and most concrete orders: an order
// about one character (attack, run away), one about an incapacitated
// character (collect, torture), a henchman's special ability run as an
// order, and an order whose object must be bought first with money fetched
// from a strong room and paid at a depot.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Entities/EntityByID.h"

class TEntCharacter;
class TEntHenchman;

// The order types the code refers to by name.
enum MinionOrderType : int32_t {
    kOrderArm = 0,
    kOrderDesertion = 7,
    kOrderDisarm = 8,
    kOrderMission = 9,
    kOrderPromotion = 13,
    kOrderRechargeScales = 14,
    kOrderAttack = 19,
    kOrderCheckSecurityCam = 20,
    kOrderRunAway = 21,
    kOrderMoveToLocation = 23,
    kOrderConversation = 26,
    kOrderShowBriefcase = 27,
    kOrderGuard = 35,
    kOrderWander = 36,
    kOrderResearchConsideration = 37,
    kOrderPanic = 39,
    kOrderRemoveBodyBag = 41,
    kOrderRetrieveFromRack = 42,
    kOrderMoveObjectToDepot = 43,
    kOrderEvacuateIsland = 60,
    kOrderEscapeDepot = 63,
    kOrderRechargeScalesUrgent = 65,
    kOrderTypeCount = 66
};

// The class-less types 25 and 33 and the abstract 50 and 51 have no name.
const char* GetOrderTypeName(int32_t type);
// The first STATUS_ name of the type ("" for none).
const char* GetOrderTypeStatusName(int32_t type);

// A counted reference to an entity (usually a character), written under its
// key as the entity ID and read back as the ID until PostLoad resolves it.
class TOrderEntityRef {
public:
    TOrderEntityRef(const char* key, TEntity* entity);
    ~TOrderEntityRef();
    TOrderEntityRef(const TOrderEntityRef&) = delete;
    TOrderEntityRef& operator=(const TOrderEntityRef&) = delete;
    void Read(TAsciiInFilter& filter);
    void Write(TAsciiOutFilter& out) const;
    void Resolve();
    TEntity* GetEntity() const { return mEntity; }
    // The entity when it is a character, else null.
    TEntCharacter* GetCharacter() const;

private:
    const char* mKey;
    TEntity* mEntity; // counted
    uint32_t mID = 0;
};

// An order about one entity, the "TargetCharacter": a character for most of
// them, any entity for an attack.
class TTargetCharacterOrder : public TMinionOrder {
public:
    explicit TTargetCharacterOrder(TEntity* target);
    float GetSuitability(TEntMinion*) override { return -1.0f; }
    int32_t GetRequiredMinions() override { return 0; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    TEntity* GetTarget() const { return mTargetCharacter.GetEntity(); }
    // The target when it is a character, else null.
    TEntCharacter* GetTargetCharacter() const { return mTargetCharacter.GetCharacter(); }

protected:
    // The order's own flag after the base keys: "<key>=true" or "=false".
    static void LoadFlag(TAsciiInFilter& filter, const char* key, bool& flag);
    static void SaveFlag(TAsciiOutFilter& out, const char* key, bool flag);

    TOrderEntityRef mTargetCharacter;
};

class TIncapacitatedCharacterOrder : public TMinionOrder {
public:
    explicit TIncapacitatedCharacterOrder(TEntCharacter* character);
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    virtual bool CanBeReplaced(TEntCharacter* character) = 0;
    TEntCharacter* GetIncapacitated() const { return mIncapacitated.GetCharacter(); }
    // Whether its character names it as the order that looks after it (the
    // one holder that cancels it): its ID names this order, not another
    // read under the same ID.
    bool IsHeldByItsCharacter() const;

protected:
    TOrderEntityRef mIncapacitated;
};

class TSpecialAbilityOrder : public TMinionOrder {
public:
    TSpecialAbilityOrder();
    int32_t GetPriority() override { return kPrioritySpecialAbility; }
    int32_t GetAssignedPriority() override { return kPrioritySpecialAbility; }
    float GetSuitability(TEntMinion*) override { return -1.0f; }
    int32_t GetRequiredMinions() override { return 0; }
    bool IsSpecialAbility() const override { return true; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    virtual bool IsTargetedAbility() const { return false; }
    virtual bool AcceptsMoveCommand() const { return false; }
    virtual bool MoveOwnerTo(const TVector3& position);
    virtual bool ContinuesWhenDamaged() const { return true; }
    virtual bool EndsWithLastMinion() const { return true; }
    virtual void OnAbilityTrigger() {}

    // The minion whose ability it is, while it exists: once he is gone (dead,
    // or sent away) the order has nobody to follow and no one to reward.
    TEntMinion* GetOwner() const;
    float GetRewardEP() const { return mRewardEP; }
    void SetRewardEP(float reward) { mRewardEP = reward; }

protected:
    TEntityByID<TEntMinion> mOwner; // the first minion assigned
    float mRewardEP = 0.0f;
};

class TPurchaseOrder : public TMinionOrder {
public:
    explicit TPurchaseOrder(TEntity* object);
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override;
    uint32_t GetPreparationFlags() const override { return kDefaultPreparationFlags | kPrepareRun; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // The money still to pay; the player's cash caps what minions are asked
    // for.
    int32_t GetOutstandingCost() const;
    // Whether the next purchase step has somewhere to go: a crate or briefcase
    // to fetch, or a strong room that can pay the next trip.
    bool IsPurchasePossible();
    int32_t GetMoneyPerTrip() const { return mMoneyPerTrip; }
    int32_t GetPurchaseCost() const { return mPurchaseCost; }
    int32_t GetPurchaseState() const { return mPurchaseState; }
    int32_t GetCrateItemType() const { return mCrateItemType; }
    TEntity* GetPurchaseDestination() const { return mPurchaseDestination; }
    // Posts the area-blocked event at most every 20 seconds.
    void WarnAreaBlocked();
    // Whether the next purchase step can be done (for the minion, or for
    // anyone) and the position where it starts.
    bool FindPurchaseSource(TEntMinion* minion, TVector3& position);
    // Queues the minion's next purchase action; true when the minion has
    // nothing (more) to do for the purchase.
    bool DoPurchaseStep(TEntMinion* minion);
    // The money in briefcases on their way to the object and in the strong
    // room trips of the assigned minions.
    int32_t GetMoneyInTransit() const;

protected:
    // Cost, crate type and money per trip from the object.
    void ReadObjectCosts();

    int32_t mPurchaseState = 0;
    TEntity* mPurchaseDestination;
    uint32_t mPurchaseDestinationID = 0;
    int32_t mMoneyPerTrip = 5000;
    int32_t mPurchaseCost = 0;
    int32_t mCrateItemType = 2;
    TTime mNextBlockedWarning{0};
};

// The most money one trip fetches for a crate of price P: P split into equal
// shares of at most 5000.
int32_t MoneyPerTripForCrate(int32_t cratePrice);

// A placeholder order of a type whose class is built later: it wants nobody.
class TPlaceholderOrder : public TMinionOrder {
public:
    explicit TPlaceholderOrder(int32_t type) : mType(type) {}
    int32_t GetOrderType() const override { return mType; }
    TString GetName() const override { return GetOrderTypeName(mType); }
    TString GetStatusText(TEntMinion*) const override;
    int32_t GetPriority() override { return kPriorityNone; }
    int32_t GetAssignedPriority() override { return kPriorityNone; }
    float GetSuitability(TEntMinion*) override { return -1.0f; }
    int32_t GetRequiredMinions() override { return 0; }
    bool Process(TEntMinion*) override { return true; }

private:
    int32_t mType;
};

// A placeholder of a target-character type (attack, run away, ...): made for
// its target and assigned by its creator; the minion leaves it at its first
// work.
class TPlaceholderTargetOrder : public TTargetCharacterOrder {
public:
    TPlaceholderTargetOrder(int32_t type, TEntity* target) : TTargetCharacterOrder(target), mType(type) {}
    int32_t GetOrderType() const override { return mType; }
    TString GetName() const override { return GetOrderTypeName(mType); }
    TString GetStatusText(TEntMinion*) const override;
    int32_t GetPriority() override { return kPriorityNone; }
    int32_t GetAssignedPriority() override { return kPriorityNone; }
    bool Process(TEntMinion*) override { return true; }
    bool EndsInteractionOnAssign() const override { return mType == kOrderAttack || mType == kOrderRunAway; }

private:
    int32_t mType;
};

// A new order of a target-character type about the character.
TMinionOrder* CreateTargetCharacterOrder(int32_t type, TEntCharacter* target);
