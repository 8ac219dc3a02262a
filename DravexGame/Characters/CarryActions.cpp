/*
 * Moves helpless characters by queueing ordinary walks and pick-ups. Carrying is a chain: the
 * action ends at once after queueing one step and a fresh copy of itself, which looks at the
 * situation anew. Escorting instead stays one action that steers both characters at every update,
 * and between Start and Stop it lends the captive the escorter's access level. Recovery plays the
 * getting-up animation and wakes the owner when it is over.
 */
#include "DravexGame/Characters/CarryActions.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <cmath>

namespace {

constexpr float kArrivedRadius = 0.01f;
// Farther apart than this the escort stops and closes up first.
constexpr float kEscortDriftDistance = 2.0f;
// The escorter follows directly while farther than this.
constexpr float kEscortFollowDistance = 0.4f;
// How far back along the pair the escorter walks to close up.
constexpr float kEscortCloseUpShare = 0.4f;

// A place off the grid counts as blocked, so callers need no null test of their own.
bool IsSolidOrMissing(TGridTile* tile) { return !tile || tile->IsSolid(); }

} // namespace

bool IsCaptiveTag(int32_t tag) { return tag == kTagCapture || tag == kTagSendTo || tag == kTagKillCaptive; }

// --- MoveUnconsciousCharacter ---

void TCEntityActionMoveUnconsciousCharacter::VisitFields(TActionFieldVisitor& v) {
    v.Vector("Destination", mDestination);
    v.Entity("UnconsciousCharacter", mCharacter);
}

bool TCEntityActionMoveUnconsciousCharacter::Update() {
    auto* character = dynamic_cast<TEntCharacter*>(mCharacter.Get());
    // Nothing is left to do once the character is gone or has woken up, so the chain ends here
    // instead of queueing another step.
    if (!mOwner || !character || !character->IsActive() || character->IsConscious()) return true;
    if (mOwner->IsCarrying(character)) {
        if (IsCaptiveTag(character->GetCharacterTag())) character->SetCaptured(true);
        if (mOwner->IsWithinRadius2D(mDestination, kArrivedRadius)) return true;
        // The copy is queued before the walk because each insertion goes in front of the one
        // before: the walk runs first, then the copy checks whether the owner has arrived.
        mOwner->QueueActionNext(new TCEntityActionMoveUnconsciousCharacter(mDestination, character), 0);
        mOwner->QueueActionNext(new TCEntityActionMoveTo(mDestination, 0.0f), 0);
        return true;
    }
    // Somebody else holds the character by now; the owner gives up and does not queue a pick-up.
    if (character->GetCarrier()) return true;
    mOwner->QueueActionNext(new TCEntityActionMoveUnconsciousCharacter(mDestination, character), 0);
    mOwner->QueueActionNext(new TCEntityActionPickUpItem(character, false), 0);
    return true;
}

// --- EscortCharacter ---

TCEntityActionEscortCharacter::TCEntityActionEscortCharacter(const TVector3& destination, TEntCharacter* character)
    : TCEntityActionNamed("EscortCharacter"), mDestination(destination), mEscortedCharacter(character) {
    if (character) {
        // A second escort of a captive (a device with two torturers) finds
        // the first's level on it: the first keeps the captive's own.
        const bool escorted = character->GetMovementFlags() & kEscortMoveFlag;
        // The flag is set by Start, not here, so another escort is noticed once it has started.
        mSavedAccessLevel = escorted ? kSecondEscort : character->GetAccessLevel();
        mLastTileEntered = WorldToTile(character->GetPosition());
    }
}

// Takes back the guarded animations and idle that Update may have given the captive. The movement
// flags and the access level are handled by Stop.
TCEntityActionEscortCharacter::~TCEntityActionEscortCharacter() {
    TEntCharacter* escorted = GetEscorted();
    if (escorted && escorted->IsActive()) {
        if (TCharacterAnimation* animation = escorted->GetAnimation())
            animation->GetAnimator().SetOverrideBank(nullptr);
        escorted->ClearIdleOverride();
    }
}

void TCEntityActionEscortCharacter::VisitFields(TActionFieldVisitor& v) {
    v.Vector("Destination", mDestination);
    v.Entity("EscortedCharacter", mEscortedCharacter);
    v.Tile("LastTileEntered", mLastTileEntered);
    v.VectorList("Waypoint", mWaypoints);
    // The captive's own level, given back when the escort stops: without it
    // a reloaded escort would leave the escorter's level on it for good. A
    // record written before the key was kept reads as none (-1).
    v.Int("SavedAccessLevel", mSavedAccessLevel);
}

TError TCEntityActionEscortCharacter::Load(TAsciiInFilter& filter) {
    TError result = TCEntityActionNamed::Load(filter);
    // The marks -2 (second escort) and -1 (none kept) pass along with the real levels 0 to 2; a 3
    // is refused.
    if (result && (mSavedAccessLevel < kSecondEscort || mSavedAccessLevel > 2)) {
        ReportKeywordError("EscortCharacter keeps access level %d, not 0, 1 or 2", int(mSavedAccessLevel));
        return TError(kErrFail);
    }
    return result;
}

TEntCharacter* TCEntityActionEscortCharacter::GetEscorted() const {
    return dynamic_cast<TEntCharacter*>(mEscortedCharacter.Get());
}

void TCEntityActionEscortCharacter::Start() {
    TEntCharacter* escorted = GetEscorted();
    if (!mOwner || !escorted) return;
    mOwner->SetMovementFlags(kEscortMoveFlag);
    if (mSavedAccessLevel == kSecondEscort) return; // the first escort leads
    escorted->SetMovementFlags(kEscortMoveFlag);
    escorted->SetAccessLevel(mOwner->GetAccessLevel());
}

// The owner's flag goes even when the captive no longer exists. A second escort leaves the
// captive's flag and level to the first, and a kept level of -1 leaves the present level as it is.
void TCEntityActionEscortCharacter::Stop() {
    TEntCharacter* escorted = GetEscorted();
    if (mOwner) mOwner->ClearMovementFlags(kEscortMoveFlag);
    if (!escorted || mSavedAccessLevel == kSecondEscort) return;
    escorted->ClearMovementFlags(kEscortMoveFlag);
    if (mSavedAccessLevel != -1) escorted->SetAccessLevel(mSavedAccessLevel);
}

// Checks run from final to routine: captive lost or able again, no route, arrived, too far apart,
// and only then the normal leading and following. The first three call Stop before they end the
// action, so that the captive gets its own level back.
bool TCEntityActionEscortCharacter::Update() {
    TEntCharacter* escorted = GetEscorted();
    if (!mOwner || !escorted || !escorted->IsActive() || !escorted->IsIncapacitated() || !escorted->IsInGame()) {
        Stop();
        return true;
    }
    const TVector3& at = escorted->GetPosition();
    TGridTile* under = WorldToTile(at);
    // The route is tested only while the captive stands on an open tile; on a solid one, or off
    // the grid, the escort goes on without this test.
    if (under && !under->IsSolid()) {
        TGridTile* destination = WorldToTile(mDestination);
        if (IsSolidOrMissing(destination) ||
            !GetWorldGrid().ArePositionsConnected(at, mDestination, escorted->GetAccessLevel())) {
            Stop();
            return true;
        }
    }
    float apart = Distance3D(mOwner->GetPosition(), at);
    // Idle means neither walking nor having anything queued, so the walk below is given once and
    // not again at every update.
    bool idle = !escorted->IsMovingDirectly() && !escorted->HasActions();
    // Arrival is judged in the ground plane: a destination given at another
    // height is still reached.
    if (idle && escorted->IsWithinRadius2D(mDestination, kArrivedRadius) && apart <= kEscortDriftDistance) {
        mOwner->StopMoving();
        Stop();
        return true;
    }
    if (apart > kEscortDriftDistance) {
        escorted->StopMoving();
        escorted->ClearActions(0);
        mOwner->StopMoving();
        // The point lies on the line between the two, 0.4 of the gap short of the captive. With
        // the owner at x = 0 and the captive at x = 5 it is 5 - 5 * 0.4 = 3, which leaves a gap of
        // 2, just within the drift limit. From 10 apart the first walk leaves 4, and a second one
        // is needed.
        TVector3 point = at - (at - mOwner->GetPosition()) * kEscortCloseUpShare;
        if (IsSolidOrMissing(WorldToTile(point))) point = at;
        // Neither the point nor the captive's own place can be walked to: both stand still and the
        // next update tries again.
        if (IsSolidOrMissing(WorldToTile(point))) return false;
        mOwner->QueueActionFirst(new TCEntityActionMoveTo(point, 0.0f), 0);
        return false;
    }
    if (idle) {
        escorted->QueueAction(new TCEntityActionMoveTo(mDestination, 0.0f), 0);
        mOwner->StopAllAnimations();
        if (IsCaptiveTag(escorted->GetCharacterTag())) {
            TCharacterAnimation* animation = escorted->GetAnimation();
            // An override bank already in place is kept, so the set and the idle are not replaced
            // each time the captive pauses.
            if (animation && !animation->GetAnimator().GetOverrideBank()) {
                animation->GetAnimator().SetOverrideBank(GetBeingGuardedSet(GetCharacterBodyType(escorted)));
                escorted->SetIdleOverride(GetActionAnimIDs().Idle);
            }
            escorted->SetCaptured(true);
        }
    }
    // Between 0.4 and 2 apart the owner heads for the captive's present position, renewed at every
    // update; nearer than that it waits, so as not to walk into the captive.
    if (apart > kEscortFollowDistance)
        mOwner->MoveDirectlyTo(at);
    else
        mOwner->StopMoving();
    return false;
}

// --- RecoverCapacity ---

void TCEntityActionRecoverCapacity::Start() {
    if (!mOwner) return;
    const TActionAnimIDs& ids = GetActionAnimIDs();
    if (mOwner->IsAnimationPlaying(ids.StandToCollapse) || mOwner->IsAnimationPlaying(ids.PutDown)) {
        mOwner->StopAllAnimations();
        mOwner->PlayAnimation(ids.CollapseToStand, 0x20);
    }
}

bool TCEntityActionRecoverCapacity::Update() {
    if (!mOwner) return true;
    uint32_t id = GetActionAnimIDs().CollapseToStand;
    // A missing animation counts as finished. Without this an owner for whom Start played nothing
    // would wait for good and never be woken.
    if (!mOwner->HasAnimation(id) || mOwner->IsAnimationFinished(id)) {
        mOwner->WakeUp();
        return true;
    }
    return false;
}
