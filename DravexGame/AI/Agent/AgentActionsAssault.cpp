/*
 * Gives an agent its assault choices: shooting objects, turning on other agents, stabbing minions,
 * lifting downed comrades and opening cells. Evaluate scores the choice and stores a counted
 * target, Start hands that target to the agent or queues the first steps, and repeated IsFinished
 * polls carry the action forward. Several of those polls plan a new step only once the agent's
 * queue is empty, so the queue sets the pace. A leader's static target is shared state, because
 * members read it to choose their own shooting. Finish takes back the run flag and targets that
 * Start put on the agent, since those outlast the action.
 */
#include "DravexGame/AI/Agent/AgentActionsAssault.h"

#include "DravexGame/AI/Agent/AgentActionsCombat.h"
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>

namespace {

// Lives on the agent, not on the action, so each Start here that sets it needs a Finish that
// clears it.
constexpr uint32_t kRunFlag = kMoveHighPriorityCommand;

// What the agent sees: within its view range and cone, and in sight.
bool CanSee(TEntAgent* agent, TEntity* entity) { return agent->CanSee(entity); }

// The point one unit behind the character.
TVector3 PointBehind(TEntCharacter* character) {
    TVector3 facing;
    character->GetOrientation().GetUnitYRotVector(facing);
    return character->GetPosition() - facing;
}

// A point with no tile under it counts as closed, so callers need no separate check for the edge
// of the grid.
bool IsOpenAt(const TVector3& point) {
    TGridTile* tile = WorldToTile(point);
    return tile && !tile->IsSolid();
}

} // namespace

// --- Remove a blockage, destroy an object ---

float TAgentActionRemoveBlockage::ScoreForRating(float rating, bool sentryGun) {
    // The cap comes before the halving, so only a sentry gun can reach 1.0. A rating of 300 gives
    // 200 / 200 = 1.0 for a sentry gun and 100 / 200 = 0.5 for anything else; a rating of 80 on
    // another object gives 40 / 200 = 0.2.
    float score = std::min(rating, 200.0f);
    if (!sentryGun) score *= 0.5f;
    return score / 200.0f;
}

// Takes the first remembered object that passes the tests, not the nearest or the best rated. The
// radius of FLT_MAX means distance rules nothing out, which leaves the sight test as the practical
// limit.
float TAgentActionRemoveBlockage::Evaluate(TEntAgent* agent) {
    mBlockage.Clear();
    TAgentMemory* memory = agent->GetGroupMemory();
    TEntAgentGroup* group = agent->GetGroup();
    if (!memory || !group || !IsAgentArmed(agent)) return 0.0f;
    std::vector<AgentObjectEntry*> entries;
    memory->FindObjectsInRadius(agent->GetPosition(), entries, ET_Object, nullptr, FLT_MAX);
    for (AgentObjectEntry* entry : entries) {
        auto* object = dynamic_cast<TEntObject*>(entry->mObject);
        if (!object) continue;
        // An object that blocks no path still qualifies when it meets the leader's assault
        // threshold.
        if (!object->IsBlockingPaths() && !group->LeaderMeetsThreshold(object, kPurposeAssault)) continue;
        if (!object->GetBlockDescription() || !object->GetBlockDescription()->mDestructible) continue;
        // A sensor has to be investigated before it may be shot, but then scores twice as high as
        // other objects.
        bool sensor = object->GetEntityType() == ET_Sensor;
        if (!CanSee(agent, object) || (sensor && !entry->mInvestigated)) continue;
        mBlockage.Set(object);
        return sensor ? 1.0f : 0.5f;
    }
    return 0.0f;
}

// Only the choice of target differs from the base class: by storing it in mBlockage, this action
// can use the inherited Start, IsFinished and Finish unchanged. The entry must reach the group's
// assault threshold, and the same rating then becomes the score.
float TAgentActionDestroyObject::Evaluate(TEntAgent* agent) {
    mBlockage.Clear();
    TEntAgentGroup* group = agent->GetGroup();
    if (!group || !IsAgentArmed(agent)) return 0.0f;
    const float modifiers[3] = {agent->GetModifier(0), agent->GetModifier(1), agent->GetModifier(2)};
    float rating = 0.0f;
    AgentObjectEntry* entry =
        FindBestAgentObject(agent, agent->GetFOVRange(), modifiers, ET_Object, &rating, TEntAgent::kChooseSabotageSeen);
    if (!entry || rating < group->GetThreshold(kPurposeAssault)) return 0.0f;
    mBlockage.Set(entry->mObject);
    return ScoreForRating(rating, entry->mObject->GetEntityType() == ET_SentryGun);
}

// The attack goes through the agent's static target, while mBlockage keeps the object readable and
// tells when it has gone. The state is reset because the same action object is started again and
// again.
void TAgentActionRemoveBlockage::Start(TEntAgent* agent) {
    agent->SetStaticTarget(mBlockage.Get());
    agent->ReleaseQuadReservation();
    agent->SetMovementFlags(kRunFlag);
    mState = kAttack;
}

// Moves through the states one poll at a time: attack until the blockage is no longer active,
// stand down once the queue has drained, then answer true. Losing the weapon or the static target
// ends the action from any state.
bool TAgentActionRemoveBlockage::IsFinished(TEntAgent* agent) {
    if (!IsAgentArmed(agent) || !agent->GetStaticTarget()) return true;
    switch (mState) {
    case kAttack:
        if (!mBlockage.IsActive())
            mState = kStandDown;
        else
            agent->AttackStaticTarget();
        return false;
    case kStandDown:
        // Waits for the attack steps still queued, so that the combat state is judged and lowered
        // only after the last of them.
        if (agent->HasActions()) return false;
        if (agent->GetCombatState() == kCombatAttacking)
            agent->QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
        // The next poll answers true at once, without looking at the queue again.
        mState = kDone;
        return false;
    default: return true;
    }
}

// When the agent is a leader, dropping the static target also ends the members'
// TAgentActionDestroyStaticTarget, whose IsFinished asks whether the leader still has one.
void TAgentActionRemoveBlockage::Finish(TEntAgent* agent) {
    agent->ClearMovementFlags(kRunFlag);
    mBlockage.Clear();
    agent->SetStaticTarget(nullptr);
}

// A leader interrupted while shooting would run on, and its members shoot
// on at the target it left.
void TAgentActionRemoveBlockage::Abort(TEntAgent* agent) {
    TAgentAction::Abort(agent);
    Finish(agent);
}

// Reads lines in any order until a keyword matches neither name. The blockage is only an ID at
// this point and becomes an entity in ResolveReferences, so nothing may use the target before
// that.
TError TAgentActionRemoveBlockage::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Blockage", "State");
        if (key < 0) return kErrOk;
        if (key == 0)
            mBlockage.LoadID();
        else
            ReadKeywordInteger(mState);
    }
}

TError TAgentActionRemoveBlockage::Save(TAsciiOutFilter& out) {
    mBlockage.Save(out, "Blockage");
    // The state is stored as its number, so the values of StateValue are part of the save format:
    // 0 attack, 1 stand down, 2 done. Renumbering them would make older records resume in the
    // wrong step.
    out.SPrintf("State=%d\n", int(mState));
    return kErrOk;
}

// --- The leader's static target ---

float TAgentActionDestroyStaticTarget::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    TEntAgent* leader = group ? group->GetLeader() : nullptr;
    TEntity* target = leader ? leader->GetStaticTarget() : nullptr;
    // The agent must see the target with its own eyes; the leader seeing it is not enough.
    return IsAgentArmed(agent) && target && CanSee(agent, target) ? 1.0f : 0.0f;
}

// Copies the leader's target once. If the leader later switches to another object, this agent
// keeps shooting at the first one, as IsFinished only asks that the leader has some static target.
void TAgentActionDestroyStaticTarget::Start(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    TEntAgent* leader = group ? group->GetLeader() : nullptr;
    agent->SetMovementFlags(kRunFlag);
    agent->SetStaticTarget(leader ? leader->GetStaticTarget() : nullptr);
    agent->ReleaseQuadReservation();
}

bool TAgentActionDestroyStaticTarget::IsFinished(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    TEntAgent* leader = group ? group->GetLeader() : nullptr;
    TEntity* target = agent->GetStaticTarget();
    if (!leader || !leader->GetStaticTarget() || !target || !target->IsActive()) return true;
    // A new attack is requested only when the previous steps have run out, so polling does not
    // pile up attacks.
    if (!agent->HasActions()) agent->AttackStaticTarget();
    return false;
}

void TAgentActionDestroyStaticTarget::Finish(TEntAgent* agent) {
    agent->ClearMovementFlags(kRunFlag);
    agent->SetStaticTarget(nullptr);
}

void TAgentActionDestroyStaticTarget::Abort(TEntAgent* agent) {
    TAgentAction::Abort(agent);
    Finish(agent);
}

// --- Attack friends ---

float TAgentActionAttackFriends::Evaluate(TEntAgent* agent) {
    // Any other agent within 20 units will do, and the first one found is taken with full score.
    // The search can return the agent itself, hence the comparison below.
    mFriend.Clear();
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(agent->GetPosition(), 20.0f, ET_Agent, found);
    for (TEntity* entity : found)
        if (entity != agent) {
            mFriend.Set(entity);
            return 1.0f;
        }
    return 0.0f;
}

void TAgentActionAttackFriends::Start(TEntAgent* agent) { agent->SetTarget(mFriend.As<TEntCharacter>()); }

// Goes on only while the agent has a target, is not idle in combat and the target is conscious;
// failing any one of these ends it. The fight itself is left to the agent's combat handling once
// Start has set the target.
bool TAgentActionAttackFriends::IsFinished(TEntAgent* agent) {
    TEntCharacter* target = agent->GetTarget();
    return !(target && !agent->IsCombatIdle() && target->IsConscious());
}

void TAgentActionAttackFriends::Finish(TEntAgent* agent) {
    mFriend.Clear();
    agent->SetTarget(nullptr);
}

TError TAgentActionAttackFriends::Load(TAsciiInFilter& filter) { return mFriend.LoadKey(filter, "Friend"); }

TError TAgentActionAttackFriends::Save(TAsciiOutFilter& out) { return mFriend.SaveKey(out, "Friend"); }

// --- Assassinate ---

float TAgentActionAssassinate::Evaluate(TEntAgent* agent) {
    // Picks the first minion within 10 units that is up, standing still and has open ground behind
    // it. A moving victim is passed over because the spot behind it would move along.
    mVictim.Clear();
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(agent->GetPosition(), 10.0f, ET_Minion, found);
    for (TEntity* entity : found) {
        auto* minion = dynamic_cast<TEntCharacter*>(entity);
        if (!minion || minion->IsIncapacitated() || combat::IsMoving(minion)) continue;
        if (!IsOpenAt(PointBehind(minion))) continue;
        mVictim.Set(minion);
        return 1.0f;
    }
    return 0.0f;
}

// Queues no steps: the first IsFinished poll finds the queue empty and plans the approach.
void TAgentActionAssassinate::Start(TEntAgent* agent) { agent->SetStaticTarget(mVictim.Get()); }

// With an empty queue, each poll either stabs when close enough or walks to the point behind the
// victim. A stab that leaves the victim up is followed by another on a later poll. The victim is
// checked before the queue, so the action ends at once if someone else brings it down during the
// walk.
bool TAgentActionAssassinate::IsFinished(TEntAgent* agent) {
    auto* victim = mVictim.As<TEntCharacter>();
    if (!victim || victim->IsIncapacitated()) return true;
    if (agent->HasActions()) return false;
    // The walk ends one unit behind the victim, so a limit of 1.1 leaves 0.1 units of slack: 1.0
    // squared is within 1.21. Only the distance counts, so an agent already this close strikes
    // from where it stands.
    if (GroundDistanceSquared(agent->GetPosition(), victim->GetPosition()) <= 1.1f * 1.1f) {
        agent->QueueAction(new TCEntityActionTurnToFace(victim->GetPosition()), 0);
        const char* stab = GameRandomFraction() > 0.5f ? "Stealth_attack1" : "Stealth_attack2";
        agent->QueueAction(new TCEntityActionAnim(TResource::StrToID(stab), 0), 0);
        return false;
    }
    // Worked out afresh for each walk, as the victim may have turned or moved since Evaluate. If
    // the spot is now solid or off the grid, the attempt is given up.
    TVector3 behind = PointBehind(victim);
    if (!IsOpenAt(behind)) return true;
    agent->QueueAction(new TCEntityActionMoveTo(behind, 0.0f), 0);
    return false;
}

void TAgentActionAssassinate::Abort(TEntAgent* agent) {
    mVictim.Clear();
    agent->SetStaticTarget(nullptr);
}

void TAgentActionAssassinate::Finish(TEntAgent* agent) {
    Abort(agent);
    // The hidden approach is over: the running ability effect ends with it.
    if (auto* super = dynamic_cast<TEntSuperAgent*>(agent)) super->EndAbilityEffect();
}

TError TAgentActionAssassinate::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Victim", "Weapon");
        if (key < 0) return kErrOk;
        // A "Weapon" line is recognised so that it does not end the loop, but its value is not
        // used; Save writes only the victim.
        if (key == 0) mVictim.LoadID();
    }
}

TError TAgentActionAssassinate::Save(TAsciiOutFilter& out) { return mVictim.SaveKey(out, "Victim"); }

// --- Rescue a comrade ---

namespace {

// Being carried by this very agent is allowed because IsFinished asks again after the pick-up.
// Without that exception, the action would count as failed the moment the comrade was lifted.
bool CanBeRescued(TEntAgent* agent, TEntCharacter* comrade) {
    TEntity* carrier = comrade->GetCarrier();
    return (!carrier || carrier == agent) && !comrade->IsConscious() && comrade->IsInGame() && comrade->IsActive() &&
           !comrade->IsCaptured() && agent->CanReach(comrade->GetPosition());
}

} // namespace

// Rescue is considered only in a quiet moment: a reachable escape spawn, no target, no force
// attacking the agent and no character already in its inventory. Among the members that qualify,
// the nearest on the ground wins.
float TAgentActionRescueComrade::Evaluate(TEntAgent* agent) {
    mComrade.Clear();
    TEntAgentGroup* group = agent->GetGroup();
    TEntSpawn* spawn = group ? group->GetEscapeSpawn() : nullptr;
    if (!spawn || !agent->CanReach(spawn->GetPosition()) || agent->GetTarget()) return 0.0f;
    if (agent->GetAttackingForce() != 0.0f || agent->FindInventoryItem(ItemCharacter)) return 0.0f;
    TEntAgent* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (TEntAgent* member : group->GetMembers()) {
        // Rejects every carried member, including one this agent carries, which CanBeRescued alone
        // would let through.
        if (member == agent || member->GetCarrier() || !CanBeRescued(agent, member)) continue;
        float distance = GroundDistanceSquared(member->GetPosition(), agent->GetPosition());
        if (!nearest || distance < nearestDistance) nearest = member, nearestDistance = distance;
    }
    if (!nearest) return 0.0f;
    mComrade.Set(nearest);
    return 1.0f;
}

void TAgentActionRescueComrade::Start(TEntAgent* agent) {
    agent->SetMovementFlags(kRunFlag);
    agent->QueueAction(new TCEntityActionPickUpItem(mComrade.Get()), 0);
}

// Stops early when the comrade wakes, is captured, is taken by another carrier or can no longer be
// reached. Otherwise the base class ends it when the queued pick-up is done.
bool TAgentActionRescueComrade::IsFinished(TEntAgent* agent) {
    auto* comrade = mComrade.As<TEntCharacter>();
    if (!comrade || !CanBeRescued(agent, comrade)) return true;
    return TAgentAction::IsFinished(agent);
}

void TAgentActionRescueComrade::Finish(TEntAgent* agent) {
    agent->ClearMovementFlags(kRunFlag);
    mComrade.Clear();
}

TError TAgentActionRescueComrade::Load(TAsciiInFilter& filter) { return mComrade.LoadKey(filter, "Comrade"); }

TError TAgentActionRescueComrade::Save(TAsciiOutFilter& out) { return mComrade.SaveKey(out, "Comrade"); }

// --- Free a prisoner ---

namespace {

// The named point of the cell model, the cell's position without one.
TVector3 CellPoint(TEntHoldingCell* cell, const char* name) {
    THotspot* hotspot =
        cell->GetDescription() ? cell->GetDescription()->FindHotspot(TResource::StrToID(name)) : nullptr;
    return hotspot ? EntityLocalToWorld(*hotspot, *cell) : cell->GetPosition();
}

} // namespace

// Looks only in the room the agent stands in, so an agent outside any room scores 0. The prisoner
// must belong to the agent's player and not be held for life.
float TAgentActionFreePrisoner::Evaluate(TEntAgent* agent) {
    mCell.Clear();
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!own || !own->mRoom) return 0.0f;
    TEntHoldingCell* found = nullptr;
    TEntHoldingCell::GetHoldingCellTable().ForEach([&](TEntHoldingCell* cell) {
        TGridTile* tile = WorldToTile(cell->GetPosition());
        TEntCharacter* prisoner = cell->GetPrisoner();
        // ForEach visits the whole table, so testing found here is what keeps the first match.
        if (found || !tile || tile->mRoom != own->mRoom || !prisoner) return;
        if (prisoner->GetPlayer() == agent->GetPlayer() && !prisoner->IsPrisonerForLife()) found = cell;
    });
    if (!found) return 0.0f;
    mCell.Set(found);
    return 1.0f;
}

// Clears the lock flag left from an earlier run, then queues the approach in order: the cell's
// stop position, the lock point, and a turn towards the cell. Without a prisoner nothing is
// queued, and IsFinished ends the action once the queue is empty.
void TAgentActionFreePrisoner::Start(TEntAgent* agent) {
    mPickedLock = false;
    auto* cell = mCell.As<TEntHoldingCell>();
    if (!cell || !cell->GetPrisoner()) return;
    agent->QueueAction(new TCEntityActionMoveTo(cell->GetAgentStopPosition(), 10.0f), 0);
    agent->QueueAction(new TCEntityActionMoveNoChecks(CellPoint(cell, "pos_dummy_pick_lock"), 0.0f), 0);
    agent->QueueAction(new TCEntityActionTurnToFace(cell->GetPosition()), 0);
}

// Each time the queue runs dry, the next step is derived from where the agent stands and from
// mPickedLock: go to the door, pick the lock, release the prisoner and step aside. It answers true
// on a later poll, when the cell holds no prisoner.
bool TAgentActionFreePrisoner::IsFinished(TEntAgent* agent) {
    auto* cell = mCell.As<TEntHoldingCell>();
    if (agent->HasActions()) return false;
    TEntCharacter* prisoner = cell ? cell->GetPrisoner() : nullptr;
    if (!prisoner) return true;
    TVector3 door = CellPoint(cell, "pos_dummy_near_door");
    // The agent must stand within 0.01 units of the door point; anything further off queues the
    // walk again.
    if (GroundDistanceSquared(agent->GetPosition(), door) > 0.01f * 0.01f) {
        // The prisoner comes to the door to meet the rescuer.
        if (!prisoner->FindActionOfType(kActionMoveNoChecks))
            prisoner->QueueActionFirst(new TCEntityActionMoveNoChecks(door, 0.0f), 0);
        agent->QueueActionFirst(new TCEntityActionMoveNoChecks(door, 0.0f), 0);
        agent->QueueActionNext(new TCEntityActionTurnToFace(agent->GetPosition()), 0);
        return false;
    }
    if (!mPickedLock) {
        agent->QueueAction(new TCEntityActionAnim(TResource::StrToID("PickLock"), 0), 1);
        if (cell->GetDescription()->GetDescriptionID() != TEntHoldingCell::kShockingCellDescription)
            prisoner->QueueActionFirst(new TCEntityActionAnim(TResource::StrToID("BeingRescued"), 0), 0);
        // Set when the animation is queued, not when it ends. The HasActions test above holds back
        // the release until the animation has played.
        mPickedLock = true;
        return false;
    }
    cell->ReleasePrisoner(true, false);
    TGridTile* own = WorldToTile(agent->GetPosition());
    // Starts two octants round from the facing, so the agent first tries to step sideways, then
    // goes on round all eight neighbours. Facing octant 7 gives first = 9, and the tiles are tried
    // in the order 1, 2, 3, 4, 5, 6, 7, 0.
    int first = agent->GetFacingOctant() + 2;
    for (int i = 0; own && i < 8; ++i) {
        TGridTile* next = GetWorldGrid().GetNeighbourTile(own, (first + i) % 8);
        if (next && !next->IsSolid()) {
            agent->QueueAction(new TCEntityActionMoveTo(next->mCentre, 5.0f), 0);
            break;
        }
    }
    return false;
}

// Restoring the flag lets a game saved after the lock was picked go straight on to the release.
TError TAgentActionFreePrisoner::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Cell", "PickedLock");
        if (key < 0) return kErrOk;
        if (key == 0)
            mCell.LoadID();
        else
            mPickedLock = ReadRecordBool();
    }
}

TError TAgentActionFreePrisoner::Save(TAsciiOutFilter& out) {
    mCell.Save(out, "Cell");
    out.SPrintf("PickedLock=%s\n", mPickedLock ? "true" : "false");
    return kErrOk;
}
