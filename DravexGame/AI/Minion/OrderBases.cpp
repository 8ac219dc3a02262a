/*
 * Carries out the common work of orders about a target, an incapacitated character, a special
 * ability or a purchase, and builds target orders by type. Load, Save and PostLoad run the
 * TMinionOrder part first, so an order's own keys follow the base keys. Target, incapacitated and
 * purchase links are read as IDs and become pointers in PostLoad, which must therefore follow
 * Load; an ability's owner stays an ID and is looked up on use. Target orders, and by default
 * ability orders, cancel themselves when their last minion leaves. A purchase takes its trip size
 * from the object, then weighs unpaid cost, earmarked briefcases and cash to decide how many
 * minions it wants.
 */
#include "DravexGame/AI/Minion/OrderBases.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/AttackOrder.h"
#include "DravexGame/AI/Minion/Orders/CheckSecurityCamOrder.h"
#include "DravexGame/AI/Minion/Orders/RunAwayOrder.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

// Turns a saved ID into the entity, taking a reference.
TEntity* ResolveEntity(uint32_t& id) {
    // ID 0 stands for no entity and is not looked up.
    TEntity* entity = id ? FindEntity(id) : nullptr;
    // Zeroing the caller's ID marks it as used up, so a second resolve does nothing and takes no
    // second reference.
    id = 0;
    if (entity) entity->AddRef();
    return entity;
}

// Between Load and PostLoad there is no pointer yet, so the pending ID is written and a save made
// then keeps the link.
void WriteEntityKey(TAsciiOutFilter& out, const char* key, const TEntity* entity, uint32_t pendingID) {
    uint32_t id = entity ? entity->GetEntityID() : pendingID;
    out.SPrintf("%s=%u\n", key, id);
}

// Reads the key as often as it repeats; the last value wins, and without the key the ID stays
// unchanged.
void ReadOwnKeys(TAsciiInFilter& filter, const char* key, uint32_t& id) {
    while (MatchKeyword(&filter, 1, key) == 0) id = ReadRecordUnsigned();
}

} // namespace

// --- Entity references ---

TOrderEntityRef::TOrderEntityRef(const char* key, TEntity* entity) : mKey(key), mEntity(entity) {
    if (mEntity) mEntity->AddRef();
}

TOrderEntityRef::~TOrderEntityRef() {
    if (mEntity) mEntity->Release();
}

void TOrderEntityRef::Read(TAsciiInFilter& filter) { ReadOwnKeys(filter, mKey, mID); }

void TOrderEntityRef::Write(TAsciiOutFilter& out) const { WriteEntityKey(out, mKey, mEntity, mID); }

// With no pending ID the entity given to the constructor stays. Otherwise its reference is dropped
// first, and an ID that finds nothing leaves the link null. The new reference is the one the
// destructor releases.
void TOrderEntityRef::Resolve() {
    if (!mID) return;
    if (mEntity) mEntity->Release();
    mEntity = ResolveEntity(mID);
}

TEntCharacter* TOrderEntityRef::GetCharacter() const { return dynamic_cast<TEntCharacter*>(mEntity); }

// --- Target character ---

TTargetCharacterOrder::TTargetCharacterOrder(TEntity* target) : mTargetCharacter("TargetCharacter", target) {
    mStartDelay = TTime::Zero;
}

TError TTargetCharacterOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    mTargetCharacter.Read(filter);
    return result;
}

TError TTargetCharacterOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    mTargetCharacter.Write(out);
    return result;
}

TError TTargetCharacterOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    mTargetCharacter.Resolve();
    return result;
}

void TTargetCharacterOrder::LoadFlag(TAsciiInFilter& filter, const char* key, bool& flag) {
    while (MatchKeyword(&filter, 1, key) == 0) flag = ReadRecordBool();
}

void TTargetCharacterOrder::SaveFlag(TAsciiOutFilter& out, const char* key, bool flag) {
    out.SPrintf("%s=%s\n", key, flag ? "true" : "false");
}

void TTargetCharacterOrder::OnMinionUnassigned(TEntMinion* minion) {
    TMinionOrder::OnMinionUnassigned(minion);
    // Tested after the base call, so that the list no longer counts the minion that is leaving.
    if (mAssignedMinions.empty()) Cancel();
}

// --- Incapacitated character ---

TIncapacitatedCharacterOrder::TIncapacitatedCharacterOrder(TEntCharacter* character)
    : mIncapacitated("Incapacitated", character) {}

TError TIncapacitatedCharacterOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    mIncapacitated.Read(filter);
    return result;
}

TError TIncapacitatedCharacterOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    mIncapacitated.Write(out);
    return result;
}

TError TIncapacitatedCharacterOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    mIncapacitated.Resolve();
    return result;
}

// The character reaches its order by ID: of two orders a save gave one ID,
// only the one that ID finds is the character's (the other would never be
// cancelled).
bool TIncapacitatedCharacterOrder::IsHeldByItsCharacter() const {
    const TEntCharacter* character = GetIncapacitated();
    const TMinionOrderManager* manager = GetMinionOrderManager();
    // Also false when the linked entity is not a character or there is no manager to ask.
    return character && manager && character->GetIncapacitatedOrderID() == uint32_t(GetOrderID()) &&
           manager->FindOrder(GetOrderID()) == this;
}

// --- Special ability ---

TSpecialAbilityOrder::TSpecialAbilityOrder() { mStartDelay = TTime::Zero; }

TError TSpecialAbilityOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "RewardEP", "Owner");
        if (key < 0) break;
        if (key == 0) ReadKeywordFloat(mRewardEP);
        // Only the ID is stored, so this class needs no PostLoad of its own.
        if (key == 1) mOwner.SetID(ReadRecordUnsigned());
    }
    return result;
}

TError TSpecialAbilityOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    out.SPrintf("RewardEP=%s\n", ExactFloatText(mRewardEP).text);
    if (mOwner.IsSet()) WriteEntityKey(out, "Owner", nullptr, mOwner.GetID());
    return result;
}

TEntMinion* TSpecialAbilityOrder::GetOwner() const { return mOwner.Get(); }

void TSpecialAbilityOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    // Later minions do not replace the owner; the place is free again only after the last minion
    // has left and the owner was cleared.
    if (!mOwner.IsSet()) mOwner = minion;
}

void TSpecialAbilityOrder::OnMinionUnassigned(TEntMinion* minion) {
    TMinionOrder::OnMinionUnassigned(minion);
    // The reward is paid once, when the last minion leaves, and goes to the owner even if another
    // minion is the last to go. An owner who no longer exists or is not a henchman gets nothing.
    if (!mAssignedMinions.empty()) return;
    TEntMinion* owner = GetOwner();
    if (owner && owner->IsKindOf(ET_Henchman)) static_cast<TEntHenchman*>(owner)->AddEvilPoints(mRewardEP);
    mOwner.Clear();
    if (EndsWithLastMinion()) Cancel();
}

bool TSpecialAbilityOrder::MoveOwnerTo(const TVector3& position) {
    if (mAssignedMinions.empty()) return true;
    TEntMinion* owner = mAssignedMinions.front();
    TCEntityAction* head = owner->GetCurrentAction();
    // A move already under way is cleared so that the new destination replaces it; any other
    // current action is left alone.
    if (head && head->GetType() == kActionMoveTo) owner->ClearActions(0);
    owner->QueueAction(new TCEntityActionMoveTo(position, 0.0f), 0);
    return true;
}

// --- Purchase ---

int32_t MoneyPerTripForCrate(int32_t cratePrice) {
    if (cratePrice <= 0) return 5000;
    // Subtracting 1 before dividing rounds up without overflow. A price of 5000 gives one trip of
    // 5000, 5001 gives two trips of 2501, and 12000 gives 11999 / 3 + 1 = 4000 for each of three
    // trips.
    return (cratePrice - 1) / ((cratePrice - 1) / 5000 + 1) + 1;
}

TPurchaseOrder::TPurchaseOrder(TEntity* object)
    : mPurchaseDestination(object), mNextBlockedWarning(GetGameTimer().GetFrameTime()) {
    mStartDelay = TTime::MakeSecondsFromInt(1);
    ReadObjectCosts();
}

// Run by the constructor and again by PostLoad, since the saved record holds none of these values;
// it starts from the defaults so that a second run is not affected by the first.
void TPurchaseOrder::ReadObjectCosts() {
    mMoneyPerTrip = 5000;
    mCrateItemType = ItemObjectCrate;
    if (!mPurchaseDestination) return;
    auto* description = dynamic_cast<TEntBuildingBlockDescription*>(mPurchaseDestination->GetDescription());
    if (description && mPurchaseDestination->IsKindOf(ET_BuildingBlock)) mPurchaseCost = description->GetPurchaseCost();
    if (mPurchaseDestination->IsKindOf(ET_LargeScenery)) {
        mCrateItemType = ItemLargeSceneryCrate;
        // Each crate of the object is paid for on its own trip.
        int32_t pieces = 1;
        if (auto* large = dynamic_cast<TEntLargeScenery*>(mPurchaseDestination))
            pieces = std::max(large->GetNumCratesRequired(), 1);
        // Rounded up without adding to the price, which may be the largest.
        mMoneyPerTrip = MoneyPerTripForCrate(mPurchaseCost / pieces + (mPurchaseCost % pieces != 0 ? 1 : 0));
    }
}

// Not clamped: the result is zero or negative once the depot money covers the price.
int32_t TPurchaseOrder::GetOutstandingCost() const {
    uint32_t id = mPurchaseDestination ? mPurchaseDestination->GetEntityID() : 0;
    return mPurchaseCost - TEntDepot::GetMoneyAtDepot(id);
}

bool TPurchaseOrder::IsPurchasePossible() {
    TVector3 source;
    return FindPurchaseSource(nullptr, source);
}

// Squared distance on x and y, height ignored: offsets of 3 and 4 give 25. Squares are never
// negative, so -1 clearly means that this minion cannot do the step. It is measured to the source
// in state 0, and to the object afterwards.
float TPurchaseOrder::GetSuitability(TEntMinion* minion) {
    TVector3 source;
    if (!FindPurchaseSource(minion, source)) return -1.0f;
    const TVector3& a = mPurchaseState != 0 ? mPurchaseDestination->GetPosition() : source;
    const TVector3& b = minion->GetPosition();
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

int32_t TPurchaseOrder::GetRequiredMinions() {
    // One minion starts the purchase; more are asked for only while somebody is assigned and the
    // state is still 0.
    if (mAssignedMinions.empty() || mPurchaseState != 0) return 1;
    uint32_t id = mPurchaseDestination ? mPurchaseDestination->GetEntityID() : 0;
    if (CountEarmarkedItems(mCrateItemType, id) > 0) return 1;
    int32_t briefcases = CountEarmarkedItems(ItemBriefcase, id);
    // Each earmarked briefcase counts as a full trip already under way.
    int32_t remaining = GetOutstandingCost() - mMoneyPerTrip * briefcases;
    TPlayer* player = mPurchaseDestination ? mPurchaseDestination->GetPlayer() : nullptr;
    if (player && remaining > player->GetCash()) {
        remaining = player->GetCash();
        player->NotifyOutOfCash(mPurchaseDestination);
    }
    // Carriers of existing briefcases plus the new trips, rounded up. With 12000 unpaid, 5000 per
    // trip and one briefcase, 7000 remains, so 1 + 2 = 3 minions. With no cash left, only the
    // briefcases count.
    return remaining > 0 ? briefcases + ((remaining - 1) / mMoneyPerTrip + 1) : briefcases;
}

void TPurchaseOrder::WarnAreaBlocked() {
    TTime now = GetGameTimer().GetFrameTime();
    // The constructor sets this time to the current frame, so the first warning is not held back.
    if (now < mNextBlockedWarning) return;
    mNextBlockedWarning = now + TTime::MakeSecondsFromInt(20);
    PostGameEvent(TGameEvent(EVENT_BUILD_AREA_BLOCKED, mPurchaseDestination, nullptr));
}

TError TPurchaseOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        // PartialBriefcaseCarrier is matched only so that it does not end the loop; its value is
        // not kept, and Save does not write it.
        int key = MatchKeyword(&filter, 3, "PurchaseDestination", "PurchaseState", "PartialBriefcaseCarrier");
        if (key < 0) break;
        if (key == 0) mPurchaseDestinationID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mPurchaseState);
    }
    return result;
}

TError TPurchaseOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    WriteEntityKey(out, "PurchaseDestination", mPurchaseDestination, mPurchaseDestinationID);
    out.SPrintf("PurchaseState=%d\n", mPurchaseState);
    return result;
}

TError TPurchaseOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mPurchaseDestinationID) {
        mPurchaseDestination = FindEntity(mPurchaseDestinationID);
        mPurchaseDestinationID = 0;
    }
    // Must come after the lookup, because the costs are read from the resolved object.
    ReadObjectCosts();
    return result;
}

void TPurchaseOrder::OnMinionAssigned(TEntMinion* minion) {
    minion->SetMovementFlags(kMoveHighPriorityCommand);
    // Each new assignment puts the purchase back to its first state, before the base class handles
    // the minion.
    mPurchaseState = 0;
    TMinionOrder::OnMinionAssigned(minion);
}

void TPurchaseOrder::OnMinionUnassigned(TEntMinion* minion) {
    // Undoes the flag set on assignment, so the priority does not follow the minion into its next
    // order.
    minion->ClearMovementFlags(kMoveHighPriorityCommand);
    TMinionOrder::OnMinionUnassigned(minion);
}

// --- Placeholders ---

TString TPlaceholderOrder::GetStatusText(TEntMinion*) const { return LookupStatusText(GetOrderTypeStatusName(mType)); }

TString TPlaceholderTargetOrder::GetStatusText(TEntMinion*) const {
    return LookupStatusText(GetOrderTypeStatusName(mType));
}

// Types without a case here get a placeholder that keeps the target and type but asks for no
// minions. The caller receives a newly allocated order.
TMinionOrder* CreateTargetCharacterOrder(int32_t type, TEntCharacter* target) {
    switch (type) {
    case kOrderAttack: return new TAttackOrder(target);
    case kOrderCheckSecurityCam: return new TCheckSecurityCamOrder(target);
    case kOrderRunAway: return new TRunAwayOrder(target);
    default: return new TPlaceholderTargetOrder(type, target);
    }
}
