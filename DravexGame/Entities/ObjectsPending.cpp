#include "DravexGame/Entities/ObjectsPending.h"

#include <map>
#include <memory>

namespace {

struct TPendingOrders {
    std::map<uint32_t, std::unique_ptr<TPendingOrder>> mLive;
    int32_t mCreated[PendingOrderKindCount] = {};
    uint32_t mNextID = 1;
};

TPendingOrders& Orders() {
    static TPendingOrders orders;
    return orders;
}

} // namespace

bool CastSightRayPending(const TVector3&, const TVector3&, float, TVector3*) { return false; }

TPowerSupplyPending& GetPowerSupplyPending() {
    static TPowerSupplyPending supply;
    return supply;
}

TPendingOrder* CreatePendingOrder(TPendingOrderKind kind, TEntity* target, int32_t slot) {
    TPendingOrders& orders = Orders();
    ++orders.mCreated[kind];
    uint32_t id = orders.mNextID++;
    auto order = std::make_unique<TPendingOrder>(TPendingOrder{kind, target, slot, id});
    TPendingOrder* result = order.get();
    orders.mLive[id] = std::move(order);
    return result;
}

void CancelPendingOrder(TPendingOrder* order) {
    if (order) Orders().mLive.erase(order->mOrderID);
}

TPendingOrder* FindPendingOrder(uint32_t orderID) {
    auto found = Orders().mLive.find(orderID);
    return found == Orders().mLive.end() ? nullptr : found->second.get();
}

int32_t CountPendingOrdersCreated(TPendingOrderKind kind) { return Orders().mCreated[kind]; }

bool GetTrainingPairPending(TEntity*, uint32_t&, int32_t&) { return false; }

bool IsHotspotTileUsablePending(const TEntity*, uint32_t hotspotName, bool) { return hotspotName != 0; }

bool IsHotspotReachableFromPending(const TEntity* object, uint32_t hotspotName, TEntity*) {
    return IsHotspotTileUsablePending(object, hotspotName, true);
}

bool IsDepotReachableFromHotspotPending(const TEntity*, uint32_t) { return true; }

TWorldDominationPending& GetWorldDominationPending() {
    static TWorldDominationPending manager;
    return manager;
}

bool RoomHasNoOpenFloorPending(const TVector3&) { return false; }

int32_t RoomTypeFromNamePending(const char*) { return 30; }
