// The avatar's click commands: gloat at a prisoner, murder a minion, boost
// the orders at an object, use an object's evil slot, pick the depot to leave
// through, or remember the click while it is busy with an object.
#include "DravexGame/Characters/ContextCursors.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AvatarActions.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/Resource.h"

namespace {

// Maps the entity under the pointer to a command and carries that command out. GetContextAction
// pairs one of the static handlers with a flag telling whether its conditions hold; the handler
// later receives the avatar and the target. Both sides use the same helpers for tiles, slots and
// prisoners, so a handler looks these up afresh instead of relying on the earlier answer. Clicks
// made during an interaction go to mQueuedDirectControlOrder, and RunQueuedDirectControlOrder
// sends them through GetContextAction again once the avatar can act. Gloating and murder share
// mGloatState.
constexpr int32_t kDesertionOrder = 7;

// Without the null test, a null target would equal a missing depot and count as a match.
bool IsTransferDepot(const TEntity* target) {
    const TEntity* depot = GetIslandTransfer().GetTransferDepot();
    return depot && target == depot;
}

// The free slot's index comes back through slot. GetContextAction only needs the yes or no, while
// UseEvilSlot passes the index on to QueueInteract.
bool HasFreeEvilSlot(TEntObject* object, TEntCharacter* character, int32_t& slot) {
    return object->FindFreeInteractionSlot(int32_t(BeingEvil), slot, character);
}

// The tile from which the avatar boosts the order of the tag under the
// cursor; null unless the pick names a tagged entity with an order and the
// tile exists and is not solid.
TGridTile* TaggedOrderTile(const TVector3& from, const TCursorPickResult** pick) {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return nullptr;
    const TCursorPickResult& result = controller->GetCursorPickResult();
    if (!result.mTaggedEntity || !result.mOrder) return nullptr;
    TGridTile* tile = result.GetApproachTile(from);
    if (!tile || tile->IsSolid()) return nullptr;
    if (pick) *pick = &result;
    return tile;
}

// The tile the avatar walks to for the object's orders; null when missing or
// solid.
TGridTile* OrderApproachTile(TEntObject* object, const TVector3& from) {
    TGridTile* tile = object->FindApproachTile(from, 2);
    return tile && !tile->IsSolid() ? tile : nullptr;
}

} // namespace

// Casting a null or unrelated target gives null, so callers may pass whatever is under the
// pointer. The agent must also have a description with a notoriety gain above zero; a gain of
// exactly 0 is refused.
TEntAgent* TEntDravex::FindGloatablePrisoner(TEntity* target) const {
    auto* cell = dynamic_cast<TEntHoldingCell*>(target);
    auto* agent = cell ? dynamic_cast<TEntAgent*>(cell->GetPrisoner()) : nullptr;
    if (!agent || agent->IsIncapacitated()) return nullptr;
    const TEntAgentDescription* description = agent->GetAgentDescription();
    if (!description || description->mNotorietyFromGloat <= 0.0f) return nullptr;
    // An agent already gloated at is refused unless he is the current gloat target. Without that
    // exception GloatAtPrisoner could not recognise a second click on the same prisoner and carry
    // the combo on.
    if ((agent->GetAgentFlags() & kAgentGloatedAt) && agent != mGloatTarget) return nullptr;
    return agent;
}

// Henchmen pass the cast to TEntMinion, so they are ruled out by entity type. A minion without an
// order qualifies; one whose order is of type kDesertionOrder does not.
bool TEntDravex::CanMurder(TEntity* target) const {
    auto* minion = dynamic_cast<TEntMinion*>(target);
    if (!minion || mGloatState == kGloating || mGloatState == kMurderReady) return false;
    if (IsEntityOfType(minion, ET_Henchman) || !minion->IsAbleToWork() || !minion->IsBehaviourEnabled()) return false;
    return !minion->GetOrder() || minion->GetOrder()->GetOrderType() != kDesertionOrder;
}

TContextAction TEntDravex::GetContextAction(TEntity* target) {
    // The pointer's cursor for each command (named once, on the first ask).
    static const TContextCursorRows cursorRows{{BoostTaggedOrder, "BoostOrder"},      {GloatAtPrisoner, "Gloat"},
                                               {SelectTransferDepot, "MoveHenchman"}, {UseEvilSlot, "Interact"},
                                               {BoostObjectOrders, "BoostOrder"},     {MurderMinion, "Attack"}};
    if (IsIncapacitated() || !IsInGame() || !IsBehaviourEnabled()) return {DoNothingContextAction, true};
    // Tested before the target is looked at, so while the avatar interacts every click is queued,
    // whatever it lands on.
    if (IsInteracting()) return {QueueWhileInteracting, true};
    if (IsEntityOfType(target, ET_TagManager))
        return {BoostTaggedOrder, TaggedOrderTile(mPosition, nullptr) != nullptr};
    // A cell is settled here even without a suitable prisoner: the command stays GloatAtPrisoner
    // with a false flag, and the object tests below are not reached.
    if (IsEntityOfType(target, ET_HoldingCell)) return {GloatAtPrisoner, FindGloatablePrisoner(target) != nullptr};
    // Applies only while a destination island is set. Otherwise a depot falls through to the
    // object tests, where the transfer depot offers its evil slot without a search for a free one.
    if (IsEntityOfType(target, ET_Depot) && !GetIslandTransfer().GetDestinationIslandName().IsEmpty())
        return {SelectTransferDepot, !GetTransferDepot() && IsTransferDepot(target)};
    if (auto* object = dynamic_cast<TEntObject*>(target)) {
        if (IsEntityOfType(object, ET_Depot) && IsTransferDepot(object)) return {UseEvilSlot, true};
        int32_t slot = -1;
        if (object->GetStatus() == 0 && HasFreeEvilSlot(object, this, slot)) return {UseEvilSlot, true};
        if (object->HasOrders() && OrderApproachTile(object, mPosition)) return {BoostObjectOrders, true};
        // Ends the choice for anything that is a TEntObject, so the minion test sees other
        // entities only.
        return {DoNothingContextAction, true};
    }
    if (IsEntityOfType(target, ET_Minion)) return {MurderMinion, CanMurder(target)};
    return {DoNothingContextAction, true};
}

// The command is chosen from the state at this moment, not from the state at the click. A target
// that was destroyed or became inactive in the meantime is dropped.
void TEntDravex::RunQueuedDirectControlOrder() {
    if (!mQueuedDirectControlOrder || !CanAct()) return;
    TGridTile* tile = WorldToTile(mPosition);
    if (!tile || tile->IsSolid()) return; // tried again on a later frame
    TEntity* target = mQueuedDirectControlOrder;
    // This reference keeps the target alive while the member gives up its hold and the command
    // runs. The member is emptied before the run because the command may be QueueWhileInteracting,
    // which fills it again; clearing it afterwards would lose that click.
    target->AddRef();
    HoldCounted(mQueuedDirectControlOrder, static_cast<TEntity*>(nullptr));
    if (target->IsActive() && !target->IsDestroyed()) {
        TContextAction action = GetContextAction(target);
        if (!action.DoesNothing()) action.Run(this, target);
    }
    target->Release();
}

void TEntDravex::QueueWhileInteracting(TEntCharacter* character, TEntity* target) {
    auto* avatar = dynamic_cast<TEntDravex*>(character);
    if (!avatar || !target) return;
    // Only a click on something else asks the current interaction to end. A click on the object in
    // use is just remembered, and a later click replaces an earlier one.
    if (target != avatar->GetInteractionObject()) avatar->RaiseInteractionTermReq(1);
    HoldCounted(avatar->mQueuedDirectControlOrder, target);
    avatar->PlayFeedbackSound(kFeedbackUseObjectQueued);
}

void TEntDravex::BoostTaggedOrder(TEntCharacter* character, TEntity* target) {
    auto* avatar = dynamic_cast<TEntDravex*>(character);
    if (!avatar || !IsEntityOfType(target, ET_TagManager)) return;
    const TCursorPickResult* pick = nullptr;
    TGridTile* tile = TaggedOrderTile(avatar->GetPosition(), &pick);
    // Leaving before ClearActions means that a pick without a usable tile does not disturb what
    // the avatar is doing.
    if (!tile) return;
    TEntity* tagged = pick->mTaggedEntity;
    TVector3 point = pick->mWorldPoint;
    avatar->ClearActions(0);
    avatar->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    avatar->QueueAction(new TCEntityActionTurnToFace(point), 0);
    avatar->QueueAction(new TCEntityActionBoostOrders(tagged), 0);
    avatar->QueueAction(new TCEntityActionAnim(TResource::StrToID("boost_orders"), 0), 0);
    avatar->PlayFeedbackSound(kFeedbackBoostOrder);
}

void TEntDravex::GloatAtPrisoner(TEntCharacter* character, TEntity* target) {
    auto* avatar = dynamic_cast<TEntDravex*>(character);
    if (!avatar || !IsEntityOfType(target, ET_HoldingCell)) return;
    TEntAgent* prisoner = avatar->FindGloatablePrisoner(target);
    // A repeated click leaves the action queue alone. It moves the state to kGloatIdle only from
    // the combo window; in other states it has no effect.
    if (avatar->mGloatTarget && avatar->mGloatTarget == prisoner) {
        // A click on the same prisoner carries the combo on.
        if (avatar->mGloatState == kGloatComboWindow) avatar->mGloatState = kGloatIdle;
        return;
    }
    avatar->PlayFeedbackSound(kFeedbackGloat);
    avatar->ClearActions(0);
    avatar->SetGloatTarget(prisoner);
}

void TEntDravex::SelectTransferDepot(TEntCharacter* character, TEntity* target) {
    auto* avatar = dynamic_cast<TEntDravex*>(character);
    if (!avatar) return;
    avatar->PlayFeedbackSound(kFeedbackMoveTo);
    // A target that is not a depot stores null, which drops an earlier choice.
    avatar->SetTransferDepot(IsEntityOfType(target, ET_Depot) ? target : nullptr);
    if (avatar->GetTransferDepot())
        TracewellDebugPrintf("Avatar %u: leaves the island by depot %u\n", avatar->GetEntityID(),
                             avatar->GetTransferDepot()->GetEntityID());
}

void TEntDravex::UseEvilSlot(TEntCharacter* character, TEntity* target) {
    auto* avatar = dynamic_cast<TEntDravex*>(character);
    auto* object = dynamic_cast<TEntObject*>(target);
    if (!avatar || !object) return;
    avatar->ClearActions(0);
    int32_t slot = -1;
    // The sound plays only when a slot was found and the interaction was queued, but the earlier
    // actions are cleared in either case.
    if (HasFreeEvilSlot(object, avatar, slot) && avatar->QueueInteract(object, slot))
        avatar->PlayFeedbackSound(kFeedbackUseObject);
}

void TEntDravex::BoostObjectOrders(TEntCharacter* character, TEntity* target) {
    auto* avatar = dynamic_cast<TEntDravex*>(character);
    auto* object = dynamic_cast<TEntObject*>(target);
    if (!avatar || !object) return;
    TGridTile* tile = OrderApproachTile(object, avatar->GetPosition());
    if (!tile) return;
    avatar->ClearActions(0);
    avatar->PlayFeedbackSound(kFeedbackBoostOrder);
    avatar->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    // The boost is queued ahead of the turn here, whereas BoostTaggedOrder turns first.
    avatar->QueueAction(new TCEntityActionBoostOrders(object), 0);
    avatar->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
    avatar->QueueAction(new TCEntityActionAnim(TResource::StrToID("boost_orders"), 0), 0);
}

void TEntDravex::MurderMinion(TEntCharacter* character, TEntity* target) {
    auto* avatar = dynamic_cast<TEntDravex*>(character);
    auto* victim = dynamic_cast<TEntMinion*>(target);
    if (!avatar || !victim) return;
    avatar->ClearActions(0);
    // Clearing at level 0 can leave protected actions in the queue. The murder is then given up
    // before the victim is touched, as it also is when no exit point is found.
    if (avatar->HasActions()) return;
    TVector3 point;
    if (!GetWorldGrid().FindExitPointFromTile(avatar->GetPosition(), point, true)) return;
    avatar->mMurderPosition = point;
    victim->ReserveQuadAt(point);
    victim->AddRef();
    victim->DisableBehaviour();
    // Runs before the new victim is stored, so it deals with the previous murder and cannot wipe
    // the new one's entry.
    avatar->EndMurder();
    avatar->mMurderVictim = victim; // the reference taken above
    avatar->mGloatState = kGloatIdle;
    avatar->PlayFeedbackSound(kFeedbackMurderMinion);
}
