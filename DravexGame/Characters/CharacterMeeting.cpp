// Quad reservations, fleeing with a movement flag, stepping out of the way,
// meeting another character face to face, and hiding a character's shadow
// and reflection.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <cmath>

namespace {

// Where the other character is met: the centre of its free quad, or a point
// on an open side of its tile when its quad is taken.
bool MeetingPoints(const TEntCharacter* other, TVector3& otherPoint, TVector3& ownPoint, bool ownDiagonal) {
    TGridTile* tile = other->FindStandingTile();
    if (!tile) return false;
    int quad = tile->GetQuadAt(other->GetPosition());
    if (tile->IsQuadReserved(quad)) {
        if (!GetWorldGrid().FindExitPointFromTile(tile->mCentre, otherPoint, true)) return false;
    } else {
        otherPoint = tile->GetQuadCentre(quad);
    }
    return GetWorldGrid().FindExitPointFromTile(otherPoint, ownPoint, ownDiagonal);
}

TEntityRenderClump* RenderClumpOf(TEntity* entity) { return dynamic_cast<TEntityRenderClump*>(entity->GetClump()); }

template <class Apply>
void ForCharacterAndVisibleItems(TEntCharacter* character, Apply apply) {
    if (!character->IsActive()) return;
    if (TEntityRenderClump* clump = RenderClumpOf(character)) apply(clump);
    for (TEntItem* item : character->GetInventory())
        if (item->IsActive() && item->GetCarryState() != kCarriedPocket)
            if (TEntityRenderClump* clump = RenderClumpOf(item)) apply(clump);
}

} // namespace

TGridTile* TEntCharacter::FindStandingTile() const {
    TGridTile* tile = WorldToTile(GetPosition());
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(GetPosition(), GetPosition(), 2);
    return tile;
}

bool TEntCharacter::ReserveQuadInTile(TGridTile* tile, TVector3& centre) {
    int quad = tile ? tile->PickFreeQuad(8) : -1;
    if (quad < 0) return false;
    centre = tile->GetQuadCentre(quad);
    ReserveQuadAt(centre);
    return true;
}

TCEntityAction* TEntCharacter::QueueMoveWithFlag(const TVector3& threat, uint32_t flag, float distance) {
    bool wasSet = (GetMovementFlags() & flag) != 0;
    if (wasSet)
        if (TCEntityAction* queued = FindActionOfType(kActionMoveTo)) return queued;
    // A tile of a reachable area at least the distance from the threat (the
    // farthest there is when none is that far); a threat at the character's
    // own feet sends it away from where it stands.
    TGridTile* tile = PickFleeTile(GetPosition(), threat, distance, GetAccessLevel());
    if (!tile) return nullptr;
    if (!wasSet) SetMovementFlags(flag);
    TVector3 centre;
    if (!ReserveQuadInTile(tile, centre)) centre = tile->mCentre;
    PutAwayHeldItems(true, false, 23);
    auto* move = new TCEntityActionMoveTo(centre, 0.0f);
    QueueAction(move, 0);
    if (!wasSet) QueueAction(new TCEntityActionSetMoveFlag(int32_t(flag), false), 2);
    return move;
}

void TEntCharacter::GetOutOfTheWay() {
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* own = WorldToTile(GetPosition());
    if (HasActions() || !own || !grid.IsTimeSlotReserved(GetPosition(), 5.0f)) return;
    int column = 0, row = 0;
    own->GetCoords(column, row);
    TGridTile* best = nullptr;
    float bestDistance = 0.0f;
    for (int dy = -5; dy <= 5; ++dy) {
        for (int dx = -5; dx <= 5; ++dx) {
            TGridTile* tile = grid.GetTile(column + dx, row + dy);
            if (!tile || tile == own || tile->IsSolid() || tile->PickFreeQuad(8) < 0) continue;
            float distance = float(dx * dx + dy * dy);
            if (best && distance >= bestDistance) continue;
            if (!grid.ArePositionsConnected(GetPosition(), tile->mCentre, GetAccessLevel())) continue;
            best = tile;
            bestDistance = distance;
        }
    }
    TVector3 centre;
    if (!best) return;
    ClearActions(0);
    if (!ReserveQuadInTile(best, centre)) return;
    QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
}

// The distance, passed on as the exit search's diagonal switch, lets a
// meeting stand across a corner.
bool TEntCharacter::CanMeetCharacter(TEntCharacter* other, float distance) {
    TVector3 otherPoint, ownPoint;
    return other && MeetingPoints(other, otherPoint, ownPoint, distance != 0.0f);
}

namespace {

void QueueWalkFacing(TEntCharacter* character, const TVector3& point, const TVector3& facing) {
    character->ReserveQuadAt(point);
    character->QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
    character->QueueAction(new TCEntityActionTurnToFace(facing), 0);
}

} // namespace

bool TEntCharacter::QueueMeetCharacter(TEntCharacter* other, float distance) {
    TVector3 otherPoint, ownPoint;
    if (!other || !MeetingPoints(other, otherPoint, ownPoint, distance != 0.0f)) return false;
    QueueWalkFacing(this, ownPoint, otherPoint);
    QueueWalkFacing(other, otherPoint, ownPoint);
    return true;
}

bool TEntCharacter::QueueMoveBeside(TEntCharacter* other) {
    TVector3 otherPoint, ownPoint;
    if (!other || !MeetingPoints(other, otherPoint, ownPoint, false)) return false;
    QueueWalkFacing(this, ownPoint, other->GetPosition());
    return true;
}

void TEntCharacter::SetShadowEnabled(bool on) {
    ForCharacterAndVisibleItems(this, [on](TEntityRenderClump* clump) { clump->SetShadows(on); });
}

void TEntCharacter::SetReflectionEnabled(bool on) {
    ForCharacterAndVisibleItems(this, [on](TEntityRenderClump* clump) { clump->SetReflections(on); });
}
