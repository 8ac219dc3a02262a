/*
 * Carries a torture through from fetching the victim to clearing up, as phases that each assigned
 * minion's Process call can move on. Before any minion is admitted, the order must book the
 * object's slots in a set shared by all torture orders; GetPriority keeps trying while another
 * order holds them. Torturers are paired with slots by position, so the order of mAssignedMinions
 * decides who stands where. StartTorture sets up the cheering, the area effect and the object's
 * ratings, and Finish undoes them once, whether the torture ran out or was cancelled. Object,
 * cell, cheer order and area effect are held by reference count.
 */
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/AI/Minion/Orders/CollectIncapacitatedOrder.h"
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentDescription.h"
#include "DravexGame/Characters/CarryActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cfloat>
#include <set>
#include <utility>

namespace {

// A squared distance: 7 units.
constexpr float kRecoveryDistanceSq = 49.0f;
constexpr float kTortureEvidence = 100.0f;
constexpr float kTortureValue = 30.0f;
constexpr float kTortureThreat = 15.0f;
constexpr float kTortureHeat = 2.0f;
// The onlookers' effect: a little Loyalty every second within 10 units.
constexpr float kTortureEffectRadius = 10.0f;
constexpr float kTortureEffectFrequency = 1.0f;
constexpr TAreaScaleEffect kTortureLoyaltyEffect = {1, 0.5f, false};
// The onlookers gather round the object and applaud and whoop for as long
// as the torture lasts.
constexpr float kCheerRange = 15.0f;
constexpr int32_t kCheerTypes = TCheerOrder::kApplaud | TCheerOrder::kWhoop;

const TEventID kEventBegin("EVENT_TORTURE_BEGIN");
const TEventID kEventTorturerBegin("EVENT_TORTURER_BEGIN");
const TEventID kEventSucceeded("EVENT_TORTURE_SUCCEEDED");
const TEventID kEventFailed("EVENT_TORTURE_FAILED");
const TEventID kEventCancelled("EVENT_TORTURE_CANCELLED");

// Pairs of object entity ID and slot index. Built at first use and never saved: after a load, each
// order's BookSlots makes its marks again.
std::set<std::pair<uint32_t, int32_t>>& BookedSlots() {
    static std::set<std::pair<uint32_t, int32_t>> booked;
    return booked;
}

// Makes a field the owner of one reference. The new value gains its reference before the old one
// is released, so releasing the old cannot take the new one down with it; null simply empties the
// field.
template <class T>
void Hold(T*& field, T* value) {
    if (field == value) return;
    if (value) value->AddRef();
    if (field) field->Release();
    field = value;
}

// The avatar of the minion's player, when it has one.
TEntDravex* AvatarOf(const TEntMinion* minion) {
    TPlayer* player = minion ? minion->GetPlayer() : nullptr;
    uint32_t id = player ? player->GetDravexEntityID() : 0;
    return id ? dynamic_cast<TEntDravex*>(FindEntity(id)) : nullptr;
}

// The minion description an agent's torture trains into, 0 for none.
uint32_t TortureTrainingOf(const TEntCharacter* victim) {
    auto* agent = dynamic_cast<const TEntAgent*>(victim);
    const TEntAgentDescription* description = agent ? agent->GetAgentDescription() : nullptr;
    return description ? description->mTortureTrainingDescriptionID : 0;
}

// Null when the point lies off the grid or no free tile is found within the radius; an open tile
// is returned as it is.
TGridTile* FreeTileNear(const TVector3& point, int radius) {
    TGridTile* tile = WorldToTile(point);
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(point, point, radius);
    return tile;
}

} // namespace

// One definition serves every torture, so it must outlive them all and must not be changed for a
// single order.
TAreaEffectDefinition& TTortureOrder::GetAreaEffectDefinition() {
    static TAreaEffectDefinition definition(false, kTortureEffectRadius, kTortureEffectFrequency);
    return definition;
}

bool TTortureOrder::IsSlotBooked(const TEntObject* object, int32_t slot) {
    return object && BookedSlots().count({object->GetEntityID(), slot}) != 0;
}

TTortureOrder::TTortureOrder(TEntCharacter* victim, TEntObject* object) : TIncapacitatedCharacterOrder(victim) {
    // Comes before the booking, which reads the slots from the field. An order made for loading
    // has no object yet and books in PostLoad.
    SetObject(object);
    if (object) BookSlots();
    SetCell(GetImprisoningHoldingCell(victim));
    TAreaEffectDefinition& definition = GetAreaEffectDefinition();
    // The definition is shared, so the effect goes in once; adding it for each order would
    // multiply the Loyalty given.
    if (definition.mScaleEffects.empty()) definition.AddScaleEffect(kTortureLoyaltyEffect);
}

TTortureOrder::~TTortureOrder() {
    // Must come first, while the object and the slot list that name the marks are still there.
    MarkBooked(false);
    mBookedSlots.clear();
    mTorturerSlots.clear();
    mVictimSlot = -1;
    if (mAreaEffect) {
        // Finished before the reference is dropped, as others may still hold the effect and would
        // keep it running.
        mAreaEffect->SetFinished();
        mAreaEffect->Release();
    }
    if (mCheerOrder) mCheerOrder->Release();
    SetObject(nullptr);
    SetCell(nullptr);
}

void TTortureOrder::SetObject(TEntObject* object) { Hold(mTortureObject, object); }

void TTortureOrder::SetCell(TEntHoldingCell* cell) { Hold(mStartingCell, cell); }

// The marks are shared by every torture of the object and say nothing of
// whose they are: an order unmarks only what it marked itself, once, so that
// an order that waited or has ended never frees another torture's slots.
void TTortureOrder::MarkBooked(bool booked) {
    if (!mTortureObject || booked == mHoldsBooking) return;
    mHoldsBooking = booked;
    for (int32_t slot : mBookedSlots) {
        if (booked)
            BookedSlots().insert({mTortureObject->GetEntityID(), slot});
        else
            BookedSlots().erase({mTortureObject->GetEntityID(), slot});
    }
}

// Collects the slots a torture needs, splits them between victim and torturers, and books them
// together or not at all. With wait set, it books nothing and leaves that to GetPriority.
void TTortureOrder::BookSlots(bool wait) {
    // Done before the lists are cleared, since the old list says which marks to take back.
    MarkBooked(false);
    mVictimSlot = -1;
    mTorturerSlots.clear();
    mBookedSlots.clear();
    TEntCharacter* victim = GetIncapacitated();
    uint32_t exclusion = 0;
    for (int32_t i = 0; i < mTortureObject->GetSlotCount(); ++i) {
        TInteractionSlot* slot = mTortureObject->GetInteractionSlot(i);
        // The first pass gathers the exclusion bits of the torture slots; the second also takes
        // other slots sharing a bit. With torture masks 1 and 2 the sum is 3, so a slot with mask
        // 2 is taken and one with mask 4 is left free.
        if (slot->GetReason() == Torturing) exclusion |= slot->GetDescription()->mExclusionMask;
    }
    const TEntityDescription* description = mTortureObject->GetDescription();
    for (int32_t i = 0; i < mTortureObject->GetSlotCount(); ++i) {
        TInteractionSlot* slot = mTortureObject->GetInteractionSlot(i);
        if (slot->GetReason() != Torturing && (slot->GetDescription()->mExclusionMask & exclusion) == 0) continue;
        THotspot* hotspot =
            description
                ? const_cast<TEntityDescription*>(description)->FindHotspot(slot->GetDescription()->mHotspotName)
                : nullptr;
        // The victim's place is known only by its hotspot's name, so renaming hotspots in the data
        // can leave a torture without one.
        bool prisonerSpot = hotspot && hotspot->mName.FindSubstring("prisoner") >= 0;
        if (prisonerSpot && mVictimSlot < 0 && (!victim || slot->CanBeUsedBy(victim, false)))
            mVictimSlot = i;
        else
            mTorturerSlots.push_back(i);
        mBookedSlots.push_back(i);
    }
    // A single slot held by another torture makes the whole order wait. Booking part of them could
    // leave two orders each blocking the other.
    mWaitingForBooking = wait || std::any_of(mBookedSlots.begin(), mBookedSlots.end(),
                                             [this](int32_t slot) { return IsSlotBooked(mTortureObject, slot); });
    if (!mWaitingForBooking) MarkBooked(true);
}

// Where the route to the object starts: outside the cell for a prisoner, otherwise at the victim
// itself.
TVector3 TTortureOrder::ReferencePoint() const {
    if (mStartingCell) return mStartingCell->GetGuardStopPosition();
    return GetIncapacitated() ? GetIncapacitated()->GetPosition() : TVector3(0.0f, 0.0f, 0.0f);
}

// Falls back to the object's own position when the slot or its hotspot is missing, and to the
// origin without an object.
TVector3 TTortureOrder::SlotPosition(int32_t slot) const {
    TInteractionSlot* s = mTortureObject ? mTortureObject->GetInteractionSlot(slot) : nullptr;
    THotspot* hotspot = s && mTortureObject->GetDescription()
                            ? mTortureObject->GetDescription()->FindHotspot(s->GetDescription()->mHotspotName)
                            : nullptr;
    return hotspot ? EntityLocalToWorld(*hotspot, *mTortureObject)
                   : (mTortureObject ? mTortureObject->GetPosition() : TVector3(0.0f, 0.0f, 0.0f));
}

// A zero vector when the hotspot is missing, which makes the point to face the same as the place
// to stand.
TVector3 TTortureOrder::SlotDirection(int32_t slot) const {
    TInteractionSlot* s = mTortureObject ? mTortureObject->GetInteractionSlot(slot) : nullptr;
    THotspot* hotspot = s && mTortureObject->GetDescription()
                            ? mTortureObject->GetDescription()->FindHotspot(s->GetDescription()->mHotspotName)
                            : nullptr;
    return hotspot ? EntityLocalDirectionToWorld(*hotspot, *mTortureObject) : TVector3(0.0f, 0.0f, 0.0f);
}

bool TTortureOrder::IsSlotReachable(int32_t slot) const {
    TGridTile* tile = WorldToTile(SlotPosition(slot));
    return tile && GetWorldGrid().ArePositionsConnected(tile->mCentre, ReferencePoint(), 1);
}

// Also takes the booking for a waiting order, so asking can change its state. Once minions are
// assigned the checks are skipped and the priority holds.
int32_t TTortureOrder::GetPriority() {
    if (GetAssignedCount() > 0) return kPriority;
    if (!mTortureObject || !GetIncapacitated() || mEnded) return kPriorityNone;
    for (int32_t slot : mBookedSlots) {
        if (mWaitingForBooking && IsSlotBooked(mTortureObject, slot)) return kPriorityNone;
        if (!IsSlotReachable(slot)) return kPriorityNone;
    }
    if (mWaitingForBooking) {
        // Reached only after the loop has found each slot both unmarked and reachable, so no other
        // torture's mark is taken over.
        MarkBooked(true);
        mWaitingForBooking = false;
    }
    return kPriority;
}

float TTortureOrder::GetSuitability(TEntMinion* minion) {
    TEntCharacter* victim = GetIncapacitated();
    // The newcomer would be appended to the assigned list, so the count is also its slot's index:
    // with one minion at work, the second torturer slot is tested.
    size_t next = size_t(GetAssignedCount());
    // No minion before the slots are the order's own: not even the ones the
    // victim's previous order hands on.
    if (!victim || !mTortureObject || mWaitingForBooking || mEnded || next >= mTorturerSlots.size()) return -1.0f;
    TInteractionSlot* slot = mTortureObject->GetInteractionSlot(mTorturerSlots[next]);
    if (!slot || !slot->CanBeUsedBy(minion, false)) return -1.0f;
    // Only a basic minion learns from an agent that trains torturers.
    if (TortureTrainingOf(victim) && minion->GetMinionClass() != MinionClassBasic) return -1.0f;
    TGridTile* from = FindStandingTile(minion);
    // The reference point may lie on a solid tile, so the nearest free one within 5 stands in for
    // it.
    TGridTile* to = FreeTileNear(ReferencePoint(), 5);
    if (!from || !to || !GetWorldGrid().AreTilesConnected(from, to, minion->GetAccessLevel())) return -1.0f;
    // The squared distance to the victim; -1 above means the minion is refused.
    return GroundDistanceSquared(victim->GetPosition(), minion->GetPosition());
}

// Run on each step up to the placing. It ends the order when the victim's slot or this minion's
// can no longer be used, and asks strangers to leave the slots. The result tells only whether the
// slots are clear of them.
bool TTortureOrder::ClaimSlots(TEntMinion* minion) {
    TEntCharacter* victim = GetIncapacitated();
    size_t index =
        size_t(std::find(mAssignedMinions.begin(), mAssignedMinions.end(), minion) - mAssignedMinions.begin());
    bool reachable = mVictimSlot >= 0 && IsSlotReachable(mVictimSlot) &&
                     mTortureObject->GetInteractionSlot(mVictimSlot)->CanBeUsedBy(victim, false) &&
                     index < mTorturerSlots.size() && IsSlotReachable(mTorturerSlots[index]);
    if (!reachable) {
        PostGameEvent(TGameEvent(kEventCancelled, mTortureObject, nullptr));
        // Process goes on to its switch in the same call and finishes the order there.
        mPhase = kFinished;
    }
    bool free = true;
    for (int32_t i : mBookedSlots) {
        TInteractionSlot* slot = mTortureObject->GetInteractionSlot(i);
        auto* user = dynamic_cast<TEntCharacter*>(slot->GetCharacter());
        if (user && user != victim && !IsAssigned(dynamic_cast<TEntMinion*>(user))) {
            // Only a request: the stranger may need time to leave, so StepPlace holds the start
            // back until a later call finds the slot clear.
            user->RaiseInteractionTermReq(1);
            free = false;
        } else if (!user && mHoldsBooking && !IsSlotBooked(mTortureObject, i)) {
            // The order counts the slot as its own but the mark is gone, so it is set again before
            // another torture can see the slot as free.
            BookedSlots().insert({mTortureObject->GetEntityID(), i});
        }
    }
    return free;
}

bool TTortureOrder::Process(TEntMinion* minion) {
    TEntCharacter* victim = GetIncapacitated();
    // A minion that came to an order still waiting for its slots (one saved
    // so) leaves it: the order books them once it has none.
    if (!victim || !mTortureObject || mWaitingForBooking) return true;
    // An unconscious victim or an inactive object ends the torture in whatever phase it is.
    if (!victim->IsConscious() || !mTortureObject->IsActive()) {
        mPhase = kFinished;
        Finish();
        return false;
    }
    // All steps pause while the victim gets back on its feet; the phase is kept.
    if (victim->FindActionOfType(kActionRecoverCapacity)) return false;
    // The victim may have been sent to another object meanwhile. This order then ends, whatever
    // its phase.
    if (!mTortureObject->CanBeUsedForTorture() || victim->GetTortureObject() != mTortureObject) mPhase = kFinished;
    bool slotsFree = true;
    // Not repeated once the torture runs, as the slots are then in use by its own people.
    if (mPhase <= kPlace) slotsFree = ClaimSlots(minion);
    if (mPhase >= kPlace) victim->StopMoving();
    // Phases 1 and 2 take the victim out of its cell: without one (gone, or
    // a record whose StartingCell named no holding cell) the order ends there.
    const bool cellGone = mStartingCell ? !mStartingCell->IsActive() : (mPhase == kRelease || mPhase == kLeaveCell);
    if (cellGone) {
        if (mPhase <= kLeaveCell) {
            Finish();
            return true;
        }
        // After the victim has left it, the cell is no longer needed, so its loss is merely
        // forgotten and ReferencePoint falls back to the victim.
        SetCell(nullptr);
    }
    switch (mPhase) {
    case kStart:
        // A victim that is not in a cell skips the two phases that fetch it out.
        mPhase = mStartingCell ? kRelease : kPlace;
        if (TEntDravex* avatar = IsSuperAgentVictim() ? AvatarOf(minion) : nullptr)
            avatar->AddTortureToWitness(mTortureObject);
        break;
    case kRelease: {
        TVector3 guard = mStartingCell->GetGuardStopPosition();
        // The minion must stand at the guard's place before the door is opened; until then each
        // step sends it there again.
        if (!IsWithinArrivalRadius(minion->GetPosition(), guard)) {
            minion->QueueAction(new TCEntityActionMoveTo(guard, 0.0f), 0);
        } else {
            mStartingCell->ReleasePrisoner(false, false);
            mPhase = kLeaveCell;
        }
        break;
    }
    case kLeaveCell: {
        TVector3 stop = mStartingCell->GetAgentStopPosition();
        if (IsWithinArrivalRadius(victim->GetPosition(), stop)) {
            // Closed only when the victim has reached the stop outside, so that it is not shut in
            // again.
            mStartingCell->CloseDoor();
            mPhase = kPlace;
        } else if (!victim->HasActions()) {
            // Queued only when the victim has nothing left to do, or each step would add another
            // copy of the move.
            victim->QueueAction(new TCEntityActionMoveNoChecks(stop, 0.0f), 0);
        }
        break;
    }
    case kPlace:
        if (StepPlace(minion, slotsFree)) {
            StartTorture();
            mPhase = kTorturing;
        }
        break;
    case kTorturing:
        // The torture has no timer here: it lasts as long as the victim is acting or interacting,
        // and its scales then decide the outcome.
        if (victim->HasActions() || victim->IsInteracting()) break;
        TracewellDebugPrintf("Torture order: the torture of character %u on object %u %s\n", victim->GetEntityID(),
                             mTortureObject->GetEntityID(), victim->HasDepletedScale() ? "succeeded" : "failed");
        // Must come before Finish, which clears the victim's tie to the object and would otherwise
        // be the first to change its tags.
        if (victim->HasDepletedScale()) Succeed();
        mPhase = kFinished;
        Finish();
        break;
    case kFinished: Finish(); break;
    default: break;
    }
    return false;
}

// Brings everyone into place and returns true when the torture may start. The victim goes first,
// then the calling minion; the avatar, the number of torturers and the positions of the others are
// checked after that.
bool TTortureOrder::StepPlace(TEntMinion* minion, bool slotsFree) {
    TEntCharacter* victim = GetIncapacitated();
    TVector3 victimPlace = SlotPosition(mVictimSlot);
    if (!IsWithinArrivalRadius(victim->GetPosition(), victimPlace)) {
        minion->QueueAction(new TCEntityActionEscortCharacter(victimPlace, victim), 0);
        return false;
    }
    size_t index =
        size_t(std::find(mAssignedMinions.begin(), mAssignedMinions.end(), minion) - mAssignedMinions.begin());
    if (index < mTorturerSlots.size()) {
        TVector3 place = SlotPosition(mTorturerSlots[index]);
        if (!IsWithinArrivalRadius(minion->GetPosition(), place)) {
            minion->QueueAction(new TCEntityActionMoveTo(place, 0.0f), 0);
            return false;
        }
    }
    // A super agent is not tortured before the avatar comes to watch.
    if (TEntDravex* avatar = IsSuperAgentVictim() ? AvatarOf(minion) : nullptr)
        if (!avatar->IsNearTortureToWitness(mTortureObject)) return false;
    // Minions already in place wait here until the order is fully manned.
    if (GetAssignedCount() < GetRequiredMinions()) return false;
    bool allPlaced = true;
    for (size_t i = 0; i < mAssignedMinions.size() && i < mTorturerSlots.size(); ++i) {
        TEntMinion* torturer = mAssignedMinions[i];
        TVector3 place = SlotPosition(mTorturerSlots[i]);
        if (!IsWithinArrivalRadius(torturer->GetPosition(), place) || torturer->IsMovingDirectly()) {
            allPlaced = false;
            // The rest are still looked at, so those who have arrived turn while others are
            // walking.
            continue;
        }
        // Each torturer looks the way its slot's hotspot points.
        TVector3 direction = SlotDirection(mTorturerSlots[i]);
        // A point one direction vector ahead: from (10, 4, 0) with direction (0, 1, 0) the
        // torturer faces (10, 5, 0).
        TVector3 ahead(place.x + direction.x, place.y + direction.y, place.z + direction.z);
        if (NeedsToTurnToFace(torturer, ahead)) torturer->QueueAction(new TCEntityActionTurnToFace(ahead), 0);
    }
    // A turn still being made does not delay the start, but a stranger in one of the slots does.
    return allPlaced && slotsFree;
}

bool TTortureOrder::IsSuperAgentVictim() const { return dynamic_cast<TEntSuperAgent*>(GetIncapacitated()) != nullptr; }

// Called once from the placing phase, when all stand ready. What it sets on the object and creates
// for the onlookers is taken back by Finish.
void TTortureOrder::StartTorture() {
    TEntCharacter* victim = GetIncapacitated();
    if (mCheerOrder) {
        // Cancelled as well as released, since dropping the reference alone would not tell an
        // earlier cheer to stop.
        mCheerOrder->Cancel();
        mCheerOrder->Release();
    }
    mCheerOrder =
        new TCheerOrder(mTortureObject->GetPosition(), TCheerOrder::kUnlimited, kCheerRange, kCheerTypes, true);
    mCheerOrder->AddRef();
    if (mAreaEffect) mAreaEffect->Release();
    mAreaEffect = new TAreaEffect(&GetAreaEffectDefinition(), mTortureObject);
    mAreaEffect->AddRef();
    mTortureObject->SetRating(0, kTortureEvidence);
    mTortureObject->SetRating(1, kTortureValue);
    mTortureObject->SetRating(2, kTortureThreat);
    mTortureObject->SetHeatGenerated(kTortureHeat);
    // Torturer i takes slot i, the same pairing StepPlace used to send them there.
    for (size_t i = 0; i < mAssignedMinions.size() && i < mTorturerSlots.size(); ++i) {
        mAssignedMinions[i]->BeginInteraction(mTortureObject, mTorturerSlots[i]);
        PostGameEvent(TGameEvent(kEventTorturerBegin, mAssignedMinions[i], mTortureObject));
    }
    victim->BeginInteraction(mTortureObject, mVictimSlot);
    victim->RemoveTagIndicator();
    PostGameEvent(TGameEvent(kEventBegin, victim, mTortureObject));
    TracewellDebugPrintf("Torture order: character %u tortured on object %u by %d minions\n", victim->GetEntityID(),
                         mTortureObject->GetEntityID(), GetAssignedCount());
    if (TEntDravex* avatar =
            IsSuperAgentVictim() && !mAssignedMinions.empty() ? AvatarOf(mAssignedMinions.front()) : nullptr)
        avatar->SetWitnessingTorture();
}

// Hands out the rewards of a successful torture. It must run while the torturers are still
// assigned, as one of them may be trained and one is named in the event.
void TTortureOrder::Succeed() {
    TEntCharacter* victim = GetIncapacitated();
    // An agent that trains a torturer advances the first basic minion at
    // work on it, and does not live through it.
    if (uint32_t training = TortureTrainingOf(victim)) {
        for (TEntMinion* minion : mAssignedMinions)
            if (minion && minion->IsActive() && minion->GetMinionClass() == MinionClassBasic) {
                minion->CompleteAdvancement(training);
                // One agent trains one minion, however many basic ones took part.
                break;
            }
        // The largest possible reduction, so scale 0 is emptied whatever it held.
        victim->AdjustAttribute(0, -FLT_MAX);
    }
    // The information the player was sent to get out of the victim is had.
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    uint32_t information = victim->GetDescription() ? victim->GetDescription()->GetInformationEntity() : 0;
    if (information && local && local->GetObjectives()) local->GetObjectives()->SetStatus(information, 2, 0);
    // Placed after the training branch, so it also sees a scale that was drained there. A
    // protected victim at or near 0 loses the protection first and is then set to exactly 0.
    if (victim->GetImmortalityType() == 2 && victim->GetScale(0) <= 0.01f) {
        victim->SetImmortalityType(0);
        victim->SetScale(0, 0.0f);
    }
    PostGameEvent(TGameEvent(kEventSucceeded, victim, mTortureObject));
    // Sent a second time for the first torturer, so listeners can match the success by victim or
    // by torturer.
    PostGameEvent(
        TGameEvent(kEventSucceeded, mAssignedMinions.empty() ? nullptr : mAssignedMinions.front(), mTortureObject));
}

void TTortureOrder::Finish() {
    // Every idle torturer, and the replacement of the order, ask again: the
    // torture ends, and its failure is told, once.
    if (mEnded) return;
    // Set before anything else, so that a call coming back in through the steps below returns at
    // once.
    mEnded = true;
    // Frees the slots straight away, so a waiting torture can book them before this order is
    // deleted.
    MarkBooked(false);
    TEntCharacter* victim = GetIncapacitated();
    if (mTortureObject) {
        // The ratings and heat raised by StartTorture go back to the object's own; an object that
        // was never raised is unaffected by intent of the reset.
        for (int rating = 0; rating < TEntBuildingBlock::kLevelCount; ++rating) mTortureObject->ResetRating(rating);
        mTortureObject->ResetHeatGenerated();
    }
    if (mAreaEffect) {
        mAreaEffect->SetFinished();
        mAreaEffect->Release();
        mAreaEffect = nullptr;
    }
    if (mCheerOrder) {
        mCheerOrder->Cancel();
        mCheerOrder->Release();
        mCheerOrder = nullptr;
    }
    // The object and the onlookers are already cleared up here, so a vanished victim costs nothing
    // but the steps about itself.
    if (!victim) return;
    if (!victim->IsInteracting() && !victim->FindActionOfType(kActionImprisoned)) victim->ClearActions(0);
    // Decides the ending: without a depleted scale the failure is announced, otherwise Succeed has
    // had its say and the victim is tagged to be ignored.
    bool depleted = victim->HasDepletedScale();
    if (!depleted)
        PostGameEvent(TGameEvent(kEventFailed, victim, mTortureObject));
    else if (victim->GetTortureObject() == mTortureObject)
        victim->SetTag(kTagIgnore, true);
    // A victim still tagged to be sent goes back to the capture tag, or the finished torture would
    // leave a standing request behind.
    if (victim->GetCharacterTag() == kTagSendTo) victim->SetTag(kTagCapture, true);
    // Has to follow the tag test above, which compares the same field. A victim since given
    // another object keeps it.
    if (mTortureObject && victim->GetTortureObject() == mTortureObject) victim->SetTortureObject(nullptr);
    // Looks at where the victim is heading if it is walking, as that is where it will come to
    // stand.
    TGridTile* tile = WorldToTile(victim->HasPath() ? victim->GetMoveTarget() : victim->GetPosition());
    // A victim left standing in the object's solid footprint is moved to a free tile within 5,
    // unless it is interacting or back in a cell.
    if (!victim->IsInteracting() && tile && tile->IsSolid() && !GetImprisoningHoldingCell(victim))
        if (TGridTile* free = GetWorldGrid().FindNearestFreeTile(victim->GetPosition(), victim->GetPosition(), 5))
            victim->QueueAction(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 2);
}

void TTortureOrder::Cancel() {
    if (!IsDeleted()) {
        // Uses the local avatar and not AvatarOf, because a cancelled order may have no minion to
        // ask.
        if (TEntDravex* avatar = IsSuperAgentVictim() ? GetLocalDravex() : nullptr)
            avatar->RemoveTortureToWitness(mTortureObject);
        Finish();
    }
    TIncapacitatedCharacterOrder::Cancel();
}

// Refuses while the victim is being worked on or while an assigned minion is within 7 units: at 6
// units the square is 36, below 49, so the victim stays down.
bool TTortureOrder::AllowsRecovery(TEntCharacter* character) {
    if (!character || character->IsInteracting() || (mPhase == kTorturing && character->HasActions())) return false;
    for (TEntMinion* minion : mAssignedMinions)
        if (GroundDistanceSquared(minion->GetPosition(), character->GetPosition()) <= kRecoveryDistanceSq) return false;
    return true;
}

TError TTortureOrder::Load(TAsciiInFilter& filter) {
    TError result = TIncapacitatedCharacterOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 6, "Phase", "TortureObject", "StartingCell", "CheerOrder", "WaitingForBooking",
                               "AreaEffectTimer");
        if (key < 0) break;
        switch (key) {
        case 0:
            // A phase the steps do not know would hold its minions for ever.
            if (ReadKeywordInteger(mPhase) && (mPhase < kStart || mPhase > kFinished)) {
                ReportKeywordError("Phase needs a value of 0 to 5, not %d", int(mPhase));
                result = TError(kErrFail);
            }
            break;
        // Only the IDs are kept here; the entities may not have been read yet, so PostLoad looks
        // them up.
        case 1: mLoadedObjectID = ReadRecordUnsigned(); break;
        case 2: mLoadedCellID = ReadRecordUnsigned(); break;
        case 3: ReadKeywordInteger(mLoadedCheerOrderID); break;
        // A bare keyword without a value: its presence is the flag.
        case 4: mWaitingForBooking = true; break;
        case 5: ReadAreaEffectTimer(); break;
        default: break;
        }
    }
    return result;
}

// A saved time within one pass of the effect is taken; another value is
// named by its file and line, and the effect acts at its first frame as in
// a record without it.
void TTortureOrder::ReadAreaEffectTimer() {
    float read = 0.0f;
    if (!ReadKeywordFloat(read)) return;
    if (read >= 0.0f && read <= kTortureEffectFrequency) {
        mLoadedAreaEffectTimer = read;
        return;
    }
    ReportKeywordError("AreaEffectTimer=%g is not within 0 and %g s; the onlookers' effect acts at once", double(read),
                       double(kTortureEffectFrequency));
}

TError TTortureOrder::Save(TAsciiOutFilter& out) {
    TError result = TIncapacitatedCharacterOrder::Save(out);
    out.SPrintf("Phase=%d\n", mPhase);
    if (mTortureObject) mTortureObject->WriteIDKey(out, "TortureObject");
    if (mStartingCell) mStartingCell->WriteIDKey(out, "StartingCell");
    // Saved by order ID, so that the loaded torture finds the same cheer order again and can
    // cancel it at the end.
    if (mCheerOrder) out.SPrintf("CheerOrder=%d\n", mCheerOrder->GetOrderID());
    if (mWaitingForBooking) out << "WaitingForBooking\n";
    // The onlookers' effect is made again at the load: its time to the next
    // pass goes with the order, or the loaded one acts at once.
    if (mAreaEffect) out.SPrintf("AreaEffectTimer=%s\n", ExactFloatText(mAreaEffect->GetTimeUntilNextProcess()).text);
    return result;
}

TError TTortureOrder::PostLoad() {
    TError result = TIncapacitatedCharacterOrder::PostLoad();
    // The saved IDs are type-checked: only an object and a holding cell are
    // taken back.
    if (mLoadedObjectID) {
        // An ID that names no object leaves the field null, and Process then lets its minions go.
        SetObject(dynamic_cast<TEntObject*>(FindEntity(mLoadedObjectID)));
        // An order saved waiting goes on waiting: it holds no slot until its
        // priority finds them all free, whichever order is read first. One
        // saved after its end has ended: it books nothing and says nothing.
        if (mTortureObject) BookSlots(mWaitingForBooking || mPhase == kFinished);
        if (mPhase == kFinished) mEnded = true;
    }
    if (mLoadedCellID) SetCell(dynamic_cast<TEntHoldingCell*>(FindEntity(mLoadedCellID)));
    // Cleared once used, so that a later call does not look the old IDs up again.
    mLoadedObjectID = mLoadedCellID = 0;
    if (mLoadedCheerOrderID) {
        TMinionOrderManager* manager = GetMinionOrderManager();
        // Takes a reference of its own, matching the release in Finish or the destructor.
        if (TMinionOrder* cheer = manager ? manager->FindOrder(mLoadedCheerOrderID) : nullptr) Hold(mCheerOrder, cheer);
        mLoadedCheerOrderID = 0;
    }
    // Only a torture in progress needs its effect back. The saved time is applied when one was
    // read, with -1 standing for none.
    if (mPhase == kTorturing && mTortureObject && !mAreaEffect) {
        mAreaEffect = new TAreaEffect(&GetAreaEffectDefinition(), mTortureObject);
        mAreaEffect->AddRef();
        if (mLoadedAreaEffectTimer >= 0.0f) mAreaEffect->SetTimeUntilNextProcess(mLoadedAreaEffectTimer);
    }
    mLoadedAreaEffectTimer = -1.0f;
    return result;
}
