#pragma once
// The per-character animation set: the character's animated model with the
// animator that plays on it (and on the items attached to the character),
// the idle layer and the locomotion layer. Every animation a character plays
// goes through its animator.
#include <cstdint>
#include <vector>

class TAnimationControl;
class TAnimationModel;
class TAnimationSet;
class TCharacterAnimation;
class TCharacterIdleAnimation;
class TCharacterLocomotion;
class TEntCharacter;
class TEntityElementClump;
class TStoredAnimation;

// Play flag: the animation plays on every attached item, not only on those
// held in the hand (in the call's flags or the stored animation's own).
constexpr uint32_t kAnimPlayOnAllAttachments = 0x200;

class TCharacterAnimator {
public:
    explicit TCharacterAnimator(TCharacterAnimation* owner);
    virtual ~TCharacterAnimator();
    TCharacterAnimator(const TCharacterAnimator&) = delete;
    TCharacterAnimator& operator=(const TCharacterAnimator&) = delete;

    // The override bank first (when set), then the model's own bank.
    const TStoredAnimation* FindAnimation(uint32_t id) const;
    TAnimationControl* PlayAnimationVariant(uint32_t id, uint32_t flags);
    TAnimationControl* PlayStoredAnimation(const TStoredAnimation* animation, uint32_t flags);
    void StopAnimation(TAnimationControl* control);
    void StopAll();
    void FadeIn(uint32_t id, float seconds);
    void FadeOut(uint32_t id, float seconds);
    void SetSpeed(uint32_t id, float speed);
    void SetWeight(uint32_t id, float weight);
    void SetOverrideBank(TAnimationSet* bank);
    TAnimationSet* GetOverrideBank() const { return mOverrideBank; }
    // Rebuilds the variant lists and the locomotion layer's tables.
    void Rebuild();
    const TStoredAnimation* RandomAttackAnimation() const;
    // A variant of at most the given length (plus 0.1 seconds), or null.
    const TStoredAnimation* RandomQueueAnimation(float longestSeconds) const;

    int GetAttackVariantCount() const { return int(mAttackVariants.size()); }
    int GetQueueVariantCount() const { return int(mQueueVariants.size()); }

private:
    struct TQueueVariant {
        float mDuration;
        const TStoredAnimation* mAnimation;
    };

    // name1, name2, ... from one bank, up to the first missing number.
    std::vector<const TStoredAnimation*> FindNumberedVariants(const char* baseName) const;
    // Calls visit with every attached item's model.
    template <class Visit>
    void ForEachItemModel(Visit visit);
    // Calls apply with each model (the character's, then its items') and its
    // control playing the animation.
    template <class Apply>
    void ForEachPlayingControl(uint32_t id, Apply apply);

    TCharacterAnimation* mOwner;
    TAnimationModel* mModel;
    TEntCharacter* mCharacter;
    TAnimationSet* mOverrideBank = nullptr;
    std::vector<const TStoredAnimation*> mAttackVariants;
    std::vector<TQueueVariant> mQueueVariants;
};

class TCharacterAnimation {
public:
    explicit TCharacterAnimation(TEntCharacter* character);
    virtual ~TCharacterAnimation();
    TCharacterAnimation(const TCharacterAnimation&) = delete;
    TCharacterAnimation& operator=(const TCharacterAnimation&) = delete;

    // Every frame: the locomotion layer, then the idle layer.
    void Update();
    // Stops everything and lets the layers start again from rest.
    void Reset();

    TEntityElementClump* GetClump() const { return mClump; }
    TEntCharacter* GetCharacter() const { return mCharacter; }
    TAnimationModel* GetModel() const { return mModel; }
    TCharacterAnimator& GetAnimator() const { return *mAnimator; }
    TCharacterIdleAnimation& GetIdle() const { return *mIdle; }
    TCharacterLocomotion& GetLocomotion() const { return *mLocomotion; }

private:
    TEntityElementClump* mClump;
    TEntCharacter* mCharacter;
    TAnimationModel* mModel;
    TCharacterAnimator* mAnimator = nullptr;
    TCharacterIdleAnimation* mIdle = nullptr;
    TCharacterLocomotion* mLocomotion = nullptr;
};

// The current game time in seconds, the clock animations start on.
double GetAnimationTime();
// Writes each animation the renderer starts to the debug output the first
// time it starts with given flags (one line: name, flags and time), or stops
// doing so.
void SetAnimationPlayLogging(bool on);
