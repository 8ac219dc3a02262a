#pragma once
// Animation models: the playing animations of an animated clump, each a
// control of the animation runtime (Middleware/Granny/GrannyControls.h) on a
// deterministic clock. A model knows the animations its model file lists
// (name and length); the animation set given to it is kept as given.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

class TAnimationSet;
struct granny_control;
struct granny_model_instance;

// A stored animation: its ID (the name hash) and its length in seconds.
struct TStoredAnimation {
    uint32_t mID = 0;
    float mDuration = 1.0f;
};

// Play flags.
enum TAnimationPlayFlags : uint32_t {
    AnimationPlayOnce = 0x01, // otherwise the animation loops for ever
};

class TAnimationControl : public TBaseAllocator {
public:
    uint32_t mAnimationID = 0;
    granny_control* mControl = nullptr;
};

class TAnimationModel : public TBaseAllocator {
public:
    TAnimationModel();
    ~TAnimationModel();
    TAnimationModel(const TAnimationModel&) = delete;
    TAnimationModel& operator=(const TAnimationModel&) = delete;

    // An animation of the model file.
    void DefineAnimation(const char* name, float duration);
    const TStoredAnimation* FindAnimation(uint32_t id) const;

    // Starts an animation at the given time; null for an animation the model
    // does not know (by ID).
    TAnimationControl* PlayAnimation(float now, const TStoredAnimation* animation, uint32_t flags, void* model,
                                     void* mask);
    TAnimationControl* PlayAnimation(float now, uint32_t animationID, uint32_t flags);
    // The newest control playing the animation, or null.
    TAnimationControl* GetPlayingAnimation(uint32_t animationID) const;
    void StopAnimation(uint32_t animationID);
    void StopControl(TAnimationControl* control);
    void StopAll();
    // Advances every control to the time.
    void Process(float time);
    void UpdateBones() { ++mBoneUpdates; }

    void SetAnimationSet(TAnimationSet* set) { mAnimationSet = set; }
    TAnimationSet* GetAnimationSet() const { return mAnimationSet; }
    // A model is set up for playing once it knows at least one animation.
    bool IsSetUpForPlaying() const { return !mAnimations.empty(); }
    granny_model_instance* GetModelInstance() const { return mInstance; }
    const std::vector<TAnimationControl*>& GetControls() const { return mControls; }
    float GetLastProcessTime() const { return mLastTime; }
    int GetBoneUpdates() const { return mBoneUpdates; }

private:
    granny_model_instance* mInstance;
    TAnimationSet* mAnimationSet = nullptr;
    std::vector<TStoredAnimation> mAnimations;
    std::vector<TAnimationControl*> mControls;
    float mLastTime = 0.0f;
    int mBoneUpdates = 0;
};
