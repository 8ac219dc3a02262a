#include "DravexGame/AI/Minion/MinionOrderManager.h"

#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/AI/Minion/Orders/ConversationOrder.h"
#include "DravexGame/AI/Minion/Orders/DeleteRoomOrder.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/AI/Minion/Orders/PatrolOrder.h"
#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"

#include <algorithm>

IMPLEMENT_CLASS_ID(TMinionOrderManager)
IMPLEMENT_CLASS_DERIVATION_1(TMinionOrderManager, TGameTask, "AI/Minion/MinionOrder")

TCVar<bool> DF_MinionOrders("DF_MinionOrders", "Enables processing of minion orders.", true);

const int32_t kStandingOrderTypes[kStandingOrderCount] = {0, 8, 12, 14, 13, 7, 26, 29, 37, 36, 39, 63, 65};

namespace {

TMinionOrderManager* gManager = nullptr;

// The manager holds one standing order of each type and cancels that one
// when the level goes: a second read from a save would outlive the level.
// It goes as it is read, the line after it reported.
void LetGoOfSecondStandingOrder(const TMinionOrderManager& manager, TMinionOrder* order) {
    const int32_t type = order->GetOrderType();
    if (order->IsDeleted() || std::find(std::begin(kStandingOrderTypes), std::end(kStandingOrderTypes), type) ==
                                  std::end(kStandingOrderTypes))
        return;
    const std::vector<TMinionOrder*> orders = manager.GetOrders();
    if (std::none_of(orders.begin(), orders.end(), [order, type](TMinionOrder* other) {
            return other != order && other->GetOrderType() == type && !other->IsDeleted();
        }))
        return;
    ReportKeywordError("a second standing order of type %d is read and let go", int(type));
    order->Cancel();
}

int32_t gGroupCounter = 0;

void PrintOnConsole(const char* text) { ConsolePrint(text); }

TGameCommand ShowOrdersCommand("ShowOrders", "Show all minion orders currently in the game. Syntax: ShowOrders",
                               [](const TCCmd::TText&) {
                                   if (gManager) gManager->ShowOrders(PrintOnConsole);
                               });

// A minion that may take part in gathering or picking.
bool IsAvailable(TEntMinion* minion) {
    return !minion->IsIncapacitated() && !minion->IsOrderLocked() && minion->IsInGame();
}

} // namespace

TMinionOrderManager* GetMinionOrderManager() { return gManager; }
void SetMinionOrderGroupCounter(int32_t counter) { gGroupCounter = counter & 3; }

void CreateMinionOrderManager() {
    DestroyMinionOrderManager();
    auto* manager = new TMinionOrderManager;
    gManager = manager;
    manager->AddRef();
    manager->CreateStandingOrders();
}

void DestroyMinionOrderManager() {
    TMinionOrderManager* manager = gManager;
    if (!manager) return;
    manager->CancelLevelOrders();
    manager->SetFinished();
    manager->Release();
    gManager = nullptr;
}

TMinionOrderManager::TMinionOrderManager() : mRegistry(1, kEntityTableLog2Size, kEntityTableLog2Size, false) {}

TMinionOrderManager::~TMinionOrderManager() {
    // Orders that outlive the manager leave the registry now.
    if (gManager == this) gManager = nullptr;
    mRegistry.Clear();
}

// --- Registry ---

void TMinionOrderManager::Register(TMinionOrder* order) {
    int32_t id;
    do {
        id = mNextOrderID++;
    } while (FindOrder(id));
    order->SetOrderID(id);
    mRegistry.Insert(order);
}

void TMinionOrderManager::Unregister(TMinionOrder* order) { mRegistry.Remove(order); }

void TMinionOrderManager::Renumber(TMinionOrder* order, int32_t id) {
    TMinionOrder* other = FindOrder(id);
    if (other && other != order) ReportKeywordError("OrderID %d is already the ID of a live order; both keep it", id);
    mRegistry.Remove(order);
    order->SetOrderID(id);
    mRegistry.Insert(order);
    if (mNextOrderID <= id) mNextOrderID = id + 1;
}

std::vector<TMinionOrder*> TMinionOrderManager::GetOrders() const {
    std::vector<TMinionOrder*> orders;
    orders.reserve(mRegistry.GetCount());
    mRegistry.ForEach([&orders](TMinionOrder* order) { orders.push_back(order); });
    return orders;
}

TMinionOrder* TMinionOrderManager::FindOrderByType(int32_t type) const {
    return mRegistry.FindFirst([type](TMinionOrder* order) { return order->GetOrderType() == type; });
}

// --- Assignment ---

bool TMinionOrderManager::AssignMinion(TEntMinion* minion, TMinionOrder* order) {
    // Leaving the old order may cancel the new one (a fighter leaving its
    // conversation drops its fight's cheer order): the order is held across
    // the leave, and a minion is never handed to an order deleted meanwhile.
    order->AddRef();
    if (minion->GetOrder() != order) minion->LeaveOrder();
    bool assigned = !order->IsDeleted();
    if (assigned) {
        order->mAssignedMinions.push_back(minion);
        minion->SetOrder(order);
        order->OnMinionAssigned(minion);
        minion->SetOrderPreconditionsSatisfied(false);
        minion->SetOrderLocked(false);
    }
    order->Release();
    return assigned;
}

void TMinionOrderManager::ProcessSightings(TEntMinion* minion) { ChooseThreatResponse(minion); }

void TMinionOrderManager::UnassignMinion(TEntMinion* minion, TMinionOrder* order) {
    auto& list = order->mAssignedMinions;
    auto found = std::find(list.begin(), list.end(), minion);
    if (found == list.end()) return;
    list.erase(found);
    order->OnMinionUnassigned(minion);
}

void TMinionOrderManager::BoostOrder(TMinionOrder* order) {
    bool wasBoosted = order && order->IsBoosted();
    for (TMinionOrder* each : GetOrders()) each->RemoveBoost();
    if (order && !wasBoosted) order->ApplyBoost();
}

// --- The tick ---

bool TMinionOrderManager::IsOpen(const TTickEntry& entry) const {
    TMinionOrder* order = entry.mOrder;
    // Each delay counts down by whole frames and may end below zero: one
    // that overshot must not hide the other still running, or the order
    // takes minions that the fail delay takes away again at the next frame.
    return entry.mRequired > order->GetAssignedCount() && !order->IsDeleted() && order->GetFailDelay() <= TTime::Zero &&
           order->GetStartDelay() <= TTime::Zero;
}

void TMinionOrderManager::Rank(float dt) {
    TTime step = TTime::MakeSecondsFromFloat(dt);
    // The list of orders is made every frame: it reuses the last frame's
    // storage rather than allocating a large block each time.
    std::vector<TMinionOrder*> orders;
    orders.swap(mRankOrders);
    orders.clear();
    mRegistry.ForEach([&orders](TMinionOrder* order) { orders.push_back(order); });
    for (TMinionOrder* order : orders) order->AddRef();
    mEntries.clear();
    for (TMinionOrder* order : orders) {
        if (order->IsDeleted()) {
            order->Release();
            continue;
        }
        int32_t priority = order->GetPriority();
        int32_t required = order->GetRequiredMinions();
        int32_t random = int32_t(((GetGameRandom().iRand32() & 65535u) * 100u) >> 16);
        if (order->IsBoosted() && priority > kPriorityNone && priority <= kPriorityBoosted) priority = kPriorityBoosted;
        mEntries.push_back({order, priority, required, random});
        if (order->mFailDelay > TTime::Zero) {
            order->mFailDelay -= step;
            order->ReduceAssignedMinions(0);
        }
        if (order->mStartDelay > TTime::Zero) order->mStartDelay -= step;
    }
    std::stable_sort(mEntries.begin(), mEntries.end(), [](const TTickEntry& a, const TTickEntry& b) {
        if (a.mPriority != b.mPriority) return a.mPriority > b.mPriority;
        return a.mRandom > b.mRandom;
    });
    orders.clear();
    mRankOrders.swap(orders);
}

void TMinionOrderManager::Gather(int32_t group) {
    std::vector<TEntMinion*> minions = GetMinionsInTableOrder();
    for (size_t k = 0; k < minions.size(); ++k) {
        if (int32_t(k % 4) != group) continue;
        TEntMinion* minion = minions[k];
        if (!IsAvailable(minion)) continue;
        int32_t current = minion->GetCurrentOrderPriority();
        bool candidate = false;
        for (TTickEntry& entry : mEntries) {
            if (entry.mPriority <= current) break;
            if (!IsOpen(entry)) continue;
            TMinionOrder* order = entry.mOrder;
            if (order->mPickGroup == -1) order->mPickGroup = (gGroupCounter + 3) % 4;
            float suitability = order->GetSuitability(minion);
            if (suitability <= -1.0f) continue;
            if (suitability > 0.0f || candidate) {
                minion->AddRef();
                order->mCandidates.push_back({minion, suitability});
                minion->SetAssignedThisTick(false);
                candidate = true;
                continue;
            }
            if (AssignMinion(minion, order)) minion->SetAssignedThisTick(true);
            break;
        }
    }
}

void TMinionOrderManager::Pick(int32_t group) {
    for (TTickEntry& entry : mEntries) {
        TMinionOrder* order = entry.mOrder;
        if (order->mPickGroup != group) continue;
        order->mPickGroup = -1;
        if (!IsOpen(entry) || order->mCandidates.empty()) continue;
        int32_t wanted = entry.mRequired - order->GetAssignedCount();
        if (wanted > 0) {
            auto& candidates = order->mCandidates;
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const TMinionOrder::TCandidate& a, const TMinionOrder::TCandidate& b) {
                                 return a.mSuitability < b.mSuitability;
                             });
            for (size_t i = 0; i < candidates.size() && wanted > 0 && !order->IsDeleted(); ++i) {
                TEntMinion* minion = candidates[i].mMinion;
                if (!IsAvailable(minion) || minion->IsAssignedThisTick()) continue;
                if (minion->GetCurrentOrderPriority() >= entry.mPriority) continue;
                if (!AssignMinion(minion, order)) break;
                minion->SetAssignedThisTick(true);
                --wanted;
            }
        }
        order->ReleaseCandidates();
    }
}

void TMinionOrderManager::Work(const TTickEntry& entry, float dt) {
    TMinionOrder* order = entry.mOrder;
    std::vector<TEntMinion*> minions = order->mAssignedMinions;
    for (TEntMinion* minion : minions) {
        if (order->IsDeleted()) return;
        if (!order->IsAssigned(minion)) continue;
        int32_t attribute = order->GetDrainedAttribute();
        if (attribute != -1) minion->AdjustAttribute(attribute, order->GetDrainRate() * dt);
        if (!minion->IsInGame() || minion->IsIncapacitated() || minion->HasActions() || minion->HasPath() ||
            minion->IsInteracting())
            continue;
        if (!minion->AreOrderPreconditionsSatisfied()) {
            Prepare(minion, order);
            if (!minion->AreOrderPreconditionsSatisfied()) continue;
        }
        if (order->Process(minion)) minion->LeaveOrder();
    }
}

void TMinionOrderManager::Process() {
    if (!DF_MinionOrders) return;
    float dt = GetGameTimer().GetFrameStepSeconds();
    mEntries.reserve(mRegistry.GetCount());
    Rank(dt);
    gGroupCounter = (gGroupCounter + 1) % 4;
    Gather(gGroupCounter);
    Pick(gGroupCounter);
    for (const TTickEntry& entry : mEntries) Work(entry, dt);
    mLastRanking.clear();
    for (const TTickEntry& entry : mEntries)
        mLastRanking.push_back({entry.mOrder->GetOrderID(), entry.mPriority, entry.mRandom});
    for (TTickEntry& entry : mEntries) entry.mOrder->Release();
    mEntries.clear();
}

// --- Preparing a minion ---

void TMinionOrderManager::Prepare(TEntMinion* minion, TMinionOrder* order) {
    uint32_t flags = order->GetPreparationFlags();
    int32_t combat = minion->GetCombatState();
    if (flags & kPrepareLongRangeWeapon) {
        TEntItem* held = minion->GetCurrentWeapon();
        if (!held || !IsLongRangeWeapon(held)) {
            minion->PutAwayHeldItems(false, false, ItemWeapon);
            TEntItem* weapon = minion->ChooseWeaponForRange(9999.9f, nullptr);
            if (combat != kCombatPassive && weapon && IsLongRangeWeapon(weapon)) {
                minion->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
                minion->QueueAction(new TCEntityActionSetWeapon(weapon), 0);
                minion->QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
                return;
            }
        }
    }
    if ((flags & kPreparePassive) && combat != kCombatPassive) {
        // The stance action leaves a minion without a weapon in its state:
        // with nothing to put away it is Passive at once, or the step would
        // be asked again on every tick and the order never worked.
        if (!minion->GetCurrentWeapon()) {
            minion->SetCombatState(kCombatPassive);
        } else {
            minion->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
            return;
        }
    }
    // A minion without any weapon has nothing to ready: the step is done, or
    // it would wait for the alert stance for ever.
    if ((flags & kPrepareAlertArmed) && combat != kCombatAlert &&
        (minion->GetCurrentWeapon() || minion->ChooseWeaponForRange(9999.9f, nullptr))) {
        minion->PutAwayHeldItems(false, false, ItemWeapon);
        if (combat == kCombatPassive && !minion->GetCurrentWeapon())
            minion->QueueAction(new TCEntityActionSetWeapon(minion->ChooseWeaponForRange(9999.9f, nullptr)), 0);
        minion->QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
        return;
    }
    if ((flags & kPrepareNotAttacking) && combat == kCombatAttacking) {
        minion->QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
        return;
    }
    if (flags & kPrepareDropItems) {
        bool dropped = false;
        for (TEntItem* item : minion->GetInventory()) {
            if (IsWeaponItem(item) || item->GetCarryState() != TEntItem::CarriedInHand || !order->ShouldDropItem(item))
                continue;
            minion->QueueAction(new TCEntityActionDropItem(item, false), 1);
            dropped = true;
        }
        if (dropped) return;
    }
    if ((flags & kPrepareRun) && !(minion->GetMovementFlags() & kMoveHighPriorityCommand)) {
        minion->SetMovementFlags(kMoveHighPriorityCommand);
        return;
    }
    minion->SetOrderPreconditionsSatisfied(true);
}

// --- Standing orders and the level's orders ---

void TMinionOrderManager::CreateStandingOrders() {
    for (int32_t type : kStandingOrderTypes)
        if (!FindOrderByType(type)) CreateMinionOrder(type);
}

void TMinionOrderManager::CancelLevelOrders() {
    std::vector<TMinionOrder*> cancel;
    for (int32_t type : kStandingOrderTypes)
        if (TMinionOrder* order = FindOrderByType(type)) cancel.push_back(order);
    for (TMinionOrder* order : GetOrders()) {
        int32_t type = order->GetOrderType();
        if (type == 32 || type == 34 || type == 59) cancel.push_back(order);
    }
    // Cancelling one order may let another of the list go (a conversation
    // drops its fights' cheer orders): each is held until its turn is over.
    for (TMinionOrder* order : cancel) order->AddRef();
    for (TMinionOrder* order : cancel) {
        order->Cancel();
        order->Release();
    }
}

// --- The "MinionOrders" section ---

// Each bucket's chain runs newest first and a load inserts each order at the
// head: written oldest first, a bucket comes back in the order it had, so a
// saved game saves again to the same bytes.
TError TMinionOrderManager::Save(TAsciiOutFilter& out) {
    TError result(0);
    std::vector<TMinionOrder*> orders = GetOrders();
    for (size_t first = 0; first < orders.size();) {
        size_t last = first + 1;
        while (last < orders.size() &&
               mRegistry.BucketOf(orders[last]->GetHashID()) == mRegistry.BucketOf(orders[first]->GetHashID()))
            ++last;
        std::reverse(orders.begin() + long(first), orders.begin() + long(last));
        first = last;
    }
    for (TMinionOrder* order : orders) {
        TRecordText(out) << "MinionOrderType=" << int(order->GetOrderType()) << '\n';
        result = order->Save(out);
    }
    return result;
}

TError TMinionOrderManager::Load(TAsciiInFilter& filter) {
    SetLoadingSavedGame(false);
    CancelLevelOrders();
    SetLoadingSavedGame(true);
    TError result(0);
    while (MatchKeyword(&filter, 1, "MinionOrderType") == 0) {
        int32_t type = -1;
        ReadKeywordInteger(type);
        TMinionOrder* order = CreateMinionOrder(type);
        if (!order) {
            ReportKeywordError("\"MinionOrderType\" %d has no order class", type);
            result = TError(TError::Failure);
            break;
        }
        // One order read in part fails the whole section: the level must
        // not play on with it.
        result = order->Load(filter);
        if (!result) break;
        LetGoOfSecondStandingOrder(*this, order);
    }
    CreateStandingOrders();
    return result;
}

TError TMinionOrderManager::PostLoad() {
    TError result(0);
    for (TMinionOrder* order : GetOrders()) result = order->PostLoad();
    while (!mDeletedOrders.empty()) {
        TMinionOrder* order = mDeletedOrders.back();
        mDeletedOrders.pop_back();
        order->Release();
    }
    return result;
}

// An object's order is cancelled by the record that holds it (the object,
// its slot, the set piece). A loaded one that no record holds (the record
// names another order, or none) would never be: it would keep its target
// past the level, into the next one. It goes now; its object asks again when it next
// updates its orders.
void TMinionOrderManager::CancelObjectOrdersNoRecordHolds() {
    std::vector<TMinionOrder*> cancel;
    for (TMinionOrder* order : GetOrders())
        if (ObjectOrderKindOf(order) >= 0 && !order->IsDeleted() && !IsObjectOrderHeld(order)) cancel.push_back(order);
    // A training order lets its partner go as it is cancelled.
    for (TMinionOrder* order : cancel) order->AddRef();
    for (TMinionOrder* order : cancel) {
        order->Cancel();
        order->Release();
    }
}

void TMinionOrderManager::ShowOrders(void (*print)(const char*)) const {
    print("--------------List Of Minion Orders------------");
    for (TMinionOrder* order : GetOrders()) {
        TString line;
        line.SPrintf("Order: %s, Assigned: %d, Required: %d", order->GetName().GetData(),
                     int(order->GetAssignedMinions().size()), order->GetRequiredMinions());
        print(line.GetData());
    }
    print("---------------End Of Minion Orders------------");
}

namespace {

// An order on a character, and most special abilities, end as their last
// minion leaves.
bool EndsWithItsLastMinion(const TMinionOrder* order) {
    if (dynamic_cast<const TTargetCharacterOrder*>(order) || dynamic_cast<const TMoveToLocationOrder*>(order))
        return true;
    auto* ability = dynamic_cast<const TSpecialAbilityOrder*>(order);
    return ability && ability->EndsWithLastMinion();
}

// After a level's load an order lets go of the minions it was saved with
// that do not name it (they would never leave it, and were read freed once
// they went), in its own lists per minion too. An order that ends with its
// last minion and is left with none would never end: it would keep its
// target past the level, or outlive the level held by nobody. It goes now,
// as does an order about an incapacitated character, a depot's surplus order,
// an item's refund or store order, a rack's retrieve order, the world map's
// mission order, the island transfer's evacuation or move order, a research
// card's order, a room site's build order or a room's delete order that its
// character, depot, item, rack, world map, transfer, card, site or room does
// not name: only that holder replaces or cancels it
// (the item's refund order reads its item until the item goes).
bool IsIslandTransferOrder(const TMinionOrder* order) {
    const int32_t type = order->GetOrderType();
    return type == kOrderEvacuateIsland || type == kOrderMoveObjectToDepot;
}

void KeepOnlyMinionsNamingTheirOrders(TMinionOrderManager& manager) {
    std::vector<TMinionOrder*> orders = manager.GetOrders();
    // A conversation may let its fight's cheer order go meanwhile.
    for (TMinionOrder* order : orders) order->AddRef();
    for (TMinionOrder* order : orders) {
        order->KeepOnlyMinionsNamingIt();
        if (auto* patrol = dynamic_cast<TPatrolOrder*>(order)) patrol->KeepOwnListsToAssigned();
        if (auto* talk = dynamic_cast<TConversationOrder*>(order)) talk->KeepOwnListsToAssigned();
        if (EndsWithItsLastMinion(order) && !order->IsDeleted() && order->GetAssignedMinions().empty()) order->Cancel();
        if (auto* incapacitated = dynamic_cast<TIncapacitatedCharacterOrder*>(order))
            if (!incapacitated->IsDeleted() && !incapacitated->IsHeldByItsCharacter()) incapacitated->Cancel();
        if (auto* surplus = dynamic_cast<TDepotSurplusOrder*>(order))
            if (!surplus->IsDeleted() && !surplus->IsHeldByItsDepot()) surplus->Cancel();
        if (auto* refund = dynamic_cast<TRefundItemOrder*>(order))
            if (!refund->IsDeleted() && !refund->IsHeldByItsItem()) refund->Cancel();
        if (auto* store = dynamic_cast<TMoveItemOrder*>(order))
            if (!store->IsDeleted() && !store->IsHeldByItsItem()) store->Cancel();
        if (auto* retrieve = dynamic_cast<TRetrieveFromRackOrder*>(order))
            if (!retrieve->IsDeleted() && !retrieve->IsHeldByItsRack()) retrieve->Cancel();
        if (auto* mission = dynamic_cast<TMissionOrder*>(order))
            if (!mission->IsDeleted() && !mission->IsHeldByTheWorldMap()) mission->Cancel();
        // The transfer's block names its orders after the orders are read: a
        // line naming another kind of order, or left out, leaves one to none.
        if (IsIslandTransferOrder(order) && !order->IsDeleted() && !GetIslandTransfer().Holds(order)) order->Cancel();
        // No card read names it (or the card it names went at the load, or
        // named another order after it): the order forgets the card first.
        if (auto* research = dynamic_cast<TResearchOrder*>(order))
            if (!research->IsDeleted() && !research->IsHeldByItsCard()) {
                research->SetCard(nullptr);
                research->Cancel();
            }
        // The site the order names is not its holder: the order lets it go.
        if (auto* build = dynamic_cast<TBuildRoomOrder*>(order))
            if (!build->IsDeleted() && !build->IsHeldByItsSite()) {
                build->DetachSite();
                build->Cancel();
            }
        // Likewise a room's delete order (one read with no room, or a room
        // that names another order or is not being deleted).
        if (auto* deletion = dynamic_cast<TDeleteRoomOrder*>(order))
            if (!deletion->IsDeleted() && !deletion->IsHeldByItsRoom()) {
                deletion->DetachRoom();
                deletion->Cancel();
            }
    }
    for (TMinionOrder* order : orders) order->Release();
}

// A character's incapacitated-order ID names the order about it, which the
// character alone resets or cancels (at its recovery, death or end). Read
// from a save naming an order of another kind, or the order about another
// character, or naming no order at all, the ID is dropped: the character
// would cancel an order it does not hold (a missing ID is given to the next
// order the game makes, a door's guard say). It asks for its own at its next
// frame when it needs one.
void DropIncapacitatedOrderIDsNamingOthers(TMinionOrderManager& manager) {
    for (TEntCharacter* character : GetAllCharacters()) {
        const uint32_t id = character->GetIncapacitatedOrderID();
        if (!id) continue;
        auto* own = dynamic_cast<TIncapacitatedCharacterOrder*>(manager.FindOrder(int32_t(id)));
        if (!(own && own->GetIncapacitated() == character)) character->SetIncapacitatedOrderID(0);
    }
}

} // namespace

void SaveMinionOrders(TAsciiOutFilter& out) {
    if (gManager) gManager->Save(out);
}

bool LoadMinionOrders(TAsciiInFilter& in) { return !gManager || bool(gManager->Load(in)); }

void PostLoadMinionOrders() {
    if (gManager) {
        gManager->PostLoad();
        KeepOnlyMinionsNamingTheirOrders(*gManager);
        DropIncapacitatedOrderIDsNamingOthers(*gManager);
        gManager->CancelObjectOrdersNoRecordHolds();
    }
    // The level's entities are all in: what is added from now on is new.
    SetLoadingSavedGame(false);
}
