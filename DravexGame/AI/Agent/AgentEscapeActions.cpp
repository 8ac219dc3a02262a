/*
 * Scores and carries out the ways an agent flees or reacts to being stuck. The escape to a spawn
 * point is a small state machine that runs inside IsFinished: it decides on a route, walks or
 * crawls, and then waits or passes through a depot. Its chosen spawn is stored by Evaluate and
 * used by the later steps. The remaining actions mostly queue one movement or panic action in
 * Start and leave the rest to the agent's queue.
 */
#include "DravexGame/AI/Agent/AgentEscapeActions.h"

#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cstring>

namespace {

constexpr uint32_t kMoveFlagScripted = 16;
constexpr uint32_t kMoveFlagPanicking = 0x40;
// The agent flag of a super agent that crawls out of the base.
constexpr uint32_t kAgentCrawlsOut = 0x1000;
// Serves both as the search range for a free tile and as the last argument of the queued move, so
// a change affects both.
constexpr float kPanicRadius = 10.0f;

// Compares ground distance only, so a difference in height does not keep two points apart.
bool Near(const TVector3& a, const TVector3& b) { return TVector3::GetDist2d(a, b) <= 0.01f; }

// Null when the position has no tile, or its tile belongs to no area.
TEntRoom* RoomOfAreaAt(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    return tile && tile->mArea ? tile->mArea->GetRoom() : nullptr;
}

} // namespace

// --- Escape to the spawn point ---

TEntSpawn* TAgentActionEscapeToSpawn::GetSpawn() const { return mSpawn.Get(); }

// A null spawn counts as unreachable, which TAgentActionLeaveIsland::Evaluate relies on when the
// group has none. The result depends on the agent's access level, so two agents at the same spot
// can differ.
bool TAgentActionEscapeToSpawn::CanReachSpawn(TEntAgent* agent, TEntSpawn* spawn) const {
    return spawn && GetWorldGrid().ArePositionsConnected(agent->GetPosition(), spawn->GetSpawnPosition(),
                                                         agent->GetAccessLevel());
}

bool TAgentActionEscapeToSpawn::IsCrawlCase(TEntAgent* agent, TEntSpawn* spawn) const {
    if (!spawn || !dynamic_cast<TEntSuperAgent*>(agent) || !(agent->GetAgentFlags() & kAgentCrawlsOut)) return false;
    // From a room of an indoor tile set to one of an outdoor set.
    TEntRoom* here = RoomOfAreaAt(agent->GetPosition());
    // Both ends need a room; if either has none, this is no crawl case and the ordinary connection
    // test applies.
    TEntRoom* there = RoomOfAreaAt(spawn->GetSpawnPosition());
    return here && there && !here->IsOutdoorTileSet() && there->IsOutdoorTileSet();
}

float TAgentActionEscapeToSpawn::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    TEntSpawn* spawn = group ? group->GetEscapeSpawn() : nullptr;
    // Stored even when the score turns out to be 0. Update does not evaluate the running action,
    // so its spawn is not replaced midway.
    mSpawn = spawn;
    if (!spawn) return 0.0f;
    // A crawling agent needs no connected path, so the test is waived for it.
    if (!IsCrawlCase(agent, spawn) && !CanReachSpawn(agent, spawn)) return 0.0f;
    TArrivalTransport* transport = spawn->GetTransport();
    bool waiting = transport && transport->IsWaitingForPassengers();
    // With neither a linked depot nor a transport already waiting, only the group's leader may set
    // out.
    if (!spawn->HasLinkedDepot() && !waiting && group->GetLeader() != agent) return 0.0f;
    float maximum = agent->GetMaxScale(kScaleHealth);
    // A maximum of 0 counts as no health left, which avoids the division and gives the full score
    // of 1.
    float fraction = maximum > 0.0f ? agent->GetScale(kScaleHealth) / maximum : 0.0f;
    float wounded = 1.0f - fraction;
    // The more wounded the agent, the higher the score: 30 of 100 health gives 0.7. Full health
    // gives 0.1 instead of 0, because Update discards an evaluation of 0.
    return wounded <= 0.0f ? 0.1f : wounded;
}

// Besides answering the question this advances the state machine by one step. It returns true only
// when the spawn is gone or can no longer be reached; arrival does not finish the action.
bool TAgentActionEscapeToSpawn::IsFinished(TEntAgent* agent) {
    TEntSpawn* spawn = GetSpawn();
    if (!spawn) return true;
    if (!IsCrawlCase(agent, spawn)) {
        TGridTile* tile = WorldToTile(agent->GetPosition());
        // A failed connection test does not count while the agent stands on a solid tile or off
        // the grid.
        if (tile && !tile->IsSolid() && !CanReachSpawn(agent, spawn)) return true;
        // Checked on each step, so a group that stops being relaxed during the escape is noticed
        // at the next one.
        if (agent->GetGroup() && agent->GetGroup()->GetGroupState() != kGroupRelaxed)
            agent->SetMovementFlags(kMoveFlagScripted);
    }
    switch (mState) {
    case StateDecide: Decide(agent, spawn); break;
    case StateWalking: Walking(agent, spawn); break;
    case StateCrawling:
        // An empty queue means the crawl is over or was dropped; Decide then looks at the new
        // position and picks the next leg.
        if (!agent->HasActions()) mState = StateDecide;
        break;
    case StateToDepot:
        // The way through the depot ends with the agent leaving the game. The second test keeps it
        // from being marked again.
        if (!agent->HasActions() && agent->IsInGame()) agent->MarkRemovedFromGame();
        break;
    default: break; // waiting: the transport takes the agent away
    }
    return false;
}

// Picks one of three legs from the agent's present position: crawl out, walk to the spawn, or go
// to the linked depot point when already inside a depot.
void TAgentActionEscapeToSpawn::Decide(TEntAgent* agent, TEntSpawn* spawn) {
    TVector3 spawnPosition = spawn->GetSpawnPosition();
    if (IsCrawlCase(agent, spawn)) {
        TGridTile* tile = WorldToTile(spawnPosition);
        // Any free tile of the spawn's area will do; the spawn position itself is the fallback.
        TGridTile* free = tile && tile->mArea ? tile->mArea->PickFreeTile(1) : nullptr;
        agent->PutAwayHeldItems(true, false, 23);
        agent->QueueAction(new TCEntityActionCrawlTo(agent, free ? free->mCentre : spawnPosition, 1), 0);
        mState = StateCrawling;
        return;
    }
    if (!GetWorldGrid().GetDepotAt(agent)) {
        agent->ClearActions(0);
        agent->QueueAction(new TCEntityActionMoveTo(spawnPosition, 2.0f), 0);
        mState = StateWalking;
        return;
    }
    TVector3 depotPoint = spawn->GetLinkedDepotPoint();
    // An agent already at the depot point needs no move. With nothing queued, the next step in
    // StateToDepot takes it out of the game.
    if (!Near(agent->GetPosition(), depotPoint)) {
        agent->ClearActions(0);
        spawn->AddWaitingCharacter(agent);
        if (!agent->FindActionOfType(kActionMoveToScriptedWaypoint))
            agent->QueueAction(new TCEntityActionMoveToScriptedWaypoint(depotPoint), 1);
    }
    mState = StateToDepot;
}

void TAgentActionEscapeToSpawn::Walking(TEntAgent* agent, TEntSpawn* spawn) {
    if (!Near(agent->GetPosition(), spawn->GetSpawnPosition())) {
        // The walk ended short of the spawn, so the route is chosen again from here.
        if (!agent->HasActions()) {
            mState = StateDecide;
        } else if (GetWorldGrid().GetDepotAt(agent) && !agent->IsMovingDirectly() && !agent->HasPath()) {
            agent->ClearActions(0);
            mState = StateDecide;
        }
        return;
    }
    // Waits for the queue to run out before joining the waiting list, although the position
    // already matches.
    if (agent->HasActions()) return;
    spawn->AddWaitingCharacter(agent);
    mState = StateWaiting;
    if (spawn->HasLinkedDepot()) {
        agent->QueueAction(new TCEntityActionMoveToScriptedWaypoint(spawn->GetLinkedDepotPoint()), 1);
        mState = StateToDepot;
    }
}

void TAgentActionEscapeToSpawn::Abort(TEntAgent* agent) {
    // An agent the transport has taken out of the game is boarding: its
    // behaviour stops, but it stays listed until the vehicle takes it. One
    // still in the game, waiting or on its way through the depot, is not
    // leaving any more and leaves the list, or the transport would take it
    // from whatever it does next.
    TEntSpawn* spawn = GetSpawn();
    if ((mState == StateWaiting || mState == StateToDepot) && spawn && agent->IsInGame())
        spawn->RemoveWaitingCharacter(agent);
    // Undoes the flag that IsFinished sets while the group is not relaxed.
    agent->ClearMovementFlags(kMoveFlagScripted);
}

TError TAgentActionEscapeToSpawn::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 3, "Spawn", "State", "CalledChopper");
        if (key < 0) break;
        // Only the ID is kept here. ResolveReferences later drops it if the entity is gone, and
        // IsFinished then ends the action.
        if (key == 0) mSpawn.SetID(ReadRecordUnsigned());
        if (key == 1) ReadKeywordInteger(mState);
        // Read but not written by Save. It sets the same field as "State", so the later of the two
        // lines wins.
        if (key == 2) mState = std::strcmp(RecordValueText(), "true") == 0 ? StateWaiting : StateDecide;
    }
    // A state outside the enum would match no case in IsFinished and leave the agent idle, so it
    // falls back to deciding anew.
    if (mState < StateDecide || mState > StateToDepot) {
        ReportKeywordError("State %d is not an escape state", mState);
        mState = StateDecide;
    }
    return 0;
}

TError TAgentActionEscapeToSpawn::Save(TAsciiOutFilter& out) {
    if (mSpawn.IsSet()) out << "Spawn=" << mSpawn.GetID() << "\n";
    out.SPrintf("State=%d\n", mState);
    return 0;
}

TError TAgentActionEscapeToSpawn::ResolveReferences() {
    mSpawn.DropIfGone();
    return 0;
}

// All or nothing, unlike the base class: health, transport and leadership play no part, and a
// crawl case gets no exemption from the path test. The steps after the start are inherited.
float TAgentActionLeaveIsland::Evaluate(TEntAgent* agent) {
    TEntSpawn* spawn = agent->GetGroup() ? agent->GetGroup()->GetEscapeSpawn() : nullptr;
    mSpawn = spawn;
    return CanReachSpawn(agent, spawn) ? 1.0f : 0.0f;
}

// --- Panic ---

float TAgentActionPanic::Evaluate(TEntAgent* agent) { return (agent->GetAgentFlags() & kAgentPanicked) ? 1.0f : 0.0f; }

void TAgentActionPanic::Start(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    TGridTile* free = GetWorldGrid().FindNearestFreeTile(agent->GetPosition(), agent->GetPosition(), int(kPanicRadius));
    // With no tile under the agent or no free tile in range nothing is queued.
    if (tile && free) agent->QueueMoveWithFlag(free->mCentre, kMoveFlagPanicking, kPanicRadius);
}

TString TAgentActionPanic::GetDisplayText(TEntAgent* agent) { return agent->GetPanicText(); }

// --- Impassable tiles ---

namespace {

// Doubles as the test for being stuck: null when the agent is not on a solid tile, or when no free
// one is found.
TGridTile* FreeTileNear(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    if (!tile || !tile->IsSolid()) return nullptr;
    const TVector3& at = agent->GetPosition();
    TGridTile* free = GetWorldGrid().FindNearestFreeTile(at, tile->mCentre, 0);
    // The wider search around the agent runs only if the first, with a range of 0, finds nothing.
    return free ? free : GetWorldGrid().FindNearestFreeTile(at, at, 2);
}

} // namespace

float TAgentActionEscapeImpassable::Evaluate(TEntAgent* agent) { return FreeTileNear(agent) ? 1.0f : 0.0f; }

void TAgentActionEscapeImpassable::Start(TEntAgent* agent) {
    // Evaluate keeps no tile, so the search is repeated here and may come back empty.
    if (TGridTile* free = FreeTileNear(agent))
        agent->QueueAction(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 0);
}

// --- Trapped tourists ---

namespace {

bool CanReachAnyDepot(TEntAgent* agent) {
    bool found = false;
    TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
        // ForEach visits every depot, but once one is found the short circuit spares the remaining
        // connection tests. With no depots the result is false.
        found = found ||
                (depot->IsActive() && GetWorldGrid().ArePositionsConnected(agent->GetPosition(), depot->GetPosition(),
                                                                           agent->GetAccessLevel()));
    });
    return found;
}

} // namespace

float TAgentActionTrapped::Evaluate(TEntAgent* agent) {
    return agent->IsTourist() && !CanReachAnyDepot(agent) ? 1.0f : 0.0f;
}

void TAgentActionTrapped::Start(TEntAgent* agent) {
    // The same flag makes TAgentActionPanic::Evaluate return 1, so that action competes from now
    // on as well.
    agent->SetAgentFlags(kAgentPanicked);
    agent->SetPanic(kPanicTrapped, 0);
    agent->QueueAction(new TCEntityActionPanicTrapped(), 0);
}

bool TAgentActionTrapped::IsFinished(TEntAgent* agent) {
    // Each call costs health equal to the frame step in seconds, so asking more often than once
    // per step would drain the agent faster.
    agent->AdjustAttribute(kScaleHealth, -GetGameTimer().GetFrameStepSeconds());
    return TAgentAction::IsFinished(agent);
}
