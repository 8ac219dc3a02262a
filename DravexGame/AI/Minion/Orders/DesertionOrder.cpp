/*
 * Desertion runs as a stateless walk: each Process call looks up the nearest depot afresh and
 * either destroys the minion, if it stands at the inside point, or queues the way there again. The
 * raised access level lasts exactly as long as the assignment.
 */
#include "DravexGame/AI/Minion/Orders/DesertionOrder.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

constexpr float kArrivalRadius = 0.01f;
constexpr int32_t kNormalAccessLevel = 1;

} // namespace

// The answer is only yes (0) or no (-1). The route is tested with the deserter level, not the
// minion's own, because OnMinionAssigned raises that level only after the minion is taken.
float TDesertionOrder::GetSuitability(TEntMinion* minion) {
    if (minion->IsKindOf(ET_Henchman) || !minion->WantsToDesert()) return -1.0f;
    TEntDepot* depot = FindNearestDepot(minion->GetPosition());
    TGridTile* tile = minion->FindStandingTile();
    if (!depot || !tile) return -1.0f;
    return GetWorldGrid().ArePositionsConnected(tile->mCentre, depot->GetEntryPoint(), kDeserterAccessLevel) ? 0.0f
                                                                                                             : -1.0f;
}

void TDesertionOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    PostGameEvent(TGameEvent(EVENT_DESERTION, minion, nullptr));
    minion->SetAccessLevel(kDeserterAccessLevel);
}

void TDesertionOrder::OnMinionUnassigned(TEntMinion* minion) {
    // Puts back the fixed level 1, not whatever level the minion had before it was assigned.
    minion->SetAccessLevel(kNormalAccessLevel);
    TMinionOrder::OnMinionUnassigned(minion);
}

bool TDesertionOrder::Process(TEntMinion* minion) {
    TEntDepot* depot = FindNearestDepot(minion->GetPosition());
    MiniMapAddBlip(kBlipKind, minion->GetPosition());
    if (!depot) return true;
    // Arrival is measured at the inside point, where the scripted second move ends, so reaching
    // the entry point alone does not remove the minion.
    if (minion->IsWithinRadius2D(depot->GetInsidePoint(), kArrivalRadius)) {
        new TSafeEntityDestroy(minion);
        return true;
    }
    minion->QueueAction(new TCEntityActionMoveTo(depot->GetEntryPoint(), 0.0f), 0);
    minion->QueueAction(new TCEntityActionMoveToScriptedWaypoint(depot->GetInsidePoint()), 1);
    return false;
}

TError TDesertionOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    // Older saves kept the desertion roll's timing here; the minion keeps it now.
    while (MatchKeyword(&filter, 2, "TimeLastChecked", "NumFramesToCheck") >= 0) {}
    return result;
}
