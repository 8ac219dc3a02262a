/*
 * Carries a bought object from purchase to unpacked crate, one step per call of Process. The step
 * is kept in mPurchaseState: the purchase base handles state 0, then WalkToBuildPoint and Unpack
 * move it on to 2 and 3. The build point, the wait record and the fail flag are shared between
 * those steps and saved with the order. After a load the object is known by its ID until PostLoad
 * looks it up.
 */
#include "DravexGame/AI/Minion/Orders/BuildObjectOrder.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/MoveObjectState.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

TBuildObjectOrder::TBuildObjectOrder(TEntObject* object) : TPurchaseOrder(object), mBuildObject(object) {}

TEntity* TBuildObjectOrder::GetTargetEntity() const { return mBuildObject; }

// An order that already has a minion keeps its priority without asking about money or the
// footprint again, so work under way isn't dropped when either changes. The object the player is
// moving has no priority until it is put down.
int32_t TBuildObjectOrder::GetPriority() {
    if (!mAssignedMinions.empty()) return 560;
    if (!mBuildObject || GetTopMoveObjectStateObject() == mBuildObject) return kPriorityNone;
    if (IsFootprintRestricted(mBuildObject)) return kPriorityNone;
    return IsPurchasePossible() ? 560 : kPriorityNone;
}

float TBuildObjectOrder::GetSuitability(TEntMinion* minion) {
    if (!IsMinionOfType(minion, {0, 2})) return -1.0f;
    return TPurchaseOrder::GetSuitability(minion);
}

bool TBuildObjectOrder::Process(TEntMinion* minion) {
    // True ends the minion's part in the order. State 3 has no case below, so the pass after the
    // unpacking was queued ends here by the default.
    if (mFailAfterCurrentActions) return true;
    if (!mBuildObject) return true;
    // The minion that holds the object's crate is the one the order needs,
    // whatever the money count says.
    bool hasCrate = minion->FindInventoryItem(mCrateItemType) != nullptr;
    if (!hasCrate && int32_t(mAssignedMinions.size()) > GetRequiredMinions()) return true;
    switch (mPurchaseState) {
    case 0: return DoPurchaseStep(minion);
    case 1: return WalkToBuildPoint(minion);
    case 2: return Unpack(minion);
    default: return true;
    }
}

bool TBuildObjectOrder::WalkToBuildPoint(TEntMinion* minion) {
    if (!QueueWalkBesideObject(minion, mBuildObject, mCrateItemType, mBuildPoint)) return true;
    TracewellDebugPrintf("Build object order: minion %u carries the crate to object %u\n",
                         unsigned(minion->GetEntityID()), unsigned(mBuildObject->GetEntityID()));
    mPurchaseState = 2;
    // A wait left from an earlier attempt is dropped, so the unpack step starts its own timing at
    // the build point.
    mWait.mWaiting = false;
    return false;
}

bool TBuildObjectOrder::Unpack(TEntMinion* minion) {
    TUnpackStep step =
        StepUnpackCrate(minion, mBuildObject, ItemObjectCrate, mBuildPoint, mWait, mFailAfterCurrentActions);
    if (step == kUnpackQueued) mPurchaseState = 3;
    return step == kUnpackLeave;
}

void TBuildObjectOrder::OnMinionUnassigned(TEntMinion* minion) {
    // Back to its waiting status, the object replaces (cancels) this order;
    // an order its object has let go of (cancelled) leaves the status alone.
    AddRef();
    if (HeldByObject(this, mBuildObject) && mBuildObject->GetStatus() == 4) mBuildObject->SetStatus(8);
    // Left set, the flag would make Process turn away the next minion on its first pass.
    mFailAfterCurrentActions = false;
    TPurchaseOrder::OnMinionUnassigned(minion);
    // This may be the last reference once the object has let go of the order, so no member may be
    // touched after it.
    Release();
}

TError TBuildObjectOrder::Save(TAsciiOutFilter& out) {
    TError result = TPurchaseOrder::Save(out);
    if (mBuildObject) mBuildObject->WriteIDKey(out, "BuildObject");
    WriteRecordVector(out, "BuildPoint", mBuildPoint);
    out.SPrintf("FailAfterCurrentActions=%s\n", mFailAfterCurrentActions ? "true" : "false");
    mWait.Save(out, false);
    return result;
}

TError TBuildObjectOrder::Load(TAsciiInFilter& filter) {
    TError result = TPurchaseOrder::Load(filter);
    for (;;) {
        // The position in this list is the key number. The last three belong to the wait record,
        // which counts from 0: "TimeWaitStarted" is key 4 here and reaches mWait as 1.
        int key = MatchKeyword(&filter, 6, "BuildObject", "BuildPoint", "FailAfterCurrentActions",
                               "WaitingForBuildAreaToClear", "TimeWaitStarted", "WaitStarted");
        if (key < 0) break;
        if (key == 0) mBuildObjectID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordVector(&mBuildPoint);
        if (key == 2) mFailAfterCurrentActions = ReadRecordBool();
        if (key >= 3) mWait.Read(key - 3);
    }
    return result;
}

TError TBuildObjectOrder::PostLoad() {
    TError result = TPurchaseOrder::PostLoad();
    // An ID that finds no entity, or one of another class, leaves the object null; GetPriority and
    // Process both handle that.
    if (mBuildObjectID) mBuildObject = dynamic_cast<TEntObject*>(FindEntity(mBuildObjectID));
    mBuildObjectID = 0;
    return result;
}
