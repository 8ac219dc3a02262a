#pragma once
// The least of the minion order that works on a construction site, until
// the minion orders are built: it belongs to one site, can be held while the
// player edits the site's floor plan, releases its minions on request and
// is released when the site goes. Orders are found by their IDs.
#include <cstdint>

class TEntity;

class TBuildRoomOrder {
public:
    explicit TBuildRoomOrder(TEntity* site);
    ~TBuildRoomOrder();
    TBuildRoomOrder(const TBuildRoomOrder&) = delete;
    TBuildRoomOrder& operator=(const TBuildRoomOrder&) = delete;

    uint32_t GetOrderID() const { return mOrderID; }
    TEntity* GetSite() const { return mSite; }
    bool IsHeld() const { return mHeld; }
    void Hold(bool held) { mHeld = held; }
    // Releases the assigned minions down to count.
    void ReduceAssignedMinions(int32_t count) {
        mAssignedMinions = count < mAssignedMinions ? count : mAssignedMinions;
    }
    int32_t GetAssignedMinions() const { return mAssignedMinions; }
    void ResetPartCratePurchase() {}
    // Holders count: the site that made the order holds it, and a site that
    // finds it by its ID takes a hold too; the last release ends it.
    void AddRef() { ++mRefs; }
    void Release();

    static TBuildRoomOrder* FindOrder(uint32_t id);

private:
    TEntity* mSite;
    uint32_t mOrderID;
    bool mHeld = false;
    int32_t mAssignedMinions = 0;
    int32_t mRefs = 1;
};
