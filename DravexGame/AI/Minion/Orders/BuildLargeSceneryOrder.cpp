/*
 * Supplies a large structure with crates, using the purchase base to get each crate and its own
 * steps to carry it there and use it. Process is a chain of checks that runs anew on each call: no
 * crate means a purchase step, too far away means a walk, and at the approach tile DeliverCrate
 * takes over. The minions share one order, and with it the wait for the area to clear and the fail
 * flag. Save writes the structure as an ID, which Load keeps until PostLoad can look it up.
 */
#include "DravexGame/AI/Minion/Orders/BuildLargeSceneryOrder.h"

#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

TBuildLargeSceneryOrder::TBuildLargeSceneryOrder(TEntLargeScenery* scenery)
    : TPurchaseOrder(scenery), mBuildLargeScenery(scenery) {}

TEntity* TBuildLargeSceneryOrder::GetTargetEntity() const { return mBuildLargeScenery; }

int32_t TBuildLargeSceneryOrder::GetPriority() {
    // Minions already at work keep the order alive even when no further purchase is possible,
    // since they may have their crates by now.
    if (!mAssignedMinions.empty()) return 560;
    if (!mBuildLargeScenery) return kPriorityNone;
    return IsPurchasePossible() ? 560 : kPriorityNone;
}

float TBuildLargeSceneryOrder::GetSuitability(TEntMinion* minion) {
    if (!IsMinionOfType(minion, {0, 2})) return -1.0f;
    return TPurchaseOrder::GetSuitability(minion);
}

int32_t TBuildLargeSceneryOrder::GetRequiredMinions() {
    if (!mBuildLargeScenery) return 1;
    // With 5 crates required and 2 delivered, 3 minions are wanted. The lower limit of 1 holds
    // even when none are missing.
    return std::max(1, mBuildLargeScenery->GetNumCratesRequired() - mBuildLargeScenery->GetNumCratesDelivered());
}

bool TBuildLargeSceneryOrder::Process(TEntMinion* minion) {
    if (mFailAfterCurrentActions) {
        // Each minion leaves in turn while the flag is set, and the last one clears it, so that
        // the order can be taken up afresh.
        if (mAssignedMinions.size() == 1) mFailAfterCurrentActions = false;
        return true;
    }
    if (!mBuildLargeScenery) return true;
    // Each delivery lowers the need: with 3 minions and 2 crates missing, the minion processed now
    // leaves and the other two fit.
    if (int32_t(mAssignedMinions.size()) > GetRequiredMinions()) return true;
    // Undoes the lock that DeliverCrate set for the use of the crate and the step back.
    minion->SetOrderLocked(false);
    // Without a crate the minion fetches money, pays at the depot and takes
    // the crate there.
    if (!minion->FindInventoryItem(ItemLargeSceneryCrate)) return DoPurchaseStep(minion);
    TGridTile* approach = mBuildLargeScenery->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel());
    if (!approach) return true;
    if (!IsWithinArrivalRadius(minion->GetPosition(), approach->mCentre)) {
        minion->QueueAction(new TCEntityActionMoveTo(approach->mCentre, 0.0f), 0);
        minion->QueueAction(new TCEntityActionTurnToFace(mBuildLargeScenery->GetPosition()), 0);
        return false;
    }
    // Earlier crates do not wait for the area: with 5 required, the wait applies once 4 are
    // delivered.
    bool lastCrate = mBuildLargeScenery->GetNumCratesRequired() - mBuildLargeScenery->GetNumCratesDelivered() == 1;
    if (lastCrate && !mBuildLargeScenery->ClearBuildArea(false)) {
        // Giving up only sets the flag; the minions leave on their next Process call, through the
        // check at the top.
        if (mWait.GiveUp(minion)) mFailAfterCurrentActions = true;
        return false;
    }
    return DeliverCrate(minion, approach);
}

// Claims the footprint (status 4), steps onto the footprint tile beside the
// approach tile, uses the crate there and steps back.
bool TBuildLargeSceneryOrder::DeliverCrate(TEntMinion* minion, TGridTile* approach) {
    mWait.mWaiting = false;
    mBuildLargeScenery->ReserveBuildArea();
    GetWorldGrid().NotifyCharactersOnTiles(mBuildLargeScenery->GetCoveredTiles());
    mBuildLargeScenery->SetStatus(4);
    const std::vector<TGridTile*>& used = mBuildLargeScenery->GetUsedTiles();
    TGridTile* footprint = nullptr;
    // Only the four side neighbours count, and the first one inside the footprint is taken. If
    // there is none, the crate is used from the approach tile.
    for (int side = 0; side < 4; ++side) {
        TGridTile* next = GetSideNeighbour(approach, side);
        if (next && std::find(used.begin(), used.end(), next) != used.end()) {
            footprint = next;
            break;
        }
    }
    TEntItem* crate = minion->FindInventoryItem(ItemLargeSceneryCrate);
    if (footprint) minion->QueueAction(new TCEntityActionMoveNoChecks(footprint->mCentre, 0.0f), 0);
    // Set before the crate is used and held until Process next gets past its early checks.
    minion->SetOrderLocked(true);
    minion->QueueAction(new TCEntityActionUseItem(crate, mBuildLargeScenery), 0);
    minion->QueueAction(new TCEntityActionMoveNoChecks(approach->mCentre, 0.0f), 0);
    return false;
}

void TBuildLargeSceneryOrder::OnMinionUnassigned(TEntMinion* minion) {
    // The calls below may drop the last reference to this order, so it holds one on itself until
    // the end.
    AddRef();
    // Only while the scenery still holds this order: a scenery that cancels
    // it (a new status, or its destruction) would otherwise be put back to
    // waiting and make itself a new order.
    if (mBuildLargeScenery && mBuildLargeScenery->GetBuildOrder() == this && mBuildLargeScenery->GetStatus() == 4 &&
        mBuildLargeScenery->GetNumCratesDelivered() == 0)
        mBuildLargeScenery->SetStatus(8);
    TPurchaseOrder::OnMinionUnassigned(minion);
    Release();
}

TError TBuildLargeSceneryOrder::Save(TAsciiOutFilter& out) {
    TError result = TPurchaseOrder::Save(out);
    if (mBuildLargeScenery) mBuildLargeScenery->WriteIDKey(out, "BuildLargeScenery");
    out.SPrintf("FailAfterCurrentActions=%s\n", mFailAfterCurrentActions ? "true" : "false");
    mWait.Save(out, false);
    return result;
}

TError TBuildLargeSceneryOrder::Load(TAsciiInFilter& filter) {
    TError result = TPurchaseOrder::Load(filter);
    for (;;) {
        // Keys 2 to 4 belong to the wait record, which counts its own from 0, so "TimeWaitStarted"
        // (3) is passed on as 1. Adding a key before them means changing that offset.
        int key = MatchKeyword(&filter, 5, "BuildLargeScenery", "FailAfterCurrentActions", "WaitingForBuildAreaToClear",
                               "TimeWaitStarted", "WaitStarted");
        if (key < 0) break;
        if (key == 0) mBuildLargeSceneryID = ReadRecordUnsigned();
        if (key == 1) mFailAfterCurrentActions = ReadRecordBool();
        if (key >= 2) mWait.Read(key - 2);
    }
    return result;
}

TError TBuildLargeSceneryOrder::PostLoad() {
    TError result = TPurchaseOrder::PostLoad();
    // An ID that names no entity, or one of another kind, leaves the pointer null, and Process
    // then ends the order. An ID of 0 means that none was read.
    if (mBuildLargeSceneryID) mBuildLargeScenery = dynamic_cast<TEntLargeScenery*>(FindEntity(mBuildLargeSceneryID));
    mBuildLargeSceneryID = 0;
    return result;
}
