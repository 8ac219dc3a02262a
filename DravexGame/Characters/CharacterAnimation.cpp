/*
 * Plays a character's animations on its model and on the items attached to it. TCharacterAnimation
 * owns the animator and the idle and locomotion layers and updates the layers in turn. The
 * animator finds a stored animation by ID, starts it on the character and hands it to the item
 * attachments with the same start time; later stops, fades, speeds and weights reach the items'
 * controls again through that ID. A new override bank must be followed by Rebuild, because the
 * variant lists hold pointers into the bank they were built from.
 */
#include "DravexGame/Characters/CharacterAnimation.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAttachment.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/Resource.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

double GetAnimationTime() { return GetGameTimer().GetFrameTimeSeconds(); }

// The listener captures nothing and reaches the logged set because that is static. Switching off
// leaves the set filled; the next switch-on empties it, so animations are reported afresh.
void SetAnimationPlayLogging(bool on) {
    if (!on) {
        TAnimationModel::SetPlayListener(nullptr);
        return;
    }
    // Each animation is logged the first time it starts with given flags:
    // the debug log flushes every line to disk, and on a base of hundreds of
    // characters a line for every start would cost more than the frame.
    static std::set<std::pair<std::string, uint32_t>> logged;
    logged.clear();
    TAnimationModel::SetPlayListener([](const TAnimationModel*, const TStoredAnimation* animation, uint32_t flags) {
        // Name and flags together form the key: an animation started with flags 0 and then 0x200
        // gives two lines, a third start with 0 gives none.
        if (!logged.emplace(animation->GetName(), flags).second) return;
        TracewellDebugPrintf("Animation played: %s (flags 0x%x) at %.2f s\n", animation->GetName().c_str(), flags,
                             GetAnimationTime());
    });
}

// --- TCharacterAnimation ---

TCharacterAnimation::TCharacterAnimation(TEntCharacter* character)
    : mClump(character->GetClump()), mCharacter(character), mModel(mClump ? mClump->GetAnimationModel() : nullptr) {
    if (mModel) GrannySetLocalPoseFillThreshold(mModel->GetModelInstance(), 0.01f);
    // The animator's constructor reads the model and character from this object, which the
    // initialiser list has already set. Rebuild dereferences the locomotion layer, so it must not
    // run before that layer is created below.
    mAnimator = new TCharacterAnimator(this);
    mIdle = new TCharacterIdleAnimation(this);
    mLocomotion = new TCharacterLocomotion(this);
}

TCharacterAnimation::~TCharacterAnimation() {
    delete mLocomotion;
    delete mAnimator;
    delete mIdle;
}

void TCharacterAnimation::Update() {
    mLocomotion->Update();
    mIdle->Update();
}

// The layers are stopped before the animator clears what is left on the model and items. The
// closing updates run in the normal frame order, so the layers can choose again within this call.
void TCharacterAnimation::Reset() {
    mLocomotion->Stop();
    mIdle->Stop();
    mAnimator->StopAll();
    mLocomotion->Update();
    mIdle->Update();
}

// --- TCharacterAnimator ---

TCharacterAnimator::TCharacterAnimator(TCharacterAnimation* owner)
    : mOwner(owner), mModel(owner->GetModel()), mCharacter(owner->GetCharacter()) {}

TCharacterAnimator::~TCharacterAnimator() = default;

const TStoredAnimation* TCharacterAnimator::FindAnimation(uint32_t id) const {
    if (mOverrideBank)
        if (const TStoredAnimation* found = mOverrideBank->FindAnimation(id)) return found;
    return mModel ? mModel->FindAnimation(id) : nullptr;
}

TAnimationControl* TCharacterAnimator::PlayAnimationVariant(uint32_t id, uint32_t flags) {
    return PlayStoredAnimation(FindAnimation(id), flags);
}

// One time stamp serves the character and its items, so they start in step. The returned control
// is the character's alone. A null animation is still passed to the model, but the items are left
// as they are.
TAnimationControl* TCharacterAnimator::PlayStoredAnimation(const TStoredAnimation* animation, uint32_t flags) {
    if (!mModel) return nullptr;
    double now = GetAnimationTime();
    TAnimationControl* control = mModel->PlayAnimation(now, animation, flags);
    if (!animation) return control;
    bool all = ((flags | animation->GetFlags()) & kAnimPlayOnAllAttachments) != 0;
    for (TCharacterAttachment* attachment : mCharacter->GetItemAttachments())
        if (all || attachment->GetItem()->GetCarryState() == kCarriedHand)
            attachment->PlayAnimation(now, animation, flags);
    return control;
}

template <class Visit>
void TCharacterAnimator::ForEachItemModel(Visit visit) {
    for (TCharacterAttachment* attachment : mCharacter->GetItemAttachments()) {
        TEntityElementClump* clump = attachment->GetItem()->GetClump();
        if (TAnimationModel* model = clump ? clump->GetAnimationModel() : nullptr) visit(model);
    }
}

void TCharacterAnimator::StopAnimation(TAnimationControl* control) {
    if (!mModel || !mModel->IsPlaying(control)) return;
    // The ID is read before the stop, since the control may not be usable afterwards. The items
    // have controls of their own, which can be found by ID but not through this pointer.
    uint32_t id = mModel->GetAnimID(control);
    mModel->StopControl(control);
    ForEachItemModel([id](TAnimationModel* model) { model->StopAnimation(id); });
}

// Items do not stay at rest: each is offered its carry animation again and is placed at once
// instead of at the next update.
void TCharacterAnimator::StopAll() {
    if (mModel) mModel->StopAll();
    double now = GetAnimationTime();
    for (TCharacterAttachment* attachment : mCharacter->GetItemAttachments()) {
        attachment->GetItem()->StopAllAnimations();
        attachment->SyncCarryAnimation();
        attachment->Update(now);
    }
}

template <class Apply>
void TCharacterAnimator::ForEachPlayingControl(uint32_t id, Apply apply) {
    // A model that is not playing the ID is skipped. Fades, speeds and weights therefore act on
    // running controls and store nothing for a later start.
    auto visit = [id, &apply](TAnimationModel* model) {
        if (TAnimationControl* control = model->GetPlayingAnimation(id)) apply(model, control);
    };
    if (mModel) visit(mModel);
    ForEachItemModel(visit);
}

void TCharacterAnimator::FadeIn(uint32_t id, float seconds) {
    ForEachPlayingControl(id, [seconds](TAnimationModel* model, TAnimationControl* control) {
        model->FadeAnimationIn(control, seconds, 1);
    });
}

void TCharacterAnimator::FadeOut(uint32_t id, float seconds) {
    ForEachPlayingControl(id, [seconds](TAnimationModel* model, TAnimationControl* control) {
        model->FadeAnimationOut(control, seconds);
    });
}

void TCharacterAnimator::SetSpeed(uint32_t id, float speed) {
    ForEachPlayingControl(
        id, [speed](TAnimationModel*, TAnimationControl* control) { GrannySetControlSpeed(control->mControl, speed); });
}

void TCharacterAnimator::SetWeight(uint32_t id, float weight) {
    ForEachPlayingControl(id, [weight](TAnimationModel*, TAnimationControl* control) {
        GrannySetControlWeight(control->mControl, weight);
    });
}

void TCharacterAnimator::SetOverrideBank(TAnimationSet* bank) {
    mOverrideBank = bank;
    Rebuild();
}

std::vector<const TStoredAnimation*> TCharacterAnimator::FindNumberedVariants(const char* baseName) const {
    std::vector<const TStoredAnimation*> variants;
    for (int i = 1;; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%d", baseName, i);
        uint32_t id = TResource::StrToID(name);
        // Unlike FindAnimation, a miss in the override bank does not fall back to the model: an
        // override bank without attack1 gives no attack variants at all.
        const TStoredAnimation* found = nullptr;
        if (mOverrideBank)
            found = mOverrideBank->FindAnimation(id);
        else if (mModel)
            found = mModel->FindAnimation(id);
        // Numbers must run without gaps: with attack1, attack2 and attack4 in the bank, the miss
        // on 3 ends the list at two.
        if (!found) return variants;
        variants.push_back(found);
    }
}

void TCharacterAnimator::Rebuild() {
    mAttackVariants = FindNumberedVariants("attack");
    mQueueVariants.clear();
    for (const TStoredAnimation* animation : FindNumberedVariants("queue"))
        mQueueVariants.push_back({animation->GetDuration(), animation});
    mOwner->GetLocomotion().BuildLocomotionTable();
    mOwner->GetLocomotion().BuildAvoidanceTables();
}

const TStoredAnimation* TCharacterAnimator::RandomAttackAnimation() const {
    if (mAttackVariants.empty()) return nullptr;
    return mAttackVariants[size_t(PickGameRandomIndex(int(mAttackVariants.size())))];
}

const TStoredAnimation* TCharacterAnimator::RandomQueueAnimation(float longestSeconds) const {
    std::vector<const TStoredAnimation*> fitting;
    // For longestSeconds 2.0 the limit is 2.1: variants of 1.5 and 2.05 seconds are kept, one of
    // 3.0 is not.
    for (const TQueueVariant& variant : mQueueVariants)
        if (variant.mDuration <= longestSeconds + 0.1f) fitting.push_back(variant.mAnimation);
    if (fitting.empty()) return nullptr;
    return fitting[size_t(PickGameRandomIndex(int(fitting.size())))];
}
