// The purchase that the build object and large scenery orders share: money
// from a strong room to the depot nearest the object, and the crate the
// depot hands over picked up for delivery.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MoneyActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

namespace {

// The first free item of the type on its way to the object; busy when an
// item of it is carried by a minion that works for another order than the
// given one (items carried for the given order are passed over).
struct TDestinedItem {
    TEntItem* mItem = nullptr;
    bool mBusy = false;
};

// The first matching item in table order that is free or blocked settles the result, so a free
// item listed after a blocked one is not found. With a null order, being carried by any minion
// makes the item busy. An item whose carrier is not a minion is passed over.
TDestinedItem FindDestinedItem(int32_t itemType, uint32_t objectID, const TMinionOrder* order) {
    TDestinedItem found;
    TEntItem::GetItemTable().ForEach([&](TEntItem* item) {
        // The walk goes on over the rest of the table, so once a result is settled this test makes
        // the remaining calls do nothing.
        if (found.mItem || found.mBusy || !item->IsActive() || item->GetItemType() != itemType ||
            item->GetEarmarkedForEntityID() != objectID)
            return;
        TEntity* carrier = item->GetCarrier();
        if (!carrier) {
            found.mItem = item;
            return;
        }
        auto* minion = dynamic_cast<TEntMinion*>(carrier);
        if (minion && (!order || minion->GetOrder() != order)) found.mBusy = true;
    });
    return found;
}

bool Connected(const TVector3& a, const TVector3& b, int accessLevel) {
    return GetWorldGrid().ArePositionsConnected(a, b, accessLevel);
}

// A minion takes a free item it can reach; one it cannot reach loses its
// destination so that it no longer holds the purchase up.
void PickUpOrRelease(TEntMinion* minion, TEntItem* item) {
    // A minion without a standing tile counts as unable to reach the item, so the item is released
    // in that case too.
    TGridTile* tile = FindStandingTile(minion);
    if (tile && Connected(tile->mCentre, item->GetPosition(), minion->GetAccessLevel()))
        minion->QueueAction(new TCEntityActionPickUpItem(item, false), 0);
    else
        item->SetEarmarkedForEntityID(0);
}

// What the depot sells for the object: the object's own description, or a
// room's mud gun.
uint32_t DescriptionToBuy(const TEntity* object) {
    const TEntityDescription* description = object->GetDescription();
    if (!description) return 0;
    if (description->IsOfType(ET_Room)) return GetDefaultItemDescription(ItemMudGun);
    return description->GetDescriptionID();
}

} // namespace

// Finds where the next leg of the purchase starts, looking from the far end of the chain back: a
// crate already bought, then a briefcase on its way, then a strong room. Nothing is queued or
// booked here. The position may have been written even when the result is false, so use it only on
// success.
bool TPurchaseOrder::FindPurchaseSource(TEntMinion* minion, TVector3& position) {
    if (!mPurchaseDestination) return false;
    uint32_t objectID = mPurchaseDestination->GetEntityID();
    TEntDepot* depot = nullptr;
    TDestinedItem crate = FindDestinedItem(mCrateItemType, objectID, nullptr);
    if (crate.mBusy) return false;
    if (crate.mItem) {
        position = crate.mItem->GetPosition();
        auto* piece = dynamic_cast<TEntScenery*>(mPurchaseDestination);
        if (mCrateItemType == ItemObjectCrate && piece && !piece->ClearBuildArea(true)) {
            WarnAreaBlocked();
            return false;
        }
    } else {
        depot = FindNearestDepot(mPurchaseDestination->GetPosition());
        if (!depot) return false;
        TDestinedItem briefcase = FindDestinedItem(ItemBriefcase, objectID, nullptr);
        if (briefcase.mBusy) return false;
        if (briefcase.mItem) {
            // For a briefcase lying in a depot the entry point stands in for its position, and the
            // connection tests below then run against that point.
            auto* lyingAt = dynamic_cast<TEntDepot*>(GetWorldGrid().GetDepotAt(briefcase.mItem));
            position = lyingAt ? lyingAt->GetEntryPoint() : briefcase.mItem->GetPosition();
        } else {
            // A trip carries at most mMoneyPerTrip: with 1000 per trip, a cost of 400 asks for 400
            // and a cost of 2500 asks for 1000. The cash test is skipped when the object has no
            // player.
            int32_t money = std::min(mMoneyPerTrip, mPurchaseCost);
            TPlayer* player = mPurchaseDestination->GetPlayer();
            if (player && player->GetCash() < money) {
                player->NotifyOutOfCash(mPurchaseDestination);
                return false;
            }
            if (!FindStrongRoomForWithdrawal(money, &depot->GetEntryPoint(), 1, &position)) return false;
        }
    }
    // Without a minion the question is whether the purchase can be done at all, so just the tests
    // at access level 1 below apply.
    if (minion) {
        TGridTile* tile = FindStandingTile(minion);
        if (!tile || !Connected(tile->mCentre, position, minion->GetAccessLevel())) return false;
    }
    TGridTile* access = GetAccessTileNear(mPurchaseDestination, position, 1);
    if (!access || !Connected(access->mCentre, position, 1)) return false;
    // The depot is null when a crate was found, as the money leg is then over and only the way to
    // the object matters.
    return !depot || Connected(position, depot->GetEntryPoint(), 1);
}

// Adds up the money in briefcases meant for the object, carried or lying, and the amounts that
// assigned minions still have queued to fetch. DoPurchaseStep subtracts the sum so that the same
// part of the cost is not fetched twice.
int32_t TPurchaseOrder::GetMoneyInTransit() const {
    if (!mPurchaseDestination) return 0;
    uint32_t objectID = mPurchaseDestination->GetEntityID();
    int32_t money = 0;
    TEntBriefcase::GetBriefcaseTable().ForEach([&](TEntBriefcase* briefcase) {
        if (briefcase->IsActive() && briefcase->GetEarmarkedForEntityID() == objectID) money += briefcase->GetMoney();
    });
    for (TEntMinion* minion : mAssignedMinions) {
        auto* fetch = dynamic_cast<TCEntityActionGetMoneyFromStrongRoom*>(
            minion->FindActionOfType(kActionGetMoneyFromStrongRoom));
        if (fetch) money += fetch->GetMoneyToTake();
    }
    return money;
}

// Gives the minion its next action and returns false, or returns true when there is nothing for it
// to do. The tests run from the last stage to the first, so a crate or briefcase that already
// exists is used before new money is withdrawn. Holding the crate queues nothing and moves
// mPurchaseState to 1.
bool TPurchaseOrder::DoPurchaseStep(TEntMinion* minion) {
    if (!mPurchaseDestination) return true;
    if (minion->FindInventoryItem(mCrateItemType)) {
        mPurchaseState = 1;
        return false;
    }
    uint32_t objectID = mPurchaseDestination->GetEntityID();
    const TTime wait = TTime::MakeSecondsFromInt(2);
    // No order is passed, so a crate carried by a minion of this very order counts as busy too.
    TDestinedItem crate = FindDestinedItem(mCrateItemType, objectID, nullptr);
    if (crate.mItem) {
        PickUpOrRelease(minion, crate.mItem);
        return false;
    }
    // A large scenery crate being carried does not hold the others up: they go on to the money
    // steps below.
    if (crate.mBusy && mCrateItemType != ItemLargeSceneryCrate) {
        minion->QueueAction(new TCEntityActionWait(wait), 0);
        return false;
    }
    TEntDepot* depot = FindNearestDepot(mPurchaseDestination->GetPosition());
    if (!depot) return true;
    if (minion->FindInventoryItem(ItemBriefcase)) {
        minion->QueueAction(new TCEntityActionAddMoneyToPurchase(DescriptionToBuy(mPurchaseDestination), depot), 0);
        return false;
    }
    // Passing this order skips briefcases its own minions carry, so several of them can bring
    // money at the same time.
    TDestinedItem briefcase = FindDestinedItem(ItemBriefcase, objectID, this);
    if (briefcase.mItem) {
        PickUpOrRelease(minion, briefcase.mItem);
        return false;
    }
    if (briefcase.mBusy) {
        minion->QueueAction(new TCEntityActionWait(wait), 0);
        return false;
    }
    int32_t unpaid = GetOutstandingCost();
    // The division rounds up to the number of trips: with 2500 unpaid and 1000 per trip, 2499 /
    // 1000 + 1 gives 3, so with four minions assigned the one asking is let go. mMoneyPerTrip must
    // not be zero.
    if (int32_t(mAssignedMinions.size()) > (unpaid - 1) / mMoneyPerTrip + 1) return true;
    // Continuing with 2500 unpaid, 2000 in transit leaves 500, and the trip below fetches 500
    // rather than a full 1000.
    unpaid -= GetMoneyInTransit();
    if (unpaid <= 0) return true;
    int32_t trip = std::min(unpaid, mMoneyPerTrip);
    TEntStrongRoom* room =
        FindStrongRoomForWithdrawal(trip, &mPurchaseDestination->GetPosition(), minion->GetAccessLevel(), nullptr);
    // The search from the object's own position found no room, so it is repeated from the tile the
    // object is accessed from.
    if (!room) {
        TGridTile* access = GetAccessTileNear(mPurchaseDestination, minion->GetPosition(), minion->GetAccessLevel());
        if (access) room = FindStrongRoomForWithdrawal(trip, &access->mCentre, minion->GetAccessLevel(), nullptr);
    }
    if (!room) {
        // Of the exits that return true, this is the one that sets a delay, as no strong room
        // could supply the trip.
        mFailDelay = TTime::MakeSecondsFromInt(30);
        return true;
    }
    minion->QueueAction(new TCEntityActionGetMoneyFromStrongRoom(room, trip, objectID), 0);
    return false;
}
