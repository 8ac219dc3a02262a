/*
 * Plays a character's background motion in two layers and keeps them from competing. Each
 * locomotion update picks a table entry from speed and move mode, starts or retimes its cycle and
 * switches the idle layer off; when the speed drops to zero it fades the cycle and switches idling
 * back on. The idle layer loops one animation, sometimes replaced by a numbered variant, and
 * starts the loop again whenever it holds no live control. Speed and mode must be set before the
 * locomotion update, and its tables are filled in the constructor from the animations the animator
 * finds.
 */
#include "DravexGame/Characters/CharacterAnimLayers.h"

#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

TTime FrameTime() { return GetGameTimer().GetFrameTime(); }

// A layer's own sequence of what is only shown starts from its character's
// ID: the same in a game and in its save loaded, and apart for neighbours.
uint64_t ShownSeed(const TEntCharacter* character) {
    // A null character counts as ID 0, which leaves the added constant alone as the seed.
    return (character ? uint64_t(character->GetEntityID()) : 0u) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
}

// The next 32 bits of the sequence (splitmix64).
uint32_t NextShown(uint64_t& state) {
    uint64_t x = (state += 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((x ^ (x >> 31)) >> 32);
}

// A uniform value in [from, from + width) seconds from the layer's sequence.
TTime RandomSeconds(uint64_t& state, float from, float width) {
    // Dividing by 2^32 keeps the fraction below 1. With from 5 and width 20, a draw of 2147483648
    // gives 10, so the result is 15 seconds.
    double u = double(NextShown(state)) * double(width) / 4294967296.0;
    return TTime::MakeSecondsFromFloat(double(from) + u);
}

// Joins base and number before hashing, so "wait" and 3 give the ID of "wait3". Names longer than
// 63 characters are cut by the buffer.
uint32_t NumberedID(const char* base, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", base, number);
    return TResource::StrToID(name);
}

// An item counts only if it is both in the hand and visibly carried, so an empty inventory gives
// true.
bool HasNoVisibleHeldItem(const TEntCharacter* character) {
    for (const TEntItem* item : character->GetInventory())
        if (item->GetCarryState() == kCarriedHand && item->IsVisiblyCarried()) return false;
    return true;
}

// Where a character will be in 0.4 seconds at its present velocity.
TVector3 PredictedPosition(const TEntCharacter* character) {
    TVector3 at = character->GetPosition();
    at.SetAddMul(at, character->GetVelocity(), 0.4f);
    return at;
}

// The player pointer is tested before its ID is read, since a character may have no player.
// Minions of player 0 and characters with a nonzero tag are passed over.
bool IsGreetable(const TEntCharacter* other) {
    const TPlayer* player = other->GetPlayer();
    return !other->IsIncapacitated() && other->IsKindOf(ET_Minion) && player && player->GetPlayerID() != 0 &&
           other->GetCharacterTag() == 0;
}

} // namespace

// --- TCharacterIdleAnimation ---

TCharacterIdleAnimation::TCharacterIdleAnimation(TCharacterAnimation* set)
    : mModel(set->GetModel()), mCharacter(set->GetCharacter()), mAnimator(&set->GetAnimator()) {
    static const uint32_t kIdle = TResource::StrToID("idle");
    if (mModel) mIdleAnimation = mModel->FindAnimation(kIdle);
    RestartVariantTime();
    // Variants must be numbered from 1 without a gap: with wait1, wait2 and wait4 present, the
    // search ends at wait3 and two are stored.
    for (int i = 1; mModel && mModel->FindAnimation(NumberedID("wait", i)); ++i)
        mWaitVariants.push_back(NumberedID("wait", i));
}

// Seeding again before the draw is what makes the time repeatable: the first draw after a seed is
// the same for the same character. The variant comes due 5 to 25 seconds from this frame.
void TCharacterIdleAnimation::RestartVariantTime() {
    mShownRandom = ShownSeed(mCharacter);
    mNextVariantTime = FrameTime() + RandomSeconds(mShownRandom, 5.0f, 20.0f);
}

TAnimationControl* TCharacterIdleAnimation::GetControl() const {
    return mModel ? mModel->FindControl(mControlSerial) : nullptr;
}

void TCharacterIdleAnimation::Keep(TAnimationControl* control) { mControlSerial = control ? control->mSerial : 0; }

// The serial is cleared at once while the fade still runs for 0.2 seconds, so Update may start the
// next animation beside the fading one and blend the two.
void TCharacterIdleAnimation::FadeOutControl() {
    if (TAnimationControl* control = GetControl()) mModel->FadeAnimationOut(control, 0.2f);
    mControlSerial = 0;
}

// Only a change of state acts. Enabling updates at once, so the loop can start in this call
// instead of waiting for the next frame.
void TCharacterIdleAnimation::SetEnabled(bool enabled) {
    if (enabled == mEnabled) return;
    mEnabled = enabled;
    if (enabled)
        Update();
    else
        FadeOutControl();
}

// The layer stays enabled, so a later Update starts the loop again.
void TCharacterIdleAnimation::Stop() { FadeOutControl(); }

void TCharacterIdleAnimation::Update() {
    if (!mEnabled || !mModel) return;
    double now = GetAnimationTime();
    if (FrameTime() >= mNextVariantTime) {
        // The next time is drawn before the conditions are tested, so a variant that comes due
        // while the character moves or is overridden is dropped, not postponed.
        mNextVariantTime = FrameTime() + RandomSeconds(mShownRandom, 5.0f, 20.0f);
        if (!mCharacter->IsMovingDirectly() && !mOverrideSet && mCharacter->IsConscious() && !mWaitVariants.empty()) {
            FadeOutControl();
            const uint64_t low = NextShown(mShownRandom) & 0xFFFFu;
            // Scales a 16-bit draw to an index without a modulo. With 3 variants, 32768 gives
            // 98304 >> 16 = 1, and the largest draw, 65535, gives 2, so the index stays inside the
            // list.
            uint32_t wait = mWaitVariants[size_t((uint64_t(mWaitVariants.size()) * low) >> 16)];
            TAnimationControl* control = mModel->PlayAnimation(now, wait, 0);
            Keep(control);
            if (control) {
                mModel->FadeAnimationIn(control, 0.2f, 0);
                GrannySetControlWeight(control->mControl, kIdleWeight);
            }
        }
    }
    // Also brings the loop back after a variant: that one is started without the loop flag, and
    // once it ends GetControl returns null. If the variant failed to start, the loop follows in
    // the same call.
    if (mIdleAnimation && !GetControl() && mCharacter->IsConscious()) {
        TAnimationControl* control = mModel->PlayAnimation(now, mIdleAnimation, AnimationLoop);
        Keep(control);
        if (control) GrannySetControlWeight(control->mControl, kIdleWeight);
    }
}

// Only fades and stores; the new loop starts at the next Update of an enabled layer. A null
// animation is accepted and means no loop, and wait variants stay off until ResetOverride.
void TCharacterIdleAnimation::SetOverride(const TStoredAnimation* animation) {
    if (mIdleAnimation) FadeOutControl();
    mIdleAnimation = animation;
    mOverrideSet = true;
}

const TStoredAnimation* TCharacterIdleAnimation::ResetOverride() {
    static const uint32_t kIdle = TResource::StrToID("idle");
    if (mIdleAnimation) FadeOutControl();
    mOverrideSet = false;
    mIdleAnimation = mModel ? mModel->FindAnimation(kIdle) : nullptr;
    return mIdleAnimation;
}

// --- TCharacterLocomotion ---

TCharacterLocomotion::TCharacterLocomotion(TCharacterAnimation* set)
    : mModel(set->GetModel()), mAnimator(&set->GetAnimator()), mIdle(&set->GetIdle()), mCharacter(set->GetCharacter()),
      mNextGreetingTime(FrameTime()), mShownRandom(ShownSeed(mCharacter)) {
    BuildLocomotionTable();
    BuildAvoidanceTables();
}

// No delay is drawn here, so a greeting is allowed at once.
void TCharacterLocomotion::RestartGreetingTime() {
    mNextGreetingTime = FrameTime();
    mShownRandom = ShownSeed(mCharacter);
}

void TCharacterLocomotion::RestartControl() {
    if (mControl) Stop();
    mIdle->SetEnabled(true);
}

TAnimationControl* TCharacterLocomotion::GetControl() const { return mControl; }

// The idle layer is left as it is. A caller that wants the character to idle again must enable it,
// as RestartControl does.
void TCharacterLocomotion::Stop() {
    mAnimator->StopAnimation(mControl);
    mControl = nullptr;
}

// Rebuilding invalidates entry pointers obtained from ChooseEntry, so none may be kept across this
// call. Cycles the animator does not find are left out, and the table can end up empty.
void TCharacterLocomotion::BuildLocomotionTable() {
    Stop();
    mTable.clear();
    static const struct {
        const char* mName;
        int32_t mMoveMode;
    } kCycles[] = {{"walking", 0}, {"running", 2}, {"panicking", 3}, {"dancing", 1}};
    for (const auto& cycle : kCycles) {
        const TStoredAnimation* animation = mAnimator->FindAnimation(TResource::StrToID(cycle.mName));
        if (!animation) continue;
        std::string name = cycle.mName;
        // Parameter 1 over parameter 0 is the playing rate per unit of speed. With parameters 2
        // and 1 the factor is 0.5, so a speed of 3 plays at rate 1.5.
        float reference = animation->GetParameter(0);
        // Without a reference speed the rate cannot follow the speed: such a
        // cycle plays at its own rate (a factor of 0 marks it).
        float factor = reference != 0.0f ? animation->GetParameter(1) / reference : 0.0f;
        mTable.push_back({cycle.mMoveMode, reference, factor, animation,
                          mAnimator->FindAnimation(TResource::StrToID((name + "_greet_left").c_str())),
                          mAnimator->FindAnimation(TResource::StrToID((name + "_greet_right").c_str()))});
    }
}

// Both lists are numbered from 1 and end at the first missing number. The parameter order differs
// between them: distance is parameter 1 in both, but parameter 0 is an octant offset in one and a
// sensor description ID in the other.
void TCharacterLocomotion::BuildAvoidanceTables() {
    mAvoidance.clear();
    mSensorAvoidance.clear();
    for (int i = 1;; ++i) {
        const TStoredAnimation* animation = mAnimator->FindAnimation(NumberedID("avoidance", i));
        if (!animation) break;
        mAvoidance.push_back({int32_t(animation->GetParameter(0)), animation->GetParameter(1), animation});
    }
    for (int i = 1;; ++i) {
        const TStoredAnimation* animation = mAnimator->FindAnimation(NumberedID("avoidsensor", i));
        if (!animation) break;
        mSensorAvoidance.push_back({animation->GetParameter(1), uint32_t(animation->GetParameter(0)),
                                    int32_t(animation->GetParameter(2)), animation});
    }
}

const TCharacterLocomotion::TEntry* TCharacterLocomotion::ChooseEntry(float speed) const {
    const TEntry* best = nullptr;
    double bestCost = 1e15;
    for (const TEntry& entry : mTable) {
        double cost = double(entry.mReferenceSpeed - speed) * double(entry.mReferenceSpeed - speed);
        // An entry of another mode costs at least 100, so a matching one wins while its reference
        // is less than 10 from the speed. At speed 3, a matching reference of 1.5 costs 2.25,
        // while a perfect 3 in another mode costs 100.
        if (entry.mMoveMode != mMoveMode) cost = (cost + 1.0) * 100.0;
        // On equal cost the later table entry wins, so the order of kCycles matters.
        if (cost <= bestCost) {
            bestCost = cost;
            best = &entry;
        }
    }
    return best;
}

void TCharacterLocomotion::Update() {
    if (mSpeed < 1e-15f) mSpeed = 0.0f;
    if (mSpeed > 10.0f) mSpeed = 10.0f;
    const TEntry* entry = ChooseEntry(mSpeed);
    // Drops a control that has ended before its animation ID is read below. Without a model this
    // leaves mControl null, so the GetAnimID calls are not reached.
    if (mControl && !(mModel && mModel->IsPlaying(mControl))) mControl = nullptr;
    if (mSpeed > 0.0f) {
        if (!entry) return;
        uint32_t id = entry->mAnimation->GetID();
        // The cycle restarts only when its animation changes; otherwise just the rate follows the
        // speed. If playing returned null, the next update tries again.
        if (!mControl || mModel->GetAnimID(mControl) != id) {
            if (mControl) mAnimator->FadeOut(mModel->GetAnimID(mControl), 0.5f);
            mIdle->SetEnabled(false);
            mControl = mAnimator->PlayAnimationVariant(id, AnimationLoop);
            mAnimator->SetWeight(id, kLocomotionWeight);
            mAnimator->FadeIn(id, 0.6f);
        }
        mAnimator->SetSpeed(id, entry->mReferenceSpeed != 0.0f ? entry->mRateFactor * mSpeed : 1.0f);
        if (entry->mGreetLeft || entry->mGreetRight) CheckGreeting(*entry);
        return;
    }
    if (mControl) {
        mAnimator->FadeOut(mModel->GetAnimID(mControl), 0.5f);
        mControl = nullptr;
        mIdle->SetEnabled(true);
    }
}

void TCharacterLocomotion::CheckGreeting(const TEntry& entry) {
    TTime now = FrameTime();
    if (now < mNextGreetingTime) return;
    // The next check is set 3 to 8 seconds ahead before anything is tested, so a failed search
    // also waits and the characters are not scanned every frame.
    TTime chosen = now + TTime::MakeSecondsFromInt(3) + RandomSeconds(mShownRandom, 0.0f, 5.0f);
    mNextGreetingTime = chosen;
    if (!HasNoVisibleHeldItem(mCharacter) || mCharacter->GetMoveMode() != 0) return;
    TVector3 ahead = PredictedPosition(mCharacter);
    float heading = mCharacter->GetHeading();
    // Heading 0 points along +Y and a quarter turn along +X, hence sine for X and cosine for Y.
    TVector3 forward(std::sin(heading), std::cos(heading), 0.0f);
    for (TEntCharacter* other : GetAllCharacters()) {
        if (other == mCharacter || !other->IsActive() || !other->IsWithinRadius2D(mCharacter->GetPosition(), 2.0f))
            continue;
        if (!IsGreetable(other)) continue;
        // Nearness is judged from present positions, but the side from where both will be in 0.4
        // seconds, when the gesture is under way.
        int side = PointSideOfLine(ahead, PredictedPosition(other), forward);
        const TStoredAnimation* greet = side == 2 ? entry.mGreetLeft : side == 3 ? entry.mGreetRight : nullptr;
        if (side != 2 && side != 3) continue;
        // A greeting adds 5 seconds to the drawn wait: a random part of 2 gives 5 seconds without
        // a greeting and 10 with one.
        mNextGreetingTime = chosen + TTime::MakeSecondsFromInt(5);
        TAnimationControl* control =
            mModel->PlayAnimationWithMask(GetAnimationTime(), greet, GetTrackMask(mCharacter, kAnimMaskUpperBody), 0);
        if (control) GrannySetControlWeight(control->mControl, kGreetingWeight);
        return;
    }
}
