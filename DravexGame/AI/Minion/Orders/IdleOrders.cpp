/*
 * Decides who takes part in three standing orders and queues their actions. Wander picks a random
 * area the minion can reach, then a tile and a quad in it, reserves the quad and walks there.
 * Panic and EscapeDepot use one test both to admit a minion and, on each Process call, to end its
 * duty once the test fails. Process returns true when the minion is done and false when it is to
 * go on, so a stroll that finds no free place simply returns false.
 */
#include "DravexGame/AI/Minion/Orders/IdleOrders.h"

#include "DravexGame/Characters/DisplayRandom.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/DepotPoints.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/NameHash.h"

#include <vector>

namespace {

// Mercenaries, Guards and Marksmen do not wander.
const uint32_t kNonWanderingDescriptions[] = {108, 104, 101};
const uint32_t kPatrolLook = StrToID("patrol_look");
constexpr float kWanderStay = 7.0f;
// The draw must exceed this value for an outdoor area: 0.85 goes outdoors, 0.5 stays indoors.
constexpr float kOutdoorChance = 0.8f;

bool IsHenchman(const TEntMinion* minion) { return minion->IsKindOf(ET_Henchman); }

// Clamps the level to the indices 0 to 2: -1 gives 0 and 5 gives 2.
int AccessIndex(int level) { return level < 0 ? 0 : (level > 2 ? 2 : level); }

// The first tile from a random start, twice around: an empty one, else one
// with a free quad; never a blocked one.
TGridTile* PickWanderTile(const TGridArea* area) {
    // The area must have tiles, since count is the divisor below; PickWanderArea passes over empty
    // areas. With 5 tiles and start 3, each pass visits 3, 4, 0, 1, 2.
    size_t count = area->mTiles.size();
    size_t start = size_t(PickGameRandomIndex(int(count)));
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < count; ++i) {
            TGridTile* tile = area->mTiles[(start + i) % count];
            if (tile->IsBlocked()) continue;
            if (pass == 0 ? tile->IsQuadFree() : tile->HasFreeQuad()) return tile;
        }
    return nullptr;
}

TGridArea* PickWanderArea(TGridArea* from, int accessLevel) {
    TAccessSet* set = from->mAccessSets[AccessIndex(accessLevel)];
    if (!set) return nullptr;
    std::vector<TGridArea*> outdoor, indoor;
    for (TGridArea* area : set->mAreas) {
        // The emptiness test must come first, because front() on an empty list is undefined. An
        // area whose first tile carries the finished-door flag is left out.
        if (area->mTiles.empty() || (area->mTiles.front()->mFlags & TileFlagFinishedDoor)) continue;
        bool isOutdoor = area->GetRoom() && area->GetRoom()->IsOutdoorTileSet();
        (isOutdoor ? outdoor : indoor).push_back(area);
    }
    std::vector<TGridArea*>& pool = !outdoor.empty() && GameRandomFraction() > kOutdoorChance ? outdoor : indoor;
    if (pool.empty()) return nullptr;
    return pool[size_t(PickGameRandomIndex(int(pool.size())))];
}

// A level without a working depot has nothing to be cut off from.
bool HasActiveDepot() {
    for (const TDepotPoint& depot : GetDepotPoints())
        if (depot.mActive) return true;
    return false;
}

} // namespace

TGridArea* FindStandingArea(TEntMinion* minion) {
    TGridTile* tile = minion->FindStandingTile();
    return tile ? tile->mArea : nullptr;
}

// --- Wander ---

float TWanderOrder::GetSuitability(TEntMinion* minion) {
    // Everyone accepted gets the same 0, so distance plays no part.
    return IsHenchman(minion) || minion->GetMinionClass() == MinionClassMilitary ? -1.0f : 0.0f;
}

int32_t TWanderOrder::GetRequiredMinions() {
    const TEntityTypeCounts& counts = GetGlobalTypeCounts();
    int32_t minions = counts.GetCountByType(ET_Minion);
    for (uint32_t id : kNonWanderingDescriptions) minions -= counts.GetCountByDescriptionID(id);
    // Multiplying before dividing keeps the fraction from being lost early: 21 minions give 63 /
    // 10 = 6, and 3 give 9 / 10 = 0.
    return minions * 3 / 10;
}

bool TWanderOrder::Process(TEntMinion* minion) {
    TGridArea* here = FindStandingArea(minion);
    TGridArea* area = here ? PickWanderArea(here, minion->GetAccessLevel()) : nullptr;
    if (!area) {
        // Nowhere to go: look around. The wait is in microseconds, so the
        // look itself paces the loop.
        minion->QueueAction(new TCEntityActionAnim(kPatrolLook, 0), 0);
        // The index runs from 0 to 10, so the wait is 5 to 15 microseconds.
        minion->QueueAction(new TCEntityActionWait(TTime::MakeMicroSecondsFromInt64(PickGameRandomIndex(11) + 5)), 0);
        return false;
    }
    TGridTile* tile = PickWanderTile(area);
    if (!tile) return false;
    int quad = tile->PickFreeQuad(8);
    if (quad < 0) return false;
    TVector3 centre = tile->GetQuadCentre(quad);
    // The quad is reserved before the walk is queued, so that it is held while the minion is on
    // its way.
    minion->ReserveQuadAt(centre);
    minion->QueueAction(new TCEntityActionMoveTo(centre, kWanderStay), 0);
    minion->QueueAction(new TCEntityActionTurnToFace(area->GetCentre()), 0);
    minion->QueueAction(new TCEntityActionAnim(kPatrolLook, 0), 0);
    return false;
}

// --- Panic ---

bool IsMinionTrapped(TEntMinion* minion) {
    TGridTile* tile = minion->FindStandingTile();
    // With no standing tile or no active depot the answer is false, so neither case can start a
    // panic.
    if (!tile || !HasActiveDepot()) return false;
    return !GetWorldGrid().IsAnyDepotReachable(tile->mCentre, 2);
}

TString TPanicOrder::GetStatusText(TEntMinion* minion) const {
    return LookupStatusText(PickShownIndex(2, minion ? minion->GetEntityID() : 0) == 0 ? "STATUS_PANICORDER1"
                                                                                       : "STATUS_PANICORDER2");
}

float TPanicOrder::GetSuitability(TEntMinion* minion) { return IsMinionTrapped(minion) ? 0.0f : -1.0f; }

bool TPanicOrder::Process(TEntMinion* minion) {
    if (!IsMinionTrapped(minion)) return true;
    // Only a minion on a solid tile needs stepping off; none free: done.
    TGridTile* own = WorldToTile(minion->GetPosition());
    if (own && own->IsSolid() && !minion->StepOffBlockedTile()) return true;
    minion->QueueAction(new TCEntityActionPanicTrapped, 0);
    return false;
}

void TPanicOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    minion->SetMovementFlags(kPanicMoveFlag);
}

void TPanicOrder::OnMinionUnassigned(TEntMinion* minion) {
    minion->ReleaseQuadReservation();
    minion->ClearMovementFlags(kPanicMoveFlag);
    TMinionOrder::OnMinionUnassigned(minion);
}

// --- EscapeDepot ---

TEntity* FindDepotUnderMinion(TEntMinion* minion) {
    // Looks only at the tile directly under the minion; the lookup in FindStandingArea also
    // accepts nearby tiles, which would keep a minion that is already outside in the order.
    TGridTile* tile = WorldToTile(minion->GetPosition());
    if (!tile || !tile->IsSolid() || !tile->mBuildingBlock) return nullptr;
    return tile->mBuildingBlock->IsKindOf(ET_Depot) ? tile->mBuildingBlock : nullptr;
}

float TEscapeDepotOrder::GetSuitability(TEntMinion* minion) { return FindDepotUnderMinion(minion) ? 0.0f : -1.0f; }

bool TEscapeDepotOrder::Process(TEntMinion* minion) {
    TEntity* depot = FindDepotUnderMinion(minion);
    // Off the depot's solid tiles the order is done; until then the walk is queued again on each
    // call.
    if (!depot) return true;
    minion->QueueAction(new TCEntityActionMoveToScriptedWaypoint(depot->GetPosition()), 0);
    return false;
}
