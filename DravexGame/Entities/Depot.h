#pragma once
// TEntDepot (entity type 9): the base's trading post. Minions pay for
// purchases here with briefcases of money, carry the goods away as items or
// crates, hand items back for a refund, and leave or enter the game through
// it. Every purchase in progress, whatever depot it is paid at, lives in one
// list shared by all depots; the money paid stays in that list until the
// purchase is complete. Money of refunds and dead purchases waits in the
// depot's cancelled money until its surplus order carries it home.
// TEntDepotWithWindsock (type 63) also shows a windsock turning in the wind.
//
// Record block (after the object's): "CancelledMoney", then, written by the
// first depot only, "NumOngoingPurchases" and five lines per purchase with an
// empty line after each, "DepotSurplusOrderID", "SpawnID", "NextPurchaseSweep"
// (the time of the next sweep of the purchases, as an age), then "-----".
// A save with no depot to write the purchases keeps them in a level section
// of their own, "DepotPurchases", followed by the same lines.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "TarnBase/General/Time.h"

#include <cstdint>
#include <list>
#include <map>

class TDepotSurplusOrder;
class TEntCharacter;
class TEntItem;
class TEntSpawn;
class TMinionOrder;

// The room builders' dynamite: its price is what the briefcase holds.
constexpr uint32_t kRoomDynamiteDescription = 10000;

// One purchase in progress; the earmarked entity ID is its key.
struct TDepotPurchase {
    int32_t mEntityDescriptionToBuy = 0;
    int32_t mEarmarkedForEntityID = 0;
    int32_t mMoneyAtDepot = 0;
    int32_t mTotalMoneyRequired = 0;
    int32_t mComponentCost = 0;
};

class TEntDepotDescription : public TEntObjectDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Depot; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Depot, type); }

    uint32_t mIsSpawnOfType = 0;
    uint32_t mLowerDoorPosDummyName = 0; // the name's resource ID
};

class TEntDepotWithWindsockDescription : public TEntDepotDescription {
public:
    int32_t GetType() const override { return ET_DepotWithWindsock; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_DepotWithWindsock, type); }
};

class TEntDepot : public TEntObject {
public:
    // The most money one briefcase carries home from a depot.
    static constexpr int32_t kBriefcaseMoney = 5000;

    // Every live depot of both types, 64 buckets by entity ID.
    static TIDHashTable<TEntDepot>& GetDepotTable();
    // The purchases in progress, in order of creation.
    static std::list<TDepotPurchase>& GetPurchases();
    // The first depot in table order, or null.
    static TEntDepot* GetFirstDepot();
    // The purchases belong to the level: a level reset or loaded starts
    // with none.
    static void ClearPurchases() { GetPurchases().clear(); }
    // A save starts with the purchases unwritten; the first depot writes
    // them in its record. Those no depot wrote go into a "DepotPurchases"
    // section, when there are any.
    static void BeginSavingPurchases() { sPurchasesWritten = false; }
    static void SaveUnwrittenPurchases(TAsciiOutFilter& out);
    // The section's lines, after its "DepotPurchases" line.
    static void LoadPurchasesSection(TAsciiInFilter& filter);

    TEntDepot(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
              uint32_t entityID);
    ~TEntDepot() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;

    // --- Trading ---
    void AddMoneyToPurchase(uint32_t descriptionToBuy, TEntCharacter* character);
    void RefundItem(TEntItem* item);
    int32_t GetNumSurplusBriefcases() const;
    void CollectSurplusMoney(TEntCharacter* character);
    void CountEntitiesByDescription(std::map<uint32_t, int32_t>& counts);

    static TDepotPurchase* FindPurchase(int32_t earmarkedEntityID);
    static int32_t GetMoneyAtDepot(uint32_t earmarkedEntityID);
    static int32_t GetTotalCost(uint32_t descriptionID);
    static int32_t GetComponentCost(uint32_t descriptionID);

    // --- State ---
    TEntDepotDescription* GetDepotDescription() const;
    int32_t GetCancelledMoney() const { return mCancelledMoney; }
    void SetCancelledMoney(int32_t money) { mCancelledMoney = money; }
    const TVector3& GetInsidePoint() const { return mInsidePoint; }
    const TVector3& GetEntryPoint() const { return mEntryPoint; }
    const TVector3& GetExitPoint() const { return mExitPoint; }
    TDepotSurplusOrder* GetSurplusOrder() const { return mSurplusOrder; }
    TEntity* GetSpawnPoint() const;

protected:
    // The inside, entry and exit points from the model's hotspots.
    void ComputePoints();
    void SweepPurchases();
    // Makes the delivery for one more component of the purchase.
    void Deliver(const TDepotPurchase& purchase, TEntCharacter* character);
    // A new item of the description at the depot, in the character's hand.
    TEntItem* HandOver(uint32_t descriptionID, TEntCharacter* character, const TVector3& position,
                       const TQuaternion& orientation);
    void RegisterDepotPoint(bool add);
    // Holds the spawn point counted and links it to this depot (dropping
    // and unlinking the one held before).
    void SetSpawn(TEntSpawn* spawn);
    // Hands the cancelled money on as the depot goes: to another standing
    // depot of its player, whose surplus order carries it home, else to the
    // player's strong rooms.
    void HandOnCancelledMoney();

    static void WritePurchases(TAsciiOutFilter& out);
    // The count on the keyword line just matched, then that many records.
    static void ReadPurchases(TAsciiInFilter& filter);
    static inline bool sPurchasesWritten = false;

    int32_t mCancelledMoney = 0;
    // The first depot sweeps the purchases when the game's time reaches
    // this; a new depot, or one of a save without it, sweeps at once.
    TTime mNextSweep = TTime::Zero;
    TVector3 mInsidePoint{0.0f, 0.0f, 0.0f};
    TVector3 mEntryPoint{0.0f, 0.0f, 0.0f};
    TVector3 mExitPoint{0.0f, 0.0f, 0.0f};
    TDepotSurplusOrder* mSurplusOrder = nullptr;
    TEntSpawn* mSpawn = nullptr; // counted
    uint32_t mSpawnID = 0;
    bool mSpawnIDLoaded = false;
};

class TEntityElementClump;

class TEntDepotWithWindsock : public TEntDepot {
public:
    using TEntDepot::TEntDepot;
    ~TEntDepotWithWindsock() override;
    // Makes the sock's model and puts it in the scene at the depot's
    // windsock dummy, pointing with the wind.
    void AddToGame(TPlayer* player) override;
    // The sock swings toward the wind with a little flutter.
    void Process() override;
    void Destroy() override;
    void AddToWorld() override;
    void RemoveFromWorld() override;
    const TVector3& GetSockDirection() const { return mSockDirection; }
    TEntityElementClump* GetSockClump() const { return mSock; }

protected:
    // (x, y, -(25 - |w|)) of the wind w, the sock's resting pull.
    static TVector3 WindPull(const TVector3& wind, float sign);
    // The windsock dummy's place in the world; the depot's without one.
    TVector3 SockPlace() const;
    // The sock's model turned from straight up to its direction.
    void PlaceSock();
    void FreeSock();

    TEntityElementClump* mSock = nullptr; // owned
    int32_t mDummyIndex = -1;
    TVector3 mSockDirection{0.0f, 0.0f, -1.0f};
};

// The depot nearest in the ground plane (later depots win ties; destroyed
// ones are passed over), or null.
TEntDepot* FindNearestDepot(const TVector3& position);
// (cost - 1) / crates + 1 for large scenery; the cost itself otherwise.
int32_t ComponentCostOf(int32_t cost, int32_t crates);
