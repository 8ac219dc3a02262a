/*
 * Gives an agent its fighting and fleeing choices: hunting a minion, answering an attacker and
 * getting away from something about to blow up or burning. Evaluate picks the opponent or danger
 * and scores it, Start passes it to the agent as a target or turns it into a run, and IsFinished
 * watches the agent and the world to decide when to stop. The hunt can outlive its first victim,
 * as IsFinished asks the group for another. The flight depends on the danger and its range being
 * set together by Evaluate, since Start and IsFinished measure against both.
 */
#include "DravexGame/AI/Agent/AgentActionsCombat.h"

#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntProjectile.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

namespace {

constexpr uint32_t kRunFlag = kMoveHighPriorityCommand;
constexpr int32_t kKeepNoItem = 23;

} // namespace

// Looks through the inventory, so a weapon that is carried but not drawn counts as well.
bool IsAgentArmed(TEntAgent* agent) { return agent->FindInventoryItem(ItemWeapon) != nullptr; }

// --- Kill a minion ---

float TAgentActionKillMinion::ScoreForValue(float value) {
    // Maps a target value to a score of at most 1.0: 8 gives 0.4, and 20 or more gives 1.0. Zero
    // or less becomes 0.1 and so 0.005, because a score of 0 would mean that no kill is possible
    // although a victim was chosen.
    if (value > 20.0f) value = 20.0f;
    if (value <= 0.0f) value = 0.1f;
    return value * 0.05f;
}

float TAgentActionKillMinion::Evaluate(TEntAgent* agent) {
    mVictim.Clear();
    TEntAgentGroup* group = agent->GetGroup();
    if (!group || !IsAgentArmed(agent)) return 0.0f;
    float value = 0.0f;
    TEntCharacter* victim = group->ChooseTarget(agent, &value);
    if (!victim) return 0.0f;
    mVictim.Set(victim);
    // An agent under attack scores in full, whatever its victim is worth.
    return agent->GetAttackingForce() != 0.0f ? 1.0f : ScoreForValue(value);
}

void TAgentActionKillMinion::Start(TEntAgent* agent) {
    agent->PutAwayHeldItems(false, false, ItemWeapon);
    agent->ReleaseQuadReservation();
    agent->SetTarget(mVictim.As<TEntCharacter>());
    agent->SetMovementFlags(kRunFlag);
}

// Keeps going while the target is conscious, the agent is engaged and the group's memory has the
// target in sight. Otherwise the group is asked for a new target, and the action ends only when it
// has none to offer.
bool TAgentActionKillMinion::IsFinished(TEntAgent* agent) {
    TEntCharacter* target = agent->GetTarget();
    TAgentMemory* memory = agent->GetGroupMemory();
    AgentCharacterMemoryEntry* entry = target && memory ? memory->FindCharacterEntry(target) : nullptr;
    if (target && !agent->IsCombatIdle() && target->IsConscious() && entry && entry->mInSight) return false;
    // Kept only to compare addresses and not to be read through, as Clear may give up the last
    // reference. It stops the victim just dropped from being targeted again in this poll; on the
    // next one mVictim is already empty, so the same character may be taken up again.
    TEntity* cleared = mVictim.Get();
    mVictim.Clear();
    float value = 0.0f;
    TEntCharacter* next = agent->GetGroup() ? agent->GetGroup()->ChooseTarget(agent, &value) : nullptr;
    if (!next) return true;
    if (next->IsConscious() && next != cleared) agent->SetTarget(next);
    return false;
}

void TAgentActionKillMinion::Finish(TEntAgent* agent) {
    agent->SetTarget(nullptr);
    agent->ClearMovementFlags(kRunFlag);
}

void TAgentActionKillMinion::Abort(TEntAgent* agent) {
    agent->ClearMovementFlags(kRunFlag);
    Finish(agent);
}

void TAgentActionKillMinion::GetTargetPosition(TVector3& out, TEntAgent* agent) {
    out = mVictim ? mVictim.Get()->GetPosition() : agent->GetPosition();
}

TError TAgentActionKillMinion::Load(TAsciiInFilter& filter) { return mVictim.LoadKey(filter, "Victim"); }

TError TAgentActionKillMinion::Save(TAsciiOutFilter& out) { return mVictim.SaveKey(out, "Victim"); }

// --- Defend yourself ---

float TAgentActionDefendYourself::Evaluate(TEntAgent* agent) {
    // Leaves an armed agent on the move to its other actions. A standing agent with an attacker
    // scores 1.0, armed or not.
    mVictim.Clear();
    TEntAgentGroup* group = agent->GetGroup();
    bool moving = combat::IsMoving(agent);
    if (!group || (moving && IsAgentArmed(agent))) return 0.0f;
    float value = 0.0f;
    TEntCharacter* attacker = group->FindAttackerTarget(agent, &value);
    if (!attacker) return 0.0f;
    mVictim.Set(attacker);
    if (!moving) return 1.0f;
    float maximum = agent->GetMaxScale(0);
    // Reached only by an unarmed agent on the move, which grows bolder with health and with the
    // attacker's value. Health 50 of 100 and a value of 10 give 0.5 * 10 * 0.05 = 0.25. A maximum
    // of 0 counts as no health, which avoids the division.
    float health = maximum > 0.0f ? agent->GetScale(0) / maximum : 0.0f;
    return health * std::min(value, 20.0f) * 0.05f;
}

void TAgentActionDefendYourself::Start(TEntAgent* agent) {
    auto* attacker = mVictim.As<TEntCharacter>();
    agent->PutAwayHeldItems(false, false, ItemWeapon);
    agent->SetMovementFlags(kRunFlag);
    if (!attacker) return;
    // An armed agent fights through its target; an unarmed one has no target set and runs at the
    // attacker's present position instead.
    if (IsAgentArmed(agent))
        agent->SetTarget(attacker);
    else
        agent->QueueMoveWithFlag(attacker->GetPosition(), kRunFlag, 20.0f);
}

// Unarmed, the run is all there is, so an empty queue ends it. Armed, the defence lasts while the
// attacker is able to fight, has this agent in view from its own position and is in its attack
// phase.
bool TAgentActionDefendYourself::IsFinished(TEntAgent* agent) {
    if (!IsAgentArmed(agent)) return !agent->HasActions();
    TEntCharacter* target = agent->GetTarget();
    return !(target && !target->IsIncapacitated() && GetWorldGrid().CanSeeEntity(target->GetPosition(), agent) &&
             target->IsInAttackPhase());
}

void TAgentActionDefendYourself::Finish(TEntAgent* agent) {
    agent->ClearMovementFlags(kRunFlag);
    mVictim.Clear();
    agent->SetTarget(nullptr);
}

TError TAgentActionDefendYourself::Load(TAsciiInFilter& filter) { return mVictim.LoadKey(filter, "Victim"); }

TError TAgentActionDefendYourself::Save(TAsciiOutFilter& out) { return mVictim.SaveKey(out, "Victim"); }

// --- Escape a room ---

float TAgentActionEscapeRoom::ScoreForDanger(float danger, float health) { return danger / std::max(health, danger); }

// Weighs two kinds of danger within the agent's surroundings: badly damaged burning objects,
// counted as 10 damage over 7.5 units, and damaged projectiles with their own damage and radius.
// Agents outside a room are not concerned.
float TAgentActionEscapeRoom::Evaluate(TEntAgent* agent) {
    mDangerObject.Clear();
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!own || !own->mRoom) return 0.0f;
    const TVector3& position = agent->GetPosition();
    float best = 0.0f;
    TEntity* danger = nullptr;
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(position, 20.0f, ET_Object, found);
    for (TEntity* entity : found) {
        auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
        if (!block || !block->IsBurning() || block->GetScale(0) >= 20.0f) continue;
        if (GroundDistanceSquared(block->GetPosition(), position) > 7.5f * 7.5f) continue;
        best = 10.0f;
        mDangerRange = 7.5f;
        danger = block;
    }
    found.clear();
    GetWorldGrid().FindEntitiesInRadius(position, 20.0f, ET_Projectile, found);
    for (TEntity* entity : found) {
        auto* projectile = dynamic_cast<TEntProjectile*>(entity);
        const TEntProjectileDescription* description = projectile ? projectile->GetProjectileDescription() : nullptr;
        if (!description || projectile->IsCarried()) continue;
        float health = projectile->GetScale(0);
        if (health <= 0.0f || health >= 20.0f) continue;
        float radius = description->mRadiusDamage;
        if (GroundDistanceSquared(projectile->GetPosition(), position) > radius * radius) continue;
        // Only a stronger danger replaces the current one, so a projectile must do more than 10
        // damage to outrank a burning object.
        if (description->mDamage <= best) continue;
        best = description->mDamage;
        mDangerRange = radius;
        danger = projectile;
    }
    if (!danger) return 0.0f;
    mDangerObject.Set(danger);
    // Damage that matches or exceeds the agent's health scores 1.0; 10 damage against 40 health
    // scores 0.25. The damage is above 0 here, so the division in ScoreForDanger is sound.
    return ScoreForDanger(best, agent->GetScale(0));
}

void TAgentActionEscapeRoom::Start(TEntAgent* agent) {
    agent->SetMovementFlags(kRunFlag);
    TEntity* danger = mDangerObject.Get();
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!danger || !own || !own->mArea) return;
    // The nearest reachable tile of the area well clear of the danger.
    float clear = (mDangerRange + 5.0f) * (mDangerRange + 5.0f);
    TGridTile* flee = nullptr;
    float nearest = 0.0f;
    for (TGridTile* tile : own->mArea->mTiles) {
        if (tile->IsSolid() || !tile->HasFreeQuad() || !agent->CanReach(tile->mCentre)) continue;
        float distance = GroundDistanceSquared(tile->mCentre, danger->GetPosition());
        // Both sides are squared: a danger range of 7.5 needs more than 12.5 units, which is
        // 156.25.
        if (distance <= clear) continue;
        float fromAgent = GroundDistanceSquared(tile->mCentre, agent->GetPosition());
        if (!flee || fromAgent < nearest) flee = tile, nearest = fromAgent;
    }
    // With no suitable tile flee is null and no walk is queued.
    QueueMoveToFreeQuad(agent, flee);
}

// The order of the tests matters: a danger that is gone, put out or being dealt with ends the
// flight before the agent's own progress is looked at.
bool TAgentActionEscapeRoom::IsFinished(TEntAgent* agent) {
    auto* danger = dynamic_cast<TEntBuildingBlock*>(mDangerObject.Get());
    if (!danger || !danger->IsActive()) return true;
    bool isObject = danger->IsKindOf(ET_Object); // a trap, a camera or any other object kind
    if (isObject && !danger->IsBurning()) return true;
    float distance = GroundDistanceSquared(agent->GetPosition(), danger->GetPosition());
    bool within = distance <= mDangerRange * mDangerRange;
    if (!agent->GetAttackers().empty() && !within) return true;
    // Someone already handles the danger (puts the fire out, for one).
    auto* object = dynamic_cast<TEntObject*>(danger);
    if (object && object->IsInUse()) return true;
    // The danger is at its last: an agent still running inside the range runs on, any other stops
    // and plays the reaction. This branch does not end the action, which waits for one of the
    // tests above.
    if (danger->GetScale(0) < 1.0f) {
        if (agent->HasActions() && within) return false;
        // Polls repeat while the animation plays, and without this test each would clear the queue
        // and start it again.
        if (!agent->FindActionOfType(kActionAnim)) {
            agent->ClearActions(0);
            agent->PutAwayHeldItems(false, false, kKeepNoItem);
            agent->QueueAction(new TCEntityActionAnim(TResource::StrToID("react_to_dynamite"), 0), 1);
        }
        return false;
    }
    return !agent->HasActions();
}

void TAgentActionEscapeRoom::Finish(TEntAgent* agent) {
    // Gives back the quad that QueueMoveToFreeQuad reserved in Start, so other agents can use it.
    agent->ReleaseQuadReservation();
    mDangerObject.Clear();
    agent->ClearMovementFlags(kRunFlag);
}

// The range has to be stored with the danger because only Evaluate works it out, and a resumed
// flight goes on without a new evaluation.
TError TAgentActionEscapeRoom::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 2, "DangerObject", "DangerRange");
        if (key < 0) return kErrOk;
        if (key == 0)
            mDangerObject.LoadID();
        else
            ReadKeywordFloat(mDangerRange);
    }
}

TError TAgentActionEscapeRoom::Save(TAsciiOutFilter& out) {
    mDangerObject.Save(out, "DangerObject");
    out.SPrintf("DangerRange=%s\n", ExactFloatText(mDangerRange).text);
    return kErrOk;
}
