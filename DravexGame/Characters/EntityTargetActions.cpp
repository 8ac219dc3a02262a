/*
 * Three actions that work on an entity held by reference. The reference is resolved with Get() on
 * each use, so a target that is missing, out of the game or inactive ends the work early. Update
 * returns false to be called again and true once there is nothing left to do. DestroyEntity does
 * its work in Start and has no Update of its own here.
 */
#include "DravexGame/Characters/EntityTargetActions.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

// --- Chase ---

void TCEntityActionChase::VisitFields(TActionFieldVisitor& v) {
    v.Float("MinDistance", mMinDistance);
    v.Entity("ChaseTarget", mChaseTarget);
    v.Flag("IgnoreReservations", mIgnoreReservations);
}

bool TCEntityActionChase::Update() {
    TEntity* target = mChaseTarget.Get();
    if (!mOwner || !target || !target->IsInGame()) return true;
    const TVector3& at = mOwner->GetPosition();
    float distance = (target->GetPosition() - at).GetLen();
    if (distance < mMinDistance) {
        mOwner->StopMoving();
        return true;
    }
    // While he is still moving, the goal is kept unless it lies farther off than the target. With
    // the target 6 units away, a goal 5 units off stands and one 8 units off is dropped.
    if (mOwner->IsMovingDirectly() || mOwner->HasPath()) {
        // A goal beyond the target is stale: the next frame plans afresh.
        if ((mOwner->GetMoveTarget() - at).GetLen() > distance) mOwner->StopMoving();
        return false;
    }
    TVector3 goal = target->GetPosition();
    if (!mIgnoreReservations) {
        // Unless reservations are ignored, he heads for the centre of a free tile beside the
        // target. With no such tile the chase ends.
        TGridTile* tile = GetWorldGrid().FindFreeNeighbourTile(at, target->GetPosition(), 1.0f);
        if (!tile) return true;
        goal = tile->mCentre;
    }
    mOwner->StopAllAnimations();
    mOwner->MoveTo(goal, 0.0f);
    return false;
}

void TCEntityActionChase::Stop() {
    if (mOwner) mOwner->StopMoving();
}

TString TCEntityActionChase::GetDebugString() const {
    TString text;
    text.SPrintf("Chase(%d,%g)", int(mChaseTarget.GetSavedID()), double(mMinDistance));
    return text;
}

// --- DestroyEntity ---

void TCEntityActionDestroyEntity::VisitFields(TActionFieldVisitor& v) {
    v.Entity("DestroyEntity", mEntity);
    // The flag travels as an integer, so a visitor may change it; any value above zero comes back
    // as true.
    int32_t fade = mFadeOut ? 1 : 0;
    v.Int("FadeOut", fade);
    mFadeOut = fade > 0;
    v.Float("FadeTime", mFadeTime);
}

void TCEntityActionDestroyEntity::Start() {
    TEntity* entity = mEntity.Get();
    if (!entity || !entity->IsActive()) return;
    if (mFadeOut)
        CreateEntityFadeEffect(entity, 0.0f, mFadeTime, false, true);
    else
        entity->Destroy();
}

// --- MoveEntity ---

void TCEntityActionMoveEntity::VisitFields(TActionFieldVisitor& v) {
    v.Vector("MoveDest", mMoveDest);
    v.Float("MoveSpeed", mMoveSpeed);
    v.Entity("MoveEntity", mEntity);
}

bool TCEntityActionMoveEntity::Update() {
    TEntity* entity = mEntity.Get();
    if (!entity || !entity->IsActive()) return true;
    TVector3 way = mMoveDest - entity->GetPosition();
    float step = GetGameTimer().GetFrameStepSeconds() * mMoveSpeed;
    float length = way.GetLen();
    // Landing exactly on the destination prevents overshoot: at speed 4 a 0.05 s frame steps 0.2,
    // which covers a remaining 0.15. It also catches a zero length before the division below.
    if (step >= length) {
        entity->SetPosOrient(mMoveDest, entity->GetOrientation());
        return true;
    }
    entity->SetPosOrient(entity->GetPosition() + way * (step / length), entity->GetOrientation());
    return false;
}
