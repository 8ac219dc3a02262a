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
constexpr float kPanicRadius = 10.0f;

bool Near(const TVector3& a, const TVector3& b) { return TVector3::GetDist2d(a, b) <= 0.01f; }

TEntRoom* RoomOfAreaAt(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    return tile && tile->mArea ? tile->mArea->GetRoom() : nullptr;
}

} // namespace

// --- Escape to the spawn point ---

bool TAgentActionEscapeToSpawn::CanReachSpawn(TEntAgent* agent) const {
    return mSpawn && GetWorldGrid().ArePositionsConnected(agent->GetPosition(), mSpawn->GetSpawnPosition(),
                                                          agent->GetAccessLevel());
}

bool TAgentActionEscapeToSpawn::IsCrawlCase(TEntAgent* agent) const {
    if (!mSpawn || !dynamic_cast<TEntSuperAgent*>(agent) || !(agent->GetAgentFlags() & kAgentCrawlsOut)) return false;
    // From a room of an indoor tile set to one of an outdoor set.
    TEntRoom* here = RoomOfAreaAt(agent->GetPosition());
    TEntRoom* there = RoomOfAreaAt(mSpawn->GetSpawnPosition());
    return here && there && !here->IsOutdoorTileSet() && there->IsOutdoorTileSet();
}

float TAgentActionEscapeToSpawn::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    mSpawn = group ? group->GetEscapeSpawn() : nullptr;
    if (!mSpawn) return 0.0f;
    if (!IsCrawlCase(agent) && !CanReachSpawn(agent)) return 0.0f;
    TArrivalTransport* transport = mSpawn->GetTransport();
    bool waiting = transport && transport->IsWaitingForPassengers();
    if (!mSpawn->HasLinkedDepot() && !waiting && group->GetLeader() != agent) return 0.0f;
    float maximum = agent->GetMaxScale(kScaleHealth);
    float fraction = maximum > 0.0f ? agent->GetScale(kScaleHealth) / maximum : 0.0f;
    float wounded = 1.0f - fraction;
    return wounded <= 0.0f ? 0.1f : wounded;
}

bool TAgentActionEscapeToSpawn::IsFinished(TEntAgent* agent) {
    if (!mSpawn) return true;
    if (!IsCrawlCase(agent)) {
        TGridTile* tile = WorldToTile(agent->GetPosition());
        if (tile && !tile->IsSolid() && !CanReachSpawn(agent)) return true;
        if (agent->GetGroup() && agent->GetGroup()->GetGroupState() != kGroupRelaxed)
            agent->SetMovementFlags(kMoveFlagScripted);
    }
    switch (mState) {
    case StateDecide: Decide(agent); break;
    case StateWalking: Walking(agent); break;
    case StateCrawling:
        if (!agent->HasActions()) mState = StateDecide;
        break;
    case StateToDepot:
        if (!agent->HasActions() && agent->IsInGame()) agent->MarkRemovedFromGame();
        break;
    default: break; // waiting: the transport takes the agent away
    }
    return false;
}

void TAgentActionEscapeToSpawn::Decide(TEntAgent* agent) {
    TVector3 spawnPosition = mSpawn->GetSpawnPosition();
    if (IsCrawlCase(agent)) {
        TGridTile* tile = WorldToTile(spawnPosition);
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
    TVector3 depotPoint = mSpawn->GetLinkedDepotPoint();
    if (!Near(agent->GetPosition(), depotPoint)) {
        agent->ClearActions(0);
        mSpawn->AddWaitingCharacter(agent);
        if (!agent->FindActionOfType(kActionMoveToScriptedWaypoint))
            agent->QueueAction(new TCEntityActionMoveToScriptedWaypoint(depotPoint), 1);
    }
    mState = StateToDepot;
}

void TAgentActionEscapeToSpawn::Walking(TEntAgent* agent) {
    if (!Near(agent->GetPosition(), mSpawn->GetSpawnPosition())) {
        if (!agent->HasActions()) {
            mState = StateDecide;
        } else if (GetWorldGrid().GetDepotAt(agent) && !agent->IsMovingDirectly() && !agent->HasPath()) {
            agent->ClearActions(0);
            mState = StateDecide;
        }
        return;
    }
    if (agent->HasActions()) return;
    mSpawn->AddWaitingCharacter(agent);
    mState = StateWaiting;
    if (mSpawn->HasLinkedDepot()) {
        agent->QueueAction(new TCEntityActionMoveToScriptedWaypoint(mSpawn->GetLinkedDepotPoint()), 1);
        mState = StateToDepot;
    }
}

void TAgentActionEscapeToSpawn::Abort(TEntAgent* agent) {
    // An agent the transport has taken out of the game is boarding: its
    // behaviour stops, but it stays listed until the vehicle takes it.
    if (mState == StateWaiting && mSpawn && agent->IsInGame()) mSpawn->RemoveWaitingCharacter(agent);
    agent->ClearMovementFlags(kMoveFlagScripted);
}

TError TAgentActionEscapeToSpawn::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeyword(&filter, 3, "Spawn", "State", "CalledChopper");
        if (key < 0) break;
        if (key == 0) mSpawnID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mState);
        if (key == 2) mState = std::strcmp(RecordValueText(), "true") == 0 ? StateWaiting : StateDecide;
    }
    if (mState < StateDecide || mState > StateToDepot) {
        ReportKeywordError("State %d is not an escape state", mState);
        mState = StateDecide;
    }
    return 0;
}

TError TAgentActionEscapeToSpawn::Save(TAsciiOutFilter& out) {
    if (mSpawn) mSpawn->WriteIDKey(out, "Spawn");
    out.SPrintf("State=%d\n", mState);
    return 0;
}

TError TAgentActionEscapeToSpawn::ResolveReferences() {
    if (mSpawnID) mSpawn = dynamic_cast<TEntSpawn*>(FindEntity(mSpawnID));
    mSpawnID = 0;
    return 0;
}

float TAgentActionLeaveIsland::Evaluate(TEntAgent* agent) {
    mSpawn = agent->GetGroup() ? agent->GetGroup()->GetEscapeSpawn() : nullptr;
    return CanReachSpawn(agent) ? 1.0f : 0.0f;
}

// --- Panic ---

float TAgentActionPanic::Evaluate(TEntAgent* agent) { return (agent->GetAgentFlags() & kAgentPanicked) ? 1.0f : 0.0f; }

void TAgentActionPanic::Start(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    TGridTile* free = GetWorldGrid().FindNearestFreeTile(agent->GetPosition(), agent->GetPosition(), int(kPanicRadius));
    if (tile && free) agent->QueueMoveWithFlag(free->mCentre, kMoveFlagPanicking, kPanicRadius);
}

TString TAgentActionPanic::GetDisplayText(TEntAgent* agent) { return agent->GetPanicText(); }

// --- Impassable tiles ---

namespace {

TGridTile* FreeTileNear(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    if (!tile || !tile->IsSolid()) return nullptr;
    const TVector3& at = agent->GetPosition();
    TGridTile* free = GetWorldGrid().FindNearestFreeTile(at, tile->mCentre, 0);
    return free ? free : GetWorldGrid().FindNearestFreeTile(at, at, 2);
}

} // namespace

float TAgentActionEscapeImpassable::Evaluate(TEntAgent* agent) { return FreeTileNear(agent) ? 1.0f : 0.0f; }

void TAgentActionEscapeImpassable::Start(TEntAgent* agent) {
    if (TGridTile* free = FreeTileNear(agent))
        agent->QueueAction(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 0);
}

// --- Trapped tourists ---

namespace {

bool CanReachAnyDepot(TEntAgent* agent) {
    bool found = false;
    TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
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
    agent->SetAgentFlags(kAgentPanicked);
    agent->SetPanic(kPanicTrapped, 0);
    agent->QueueAction(new TCEntityActionPanicTrapped(), 0);
}

bool TAgentActionTrapped::IsFinished(TEntAgent* agent) {
    agent->AdjustAttribute(kScaleHealth, -GetGameTimer().GetFrameStepSeconds());
    return TAgentAction::IsFinished(agent);
}
