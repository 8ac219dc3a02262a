/*
 * Moves, turns and delays a character through actions that start, are updated until they report
 * completion, and can be stopped. MoveTo follows a path and deals with starting inside something
 * solid; the other two moves go straight to the target, and the scripted one also blends the
 * height. Straight moves are issued again when they end early, so they finish only on arrival. The
 * wait action keeps its timing across save and load, and the last action sets or clears movement
 * flags.
 */
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <cmath>

namespace {

constexpr float kArrivedRadius = 0.01f;
constexpr float kPi = 3.14159265358979f;
// In radians, like the headings it is compared with.
constexpr float kFacingTolerance = 0.001f;

bool IsAt(const TEntCharacter* owner, const TVector3& point) { return owner->IsWithinRadius2D(point, kArrivedRadius); }

// A straight move to the target unless the character already stands on it.
void StartStraightMove(TEntCharacter* owner, const TVector3& target) {
    // Leaving early also leaves the current animations and run bias untouched.
    if (IsAt(owner, target)) return;
    owner->SetRunSpeedBias(0);
    owner->StopAllAnimations();
    owner->MoveDirectlyTo(target);
}

// A straight move that ended short, or that something else cancelled, goes on.
void KeepStraightMove(TEntCharacter* owner, const TVector3& target) {
    if (!owner->IsMovingDirectly() && !IsAt(owner, target)) owner->MoveDirectlyTo(target);
}

} // namespace

bool NeedsToTurnToFace(const TEntCharacter* character, const TVector3& point) {
    const TVector3& position = character->GetPosition();
    // The arguments are x first, then y, so heading 0 points along +y and a quarter turn points
    // along +x.
    float heading = std::atan2(point.x - position.x, point.y - position.y);
    // The difference is wrapped into (-pi, pi], so headings on either side of the seam count as
    // close. From heading 3.0 to -3.0 the raw -6.0 becomes about 0.28.
    float difference = heading - character->GetHeading();
    while (difference > kPi) difference -= 2.0f * kPi;
    while (difference <= -kPi) difference += 2.0f * kPi;
    return std::fabs(difference) >= kFacingTolerance;
}

// --- MoveTo ---

template <int32_t Type>
void TCEntityActionMoveToPoint<Type>::Stop() {
    if (this->mOwner) this->mOwner->StopMoving();
}

// Stop is defined only in this file, so each move type built on the template is instantiated here.
template class TCEntityActionMoveToPoint<kActionMoveTo>;
template class TCEntityActionMoveToPoint<kActionMoveNoChecks>;
template class TCEntityActionMoveToPoint<kActionMoveToScriptedWaypoint>;

void TCEntityActionMoveTo::Start() {
    if (!mOwner || IsAt(mOwner, mPosition)) return;
    TGridTile* tile = WorldToTile(mOwner->GetPosition());
    // A position outside the grid has no tile and is treated like open ground.
    if (!tile || !tile->IsSolid()) {
        mOwner->StopAllAnimations();
        mOwner->MoveTo(mPosition, mStayDuration);
        return;
    }
    // Inside a wall or an object: step off first; this move runs again after.
    const TVector3& at = mOwner->GetPosition();
    // Tried in order: a free tile nearby, the depot around the character, the stuck animation. If
    // none applies, nothing is queued and Update calls Start again.
    if (TGridTile* free = GetWorldGrid().FindNearestFreeTile(at, at, 2)) {
        mOwner->QueueActionFirst(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 0);
    } else if (TEntity* depot = GetWorldGrid().GetDepotAt(mOwner)) {
        mOwner->QueueActionFirst(new TCEntityActionDepot(depot, 3), 0);
    } else if (mOwner->HasAnimation(GetActionAnimIDs().Stuck)) {
        mOwner->QueueActionFirst(new TCEntityActionAnim(GetActionAnimIDs().Stuck, 0), 0);
    }
}

// Completes only at the target or without an owner; a path that ended short is followed by another
// attempt.
bool TCEntityActionMoveTo::Update() {
    if (!mOwner) return true;
    if (mOwner->IsMovingDirectly() || mOwner->HasPath()) return false;
    if (IsAt(mOwner, mPosition)) {
        mOwner->StopMoving();
        return true;
    }
    // Within one tile a straight move covers the last stretch. Two positions outside the grid also
    // compare equal, both having no tile.
    if (WorldToTile(mPosition) == WorldToTile(mOwner->GetPosition())) {
        mOwner->MoveDirectlyTo(mPosition);
        return false;
    }
    Start();
    return false;
}

TString TCEntityActionMoveTo::GetDebugString() const { return FormatActionPoint("MoveTo", mPosition); }

// --- MoveNoChecks ---

void TCEntityActionMoveNoChecks::Start() {
    if (mOwner) StartStraightMove(mOwner, mPosition);
}

// Picks the move up again before Update tests for arrival.
void TCEntityActionMoveNoChecks::PreUpdate() {
    if (mOwner) KeepStraightMove(mOwner, mPosition);
}

bool TCEntityActionMoveNoChecks::Update() { return !mOwner || IsAt(mOwner, mPosition); }

TString TCEntityActionMoveNoChecks::GetDebugString() const { return FormatActionPoint("MoveNoChecks", mPosition); }

// --- MoveToScriptedWaypoint ---

void TCEntityActionMoveToScriptedWaypoint::VisitFields(TActionFieldVisitor& v) {
    TCEntityActionMoveToPoint::VisitFields(v);
    v.Vector("StartPos", mStartPos);
}

void TCEntityActionMoveToScriptedWaypoint::Start() {
    if (!mOwner) return;
    // The height blend in Update measures from here, so this must be set before the character
    // moves.
    mStartPos = mOwner->GetPosition();
    StartStraightMove(mOwner, mPosition);
}

// Unlike Start, this keeps mStartPos. Taking the current position instead would restart the height
// blend partway along the route.
void TCEntityActionMoveToScriptedWaypoint::ResumeAfterLoad() {
    if (mOwner) StartStraightMove(mOwner, mPosition);
}

void TCEntityActionMoveToScriptedWaypoint::PreUpdate() {
    if (mOwner) KeepStraightMove(mOwner, mPosition);
}

// The straight move covers the ground and this sets the height from the share of 2D distance
// covered. From z 0 to z 4 over 10 units, 2.5 units along gives a blend of 0.25 and z 1.
bool TCEntityActionMoveToScriptedWaypoint::Update() {
    if (!mOwner) return true;
    bool arrived = IsAt(mOwner, mPosition);
    float blend = 1.0f;
    if (!arrived) {
        float whole = TVector3::GetDist2d(mStartPos, mPosition);
        // Start and target at the same 2D point would divide by zero, so the blend goes straight
        // to the target height.
        blend = whole > 0.0f ? TVector3::GetDist2d(mStartPos, mOwner->GetPosition()) / whole : 1.0f;
        if (blend <= 0.0f) blend = 0.0f;
        if (blend >= 1.0f) blend = 1.0f;
    }
    TVector3 position = mOwner->GetPosition();
    position.z = mStartPos.z + blend * (mPosition.z - mStartPos.z);
    mOwner->SetPosition(position);
    return arrived;
}

void TCEntityActionMoveToScriptedWaypoint::Stop() {
    if (!mOwner) return;
    // Puts the character exactly on the target, height included, even if the move is stopped
    // halfway.
    mOwner->SetPosOrient(mPosition, mOwner->GetOrientation());
    mOwner->StopMoving();
}

TString TCEntityActionMoveToScriptedWaypoint::GetDebugString() const {
    return FormatActionPoint("TCEntityActionMoveToScriptedWaypoint", mPosition);
}

// --- TurnToFace ---

void TCEntityActionTurnToFace::VisitFields(TActionFieldVisitor& v) { v.Vector("Position", mPosition); }

void TCEntityActionTurnToFace::Start() {
    if (mOwner) mOwner->TurnToFace(mPosition);
}

bool TCEntityActionTurnToFace::Update() {
    if (!mOwner) return true;
    // A direct move still under way or a heading still off both count as unfinished, and the turn
    // is requested again.
    if (mOwner->IsMovingDirectly() || NeedsToTurnToFace(mOwner, mPosition)) {
        mOwner->TurnToFace(mPosition);
        return false;
    }
    return true;
}

void TCEntityActionTurnToFace::Stop() {
    if (mOwner) mOwner->CancelDirectMove();
}

TString TCEntityActionTurnToFace::GetDebugString() const { return FormatActionPoint("TurnToFace", mPosition); }

// --- Wait ---

void TCEntityActionWait::VisitFields(TActionFieldVisitor& v) {
    v.Duration("Duration", "ExactDuration", mDuration);
    v.TimePoint("StartTimeDiff", "StartTime", mStartTime);
}

// A wait that has not started is written with the current frame time as its start, which Load
// recognises as not started.
TError TCEntityActionWait::Save(TAsciiOutFilter& out) {
    if (mStarted) return TCEntityAction::Save(out);
    TTime kept = mStartTime;
    mStartTime = GetGameTimer().GetFrameTime();
    TError result = TCEntityAction::Save(out);
    // Restored so that saving leaves the live action unchanged.
    mStartTime = kept;
    return result;
}

TError TCEntityActionWait::Load(TAsciiInFilter& filter) {
    TError result = TCEntityAction::Load(filter);
    // A wait that started in the very frame of the save also loads as not started, but no waiting
    // time had passed yet.
    mStarted = mStartTime != GetGameTimer().GetFrameTime();
    return result;
}

void TCEntityActionWait::Start() {
    mStartTime = GetGameTimer().GetFrameTime();
    mStarted = true;
}

// Strictly greater: a 2 second wait started at 10 ends on the first frame later than 12, and a
// zero wait does not end in its starting frame.
bool TCEntityActionWait::Update() { return GetGameTimer().GetFrameTime() - mStartTime > mDuration; }

TString TCEntityActionWait::GetDebugString() const {
    TString text;
    text.SPrintf("Wait(%g)", mDuration.GetDoubleSeconds());
    return text;
}

// --- SetMoveFlag ---

void TCEntityActionSetMoveFlag::VisitFields(TActionFieldVisitor& v) {
    v.Int("MoveFlag", mMoveFlag);
    v.Bool("MoveValue", mMoveValue);
}

// The whole effect happens on start; mMoveValue decides whether the given flags are set or
// cleared.
void TCEntityActionSetMoveFlag::Start() {
    if (!mOwner) return;
    if (mMoveValue)
        mOwner->SetMovementFlags(uint32_t(mMoveFlag));
    else
        mOwner->ClearMovementFlags(uint32_t(mMoveFlag));
}
