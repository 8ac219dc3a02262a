#pragma once
// TMinionOrderManager: the one registry of the level's minion orders, keyed
// by order ID (64 buckets, never grown), and the game task that decides each
// tick which minion works on which order. It keeps the thirteen standing
// orders, ranks every order by priority (a random number breaks ties),
// gathers minions in four round-robin groups and picks among the candidates
// three ticks later, lets each order work on its idle minions, lets the
// player boost one order, and reads and writes the "MinionOrders" section.
//
// Game thread only; orders may be created, cancelled or destroyed inside the
// tick, which holds a reference on every order it ranked.
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Entities/IDHashTable.h"

#include <vector>

class TEntMinion;

constexpr int32_t kStandingOrderCount = 13;
// The standing order types, in the order they are looked for and made.
extern const int32_t kStandingOrderTypes[kStandingOrderCount];

class TMinionOrderManager : public TGameTask {
    DECLARE_CLASS_ID(TMinionOrderManager)

public:
    struct TTickEntry {
        TMinionOrder* mOrder;
        int32_t mPriority;
        int32_t mRequired;
        int32_t mRandom;
    };

    // An empty manager: no orders, next ID 1.
    TMinionOrderManager();

    // The tick.
    void Process() override;

    // Registry.
    void Register(TMinionOrder* order);
    void Unregister(TMinionOrder* order);
    // Moves a registered order to another ID (a loaded "OrderID").
    void Renumber(TMinionOrder* order, int32_t id);
    TMinionOrder* FindOrder(int32_t id) const { return mRegistry.Find(uint32_t(id)); }
    TMinionOrder* FindOrderByType(int32_t type) const;
    // Every registered order, in registry order.
    std::vector<TMinionOrder*> GetOrders() const;
    uint32_t GetOrderCount() const { return mRegistry.GetCount(); }
    int32_t GetNextOrderID() const { return mNextOrderID; }
    // The next ID a new order tries (a loaded game's follows from the load's
    // numbering, not from the saved game's).
    void SetNextOrderID(int32_t id) { mNextOrderID = id; }
    void AddDeletedOrder(TMinionOrder* order) { mDeletedOrders.push_back(order); }

    // False when the order is deleted, before or while the minion leaves its
    // old order: the minion is then left without an order.
    bool AssignMinion(TEntMinion* minion, TMinionOrder* order);
    void UnassignMinion(TEntMinion* minion, TMinionOrder* order);
    // Boosting the boosted order un-boosts it; at most one is boosted.
    void BoostOrder(TMinionOrder* order);
    // Runs the sighting check of a minion (its threat responses).
    void ProcessSightings(TEntMinion* minion);

    void CreateStandingOrders();
    // The standing orders, then the effect orders (32, 34, 59), cancelled.
    void CancelLevelOrders();

    TError Load(TAsciiInFilter& filter);
    TError Save(TAsciiOutFilter& out);
    TError PostLoad();
    // After a load: cancels each object order that no record holds.
    void CancelObjectOrdersNoRecordHolds();
    // The ShowOrders listing, one line per call of print.
    void ShowOrders(void (*print)(const char*)) const;

    // The last tick's ranking: order ID, priority and random number, sorted.
    struct TRankRecord {
        int32_t mOrderID;
        int32_t mPriority;
        int32_t mRandom;
    };
    const std::vector<TRankRecord>& GetLastRanking() const { return mLastRanking; }

protected:
    ~TMinionOrderManager() override;

private:
    void Rank(float dt);
    void Gather(int32_t group);
    void Pick(int32_t group);
    void Work(const TTickEntry& entry, float dt);
    // Brings a minion into the state the order's preparation flags ask for.
    void Prepare(TEntMinion* minion, TMinionOrder* order);
    bool IsOpen(const TTickEntry& entry) const;

    TIDHashTable<TMinionOrder> mRegistry;
    int32_t mNextOrderID = 1;
    std::vector<TMinionOrder*> mDeletedOrders;
    std::vector<TTickEntry> mEntries;
    std::vector<TMinionOrder*> mRankOrders; // storage only, empty between ranks
    std::vector<TRankRecord> mLastRanking;
};

// The live manager, or null.
TMinionOrderManager* GetMinionOrderManager();
// Builds the manager as a game task with its standing orders.
void CreateMinionOrderManager();
// Cancels the level's orders and ends the manager.
void DestroyMinionOrderManager();
// The round-robin group counter (0..3); the next tick serves counter + 1.
void SetMinionOrderGroupCounter(int32_t counter);

// The world layout's hooks for the "MinionOrders" section; without a manager
// the section is empty. Load is false when the section cannot be read.
void SaveMinionOrders(TAsciiOutFilter& out);
bool LoadMinionOrders(TAsciiInFilter& in);
void PostLoadMinionOrders();

// A new order of the type with default values, or null for a type without
// a class (25, 33, 50, 51, anything outside 0..65).
TMinionOrder* CreateMinionOrder(int32_t type);
