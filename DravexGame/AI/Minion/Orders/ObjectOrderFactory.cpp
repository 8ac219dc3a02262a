/*
 * Creates the orders that belong to objects and hands out handles by which their holders can
 * cancel them. With an order manager, a handle refers to a real order and keeps a reference on it;
 * when no order can be made, it is only a numbered token. Both kinds sit in one shared table that
 * owns the handles, so callers get plain pointers that stay valid until CancelObjectOrder. Loading
 * goes through FindObjectOrder, which gives each order ID to one holder at most.
 */
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/BuildLargeSceneryOrder.h"
#include "DravexGame/AI/Minion/Orders/BuildObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/DeleteObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectInteractionOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectMaintenanceOrder.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/System/KeywordReader.h"

#include <algorithm>
#include <map>
#include <memory>

// Gives null without a manager, for an unknown kind, or when the target is not of the class the
// kind needs. The slot index matters only for interaction and training. No reference is added
// here; HoldRealOrder does that.
TMinionOrder* CreateObjectOrder(int32_t kind, TEntity* target, int32_t slotIndex) {
    if (!GetMinionOrderManager()) return nullptr;
    if (kind == OrderBuildLargeScenery) {
        auto* scenery = dynamic_cast<TEntLargeScenery*>(target);
        return scenery ? new TBuildLargeSceneryOrder(scenery) : nullptr;
    }
    auto* object = dynamic_cast<TEntObject*>(target);
    if (!object) return nullptr;
    switch (kind) {
    case OrderBuildObject: return new TBuildObjectOrder(object);
    case OrderMoveObject: return new TMoveObjectOrder(object);
    case OrderDeleteObject: return new TDeleteObjectOrder(object);
    case OrderObjectMaintenance: return new TObjectMaintenanceOrder(object);
    case OrderObjectInteraction: return new TObjectInteractionOrder(object, slotIndex);
    case OrderTraining: return new TTrainingOrder(object, slotIndex);
    default: return nullptr;
    }
}

// The reverse of CreateObjectOrder: the numbers are the GetOrderType values of the order classes,
// such as 31 for maintenance. A null order and a type not listed both give -1.
int32_t ObjectOrderKindOf(const TMinionOrder* order) {
    switch (order ? order->GetOrderType() : -1) {
    case 1: return OrderBuildLargeScenery;
    case 2: return OrderBuildObject;
    case 10: return OrderMoveObject;
    case 5: return OrderDeleteObject;
    case 31: return OrderObjectMaintenance;
    case 11: return OrderObjectInteraction;
    case 64: return OrderTraining;
    default: return -1;
    }
}

namespace {

struct TObjectOrders {
    // Handles without a real order, under IDs from mNextID or from a loaded file.
    std::map<uint32_t, std::unique_ptr<TObjectOrderHandle>> mLive;
    std::map<uint32_t, std::unique_ptr<TObjectOrderHandle>> mReal; // by the real order's ID
    uint32_t mNextID = 1;
};

TObjectOrders& Orders() {
    static TObjectOrders orders;
    return orders;
}

} // namespace

namespace {

TObjectOrderHandle* HoldRealOrder(TObjectOrderKind kind, TEntity* target, int32_t slot, TMinionOrder* order) {
    // This reference belongs to the handle and is given back in CancelObjectOrder.
    order->AddRef();
    uint32_t id = uint32_t(order->GetOrderID());
    auto token = std::make_unique<TObjectOrderHandle>(TObjectOrderHandle{kind, target, slot, id, order});
    TObjectOrderHandle* result = token.get();
    Orders().mReal[id] = std::move(token);
    return result;
}

// Without an order manager a loaded object's order is a counted-only token
// again, under the ID its file gave, so that the level saves as it was read.
TObjectOrderHandle* KeepCountedOnlyToken(uint32_t orderID) {
    if (orderID == 0) return nullptr;
    TObjectOrders& orders = Orders();
    auto token =
        std::make_unique<TObjectOrderHandle>(TObjectOrderHandle{ObjectOrderKindCount, nullptr, -1, orderID, nullptr});
    TObjectOrderHandle* result = token.get();
    orders.mLive[orderID] = std::move(token);
    // New IDs must stay above loaded ones: with 3 next, loading ID 7 moves it to 8, and loading 4
    // after that leaves it at 8.
    orders.mNextID = std::max(orders.mNextID, orderID + 1);
    return result;
}

// The token of an order: the real one when made, else counted only.
TObjectOrderHandle* HoldOrder(TObjectOrderKind kind, TEntity* target, int32_t slot, TMinionOrder* made) {
    TObjectOrders& orders = Orders();
    if (made) return HoldRealOrder(kind, target, slot, made);
    uint32_t id = orders.mNextID++;
    auto order = std::make_unique<TObjectOrderHandle>(TObjectOrderHandle{kind, target, slot, id, nullptr});
    TObjectOrderHandle* result = order.get();
    orders.mLive[id] = std::move(order);
    return result;
}

} // namespace

// Returns a handle even when no order could be made; its mOrder is then null.
TObjectOrderHandle* RequestObjectOrder(TObjectOrderKind kind, TEntity* target, int32_t slot) {
    return HoldOrder(kind, target, slot, CreateObjectOrder(kind, target, slot));
}

void CancelObjectOrder(TObjectOrderHandle* order) {
    if (!order) return;
    if (!order->mOrder) {
        Orders().mLive.erase(order->mOrderID);
        return;
    }
    // Erasing frees the handle, so the order pointer is copied first. The entry goes before Cancel
    // runs, so the order no longer counts as held during it, and the handle's reference is
    // released last to keep the order alive until then.
    TMinionOrder* real = order->mOrder;
    Orders().mReal.erase(order->mOrderID);
    real->Cancel();
    real->Release();
}

TObjectOrderHandle* FindObjectOrder(uint32_t orderID) {
    TObjectOrders& orders = Orders();
    // A handle has one holder, the one that cancels it: a second record
    // naming the same order would cancel what the first already freed.
    if (orders.mLive.count(orderID) || orders.mReal.count(orderID)) {
        ReportKeywordError("order %u is held by another record already; this one is read without it",
                           unsigned(orderID));
        return nullptr;
    }
    // A loaded object finds its order among the level's loaded orders.
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return KeepCountedOnlyToken(orderID);
    TMinionOrder* order = manager->FindOrder(int32_t(orderID));
    // An order that was not found gives -1 just like one of a foreign type, so the null case ends
    // here too.
    int32_t kind = ObjectOrderKindOf(order);
    if (kind < 0) return nullptr;
    order->AddRef();
    // The record names only the order, so target and slot stay unset (null and -1) in a loaded
    // handle.
    auto token =
        std::make_unique<TObjectOrderHandle>(TObjectOrderHandle{TObjectOrderKind(kind), nullptr, -1, orderID, order});
    TObjectOrderHandle* result = token.get();
    orders.mReal[orderID] = std::move(token);
    return result;
}

bool IsObjectOrderHeld(const TMinionOrder* order) {
    if (!order) return false;
    auto found = Orders().mReal.find(uint32_t(order->GetOrderID()));
    // The pointer is compared as well as the ID, so another order under the same number does not
    // count as held. Tokens without a real order are not searched.
    return found != Orders().mReal.end() && found->second->mOrder == order;
}
