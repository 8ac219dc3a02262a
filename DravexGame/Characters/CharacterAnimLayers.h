#pragma once
// The two animation layers that animate a character without any action
// asking: a faint idle loop with occasional "wait" variants, and the walking,
// running, panicking or dancing cycle matched to the character's speed, with
// greetings to minions passed on the way and the dodge tables of trap and
// sensor avoidance. What they draw at random (when a wait variant plays and
// which, when a walker may greet next) is only shown: each layer draws it
// from its own sequence, started from its character's ID, never from the
// game's generator, whose draws a save does not hold for the screen.
#include "TarnBase/General/Time.h"

#include <cstdint>
#include <vector>

class TAnimationControl;
class TAnimationModel;
class TCharacterAnimation;
class TCharacterAnimator;
class TEntCharacter;
class TStoredAnimation;

// The weights the layers play at.
constexpr float kIdleWeight = 0.015f;
constexpr float kLocomotionWeight = 0.1f;
constexpr float kGreetingWeight = 0.8f;

class TCharacterIdleAnimation {
public:
    explicit TCharacterIdleAnimation(TCharacterAnimation* set);
    virtual ~TCharacterIdleAnimation() = default;
    TCharacterIdleAnimation(const TCharacterIdleAnimation&) = delete;
    TCharacterIdleAnimation& operator=(const TCharacterIdleAnimation&) = delete;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return mEnabled; }
    void Stop();
    void Update();
    void SetOverride(const TStoredAnimation* animation);
    const TStoredAnimation* ResetOverride();

    const TStoredAnimation* GetIdleAnimation() const { return mIdleAnimation; }
    // The layer's own control while it plays, else null.
    TAnimationControl* GetControl() const;
    TTime GetNextVariantTime() const { return mNextVariantTime; }
    const std::vector<uint32_t>& GetWaitVariants() const { return mWaitVariants; }
    // The next variant's time drawn again, as a new layer draws it (a
    // loaded character's layers are new: runs that compare a loaded game
    // with the saved one restart the saved one's the same way).
    void RestartVariantTime();

private:
    void FadeOutControl();
    void Keep(TAnimationControl* control);

    TAnimationModel* mModel;
    TEntCharacter* mCharacter;
    TCharacterAnimator* mAnimator;
    const TStoredAnimation* mIdleAnimation = nullptr;
    bool mOverrideSet = false;
    // The layer's control by its serial number (0 for none): the model frees
    // controls that end, and may make another at the same address.
    uint32_t mControlSerial = 0;
    bool mEnabled = true;
    TTime mNextVariantTime;
    uint64_t mShownRandom = 0;
    std::vector<uint32_t> mWaitVariants;
};

class TCharacterLocomotion {
public:
    struct TEntry {
        int32_t mMoveMode;
        float mReferenceSpeed;
        float mRateFactor;
        const TStoredAnimation* mAnimation;
        const TStoredAnimation* mGreetLeft;
        const TStoredAnimation* mGreetRight;
    };
    struct TAvoidance {
        int32_t mOctantOffset;
        float mDistance;
        const TStoredAnimation* mAnimation;
    };
    struct TSensorAvoidance {
        float mDistance;
        uint32_t mSensorDescriptionID;
        int32_t mRepeatCount;
        const TStoredAnimation* mAnimation;
    };

    explicit TCharacterLocomotion(TCharacterAnimation* set);
    virtual ~TCharacterLocomotion() = default;
    TCharacterLocomotion(const TCharacterLocomotion&) = delete;
    TCharacterLocomotion& operator=(const TCharacterLocomotion&) = delete;

    void Update();
    void Stop();
    void BuildLocomotionTable();
    void BuildAvoidanceTables();

    void SetMoveMode(int32_t mode) { mMoveMode = mode; }
    int32_t GetMoveMode() const { return mMoveMode; }
    void SetSpeed(float speed) { mSpeed = speed; }
    float GetSpeed() const { return mSpeed; }
    const std::vector<TEntry>& GetTable() const { return mTable; }
    const std::vector<TAvoidance>& GetAvoidanceTable() const { return mAvoidance; }
    const std::vector<TSensorAvoidance>& GetSensorAvoidanceTable() const { return mSensorAvoidance; }
    // The layer's own control while it plays, else null.
    TAnimationControl* GetControl() const;
    TTime GetNextGreetingTime() const { return mNextGreetingTime; }
    // Greetings allowed from now on, as a new layer allows them.
    void RestartGreetingTime();
    // No control of its own and the idle layer enabled, as new layers start:
    // a control that ended by itself leaves the idle layer off until the
    // next walk ends.
    void RestartControl();
    // The entry the speed and move mode choose, or null for an empty table.
    const TEntry* ChooseEntry(float speed) const;

private:
    void CheckGreeting(const TEntry& entry);

    TAnimationModel* mModel;
    TCharacterAnimator* mAnimator;
    TCharacterIdleAnimation* mIdle;
    TEntCharacter* mCharacter;
    int32_t mMoveMode = 0;
    float mSpeed = 0.0f;
    std::vector<TEntry> mTable;
    std::vector<TAvoidance> mAvoidance;
    std::vector<TSensorAvoidance> mSensorAvoidance;
    TAnimationControl* mControl = nullptr;
    TTime mNextGreetingTime;
    uint64_t mShownRandom = 0;
};
