/*
 * Hands out tokens for the orders that objects ask of minions and owns them until they are
 * cancelled. CreatePendingOrder and AdoptPendingOrder both go through HoldOrder, which files a
 * token under a real order's ID in mReal or, with no order made, under a number of its own in
 * mLive. FindPendingOrder looks in both and then turns to the order manager for loaded orders.
 * CancelPendingOrder destroys the token, so a caller must drop its pointer then.
 */
#include "DravexGame/Entities/ObjectsPending.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

struct TPendingOrders {
    std::map<uint32_t, std::unique_ptr<TPendingOrder>> mLive;
    std::map<uint32_t, std::unique_ptr<TPendingOrder>> mReal; // by the real order's ID
    int32_t mCreated[PendingOrderKindCount] = {};
    // IDs start at 1 because KeepCountedOnlyToken reads 0 as no order.
    uint32_t mNextID = 1;
};

TPendingOrders& Orders() {
    static TPendingOrders orders;
    return orders;
}

} // namespace

bool CastSightRayPending(const TVector3&, const TVector3&, float, TVector3*) { return false; }

namespace {

TPendingOrder* HoldRealOrder(TPendingOrderKind kind, TEntity* target, int32_t slot, TMinionOrder* order) {
    order->AddRef();
    uint32_t id = uint32_t(order->GetOrderID());
    auto token = std::make_unique<TPendingOrder>(TPendingOrder{kind, target, slot, id, order});
    TPendingOrder* result = token.get();
    Orders().mReal[id] = std::move(token);
    return result;
}

// Without an order manager a loaded object's order is a counted-only token
// again, under the ID its file gave, so that the level saves as it was read.
TPendingOrder* KeepCountedOnlyToken(uint32_t orderID) {
    if (orderID == 0) return nullptr;
    TPendingOrders& orders = Orders();
    // The ID alone is known here, so the kind is the end marker, which is no valid index into
    // mCreated.
    auto token = std::make_unique<TPendingOrder>(TPendingOrder{PendingOrderKindCount, nullptr, -1, orderID, nullptr});
    TPendingOrder* result = token.get();
    orders.mLive[orderID] = std::move(token);
    // Keeping ID 12 moves the next new ID to at least 13, so a later token cannot replace this
    // one.
    orders.mNextID = std::max(orders.mNextID, orderID + 1);
    return result;
}

// The token of an order: the real one when made, else counted only.
TPendingOrder* HoldOrder(TPendingOrderKind kind, TEntity* target, int32_t slot, TMinionOrder* made) {
    TPendingOrders& orders = Orders();
    // Loaded orders do not pass here, so the counts cover new requests alone.
    ++orders.mCreated[kind];
    if (made) return HoldRealOrder(kind, target, slot, made);
    uint32_t id = orders.mNextID++;
    auto order = std::make_unique<TPendingOrder>(TPendingOrder{kind, target, slot, id, nullptr});
    TPendingOrder* result = order.get();
    orders.mLive[id] = std::move(order);
    return result;
}

} // namespace

TPendingOrder* CreatePendingOrder(TPendingOrderKind kind, TEntity* target, int32_t slot) {
    return HoldOrder(kind, target, slot, CreateObjectOrder(kind, target, slot));
}

TPendingOrder* AdoptPendingOrder(TPendingOrderKind kind, TEntity* target, TMinionOrder* order) {
    return HoldOrder(kind, target, -1, order);
}

void CancelPendingOrder(TPendingOrder* order) {
    if (!order) return;
    if (!order->mOrder) {
        Orders().mLive.erase(order->mOrderID);
        return;
    }
    // The token dies with the erase, so the order is copied out first. Release comes last, as it
    // gives back the reference that the token held.
    TMinionOrder* real = order->mOrder;
    Orders().mReal.erase(order->mOrderID);
    real->Cancel();
    real->Release();
}

TPendingOrder* FindPendingOrder(uint32_t orderID) {
    TPendingOrders& orders = Orders();
    auto found = orders.mLive.find(orderID);
    if (found != orders.mLive.end()) return found->second.get();
    auto real = orders.mReal.find(orderID);
    if (real != orders.mReal.end()) return real->second.get();
    // A loaded object finds its order among the level's loaded orders.
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return KeepCountedOnlyToken(orderID);
    TMinionOrder* order = manager->FindOrder(int32_t(orderID));
    // A negative kind marks an order that no object token stands for, and the caller gets null.
    int32_t kind = ObjectOrderKindOf(order);
    if (kind < 0) return nullptr;
    order->AddRef();
    auto token = std::make_unique<TPendingOrder>(TPendingOrder{TPendingOrderKind(kind), nullptr, -1, orderID, order});
    TPendingOrder* result = token.get();
    orders.mReal[orderID] = std::move(token);
    return result;
}

int32_t CountPendingOrdersCreated(TPendingOrderKind kind) { return Orders().mCreated[kind]; }

TWorldDominationPending& GetWorldDominationPending() {
    static TWorldDominationPending manager;
    return manager;
}
