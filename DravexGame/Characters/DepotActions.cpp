#include "DravexGame/Characters/DepotActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/Depot.h"

void TCEntityActionDepot::VisitFields(TActionFieldVisitor& v) {
    v.Entity("DepotEntity", mDepot);
    v.UInt("DepotState", mDepotState);
}

TString TCEntityActionDepot::GetDebugString() const {
    return TString(mDepotState > kInside ? "ExitDepot" : "EnterDepot");
}

void TCEntityActionDepot::Stop() {
    if (mOwner) mOwner->MarkAddedToGame();
}

bool TCEntityActionDepot::Update() {
    auto* depot = dynamic_cast<TEntDepot*>(mDepot.Get());
    if (!mOwner || !depot) return true;
    switch (mDepotState) {
    case kApproach:
        mOwner->QueueActionNext(new TCEntityActionDepot(depot, kGoIn), mEntityActionState);
        mOwner->QueueActionNext(new TCEntityActionMoveTo(depot->GetEntryPoint(), 0.0f), 0);
        return true;
    case kGoIn:
        if (!mOwner->IsWithinRadius2D(depot->GetEntryPoint(), 0.01f)) {
            mDepotState = kApproach;
            return false;
        }
        mOwner->MarkRemovedFromGame();
        mOwner->QueueActionNext(new TCEntityActionDepot(depot, kInside), 2);
        mOwner->QueueActionNext(new TCEntityActionMoveToScriptedWaypoint(depot->GetInsidePoint()), 1);
        return true;
    case kInside:
        if (dynamic_cast<TEntMinion*>(mOwner)) mOwner->MarkAddedToGame();
        return true;
    case kLeave:
        mOwner->MarkRemovedFromGame();
        mOwner->QueueActionNext(new TCEntityActionDepot(depot, kOutside), 2);
        mOwner->QueueActionNext(new TCEntityActionMoveToScriptedWaypoint(depot->GetExitPoint()), 1);
        return true;
    case kOutside: mOwner->MarkAddedToGame(); return true;
    default: return true;
    }
}

// Holding cells have no door of their own yet: the door counts as open once
// the cell plays no animation.
void TCEntityActionOpenDoor::Start() {}

bool TCEntityActionOpenDoor::Update() {
    TEntity* cell = mCell.Get();
    return !cell || cell->AreAllAnimationsFinished();
}
