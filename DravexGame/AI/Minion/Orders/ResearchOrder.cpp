/*
 * Moves one research card on by a step per Process call: the card's status picks the step, and the
 * minion gets the actions for that step alone. GetPriority first tests whether the step can be
 * done at all, GetSuitability whether a given minion can reach it, and Process repeats the search
 * with that minion's position and access level. Past the Ordered status the minion must carry the
 * card, so a pick-up comes before the step itself. The order sets the status itself in two places,
 * after gathering specimens and for a cancelled card at the furniture step.
 */
#include "DravexGame/AI/Minion/Orders/ResearchOrder.h"

#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <climits>
#include <cmath>

namespace {

const uint32_t kPutDownAnimation = TResource::StrToID("put_down");
const uint32_t kGatherAnimation = TResource::StrToID("research_gather_specimens");
const uint32_t kPickUpAnimation = TResource::StrToID("pickup");
constexpr int32_t kPriority = 650;
constexpr int32_t kScienceScheme = 3;
// Stands in for a minion's access level in GetPriority, where no minion is known yet.
// GetSuitability and Process use the real level of their minion.
constexpr int kCardAccessLevel = 1;
constexpr int32_t kResearchingReason = 5;
// Positions and angles are floats, so arrival and facing are tested within a small tolerance and
// not for equality.
constexpr float kOnPoint = 0.01f;
constexpr float kFacingTolerance = 0.01f;

// Research machine slots: 1 takes the card out, 0 brings finished research
// back, 2 returns a cancelled card.
constexpr int32_t kSlotTakeOut = 1;
constexpr int32_t kSlotComplete = 0;
constexpr int32_t kSlotReturn = 2;

TResearchManager* ResearchOf(const TEntity* entity) {
    TPlayer* player = entity ? entity->GetPlayer() : nullptr;
    return player ? player->GetResearch() : nullptr;
}

// Where the card is: in its carrier's hand or where it lies.
TVector3 CardPosition(const TEntResearchCard* card) {
    return card->GetCarrier() ? card->GetCarrier()->GetPosition() : card->GetPosition();
}

} // namespace

TResearchOrder::~TResearchOrder() {
    // The card keeps a pointer to its order; without this call it would go on pointing at a
    // destroyed one.
    if (mCard) mCard->ForgetOrder(this);
}

bool TResearchOrder::IsHeldByItsCard() const { return mCard && mCard->GetResearchOrder() == this; }

TString TResearchOrder::GetStatusText(TEntMinion*) const { return LookupStatusText("STATUS_RESEARCHORDER"); }

// Null both when the card has no player or research manager and when no machine fits, so callers
// need only one test.
TEntObject* TResearchOrder::MachineForSlot(int32_t slot, const TVector3* from, int accessLevel) const {
    TResearchManager* research = ResearchOf(mCard);
    return research ? research->FindUsableResearchMachine(slot, from, accessLevel) : nullptr;
}

// Needs mCard set; GetPriority and Process test it before they come here. The cache holds an ID
// and not a pointer, so an object that is gone is simply not found and a new search starts. A
// cached object is returned without testing its reach again; ProcessSpecimen does that when it
// asks for a work tile.
TEntObject* TResearchOrder::FindSpecimen(const TVector3& from, int accessLevel) {
    auto* cached = dynamic_cast<TEntObject*>(FindEntity(mSpecimenID));
    if (cached && cached->IsCounted()) return cached;
    mSpecimenID = 0;
    TEntityDescription* subject = FindEntityDescription(mCard->GetResearchSubject());
    TEntObject* found = subject ? FindObjectOfDescription(subject, from, accessLevel) : nullptr;
    if (found) mSpecimenID = found->GetEntityID();
    return found;
}

int32_t TResearchOrder::GetPriority() {
    if (!mCard) return kPriorityNone;
    // A card somebody off the order holds cannot be picked up.
    if (TEntity* carrier = mCard->GetCarrier(); carrier && !IsAssigned(dynamic_cast<TEntMinion*>(carrier)))
        return kPriorityNone;
    TVector3 from = CardPosition(mCard);
    bool possible = false;
    switch (mCard->GetCardStatus()) {
    // No position is passed here, so only the slot's use is tested; GetSuitability tests the reach
    // for each minion.
    case TEntResearchCard::StatusOrdered: possible = MachineForSlot(kSlotTakeOut, nullptr, 0) != nullptr; break;
    case TEntResearchCard::StatusUnderWay: possible = FindSpecimen(from, kCardAccessLevel) != nullptr; break;
    case TEntResearchCard::StatusAtFurniture: {
        TResearchManager* research = ResearchOf(mCard);
        possible = research && research->FindFurnitureForCard(mCard, &from, kCardAccessLevel);
        break;
    }
    case TEntResearchCard::StatusTimeUsed:
        // A card that is not cancelled is tested at slot 0 here even when it
        // still has furniture time left, which Process takes to slot 2.
        possible = MachineForSlot(mCard->IsCancelled() ? kSlotReturn : kSlotComplete, &from, kCardAccessLevel);
        break;
    default: break;
    }
    return possible ? kPriority : kPriorityNone;
}

// Gives 0 to a minion that can do the step and -1 to one that cannot, so distance plays no part in
// the value.
float TResearchOrder::GetSuitability(TEntMinion* minion) {
    if (!mCard || minion->GetMinionClass() != kScienceScheme) return -1.0f;
    TVector3 position = minion->GetPosition();
    int level = minion->GetAccessLevel();
    // An ordered card is still to be taken out, so the minion must reach the machine. In the other
    // states it must reach the card.
    if (mCard->GetCardStatus() == TEntResearchCard::StatusOrdered)
        return MachineForSlot(kSlotTakeOut, &position, level) ? 0.0f : -1.0f;
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* own = WorldToTile(position);
    // A minion on no tile or on a solid one would fail the connection test, so the nearest free
    // tile stands in for its own.
    if (!own || own->IsSolid()) own = grid.FindNearestFreeTile(position, position, 2);
    TGridTile* cardTile = WorldToTile(CardPosition(mCard));
    return own && cardTile && grid.AreTilesConnected(own, cardTile, level) ? 0.0f : -1.0f;
}

// Runs over several Process calls: walk to the work tile, turn to the specimen, then gather. Each
// call tests the conditions afresh and queues only the first one not yet met. True means that no
// specimen or no work tile could be found.
bool TResearchOrder::ProcessSpecimen(TEntMinion* minion) {
    TVector3 position = minion->GetPosition();
    int level = minion->GetAccessLevel();
    TEntObject* specimen = FindSpecimen(position, level);
    TGridTile* tile = specimen ? specimen->FindWorkTile(position, level) : nullptr;
    if (!tile) return true;
    if (!minion->IsWithinRadius2D(tile->mCentre, kOnPoint)) {
        minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
        return false;
    }
    TVector3 facing;
    minion->GetOrientation().GetUnitYRotVector(facing);
    if (std::fabs(SignedAngleTo(position, specimen->GetPosition(), facing)) > kFacingTolerance) {
        minion->QueueAction(new TCEntityActionTurnToFace(specimen->GetPosition()), 0);
        return false;
    }
    for (uint32_t animation : {kPutDownAnimation, kGatherAnimation, kPickUpAnimation})
        minion->QueueAction(new TCEntityActionAnim(animation, 0), 0);
    // Set as soon as the animations are queued, not when they have played. Otherwise the next call
    // would find the minion in place and queue the gathering again.
    mCard->SetCardStatus(TEntResearchCard::StatusAtFurniture);
    return false;
}

bool TResearchOrder::Process(TEntMinion* minion) {
    if (!mCard) return true;
    int32_t status = mCard->GetCardStatus();
    // An ordered card is not in anyone's hand yet, so it skips the pick-up. In the other states
    // the pick-up is queued alone, and the step follows in a later call once the minion is the
    // carrier.
    if (status != TEntResearchCard::StatusOrdered && mCard->GetCarrier() != minion) {
        if (mCard->GetCarrier()) return true; // held by another: no pick-up can be made
        minion->QueueAction(new TCEntityActionPickUpItem(mCard, false), 0);
        return false;
    }
    TVector3 position = minion->GetPosition();
    int level = minion->GetAccessLevel();
    switch (status) {
    case TEntResearchCard::StatusOrdered: {
        TEntObject* machine = MachineForSlot(kSlotTakeOut, &position, level);
        // True, the sign that nothing could be started, comes back when there is no machine or
        // when the interaction is refused.
        return !(machine && minion->QueueInteract(machine, kSlotTakeOut));
    }
    case TEntResearchCard::StatusUnderWay: return ProcessSpecimen(minion);
    case TEntResearchCard::StatusAtFurniture: {
        if (mCard->IsCancelled()) {
            // Nothing is queued here: the next call finds the new status and takes the card to the
            // machine's return slot, without any furniture being needed.
            mCard->SetCardStatus(TEntResearchCard::StatusTimeUsed);
            return false;
        }
        TResearchManager* research = ResearchOf(mCard);
        TEntObject* furniture = research ? research->FindFurnitureForCard(mCard, &position, level) : nullptr;
        int32_t slot = -1;
        if (!furniture || !furniture->FindFreeInteractionSlot(kResearchingReason, slot, minion)) return true;
        return !minion->QueueInteract(furniture, slot);
    }
    case TEntResearchCard::StatusTimeUsed: {
        // Only a card that is not cancelled and has no time left completes. With 5 left, or when
        // cancelled, it goes to slot 2; with 0 left and not cancelled, to slot 0.
        int32_t slot = !mCard->IsCancelled() && mCard->GetTimeLeft() <= 0.0f ? kSlotComplete : kSlotReturn;
        TEntObject* machine = MachineForSlot(slot, &position, level);
        return !(machine && minion->QueueInteract(machine, slot));
    }
    default: return true;
    }
}

void TResearchOrder::OnMinionUnassigned(TEntMinion* minion) {
    // The card is dropped before the base class handles the unassignment. A card left in this
    // minion's hand would give GetPriority a carrier off the order, and nobody else would be sent.
    if (mCard && mCard->GetCarrier() == minion) minion->DropInventoryItem(mCard);
    TMinionOrder::OnMinionUnassigned(minion);
}
