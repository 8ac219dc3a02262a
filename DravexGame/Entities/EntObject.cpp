/*
 * Runs the placed objects that characters use: their interaction slots, the minion orders that
 * build, move, delete, repair or staff them, and their part in power, bonuses, security and trap
 * networks. The status steers much of this: SetStatus changes it and UpdateOrders then makes or
 * cancels orders to match, while Process repeats that when a grid change has asked for it.
 * Starting or ending an interaction ends in RecountSlots, whose counts the slot searches read.
 * Loading takes two steps: Load keeps the IDs of partners and links, and PostLoad turns them into
 * entities. Destroy undoes these ties in a fixed order around the base class's own Destroy.
 */
#include "DravexGame/Entities/EntObject.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Visuals/SpecialEffects/ObjectDamageEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "Platform/Tracewell/Tracewell.h"

#include "DravexGame/Entities/Player.h"

#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Entities/PlayingAnimations.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Entities/TrapNetwork.h"
#include "DravexGame/GUI/SecurityIcon.h"
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"

#include <strings.h>

#include <algorithm>

namespace {

// Description for the throwaway slots in Load, which read past saved slot blocks that the object's
// description no longer defines. It has static storage, so the slot's pointer to it stays good for
// as long as the slot lives.
const TInteractionDescription kNoInteraction;
// Minimap blips: an object on fire, and where one was destroyed.
constexpr int32_t kBlipBurningObject = 11;
constexpr int32_t kBlipDestroyedObject = 12;
// The jungle tree set whose meshes sort by fixed depths, by first texture.
constexpr uint32_t kSortedTreeSetDescription = 13058;
// The character tag of a prisoner being tortured.
constexpr int32_t kTortureVictimTag = 4;

// Appends the minions assigned to a held order.
// A change an object makes to the world-domination manager (none in a level
// without the world map). A change of zero is no change: it does not make
// the manager exist.
void AdjustWorldDomination(void (TEntWorldDominationManager::*adjust)(int32_t), int32_t delta) {
    if (delta == 0) return;
    if (TEntWorldDominationManager* manager = GetWorldDominationManager()) (manager->*adjust)(delta);
}

void AddWorldDominationModifier(int32_t index, int32_t delta) {
    if (delta == 0) return;
    if (TEntWorldDominationManager* manager = GetWorldDominationManager()) manager->AddWorldModifier(index, delta);
}

void AppendAssigned(const TObjectOrderHandle* order, std::vector<TEntMinion*>& minions) {
    if (!order || !order->mOrder) return;
    const std::vector<TEntMinion*>& assigned = order->mOrder->GetAssignedMinions();
    minions.insert(minions.end(), assigned.begin(), assigned.end());
}

} // namespace

bool DF_ShowID = false;
TCVar<bool> DF_ShowRadius("DF_ShowRadius", "Enables display of object radii.", false);
TCVar<bool> DF_ShowBlocking("DF_ShowBlocking", "Enables display of object radii.", false);
TCVar<bool> DF_ShowInteractions("DF_ShowInteractions", "Enables display of object interactions.", false);

bool AppendIDDebugText(const TEntity* entity, TString& out) {
    if (!DF_ShowID) return false;
    TString text;
    out.Append(text.CreateFormattedString("ID: (%u) ", entity->GetEntityID()).GetData());
    return true;
}

TIDHashTable<TEntObject>& TEntObject::GetObjectTable() {
    // Built on the first call, so code that runs before main can already use the table without
    // depending on the order in which files set up their globals.
    static TIDHashTable<TEntObject> table(1, 6, 6, false);
    return table;
}

TEntObject::TEntObject(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t entityID)
    : TEntScenery(position, orientation, description, entityID) {
    // Objects start in service until their record or placement says otherwise.
    mStatus = 0;
    // The slots follow the description and are created in its order, so a slot's index is also its
    // place in mSlots. GetInteractionSlot and Load both rely on that match. An object without an
    // object description gets no slots.
    const TEntObjectDescription* objectDescription = GetObjectDescription();
    int32_t count = objectDescription ? objectDescription->GetSlotCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        mSlots.push_back(new TInteractionSlot(objectDescription->GetInteraction(i), this, i));
    // A new object starts with its whole slot count free. RecountSlots later splits the same total
    // into used, blocked and free slots.
    mSlotCount = count;
    mFreeInteractionSlots = count;
    JoinGridBuckets();
    GetObjectTable().Insert(this);
    LinkProcessList(this);
}

TEntObject::~TEntObject() {
    // An object deleted without Destroy still takes its figures out.
    RegisterPower(false);
    // The object owns its slots and its trap network node. The move partner is merely counted, so
    // it is released further down and not deleted.
    for (TInteractionSlot* slot : mSlots) delete slot;
    delete mTrapNetworkNode;
    GetObjectTable().Remove(this);
    if (mMovePartner) mMovePartner->Release();
}

void TEntObject::MarkAddedToGame() {
    // Read before the base call, which may change the answer. The constructor has already joined
    // the grid buckets, so joining again is right just for an object that was out of the game and
    // comes back.
    bool wasInGame = IsInGame();
    TEntScenery::MarkAddedToGame();
    if (!wasInGame) JoinGridBuckets();
}

TEntObjectDescription* TEntObject::GetObjectDescription() const {
    return ClassCast<TEntObjectDescription>(GetDescription());
}

TInteractionSlot* TEntObject::GetInteractionSlot(int32_t index, TError* result) {
    // An index out of range gives null and, when the caller passed a result, kErrFail. With 3
    // slots, indices 0 to 2 are accepted and 3 or -1 is refused.
    bool inRange = index >= 0 && index < mSlotCount;
    if (result) *result = TError(inRange ? kErrOk : kErrFail);
    return inRange ? mSlots[size_t(index)] : nullptr;
}

// --- Usability ---

namespace {

// The supply's state; full when there is no supply (outside a game).
int32_t PowerState() {
    TPowerSupply* supply = GetPowerSupply();
    return supply ? supply->GetState() : int32_t(TPowerSupply::StateFull);
}

} // namespace

bool TEntObject::IsPowerCut() const {
    const TEntObjectDescription* d = GetObjectDescription();
    // An object that consumes no power is not affected by an outage. Without a supply PowerState
    // answers full, so nothing is cut outside a game.
    return d && d->mPowerConsumer > 0 && PowerState() == TPowerSupply::StateOut;
}

bool TEntObject::CanBeUsed() {
    const TEntObjectDescription* d = GetObjectDescription();
    // ComputeStatus gives status 1 to a master or slave object whose room is unstaffed or about to
    // be deleted. A master can still be used in that state, a slave cannot.
    bool statusOk = mStatus == 0 || (mStatus == 1 && d && d->mIsMaster);
    return statusOk && !IsBurning() && !IsPowerCut();
}

// Differs from CanBeUsed in how it treats status 1: an object that needs no power may be used for
// torture in status 0 or 1, whether it is a master or not. A power consumer must be in status 0
// with the power not out.
bool TEntObject::CanBeUsedForTorture() {
    if (IsBurning()) return false;
    const TEntObjectDescription* d = GetObjectDescription();
    if (d && d->mPowerConsumer > 0) return mStatus == 0 && PowerState() != TPowerSupply::StateOut;
    return mStatus == 0 || mStatus == 1;
}

bool TEntObject::CanBeDeleted() {
    if (!CanPlayerDestroy()) return false;
    // While the object waits to be moved (status 7) and its partner is an item, it cannot be
    // deleted. A partner that is another object does not prevent it.
    if (mStatus == 7 && dynamic_cast<TEntItem*>(mMovePartner)) return false;
    const TEntObjectDescription* d = GetObjectDescription();
    // The player's counts hold only counted entities: blueprints are not.
    if (d && !d->mCanDeleteLast && !IsBlueprint() && mPlayer &&
        mPlayer->GetTypeCounts().GetCountByDescriptionID(d->GetDescriptionID()) == 1)
        return false;
    return true;
}

// Works out the status the object should have now, without setting it. A non-zero placement status
// wins. Otherwise a master or slave looks at the room of its first covered tile and gets 1 while
// that room is unstaffed or being deleted. Outside a room, or with no covered tiles, the result is
// 0. Callers pass the answer to SetStatus when a pending move, deletion or delivery ends.
int32_t TEntObject::ComputeStatus() {
    int32_t status = GetPlacementStatus();
    if (status != 0) return status;
    const TEntObjectDescription* d = GetObjectDescription();
    if (!d || !(d->mIsMaster || d->mIsSlave) || mCoveredTiles.empty()) return 0;
    TEntRoom* room = mCoveredTiles.front()->mRoom;
    bool ready = !room || (room->IsStaffed() && !room->IsDeletionPending());
    return ready ? 0 : 1;
}

void TEntObject::SetPlayer(TPlayer* player) {
    // Remembered before the base call replaces the owner, because the old owner must recount too,
    // and after the change, when the object is no longer its own.
    TPlayer* old = GetPlayer();
    if (player == old) return;
    TEntScenery::SetPlayer(player);
    // Both owners' capability counts follow the object.
    if (old) old->RecountObjectCapabilities(this);
    if (player) player->RecountObjectCapabilities(this);
}

void TEntObject::AddToGame(TPlayer* player) {
    TEntScenery::AddToGame(player);
    const TEntityDescription* d = GetDescription();
    // The depth table below concerns a single description; other objects leave here, as does one
    // that has no render clump yet.
    if (!d || d->GetDescriptionID() != kSortedTreeSetDescription || !GetClump()) return;
    static const struct {
        const char* mTexture;
        float mDepth;
    } kDepths[] = {{"Jungle_Tree_B_01.tga", -11.0f},
                   {"Beach_CliffSand_A_01.tga", -10.0f},
                   {"Desert_CliffSand_A_01.tga", -10.0f},
                   {"Effects_Caustics_01.tga", -9.0f}};
    TEntityElementClump* clump = GetClump();
    for (int32_t i = 0; i < clump->GetNumMeshHeaders(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(clump->GetMeshHeader(i));
        // Meshes without a texture are passed over before the first texture name is read. A mesh
        // whose first texture is not in the table keeps its own depth.
        if (!mesh || !mesh->IsTextured()) continue;
        for (const auto& entry : kDepths)
            if (strcasecmp(mesh->mTextureNames[0].c_str(), entry.mTexture) == 0) mesh->SetOverrideDepth(entry.mDepth);
    }
}

void TEntObject::SetCounted(bool counted) {
    // Setting the same value again returns here, so the validity events go out on a change and not
    // on each call.
    if (counted == IsCounted()) return;
    TEntScenery::SetCounted(counted);
    PostValidityEvents();
}

void TEntObject::PostValidityEvents() {
    PostGameEvent(TGameEvent(IsCounted() ? EVENT_OBJECT_BECOMING_VALID : EVENT_OBJECT_BECOMING_INVALID, this, nullptr));
    // The torture event is sent once at most, at the first usable Torturing slot, however many
    // such slots the object has. With no free slots the search is skipped.
    if (mFreeInteractionSlots < 1) return;
    for (TInteractionSlot* slot : mSlots)
        if (slot->GetReason() == Torturing && slot->IsUsable()) {
            PostGameEvent(TGameEvent(EVENT_INTERROGATION_OBJECT_BECOMING_VALID, this, nullptr));
            return;
        }
}

// --- Slots ---

int32_t TEntObject::FindItemSlot(int32_t) {
    for (TInteractionSlot* slot : mSlots)
        if (slot->GetReason() == UsingObject && slot->IsUsable()) return slot->GetIndex();
    return -1;
}

bool TEntObject::FindFreeInteractionSlot(int32_t reason, int32_t& index, TEntity* character) {
    // This count comes from RecountSlots and spares the walk over the slots when nothing is free.
    // On a false return the caller's index is left as it was.
    if (mFreeInteractionSlots <= 0) return false;
    for (TInteractionSlot* slot : mSlots) {
        if (slot->GetReason() != reason || !slot->IsUsable() || slot->mReserved) continue;
        // Reach and suitability are tested for a given character. Without one, a slot of the right
        // reason that is usable and not reserved is enough, which is how HasUsableFreeSlot asks.
        if (character) {
            if (!slot->IsStrictlyReachableFrom(character)) continue;
            if (!slot->CanBeUsedBy(character, false)) continue;
        }
        index = slot->GetIndex();
        return true;
    }
    return false;
}

bool TEntObject::HasUsableFreeSlot(int32_t reason) {
    int32_t index = 0;
    return FindFreeInteractionSlot(reason, index);
}

// Goes by orders and not by who is using the slot: a slot counts when its order has at least one
// minion assigned. A character using a slot without such an order is not counted here, unlike in
// mInteractionSlotsInUse.
int32_t TEntObject::CountOccupiedInteractionSlots() const {
    int32_t count = 0;
    for (TInteractionSlot* slot : mSlots) {
        TObjectOrderHandle* order = slot->GetOrder();
        if (order && order->mOrder && !order->mOrder->GetAssignedMinions().empty()) ++count;
    }
    return count;
}

TEntCharacter* TEntObject::FindTortureVictim() const {
    for (TInteractionSlot* slot : mSlots) {
        if (slot->GetReason() != Torturing) continue;
        auto* character = dynamic_cast<TEntCharacter*>(slot->GetCharacter());
        if (character && character->GetCharacterTag() == kTortureVictimTag) return character;
    }
    return nullptr;
}

// Two passes are needed, because a slot's exclusion depends on the masks of the slots in use,
// which the first pass gathers. For masks 1, 3 and 2 with the first slot in use, occupied is 1:
// the second slot shares that bit (3 & 1) and is blocked, the third (2 & 1 = 0) stays free. The
// counts are then 1 in use, 1 blocked and 1 free. They add up to the slot count, a sum that Load
// checks.
void TEntObject::RecountSlots() {
    if (mSlots.empty()) return;
    uint32_t occupied = 0;
    mInteractionSlotsInUse = 0;
    for (TInteractionSlot* slot : mSlots)
        if (slot->IsInUse()) {
            ++mInteractionSlotsInUse;
            occupied |= slot->GetDescription()->mExclusionMask;
        }
    mBlockedInteractionSlots = 0;
    mFreeInteractionSlots = 0;
    for (TInteractionSlot* slot : mSlots) {
        if (slot->IsInUse()) continue;
        slot->mExcluded = (slot->GetDescription()->mExclusionMask & occupied) != 0;
        if (slot->mExcluded)
            ++mBlockedInteractionSlots;
        else
            ++mFreeInteractionSlots;
    }
    // Slave objects count as capabilities only while their work is taken.
    RecountPlayerCapabilities();
}

bool TEntObject::AllWorkingSlotsTaken() const {
    for (TInteractionSlot* slot : mSlots)
        if (slot->GetReason() == Working && !slot->IsInUse()) return false;
    return true;
}

// The sign is +1 to give the bonuses and -1 to take them back; with an effect of 5 the manager is
// adjusted by +5 or by -5. The object must have an object description, since it is read without a
// test.
void TEntObject::ApplyWorkingBonuses(int32_t sign) {
    const TEntObjectDescription* d = GetObjectDescription();
    // Control consoles raise the world information level and memory banks
    // its memory while they are fully worked.
    if (d->mCapabilities & TEntObjectDescription::IsControlConsole)
        AdjustWorldDomination(&TEntWorldDominationManager::AdjustInfoLevel, sign * d->mWorldDominationEffect);
    if (d->mCapabilities & TEntObjectDescription::IsMemoryBank)
        AdjustWorldDomination(&TEntWorldDominationManager::AdjustMemoryLength, sign * d->mWorldDominationEffect);
    AddWorldDominationModifier(0, sign * d->mWorldDominationPlottingBonus);
    AddWorldDominationModifier(3, sign * d->mWorldDominationHeatBonus);
    AddWorldDominationModifier(2, sign * d->mWorldDominationHenchmanReturnBonus);
}

bool TEntObject::StartInteraction(TEntity* character, int32_t slotIndex) {
    TInteractionSlot* slot = GetInteractionSlot(slotIndex);
    if (!slot) return false;
    // Torture has its own test of usability, so a Torturing slot can start in status 1 where an
    // ordinary slot of the same object may be refused.
    bool usable = slot->GetReason() == Torturing ? CanBeUsedForTorture() : CanBeUsed();
    if (!usable) return false;
    // A cave slave is handed to the level's rocket cave, with this object as
    // its way in; the slot itself is never taken.
    if (slot->GetReason() == CaveSlave) {
        auto* slave = dynamic_cast<TEntCharacter*>(character);
        if (TEntRocketCave* cave = GetCurrentRocketCave(); cave && slave) cave->AddCaveSlave(slave, this);
        return false;
    }
    // A false return means the slot was not taken, which includes the cave slave case above, where
    // the character may well have been handed over. Callers cannot read it as a plain failure
    // there.
    if (slot->IsInUse() || slot->mBlocked) return false;
    slot->StartInteraction(character, this);
    RecountSlots();
    if (AllWorkingSlotsTaken()) ApplyWorkingBonuses(+1);
    return true;
}

void TEntObject::EndInteraction(TEntity* character, int32_t slotIndex) {
    TInteractionSlot* slot = GetInteractionSlot(slotIndex);
    if (!slot) return;
    // Asked before the slot is freed, since afterwards a Working slot is open and the answer would
    // be false. With two Working slots in use, the first character to leave takes the bonuses
    // away; when the second leaves, one slot is already open and nothing more is taken.
    if (slot->GetReason() == Working && AllWorkingSlotsTaken()) ApplyWorkingBonuses(-1);
    slot->EndInteraction();
    RecountSlots();
}

bool TEntObject::IsInteractionFinished(TEntity*, int32_t slotIndex) {
    TInteractionSlot* slot = GetInteractionSlot(slotIndex);
    // An index that names no slot counts as finished, so a character holding a stale index does
    // not wait for an end that cannot come.
    return !slot || slot->IsAgentTerminated();
}

// Looks at the object's own manipulation order, then at the one of its move partner, then at the
// slots. A maintenance order does not count.
bool TEntObject::HasOrders() const {
    if (mManipulationOrder) return true;
    auto* partner = dynamic_cast<TEntObject*>(mMovePartner);
    if (partner && partner->mManipulationOrder) return true;
    for (TInteractionSlot* slot : mSlots)
        if (slot->GetOrder()) return true;
    return false;
}

void TEntObject::BoostOrder() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    // The manipulation order comes first, and when there is one the slot orders are left alone.
    // The same holds when the partner has the order.
    if (mManipulationOrder) {
        if (mManipulationOrder->mOrder) manager->BoostOrder(mManipulationOrder->mOrder);
        return;
    }
    auto* partner = dynamic_cast<TEntObject*>(mMovePartner);
    if (partner && partner->mManipulationOrder) {
        // The partner was just seen to hold a manipulation order, so this call ends in its first
        // branch and does not come back to this object.
        partner->BoostOrder();
        return;
    }
    for (TInteractionSlot* slot : mSlots)
        if (TObjectOrderHandle* order = slot->GetOrder(); order && order->mOrder) manager->BoostOrder(order->mOrder);
}

void TEntObject::CollectAssignedMinions(std::vector<TEntMinion*>& minions) const {
    TEntCharacter* prisoner = nullptr;
    if (auto* cell = dynamic_cast<const TEntHoldingCell*>(this)) prisoner = cell->GetPrisoner();
    if (!prisoner) prisoner = FindTortureVictim();
    // When a prisoner in the cell or a torture victim in a slot has another torture object, the
    // answer is the minions of the prisoner's own incapacitated order. The object's orders are not
    // added, even if that order cannot be found.
    if (prisoner && prisoner->GetTortureObject() != this) {
        // The prisoner is someone else's business: its collectors.
        TMinionOrderManager* manager = GetMinionOrderManager();
        TMinionOrder* order = manager && prisoner->GetIncapacitatedOrderID()
                                  ? manager->FindOrder(int32_t(prisoner->GetIncapacitatedOrderID()))
                                  : nullptr;
        if (order)
            minions.insert(minions.end(), order->GetAssignedMinions().begin(), order->GetAssignedMinions().end());
        return;
    }
    // Without a manipulation order of its own, an object paired with another object or an item
    // passes the question on, as the order that moves the pair is held on that side. The object's
    // slot and maintenance orders are then not listed.
    if (!mManipulationOrder) {
        if (auto* object = dynamic_cast<const TEntObject*>(mMovePartner)) {
            object->CollectAssignedMinions(minions);
            return;
        }
        if (auto* item = dynamic_cast<const TEntItem*>(mMovePartner)) {
            item->CollectAssignedMinions(minions);
            return;
        }
    }
    AppendAssigned(mManipulationOrder, minions);
    for (TInteractionSlot* slot : mSlots) AppendAssigned(slot->GetOrder(), minions);
    AppendAssigned(mMaintenanceOrder, minions);
}

bool TEntObject::CanLinkTo(const TEntObject* other) const {
    // Both ends need a trap network node and the same owner before the kinds are compared.
    if (!other || !mTrapNetworkNode || !other->mTrapNetworkNode || GetPlayer() != other->GetPlayer()) return false;
    bool linksTraps = IsKindOf(ET_Sensor) || IsKindOf(ET_Trap);
    // A sensor or trap may link to a trap whatever its description says. Other pairs must be
    // allowed by mValidConnections, which is read from this object's description, so the answer
    // can differ when the two ends are swapped.
    if (linksTraps && other->IsKindOf(ET_Trap)) return true;
    const TEntObjectDescription* d = GetObjectDescription();
    const TEntityDescription* otherDescription = other->GetDescription();
    if (!d || !otherDescription) return false;
    const std::vector<uint32_t>& valid = d->mValidConnections;
    return std::find(valid.begin(), valid.end(), otherDescription->GetDescriptionID()) != valid.end();
}

// True when at least one slot can be reached and no required slot fails. A reachable slot needs a
// hotspot that can be walked to and, except on a blueprint, a way from a depot. For example, an
// optional slot with a blocked hotspot is skipped, a second one with both ways open sets the
// answer, and a required third one without a depot still turns it to false. An object without
// slots counts as accessible.
bool TEntObject::IsAccessible() {
    if (mSlots.empty()) return true;
    bool answer = false;
    for (TInteractionSlot* slot : mSlots) {
        bool required = slot->GetDescription()->mRequired;
        if (!slot->IsHotspotReachable()) {
            if (required) return false;
            continue;
        }
        // Once one slot has passed, the depot test is left out for further optional slots, as they
        // can no longer change the answer.
        if ((!answer || required) && !IsBlueprint()) {
            if (slot->IsDepotReachable())
                answer = true;
            else if (required)
                return false;
        } else {
            answer = true;
        }
    }
    return answer;
}

// --- Orders ---

void TEntObject::CancelOrder(TObjectOrderHandle*& order) {
    // Out of the member first: the cancel frees the handle, and the minions
    // it sends away may change this object's status, which cancels again.
    TObjectOrderHandle* held = order;
    order = nullptr;
    CancelObjectOrder(held);
}

void TEntObject::TakeOverManipulationOrder(TEntObject* blueprint) {
    // The object's own order is cancelled before its pointer is overwritten. The blueprint's
    // pointer is cleared afterwards, so that destroying the blueprint does not cancel the order
    // that now belongs here, and the order's target is turned to this object so that its minions
    // work on it.
    CancelOrder(mManipulationOrder);
    mManipulationOrder = blueprint->mManipulationOrder;
    blueprint->mManipulationOrder = nullptr;
    if (mManipulationOrder) mManipulationOrder->mTarget = this;
}

void TEntObject::CancelSlotOrders() {
    for (TInteractionSlot* slot : mSlots) slot->CancelOrder();
}

// Brings the orders in line with the status. The manipulation order is cancelled and requested
// anew for statuses 3, 7 and 8, so a call restarts it. Outside status 0 the slot orders go as
// well. In status 0 slots get standing orders up to the allowance. Nothing is done in status 4,
// while the world loads or during teardown.
void TEntObject::UpdateOrders() {
    if (mStatus == 4 || GetWorldGrid().IsLoading() || IsGameTearingDown()) return;
    if (IsBlueprint()) CancelOrder(mMaintenanceOrder);
    CancelOrder(mManipulationOrder);
    if (mStatus == 3)
        mManipulationOrder = RequestObjectOrder(OrderDeleteObject, this);
    else if (mStatus == 7)
        mManipulationOrder = RequestObjectOrder(OrderMoveObject, this);
    else if (mStatus == 8)
        mManipulationOrder = RequestObjectOrder(OrderBuildObject, this);
    if (mStatus != 0) {
        CancelSlotOrders();
        return;
    }
    // An object that is not accessible has an allowance of 0, which makes the loop below cancel
    // the orders of its slots.
    int32_t allowance = IsAccessible() ? mSlotCount : 0;
    // A master object gets no more standing orders than its room has staff.
    const TEntObjectDescription* d = GetObjectDescription();
    TEntRoom* room = mCoveredTiles.empty() ? nullptr : mCoveredTiles.front()->mRoom;
    if (d && d->mIsMaster && room) allowance = std::min(allowance, room->GetStaffCount());
    for (TInteractionSlot* slot : mSlots) {
        TVector3 hotspot;
        // Slots are served in index order. A master with 4 slots in a room with a staff of 2 has
        // an allowance of 2: the first two slots that have a hotspot use it up and the rest lose
        // their orders. A slot without a hotspot does not use any of it.
        if (allowance <= 0 || !slot->GetHotspotPosition(hotspot)) {
            slot->CancelOrder();
            continue;
        }
        --allowance;
        // Minions come from the depots: a slot none of them reaches gets no order.
        if (!slot->IsDepotReachable()) {
            slot->CancelOrder();
            continue;
        }
        // A slot that still has its order keeps it, so the minions already assigned are not sent
        // away by an update.
        if (slot->GetOrder()) continue;
        switch (slot->GetReason()) {
        case Working:
        case Bored:
        case CaveSlave: slot->SetOrder(RequestObjectOrder(OrderObjectInteraction, this, slot->GetIndex())); break;
        case Training:
        case Trainer: slot->SetOrder(RequestObjectOrder(OrderTraining, this, slot->GetIndex())); break;
        // Slots of other reasons, such as UsingObject or Torturing, get no standing order here.
        default: break;
        }
    }
}

void TEntObject::SetStatus(int32_t status) {
    // Kept because the base call and the next line overwrite the status, while the steps after
    // them depend on whether it changed.
    int32_t old = mStatus;
    // The piece's own change (tiles, counting, look) first; an inactive
    // object still keeps the status it is given.
    TEntScenery::SetStatus(status);
    mStatus = status;
    if (old != status) TrapNetworkChanged = true;
    if (IsActive()) {
        const TEntObjectDescription* d = GetObjectDescription();
        // The looting and gold modifiers belong to status 0, so they are given on entering it and
        // taken back on leaving it. Going from 0 to 3 subtracts them, from 3 to 0 adds them, and
        // from 3 to 7 does neither. Destroy takes them back itself for an object that is still in
        // status 0.
        if ((old == 0) != (status == 0) && !GetWorldGrid().IsLoading() && d) {
            int32_t sign = status == 0 ? 1 : -1;
            AddWorldDominationModifier(1, sign * d->mWorldDominationLootingModifier);
            AddWorldDominationModifier(4, sign * d->mWorldDominationGoldEnhancement);
        }
        if (old != status) RecountPlayerCapabilities();
        UpdateOrders();
    }
    // A change of status only: a status set again (a crate's delivery sets
    // it twice) announces nothing twice.
    if (old != status && !IsBlueprint()) AnnounceCompletedNetworks();
}

void TEntObject::AnnounceCompletedNetworks() {
    if (mSecurityID != -1 && !GetWorldGrid().IsLoading())
        if (TSecurityNetworks* networks = GetPlayer() ? GetPlayer()->GetSecurityNetworks() : nullptr)
            networks->CheckComplete(mSecurityID);
    if (!mTrapNetworkNode) return;
    // A trap network is complete once this object and one it is linked to
    // are built: a sensor looks at what it triggers, anything else at what
    // triggers it.
    const std::list<TTrapNetworkNode*>& links =
        IsKindOf(ET_Sensor) ? mTrapNetworkNode->GetOutgoingLinks() : mTrapNetworkNode->GetIncomingLinks();
    for (TTrapNetworkNode* link : links) {
        auto* other = dynamic_cast<TEntObject*>(link ? link->GetOwner() : nullptr);
        if (other && !other->IsBlueprint()) {
            PostGameEvent(TGameEvent(EVENT_COMPLETED_TRAP_NETWORK));
            return;
        }
    }
}

// --- Partner ---

void TEntObject::SetMovePartner(TEntity* partner) {
    // The new partner is counted before the old one is released. If both are the same entity,
    // releasing first could drop its last count and free it.
    if (partner) partner->AddRef();
    if (mMovePartner) mMovePartner->Release();
    mMovePartner = partner;
}

// Ends a pairing or a pending job, chosen by the status held at the time of the call, so a caller
// must not change the status beforehand. Status 2 destroys the partner, 3 withdraws the deletion,
// 4 and 7 let go of the partner, and 8 and 9 free the items set aside for the object.
void TEntObject::ReleaseMovePartner() {
    switch (mStatus) {
    case 2:
        if (mMovePartner) mMovePartner->Destroy();
        // The partner's count is still held here, so the pointer stays good through the status
        // change and is given up afterwards.
        SetStatus(ComputeStatus());
        SetMovePartner(nullptr);
        break;
    case 3: SetStatus(ComputeStatus()); break;
    case 4:
    case 7:
        if (auto* object = dynamic_cast<TEntObject*>(mMovePartner)) {
            object->SetStatus(object->ComputeStatus());
            object->ReleaseMovePartner();
        } else if (dynamic_cast<TEntItem*>(mMovePartner)) {
            CancelOrder(mManipulationOrder);
        }
        SetMovePartner(nullptr);
        break;
    case 8:
    case 9:
        TEntItem::GetItemTable().ForEach([this](TEntItem* item) {
            // With the earmark back at 0, the item is no longer tied to this object.
            if (item->GetEarmarkedForEntityID() == GetEntityID()) item->SetEarmarkedForEntityID(0);
        });
        break;
    default: break;
    }
}

void TEntObject::ReceiveEntity(TEntity* other) {
    if (auto* item = dynamic_cast<TEntItem*>(other)) ReceiveItem(item);
}

void TEntObject::ReceiveItem(TEntItem* item) {
    // Read before the item is destroyed, because the steps below still depend on it. Items other
    // than the two crate types are ignored and left as they are.
    int32_t type = item->GetItemType();
    if (type != ItemObjectCrate && type != ItemPackedCrate) return;
    item->Destroy();
    if (type == ItemObjectCrate) {
        TracewellDebugPrintf("Object %u: unpacked from its crate\n", GetEntityID());
        SetStatus(0);
    }
    // For an object crate this follows the change to 0 and may replace it at once, for instance by
    // 1 for a slave object in an unstaffed room. A packed crate goes straight to the computed
    // status.
    SetStatus(ComputeStatus());
    const TEntObjectDescription* d = GetObjectDescription();
    if (d && d->mBlocksTiles) UpdateBlockingPaths();
    SetMovePartner(nullptr);
}

// --- Damage and processing ---

void TEntObject::ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) {
    if (IsBlueprint()) return;
    // Damage that would use up the health of an object in use is dropped whole, ignition included.
    // With 10 health left, a hit of 10 does nothing while a hit of 9 goes through; once nobody
    // uses the object, the hit of 10 counts.
    if (attribute == AttributeHealth && IsInUse() && GetScale(AttributeHealth) <= amount) return;
    TEntScenery::ApplyDamage(amount, attribute, unused, ignite);
    if (attribute == AttributeHealth) ShowObjectDamage(this);
}

void TEntObject::CollectRelatedEntities(TLibVector<TEntity*>& entities) {
    for (int32_t index = 0; index < GetSlotCount(); ++index) {
        TInteractionSlot* slot = GetInteractionSlot(index);
        if (TEntity* user = slot ? slot->GetCharacter() : nullptr) entities.push_back(user);
    }
}

void TEntObject::RegisterPower(bool on) {
    // mPowerRegistered makes repeated calls harmless to the count: ProcessPower can ask every
    // frame, and the destructor can ask again after Destroy has done so.
    if (on == mPowerRegistered) return;
    TPowerSupply* supply = GetPowerSupply();
    // Without a supply (outside a game) nothing is counted; the object
    // registers once one exists.
    if (on && !supply) return;
    if (supply) {
        if (on)
            supply->AddConsumer(this);
        else
            supply->RemoveConsumer(this);
    }
    mPowerRegistered = on;
}

void TEntObject::ProcessPower(float step) {
    const TEntObjectDescription* d = GetObjectDescription();
    if (!d->mTakesPartInPower) return;
    RegisterPower(mStatus == 0 || mStatus == 2 || mStatus == 3);
    if (!mPowerRegistered || d->mPowerCapacitor < 1) return;
    // The stored charge moves by one unit at most per 60 seconds of game time, up in supply state
    // 0 and down in other states. With a capacity of 3 and 2 stored, the next step in state 0
    // gives 3 and further steps change nothing; in another state it empties over as many steps as
    // it holds units.
    mCapacitorTimer -= step;
    if (mCapacitorTimer >= 0.0f) return;
    mCapacitorTimer = 60.0f;
    int32_t state = PowerState();
    int32_t change = 0;
    if (state == 0 && mPowerStoredInCapacitor < d->mPowerCapacitor)
        change = 1;
    else if (state != 0 && mPowerStoredInCapacitor > 0)
        change = -1;
    if (!change) return;
    // The object is taken off the supply with its old charge and put back with the new one, so the
    // charge does not change while the object is registered.
    RegisterPower(false);
    mPowerStoredInCapacitor += change;
    RegisterPower(true);
}

void TEntObject::ProcessMaintenance() {
    float maximum = GetAttributeMax(AttributeHealth);
    // An object whose maximum health is 0 counts as undamaged, which also keeps the division from
    // running on zero. Below full health one maintenance order is requested, and it is cancelled
    // once the health is back at its maximum.
    bool damaged = maximum > 0.0f && GetScale(AttributeHealth) / maximum < 1.0f;
    if (damaged && !mMaintenanceOrder)
        mMaintenanceOrder = RequestObjectOrder(OrderObjectMaintenance, this);
    else if (!damaged && mMaintenanceOrder)
        CancelOrder(mMaintenanceOrder);
}

void TEntObject::ProcessPopulationBonus() {
    const TEntObjectDescription* d = GetObjectDescription();
    if (!d || d->mPopulationBonus == 0) return;
    // The flag makes the bonus count once, however often this runs. It goes when the object leaves
    // status 0 or can no longer be reached, and it comes back when both hold again. Without an
    // owner the flag stays unset, so the bonus is given once there is one.
    bool wanted = mStatus == 0 && IsAccessible();
    if (!mPopulationBonusApplied && wanted && GetPlayer()) {
        GetPlayer()->AddPopulationBonus(d->mPopulationBonus);
        mPopulationBonusApplied = true;
    } else if (mPopulationBonusApplied && !wanted) {
        RemovePopulationBonus();
    }
}

void TEntObject::RemovePopulationBonus() {
    if (!mPopulationBonusApplied) return;
    const TEntObjectDescription* d = GetObjectDescription();
    if (d && GetPlayer()) GetPlayer()->RemovePopulationBonus(d->mPopulationBonus);
    mPopulationBonusApplied = false;
}

void TEntObject::ProcessAreaEffect() {
    TAreaEffectDefinition* definition = GetBlockDescription()->mAreaEffect;
    if (!definition) return;
    // The effect exists just while the object is in status 0. It is counted here, told that it is
    // finished on leaving that status, and then released; a later return to 0 makes a new one.
    if (mStatus == 0 && !mAreaEffect) {
        mAreaEffect = new TAreaEffect(definition, this);
        mAreaEffect->AddRef();
    } else if (mStatus != 0 && mAreaEffect) {
        mAreaEffect->SetFinished();
        mAreaEffect->Release();
        mAreaEffect = nullptr;
    }
}

// Sets flags instead of updating on the spot, so several changes to the grid before an object's
// next Process cost it one update. Inactive objects are passed over.
void TEntObject::NotifyGridChanged() {
    GetObjectTable().ForEach([](TEntObject* object) {
        if (!object->IsActive()) return;
        object->mOrdersUpdateRequested = true;
        const TEntObjectDescription* d = object->GetObjectDescription();
        if (d && d->mHasExpressLane) object->mExpressLaneUpdateRequested = true;
    });
}

void TEntObject::DrawRadius() {
    const TEntObjectDescription* d = GetObjectDescription();
    if (!DF_ShowRadius || !GetClump() || (d && d->mBlocksTiles)) return;
    TVector3 centre = GetPosition();
    centre.z += 0.2f;
    DrawDebugCircle(centre, TVector3(0.0f, 0.0f, 1.0f), TVector3(GetClump()->GetRadius(), 0.0f, 0.0f), 8,
                    TPackColour(255, 0, 0, 255));
}

// A consumer's hum follows its supply: it plays in service while the power
// is not out, and fades otherwise.
void TEntObject::UpdateAmbientSounds() {
    const TEntObjectDescription* d = GetObjectDescription();
    if (!d || d->mPowerConsumer <= 0) return;
    // Only a change switches them: in between, a door keeps its own say
    // over its sounds while it opens and closes.
    bool powered = PowerState() != TPowerSupply::StateOut && mStatus == 0;
    if (powered == mAmbientSoundsPowered) return;
    mAmbientSoundsPowered = powered;
    SetAmbientSounds(powered);
}

void TEntObject::Process() {
    TEntScenery::Process();
    // The base call may have destroyed the object or taken it out of play, so this is tested after
    // it and before the rest touches orders or power.
    if (!IsActive() || IsDestroyed()) return;
    DrawRadius();
    float step = GetGameTimer().GetFrameStepSeconds();
    // Endurance wears off by 0.1 a second of game time, so 50 seconds cost 5 points whatever the
    // frame rate.
    AdjustAttribute(AttributeEndurance, -0.1f * step);
    ProcessMaintenance();
    ProcessPopulationBonus();
    if (IsBurning()) MiniMapAddBlip(kBlipBurningObject, GetPosition());
    if (mExpressLaneUpdateRequested) {
        UpdateExpressLane();
        mExpressLaneUpdateRequested = false;
    }
    if (mOrdersUpdateRequested) {
        if (!IsBlueprint()) UpdateOrders();
        mOrdersUpdateRequested = false;
    }
    // An object waiting to be built, moved or deleted always has the order
    // that does it; a level written without the order gets it now.
    if (!mManipulationOrder && (mStatus == 3 || mStatus == 7 || mStatus == 8) && GetMinionOrderManager())
        UpdateOrders();
    ProcessPower(step);
    ProcessAreaEffect();
    UpdateAmbientSounds();
    // A pending deletion is withdrawn when the object may no longer be deleted, for example
    // because it has become the player's last one of a kind that must keep one. Leaving status 3
    // makes UpdateOrders cancel the delete order.
    if (mStatus == 3 && !CanBeDeleted()) SetStatus(ComputeStatus());
    mDamageCheckTimer -= step;
    // The check runs about every 5 seconds and deals 3 points each time, so 30 seconds in a filled
    // room amount to six hits. ApplyDamage still has the last word for blueprints and for objects
    // in use.
    if (mDamageCheckTimer <= 0.0f) {
        mDamageCheckTimer = 5.0f;
        // A room filled in with rock crushes what stands in it.
        TGridTile* tile = WorldToTile(GetPosition());
        if (tile && tile->mRoom && !tile->mRoom->HasOpenTile()) ApplyDamage(3.0f, AttributeHealth, 0, false);
    }
}

// Destroy ends a pairing without putting this object back in service: a
// status change now would give back the world-domination modifiers just
// taken away (or never given) and announce trap networks for good.
void TEntObject::ReleaseMovePartnerOnDestroy() {
    // ReleaseMovePartner does nothing for status 3 but set the computed status, which is the
    // return to service that must not happen here.
    if (mStatus == 3) return;
    if (mStatus != 2) {
        ReleaseMovePartner();
        return;
    }
    // The partner is told first that the pairing is over, so that its own
    // Destroy does not put this object back in service either.
    TEntity* partner = mMovePartner;
    if (!partner) return;
    // An extra count keeps the partner alive, since clearing mMovePartner on both sides may drop
    // the counts that held it. It is given back after the partner's Destroy.
    partner->AddRef();
    SetMovePartner(nullptr);
    if (auto* object = dynamic_cast<TEntObject*>(partner); object && object->mMovePartner == this)
        object->SetMovePartner(nullptr);
    partner->Destroy();
    partner->Release();
}

void TEntObject::EndEveryInteraction() {
    for (TInteractionSlot* slot : mSlots) {
        if (slot->IsInUse()) {
            // The character using the slot lets go of this object as well;
            // the object's own ending takes back a fully worked bonus.
            auto* user = dynamic_cast<TEntCharacter*>(slot->GetCharacter());
            EndInteraction(slot->GetCharacter(), slot->GetIndex());
            if (user) user->ForgetInteraction(this);
        }
        slot->CancelOrder();
    }
    mFreeInteractionSlots = mSlotCount;
    mInteractionSlotsInUse = 0;
    mBlockedInteractionSlots = 0;
}

// The tiles a blocking object kept solid are linked again once it has gone:
// when it was the building block of its first tile, or that tile is solid.
bool TEntObject::TilesToRetileWhenGone(int& x0, int& x1, int& y0, int& y1) {
    std::vector<TGridTile*>& covered = GetCoveredTiles();
    // On a false return the four bounds may not have been set, so the caller must use them on true
    // alone. While a level loads or the game is torn down nothing is linked again.
    if (covered.empty() || IsGameTearingDown() || !HasWorldGrid() || GetWorldGrid().IsLoading()) return false;
    TGridTile* first = covered.front();
    if (first->mBuildingBlock != this && !first->IsSolid()) return false;
    return GetTileBounds(x0, x1, y0, y1);
}

void TEntObject::Destroy() {
    if (IsDestroyed()) return;
    // Holds the object until the last line of this method. The orders, partner and users let go of
    // below may have held the remaining counts, and the object would otherwise be freed in the
    // middle of its own Destroy.
    AddRef();
    // Destroying the node unlinks it, so no sensor keeps a link to a dead trap.
    delete mTrapNetworkNode;
    mTrapNetworkNode = nullptr;
    MiniMapAddBlip(kBlipDestroyedObject, GetPosition());
    RemovePopulationBonus();
    RegisterPower(false);
    const TEntObjectDescription* d = GetObjectDescription();
    // SetStatus gives these two modifiers on entering status 0 and takes them back on leaving it,
    // so an object in another status has nothing to return here.
    if (mStatus == 0 && d) {
        AddWorldDominationModifier(1, -d->mWorldDominationLootingModifier);
        AddWorldDominationModifier(4, -d->mWorldDominationGoldEnhancement);
    }
    ReleaseMovePartnerOnDestroy();
    LeaveGridBuckets();
    SetSecurityID(-1);
    // Comes before the two orders are cancelled and before the base Destroy, while the slots still
    // know their characters. It also cancels the slots' own orders.
    EndEveryInteraction();
    CancelOrder(mManipulationOrder);
    CancelOrder(mMaintenanceOrder);
    TGameConfig* config = GetGameConfig();
    // Worked out before the base Destroy, as it depends on the object still being active.
    // Blueprints vanish without an event, and so does an object that goes because the game is
    // shutting down.
    bool announce = IsActive() && !IsBlueprint() && !(config && config->GameTeardown);
    mSecurityID = -1;
    if (announce) PostGameEvent(TGameEvent(EVENT_OBJECT_DESTROYED, this, nullptr));
    // The neighbours may no longer close a path once this object is gone.
    std::vector<TEntObject*> neighbours;
    // The neighbours and the tiles to link again are both found from where the object stands, so
    // they are gathered before the base Destroy. The neighbours are counted so that the pointers
    // stay good until their blocking paths are worked out afterwards.
    CollectAdjacentObjects(neighbours);
    for (TEntObject* neighbour : neighbours) neighbour->AddRef();
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool retile = TilesToRetileWhenGone(x0, x1, y0, y1);
    TEntScenery::Destroy();
    RecountPlayerCapabilities();
    ClearExpressLane();
    // Must follow the base Destroy, so that the tiles are linked without the object, and come
    // before the neighbours judge their paths on the new links.
    if (retile) GetWorldGrid().RetileArea(x0, x1, y0, y1, false);
    for (TEntObject* neighbour : neighbours) {
        if (neighbour->IsActive()) neighbour->UpdateBlockingPaths();
        neighbour->Release();
    }
    Release();
}

bool TEntObject::GetDebugText(TString& out) {
    bool appended = AppendIDDebugText(this, out);
    if (DF_ShowBlocking && mBlockingPaths && IsActive()) {
        out.Append("Blocking ");
        appended = true;
    }
    // The return value says whether text was appended, so this early way out passes on what the ID
    // and blocking parts did.
    if (!DF_ShowInteractions || !IsInUse()) return appended;
    TString text;
    out.Append(text.CreateFormattedString("SlotsInUse: %d By: ", mInteractionSlotsInUse).GetData());
    for (TInteractionSlot* slot : mSlots)
        if (slot->GetCharacter())
            out.Append(text.CreateFormattedString("%u, ", slot->GetCharacter()->GetEntityID()).GetData());
    return true;
}

// --- Record ---

TError TEntObject::Save(TAsciiOutFilter& filter) {
    TError result = TEntScenery::Save(filter);
    TRecordText text(filter);
    // The count goes directly before the slot blocks, because Load reads that many blocks as soon
    // as it meets this key.
    text << "NumInteractionSlots=" << mSlotCount << '\n';
    for (TInteractionSlot* slot : mSlots) slot->Save(filter);
    text << "FreeInteractionSlots=" << mFreeInteractionSlots << "\nInteractionSlotsInUse=" << mInteractionSlotsInUse
         << "\nBlockedInteractionSlots=" << mBlockedInteractionSlots << '\n';
    // Orders and the partner are written as IDs, and a line is left out when there is nothing to
    // name. Load therefore leaves those members as they were when the key is absent.
    if (mManipulationOrder) text << "ManipulationOrderID=" << mManipulationOrder->mOrderID << '\n';
    if (mMaintenanceOrder) text << "MaintenanceOrderID=" << mMaintenanceOrder->mOrderID << '\n';
    text << "PowerStoredInCapacitor=" << mPowerStoredInCapacitor << '\n';
    if (mMovePartner) text << "MovePartnerID=" << mMovePartner->GetEntityID() << '\n';
    text << "SecurityID=" << mSecurityID << '\n';
    if (mTrapNetworkNode) {
        mTrapNetworkNode->SaveLinks(filter, "LinkedTo");
    }
    text << "BlockingPaths=" << (mBlockingPaths ? "true" : "false") << "\nDamageCheckTimer=" << mDamageCheckTimer
         << "\n---\n";
    return result;
}

namespace {
constexpr int32_t kMostSavedSlots = 1024;
}

TError TEntObject::Load(TAsciiInFilter& filter) {
    TError result = TEntScenery::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 15, "NumInteractionSlots", "FreeInteractionSlots", "InteractionSlotsInUse",
                               "BlockedInteractionSlots", "ObjectStaffDetails", "ManipulationOrderID",
                               "MaintenanceOrderID", "PowerStoredInCapacitor", "LinkedTo", "MovePartnerID",
                               "PlayingAnimationData", "SecurityID", "BlockingPaths", "DamageCheckTimer", "---");
        if (key < 0 || key == 14) break;
        switch (key) {
        case 0: {
            int32_t saved = 0;
            ReadKeywordInteger(saved);
            // Far more blocks than any object has would read past the record
            // once per count: a damaged count fails the record.
            if (saved > kMostSavedSlots) {
                ReportKeywordError("%d interaction slots is more than %d", int(saved), kMostSavedSlots);
                return TError(kErrFail);
            }
            // Blocks beyond the slots the description now defines are read
            // into a slot of no object and dropped.
            for (int32_t i = 0; i < saved; ++i) {
                if (i < mSlotCount) {
                    mSlots[size_t(i)]->Load(filter);
                    continue;
                }
                TInteractionSlot spare(&kNoInteraction, this, i);
                spare.Load(filter);
            }
            break;
        }
        case 1: ReadKeywordInteger(mFreeInteractionSlots); break;
        case 2:
        case 3: {
            int32_t& count = key == 2 ? mInteractionSlotsInUse : mBlockedInteractionSlots;
            ReadKeywordInteger(count);
            // A count outside 0 to the slot count is reset to 0. This matters when the description
            // now defines fewer slots than the record was saved with.
            if (count < 0 || count > mSlotCount) count = 0;
            break;
        }
        case 5:
        case 6: {
            TObjectOrderHandle*& order = key == 5 ? mManipulationOrder : mMaintenanceOrder;
            // A repeated line keeps the order the first one claimed.
            if (order)
                ReportKeywordError("the object holds its order already; the line is ignored");
            else
                order = FindObjectOrder(KeywordValue().GetUnsignedInteger());
            break;
        }
        case 7: ReadKeywordInteger(mPowerStoredInCapacitor); break;
        case 8:
            // Links and the move partner are kept as bare IDs for now, since the entities they
            // name may come later in the level. PostLoad looks them up.
            if (!mTrapNetworkNode) mTrapNetworkNode = new TTrapNetworkNode(this);
            mTrapNetworkNode->AddPendingLink(KeywordValue().GetUnsignedInteger());
            break;
        case 9: mLoadedMovePartnerID = KeywordValue().GetUnsignedInteger(); break;
        case 10: LoadPlayingAnimation(this, filter); break;
        case 11: ReadKeywordInteger(mSecurityID); break;
        case 12: mBlockingPaths = KeywordValue().Compare("true") == 0; break;
        case 13: ReadKeywordFloat(mDamageCheckTimer); break;
        default: break; // "ObjectStaffDetails"
        }
    }
    // Summed wide: a damaged free count of the largest integer would
    // overflow the sum rather than fail the check and be counted again.
    if (int64_t(mBlockedInteractionSlots) + mInteractionSlotsInUse + mFreeInteractionSlots != mSlotCount)
        mFreeInteractionSlots = mSlotCount - mBlockedInteractionSlots - mInteractionSlotsInUse;
    return result;
}

TError TEntObject::PostLoad() {
    if (mLoadedMovePartnerID) {
        TEntity* partner = FindEntity(mLoadedMovePartnerID);
        // Only an object or an item can be a move partner.
        if (partner && (partner->IsKindOf(ET_Object) || partner->IsKindOf(ET_Item))) SetMovePartner(partner);
        mLoadedMovePartnerID = 0;
    }
    // The slots must have their characters back before RecountSlots runs below, because it counts
    // the slots in use.
    for (TInteractionSlot* slot : mSlots) slot->PostLoad();
    if (mTrapNetworkNode) mTrapNetworkNode->ResolvePendingLinks();
    TError result = TEntScenery::PostLoad();
    // The excluded flags are not in the record: they follow again from the
    // slots now holding their characters, with the counts (and the owner's
    // capabilities).
    if (mSlots.empty())
        RecountPlayerCapabilities();
    else
        RecountSlots();
    // The loaded ID is applied afresh so that the object joins its network.
    int32_t securityID = mSecurityID;
    // SetSecurityID returns at once when the ID does not change, so the member is put back to -1
    // first. A saved 5 then goes from -1 to 5 and joins network 5 without leaving one; a saved -1
    // changes nothing.
    mSecurityID = -1;
    SetSecurityID(securityID);
    ShowObjectDamage(this, true); // a damaged object shows it again
    return result;
}

void TEntObject::SetSecurityID(int32_t id) {
    if (id == mSecurityID) return;
    // An ID of -1 stands for no network, so going from 2 to 5 adds the object to 5 and removes it
    // from 2, while going to -1 just removes it. Without an owner there are no networks to change,
    // but the ID is still stored.
    if (TSecurityNetworks* networks = GetPlayer() ? GetPlayer()->GetSecurityNetworks() : nullptr) {
        if (id != -1) networks->AddToNetwork(id, this);
        if (mSecurityID != -1) networks->RemoveFromNetwork(mSecurityID, this);
    }
    const int32_t previous = mSecurityID;
    mSecurityID = id;
    // An object of network 0 (no desk) keeps a pulsing icon of its own.
    UpdateOwnSecurityIcon(this, previous, id);
}

// The owner's research facilities and capability counts follow the
// object's changes.
void TEntObject::RecountPlayerCapabilities() {
    if (TPlayer* player = GetPlayer()) player->RecountObjectCapabilities(this);
}

TEntObject* FindObjectOfDescription(const TEntityDescription* description, const TVector3& position, int accessLevel) {
    // Gives the first match in table order, not the nearest object. A match must be counted and
    // have a work tile for the given position and access level; otherwise the result is null.
    return TEntObject::GetObjectTable().FindFirst([&](TEntObject* object) {
        return object->GetDescription() == description && object->IsCounted() &&
               object->FindWorkTile(position, accessLevel) != nullptr;
    });
}

int32_t CountObjectsWithCapability(uint32_t mask, TPlayer* player) {
    int32_t count = 0;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        const TEntObjectDescription* d = object->GetObjectDescription();
        if (!d || !object->IsActive() || object->GetStatus() != 0 || object->GetPlayer() != player) return;
        // One shared bit is enough: a mask of 6 matches an object with capability 2 or 4 but not
        // one with 1.
        if (!(d->mCapabilities & mask)) return;
        // A slave object with a usable free Working slot is left out until that work is taken. The
        // free count is tested first, which spares the walk over its slots when none is free.
        if (d->mIsSlave && object->GetFreeInteractionSlots() > 0 && object->HasUsableFreeSlot(Working)) return;
        ++count;
    });
    return count;
}
