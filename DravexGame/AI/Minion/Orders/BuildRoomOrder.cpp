/*
 * Drives construction workers through a room site, with the site's build phase choosing the work
 * done on each pass of Process. In phase 0 a worker moves from money to dynamite to planting
 * according to what it carries; later phases detonate, dig and clear the floor plan. The order
 * itself remembers who fetches the one smaller sum, who fires the detonator and whether work is
 * frozen. Those two minion pointers are dropped when their minion is unassigned, and travel
 * through a save as entity IDs that PostLoad resolves.
 */
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"

#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

namespace {

const uint32_t kPlantDynamite = TResource::StrToID("plant_dynamite");
const uint32_t kDetonateDynamite = TResource::StrToID("detonate_dynamite");

// Compared with a squared distance, so the limit is about 2.24 units on the ground.
constexpr float kStandBackDistanceSq = 5.0f;
constexpr float kDigStep = 0.5f;
// Float subtraction may leave a tiny rest, so work at or below this counts as finished.
constexpr float kDigDone = 0.001f;
constexpr float kClearOutStagger = 3.0f;

TTime Seconds(float seconds) { return TTime::MakeSecondsFromFloat(seconds); }

// Turns a loaded ID into a minion and clears the ID. Zero, an unknown ID or an entity that is no
// minion gives null.
TEntMinion* ResolveMinion(uint32_t& id) {
    auto* minion = id ? dynamic_cast<TEntMinion*>(FindEntity(id)) : nullptr;
    id = 0;
    return minion;
}

// The debug log follows the site through the phases the order drives.
void SetPhase(TEntBuildOrder* site, int32_t phase) {
    site->SetBuildPhase(phase);
    TracewellDebugPrintf("Build room order: site %u enters phase %d\n", site->GetEntityID(), phase);
}

void WriteBool(TAsciiOutFilter& out, const char* key, bool value) {
    out.SPrintf("%s=%s\n", key, value ? "true" : "false");
}

} // namespace

TBuildRoomOrder::TBuildRoomOrder(TEntBuildOrder* site) : mSite(site) {}

// --- Priority and suitability ---

int32_t TBuildRoomOrder::GetPriority() {
    if (!mSite || !mSite->HasValidEntryPoint() || mSite->HasInvalidatedEntities() || !mSite->GetOutsideTile() ||
        mSite->IsPaused())
        return kPriorityNone;
    // Workers already assigned keep the order alive; the depot and money tests below decide only
    // whether to start with nobody on it.
    if (!mAssignedMinions.empty()) return kPriority;
    const TVector3& outside = mSite->GetOutsideTile()->mCentre;
    TEntDepot* depot = FindNearestDepot(outside);
    if (!depot || !GetWorldGrid().ArePositionsConnected(outside, depot->GetEntryPoint(), 1)) return kPriorityNone;
    // Past phase 0 there is no more dynamite to buy, so the strong room need not be asked.
    if (mSite->GetBuildPhase() > 0) return kPriority;
    auto* dynamite = dynamic_cast<TEntBuildingBlockDescription*>(GetEntityDescriptions()->Find(kDynamiteDescription));
    // Without a description for the dynamite, the full sum of 5000 stands in for its price.
    int32_t cost = dynamite ? dynamite->GetPurchaseCost() : kFullSum;
    return FindStrongRoomForWithdrawal(cost, &outside, 1, nullptr) ? kPriority : kPriorityNone;
}

// Answers yes or no: 0 for a worker of type 0 that can walk to the outside tile with its own
// access level, -1 for others. Distance plays no part in the value.
float TBuildRoomOrder::GetSuitability(TEntMinion* minion) {
    if (!mSite || !mSite->GetOutsideTile() || !IsMinionOfType(minion, {0})) return -1.0f;
    TGridTile* tile = FindStandingTile(minion);
    if (!tile) return -1.0f;
    bool connected =
        GetWorldGrid().ArePositionsConnected(tile->mCentre, mSite->GetOutsideTile()->mCentre, minion->GetAccessLevel());
    return connected ? 0.0f : -1.0f;
}

int32_t TBuildRoomOrder::GetRequiredMinions() {
    // Zero here also empties the order: Process compares the assigned count with this number, so
    // pausing a site lets its workers go as they are processed.
    if (!mSite || !mSite->HasValidEntryPoint() || mSite->HasInvalidatedEntities() || mSite->IsPaused()) return 0;
    return mSite->GetPersonnelWanted();
}

TGridTile* TBuildRoomOrder::GetTargetTile() const { return mSite ? mSite->GetInsideTile() : nullptr; }

// --- Work ---

bool TBuildRoomOrder::Process(TEntMinion* minion) {
    // With three assigned and two wanted, the first one processed is let go; once it is off the
    // list, 2 > 2 is false and the others stay.
    if (int32_t(mAssignedMinions.size()) > GetRequiredMinions()) return true;
    if (!mSite || mSite->HasInvalidatedEntities() || !mSite->GetOutsideTile()) return true;
    // False keeps the worker on the order with nothing new queued, so work resumes from the same
    // phase after Unfreeze.
    if (mFrozen) return false;
    switch (mSite->GetBuildPhase()) {
    case 0: return ProcessDynamite(minion);
    case 1: return ProcessDetonation(minion);
    case 3: ProcessDigging(minion); return false;
    case 4: ClearOut(); return false;
    // Phases without a case hold their workers idle until the site moves on.
    default: return false;
    }
}

// Works backwards from the goal: plant dynamite in hand, else spend a briefcase in hand, else
// collect something already earmarked for the site, else fetch new money. Each pass queues one
// stage and the next pass sees its result in the inventory, so no separate step counter is kept.
bool TBuildRoomOrder::ProcessDynamite(TEntMinion* minion) {
    if (TEntItem* dynamite = minion->FindInventoryItem(ItemDynamite)) {
        minion->QueueAction(new TCEntityActionMoveTo(mSite->GetOutsideTile()->mCentre, 8.0f), 0);
        if (mSite->GetInsideTile())
            minion->QueueAction(new TCEntityActionTurnToFace(mSite->GetInsideTile()->mCentre), 0);
        minion->QueueAction(new TCEntityActionAnim(kPlantDynamite, 0), 0);
        // Queued last, so the dynamite is used on the site after the walk and the planting
        // animation.
        minion->QueueAction(new TCEntityActionUseItem(dynamite, mSite), 0);
        return false;
    }
    if (minion->FindInventoryItem(ItemBriefcase)) {
        // The smaller sum has now been collected. Marking it as taken keeps FetchMoney from
        // sending another worker for it.
        if (minion == mPartialBriefcaseCarrier) {
            mPartialBriefcaseCarrier = nullptr;
            mPartialBriefcaseAlreadyTaken = true;
        }
        minion->QueueAction(
            new TCEntityActionAddMoneyToPurchase(kDynamiteDescription, FindNearestDepot(minion->GetPosition())), 0);
        return false;
    }
    // Dynamite comes first, as it is one stage further on than money. New money is fetched only
    // when neither is earmarked, otherwise the site would pay twice.
    if (FetchEarmarkedItem(minion, ItemDynamite) || FetchEarmarkedItem(minion, ItemBriefcase)) return false;
    return FetchMoney(minion);
}

bool TBuildRoomOrder::FetchEarmarkedItem(TEntMinion* minion, int32_t itemType) {
    // Items this order's own minions carry are passed over: a free one
    // behind them is still fetched.
    TEntItem* item = nullptr;
    bool carriedByOutsider = false;
    FindEarmarkedItem(itemType, mSite->GetEntityID(), this, item, carriedByOutsider);
    // Somebody outside the order has the item, so the worker waits two seconds and looks again on
    // a later pass instead of fetching a replacement.
    if (carriedByOutsider) {
        minion->QueueAction(new TCEntityActionWait(Seconds(2.0f)), 0);
        return true;
    }
    if (!item) return false;
    TGridTile* tile = FindStandingTile(minion);
    if (!tile || !GetWorldGrid().ArePositionsConnected(tile->mCentre, item->GetPosition(), minion->GetAccessLevel())) {
        // An item the worker can't reach loses its earmark, so it no longer holds up the site.
        // True still ends this pass; the next one can go on to money.
        item->SetEarmarkedForEntityID(0);
        return true;
    }
    minion->QueueAction(new TCEntityActionPickUpItem(item, false), 0);
    auto* briefcase = dynamic_cast<TEntBriefcase*>(item);
    // A briefcase with less than 5000 counts as the partial one, even when picked up from the
    // ground: one holding 2000 closes the partial trip.
    if (briefcase && briefcase->GetMoney() < kFullSum) {
        mPartialBriefcaseCarrier = nullptr;
        mPartialBriefcaseAlreadyTaken = true;
    }
    return true;
}

// Sends the worker to a strong room for 5000, or for the first crate's cost when that differs and
// no partial trip is under way or done. With a first crate cost of 2000, the first worker fetches
// 2000 and the second 5000. Returns true, which ends the worker's part, when no strong room can
// supply the sum.
bool TBuildRoomOrder::FetchMoney(TEntMinion* minion) {
    int32_t sum = kFullSum;
    bool partial =
        mSite->GetFirstCrateCost() != kFullSum && !mPartialBriefcaseCarrier && !mPartialBriefcaseAlreadyTaken;
    if (partial) sum = mSite->GetFirstCrateCost();
    TEntStrongRoom* strongRoom =
        FindStrongRoomForWithdrawal(sum, &minion->GetPosition(), minion->GetAccessLevel(), nullptr);
    if (!strongRoom) {
        mFailDelay = TTime::MakeSecondsFromInt(60);
        TPlayer* owner = mSite->GetPlayer();
        // The player is told about missing cash only if the total is short. With enough cash but
        // no strong room that will do, the order just fails and waits its 60 seconds.
        if (owner && owner->GetCash() < sum) owner->NotifyOutOfCash(mSite);
        return true;
    }
    // Recorded before the walk begins, so a worker processed in the meantime asks for the full
    // sum.
    if (partial) mPartialBriefcaseCarrier = minion;
    TracewellDebugPrintf("Build room order: minion %u fetches %d for site %u\n", minion->GetEntityID(), int(sum),
                         mSite->GetEntityID());
    minion->QueueAction(new TCEntityActionGetMoneyFromStrongRoom(strongRoom, sum, mSite->GetEntityID()), 0);
    return false;
}

// Takes two passes of the same worker: the first nominates it and queues the animation, the next
// one finds it nominated and starts the excavation. Both come after the distance test, so a worker
// standing too near first walks away. Other workers idle while a nominee is at work.
bool TBuildRoomOrder::ProcessDetonation(TEntMinion* minion) {
    const TVector3& outside = mSite->GetOutsideTile()->mCentre;
    const bool tooNear = GroundDistanceSquared(minion->GetPosition(), outside) <= kStandBackDistanceSq;
    // A worker the blast would hurt stands back too, when a walk leads it
    // out of reach; where none does it stays, rather than hold the site.
    if (tooNear || mSite->IsInBlastReach(minion->GetPosition())) {
        TGridTile* walk = mSite->PickTileNearEntrance();
        if (tooNear || (walk && !mSite->IsInBlastReach(walk->mCentre))) {
            minion->QueueAction(new TCEntityActionMoveTo(walk ? walk->mCentre : outside, 0.0f), 0);
            return false;
        }
    }
    if (minion == mNominatedDetonator) {
        // Work comes back only once the detonator's animation has ended.
        mNominatedDetonator = nullptr;
        mSite->StartExcavation();
        TracewellDebugPrintf("Build room order: site %u detonated\n", mSite->GetEntityID());
        return false;
    }
    // A nominee no longer on the order would never come back to finish, so the present worker may
    // take its place.
    if (mNominatedDetonator && !IsAssigned(mNominatedDetonator)) mNominatedDetonator = nullptr;
    if (mNominatedDetonator) return false;
    mNominatedDetonator = minion;
    // The animation holds a detonator in the minion's hand while it plays.
    minion->QueueAction(new TCEntityActionAnim(kDetonateDynamite, 0, kDetonatorDescription), 0);
    return false;
}

// Each pass of a worker on the floor plan takes 0.5 off the work left and then waits half a
// second. With 2.0 left, one worker passes 1.5, 1.0 and 0.5 and reaches 0 on its fourth pass; two
// workers share those passes and need about half the time.
void TBuildRoomOrder::ProcessDigging(TEntMinion* minion) {
    if (mSite->FloorPlanHoldsPosition(minion->GetPosition())) {
        mSite->SetManHoursRequired(mSite->GetManHoursRequired() - kDigStep);
        minion->QueueAction(new TCEntityActionWait(Seconds(0.5f)), 0);
    } else {
        // The normal walk ends at the outside tile; the last stretch onto the floor plan uses the
        // move without checks.
        minion->QueueAction(new TCEntityActionMoveTo(mSite->GetOutsideTile()->mCentre, 0.0f), 0);
        if (mSite->GetInsideTile())
            minion->QueueAction(new TCEntityActionMoveNoChecks(mSite->GetInsideTile()->mCentre, 0.0f), 0);
        // The lock stays on while the worker is inside. ClearOut takes it off once the worker is
        // found off the floor plan.
        minion->SetOrderLocked(true);
    }
    // Tested for workers on their way in as well, so whoever is processed first after the work
    // runs out changes the phase.
    if (mSite->GetManHoursRequired() <= kDigDone) SetPhase(mSite, 4);
}

void TBuildRoomOrder::ClearOut() {
    TGridTile* outside = mSite->GetOutsideTile();
    float delay = 0.0f;
    bool anyOnPlan = false;
    for (TEntMinion* minion : mAssignedMinions) {
        if (mSite->FloorPlanHoldsPosition(minion->GetPosition())) {
            anyOnPlan = true;
            // Each assigned worker's pass runs this loop over all of them, so one already leaving
            // is skipped; otherwise its walk would be queued again and again.
            if (!minion->IsMovingDirectly() && !minion->HasActions()) {
                minion->QueueAction(new TCEntityActionWait(Seconds(delay)), 0);
                minion->QueueAction(new TCEntityActionMoveNoChecks(outside->mCentre, 1.0f), 0);
                TGridTile* free = outside->mArea ? outside->mArea->PickFreeTile(1) : nullptr;
                // Going on to a free tile of the area keeps the outside tile clear for those who
                // follow.
                if (free) minion->QueueAction(new TCEntityActionMoveTo(free->mCentre, 0.0f), 0);
            }
        } else {
            minion->SetOrderLocked(false);
        }
        // Grows for workers already outside too: the third in the list waits 6 seconds even if the
        // second has left.
        delay += kClearOutStagger;
    }
    // An empty list also ends here, as nobody is left on the plan.
    if (!anyOnPlan) SetPhase(mSite, 7);
}

// --- Holding the order ---

void TBuildRoomOrder::Freeze() {
    mFrozen = true;
    // Only the queued actions go; the workers stay assigned, and Process gives them nothing while
    // the flag is set.
    for (TEntMinion* minion : mAssignedMinions) minion->ClearActions(0);
}

void TBuildRoomOrder::ResetPartialBriefcase() {
    mPartialBriefcaseCarrier = nullptr;
    mPartialBriefcaseAlreadyTaken = false;
}

void TBuildRoomOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    PostGameEvent(TGameEvent(EVENT_MINION_ASSIGNED_ROOMBUILD, minion, nullptr));
}

void TBuildRoomOrder::OnMinionUnassigned(TEntMinion* minion) {
    if (minion == mPartialBriefcaseCarrier) {
        mPartialBriefcaseCarrier = nullptr;
        // Leaving with the briefcase counts as the partial sum taken. Leaving without it opens the
        // partial trip to another worker.
        if (minion->FindInventoryItem(ItemBriefcase)) mPartialBriefcaseAlreadyTaken = true;
    }
    // Cleared at once, so the pointer can't outlive the minion's time on the order.
    if (minion == mNominatedDetonator) mNominatedDetonator = nullptr;
    PostGameEvent(TGameEvent(EVENT_MINION_UNASSIGNED_ROOMBUILD, minion, nullptr));
    TMinionOrder::OnMinionUnassigned(minion);
}

// --- Record ---

TError TBuildRoomOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mSite) mSite->WriteIDKey(out, "BuildOrderEntity");
    if (mNominatedDetonator) mNominatedDetonator->WriteIDKey(out, "NominatedDetonator");
    if (mPartialBriefcaseCarrier) mPartialBriefcaseCarrier->WriteIDKey(out, "PartialBriefcaseCarrier");
    WriteBool(out, "PartialBriefcaseAlreadyTaken", mPartialBriefcaseAlreadyTaken);
    WriteBool(out, "Frozen", mFrozen);
    return result;
}

TError TBuildRoomOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 6, "BuildOrderEntity", "NominatedDetonator", "PartialBriefcaseCarrier",
                               "PartialBriefcaseAlreadyTaken", "Frozen", "TimeLastFailure");
        if (key < 0) break;
        switch (key) {
        case 0: mSiteID = ReadRecordUnsigned(); break;
        case 1: mDetonatorID = ReadRecordUnsigned(); break;
        case 2: mCarrierID = ReadRecordUnsigned(); break;
        case 3: mPartialBriefcaseAlreadyTaken = ReadRecordBool(); break;
        case 4: mFrozen = ReadRecordBool(); break;
        default: break; // "TimeLastFailure" is not used
        }
    }
    return result;
}

bool TBuildRoomOrder::IsHeldByItsSite() const { return mSite && mSite->GetBuildRoomOrder() == this; }

TError TBuildRoomOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    // Without a saved ID the site given to the constructor stays.
    if (mSiteID) mSite = dynamic_cast<TEntBuildOrder*>(FindEntity(mSiteID));
    mSiteID = 0;
    mNominatedDetonator = ResolveMinion(mDetonatorID);
    mPartialBriefcaseCarrier = ResolveMinion(mCarrierID);
    return result;
}
