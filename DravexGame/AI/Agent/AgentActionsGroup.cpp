#include "DravexGame/AI/Agent/AgentActionsGroup.h"

#include "DravexGame/AI/Agent/AgentActionSupport.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

constexpr uint32_t kRunFlag = kMoveHighPriorityCommand;

// The leader of the agent's group when that is another agent.
TEntAgent* OtherLeader(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    TEntAgent* leader = group ? group->GetLeader() : nullptr;
    return leader != agent ? leader : nullptr;
}

float RemainingTravelTime(TEntAgent* agent) { return agent->GetMoveRoute().GetTimeToChunkEnd(); }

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
    if (!leader || !leader->IsInGame() || leader->GetTarget() || leader->IsInteracting()) return 0.0f;
    if (!(agent->GetAgentFlags() & kAgentDesiredPositionValid)) return 0.0f;
    const TVector3& desired = agent->GetDesiredPosition();
    float squared = GroundDistanceSquared(agent->GetPosition(), desired);
    if (squared <= 2.0f * 2.0f || !HasFreeQuadAt(desired) || !agent->CanReach(desired)) return 0.0f;
    return ScoreForDistanceSquared(squared);
}

void TAgentActionFollowLeader::Start(TEntAgent* agent) {
    mPosition = agent->GetDesiredPosition();
    if (!agent->ReserveQuadInTile(WorldToTile(mPosition), mPosition)) return;
    agent->QueueAction(new TCEntityActionMoveTo(mPosition, 0.0f), 0);
}

bool TAgentActionFollowLeader::IsFinished(TEntAgent* agent) {
    if (!agent->HasActions() || !(agent->GetAgentFlags() & kAgentDesiredPositionValid)) return true;
    if (GroundDistanceSquared(agent->GetPosition(), mPosition) <= 0.01f * 0.01f) return true;
    TEntAgent* leader = OtherLeader(agent);
    if (leader && (leader->GetMovementFlags() & kRunFlag))
        agent->SetMovementFlags(kRunFlag);
    else
        agent->ClearMovementFlags(kRunFlag);
    const TVector3& desired = agent->GetDesiredPosition();
    TVector3 moveTarget;
    bool moving = agent->GetMoveRoute().GetMoveTarget(moveTarget);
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
    while (MatchKeyword(&filter, 1, "Position") == 0) ReadActionPosition(mPosition);
    return kErrOk;
}

TError TAgentActionFollowLeader::Save(TAsciiOutFilter& out) {
    WriteActionPosition(out, "Position", mPosition);
    return kErrOk;
}

// --- Waiting ---

void QueueWaitInPlace(TEntAgent* agent) {
    agent->ReleaseQuadReservation();
    TGridTile* own = WorldToTile(agent->GetPosition());
    if (own && own->HasFreeQuad()) {
        if (!own->IsQuadReserved(own->GetQuadAt(agent->GetPosition())))
            agent->ReserveQuadAt(agent->GetPosition());
        else
            QueueMoveToFreeQuad(agent, own);
    }
    agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(2)), 0);
}

float TAgentActionWaitForGroup::Evaluate(TEntAgent* agent) {
    TEntAgentGroup* group = agent->GetGroup();
    if (!group || group->GetLeader() != agent || group->GetMembers().size() < 2) return 0.0f;
    int stragglers = 0;
    for (TEntAgent* member : group->GetMembers()) {
        if (member == agent || member->IsIncapacitated() || !member->IsInGame()) continue;
        if (!member->CanReach(agent->GetPosition())) continue;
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
