// The chase machine of a character closing in for melee (combat phase
// MoveIntoMelee): it waits on its quad for a target that comes at it, runs
// to where a moving target heads, cuts in on it, or advances to the target's
// tile; and it waits near a target it cannot get at.
#include "DravexGame/Characters/Character.h"

#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/GridArea.h"
#include "TarnBase/Resources/Resource.h"

using combat::IsMoving;

namespace {

// The Start phases set up a movement and hand over to the phase that watches it. kChaseIdle is
// where the choice is made again whenever a plan no longer fits.
enum ChaseSubPhase : int32_t {
    kChaseIdle = 0,
    kChaseStartWait,
    kChaseWaiting,
    kChaseStartLead,
    kChaseLead,
    kChaseStartMoveIn,
    kChaseMoveIn,
    kChaseStartAdvance,
    kChaseAdvancing
};

const uint32_t kJeering1 = TResource::StrToID("combat_jeering1");
const uint32_t kJeering2 = TResource::StrToID("combat_jeering2");

// A random free quad of the tile, else one of a free tile of its area;
// false when there is none.
bool PickFreeSpot(TGridTile* tile, TVector3& spot) {
    // A negative quad means that the tile is full. A tile without an area then ends the search,
    // and spot is left untouched.
    int quad = tile->PickFreeQuad(kDirectionSelf);
    if (quad < 0) {
        tile = tile->mArea ? tile->mArea->PickFreeTile(1) : nullptr;
        quad = tile ? tile->PickFreeQuad(kDirectionSelf) : -1;
    }
    if (quad < 0) return false;
    spot = tile->GetQuadCentre(quad);
    return true;
}

} // namespace

// Runs one sub-phase per call; a change of sub-phase takes effect in the next call. Several steps
// dereference mTarget unchecked, so a target must be set once the chase has left kChaseIdle.
void TEntCharacter::UpdateChase() {
    switch (mChaseSubPhase) {
    case kChaseIdle: StartChase(); break;
    case kChaseStartWait: {
        // The quad it reserved itself while it waited before is its own.
        if (!IsOwnQuadFree()) {
            SetTarget(nullptr);
            break;
        }
        // IsOwnQuadFree has already ruled out a missing or solid tile, so the tile can be used
        // without a check.
        TGridTile* tile = WorldToTile(mPosition);
        TVector3 spot = tile->GetQuadCentre(tile->GetQuadAt(mPosition));
        ReserveQuadAt(spot);
        QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
        mChaseSubPhase = kChaseWaiting;
        break;
    }
    case kChaseWaiting:
        // Waiting pays off while the target keeps coming with a short-range weapon. If it stops,
        // turns to someone else or changes to a long-range weapon, the choice is made anew.
        if (IsCloseTo(mTarget, 1.5f)) {
            SetCombatPhase(kPhaseAttackMelee);
            ClearActions(0);
        } else if (!IsMoving(mTarget) || mTarget->GetTarget() != this || mTarget->IsCurrentWeaponLongRange()) {
            mChaseSubPhase = kChaseIdle;
        } else {
            WaitNearTarget();
        }
        break;
    case kChaseStartLead: StartChaseLead(); break;
    case kChaseLead: ChaseLead(); break;
    case kChaseStartMoveIn: StartChaseMoveIn(); break;
    case kChaseMoveIn: ChaseMoveIn(); break;
    case kChaseStartAdvance: StartAdvance(); break;
    case kChaseAdvancing: {
        TVector3 lead;
        // The point itself is not used here. That the target has started towards a reachable place
        // is enough to drop the advance.
        if (FindTargetLead(lead)) {
            mChaseSubPhase = kChaseIdle;
        } else if (!HasActions()) {
            SetCombatPhase(kPhaseAttackMelee);
        }
        break;
    }
    default: mChaseSubPhase = kChaseIdle; break;
    }
}

void TEntCharacter::StartChase() {
    ClearActions(0);
    SelectWeapon();
    // Choosing a weapon can change the combat phase or the target, so both are checked again
    // before going on.
    if (mCombatPhase != kPhaseMoveIntoMelee || !mTarget) return;
    if (!IsMoving(this) && IsCloseTo(mTarget, 2.0f)) {
        // A reservation held elsewhere is released first, and the next call, now without one,
        // tries the quad underfoot. If that quad is taken, the sub-phase stays idle and the test
        // repeats.
        if (HasQuadReservation()) {
            if (IsOnQuadReservation())
                SetCombatPhase(kPhaseAttackMelee);
            else
                ReleaseQuadReservation();
        } else if (IsOwnQuadFree()) {
            TGridTile* tile = WorldToTile(mPosition);
            TVector3 spot = tile->GetQuadCentre(tile->GetQuadAt(mPosition));
            QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
            ReserveQuadAt(spot);
            SetCombatPhase(kPhaseAttackMelee);
        }
        return;
    }
    TVector3 lead;
    if (!IsMoving(mTarget))
        mChaseSubPhase = kChaseStartAdvance;
    else if (mTarget->GetTarget() == this && !mTarget->IsCurrentWeaponLongRange() && CanReach(mTarget->GetPosition()))
        mChaseSubPhase = kChaseStartWait; // it comes at us: wait for it
    else if (FindTargetLead(lead))
        mChaseSubPhase = kChaseStartLead;
    else
        mChaseSubPhase = kChaseStartAdvance;
}

void TEntCharacter::StartChaseLead() {
    ReleaseQuadReservation();
    ClearActions(0);
    TVector3 lead;
    if (!FindTargetLead(lead)) {
        mChaseSubPhase = kChaseIdle;
        return;
    }
    // Within 1.0 of the point no move is queued. ChaseLead then finds no actions and, unless it
    // can attack, returns to kChaseIdle.
    if (!IsWithinRadius2D(lead, 1.0f)) {
        TGridTile* tile = WorldToTile(lead);
        if (!tile || tile->IsSolid()) {
            mChaseSubPhase = kChaseIdle;
            return;
        }
        TVector3 spot;
        if (PickFreeSpot(tile, spot)) {
            ReserveQuadAt(spot);
            QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
        } else {
            WaitNearTarget();
        }
    }
    mChaseSubPhase = kChaseLead;
}

void TEntCharacter::ChaseLead() {
    if (!IsMoving(mTarget)) {
        mChaseSubPhase = kChaseIdle;
    } else if (IsCloseTo(mTarget, 2.0f) && IsOwnQuadFree()) {
        HoldGroundAndAttack();
    } else if (!HasActions()) {
        mChaseSubPhase = kChaseIdle;
    } else if (IsMoving(this)) {
        // Near enough to cut in when the target is still farther than the
        // gap between where the two are heading.
        const TVector3& at = mTarget->GetPosition();
        // These distances are squared. With the two 4 apart and their destinations 3 apart, 16
        // exceeds both 9 for the minimum range and 9 for the gap, so the character cuts in if it
        // has line of sight.
        float distance = TVector3::GetDistSq2d(mPosition, at);
        if (GetWorldGrid().HasLineOfSight(mPosition, at) && distance > 3.0f * 3.0f &&
            distance > TVector3::GetDistSq2d(GetDirectTarget(), mTarget->GetDirectTarget()))
            mChaseSubPhase = kChaseStartMoveIn;
    }
}

void TEntCharacter::StartChaseMoveIn() {
    ClearActions(0);
    ReleaseQuadReservation();
    TGridTile* tile = WorldToTile(mTarget->GetPosition());
    if (!tile || tile->IsSolid()) {
        SetTarget(nullptr);
        return;
    }
    // Aims one tile ahead of the target in the direction it faces, to meet it on its way. If that
    // tile is missing or solid, the target's own tile is used.
    TGridTile* ahead = combat::TileInDirection(tile, mTarget->GetFacingOctant());
    if (ahead && !ahead->IsSolid()) tile = ahead;
    QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    mChaseSubPhase = kChaseMoveIn;
}

void TEntCharacter::ChaseMoveIn() {
    if (mTarget->IsMovingDirectly() && mTarget->IsTurningOnly()) {
        mChaseSubPhase = kChaseIdle;
    } else if (!IsMoving(mTarget)) {
        mChaseSubPhase = kChaseIdle;
    } else if (IsCloseTo(mTarget, 1.5f) && IsOwnQuadFree()) {
        HoldGroundAndAttack();
    } else if (!HasActions()) {
        // The run has ended without contact, so it is aimed again at where the target is now.
        mChaseSubPhase = kChaseStartMoveIn;
    } else if (IsMoving(this)) {
        // The two are heading for each other less than they are apart: run
        // to where the target is going instead.
        TVector3 lead;
        float apart = TVector3::GetDistSq2d(mPosition, mTarget->GetPosition());
        if (TVector3::GetDistSq2d(GetDirectTarget(), mTarget->GetDirectTarget()) < apart && FindTargetLead(lead))
            mChaseSubPhase = kChaseStartLead;
    }
}

void TEntCharacter::StartAdvance() {
    // WaitNearTarget below leaves the sub-phase unchanged, so this function is called again. The
    // search for an exit point resumes once the queued waiting actions have played out.
    if (HasActions()) return;
    ReleaseQuadReservation();
    TVector3 point;
    if (GetWorldGrid().FindExitPointFromTile(mTarget->GetPosition(), point, true)) {
        // A point that exists but cannot be reached ends the chase at once; line of sight counts
        // only when no point was found.
        if (CanReach(point)) {
            ReserveQuadAt(point);
            QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
            mChaseSubPhase = kChaseAdvancing;
        } else {
            SetTarget(nullptr);
        }
    } else if (GetWorldGrid().HasLineOfSight(mPosition, mTarget->GetPosition())) {
        WaitNearTarget();
    } else {
        SetTarget(nullptr);
    }
}

bool TEntCharacter::FindTargetLead(TVector3& point) const {
    // A target standing still heads nowhere.
    if (!mTarget || !IsMoving(mTarget)) return false;
    // The point is written before the remaining tests, so callers may use it only when the result
    // is true.
    point = mTarget->GetMoveTarget();
    TGridTile* tile = WorldToTile(point);
    // The target must be at least as near to the point as this character. With the target 4 away
    // and the character 6 away, 16 <= 36 holds; with the character 3 away, 16 <= 9 fails.
    return tile && !tile->IsSolid() && CanReach(point) &&
           TVector3::GetDistSq2d(mTarget->GetPosition(), point) <= TVector3::GetDistSq2d(mPosition, point);
}

bool TEntCharacter::IsOwnQuadFree() const {
    TGridTile* tile = WorldToTile(mPosition);
    if (!tile || tile->IsSolid()) return false;
    int quad = tile->GetQuadAt(mPosition);
    if (!tile->IsQuadReserved(quad)) return true;
    // A reserved quad still counts as free if the reservation is this character's own. Tile and
    // quad index are compared, not positions, so standing anywhere in the reserved quad is enough.
    return mHasQuadReservation && WorldToTile(mQuadReservation) == tile && tile->GetQuadAt(mQuadReservation) == quad;
}

bool TEntCharacter::IsOnQuadReservation() const {
    // Stricter than IsOwnQuadFree: the character must have arrived at the reserved point, not
    // merely be in the same quad.
    return mHasQuadReservation && IsWithinRadius2D(mQuadReservation, 0.01f);
}

void TEntCharacter::HoldGroundAndAttack() {
    // Callers check IsOwnQuadFree first, so this does not claim another's quad. Clearing the
    // actions drops the rest of the run.
    ReserveQuadAt(mPosition);
    SetCombatPhase(kPhaseAttackMelee);
    ClearActions(0);
}

void TEntCharacter::WaitNearTarget() {
    // Called every frame while waiting: what it queued plays out first.
    if (HasActions()) return;
    if (!IsOnQuadReservation()) {
        TGridTile* tile = WorldToTile(mPosition);
        TVector3 spot;
        // Nothing is queued on this path, so the next call searches for a spot again.
        if (!tile || tile->IsSolid() || !PickFreeSpot(tile, spot)) return;
        ReserveQuadAt(spot);
        QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
    }
    if (!IsKindOf(ET_Minion) || !mTarget) return;
    QueueAction(new TCEntityActionTurnToFace(mTarget->GetPosition()), 0);
    // One draw supplies both bits. If bit 15 is 1 and bit 26 is 0 they differ and the second jeer
    // plays; if both are 1, the first one does.
    uint32_t draw = GetGameRandom().iRand32();
    bool differ = ((draw >> 15) & 1u) != ((draw >> 26) & 1u);
    QueueAction(new TCEntityActionAnim(differ ? kJeering2 : kJeering1, 0), 0);
}
