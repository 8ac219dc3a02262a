/*
 * Drives an agent up to a door that keeps it out and past it by waiting, trying the lock, breaking
 * or shooting. Evaluate picks the door and a stand tile, stores both through SetTarget and returns
 * a score, with 0 for nothing to do. Start then resets the machine, and IsFinished doubles as its
 * update: each call tests the end conditions, goes through a door found open, and runs one step of
 * RunState. The group's memory entry for the door carries interest, attempts and a rest timer from
 * one check to the next, so earlier checks affect later scores. Abort, which Finish also calls,
 * undoes the light and the static target.
 */
#include "DravexGame/AI/Agent/AgentActionsDoor.h"

#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/World/PathSearch.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>

namespace {

// Routes and connections are searched at this level instead of the agent's own, so that a path may
// lead through a door that refuses the agent.
constexpr int kDoorRouteAccessLevel = 2;
constexpr uint32_t kRunFlag = kMoveHighPriorityCommand;
constexpr float kBreakOpenSeconds = 20.0f;
constexpr float kGiveUpSeconds = 10.0f;
// Compared squared and on the ground plane in IsAt, so height plays no part in having arrived.
constexpr float kAtPosition = 0.01f;
// An agent this near lights the door up while it works at it.
constexpr float kHighlightDistance = 6.0f;

int32_t RandomBelow(int32_t n) { return PickGameRandomIndex(n); }

// The agent's first weapon that shoots from afar; a melee weapon cannot
// shoot a door down.
TEntItem* LongRangeWeaponOf(TEntAgent* agent) {
    for (TEntItem* item : agent->GetInventory())
        if (IsLongRangeWeapon(item)) return item;
    return nullptr;
}

void QueueAnim(TEntAgent* agent, const char* name, int32_t state = 0) {
    agent->QueueAction(new TCEntityActionAnim(TResource::StrToID(name), 0), state);
}

bool IsAt(TEntAgent* agent, const TVector3& point) {
    return GroundDistanceSquared(agent->GetPosition(), point) <= kAtPosition * kAtPosition;
}

// The result depends on where the agent stands now and may be null, which callers must test before
// they pass it to SetTarget.
TGridTile* StandTileFor(TEntDoor* door, TEntAgent* agent) {
    return GetAccessTileNear(door, agent->GetPosition(), agent->GetAccessLevel());
}

} // namespace

TAgentActionCheckBehindDoor::TAgentActionCheckBehindDoor() : mDoor(ET_Door) {}

TEntDoor* TAgentActionCheckBehindDoor::GetDoor() const { return mDoor.As<TEntDoor>(); }

// Starts from the agency's heat, or 10 without an agency, takes off the camouflage and adds the
// bonus of the first matching purpose; a group with several purposes gets just one bonus. No
// agency, camouflage 30 and a retrieve purpose give 10 - 30 + 60 = 40. The floor is 10, and there
// is no ceiling.
int32_t TAgentActionCheckBehindDoor::GetNoticeChance(TEntAgent* agent, int32_t camouflage) {
    TEntAgentGroup* group = agent->GetGroup();
    TEntLawAgency* agency = group ? AsLawAgency(group->GetAgency()) : nullptr;
    int32_t chance = agency ? agency->GetHeat() : 10;
    chance -= camouflage;
    if (group && group->HasPurpose(kPurposeRetrieve))
        chance += 60;
    else if (group && group->HasPurpose(kPurposeInvestigate))
        chance += 40;
    else if (group && group->HasPurpose(kPurposeSabotage))
        chance += 20;
    return std::max(chance, 10);
}

// The fraction of smarts is cut off before the subtraction: 62.7 against 40 gives 22, while 30
// against 50 gives the floor of 5, so a tough door still yields now and then.
int32_t TAgentActionCheckBehindDoor::GetBreakThroughChance(float smarts, int32_t resistance) {
    return std::max(int32_t(smarts) - resistance, 5);
}

// Three attempts give 7 / 10 * 200 = 140. From ten attempts on the product is 0 and becomes 0.01,
// which keeps a worn-out door just above the 0 that means no door at all.
float TAgentActionCheckBehindDoor::ScoreForAttempts(uint32_t attempts) {
    if (attempts == 0) return 200.0f;
    float score = float(10 - std::min<uint32_t>(attempts, 10)) / 10.0f * 200.0f;
    return score == 0.0f ? 0.01f : score;
}

// Needs a stand tile that is not null. The tile's centre is a first choice, which Start swaps for
// a reserved quad when it can get one.
void TAgentActionCheckBehindDoor::SetTarget(TEntDoor* door, TGridTile* stand) {
    mDoor.Set(door);
    mStandPos = stand->mCentre;
}

// Returns null without a search when either end has no area. When a door is returned, the stand
// tile has been set too; when null is returned, the stand tile must not be relied on.
TEntDoor* TAgentActionCheckBehindDoor::FindBlockingDoor(TEntAgent* agent, TGridArea* goal, TGridTile** stand) const {
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!own || !own->mArea || !goal) return nullptr;
    std::vector<TTimedArea*> route;
    GetWorldGrid().FindAreaRoute(own->mArea, goal, route, false, false, false, kDoorRouteAccessLevel);
    TEntDoor* found = nullptr;
    bool examined = false;
    // The route runs from the goal back to the agent.
    for (TTimedArea* step : route) {
        for (TGridTile* tile : step->mArea->mTiles) {
            // Once one refusing door has been examined the rest are passed over, even if that door
            // had no stand tile, so the search can end with no door although others lie on the
            // route.
            if (examined || !(tile->mFlags & TileFlagFinishedDoor)) continue;
            auto* door = static_cast<TEntDoor*>(tile->GetOccupantOfType(ET_Door));
            // A door whose level is not above the agent's lets it through and is no obstacle.
            if (!door || door->GetEffectiveAccessLevel() <= agent->GetAccessLevel()) continue;
            examined = true;
            *stand = StandTileFor(door, agent);
            if (*stand) found = door;
        }
    }
    // The search hands over its route steps, so they are freed here, and this must come after the
    // last use of the route.
    for (TTimedArea* step : route) delete step;
    return found;
}

// Looks among the remembered rooms, except the agent's own, for the most interesting areas that it
// cannot reach but that connect at the door route level. One of them is drawn at random and the
// door in its way becomes the target. The score is the attempts score over 200, so an untried door
// gives 1.0 and one tried three times 0.7.
float TAgentActionCheckBehindDoor::Evaluate(TEntAgent* agent) {
    TAgentMemory* memory = agent->GetGroupMemory();
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (!memory || !own || !own->mArea) return 0.0f;
    TWorldLayout& grid = GetWorldGrid();
    const float modifiers[3] = {agent->GetModifier(0), agent->GetModifier(1), agent->GetModifier(2)};
    float best = -FLT_MAX;
    std::vector<TGridArea*> list;
    for (const auto& entry : memory->GetRoomEntries()) {
        if (!entry->mRoom || entry->mRoom == own->mRoom) continue;
        float interest = entry->GetRoomInterest(modifiers);
        // Equal interest is let through on purpose, so that ties gather in the list. With 5, 8 and
        // 8 the first 8 clears the list and the second joins it.
        if (interest < best) continue;
        for (TGridArea* area : entry->mRoom->GetSubRooms()) {
            if (agent->CanReach(area->GetCentre())) continue;
            if (!grid.ArePositionsConnected(agent->GetPosition(), area->GetCentre(), kDoorRouteAccessLevel)) continue;
            if (interest > best) list.clear();
            // Raised only once an area has passed both path tests, so a fascinating room without a
            // usable area does not shut out lesser ones.
            best = interest;
            list.push_back(area);
        }
    }
    TGridArea* goal = PickRandom(list);
    if (!goal) return 0.0f;
    TGridTile* stand = nullptr;
    TEntDoor* door = FindBlockingDoor(agent, goal, &stand);
    AgentObjectEntry* entry = door ? memory->FindObjectEntry(door) : nullptr;
    // A door the group does not remember is not chosen, nor is one whose rest timer, set on giving
    // up or on going through, is still running.
    if (!entry || entry->mWaitTimer > 0.0f) return 0.0f;
    SetTarget(door, stand);
    return ScoreForAttempts(entry->mNumberOfAttempts) / 200.0f;
}

// Considers the group's remembered doors at any distance, leaving out resting ones, those of level
// 0 or below and those without a stand tile. Neither attempts nor the agent's own level count
// here, and the score is a plain random fraction.
float TAgentActionCheckBehindRandomDoor::Evaluate(TEntAgent* agent) {
    TAgentMemory* memory = agent->GetGroupMemory();
    if (!memory) return 0.0f;
    std::vector<AgentObjectEntry*> entries;
    memory->FindObjectsInRadius(agent->GetPosition(), entries, ET_Door, nullptr, FLT_MAX);
    std::vector<AgentObjectEntry*> candidates;
    for (AgentObjectEntry* entry : entries) {
        auto* door = static_cast<TEntDoor*>(entry->mObject);
        if (entry->mWaitTimer > 0.0f || !door || door->GetEffectiveAccessLevel() <= 0) continue;
        if (StandTileFor(door, agent)) candidates.push_back(entry);
    }
    AgentObjectEntry* picked = PickRandom(candidates);
    if (!picked) return 0.0f;
    auto* door = static_cast<TEntDoor*>(picked->mObject);
    SetTarget(door, StandTileFor(door, agent));
    return GameRandomFraction();
}

// Applies only while the group has an escape spawn that the agent cannot reach. The score is a
// flat 1.0, and neither past attempts nor the rest timer is looked at, so a door just given up can
// be chosen again at once.
float TAgentActionCheckBehindDoorEscape::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    TEntSpawn* spawn = group ? group->GetEscapeSpawn() : nullptr;
    if (!spawn || agent->CanReach(spawn->GetPosition())) return 0.0f;
    TGridTile* goal = WorldToTile(spawn->GetPosition());
    TGridTile* stand = nullptr;
    TEntDoor* door = FindBlockingDoor(agent, goal ? goal->mArea : nullptr, &stand);
    if (!door) return 0.0f;
    SetTarget(door, stand);
    return 1.0f;
}

// A quad is reserved so that the agent has its own place on the tile. If none can be had, the
// position set by SetTarget stays.
void TAgentActionCheckBehindDoor::Start(TEntAgent* agent) {
    mDoorState = kWalk;
    mWaitTimer = 0.0f;
    TVector3 quad;
    if (agent->ReserveQuadInTile(WorldToTile(mStandPos), quad)) mStandPos = quad;
}

// The run flag is set after the shared start, and the matching Abort takes it off again.
void TAgentActionCheckBehindDoorEscape::Start(TEntAgent* agent) {
    TAgentActionCheckBehindDoor::Start(agent);
    TEntAgentGroup* group = agent->GetGroup();
    if (group && group->GetGroupState() != kGroupRelaxed) agent->SetMovementFlags(kRunFlag);
}

// The light must be put out before the reference is cleared, since the door cannot be found
// afterwards. The static target is dropped because the shooting state may have set it.
void TAgentActionCheckBehindDoor::Abort(TEntAgent* agent) {
    if (TEntDoor* door = GetDoor()) door->FlashLight(0);
    mDoor.Clear();
    agent->SetStaticTarget(nullptr);
}

// Finish calls Abort virtually, so the run flag is also cleared when the check ends normally.
void TAgentActionCheckBehindDoorEscape::Abort(TEntAgent* agent) {
    TAgentActionCheckBehindDoor::Abort(agent);
    agent->ClearMovementFlags(kRunFlag);
}

void TAgentActionCheckBehindDoor::GetTargetPosition(TVector3& out, TEntAgent* agent) {
    out = mDoor ? mDoor.Get()->GetPosition() : agent->GetPosition();
}

// Steps from the agent's tile along its facing, passing over tiles the door occupies, to the first
// open tile, at most 8 steps on. It relies on the turn towards the door queued in kWalk. A solid
// tile or the map's edge ends the search with false, and the state is then left as it was.
bool TAgentActionCheckBehindDoor::GoThroughOpenDoor(TEntAgent* agent, TEntDoor* door, AgentObjectEntry* entry) {
    entry->mInterested = true;
    TGridTile* tile = WorldToTile(agent->GetPosition());
    int direction = agent->GetFacingOctant();
    TGridTile* beyond = nullptr;
    for (int steps = 0; tile && steps < 8 && !beyond; ++steps) {
        tile = combat::TileInDirection(tile, direction);
        if (!tile) break;
        if (tile->GetOccupantOfType(ET_Door) == door) continue;
        if (tile->IsSolid()) break;
        beyond = tile;
    }
    if (!beyond) return false;
    // A door that outranks the agent is disabled for a while before the move is queued.
    if (agent->GetAccessLevel() < door->GetEffectiveAccessLevel()) door->DisableFor(kBreakOpenSeconds);
    agent->ClearActions(0);
    // The run flag is switched on, and off again after the move, only if the agent was not already
    // running; otherwise the last action would take away a flag that someone else had set.
    bool setRun = (agent->GetMovementFlags() & kRunFlag) == 0;
    if (setRun) agent->QueueAction(new TCEntityActionSetMoveFlag(kRunFlag, true), 0);
    // The move skips the usual checks, so the tile search above is what keeps its end point off
    // solid ground.
    agent->QueueAction(new TCEntityActionMoveNoChecks(beyond->mCentre, 0.0f), 1);
    if (setRun) agent->QueueAction(new TCEntityActionSetMoveFlag(kRunFlag, false), 2);
    entry->mWaitTimer = kGiveUpSeconds;
    mDoorState = kDone;
    return true;
}

// Ends early when the door is gone or inactive, the group has no memory, the stand position can no
// longer be reached, or the door no longer outranks the agent. Otherwise it advances the check and
// reports the end only in kDone with the action queue empty, so that the last queued move or
// animation can play out.
bool TAgentActionCheckBehindDoor::IsFinished(TEntAgent* agent) {
    TEntDoor* door = GetDoor();
    TAgentMemory* memory = agent->GetGroupMemory();
    if (!door || !door->IsActive() || !memory) return true;
    if (TVector3::GetDist(agent->GetPosition(), door->GetPosition()) <= kHighlightDistance) door->FlashLight(1);
    if (!agent->CanReach(mStandPos)) return true;
    AgentObjectEntry* entry = memory->FindObjectEntry(door);
    if (!entry) entry = memory->AddObject(door);
    if (!entry || agent->GetAccessLevel() >= door->GetEnforcedAccessLevel()) return true;
    // The test for kDone stops the passage from being queued again on the updates that follow
    // while the agent is still walking through.
    if ((door->IsOpen() || door->IsOpening()) && IsAt(agent, mStandPos) && mDoorState != kDone)
        GoThroughOpenDoor(agent, door, entry);
    RunState(agent, door, entry);
    return mDoorState == kDone && !agent->HasActions();
}

// Handles one state per call. A change of state takes effect on the next update, while queued
// actions play on in between, so states that must not pile up actions test HasActions first.
void TAgentActionCheckBehindDoor::RunState(TEntAgent* agent, TEntDoor* door, AgentObjectEntry* entry) {
    switch (mDoorState) {
    case kWalk: {
        agent->QueueAction(new TCEntityActionMoveTo(mStandPos, 0.0f), 0);
        TVector3 facing;
        door->GetOrientation().GetUnitYRotVector(facing);
        TVector3 away = mStandPos - door->GetPosition();
        // The sign of the dot product tells on which side of the door the stand position lies, and
        // the agent turns to a point one unit from there towards the door. With the door at (5,5)
        // facing (0,1) and the stand at (5,4), the product is -1 and the agent faces (5,5).
        bool facesAway = away.x * facing.x + away.y * facing.y < 0.0f;
        agent->QueueAction(new TCEntityActionTurnToFace(facesAway ? mStandPos + facing : mStandPos - facing), 0);
        mDoorState = kArriving;
        break;
    }
    // Being in place counts even with actions still queued. If the actions run out short of the
    // stand position, the walk is queued afresh.
    case kArriving:
        if (IsAt(agent, mStandPos))
            mDoorState = kNotice;
        else if (!agent->HasActions())
            mDoorState = kWalk;
        break;
    case kNotice: {
        const TEntDoorDescription* description = door->GetDoorDescription();
        int32_t camouflage = description ? description->mCamouflage : 0;
        if (!entry->mInterested) {
            // A door without camouflage is noticed without a roll. Interest stays in the memory
            // entry, so later checks of this door skip the roll as well.
            if (camouflage < 1 || RandomBelow(100) <= GetNoticeChance(agent, camouflage)) {
                entry->mInterested = true;
            } else {
                mDoorState = kGiveUp;
                return;
            }
        }
        // Counted on each pass, also when kWait leads back here, so one long check can lower the
        // door's score by several steps. A door that was not noticed is not counted.
        ++entry->mNumberOfAttempts;
        TEntAgentGroup* group = agent->GetGroup();
        if (RandomBelow(10) == 0) {
            mDoorState = kWait;
            mWaitTimer = 5.0f;
        } else if (group && group->LeaderMeetsThreshold(door, kPurposeAssault) && LongRangeWeaponOf(agent)) {
            agent->SetStaticTarget(door);
            mDoorState = kShoot;
        } else {
            mDoorState = kTryLock;
        }
        break;
    }
    // The roll is made before the animations play, and its outcome waits in the new state. On a
    // failure the agent's scale 3 is the percent chance to stay and try again: at 30 it gives up
    // on 70 rolls in 100, and at 0 or below it gives up at once.
    case kTryLock: {
        if (agent->HasActions()) break;
        // The door has stopped keeping anyone out, so the agent just walks to it and the check is
        // over.
        if (door->GetEffectiveAccessLevel() < 1) {
            agent->QueueAction(new TCEntityActionMoveTo(door->GetPosition(), 0.0f), 0);
            mDoorState = kDone;
            break;
        }
        bool success = RandomBelow(100) < GetBreakThroughChance(agent->GetScale(2), door->GetResistance());
        static const char* const kIdle[] = {"look_around", "loitering1", "loitering2"};
        QueueAnim(agent, kIdle[RandomBelow(3)]);
        QueueAnim(agent, "breakdoor1");
        if (success)
            mDoorState = kBreak;
        else if (RandomBelow(100) >= std::max(int32_t(agent->GetScale(3)), 0))
            mDoorState = kGiveUp;
        break;
    }
    case kWait: {
        static const char* const kLoiter[] = {"loitering1", "loitering2"};
        // The machine is stepped when the behaviour updates, about once a
        // second, not every frame: the wait runs on the game time between
        // the updates, which the agent's saved behaviour timer keeps.
        mWaitTimer -= agent->GetBehaviourStepSeconds();
        if (mWaitTimer <= 0.0f)
            mDoorState = kNotice;
        else if (!agent->HasActions())
            QueueAnim(agent, kLoiter[RandomBelow(2)]);
        break;
    }
    case kShoot:
        if (agent->HasActions()) break;
        if (agent->GetCombatState() != kCombatAttacking) {
            TEntItem* weapon = LongRangeWeaponOf(agent);
            // Its rifle gone (a check loaded so, or the rifle dropped), the
            // agent tries the lock instead of drawing nothing to shoot with.
            if (!weapon) {
                agent->SetStaticTarget(nullptr);
                mDoorState = kTryLock;
                break;
            }
            // The held weapon is put away before the rifle is set. The attack starts on a later
            // update, once these actions have run and the combat state has changed.
            if (agent->GetCurrentWeapon()) agent->PutAwayHeldItems(false, false, 23);
            agent->QueueAction(new TCEntityActionSetWeapon(weapon), 0);
            agent->QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
        } else if (door->IsActive()) {
            agent->AttackStaticTarget();
        }
        if (!door->IsActive()) mDoorState = kDone;
        break;
    case kBreak:
        QueueAnim(agent, "breakdoor1");
        agent->QueueAction(new TCEntityActionDamageEntity(door, 2, 0.0f), 0);
        mDoorState = kDone;
        break;
    case kGiveUp:
        QueueAnim(agent, "confused");
        // Between 10 and 30 seconds of rest; a fraction of 0.5 gives 20. Evaluate passes over the
        // door until the time has run out.
        entry->mWaitTimer = 10.0f + 20.0f * GameRandomFraction();
        mDoorState = kDone;
        break;
    default: break;
    }
}

TError TAgentActionCheckBehindDoor::Load(TAsciiInFilter& filter) {
    for (;;) {
        // The order of the names fixes the key numbers tested below. DoorType is matched but sets
        // nothing, and Save does not write it.
        int key = MatchKeyword(&filter, 5, "DoorState", "StandPos", "WaitTimer", "Door", "DoorType");
        if (key < 0) return kErrOk;
        if (key == 0) ReadKeywordInteger(mDoorState);
        if (key == 1) ReadActionPosition(mStandPos);
        if (key == 2) ReadKeywordFloat(mWaitTimer);
        // Only the ID is read here; ResolveReferences turns it into the door later.
        if (key == 3) mDoor.LoadID();
    }
}

TError TAgentActionCheckBehindDoor::Save(TAsciiOutFilter& out) {
    out.SPrintf("DoorState=%d\n", int(mDoorState));
    WriteActionPosition(out, "StandPos", mStandPos);
    out.SPrintf("WaitTimer=%s\n", ExactFloatText(mWaitTimer).text);
    mDoor.Save(out, "Door");
    return kErrOk;
}
