/*
 * Three minion orders bring money or goods back: a briefcase, an item to be sold, and a depot's
 * surplus cash. GetPriority tests whether the job can be done at all, GetSuitability ranks one
 * minion by reach and distance, and Process queues that minion's actions, returning false after
 * queueing and true when it has nothing to queue. The helpers for the pick-up point, the
 * suitability and the depot pick-up are shared with other orders. Load reads entity IDs and
 * PostLoad turns them into pointers, so until PostLoad has run a loaded order has no target and
 * reports no priority.
 */
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"

#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

namespace {

constexpr int32_t kReturnBriefcasePriority = 600;
constexpr int32_t kRefundItemPriority = 580;
constexpr int32_t kDepotSurplusPriority = 530;
constexpr int kOrderAccessLevel = 1;

// Henchmen are refused before the type index is looked at; of the other minions, types 0 and 2
// pass.
bool IsMoneyCarrier(TEntMinion* minion) {
    if (minion->IsKindOf(ET_Henchman)) return false;
    int32_t type = GetMinionTypeIndex(minion);
    return type == 0 || type == 2;
}

// Repeated lines with the key are all consumed and the last one wins. If the key is absent, the ID
// keeps its value.
void ReadID(TAsciiInFilter& filter, const char* key, uint32_t& id) {
    while (MatchKeyword(&filter, 1, key) == 0) id = ReadRecordUnsigned();
}

// ID 0 stands for no entity and is not looked up, and an entity of another type gives null. The ID
// is cleared in every case, so the pointer is the one reference left after loading.
template <class T>
T* Resolve(uint32_t& id) {
    T* entity = id ? dynamic_cast<T*>(FindEntity(id)) : nullptr;
    id = 0;
    return entity;
}

} // namespace

TVector3 PickUpPointOf(const TEntity* entity) {
    // Null gives the origin, which is a point like any other, so callers must test the entity
    // first, as the orders below do.
    if (!entity) return TVector3(0.0f, 0.0f, 0.0f);
    if (auto* depot = dynamic_cast<TEntDepot*>(GetWorldGrid().GetDepotAt(entity))) return depot->GetEntryPoint();
    return entity->GetPosition();
}

float MoneyCarrierSuitability(TEntMinion* minion, const TVector3& point, const TVector3& to) {
    if (!IsMoneyCarrier(minion)) return -1.0f;
    TGridTile* tile = WorldToTile(minion->GetPosition());
    // A minion may stand on a solid tile, so the route is tested from a free tile close by
    // instead.
    if (tile && (tile->mFlags & TileFlagSolid))
        tile = GetWorldGrid().FindNearestFreeTile(minion->GetPosition(), minion->GetPosition(), 2);
    if (!tile || !GetWorldGrid().ArePositionsConnected(tile->mCentre, point, minion->GetAccessLevel())) return -1.0f;
    // Height is left out, and the distance runs from the minion's real position rather than the
    // tile used for the route. A minion 3 and 4 units away on the two axes scores 25.
    float dx = minion->GetPosition().x - to.x, dy = minion->GetPosition().y - to.y;
    return dx * dx + dy * dy;
}

void QueuePickUpThroughDepot(TEntCharacter* character, TEntity* item) {
    if (TEntity* depot = GetWorldGrid().GetDepotAt(item)) {
        // The order of the three actions matters: the item lies inside, so the minion must enter
        // before the pick-up and can leave only after it.
        character->QueueAction(new TCEntityActionDepot(depot, 0), 0);
        character->QueueAction(new TCEntityActionPickUpItem(item, true), 0);
        character->QueueAction(new TCEntityActionDepot(depot, 3), 0);
    } else {
        character->QueueAction(new TCEntityActionPickUpItem(item, false), 0);
    }
}

// --- Return briefcase ---

int32_t TReturnBriefcaseOrder::GetPriority() {
    // With a minion at work the strong room search is skipped, so a room filling up meanwhile does
    // not take the priority away; Process does its own search.
    if (GetAssignedCount() > 0) return kReturnBriefcasePriority;
    if (!mBriefcase) return kPriorityNone;
    TVector3 point = PickUpPointOf(mBriefcase);
    return FindStrongRoomForDeposit(mBriefcase->GetMoney(), &point, kOrderAccessLevel, nullptr)
               ? kReturnBriefcasePriority
               : kPriorityNone;
}

float TReturnBriefcaseOrder::GetSuitability(TEntMinion* minion) {
    if (!mBriefcase) return -1.0f;
    TVector3 point = PickUpPointOf(mBriefcase);
    return MoneyCarrierSuitability(minion, point, point);
}

bool TReturnBriefcaseOrder::Process(TEntMinion* minion) {
    if (!mBriefcase) return true;
    TVector3 point = PickUpPointOf(mBriefcase);
    // The minion's own access level counts here, so the room may differ from the one that
    // GetPriority found with kOrderAccessLevel.
    TEntStrongRoom* room = FindStrongRoomForDeposit(mBriefcase->GetMoney(), &point, minion->GetAccessLevel(), nullptr);
    if (!room) return true;
    minion->QueueAction(new TCEntityActionReturnMoneyToStrongRoom(room, mBriefcase), 0);
    return false;
}

TError TReturnBriefcaseOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    ReadID(filter, "Briefcase", mBriefcaseID);
    return result;
}

TError TReturnBriefcaseOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mBriefcase) mBriefcase->WriteIDKey(out, "Briefcase");
    return result;
}

TError TReturnBriefcaseOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    // An order built with a pointer has no loaded ID and keeps its briefcase.
    if (mBriefcaseID) mBriefcase = Resolve<TEntBriefcase>(mBriefcaseID);
    return result;
}

// --- Refund item ---

int32_t TRefundItemOrder::GetPriority() {
    if (GetAssignedCount() > 0 || !mItem) return kPriorityNone;
    TVector3 point = PickUpPointOf(mItem);
    // This covers just the way from the item to the depot; whether a minion can get to the item is
    // left to GetSuitability.
    TEntDepot* depot = FindNearestDepot(point);
    return depot && GetWorldGrid().ArePositionsConnected(point, depot->GetEntryPoint(), kOrderAccessLevel)
               ? kRefundItemPriority
               : kPriorityNone;
}

float TRefundItemOrder::GetSuitability(TEntMinion* minion) {
    if (!mItem) return -1.0f;
    TVector3 point = PickUpPointOf(mItem);
    return MoneyCarrierSuitability(minion, point, point);
}

bool TRefundItemOrder::Process(TEntMinion* minion) {
    // The first call queues the work and sets the flag. A further call means that the order
    // outlived those actions, so it counts as failed: it pauses for 30 seconds and clears the
    // flag, which lets a later attempt queue the work afresh.
    if (mFailAfterCurrentActions) {
        SetFailDelay(TTime::MakeSecondsFromInt(kRetryPauseSeconds));
        mFailAfterCurrentActions = false;
        return true;
    }
    if (!mItem) return true;
    TEntDepot* depot = FindNearestDepot(mItem->GetPosition());
    QueuePickUpThroughDepot(minion, mItem);
    minion->QueueAction(new TCEntityActionRefundItem(mItem, depot), 0);
    mFailAfterCurrentActions = true;
    return false;
}

TError TRefundItemOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Item", "FailAfterCurrentActions");
        if (key < 0) break;
        if (key == 0) mItemID = ReadRecordUnsigned();
        if (key == 1) mFailAfterCurrentActions = ReadRecordBool();
    }
    return result;
}

TError TRefundItemOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    // Before PostLoad the pointer is null, so the loaded ID is written back and the reference
    // survives.
    out.SPrintf("Item=%u\n", mItem ? mItem->GetEntityID() : mItemID);
    out.SPrintf("FailAfterCurrentActions=%s\n", mFailAfterCurrentActions ? "true" : "false");
    return result;
}

bool TRefundItemOrder::IsHeldByItsItem() const { return mItem && mItem->GetRefundOrder() == this; }

TError TRefundItemOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mItemID) mItem = Resolve<TEntItem>(mItemID);
    return result;
}

// --- Depot surplus ---

int32_t TDepotSurplusOrder::GetPriority() {
    if (!mDepot) return kPriorityNone;
    TVector3 entry = mDepot->GetEntryPoint();
    if (GetAssignedCount() > 0 ||
        FindStrongRoomForDeposit(TEntDepot::kBriefcaseMoney, &entry, kOrderAccessLevel, nullptr))
        return kDepotSurplusPriority;
    // No strong room takes a briefcase's worth. The player hears of it only if cancelled money is
    // waiting, and may be notified again on each priority query while that lasts.
    if (mDepot->GetCancelledMoney() > 0)
        if (TPlayer* local = GetGameSession()->GetLocalPlayer()) local->NotifyUndeliverableCash(mDepot);
    return kPriorityNone;
}

// Minions already carrying a briefcase are added to the briefcases still at the depot, so a
// carrier under way is not counted as one too many. One carrier and two surplus briefcases ask for
// three minions.
int32_t TDepotSurplusOrder::GetRequiredMinions() {
    if (!mDepot) return 0;
    int32_t carrying = 0;
    for (TEntMinion* minion : GetAssignedMinions())
        if (minion->FindInventoryItem(ItemBriefcase)) ++carrying;
    return carrying + mDepot->GetNumSurplusBriefcases();
}

float TDepotSurplusOrder::GetSuitability(TEntMinion* minion) {
    if (!mDepot) return -1.0f;
    return MoneyCarrierSuitability(minion, mDepot->GetEntryPoint(), mDepot->GetPosition());
}

bool TDepotSurplusOrder::Process(TEntMinion* minion) {
    if (!mDepot) return true;
    TVector3 entry = mDepot->GetEntryPoint();
    TEntStrongRoom* room =
        FindStrongRoomForDeposit(TEntDepot::kBriefcaseMoney, &entry, minion->GetAccessLevel(), nullptr);
    // The room is looked for before any money is fetched, so a minion without a briefcase takes
    // none out when there is nowhere to bring it.
    if (!room) return true;
    if (TEntItem* briefcase = minion->FindInventoryItem(ItemBriefcase)) {
        minion->QueueAction(new TCEntityActionReturnMoneyToStrongRoom(room, briefcase), 0);
        return false;
    }
    // Carriers have returned above, so this sends away empty-handed minions in excess: with three
    // assigned, one carrying and one briefcase left, 2 < 3 ends this one's work.
    if (GetRequiredMinions() < GetAssignedCount()) return true;
    minion->QueueAction(new TCEntityActionGetUnusedMoneyFromDepot(mDepot), 0);
    return false;
}

TError TDepotSurplusOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    ReadID(filter, "Depot", mDepotID);
    return result;
}

TError TDepotSurplusOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mDepot)
        mDepot->WriteIDKey(out, "Depot");
    else if (mDepotID)
        out.SPrintf("Depot=%u\n", mDepotID);
    return result;
}

bool TDepotSurplusOrder::IsHeldByItsDepot() const { return mDepot && mDepot->GetSurplusOrder() == this; }

TError TDepotSurplusOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mDepotID) mDepot = Resolve<TEntDepot>(mDepotID);
    return result;
}
