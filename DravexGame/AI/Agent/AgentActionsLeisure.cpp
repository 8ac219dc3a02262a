/*
 * Gives visitors their leisure activities as scored actions. Evaluate picks a target and returns 0
 * when there is none, otherwise 1 or a random fraction; Start queues the steps on the agent,
 * IsFinished polls them, and Finish or Abort lets the target go. The target lives in the action's
 * TAgentActionTarget member, where Start and the later calls read it, so it has to be set by
 * Evaluate or a load first. The world can change between these calls, so slots, rides and entry
 * tiles are looked up again instead of being remembered.
 */
#include "DravexGame/AI/Agent/AgentActionsLeisure.h"

#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace {

// An agent gives up the preferred object once a scale is this worn.
constexpr float kWornScaleFraction = 0.4f;
// Tourists photograph each other within this distance.
constexpr float kPhotoRange = 5.0f;
// The interaction-termination request that ends an agent's use of a slot.
constexpr uint32_t kEndInteraction = 1;

void QueueAnim(TEntCharacter* character, const char* name, int32_t state = 0) {
    character->QueueAction(new TCEntityActionAnim(TResource::StrToID(name), 0), state);
}

bool IsPanicking(const TEntAgent* agent) { return (agent->GetAgentFlags() & kAgentPanicked) != 0; }

// The free slot of the reason that the agent can use, or -1.
int32_t FreeSlotFor(TEntObject* object, int32_t reason, TEntAgent* agent) {
    // The null test comes first, so callers can pass the result of As<> unchecked and look only
    // for a slot of 0 or more.
    int32_t index = -1;
    return object && object->FindFreeInteractionSlot(reason, index, agent) ? index : -1;
}

bool IsScaleWorn(const TEntAgent* agent) {
    // One worn scale is enough. The comparison is strict: with a maximum of 100, a scale is worn
    // at 39 but not at 40, and one with both value and maximum at 0 is not worn.
    for (int32_t scale = 0; scale < kScaleCount; ++scale)
        if (agent->GetScale(scale) < kWornScaleFraction * agent->GetMaxScale(scale)) return true;
    return false;
}

// An open tile under the position with room for two.
bool HasRoomForTwo(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    if (!tile || tile->IsSolid()) return false;
    // Start of the picture action takes a quad for each of the two agents, and both may stand on
    // the same tile, so a single free quad is not enough.
    int free = 0;
    for (int quad = 0; quad < 4; ++quad)
        if (!tile->IsQuadReserved(quad)) ++free;
    return free >= 2;
}

// The description's flag splits the roles: agents with it pose, agents without it take the
// pictures. An agent that has no description counts as a photographer.
bool IsPhotographed(const TEntAgent* agent) {
    const TEntAgentDescription* description = agent->GetAgentDescription();
    return description && description->mPhotographed;
}

// Reserves a quad of the tile under the character and walks there.
void QueueStepIntoOwnTile(TEntAgent* character) {
    QueueMoveToFreeQuad(character, WorldToTile(character->GetPosition()));
}

} // namespace

// --- Interact with the preferred object ---

float TAgentActionInteractWithObject::Evaluate(TEntAgent* agent) {
    mObject.Clear();
    TEntAgentGroup* group = agent->GetGroup();
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    if (!group || !group->HasPreferedObject() || !player ||
        player->GetTypeCounts().GetCountByDescriptionID(group->GetPreferedObjectID()) < 1)
        return 0.0f;
    TEntObject* found = nullptr;
    // ForEach runs on after a match, so testing found keeps the first usable object. Distance
    // plays no part in the choice.
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (found || !object->IsActive() || object->IsBlueprint()) return;
        if (!object->GetDescription() || object->GetDescription()->GetDescriptionID() != group->GetPreferedObjectID())
            return;
        if (FreeSlotFor(object, group->GetPreferedObjectInteractionReason(), agent) >= 0) found = object;
    });
    mObject.Set(found);
    return found ? 1.0f : 0.0f;
}

void TAgentActionInteractWithObject::Start(TEntAgent* agent) {
    auto* object = mObject.As<TEntObject>();
    TEntAgentGroup* group = agent->GetGroup();
    // Another agent may have taken the slot since Evaluate. Nothing is queued then, and IsFinished
    // tries again while the agent is idle.
    int32_t slot = group ? FreeSlotFor(object, group->GetPreferedObjectInteractionReason(), agent) : -1;
    if (slot >= 0) agent->QueueInteract(object, slot);
}

bool TAgentActionInteractWithObject::IsFinished(TEntAgent* agent) {
    if (!mObject.IsActive() || IsScaleWorn(agent)) return true;
    TEntAgentGroup* group = agent->GetGroup();
    // An idle agent is sent back to a free slot, so one action can cover several uses of the
    // object. With no slot free the action stays unfinished and looks again at the next poll.
    if (!agent->HasActions() && !agent->IsInteracting() && group) {
        int32_t slot = FreeSlotFor(mObject.As<TEntObject>(), group->GetPreferedObjectInteractionReason(), agent);
        if (slot >= 0) agent->QueueInteract(mObject.As<TEntObject>(), slot);
    }
    return false;
}

void TAgentActionInteractWithObject::Finish(TEntAgent* agent) {
    // A worn scale can end the action in the middle of an interaction, and Abort only clears the
    // target, so the request to leave the slot has to be raised here.
    agent->RaiseInteractionTermReq(kEndInteraction);
    Abort(agent);
}

// --- Have fun ---

float TAgentActionHaveFun::Evaluate(TEntAgent* agent) {
    mFunObject.Clear();
    TAgentMemory* memory = agent->GetGroupMemory();
    if (IsPanicking(agent) || !memory) return 0.0f;
    std::vector<AgentObjectEntry*> entries;
    // FLT_MAX lifts the distance limit: what the group remembers bounds the search, not how far
    // away it is.
    memory->FindObjectsInRadius(agent->GetPosition(), entries, ET_Object, nullptr, FLT_MAX);
    std::vector<TEntObject*> candidates;
    for (AgentObjectEntry* entry : entries) {
        auto* object = dynamic_cast<TEntObject*>(entry->mObject);
        if (!object || !object->IsActive() || !object->CanBeUsed() || !object->GetDescription()) continue;
        // Cooling goes by description ID, so using one object bars the others of its kind for this
        // agent until the time is up.
        if (agent->IsCooling(object->GetDescription()->GetDescriptionID())) continue;
        if (FreeSlotFor(object, HavingFun, agent) >= 0) candidates.push_back(object);
    }
    TEntObject* picked = PickRandom(candidates);
    if (!picked) return 0.0f;
    mFunObject.Set(picked);
    return GameRandomFraction();
}

void TAgentActionHaveFun::Start(TEntAgent* agent) {
    auto* object = mFunObject.As<TEntObject>();
    int32_t slot = FreeSlotFor(object, HavingFun, agent);
    // With the slot gone nothing is queued, and IsFinished then ends the action for an idle agent.
    if (slot < 0) return;
    agent->QueueInteract(object, slot);
    const TEntObjectDescription* description = object->GetObjectDescription();
    float shortest = description ? description->mMinimumFunTime : 0.0f;
    float longest = description ? description->mMaximumFunTime : 0.0f;
    // Picks a stay between the two times: 10 and 30 with a fraction of 0.25 give 10 + 20 * 0.25 =
    // 15. Without an object description both ends are 0, and so is the timer.
    agent->SetInteractionTimer(shortest + (longest - shortest) * GameRandomFraction());
}

bool TAgentActionHaveFun::IsFinished(TEntAgent* agent) {
    auto* object = mFunObject.As<TEntObject>();
    if (object && !object->IsInUse() && object->HasUsableFreeSlot(HavingFun))
        agent->RaiseInteractionTermReq(kEndInteraction);
    return !agent->HasActions() && !agent->IsInteracting();
}

void TAgentActionHaveFun::Finish(TEntAgent* agent) {
    auto* object = mFunObject.As<TEntObject>();
    if (object && object->GetObjectDescription())
        agent->SetCooling(object->GetDescription()->GetDescriptionID(), object->GetObjectDescription()->mCoolDownTime);
    mFunObject.Clear();
}

void TAgentActionHaveFun::Abort(TEntAgent* agent) {
    // Going through Finish starts the cooldown for an interrupted agent too. The termination
    // request is extra here, because an aborted agent may still be using the slot.
    Finish(agent);
    agent->RaiseInteractionTermReq(kEndInteraction);
}

// --- Visit an attraction ---

TEntTouristAttraction* TAgentActionVisitAttraction::GetAttraction() const {
    return mAttraction.As<TEntTouristAttraction>();
}

float TAgentActionVisitAttraction::Evaluate(TEntAgent* agent) {
    mAttraction.Clear();
    if (IsPanicking(agent)) return 0.0f;
    TEntTouristAttraction* nearest = nullptr;
    float nearestDistance = FLT_MAX;
    for (TEntTouristAttraction* attraction : GetTouristAttractionInstances()) {
        if (!attraction->IsActive() || attraction->IsBlueprint()) continue;
        TGridTile* entry = attraction->GetEntryTile();
        // Reach is tested against the entry tile, where the walk will end, while the distance
        // below is measured to the attraction's own position.
        if (!entry || !agent->CanReach(entry->mCentre)) continue;
        std::vector<int32_t> rides;
        attraction->GetAvailableFacilities(rides, agent);
        if (rides.empty()) continue;
        float distance = GroundDistanceSquared(agent->GetPosition(), attraction->GetPosition());
        // On equal distances the attraction met first stays.
        if (distance >= nearestDistance) continue;
        nearestDistance = distance;
        nearest = attraction;
    }
    mAttraction.Set(nearest);
    return nearest ? 1.0f : 0.0f;
}

void TAgentActionVisitAttraction::Start(TEntAgent* agent) {
    TEntTouristAttraction* attraction = GetAttraction();
    TGridTile* entry = attraction ? attraction->GetEntryTile() : nullptr;
    if (!entry) return;
    std::vector<int32_t> rides;
    attraction->GetAvailableFacilities(rides, agent);
    // Rides may have filled up since Evaluate, and the random pick below needs at least one entry.
    if (rides.empty()) return;
    // Booking before the walk holds the place while the agent is under way, and IsVisiting counts
    // the booking as part of the visit.
    attraction->AddBooking(agent, rides[size_t(PickGameRandomIndex(int(rides.size())))]);
    agent->QueueAction(new TCEntityActionMoveTo(entry->mCentre, 0.0f), 0);
}

bool TAgentActionVisitAttraction::IsVisiting(TEntAgent* agent) const {
    TEntTouristAttraction* attraction = GetAttraction();
    if (!attraction) return false;
    if (attraction->FindBooking(agent)) return true;
    const auto& guests = attraction->GetGuests();
    return std::any_of(guests.begin(), guests.end(),
                       [agent](const TAttractionBooking* guest) { return guest->mCharacter == agent; });
}

bool TAgentActionVisitAttraction::IsFinished(TEntAgent* agent) {
    TEntTouristAttraction* attraction = GetAttraction();
    // An agent that is out of the game skips these tests, so a closed or unreachable attraction
    // does not cut its visit short. It finishes by the last line, once it has no actions, booking
    // or guest entry left.
    if (agent->IsInGame()) {
        if (!attraction || !attraction->IsActive()) return true;
        TGridTile* entry = attraction->GetEntryTile();
        if (!entry || !agent->CanReach(entry->mCentre)) return true;
    }
    return !agent->HasActions() && !IsVisiting(agent);
}

void TAgentActionVisitAttraction::Abort(TEntAgent* agent) {
    TEntTouristAttraction* attraction = GetAttraction();
    // FindBooking keeps RemoveBooking from being called for an agent that holds none. An agent out
    // of the game or with its behaviour disabled keeps its booking, and only the target is
    // cleared.
    if (attraction && agent->IsInGame() && agent->IsBehaviourEnabled() && attraction->FindBooking(agent))
        attraction->RemoveBooking(agent);
    mAttraction.Clear();
}

// --- Take pictures ---

float TAgentActionTakePictures::Evaluate(TEntAgent* agent) {
    mModel.Clear();
    if (IsPhotographed(agent) || !HasRoomForTwo(agent->GetPosition())) return 0.0f;
    TEntAgent* found = nullptr;
    TEntAgent::GetInstances().ForEach([&](TEntAgent* other) {
        if (found || other == agent || !other->IsActive() || !other->IsInGame()) return;
        if (!other->IsWithinRadius2D(agent->GetPosition(), kPhotoRange) || !IsPhotographed(other)) return;
        TEntAgentGroup* group = other->GetGroup();
        // Start will disable the model's behaviour and queue a pose, so the model has to be
        // standing still and free. The behaviour test also passes over a tourist already posing
        // for someone else.
        if (!group || !group->IsTouristType() || combat::IsMoving(other) || !other->IsBehaviourEnabled()) return;
        if (other->IsInteracting() || IsPanicking(other) || !HasRoomForTwo(other->GetPosition())) return;
        found = other;
    });
    if (!found) return 0.0f;
    mModel.Set(found);
    return GameRandomFraction();
}

void TAgentActionTakePictures::Start(TEntAgent* agent) {
    auto* model = mModel.As<TEntAgent>();
    if (!model) return;
    // With its behaviour off the model chooses no action of its own during the pose. The enabling
    // action queued last on the model gives it back, so it must stay at the end of this sequence.
    model->DisableBehaviour();
    QueueStepIntoOwnTile(model);
    // Both turns use the positions at the time of queuing, before either agent has stepped to its
    // quad.
    model->QueueAction(new TCEntityActionTurnToFace(agent->GetPosition()), 0);
    char pose[32];
    // The random index runs from 0 to 2, giving pose_for_photo1 to pose_for_photo3.
    std::snprintf(pose, sizeof pose, "pose_for_photo%d", 1 + PickGameRandomIndex(3));
    QueueAnim(model, pose);
    model->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
    QueueStepIntoOwnTile(agent);
    agent->QueueAction(new TCEntityActionTurnToFace(model->GetPosition()), 0);
    QueueAnim(agent, "take_pictures");
}
