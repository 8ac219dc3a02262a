/*
 * Keeps the agents of a group together: following or awaiting the leader, waiting for stragglers,
 * trailing a moving character, merging or splitting groups and joining a dancing henchman.
 * Evaluate returns 0 when an action does not apply, and where a target is needed it stores the one
 * that Start will use, so Start relies on the latest evaluation. Start queues moves, waits or
 * animations, and IsFinished both tests for the end and steers the agent meanwhile. Joining and
 * splitting do their work wholly in Start, through MoveAgentsToGroup.
 */
#include "DravexGame/AI/Agent/AgentActionsGroup.h"

#include "DravexGame/WorldMap/LawAgency.h"

#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/Room.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kRunFlag = kMoveHighPriorityCommand;

// The leader of the agent's group when that is another agent.
TEntAgent* OtherLeader(TEntAgent* agent) {
    // Null comes back for an agent without a group, for a group without a leader and for the
    // leader itself, so callers need a single test.
    TEntAgentGroup* group = agent->GetGroup();
    TEntAgent* leader = group ? group->GetLeader() : nullptr;
    return leader != agent ? leader : nullptr;
}

float RemainingTravelTime(TEntAgent* agent) { return agent->GetRouteTimeLeft(); }

bool HasFreeQuadAt(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    return tile && !tile->IsSolid() && tile->HasFreeQuad();
}

} // namespace

// --- Follow the leader ---

float TAgentActionFollowLeader::ScoreForDistanceSquared(float squared) {
    return squared > 100.0f ? 1.0f : (100.0f - squared) / 100.0f;
}

float TAgentActionFollowLeader::Evaluate(TEntAgent* agent) {
    TEntAgent* leader = OtherLeader(agent);
    // The leader is left alone while it has a target or is interacting with something.
    if (!leader || !leader->IsInGame() || leader->GetTarget() || leader->IsInteracting()) return 0.0f;
    if (!(agent->GetAgentFlags() & kAgentDesiredPositionValid)) return 0.0f;
    const TVector3& desired = agent->GetDesiredPosition();
    float squared = GroundDistanceSquared(agent->GetPosition(), desired);
    // Within 2 units the agent counts as in place. The desired spot must also have room and be
    // reachable, or the move would lead nowhere.
    if (squared <= 2.0f * 2.0f || !HasFreeQuadAt(desired) || !agent->CanReach(desired)) return 0.0f;
    return ScoreForDistanceSquared(squared);
}

void TAgentActionFollowLeader::Start(TEntAgent* agent) {
    mPosition = agent->GetDesiredPosition();
    // The reserved quad is written back into mPosition. If none is free, no move is queued, and
    // IsFinished then ends the action as soon as the agent has no actions.
    if (!agent->ReserveQuadInTile(WorldToTile(mPosition), mPosition)) return;
    agent->QueueAction(new TCEntityActionMoveTo(mPosition, 0.0f), 0);
}

bool TAgentActionFollowLeader::IsFinished(TEntAgent* agent) {
    if (!agent->HasActions() || !(agent->GetAgentFlags() & kAgentDesiredPositionValid)) return true;
    if (GroundDistanceSquared(agent->GetPosition(), mPosition) <= 0.01f * 0.01f) return true;
    TEntAgent* leader = OtherLeader(agent);
    // The run flag is copied from the leader on each update, so the agent changes pace when the
    // leader does.
    if (leader && (leader->GetMovementFlags() & kRunFlag))
        agent->SetMovementFlags(kRunFlag);
    else
        agent->ClearMovementFlags(kRunFlag);
    const TVector3& desired = agent->GetDesiredPosition();
    TVector3 moveTarget;
    bool moving = agent->GetMoveRoute().GetMoveTarget(moveTarget);
    // The leader's movement can shift the desired position during the walk. Once it lies over 1
    // unit from the route's end and has room, the walk is replaced. If the reservation then fails,
    // the queue stays empty and the next call finishes the action.
    if (moving && GroundDistanceSquared(moveTarget, desired) > 1.0f && HasFreeQuadAt(desired)) {
        agent->ClearActions(0);
        TVector3 quad;
        if (agent->ReserveQuadInTile(WorldToTile(desired), quad)) {
            mPosition = quad;
            agent->QueueAction(new TCEntityActionMoveTo(mPosition, 3.0f), 0);
        }
    }
    return false;
}

TError TAgentActionFollowLeader::Load(TAsciiInFilter& filter) {
    return LoadActionPositionKey(filter, "Position", mPosition);
}

TError TAgentActionFollowLeader::Save(TAsciiOutFilter& out) {
    WriteActionPosition(out, "Position", mPosition);
    return kErrOk;
}

// --- Waiting ---

void QueueWaitInPlace(TEntAgent* agent) {
    // The agent's own reservation must go first; otherwise the test below could take it for
    // someone else's and send the agent off its own spot.
    agent->ReleaseQuadReservation();
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (own && own->HasFreeQuad()) {
        // The agent keeps the quad it stands on if that is unreserved, or else moves to a free one
        // on the same tile. On a full tile it waits where it is, without a reservation.
        if (!own->IsQuadReserved(own->GetQuadAt(agent->GetPosition())))
            agent->ReserveQuadAt(agent->GetPosition());
        else
            QueueMoveToFreeQuad(agent, own);
    }
    agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(2)), 0);
}

// Applies to the leader of a group of at least two, which also keeps the divisor below from being
// zero. The score is the share of the other members that lag behind: two stragglers in a group of
// five give 2 / 4 = 0.5.
float TAgentActionWaitForGroup::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    if (!group || group->GetLeader() != agent || group->GetMembers().size() < 2) return 0.0f;
    int stragglers = 0;
    for (TEntAgent* member : group->GetMembers()) {
        if (member == agent || member->IsIncapacitated() || !member->IsInGame()) continue;
        // A member that cannot get to the leader is not waited for, since waiting would not bring
        // it nearer.
        if (!member->CanReach(agent->GetPosition())) continue;
        // A straggler is both over 10 units from its own desired position and over 15 units from
        // the leader; a member in its assigned place does not hold up the group, however far off
        // that is.
        if (GroundDistanceSquared(member->GetPosition(), member->GetDesiredPosition()) <= 10.0f * 10.0f) continue;
        if (GroundDistanceSquared(member->GetPosition(), agent->GetPosition()) <= 225.0f) continue;
        ++stragglers;
    }
    return float(stragglers) / float(group->GetMembers().size() - 1);
}

void TAgentActionWaitForGroup::Start(TEntAgent* agent) {
    agent->ClearActions(0);
    QueueWaitInPlace(agent);
}

// Scores how much sooner the agent would arrive than the leader. With 4 seconds against 12 the
// lead is 8 and the score 0.8; a lead of 5 or less gives 0, and from 10 on it stays at 1. An agent
// with no travel time left scores 0.
float TAgentActionWaitForLeader::ScoreForTravel(float agentSeconds, float leaderSeconds) {
    if (agentSeconds <= 0.0f) return 0.0f;
    float lead = leaderSeconds - agentSeconds;
    return lead > 5.0f ? std::min(lead, 10.0f) * 0.1f : 0.0f;
}

float TAgentActionWaitForLeader::Evaluate(TEntAgent* agent) {
    TEntAgent* leader = OtherLeader(agent);
    if (!leader) return 0.0f;
    return ScoreForTravel(RemainingTravelTime(agent), RemainingTravelTime(leader));
}

// --- Follow a character ---

float TAgentActionFollowCharacter::Evaluate(TEntAgent* agent) {
    // Cleared first, so that an evaluation that finds nobody leaves no earlier character behind
    // for Start.
    mFollowChar.Clear();
    TGridTile* own = WorldToTile(agent->GetPosition());
    TAgentMemory* memory = agent->GetGroupMemory();
    if (!own || !own->mRoom || !memory) return 0.0f;
    bool indoor = own->mRoom->IsIndoorTileSet();
    const float modifiers[3] = {agent->GetModifier(0), agent->GetModifier(1), agent->GetModifier(2)};
    // Starting at 0 means that a character must have a positive rating to be chosen; on equal
    // ratings the first one stays.
    float best = 0.0f;
    TEntCharacter* chosen = nullptr;
    for (const auto& entry : memory->GetCharacterEntries()) {
        TEntCharacter* character = entry->mCharacter;
        if (!character || !entry->mInSight || !combat::IsMoving(character) || character->IsIncapacitated()) continue;
        float rating = character->WeightedRating(modifiers);
        TGridTile* last = WorldToTile(entry->mLastPosition);
        if (rating <= best || !last || last->IsSolid()) continue;
        TVector3 target = character->GetMoveTarget();
        TGridTile* targetTile = WorldToTile(target);
        // Someone whose goal is no farther from the agent than from themselves is not worth
        // following, as the agent could as well go there directly.
        if (!targetTile || GroundDistanceSquared(target, agent->GetPosition()) <=
                               GroundDistanceSquared(target, character->GetPosition()))
            continue;
        // An agent that is indoors does not let itself be led outside.
        if (indoor && !(targetTile->mRoom && targetTile->mRoom->IsIndoorTileSet())) continue;
        // A goal the group has already explored offers nothing new, and the last seen position
        // must be reachable because the agent walks there and not to the goal.
        if (agent->IsPositionExploredByGroup(target) || !agent->CanReach(entry->mLastPosition)) continue;
        best = rating;
        chosen = character;
    }
    if (!chosen) return 0.0f;
    mFollowChar.Set(chosen);
    // A rating of 30 gives 0.6, and from 50 upwards the score stays at 1.
    return std::min(best, 50.0f) * 0.02f;
}

void TAgentActionFollowCharacter::Start(TEntAgent* agent) {
    auto* character = mFollowChar.As<TEntCharacter>();
    TAgentMemory* memory = agent->GetGroupMemory();
    AgentCharacterMemoryEntry* entry = character && memory ? memory->FindCharacterEntry(character) : nullptr;
    if (!entry) return;
    // Relies on the order of the move modes: any mode that ranks above dancing makes the agent run
    // too. Finish takes the flag off.
    if (character->GetMoveMode() > kMoveModeDancing) agent->SetMovementFlags(kRunFlag);
    QueueMoveToFreeQuad(agent, WorldToTile(entry->mLastPosition));
}

bool TAgentActionFollowCharacter::IsFinished(TEntAgent* agent) {
    auto* character = mFollowChar.As<TEntCharacter>();
    TAgentMemory* memory = agent->GetGroupMemory();
    AgentCharacterMemoryEntry* entry = character && memory ? memory->FindCharacterEntry(character) : nullptr;
    if (!entry || !entry->mInSight || character->IsIncapacitated() || !combat::IsMoving(character)) return true;
    // While the character's goal is over 15 units from where it was last seen, the walk is
    // replaced on each update by one to its newest known position. The old actions are dropped
    // before the reach test, so a failed test ends the action with nothing left queued.
    if (GroundDistanceSquared(character->GetMoveTarget(), entry->mLastPosition) > 225.0f) {
        agent->ClearActions(0);
        if (!agent->CanReach(entry->mLastPosition)) return true;
        agent->QueueAction(new TCEntityActionMoveTo(entry->mLastPosition, 0.0f), 0);
    }
    return false;
}

void TAgentActionFollowCharacter::Finish(TEntAgent* agent) {
    mFollowChar.Clear();
    agent->ClearMovementFlags(kRunFlag);
}

TError TAgentActionFollowCharacter::Save(TAsciiOutFilter& out) { return mFollowChar.SaveKey(out, "FollowChar"); }

// --- Join and split forces ---

void MoveAgentsToGroup(const std::vector<TEntAgent*>& members, TEntAgentGroup* from, TEntAgentGroup* to) {
    // The list must be the caller's own and not the old group's member list, because each removal
    // changes that one.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        TEntAgent* member = *it;
        // This reference keeps the member alive between leaving the old group, which releases it,
        // and being added to the new one.
        member->AddRef();
        // The action is stopped while the member still belongs to the old group, so any clean-up
        // that asks for the group finds the one it began in.
        member->StopCurrentAction();
        // It no longer counts towards the size the old group judges its
        // guts by.
        from->RemoveMemberAndRelease(member, true);
        to->AddMember(member);
        member->Release();
    }
}

// Looks for another active group of the same agency and operation set, whose leader has the
// agent's description and is in the game, reachable, visible and within 50 units. Both groups
// together must fit the size limit, so a merge never overfills the agent's group.
float TAgentActionJoinForces::Evaluate(TEntAgent* agent) {
    mGroup.Clear();
    TEntAgentGroup* own = agent->GetGroup();
    if (!own || own->GetMembers().size() >= size_t(TEntAgentGroup::kMaxGroupSize)) return 0.0f;
    TEntAgentGroup* found = nullptr;
    TEntAgentGroup::GetInstances().ForEach([&](TEntAgentGroup* other) {
        // The walk over the instances is not broken off, so once a group is found the remaining
        // ones return here and the first match stands.
        if (found || other == own || !other->IsActive() || other->GetAgency() != own->GetAgency()) return;
        TEntAgent* leader = other->PeekLeader();
        if (!leader || other->GetOperationSet() != own->GetOperationSet()) return;
        if (leader->GetDescription() != agent->GetDescription()) return;
        if (own->GetMembers().size() + other->GetMembers().size() > size_t(TEntAgentGroup::kMaxGroupSize)) return;
        if (!leader->IsInGame() || !agent->CanReach(leader->GetPosition())) return;
        if (GroundDistanceSquared(leader->GetPosition(), agent->GetPosition()) > 50.0f * 50.0f) return;
        if (!GetWorldGrid().CanSeeEntity(agent->GetPosition(), leader)) return;
        found = other;
    });
    if (!found) return 0.0f;
    mGroup.Set(found);
    return 1.0f;
}

// The agent's own group takes in the other one, not the reverse. The memory is merged before the
// members leave, while the other group is still whole.
void TAgentActionJoinForces::Start(TEntAgent* agent) {
    auto* other = mGroup.As<TEntAgentGroup>();
    TEntAgentGroup* own = agent->GetGroup();
    if (!other || !own) return;
    own->MergeMemoryFrom(other);
    agent->ClearActions(0);
    // A copy, since moving the members empties the original list as it goes.
    std::vector<TEntAgent*> members = other->GetMembers();
    MoveAgentsToGroup(members, other, own);
}

TError TAgentActionJoinForces::Save(TAsciiOutFilter& out) { return mGroup.SaveKey(out, "Group"); }

float TAgentActionSplitForces::Evaluate(TEntAgent* agent) {
    TEntAgent* leader = OtherLeader(agent);
    TEntAgentGroup* group = agent->GetGroup();
    TGridTile* own = WorldToTile(agent->GetPosition());
    // A leader that is not null implies a group, so the group needs no test of its own here.
    if (!leader || !group->GetAgency() || !own || own->IsSolid()) return 0.0f;
    // A leader at a depot is no reason to split, even when it cannot be reached.
    if (GetWorldGrid().GetDepotAt(leader) || agent->CanReach(leader->GetPosition())) return 0.0f;
    return 1.0f;
}

// The agent leaves its leader behind and takes along the members that it can reach and the leader
// cannot. If both can reach a member, it stays with the leader.
void TAgentActionSplitForces::Start(TEntAgent* agent) {
    TEntAgentGroup* old = agent->GetGroup();
    TEntAgent* leader = old ? old->GetLeader() : nullptr;
    if (!leader) return;
    std::vector<TEntAgent*> moving{agent};
    for (TEntAgent* member : old->GetMembers())
        if (member != agent && member != leader && agent->CanReach(member->GetPosition()) &&
            !leader->CanReach(member->GetPosition()))
            moving.push_back(member);
    auto* fresh =
        dynamic_cast<TEntAgentGroup*>(CreateEntityAtOrigin(old->GetDescription()->GetDescriptionID(), NewEntityID()));
    // Nobody has been moved yet, so if no group could be made the old one stays as it was.
    if (!fresh) return;
    fresh->AddToGame(agent->GetPlayer());
    // State and memory are copied before the members arrive, so they carry on with what the old
    // group knew.
    fresh->CopyGroupState(old);
    fresh->MergeMemoryFrom(old);
    // The agency counts, saves and outlives the new group as one of its own.
    if (auto* agency = dynamic_cast<TEntLawAgency*>(old->GetAgency())) agency->AddAgentGroup(fresh);
    MoveAgentsToGroup(moving, old, fresh);
}

// --- Follow a dancing henchman ---

namespace {

constexpr int32_t kGhettoPosseOrder = 49;

bool IsDancingHenchman(TEntity* entity) {
    // Null is allowed: the cast then gives null and the test is false. IsFinished depends on this
    // when the henchman is gone.
    auto* henchman = dynamic_cast<TEntMinion*>(entity);
    return henchman && henchman->IsActive() && henchman->GetOrder() &&
           henchman->GetOrder()->GetOrderType() == kGhettoPosseOrder;
}

} // namespace

float TAgentActionFollowHenchman::Evaluate(TEntAgent* agent) {
    mHenchman.Clear();
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(agent->GetPosition(), 20.0f, ET_Henchman, found);
    for (TEntity* entity : found)
        if (IsDancingHenchman(entity)) {
            // The first dancer found within 20 units is taken, which need not be the nearest.
            mHenchman.Set(entity);
            return 1.0f;
        }
    return 0.0f;
}

void TAgentActionFollowHenchman::Start(TEntAgent* agent) {
    // The flag and the idle override outlast the queued opening animation and are undone in
    // Finish.
    agent->SetMovementFlags(kMoveDancing);
    agent->SetIdleOverride(TResource::StrToID("ghetto_dance"));
    agent->QueueAction(new TCEntityActionAnim(TResource::StrToID("ghetto_into"), 0), 1);
}

// Lasts as long as the henchman keeps dancing. The agent finishes its queued actions first, then
// dances on the spot while it is within 5 units and otherwise looks for a place nearer to him.
bool TAgentActionFollowHenchman::IsFinished(TEntAgent* agent) {
    TEntity* henchman = mHenchman.Get();
    if (!IsDancingHenchman(henchman)) return true;
    if (agent->HasActions()) return false;
    agent->SetIdleOverride(TResource::StrToID("ghetto_dance"));
    if (GroundDistanceSquared(agent->GetPosition(), henchman->GetPosition()) <= 25.0f) return false;
    // A bounded number of tries keeps a henchman boxed in by walls from
    // holding the agent here for ever.
    for (int attempt = 0; attempt < 32; ++attempt) {
        // Picks a point on a ring 1 to 5 units around the henchman. Fractions of 0.5 and 0.5 give
        // half a turn and 3 units, a point 3 units below him in y.
        float angle = GameRandomFraction() * 2.0f * float(M_PI);
        float distance = 1.0f + 4.0f * GameRandomFraction();
        TVector3 point(henchman->GetPosition().x + std::sin(angle) * distance,
                       henchman->GetPosition().y + std::cos(angle) * distance, henchman->GetPosition().z);
        // A point without room is passed on as null. The first move that can be queued ends the
        // search; if all tries fail, the agent stays and the next update tries again.
        if (QueueMoveToFreeQuad(agent, HasFreeQuadAt(point) ? WorldToTile(point) : nullptr)) break;
    }
    return false;
}

void TAgentActionFollowHenchman::Finish(TEntAgent* agent) {
    agent->ClearMovementFlags(kMoveDancing);
    // The idle override is cleared only on an agent that is still active, whereas the movement
    // flag is cleared either way.
    if (agent->IsActive()) agent->ClearIdleOverride();
    mHenchman.Clear();
}

TError TAgentActionFollowHenchman::Save(TAsciiOutFilter& out) { return mHenchman.SaveKey(out, "Henchman"); }
