#pragma once
// TEntFreezerRack (entity type 44): stores up to six body bags on hooks.
// Minions bring bags to it through the object's item delivery, and
// retrieve-from-rack orders take them off again. A hook is free, taken
// (reserved for a delivery or holding a bag) or holding a bag reserved for
// retrieval; a bag on its way off slides to the entry point at the first
// hook's dummy, where it leaves the rack.
//
// Record block (after the object's, no closing line): per hook that holds
// a bag "Slot=<hook>", "StoredBodyBag=<id>" and a bare "ReservedForRetrival"
// when reserved; then "RetrieveOrderID=<id>" per retrieve order.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/IDHashTable.h"

#include <cstdint>
#include <vector>

class TGridTile;
class TRetrieveFromRackOrder;

class TEntFreezerRackDescription : public TEntObjectDescription {
public:
    int32_t GetType() const override { return ET_FreezerRack; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_FreezerRack, type); }
};

class TEntFreezerRack : public TEntObject {
public:
    static constexpr int kHookCount = 6;
    enum THookState : int32_t { HookFree = 0, HookTaken = 1, HookReserved = 2 };

    // Racks in service with a free hook, for the orders that store bags.
    static int32_t ms_NumRacksWithSpace;
    static TIDHashTable<TEntFreezerRack>& GetRackTable();

    TEntFreezerRack(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                    uint32_t entityID);
    ~TEntFreezerRack() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void Process() override;
    void Destroy() override;
    void SetPosition(const TVector3& position) override;
    void SetStatus(int32_t status) override;
    float WeightedRating(const float* weights) override;

    bool CanAcceptItem(int32_t itemType, bool flag) override;
    uint32_t GetItemDeliveryAnimation() override;
    void ReserveItemPlace(TEntItem* item) override;
    void ReleaseItemPlace(TEntItem* item) override;
    void ReceiveItem(TEntItem* item) override;

    // Turns the rack and every stored bag with it.
    void SetOrientation(const TQuaternion& orientation);
    bool IsEmpty() const;
    // Not in service, or every hook holds a bag.
    bool IsFull() const;
    bool HasUnreservedBodyBag() const;
    // The bag that is ready to leave at the entry point (the rack lets it
    // go), or null: then the highest stored bag is reserved and set moving.
    TEntItem* TakeBodyBagForRetrieval();
    void AddRetrieveOrder(TEntObject* destination);
    void AddRetrieveOrder(TGridTile* destination);

    TEntItem* GetStoredBag(int hook) const { return mHooks[hook].mBag; }
    int32_t GetHookState(int hook) const { return mHooks[hook].mState; }
    const TVector3& GetEntryPoint() const { return mEntryPoint; }
    const std::vector<TRetrieveFromRackOrder*>& GetRetrieveOrders() const { return mRetrieveOrders; }
    // The world position of hook dummy number 1 to 6.
    TVector3 HookPosition(int number) const;

private:
    struct THook {
        TEntItem* mBag = nullptr; // counted
        uint32_t mLoadedID = 0;   // between Load and PostLoad
        int32_t mState = HookFree;
    };

    bool IsInService() const { return GetStatus() == 0; }
    bool HasFreeHook() const;
    int StoredCount() const;
    TQuaternion EntryRotation() const;
    void SetBag(int hook, TEntItem* bag);
    // The hook is freed; the count of racks with space follows.
    void FreeHook(int hook);
    void MoveBags(float step);
    void DropBagsIntoWorld();

    THook mHooks[kHookCount];
    std::vector<TRetrieveFromRackOrder*> mRetrieveOrders; // counted
    TVector3 mEntryPoint{0.0f, 0.0f, 0.0f};
};
