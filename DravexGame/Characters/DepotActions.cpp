#include "DravexGame/Characters/DepotActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/HoldingCell.h"

#include <algorithm>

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
    if (!mOwner) return true;
    // Coming back into the game needs no depot: one destroyed meanwhile (or
    // gone from a saved game) must not keep the character out for good.
    if (mDepotState == kOutside || (mDepotState == kInside && !depot)) {
        mOwner->MarkAddedToGame();
        return true;
    }
    if (!depot) return true;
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
    default: return true;
    }
}

namespace {
// A cell's door opens in six steps, each with its own opening animation.
constexpr int kCellDoorStates = 6;
} // namespace

void TCEntityActionOpenDoor::Start() {
    if (auto* cell = dynamic_cast<TEntHoldingCell*>(mCell.Get())) cell->OpenDoor();
}

// The door is open once one of the opening animations has reached its end.
// A cell that plays none of them (no model, or a model without them) would
// keep the owner waiting for ever: its door counts as open.
bool TCEntityActionOpenDoor::Update() {
    auto* cell = dynamic_cast<TEntHoldingCell*>(mCell.Get());
    if (!cell || cell->IsDoorOpen()) return true;
    const uint32_t* opening = TEntHoldingCell::OpenDoorAnimations();
    return std::none_of(opening, opening + kCellDoorStates,
                        [cell](uint32_t id) { return cell->IsAnimationPlaying(id); });
}
