/*
 * Walks a minion to one fixed point and cancels the order once nobody is assigned to it any more.
 * Process tests the distance before it queues a walk, so a walk that ended short is followed by
 * another.
 */
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

namespace {
// A character stands on a point within 0.01 of it.
constexpr float kOnPoint = 0.01f;
} // namespace

TMoveToLocationOrder::TMoveToLocationOrder(const TVector3& target) : mTarget(target) { ClearStartDelay(); }

bool TMoveToLocationOrder::Process(TEntMinion* minion) {
    // A minion 0.005 away is done; one 0.5 away is sent again.
    if (minion->IsWithinRadius2D(mTarget, kOnPoint)) return true;
    minion->QueueAction(new TCEntityActionMoveTo(mTarget, 0.0f), 0);
    return false;
}

void TMoveToLocationOrder::OnMinionUnassigned(TEntMinion* minion) {
    TMinionOrder::OnMinionUnassigned(minion);
    // Without this the order would stay open after its minion had arrived and left.
    if (GetAssignedCount() == 0) Cancel();
}

TError TMoveToLocationOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    while (MatchKeyword(&filter, 1, "MoveToLocation") == 0) ReadKeywordVector(&mTarget);
    return result;
}

TError TMoveToLocationOrder::Save(TAsciiOutFilter& out) {
    TMinionOrder::Save(out);
    out.SPrintf("MoveToLocation=%.9g,%.9g,%.9g\n", double(mTarget.x), double(mTarget.y), double(mTarget.z));
    return TError(0);
}
