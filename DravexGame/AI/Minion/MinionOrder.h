#pragma once
// TMinionOrder: a piece of work minions can be assigned to, and the base of
// every order class. The order keeps its ID in the order manager's registry,
// the minions working on it (oldest first), the candidates of the current
// gathering pass, two countdowns that keep minions away, the deleted and
// boosted flags and its record in the "MinionOrders" section.
//
// Orders are counted: the reference an order is born with is its own, given
// up by Cancel. The registry holds none; anyone else keeping the order for
// longer adds one.
//
// Record lines: "AssignedMinion=<id>" per minion, "FailDelay=<ms>",
// "StartDelay=<ms>", "OrderID=<id>", then the bare lines "Deleted" and
// "IsBoosted" when they hold, then the subclass's lines.
//
// Game thread only.
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Runtime/RefCount.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;
class TEntItem;
class TEntMinion;
class TGridTile;
class TGameSFXInterface;

// Priorities with a fixed meaning.
constexpr int32_t kPriorityNone = INT32_MIN;
constexpr int32_t kPriorityNoOrder = INT32_MIN + 1;
constexpr int32_t kPriorityBoosted = 1150;
constexpr int32_t kPrioritySpecialAbility = INT32_MAX;
constexpr int32_t kUnlimitedMinions = INT32_MAX;

// Preparation flags: what a minion must be before it first works.
enum OrderPreparationFlag : uint32_t {
    kPreparePassive = 0x01,
    kPrepareAlertArmed = 0x02,
    kPrepareNotAttacking = 0x04,
    kPrepareDropItems = 0x08,
    kPrepareLongRangeWeapon = 0x10,
    kPrepareRun = 0x20
};
constexpr uint32_t kDefaultPreparationFlags = kPreparePassive | kPrepareDropItems;

class TMinionOrder : public TRefCount {
public:
    struct TCandidate {
        TEntMinion* mMinion; // counted
        float mSuitability;
    };

    // Registers the order under a fresh ID; StartDelay 1 second.
    TMinionOrder();
    ~TMinionOrder() override;

    // Virtual operations, in slot order.
    virtual void Cancel();
    virtual int32_t GetOrderType() const = 0;
    virtual TString GetName() const = 0;
    virtual TString GetStatusText(TEntMinion* minion) const = 0;
    virtual int32_t GetPriority() = 0;
    virtual int32_t GetAssignedPriority() = 0;
    virtual float GetSuitability(TEntMinion* minion) = 0;
    virtual int32_t GetRequiredMinions() = 0;
    virtual uint32_t GetPreparationFlags() const { return kDefaultPreparationFlags; }
    virtual bool Process(TEntMinion* minion) = 0;
    virtual TError Load(TAsciiInFilter& filter);
    virtual TError Save(TAsciiOutFilter& out);
    virtual TError PostLoad();
    virtual bool IsSpecialAbility() const { return false; }
    virtual bool EndsInteractionOnAssign() const { return false; }
    virtual TGridTile* GetTargetTile() const { return nullptr; }
    virtual TEntity* GetTargetEntity() const { return nullptr; }
    virtual int32_t GetDrainedAttribute() const { return -1; }
    virtual float GetDrainRate() const { return 0.0f; }
    virtual bool ShouldDropItem(TEntItem*) { return true; }
    virtual void OnMinionAssigned(TEntMinion* minion);
    virtual void OnMinionUnassigned(TEntMinion* minion);

    // Marks the order boosted and shows the boost marker at its target.
    void ApplyBoost();
    // Ends the boost marker and clears the flag.
    void RemoveBoost();
    // The most recently assigned minions leave until n remain.
    void ReduceAssignedMinions(int32_t n);
    void ClearStartDelay() { mStartDelay = TTime::Zero; }
    // The candidates' references are dropped and the list emptied.
    void ReleaseCandidates();

    int32_t GetOrderID() const { return mOrderID; }
    void SetOrderID(int32_t id) { mOrderID = id; }
    uint32_t GetHashID() const { return uint32_t(mOrderID); }
    bool IsDeleted() const { return mDeleted; }
    bool IsBoosted() const { return mIsBoosted; }
    int32_t GetAssignedCount() const { return mAssignedCount; }
    const std::vector<TEntMinion*>& GetAssignedMinions() const { return mAssignedMinions; }
    bool IsAssigned(const TEntMinion* minion) const;
    // Whether the minion of this ID is among the order's, read or resolved.
    bool ListsMinion(uint32_t minionID) const;
    // After a level's load: the order lets go of the minions it was read
    // with that do not name it (or are listed twice). Such a minion would
    // never leave the order, which would read it freed once it went.
    void KeepOnlyMinionsNamingIt();
    std::vector<TCandidate>& GetCandidates() { return mCandidates; }
    TTime GetFailDelay() const { return mFailDelay; }
    TTime GetStartDelay() const { return mStartDelay; }
    void SetFailDelay(TTime delay) { mFailDelay = delay; }
    void SetStartDelay(TTime delay) { mStartDelay = delay; }
    int32_t GetPickGroup() const { return mPickGroup; }
    void SetPickGroup(int32_t group) { mPickGroup = group; }
    TGameSFXInterface* GetBoostEffect() const { return mBoostEffect; }

protected:
    friend class TMinionOrderManager;

    // Reads one line's worth of entity ID after "=".
    static uint32_t ReadEntityIDValue();
    static TString DelayText(TTime delay);
    static bool ReadDelayValue(const char* key, TTime& delay);
    void LetLoadedMinionsGo();

    int32_t mOrderID = 0;
    std::vector<TEntMinion*> mAssignedMinions;
    std::vector<uint32_t> mLoadedMinionIDs; // between Load and PostLoad
    std::vector<TCandidate> mCandidates;
    TTime mFailDelay{0};
    TTime mStartDelay{0};
    bool mDeleted = false;
    int32_t mPickGroup = -1;
    bool mIsBoosted = false;
    TGameSFXInterface* mBoostEffect = nullptr; // counted
    int32_t mAssignedCount = 0;
};

// The string-table text of a STATUS_ name.
TString LookupStatusText(const char* statusName);

// Destroys an entity on the next pass of the game task list, so that code
// running inside an entity's or order's processing can let it go safely.
// Create it with new and forget it: it is born finished.
class TSafeEntityDestroy : public TGameTask {
    DECLARE_CLASS_ID(TSafeEntityDestroy)

public:
    explicit TSafeEntityDestroy(TEntity* entity);
    void Process() override {}

protected:
    ~TSafeEntityDestroy() override;

private:
    TEntity* mEntity; // counted
};
