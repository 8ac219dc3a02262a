/*
 * Sends a minion away from the threat once: the first Process call picks a tile and queues the
 * move, and later calls return true at once. The flag behind this is saved, so a load does not
 * start a second run.
 */
#include "DravexGame/AI/Minion/Orders/RunAwayOrder.h"

#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

TRunAwayOrder::TRunAwayOrder(TEntity* threat) : TTargetCharacterOrder(threat) {}

bool TRunAwayOrder::Process(TEntMinion* minion) {
    if (mAlreadyRunAway) return true;
    // Set before the search, so a failed search also uses up the one run.
    mAlreadyRunAway = true;
    TEntity* threat = GetTarget();
    // With the threat gone, the minion's own position stands in for it.
    TVector3 from = threat ? threat->GetPosition() : minion->GetPosition();
    TGridTile* tile = PickFleeTile(minion->GetPosition(), from, kFleeDistance, minion->GetAccessLevel());
    if (!tile) return true;
    minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    return false;
}

TError TRunAwayOrder::Load(TAsciiInFilter& filter) {
    TError result = TTargetCharacterOrder::Load(filter);
    LoadFlag(filter, "AlreadyRunAway", mAlreadyRunAway);
    return result;
}

TError TRunAwayOrder::Save(TAsciiOutFilter& out) {
    TError result = TTargetCharacterOrder::Save(out);
    SaveFlag(out, "AlreadyRunAway", mAlreadyRunAway);
    return result;
}
