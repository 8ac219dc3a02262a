/*
 * Brings one incapacitated character to a holding cell or to a room, with one minion doing the
 * work. FindDestination makes the choice both for GetPriority, which decides whether the order is
 * on offer, and for Process, which asks again at each step, so a route can end when its cell or
 * room is lost. Process then hands over to StepToRoom or StepAtCell, which queue actions and move
 * mCollectionPhase on. The claim on a cell is not kept in the order: it lives in the cell as its
 * incoming prisoner, and choosing, saving and loading go through that mark.
 */
#include "DravexGame/AI/Minion/Orders/CollectIncapacitatedOrder.h"

#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>

namespace {

constexpr float kInsideCell = 0.6f;
constexpr float kNearCell = 2.1f;
// Squared, to compare with GroundDistanceSquared: 100 stands for 10 units.
constexpr float kRecoveryDistanceSq = 100.0f;
const uint32_t kPutDown = TResource::StrToID("put_down");
const uint32_t kKickIntoCell = TResource::StrToID("kick_into_cell");
const uint32_t kKickedIntoCell = TResource::StrToID("kicked_into_cell");

bool IsPrisonerTag(int32_t tag) { return tag == kTagCapture || tag == kTagSendTo || tag == kTagKillCaptive; }

bool Within(const TVector3& a, const TVector3& b, float radius) {
    return GroundDistanceSquared(a, b) <= radius * radius;
}

// Gives -1 for a missing tile, area or room, which equals none of the room types used here.
int32_t RoomTypeOfTile(const TGridTile* tile) {
    TEntRoom* room = tile && tile->mArea ? tile->mArea->GetRoom() : nullptr;
    return room ? room->GetRoomType() : -1;
}

// The level is clamped to 0..2 before it indexes the sets. The result may be null, so callers test
// it before use.
TAccessSet* AccessSetOf(const TGridTile* tile, int accessLevel) {
    return tile && tile->mArea ? tile->mArea->mAccessSets[std::clamp(accessLevel, 0, 2)] : nullptr;
}

} // namespace

// A character lying in a depot is placed at the depot's entry point, because its own position
// there may be on a solid tile, from which no route could be judged. The optional point receives
// the same position that the tile is taken from.
TGridTile* IncapacitatedCharacterTile(TEntCharacter* character, TVector3* point) {
    if (!character) return nullptr;
    TVector3 where = character->GetPosition();
    if (auto* depot = dynamic_cast<TEntDepot*>(GetWorldGrid().GetDepotAt(character))) where = depot->GetEntryPoint();
    if (point) *point = where;
    return WorldToTile(where);
}

TCollectIncapacitatedOrder::TCollectIncapacitatedOrder(TEntCharacter* character)
    : TIncapacitatedCharacterOrder(character) {
    mStartDelay = TTime::MakeSecondsFromInt(1);
}

TString TCollectIncapacitatedOrder::GetStatusText(TEntMinion* minion) const {
    TEntCharacter* character = GetIncapacitated();
    // A missing character or minion counts as not own and gets the enemy text.
    bool own = character && minion && character->GetPlayer() == minion->GetPlayer();
    return LookupStatusText(own ? "STATUS_COLLECTINCAPACITATEDORDER" : "STATUS_COLLECTENEMYINCAPACITATEDORDER");
}

// A character that is not the local player's goes outdoors. For the player's own, the scale that
// incapacitated it picks the room: 2 gives the archives, 3 the staff room, any other value the
// barracks. The character must not be null; FindDestination checks that first.
int32_t TCollectIncapacitatedOrder::RoomTypeFor(const TEntCharacter* character) {
    if (character->GetPlayer() != GetGameSession()->GetLocalPlayer()) return kRoomOutdoors;
    switch (character->GetIncapacitatingScale()) {
    case 2: return kRoomArchives;
    case 3: return kRoomStaffRoom;
    default: return kRoomBarracks;
    }
}

// Before a minion is assigned, level 1 stands in, so GetPriority can judge routes while the order
// is still on offer.
int TCollectIncapacitatedOrder::FirstMinionAccessLevel() const {
    return mAssignedMinions.empty() ? 1 : mAssignedMinions.front()->GetAccessLevel();
}

// Looks for the character's cell in one pass over the table. A cell that already holds the
// character, or is reserved for it and still usable, wins over the nearest free one. The pass also
// has a side effect: a reservation for this character that can no longer be used is cleared.
TEntHoldingCell* TCollectIncapacitatedOrder::FindHoldingCell(TEntCharacter* character, int accessLevel) {
    TGridTile* from = WorldToTile(character->GetPosition());
    TWorldLayout& grid = GetWorldGrid();
    TEntHoldingCell* taken = nullptr;
    TEntHoldingCell* best = nullptr;
    float bestDistance = FLT_MAX;
    TEntHoldingCell::GetHoldingCellTable().ForEach([&](TEntHoldingCell* cell) {
        // ForEach goes on after a match, so the remaining cells are skipped here.
        if (taken) return;
        if (cell->GetPrisoner() == character) {
            taken = cell;
            return;
        }
        TGridTile* guardTile = WorldToTile(cell->GetGuardStopPosition());
        // Reachability is judged to the guard's stop, which must not be solid, at the given access
        // level.
        bool reachable =
            from && guardTile && !guardTile->IsSolid() && grid.AreTilesConnected(from, guardTile, accessLevel);
        if (cell->GetIncomingPrisoner() == character) {
            // A character already on the cell's own tiles keeps its reservation even if no route
            // leads from there to the guard's stop, as may be the case once it has been kicked in.
            bool onTile = from && std::find(cell->GetCoveredTiles().begin(), cell->GetCoveredTiles().end(), from) !=
                                      cell->GetCoveredTiles().end();
            if (cell->CanTakePrisoner() && !cell->GetPrisoner() && (onTile || reachable))
                taken = cell;
            else
                cell->SetIncomingPrisoner(nullptr);
            // Leaves in both cases, so a cell whose reservation was just cleared is not picked
            // again as the nearest in the same pass.
            return;
        }
        if (!cell->CanTakePrisoner() || cell->GetPrisoner() || cell->GetIncomingPrisoner() || !reachable) return;
        float distance = GroundDistanceSquared(cell->GetPosition(), character->GetPosition());
        // With <= a tie goes to the later cell: for squared distances 9, 4 and 4 the third cell is
        // chosen.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = cell;
        }
    });
    return taken ? taken : best;
}

// Answers whether the trip is worth making: false when the character already lies in a room of
// that type, as well as when the access set has no such room. For a character in a depot the entry
// tile is the one tested.
bool TCollectIncapacitatedOrder::FindRoomOfType(TEntCharacter* character, int32_t roomType, int accessLevel) {
    TGridTile* tile = IncapacitatedCharacterTile(character);
    if (!tile || tile->IsSolid() || RoomTypeOfTile(tile) == roomType) return false;
    TAccessSet* set = AccessSetOf(tile, accessLevel);
    if (!set) return false;
    for (TGridArea* area : set->mAreas)
        if (area->GetRoom() && area->GetRoom()->GetRoomType() == roomType) return true;
    return false;
}

// Chooses the goal and, for a prisoner, reserves the cell, so even a call from GetPriority leaves
// a mark on it. Repeated calls stay with the same cell while it is usable, because FindHoldingCell
// prefers the reserved one. A prisoner without a cell falls back to the armoury, and mValid then
// depends on such a room being within reach.
TCollectIncapacitatedOrder::TDestination TCollectIncapacitatedOrder::FindDestination() {
    TDestination destination;
    TEntCharacter* character = GetIncapacitated();
    if (!character) return destination;
    int level = FirstMinionAccessLevel();
    if (IsPrisonerTag(character->GetCharacterTag())) {
        if (TEntHoldingCell* cell = FindHoldingCell(character, level)) {
            cell->SetIncomingPrisoner(character);
            destination.mValid = true;
            destination.mCell = cell;
            destination.mTarget = cell->GetAgentStopPosition();
            return destination;
        }
        destination.mRoomType = kRoomArmoury;
    } else {
        destination.mRoomType = RoomTypeFor(character);
    }
    destination.mValid = FindRoomOfType(character, destination.mRoomType, level);
    return destination;
}

int32_t TCollectIncapacitatedOrder::GetPriority() {
    TEntCharacter* character = GetIncapacitated();
    // One minion is enough, so the order is no longer offered once it has one.
    if (!character || GetAssignedCount() > 0) return kPriorityNone;
    TGridTile* tile = WorldToTile(character->GetPosition());
    bool inDepot = GetWorldGrid().GetDepotAt(character) != nullptr;
    // A solid tile rules the character out unless it lies in a depot, where the entry point is
    // used for the route instead.
    if (!tile || (tile->IsSolid() && !inDepot)) return kPriorityNone;
    TDestination destination = FindDestination();
    if (!destination.mValid) return kPriorityNone;
    int32_t tag = character->GetCharacterTag();
    if (tag == kTagKill) return kPriorityNone;
    if (IsPrisonerTag(tag)) return character->IsKindOf(ET_Henchman) ? kPriorityNone : kPriority;
    return inDepot || RoomTypeOfTile(tile) != destination.mRoomType ? kPriority : kPriorityNone;
}

// Returns -1 to refuse the minion, otherwise the squared ground distance to the point where the
// character can be met: a minion 5 units away gives 25.
float TCollectIncapacitatedOrder::GetSuitability(TEntMinion* minion) {
    TEntCharacter* character = GetIncapacitated();
    if (!character || !minion) return -1.0f;
    int32_t tag = character->GetCharacterTag();
    int32_t scheme = minion->GetMinionClass();
    if (tag == kTagKill) return -1.0f;
    if (IsPrisonerTag(tag)) {
        // Prisoners are handled by minion classes 0 to 2. Other characters need class 4 and no
        // henchman, and one of the minion's own side also needs type index 2.
        if (scheme < 0 || scheme > 2) return -1.0f;
    } else if (minion->IsKindOf(ET_Henchman) || scheme != 4 ||
               (character->GetPlayer() == minion->GetPlayer() && GetMinionTypeIndex(minion) != 2)) {
        return -1.0f;
    }
    TVector3 point;
    TGridTile* tile = IncapacitatedCharacterTile(character, &point);
    if (!tile) return -1.0f;
    // The point is already the entry for a character in a depot. Otherwise it is where the
    // character can be reached: a free tile near one that is interacting, the move target of one
    // still moving, or the centre of its tile.
    if (GetWorldGrid().GetDepotAt(character) == nullptr) {
        if (character->IsInteracting()) {
            TGridTile* free = GetWorldGrid().FindNearestFreeTile(tile->mCentre, tile->mCentre, 2);
            point = free ? free->mCentre : tile->mCentre;
        } else {
            point = character->HasPath() || character->IsMovingDirectly() ? character->GetMoveTarget() : tile->mCentre;
        }
    }
    // The route starts from the minion's standing tile, and a minion without one, or without a
    // connection at its access level, is refused.
    TGridTile* standing = FindStandingTile(minion);
    if (!standing || !GetWorldGrid().ArePositionsConnected(standing->mCentre, point, minion->GetAccessLevel()))
        return -1.0f;
    return GroundDistanceSquared(minion->GetPosition(), point);
}

// Queues the whole trip at once. From a depot the order of actions matters: approach, pick up,
// leave, and only then the walk to the target with the body.
void TCollectIncapacitatedOrder::CarryOrEscort(TEntMinion* minion, const TVector3& target, bool carry) {
    TEntCharacter* character = GetIncapacitated();
    if (!carry) {
        minion->QueueAction(new TCEntityActionEscortCharacter(target, character), 0);
        return;
    }
    if (TEntity* depot = GetWorldGrid().GetDepotAt(character)) {
        minion->QueueAction(new TCEntityActionDepot(depot, TCEntityActionDepot::kApproach), 0);
        minion->QueueAction(new TCEntityActionPickUpItem(character, true), 0);
        minion->QueueAction(new TCEntityActionDepot(depot, TCEntityActionDepot::kLeave), 0);
    }
    minion->QueueAction(new TCEntityActionMoveUnconsciousCharacter(target, character), 0);
}

// Returns true when there is nothing left for this minion to do and false while the work goes on.
// The checks run from the character's state through the destination to the phase, and only then is
// a step taken.
bool TCollectIncapacitatedOrder::Process(TEntMinion* minion) {
    TEntCharacter* character = GetIncapacitated();
    if (!character) return true;
    if (character->IsCarried() && character->GetCarrier() != minion) {
        // Another minion has the body, so this one gives up, with a delay of 5 seconds set on the
        // order.
        mFailDelay = TTime::MakeSecondsFromInt(5);
        return true;
    }
    // While the character is recovering, is no longer incapacitated or is marked to be killed, the
    // minion holds without a new step and the phase stays as it is.
    if (character->FindActionOfType(kActionRecoverCapacity) || !character->IsIncapacitated() ||
        character->GetCharacterTag() == kTagKill)
        return false;
    TDestination destination = FindDestination();
    if (!destination.mValid) return true;
    bool carriedByMe = character->GetCarrier() == minion;
    // A captive that loses consciousness at the door, or a body no longer in this minion's hands,
    // must be picked up first. Phase 2 does that, and the switch below runs it in this same call.
    if (!character->IsConscious() && !carriedByMe && (mCollectionPhase == 3 || mCollectionPhase == 6))
        mCollectionPhase = 2;
    // Phase 1 belongs to a trip without a cell and the later phases to one with a cell. A mismatch
    // ends the trip: in phase 1 when a cell has become available, in phase 2 or later when the
    // cell is gone.
    if (mCollectionPhase > 0 && (mCollectionPhase == 1) != (destination.mCell == nullptr)) return true;
    // This ends the cell route: StepAtCell always returns false, and the phase does not change
    // after ImprisonCharacter.
    if (destination.mCell && character->FindActionOfType(kActionImprisoned)) return true;
    // Only the route is chosen here; the first actions are queued on the next call.
    if (mCollectionPhase == 0) {
        mCollectionPhase = destination.mCell ? 2 : 1;
        return false;
    }
    if (mCollectionPhase == 1) return StepToRoom(minion, destination.mRoomType);
    return StepAtCell(minion, destination.mCell);
}

// Heads for the nearest area of the wanted type and reports true on arrival or when no way is
// left. Nearest is measured in a straight line to the area's centre, not along the walk.
bool TCollectIncapacitatedOrder::StepToRoom(TEntMinion* minion, int32_t roomType) {
    TEntCharacter* character = GetIncapacitated();
    TGridTile* tile = WorldToTile(character->GetPosition());
    if (RoomTypeOfTile(tile) == roomType) return true;
    TAccessSet* set = AccessSetOf(IncapacitatedCharacterTile(character), minion->GetAccessLevel());
    if (!set) return true;
    TGridArea* nearest = nullptr;
    float nearestDistance = FLT_MAX;
    for (TGridArea* area : set->mAreas) {
        if (!area->GetRoom() || area->GetRoom()->GetRoomType() != roomType) continue;
        float distance = GroundDistanceSquared(area->GetCentre(), character->GetPosition());
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = area;
        }
    }
    // An area without tiles would leave nothing to pick from below.
    if (!nearest || nearest->mTiles.empty()) return true;
    TGridTile* target = nearest->mTiles[size_t(PickGameRandomIndex(int(nearest->mTiles.size())))];
    CarryOrEscort(minion, target->mCentre, !character->IsConscious());
    return false;
}

// Runs the cell part of the route. A conscious captive goes through phases 2, 3, 4 and 5, an
// unconscious one through 2, 3, 6, 7 and 8. The cell must not be null, which Process ensures by
// ending phases above 1 that have none.
bool TCollectIncapacitatedOrder::StepAtCell(TEntMinion* minion, TEntHoldingCell* cell) {
    TEntCharacter* character = GetIncapacitated();
    TVector3 agentStop = cell->GetAgentStopPosition();
    TVector3 cellPosition = cell->GetPosition();
    bool carriedByMe = character->GetCarrier() == minion;
    switch (mCollectionPhase) {
    case 2:
        // Being at the stop is not enough for a body: this minion must also have it in hand, or
        // phase 6 could not carry it in.
        if (IsWithinArrivalRadius(character->GetPosition(), agentStop) && (character->IsConscious() || carriedByMe))
            mCollectionPhase = 3;
        else
            CarryOrEscort(minion, agentStop, !character->IsConscious());
        break;
    case 3:
        // The character has left the door, so phase 0 chooses the route again.
        if (!IsWithinArrivalRadius(character->GetPosition(), agentStop)) {
            mCollectionPhase = 0;
            break;
        }
        cell->OpenDoor();
        mCollectionPhase = character->IsConscious() ? 4 : 6;
        break;
    case 4: {
        // The kick needs both in position: the guard at its stop facing the agent's stop, the
        // captive at the agent's stop facing away. Each call queues at most one action for each of
        // them, the walk before the turn, and later calls check again.
        TVector3 guardStop = cell->GetGuardStopPosition();
        bool placed = true;
        if (!IsWithinArrivalRadius(minion->GetPosition(), guardStop)) {
            minion->QueueAction(new TCEntityActionMoveNoChecks(guardStop, 0.0f), 0);
            placed = false;
        } else if (NeedsToTurnToFace(minion, agentStop)) {
            minion->QueueAction(new TCEntityActionTurnToFace(agentStop), 0);
            placed = false;
        }
        // The prisoner faces along the same line, away from the guard.
        TVector3 ahead(2.0f * agentStop.x - guardStop.x, 2.0f * agentStop.y - guardStop.y, agentStop.z);
        // With the guard's stop at x = 4 and the agent's at x = 6, the captive looks towards x =
        // 8.
        if (!IsWithinArrivalRadius(character->GetPosition(), agentStop)) {
            character->QueueAction(new TCEntityActionMoveNoChecks(agentStop, 0.0f), 0);
            placed = false;
        } else if (NeedsToTurnToFace(character, ahead)) {
            character->QueueAction(new TCEntityActionTurnToFace(ahead), 0);
            placed = false;
        }
        // The captive must also have finished its actions, so that the kicked animation is not
        // queued behind a walk or turn.
        if (placed && !character->HasActions()) {
            minion->QueueAction(new TCEntityActionAnim(kKickIntoCell, 0), 0);
            character->QueueAction(new TCEntityActionAnim(kKickedIntoCell, 96), 0);
            mCollectionPhase = 5;
        }
        break;
    }
    case 5:
        if (cell->IsDoorOpen()) cell->CloseDoor();
        // Where the captive ended up is judged only after the animation, which may still be moving
        // it.
        if (character->FindActionOfType(kActionAnim)) break;
        if (Within(character->GetPosition(), cellPosition, kInsideCell)) {
            cell->ImprisonCharacter(character);
        } else if (Within(character->GetPosition(), cellPosition, kNearCell)) {
            // Tested so that a second walk is not queued while the first is under way. The wait
            // behind it keeps the captive occupied after it arrives, until a later call finds it
            // inside.
            if (!character->FindActionOfType(kActionMoveNoChecks)) {
                character->QueueAction(new TCEntityActionMoveNoChecks(cellPosition, 0.0f), 0);
                character->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(5)), 0);
            }
        } else {
            mCollectionPhase = 4;
        }
        break;
    case 6:
        // The carried character's position is tested, so this is reached once the minion has
        // brought it to the cell's position.
        if (IsWithinArrivalRadius(character->GetPosition(), cellPosition)) {
            mCollectionPhase = 7;
            minion->QueueAction(new TCEntityActionAnim(kPutDown, 0), 0);
        } else if (IsWithinArrivalRadius(minion->GetPosition(), agentStop)) {
            minion->QueueAction(new TCEntityActionMoveNoChecks(cellPosition, 0.0f), 0);
            // The minion is held to the order from its step into the cell until it is back outside
            // in phase 8.
            minion->SetOrderLocked(true);
        } else {
            mCollectionPhase = 0;
        }
        break;
    case 7:
        if (!IsWithinArrivalRadius(minion->GetPosition(), cellPosition)) {
            mCollectionPhase = 0;
            break;
        }
        // Dropped only if still carried, since the phase may be reached with the body already out
        // of the minion's hands.
        if (carriedByMe) minion->DropInventoryItem(character);
        mCollectionPhase = 8;
        break;
    case 8:
        // The minion walks out before the character is imprisoned, and its lock is lifted only
        // then.
        if (!IsWithinArrivalRadius(minion->GetPosition(), agentStop)) {
            minion->QueueAction(new TCEntityActionMoveNoChecks(agentStop, 0.0f), 0);
            break;
        }
        minion->SetOrderLocked(false);
        cell->ImprisonCharacter(character);
        break;
    default: break;
    }
    return false;
}

// Refuses recovery from the kick or carry into the cell onwards, and whenever the character is
// carried. Otherwise it depends on how near the first minion is: at 6 units (36) recovery is
// refused, at 12 units (144) it is allowed. Without a minion it is allowed.
bool TCollectIncapacitatedOrder::AllowsRecovery(TEntCharacter* character) {
    if ((mCollectionPhase >= 5 && mCollectionPhase <= 8) || (character && character->IsCarried())) return false;
    if (mAssignedMinions.empty() || !character) return true;
    return GroundDistanceSquared(mAssignedMinions.front()->GetPosition(), character->GetPosition()) >=
           kRecoveryDistanceSq;
}

TError TCollectIncapacitatedOrder::Load(TAsciiInFilter& filter) {
    TError result = TIncapacitatedCharacterOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "CollectionPhase", "HoldingCell");
        if (key < 0) break;
        if (key == 0) ReadKeywordInteger(mCollectionPhase);
        // Only the ID is kept here; PostLoad looks the cell up.
        if (key == 1) mLoadedCellID = ReadRecordUnsigned();
    }
    return result;
}

TError TCollectIncapacitatedOrder::Save(TAsciiOutFilter& out) {
    TError result = TIncapacitatedCharacterOrder::Save(out);
    out.SPrintf("CollectionPhase=%d\n", mCollectionPhase);
    TEntCharacter* character = GetIncapacitated();
    TEntHoldingCell* reserved = nullptr;
    // The order has no pointer to its cell, so the reservation is found by searching the table for
    // the cell that expects this character.
    TEntHoldingCell::GetHoldingCellTable().ForEach([&](TEntHoldingCell* cell) {
        if (!reserved && character && cell->GetIncomingPrisoner() == character) reserved = cell;
    });
    if (reserved) reserved->WriteIDKey(out, "HoldingCell");
    return result;
}

TError TCollectIncapacitatedOrder::PostLoad() {
    TError result = TIncapacitatedCharacterOrder::PostLoad();
    auto* cell = mLoadedCellID ? dynamic_cast<TEntHoldingCell*>(FindEntity(mLoadedCellID)) : nullptr;
    mLoadedCellID = 0;
    TEntCharacter* character = GetIncapacitated();
    // The base's PostLoad runs first, as the character is needed here. A cell that already expects
    // someone is left alone, so a reservation made by another order is not overwritten.
    if (cell && character && !cell->GetIncomingPrisoner()) cell->SetIncomingPrisoner(character);
    return result;
}
