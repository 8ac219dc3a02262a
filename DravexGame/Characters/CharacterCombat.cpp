// Combat: the target and attacker bookkeeping, the combat state with its
// idle stance, weapon choice by range, and the per-frame combat machine,
// which acts only by queuing actions.
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"

#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/CombatSteps.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs a fight as a chain of phases that UpdateCombat advances one step per call: idle, weapon
// choice, closing in, attack, with a detour through cover for some shooters. Steps usually wait
// for the action queue to empty before deciding again, so a queued action also holds the phase.
// The attack steps begin with SelectWeapon, which can throw the phase back to drawing a weapon, so
// they check the phase again after it. mTarget and the target's mAttackers mirror each other and
// change together in SetTarget and DropTarget. Static targets use neither phases nor attacker
// lists and go through AttackStaticTarget.
constexpr float kPi = 3.14159265358979f;
// The half-angle of the cone in which a target counts as faced.
constexpr float kConeHalfAngle = kPi / 16.0f;

const uint32_t kAlertStance = TResource::StrToID("alertstance");
const uint32_t kAttackStance = TResource::StrToID("attackstance");

// Gives null for a null item as well as for an item that is no weapon, so the callers below treat
// both as unarmed.
TEntWeapon* AsWeapon(TEntItem* item) { return dynamic_cast<TEntWeapon*>(item); }

bool IsMovingMode(const TEntCharacter* character) {
    int mode = character->GetMoveMode();
    return mode == kMoveModeRunning || mode == kMoveModePanicking;
}

} // namespace

using combat::IsMoving;

const char* GetCombatPhaseName(int32_t phase) {
    // Indexed by phase value, so the order must follow the kPhase constants. A phase added to the
    // count without a name here would leave a null pointer in the table.
    static const char* const kNames[kCombatPhaseCount] = {
        "Idle",        "MoveIntoRanged", "MoveIntoMelee", "DrawWeapon", "AttackRanged",
        "AttackMelee", "SeekCover",      "InCover",       "OutOfCover", "Disarm"};
    return phase >= 0 && phase < kCombatPhaseCount ? kNames[phase] : "Unknown";
}

const char* GetChaseSubPhaseName(int32_t subPhase) {
    static const char* const kNames[] = {
        "Idle Sub Phase",          "Start Wait For Target", "Waiting for Target",
        "Start Chase Target Lead", "Chasing Target Lead",   "Start Chase Target Move In",
        "Chasing Target Move In",  "Start Advance Target",  "Advancing Target"};
    // The bound 9 is the length of the table above and has to grow with it.
    return subPhase >= 0 && subPhase < 9 ? kNames[subPhase] : "Unknown";
}

void ForgetTargetInAllCharacters(TEntity* entity) {
    if (!entity) return;
    // The walk uses a local list, so whatever SetTarget sets off cannot disturb the iteration.
    std::vector<TEntCharacter*> characters = GetAllCharacters();
    for (TEntCharacter* character : characters)
        if (character->IsActive() && character->GetTarget() == entity) character->SetTarget(nullptr);
}

// --- Targets and attackers ---

void TEntCharacter::DropTarget() {
    // Unlike SetTarget, this leaves the combat phase alone and also works on an incapacitated
    // character, which is why Incapacitate calls it directly.
    if (!mTarget) return;
    auto& attackers = mTarget->mAttackers;
    attackers.erase(std::remove(attackers.begin(), attackers.end(), this), attackers.end());
    // Released last: this may be the final reference, and the attacker list just edited belongs to
    // the target.
    mTarget->Release();
    mTarget = nullptr;
}

void TEntCharacter::SetTarget(TEntCharacter* target) {
    // An incapacitated character ignores even a null target here. The equality test also keeps a
    // character from entering the same attacker list twice.
    if (target == mTarget || mIsIncapacitated) return;
    if (target) {
        target->mAttackers.push_back(this);
        target->AddRef();
        bool avatar = target->IsKindOf(ET_Dravex);
        PostGameEvent(TGameEvent(avatar ? EVENT_ATTACKDRAVEX : EVENT_ATTACK, this, target));
        // The new attacker is already in the list, so a size of 1 means nobody was targeting the
        // avatar before. A second attacker posts only the attack event.
        if (avatar && target->mAttackers.size() == 1) PostGameEvent(TGameEvent(EVENT_DRAVEX_TARGETTED, this, target));
    }
    mChaseSubPhase = 0;
    // A character in cover must pass through the out-of-cover phase, where LeaveCover frees the
    // cover slots and queues the animation for stepping out. Going straight to idle would leave
    // those slots marked as used.
    if (mCombatPhase == kPhaseInCover) {
        mCombatPhase = kPhaseOutOfCover;
    } else {
        mCombatPhase = kPhaseIdle;
        ReleaseQuadReservation();
    }
    // The old target goes only now, after the new one has its reference and attacker entry.
    // DropTarget clears mTarget, so the assignment has to follow it.
    DropTarget();
    mTarget = target;
}

void TEntCharacter::SetStaticTarget(TEntity* target) {
    if (target == mStaticTarget || mIsIncapacitated) return;
    // The new reference is taken before the old one is given up. No event is posted and no phase
    // changes, since static targets are attacked outside the combat machine.
    if (target) target->AddRef();
    if (mStaticTarget) mStaticTarget->Release();
    mStaticTarget = target;
}

int32_t TEntCharacter::CountAttackers(bool attackPhasesOnly) const {
    // Without the filter this counts everybody who has this character as target, including those
    // still walking up. RollAside asks for the filtered count, to roll only under actual attack.
    if (!attackPhasesOnly) return int32_t(mAttackers.size());
    int32_t count = 0;
    for (const TEntCharacter* attacker : mAttackers)
        if (attacker->IsInAttackPhase()) ++count;
    return count;
}

// Matches are appended to out, which is not cleared first.
void TEntCharacter::CollectAttackersWithin(float distance, bool longRangeOnly, std::vector<TEntCharacter*>& out) const {
    for (TEntCharacter* attacker : mAttackers) {
        if (!attacker->IsWithinRadius2D(mPosition, distance)) continue;
        if (longRangeOnly && attacker->IsCurrentWeaponLongRange() != 1) continue;
        out.push_back(attacker);
    }
}

// --- State and weapons ---

void TEntCharacter::SetCombatState(int32_t state) {
    // The idle override is cleared only on a real change to passive, so setting passive twice
    // leaves alone an idle that something else has put in place meanwhile.
    if (state == kCombatPassive) {
        if (mCombatState != kCombatPassive) ClearIdleOverride();
    } else if (state == kCombatAlert) {
        SetIdleOverride(kAlertStance);
    } else if (state == kCombatAttacking) {
        SetIdleOverride(kAttackStance);
    }
    mCombatState = state;
}

float TEntCharacter::GetCurrentWeaponDamage() const {
    TEntWeapon* weapon = AsWeapon(mCurrentWeapon);
    return weapon ? weapon->GetDamage() : 0.0f;
}

int32_t TEntCharacter::GetCurrentWeaponAttackType() const {
    TEntWeapon* weapon = AsWeapon(mCurrentWeapon);
    return weapon ? weapon->GetAttackType() : 0;
}

int32_t TEntCharacter::IsCurrentWeaponLongRange() const {
    TEntWeapon* weapon = AsWeapon(mCurrentWeapon);
    return weapon && weapon->IsLongRange() ? 1 : 0;
}

float TEntCharacter::GetWeaponRange() const {
    TEntWeapon* weapon = AsWeapon(mCurrentWeapon);
    return weapon ? weapon->GetRange() : 0.0f;
}

TEntWeapon* TEntCharacter::FindLongRangeWeapon() const {
    for (TEntItem* item : mInventory)
        if (TEntWeapon* weapon = AsWeapon(item); weapon && weapon->IsLongRange()) return weapon;
    return nullptr;
}

// Picks the weapon with the largest minimum range that the distance still allows. With minimum
// ranges 0 and 5, a target at 8 gets the second weapon and a target at 3 the first. Returns null
// when nothing fits, which SelectWeapon then queues as the new weapon.
TEntItem* TEntCharacter::ChooseWeaponForRange(float distance, const TEntCharacter* target) const {
    // Captives are not shot: only Ignore and Kill allow long-range weapons.
    bool longRangeAllowed = !target || target->GetCharacterTag() == kTagIgnore || target->GetCharacterTag() == kTagKill;
    TEntWeapon* best = nullptr;
    TEntWeapon* readiestLongRange = nullptr;
    int longRangeCount = 0;
    for (TEntItem* item : mInventory) {
        TEntWeapon* weapon = AsWeapon(item);
        if (!weapon || weapon->GetMinimumRange() > distance) continue;
        if (weapon->IsLongRange()) {
            if (!longRangeAllowed) continue;
            ++longRangeCount;
            if (!readiestLongRange || weapon->GetFireTimer() < readiestLongRange->GetFireTimer())
                readiestLongRange = weapon;
        }
        if (!best || weapon->GetMinimumRange() > best->GetMinimumRange()) best = weapon;
    }
    // With two or more usable long-range weapons the one with the lowest fire timer wins, whatever
    // its minimum range, so the choice can alternate between them as each is fired. With one or
    // none, the minimum range decides.
    return longRangeCount >= 2 ? readiestLongRange : best;
}

void TEntCharacter::SelectWeapon() {
    // A pending state change, weapon change or animation blocks a new choice. Otherwise the
    // ClearActions below could cut off a draw or a blow halfway, and the same change could be
    // queued over and over.
    if (mWeaponLocked || !mTarget || FindActionOfType(kActionSetCombatState) || FindActionOfType(kActionSetWeapon) ||
        FindActionOfType(kActionAnim))
        return;
    float distance = TVector3::GetDist2d(mPosition, mTarget->GetPosition());
    // A target that runs or panics is judged 4 farther away than it is: at 3 it counts as 7, which
    // favours a weapon with a longer minimum range.
    if (IsMoving(mTarget) && IsMovingMode(mTarget)) distance += 4.0f;
    TEntItem* choice = ChooseWeaponForRange(distance, mTarget);
    if (choice == mCurrentWeapon) return;
    // The order matters: drop what was planned for the old weapon, leave the combat stance, swap,
    // then become alert with the new weapon. The draw phase waits for this queue to empty.
    ClearActions(0);
    if (mCurrentWeapon && mCombatState != kCombatPassive)
        QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
    QueueAction(new TCEntityActionSetWeapon(choice), 0);
    QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
    SetCombatPhase(kPhaseDrawWeapon);
}

// --- The combat machine ---

bool TEntCharacter::IsTargetInCone() const {
    if (!mTarget) return false;
    const TVector3& to = mTarget->GetPosition();
    // With x as the first argument, heading 0 points along +y and grows towards +x, matching the
    // sine and cosine use of headings elsewhere.
    float heading = std::atan2(to.x - mPosition.x, to.y - mPosition.y);
    // Wrapped into the range from -pi to pi before the test. Facing 3.1 with the target at -3.1
    // gives -6.2, which becomes about 0.08 and counts as faced. A target 1 aside at 5 ahead is
    // about 0.197 off, just outside the cone's 0.196.
    float difference = heading - GetHeading();
    while (difference > kPi) difference -= 2.0f * kPi;
    while (difference <= -kPi) difference += 2.0f * kPi;
    return std::fabs(difference) <= kConeHalfAngle;
}

// Serves ranged attacks too, despite its name. The first call only queues the attack stance; a
// later call, once that state is set, delivers the attack.
void TEntCharacter::MeleeAttack() {
    if (mCombatState != kCombatAttacking) {
        QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
        return;
    }
    // Without a current weapon the character is never ready to fire.
    TEntWeapon* weapon = AsWeapon(mCurrentWeapon);
    uint32_t attack = ChooseAttackAnimation();
    // The animation is checked before the timer is reset, so a character with no attack animation
    // does not use up its weapon's readiness.
    if (!weapon || !weapon->IsReadyToFire() || !attack) return;
    weapon->ResetFireTimer();
    OnWeaponFired();
    QueueAction(new TCEntityActionAnim(attack, 0), 0);
}

void TEntCharacter::UpdateCombat() {
    // A target that is unconscious or out of the game is dropped before any phase runs. The return
    // leaves the phase that SetTarget chose, idle or out of cover, to the next call.
    if (mTarget && (!mTarget->IsConscious() || !mTarget->IsInGame())) {
        SetTarget(nullptr);
        return;
    }
    switch (mCombatPhase) {
    case kPhaseIdle:
        if (mTarget && mTarget->IsConscious()) SetCombatPhase(kPhaseDrawWeapon);
        break;
    case kPhaseMoveIntoRanged:
        if (mTarget) MoveIntoRanged();
        break;
    case kPhaseMoveIntoMelee:
        if (mTarget) UpdateChase();
        break;
    case kPhaseDrawWeapon:
        SelectWeapon();
        // Waits for the weapon change that SelectWeapon may have queued, or for a turn or stance
        // from an earlier call.
        if (HasActions() || !mTarget) break;
        // Being alert is the way out of this phase. A character still passive with the right
        // weapon in hand first turns until the target is in its cone, then becomes alert, one
        // queued action per pass.
        if (mCombatState > kCombatPassive)
            SetCombatPhase(IsCurrentWeaponLongRange() ? kPhaseMoveIntoRanged : kPhaseMoveIntoMelee);
        else if (IsTargetInCone())
            QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
        else
            QueueAction(new TCEntityActionTurnToFace(mTarget->GetPosition()), 0);
        break;
    case kPhaseAttackRanged:
        if (mTarget) AttackRanged();
        break;
    case kPhaseAttackMelee:
        if (mTarget) AttackMelee();
        break;
    case kPhaseSeekCover:
        if (HasActions()) break;
        // The cover is looked up afresh, since it may have been taken since AttackRanged found it.
        // FindCover also sets the side to lean out on. Without cover the fight resumes from the
        // weapon choice.
        if (TGridTile* cover = mTarget ? FindCover() : nullptr; cover && EnterCover(cover))
            SetCombatPhase(kPhaseInCover);
        else
            SetCombatPhase(kPhaseDrawWeapon);
        break;
    case kPhaseInCover:
        if (HasActions()) break;
        // mCoverTile is the tile the character stood on when it entered cover. It keeps shooting
        // while that tile sees the target but the target does not see the character; once either
        // fails, it leaves.
        if (mTarget && mCoverTile && GetWorldGrid().HasLineOfSight(mCoverTile->mCentre, mTarget->GetPosition()) &&
            !GetWorldGrid().HasLineOfSight(mTarget->GetPosition(), mPosition))
            CoverAttack();
        else
            SetCombatPhase(kPhaseOutOfCover);
        break;
    // Needs no target, so a character whose target is gone still gives back its cover slots.
    case kPhaseOutOfCover:
        LeaveCover();
        SetCombatPhase(kPhaseIdle);
        break;
    case kPhaseDisarm:
        if (IsCurrentWeaponLongRange() && !FindActionOfType(kActionSetCombatState)) {
            QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
            SetCombatPhase(kPhaseIdle);
        }
        break;
    default: break;
    }
}

void TEntCharacter::AttackMelee() {
    SelectWeapon();
    // SelectWeapon may just have moved the phase to drawing a weapon; going on would queue a turn
    // or blow meant for the old one.
    if (mCombatPhase != kPhaseAttackMelee || HasActions() || IsMoving(this)) return;
    if (!IsTargetInCone())
        QueueAction(new TCEntityActionTurnToFace(mTarget->GetPosition()), 0);
    else if (IsCloseTo(mTarget, 2.0f))
        MeleeAttack();
    else
        SetCombatPhase(kPhaseMoveIntoMelee);
}

float TEntCharacter::RangedReach() const {
    float reach = GetWeaponRange();
    // A moving target may be out of range by the time of the shot, so the character closes in
    // further first: a range of 10 counts as 4.
    if (mTarget && IsMoving(mTarget)) reach -= 6.0f;
    return reach;
}

void TEntCharacter::MoveIntoRanged() {
    SelectWeapon();
    // Checked again because SelectWeapon can change the phase. Unlike the attack steps, this one
    // goes on with actions queued, so a walk can be broken off as soon as a firing position comes
    // up.
    if (mCombatPhase != kPhaseMoveIntoRanged || !mTarget) return;
    TWorldLayout& grid = GetWorldGrid();
    const TVector3& at = mTarget->GetPosition();
    float reach = RangedReach();
    if (TVector3::GetDistSq2d(mPosition, at) <= reach * reach) {
        // A firing position: the free quad of its own tile next to its
        // heading, within range and with sight of the target (of its cover
        // tile while it hides).
        TGridTile* own = WorldToTile(mPosition);
        int quad = own && !own->IsSolid() ? own->PickFreeQuad(GetFacingOctant()) : -1;
        if (quad < 0) return;
        TVector3 spot = own->GetQuadCentre(quad);
        float range = GetWeaponRange();
        TGridTile* hiding = mTarget->IsInCover() ? mTarget->GetCoverTile() : nullptr;
        TVector3 seen = hiding ? hiding->mCentre : at;
        // The spot is tested against the full weapon range, not the shortened reach. If it fails,
        // nothing is queued and a walk already under way continues.
        if (TVector3::GetDistSq2d(spot, at) <= range * range && grid.HasLineOfSight(spot, seen)) {
            // The old walk is cleared before the new one is queued, and the quad is reserved
            // before the character sets off, so that others choosing a quad find it taken.
            ClearActions(0);
            SetCombatPhase(kPhaseAttackRanged);
            ReserveQuadAt(spot);
            QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
        }
        return;
    }
    // A walk is kept while its end is no farther from the target than the character is now. If the
    // target has moved so that the end lies 12 from it and the character only 9, the walk is
    // dropped and the next call plans another.
    if (HasActions()) {
        // Walking away from the target: think again.
        if (TVector3::GetDistSq2d(GetMoveTarget(), at) > TVector3::GetDistSq2d(mPosition, at)) {
            ReleaseQuadReservation();
            ClearActions(0);
        }
        return;
    }
    ReleaseQuadReservation();
    // Heads for a free tile near the target itself; the branch above stops the walk once a firing
    // position is in reach. A target with no such tile, or one that cannot be reached, is given
    // up.
    TGridTile* tile = grid.FindNearestFreeTile(at, at, 3);
    if (tile && CanReach(tile->mCentre))
        QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    else
        SetTarget(nullptr);
}

void TEntCharacter::AttackRanged() {
    SelectWeapon();
    if (mCombatPhase != kPhaseAttackRanged || HasActions()) return;
    // A roll queues its own turn and animation and reserves the landing quad, so nothing more may
    // be added in this pass.
    if (RollAside()) return;
    if (!IsTargetInCone()) {
        QueueAction(new TCEntityActionTurnToFace(mTarget->GetPosition()), 0);
        return;
    }
    float reach = RangedReach();
    bool inReach = TVector3::GetDistSq2d(mPosition, mTarget->GetPosition()) <= reach * reach;
    // A target in cover needs no line of sight here, since it would be lost whenever it ducks. Its
    // distance still counts.
    if (!inReach || !(mTarget->IsInCoverPhase() || GetWorldGrid().HasLineOfSight(mPosition, mTarget->GetPosition()))) {
        SetCombatPhase(kPhaseMoveIntoRanged);
        return;
    }
    // Agents with a pistol or rifle shoot from cover where they find it.
    TEntWeapon* weapon = AsWeapon(mCurrentWeapon);
    int32_t type = weapon ? weapon->GetWeaponType() : -1;
    if (IsKindOf(ET_Agent) && (type == WeaponPistol || type == WeaponRifle) && FindCover())
        SetCombatPhase(kPhaseSeekCover);
    else
        MeleeAttack();
}

void TEntCharacter::AttackStaticTarget() {
    if (!mStaticTarget) return;
    const TVector3& at = mStaticTarget->GetPosition();
    // Standing on the target's own tile counts as distance 0, which rules out weapons with a
    // minimum range above 0.
    float distance = WorldToTile(mPosition) == WorldToTile(at) ? 0.0f : TVector3::GetDist2d(mPosition, at);
    // The state change to alert is queued last, so while one is pending a weapon swap is still
    // running and must not be queued again. The null target passed below lifts the ban on
    // long-range weapons.
    if (!FindActionOfType(kActionSetCombatState)) {
        TEntItem* choice = ChooseWeaponForRange(distance, nullptr);
        if (choice != mCurrentWeapon) {
            if (mCombatState != kCombatPassive) QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
            QueueAction(new TCEntityActionSetWeapon(choice), 0);
            QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
        }
    }
    if (HasActions()) return;
    // Unarmed, the range is 0, so even distance 0 leads to the approach.
    if (distance >= GetWeaponRange()) {
        // The target names the tile it is approached from: the centre of an
        // object three or more tiles across lies beyond any tile beside it,
        // so from there the blow lands whatever the distance to the centre.
        TGridTile* tile = GetAccessTileNear(mStaticTarget, mPosition, GetAccessLevel());
        if (!tile) return;
        // Already on the access tile, the character falls through and attacks from there even
        // though the distance exceeds its range.
        if (tile != WorldToTile(mPosition)) {
            // A free quad of that tile, not its centre: the centre counts as
            // one quad, and every attacker of the target is sent to the same
            // tile. With all four held it goes there holding none, and on
            // arrival takes one that has freed.
            TVector3 spot = tile->mCentre;
            if (!ReserveQuadInTile(tile, spot)) ReleaseQuadReservation();
            QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
            return;
        }
    }
    TGridTile* own = WorldToTile(mPosition);
    int quad = own && !own->IsSolid() ? own->PickFreeQuad(GetFacingOctant()) : -1;
    // A character that holds no quad takes one on its own tile before it strikes. If it stands
    // more than 0.01 from that spot it walks there first, and a later call strikes with the
    // reservation held.
    if (quad >= 0 && !HasQuadReservation()) {
        TVector3 spot = own->GetQuadCentre(quad);
        ReserveQuadAt(spot);
        if (!IsWithinRadius2D(spot, 0.01f)) {
            QueueAction(new TCEntityActionMoveTo(spot, 0.0f), 0);
            return;
        }
    }
    MeleeAttack();
}

// Two characters on one tile but in different quads are close whatever the distance given. Sharing
// a quad or standing on different tiles, they must be strictly nearer than distance.
bool TEntCharacter::IsCloseTo(const TEntCharacter* other, float distance) const {
    TGridTile* tile = WorldToTile(mPosition);
    if (tile && tile == WorldToTile(other->GetPosition()) &&
        tile->GetQuadAt(mPosition) != tile->GetQuadAt(other->GetPosition()))
        return true;
    return TVector3::GetDistSq2d(mPosition, other->GetPosition()) < distance * distance;
}

uint32_t TEntCharacter::ChooseAttackAnimation() const {
    // A random pick, so repeated blows can vary. The result 0 means there is no animation, and
    // MeleeAttack then holds the blow.
    const TStoredAnimation* attack = mAnimation ? mAnimation->GetAnimator().RandomAttackAnimation() : nullptr;
    return attack ? attack->mID : 0;
}
