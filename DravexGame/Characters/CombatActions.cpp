/*
 * Carries out the queued steps by which a character changes combat stance, switches weapon and
 * salutes. A stance change begins its animation in Start, and Update commits the new state once
 * that animation has ended, so the character keeps the old state meanwhile. The salute waits a
 * moment and then plans: it queues turns with either a salute animation or weapon and stance
 * changes between them. Actions put directly behind the running one come out last in, first out,
 * so the planning code lists them backwards.
 */
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"

namespace {

bool OnlyVisibleInAttack(const TEntItem* weapon) {
    // A null item, or one that is not a weapon, gives false and is treated like a weapon that may
    // be seen in Alert.
    auto* asWeapon = dynamic_cast<const TEntWeapon*>(weapon);
    return asWeapon && asWeapon->IsOnlyVisibleInAttack();
}

uint32_t StanceAnimation(int32_t from, int32_t to) {
    // Only neighbouring states have an animation. A pair such as 0 to 2, or two equal states,
    // gives 0, which Start takes as nothing to play.
    const TActionAnimIDs& ids = GetActionAnimIDs();
    if (from == kCombatPassive && to == kCombatAlert) return ids.IntoAlertStance;
    if (from == kCombatAlert && to == kCombatPassive) return ids.OutOfAlertStance;
    if (from == kCombatAlert && to == kCombatAttacking) return ids.IntoAttackStance;
    if (from == kCombatAttacking && to == kCombatAlert) return ids.OutOfAttackStance;
    return 0;
}

} // namespace

// --- SetCombatState ---

void TCEntityActionSetCombatState::VisitFields(TActionFieldVisitor& v) {
    v.Int("CombatState", mCombatState);
    v.UInt("AnimID", mAnimID);
}

TError TCEntityActionSetCombatState::Load(TAsciiInFilter& filter) {
    TError result = TCEntityActionOfType::Load(filter);
    // A state beyond Passive to Attacking would have Start queue its way
    // through Alert again and again within one frame. -1, the made action's
    // own "none", changes nothing.
    if (result && (mCombatState < -1 || mCombatState > kCombatAttacking)) {
        ReportKeywordError("SetCombatState needs a CombatState of 0 to 2, not %d", int(mCombatState));
        return TError(kErrFail);
    }
    return result;
}

void TCEntityActionSetCombatState::Start() {
    if (!mOwner || mCombatState < kCombatPassive) return;
    int32_t current = mOwner->GetCombatState();
    TEntItem* weapon = mOwner->GetCurrentWeapon();
    if (current == mCombatState || !weapon) return;
    // From Passive (0) to Attacking (2) the gap is 2: a new action for 2 goes directly behind this
    // one, and this one becomes the step to 1. When the new one starts, Update has already made
    // Alert the current state, so its gap is 1.
    if (mCombatState - current > 1 || current - mCombatState > 1) {
        // Passive and Attacking: the change passes through Alert.
        mOwner->QueueActionNext(new TCEntityActionSetCombatState(mCombatState), 0);
        mCombatState = kCombatAlert;
    }
    // A weapon seen only in attack stays put away on the step to Alert and is taken in hand on the
    // step to Attacking.
    if ((mCombatState == kCombatAlert || mCombatState == kCombatAttacking) &&
        (mCombatState == kCombatAttacking || !OnlyVisibleInAttack(weapon)))
        mOwner->TakeItemInHand(weapon);
    uint32_t animation = StanceAnimation(current, mCombatState);
    if (mOwner->GetTarget() || mOwner->HasTargets()) {
        // With targets about, 1 drops the stance animation both ways and 0 only on the way up:
        // Passive to Alert (0 to 1) is then immediate, while Alert to Passive still plays. Any
        // other value keeps the animation.
        int32_t longRange = mOwner->IsCurrentWeaponLongRange();
        if (longRange == 1 || (longRange == 0 && mCombatState > current)) animation = 0;
    }
    // Left at 0, this lets Update commit the state without waiting, as when the character lacks
    // the animation.
    mAnimID = 0;
    if (animation && mOwner->HasAnimation(animation)) {
        mOwner->PlayAnimation(animation, 0);
        mAnimID = animation;
    }
}

bool TCEntityActionSetCombatState::Update() {
    if (!mOwner || mCombatState < kCombatPassive) return true;
    TEntItem* weapon = mOwner->GetCurrentWeapon();
    if (mOwner->GetCombatState() == mCombatState || !weapon) return true;
    if (mAnimID && !mOwner->IsAnimationFinished(mAnimID)) return false;
    bool inHand = weapon->GetCarryState() == kCarriedHand;
    // Done after the wait above, so the weapon stays in the hand while the stance animation plays.
    if ((mCombatState == kCombatPassive && inHand) || (OnlyVisibleInAttack(weapon) && mCombatState != kCombatAttacking))
        mOwner->StowHeldItem(weapon);
    mOwner->SetCombatState(mCombatState);
    return true;
}

void TCEntityActionSetCombatState::Stop() {
    // Stopped on the step to Alert, the character is put in Alert at once instead of keeping its
    // old state.
    if (!mOwner || mCombatState != kCombatAlert) return;
    mOwner->SetCombatState(kCombatAlert);
    TEntItem* weapon = mOwner->GetCurrentWeapon();
    if (mOwner->IsActive() && weapon && OnlyVisibleInAttack(weapon) && weapon->GetCarryState() == kCarriedHand)
        mOwner->StowHeldItem(weapon);
}

TString TCEntityActionSetCombatState::GetDebugString() const {
    static const char* const kNames[] = {"Passive", "Alert", "Attacking"};
    TString text("SetCombatState to ");
    text.Append(mCombatState >= 0 && mCombatState <= 2 ? kNames[mCombatState] : "");
    return text;
}

// --- SetWeapon ---

TCEntityActionSetWeapon::TCEntityActionSetWeapon(TEntity* weapon)
    : TCEntityActionNamed("SetWeapon"), mWeaponID(weapon ? weapon->GetEntityID() : 0) {}

TEntItem* TCEntityActionSetWeapon::GetWeapon() const {
    return mWeaponID ? dynamic_cast<TEntItem*>(FindEntity(mWeaponID)) : nullptr;
}

void TCEntityActionSetWeapon::Start() {
    if (!mOwner) return;
    TEntItem* weapon = GetWeapon();
    // A weapon that is gone, or no longer carried, is not made current.
    if (mWeaponID && (!weapon || !mOwner->IsCarrying(weapon))) return;
    // An ID of 0 arrives here with a null weapon, which clears the current one.
    mOwner->SetCurrentWeapon(weapon);
}

// --- SaluteCamera ---

void TCEntityActionSaluteCamera::Start() { mStartTime = GetGameTimer().GetFrameTime(); }

bool TCEntityActionSaluteCamera::Update() {
    if (!mOwner) return true;
    if (GetGameTimer().GetFrameTime() - mStartTime <= TTime::MakeMilliSecondsFromInt(1100)) return false;
    TVector3 forward;
    // Taken before the turn to the camera: from (3, 4) with forward (1, 0) the point is (4, 4),
    // and the last action turns the character back to it.
    mOwner->GetOrientation().GetUnitYRotVector(forward);
    const TVector3& at = mOwner->GetPosition();
    // Queued behind this one, they run in the reverse order.
    mOwner->QueueActionNext(
        new TCEntityActionTurnToFace(TVector3(at.x + forward.x, at.y + forward.y, at.z + forward.z)), 0);
    uint32_t salute = GetActionAnimIDs().Salute;
    if (!mOwner->HasAnimation(salute)) {
        mOwner->QueueActionNext(new TCEntityActionWait(kSaluteFallbackWait), 0);
    } else if (mOwner->GetDescription() && mOwner->GetDescription()->GetDescriptionID() == kWeaponSaluteDescription) {
        // In running order: the weapon is made current, raised to Attacking, then returned to the
        // combat state read here, before the change.
        mOwner->QueueActionNext(new TCEntityActionSetCombatState(mOwner->GetCombatState()), 0);
        mOwner->QueueActionNext(new TCEntityActionSetCombatState(kCombatAttacking), 0);
        mOwner->QueueActionNext(new TCEntityActionSetWeapon(mOwner->ChooseWeaponForRange(9999.9f, nullptr)), 0);
    } else {
        mOwner->QueueActionNext(new TCEntityActionAnim(salute, 0), 0);
    }
    mOwner->QueueActionNext(new TCEntityActionTurnToFace(GetGameCameraPosition()), 0);
    return true;
}
