/*
 * Brings minions to the interaction slots of an object, and pairs a trainee's job with a trainer's
 * on the same object. An order keeps only the object and a slot index and looks the slot up again
 * on each call; where slot or object is unfit it answers kPriorityNone, zero minions or a
 * suitability of -1. Training adds shared state: two orders hold each other, and each names a
 * minion before either gets one. The trainee side must name first, since the trainer side has no
 * priority until then. After a load, PostLoad must run to turn the saved ID into an object.
 */
#include "DravexGame/AI/Minion/Orders/ObjectInteractionOrder.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/System/KeywordReader.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Maths/RandomMersenne.h"

// GetSuitability squares the noise before adding it: with 40 here, a draw of 0.5 gives 20 and so
// adds 400 to the squared distance.
TCVar<float> BoredObjectSelectionNoise("BoredObjectSelectionNoise",
                                       "Range noise (in metres) to vary minion's selection of which object to use "
                                       "when bored.",
                                       40.0f);

namespace {

constexpr uint32_t kPartnerWaitFrames = 10;

// A missing slot reads as ReasonNone, so callers can compare reasons without a null test.
int32_t SlotReason(const TInteractionSlot* slot) { return slot ? slot->GetReason() : ReasonNone; }

} // namespace

// Takes only the ID from the slot's handle and asks the manager for the order itself. The result
// is null when the object, slot, handle, manager or order is missing, or when the order is of
// another class; no reference is added for the caller.
TObjectInteractionOrder* FindSlotOrder(TEntObject* object, int32_t slotIndex) {
    TInteractionSlot* slot = object ? object->GetInteractionSlot(slotIndex) : nullptr;
    TObjectOrderHandle* token = slot ? slot->GetOrder() : nullptr;
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!token || !manager) return nullptr;
    return dynamic_cast<TObjectInteractionOrder*>(manager->FindOrder(int32_t(token->mOrderID)));
}

// --- Object interaction ---

TObjectInteractionOrder::TObjectInteractionOrder(TEntObject* object, int32_t slotIndex)
    : mTargetObject(object), mSlotIndex(slotIndex) {
    // This reference is given back in the destructor, or in PostLoad when a loaded object replaces
    // this one.
    if (mTargetObject) mTargetObject->AddRef();
}

TObjectInteractionOrder::~TObjectInteractionOrder() {
    if (mTargetObject) mTargetObject->Release();
}

TString TObjectInteractionOrder::GetName() const {
    TString name;
    const TEntityDescription* description = mTargetObject ? mTargetObject->GetDescription() : nullptr;
    name.SPrintf("Use %s Slot%d", description ? description->GetObjectName().GetData() : "", mSlotIndex);
    return name;
}

TInteractionSlot* TObjectInteractionOrder::GetSlot() const {
    return mTargetObject ? mTargetObject->GetInteractionSlot(mSlotIndex) : nullptr;
}

TEntity* TObjectInteractionOrder::GetTargetEntity() const { return mTargetObject; }

// Each occupied slot adds one to the base, so a start priority of 500 with two slots taken gives
// 502, and a partly used object scores above an empty one with the same base.
int32_t TObjectInteractionOrder::GetPriority() {
    TInteractionSlot* slot = GetSlot();
    // GetSlot is null without an object, so this test also covers the uses of mTargetObject below.
    if (!slot || !mTargetObject->CanBeUsed()) return kPriorityNone;
    return slot->GetDescription()->mStartPriority + mTargetObject->CountOccupiedInteractionSlots();
}

// Same sum as GetPriority, but on the slot's interrupt priority instead of its start priority.
int32_t TObjectInteractionOrder::GetAssignedPriority() {
    TInteractionSlot* slot = GetSlot();
    if (!slot || !mTargetObject->CanBeUsed()) return kPriorityNone;
    return slot->GetDescription()->mInterruptPriority + mTargetObject->CountOccupiedInteractionSlots();
}

int32_t TObjectInteractionOrder::GetRequiredMinions() {
    TInteractionSlot* slot = GetSlot();
    if (!slot || slot->IsInUse() || slot->mBlocked || !slot->IsHotspotReachable()) return 0;
    // A CaveSlave slot can be free while the cave is full, so the current cave must have room too;
    // having no cave counts as having no room.
    if (slot->GetReason() == CaveSlave) {
        TEntRocketCave* cave = GetCurrentRocketCave();
        if (!cave || !cave->HasRoomForSlave()) return 0;
    }
    return 1;
}

uint32_t TObjectInteractionOrder::GetPreparationFlags() const {
    uint32_t flags = kDefaultPreparationFlags;
    TEntObjectDescription* description = mTargetObject ? mTargetObject->GetObjectDescription() : nullptr;
    if (description && (description->mCapabilities & TEntObjectDescription::RunForInteraction)) flags |= kPrepareRun;
    return flags;
}

// Gives a squared distance, or -1 to refuse the minion. Henchmen are refused whatever the slot
// says.
float TObjectInteractionOrder::GetSuitability(TEntMinion* minion) {
    TInteractionSlot* slot = GetSlot();
    if (!slot || minion->IsKindOf(ET_Henchman) || !slot->CanBeUsedBy(minion, false) || minion->HasDepletedScale())
        return -1.0f;
    if (!slot->IsReachableFrom(minion)) return -1.0f;
    float d2 = GroundDistanceSquared(mTargetObject->GetPosition(), minion->GetPosition());
    // Only Bored slots go on to draw a random number; for the others the result depends on
    // distance alone.
    if (slot->GetReason() != Bored) return d2;
    float u = float(double(GetGameRandom().iRand32()) * (1.0 / 4294967296.0));
    float noise = u * BoredObjectSelectionNoise;
    // Distance and noise add as squares: 30 m with a noise of 40 gives 900 + 1600 = 2500, as if
    // the object were 50 m away.
    return d2 + noise * noise;
}

// True ends the minion's work here, false keeps it. A Bored slot ends after one successful
// interaction, while other slots queue the next one at each call until queuing fails or a scale is
// depleted.
bool TObjectInteractionOrder::Process(TEntMinion* minion) {
    if (SlotReason(GetSlot()) == Bored && mHasInteractedSuccessfully) return true;
    if (minion->HasDepletedScale() || !mTargetObject) return true;
    bool ok = minion->QueueInteract(mTargetObject, mSlotIndex);
    // Once set, the flag survives a later failed attempt; only unassigning the minion clears it.
    mHasInteractedSuccessfully = mHasInteractedSuccessfully || ok;
    return !ok;
}

void TObjectInteractionOrder::OnMinionUnassigned(TEntMinion* minion) {
    // Without this reset the next minion at a Bored slot would be sent away before its first
    // interaction.
    mHasInteractedSuccessfully = false;
    TMinionOrder::OnMinionUnassigned(minion);
}

TError TObjectInteractionOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mTargetObject) mTargetObject->WriteIDKey(out, "TargetObject");
    out.SPrintf("SlotIndex=%d\n", mSlotIndex);
    // Written only when true: a new order starts with false, so a record without the word loads as
    // false.
    if (mHasInteractedSuccessfully) out.SPrintf("HasInteractedSuccessfully\n");
    return result;
}

TError TObjectInteractionOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    // Keys may come in any order, and the first unknown one ends the loop. The object is kept as
    // an ID here and looked up in PostLoad.
    for (;;) {
        int key = MatchKeyword(&filter, 3, "TargetObject", "SlotIndex", "HasInteractedSuccessfully");
        if (key < 0) break;
        if (key == 0) mObjectID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mSlotIndex);
        if (key == 2) mHasInteractedSuccessfully = true;
    }
    return result;
}

TError TObjectInteractionOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    // Zero means that no TargetObject was read, and the constructor's object stays. An ID that
    // finds no TEntObject leaves the order without a target, which gives it kPriorityNone.
    if (mObjectID) {
        if (mTargetObject) mTargetObject->Release();
        mTargetObject = dynamic_cast<TEntObject*>(FindEntity(mObjectID));
        if (mTargetObject) mTargetObject->AddRef();
    }
    mObjectID = 0;
    return result;
}

// --- Training ---

TTrainingOrder::~TTrainingOrder() {
    // Partners hold counted references on each other, so a paired order cannot get here by itself;
    // LeavePartner has to break the ring first.
    if (mPartner) mPartner->Release();
    if (mNominee) mNominee->Release();
}

bool TTrainingOrder::IsTrainerSlot() const { return SlotReason(GetSlot()) == Trainer; }

void TTrainingOrder::DropNominee() {
    if (mNominee) mNominee->Release();
    mNominee = nullptr;
}

void TTrainingOrder::Cancel() {
    // LeavePartner may drop the last other reference on this order, and DropNominee still uses its
    // members afterwards, so the order holds itself until the end.
    AddRef();
    TObjectInteractionOrder::Cancel();
    LeavePartner();
    DropNominee();
    Release();
}

// Both halves of the pairing go: the partner forgets this order (dropping
// its reference on it) and this order drops its reference on the partner.
void TTrainingOrder::LeavePartner() {
    TTrainingOrder* partner = mPartner;
    if (!partner) return;
    // The local pointer still carries the counted reference, which keeps the partner alive while
    // its own field is cleared; it is released last.
    mPartner = nullptr;
    if (partner->mPartner == this) {
        partner->mPartner = nullptr;
        Release();
    }
    partner->Release();
}

TTrainingOrder* TTrainingOrder::GetPartnerOrder() {
    // A partner cancelled meanwhile is forgotten, and the order pairs again.
    // (A live order holds its own reference, so letting go of the partner's
    // reference on it never destroys it here.)
    if (mPartner && mPartner->IsDeleted() && !IsDeleted()) LeavePartner();
    if (mPartner) return mPartner;
    if (!mTargetObject) return nullptr;
    int32_t wanted = IsTrainerSlot() ? Training : Trainer;
    // Takes the first free match. With slots Training, Trainer, Training, Trainer, the order of
    // slot 0 pairs with slot 1; that of slot 2 finds slot 1 taken and pairs with slot 3.
    for (int32_t i = 0; i < mTargetObject->GetSlotCount(); ++i) {
        if (SlotReason(mTargetObject->GetInteractionSlot(i)) != wanted) continue;
        auto* other = dynamic_cast<TTrainingOrder*>(FindSlotOrder(mTargetObject, i));
        if (!other || other->mPartner || other->IsDeleted()) continue;
        mPartner = other;
        other->mPartner = this;
        AddRef();
        other->AddRef();
        return mPartner;
    }
    return nullptr;
}

bool TTrainingOrder::IsEligibleMinion(TEntMinion* minion) {
    TInteractionSlot* slot = GetSlot();
    if (!slot || minion->IsOrderLocked() || minion->IsIncapacitated() || minion->HasDepletedScale()) return false;
    // The minion's current order must rank strictly below the slot's start priority: at a start
    // priority of 600, a minion busy at 600 is left alone.
    if (minion->GetCurrentOrderPriority() >= slot->GetDescription()->mStartPriority) return false;
    if (IsTrainerSlot()) {
        // A trainer is judged against the partner's nominee, so the orders must be paired and the
        // trainee named before any trainer can pass.
        TEntMinion* trainee = mPartner ? mPartner->mNominee : nullptr;
        if (!trainee) return false;
        const TEntMinionDescription* mine = minion->GetMinionDescription();
        const TEntMinionDescription* theirs = trainee->GetMinionDescription();
        // Equal levels fail: a level 2 trainee needs a trainer of level 3 or more.
        if (!mine || !theirs || mine->mAdvancementLevel <= theirs->mAdvancementLevel) return false;
        int32_t scheme = trainee->GetAdvancementScheme();
        if (scheme < 0 || scheme >= int32_t(theirs->mAdvancementRoute.size())) return false;
        const auto& progress = trainee->GetAdvancementProgress();
        // Recorded progress for the scheme decides the next description; without an entry the
        // description's own route does. The trainer must share that target's scheme type.
        uint32_t next = size_t(scheme) < progress.size() ? progress[size_t(scheme)].mScheme
                                                         : theirs->mAdvancementRoute[size_t(scheme)];
        auto* target = dynamic_cast<TEntMinionDescription*>(GetEntityDescriptions()->Find(next));
        if (!target || target->mAdvancementSchemeType != mine->mAdvancementSchemeType) return false;
    }
    return slot->CanBeUsedBy(minion, false) && slot->IsReachableFrom(minion);
}

// Asking for the priority also changes state: it finds a partner and drops a nominee who is no
// longer eligible, so that another can be named.
int32_t TTrainingOrder::GetPriority() {
    int32_t priority = TObjectInteractionOrder::GetPriority();
    if (priority == kPriorityNone) return kPriorityNone;
    TTrainingOrder* partner = GetPartnerOrder();
    if (!partner) return kPriorityNone;
    // Checked only while nobody is assigned, because a minion already working here may hold a
    // priority that fails the eligibility test.
    if (mNominee && mAssignedMinions.empty() && !IsEligibleMinion(mNominee)) DropNominee();
    if (IsTrainerSlot() && !partner->mNominee) return kPriorityNone;
    return priority;
}

// Works over several calls. The first eligible minion is stored as nominee but still gets -1; a
// later call for the same minion gives 0 once the partner has a nominee as well.
float TTrainingOrder::GetSuitability(TEntMinion* minion) {
    if (minion == mNominee) return mPartner && mPartner->mNominee ? 0.0f : -1.0f;
    if (!mNominee && IsEligibleMinion(minion)) {
        minion->AddRef();
        mNominee = minion;
    }
    return -1.0f;
}

bool TTrainingOrder::Process(TEntMinion* minion) {
    TInteractionSlot* slot = GetSlot();
    if (slot && slot->GetReason() == Training && !slot->CanTrain(minion)) return true;
    TTrainingOrder* partner = GetPartnerOrder();
    if (!partner) return true;
    if (partner->mAssignedMinions.empty()) {
        // The partner's minion has a few frames to arrive.
        if (!mWaiting) {
            mWaiting = true;
            mWaitStart = TScreen::FrameNumber();
        }
        // A wait begun at frame 100 still holds at frame 110 and ends the order at 111.
        return TScreen::FrameNumber() - mWaitStart > kPartnerWaitFrames;
    }
    return TObjectInteractionOrder::Process(minion);
}

void TTrainingOrder::OnMinionUnassigned(TEntMinion* minion) {
    mWaiting = false;
    // The pair stops together: a partner already interacting is asked to finish, one still on its
    // way is halted and loses its queued actions.
    if (mPartner && !mPartner->mAssignedMinions.empty()) {
        TEntMinion* other = mPartner->mAssignedMinions.front();
        if (other->IsInteracting()) {
            other->RaiseInteractionTermReq(1);
        } else {
            other->StopMoving();
            other->ClearActions(0);
        }
    }
    TObjectInteractionOrder::OnMinionUnassigned(minion);
}
