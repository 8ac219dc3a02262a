#pragma once
// Animation models: the playing animations of an animated clump, each a
// control of the animation runtime (Middleware/Granny/GrannyControls.h) on a
// deterministic clock. A model knows the animations its model file lists and
// searches the animation set given to it first; it has a skeleton of named
// bones whose world poses tests set by hand (identity until set).
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Matrix4.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAnimationModel;
class TAnimationSet;
class TStoredAnimation;
struct granny_animation;
struct granny_control;
struct granny_model_instance;
struct granny_skeleton;
struct granny_track_mask;

// Play flags; the others are passed through to the control untouched.
enum TAnimationPlayFlags : uint32_t {
    AnimationHoldAtEnd = 0x02, // the control stays on its last frame once it has run
    AnimationLoop = 0x04,      // loops for ever
};

// The cached data behind a stored animation. The stored animation holds one
// reference; others may hold more. Once its stored animation is gone (its set
// was released) the node may be released by whoever still holds it; it is
// destroyed when its last reference goes.
class TAnimationCacheNode : public TBaseAllocator {
public:
    // The size of the animation cache all nodes share (only kept headless).
    static void SetAnimationCacheSize(uint32_t bytes) { ms_CacheSize = bytes; }
    static uint32_t GetAnimationCacheSize() { return ms_CacheSize; }
    // Bytes the cached animations take now (none are cached headless).
    static uint32_t GetCurrentFootprint() { return 0; }

    TAnimationCacheNode(uint32_t identifier, float duration);
    ~TAnimationCacheNode();
    TAnimationCacheNode(const TAnimationCacheNode&) = delete;
    TAnimationCacheNode& operator=(const TAnimationCacheNode&) = delete;

    granny_animation* GetAnimData() const { return mAnimation; }
    uint32_t GetIdentifier() const { return mIdentifier; }
    int32_t GetRefCount() const { return mRefCount; }
    void AddRef() { ++mRefCount; }
    // Drops one reference; destroys the node at 0.
    void Release();
    bool MayBeReleased() const { return mOrphaned; }
    void Orphan() { mOrphaned = true; }

private:
    static uint32_t ms_CacheSize;
    uint32_t mIdentifier;
    int32_t mRefCount = 0;
    bool mOrphaned = false;
    granny_animation* mAnimation;
};

// One animation of a bank: its name and ID (the name hash), flags (callers
// read 0x100 and 0x200), the parameter text (numbers separated by blanks)
// and its length in seconds.
class TStoredAnimation : public TBaseAllocator {
public:
    TStoredAnimation(const char* name, float duration, uint32_t flags = 0, const char* text = "");
    ~TStoredAnimation();
    TStoredAnimation(const TStoredAnimation&) = delete;
    TStoredAnimation& operator=(const TStoredAnimation&) = delete;

    uint32_t GetID() const { return mID; }
    const std::string& GetName() const { return mName; }
    uint32_t GetFlags() const { return mFlags; }
    const std::string& GetText() const { return mText; }
    // The numbers of the parameter text, in order; missing ones are 0.
    float GetParameter(int index) const;
    float GetDuration() const { return mDuration; }
    TAnimationCacheNode* GetCacheNode() const { return mCacheNode; }
    // Test seams.
    void SetDuration(float seconds);
    void SetFlags(uint32_t flags) { mFlags = flags; }
    // The shape of the animation's tracks (attachments read it).
    void SetTracks(int32_t trackGroups, int32_t transformTracks);

    uint32_t mID = 0;
    float mDuration = 1.0f;

private:
    std::string mName;
    uint32_t mFlags;
    std::string mText;
    TAnimationCacheNode* mCacheNode;
};

// An owning list of stored animations, found by ID.
class TStoredAnimationBank {
public:
    TStoredAnimationBank() = default;
    ~TStoredAnimationBank() { Clear(); }
    TStoredAnimationBank(const TStoredAnimationBank&) = delete;
    TStoredAnimationBank& operator=(const TStoredAnimationBank&) = delete;

    TStoredAnimation* Add(const char* name, float duration, uint32_t flags = 0, const char* text = "");
    TStoredAnimation* Find(uint32_t id) const;
    bool IsEmpty() const { return mAnimations.empty(); }
    void Clear();

private:
    std::vector<TStoredAnimation*> mAnimations;
};

class TAnimationControl : public TBaseAllocator {
public:
    uint32_t mAnimationID = 0;
    uint32_t mFlags = 0;
    granny_control* mControl = nullptr;
    const TStoredAnimation* mStored = nullptr;
    granny_track_mask* mMask = nullptr;
    bool mAsAttachment = false;
    // Numbers the model's controls in the order they were made, from 1: a
    // holder knows its control by this, since a freed control's address may
    // be given to the next one.
    uint32_t mSerial = 0;
    // The local time at which the animation's events were last fired; a
    // control starts just before its time 0.
    float mLastEventTime = -1.0e-6f;
};

class TAnimationModel : public TBaseAllocator {
public:
    // Told of every animation a model starts (the game writes them to its
    // debug log); none by default.
    typedef std::function<void(const TAnimationModel* model, const TStoredAnimation* animation, uint32_t flags)>
        TPlayListener;
    static void SetPlayListener(TPlayListener listener);

    TAnimationModel();
    ~TAnimationModel();
    TAnimationModel(const TAnimationModel&) = delete;
    TAnimationModel& operator=(const TAnimationModel&) = delete;

    // An animation of the model file.
    TStoredAnimation* DefineAnimation(const char* name, float duration, uint32_t flags = 0, const char* text = "");
    // The given set first, then the model file's animations.
    const TStoredAnimation* FindAnimation(uint32_t id) const;

    // Starts an animation at the given time; null when nothing plays (no
    // animation, or an ID the model does not know).
    TAnimationControl* PlayAnimation(double now, const TStoredAnimation* animation, uint32_t flags,
                                     void* model = nullptr, granny_track_mask* mask = nullptr);
    TAnimationControl* PlayAnimation(double now, uint32_t animationID, uint32_t flags, void* model = nullptr,
                                     granny_track_mask* mask = nullptr);
    TAnimationControl* PlayAnimationWithMask(double now, const TStoredAnimation* animation, granny_track_mask* mask,
                                             uint32_t flags);
    // An animation with more tracks than the skeleton has bones.
    TAnimationControl* PlayAnimationAsAttachment(double now, const TStoredAnimation* animation, uint32_t flags);
    void FadeAnimationIn(TAnimationControl* control, float seconds, int flag);
    void FadeAnimationOut(TAnimationControl* control, float seconds);

    bool IsPlaying(const TAnimationControl* control) const;
    bool IsPlaying(uint32_t animationID) const { return GetPlayingAnimation(animationID) != nullptr; }
    // The newest control playing the animation, or null.
    TAnimationControl* GetPlayingAnimation(uint32_t animationID) const;
    // The playing control of that serial number, or null.
    TAnimationControl* FindControl(uint32_t serial) const;
    uint32_t GetAnimID(const TAnimationControl* control) const { return control ? control->mAnimationID : 0; }
    const TStoredAnimation* GetStoredAnim(const TAnimationControl* control) const {
        return control ? control->mStored : nullptr;
    }
    void StopAnimation(uint32_t animationID);
    void StopAnimation(TAnimationControl* control) { StopControl(control); }
    void StopControl(TAnimationControl* control);
    void StopAll();
    // Advances every control to the time; frees the controls that have run
    // out (unless held at their end) and those eased out.
    void Process(double time);
    // A control whose clock was set forward (a saved animation put back
    // where it was) has fired the events before that point already: only
    // those after it fire as it plays on.
    static void PassEventsToClock(TAnimationControl* control);
    void UpdateBones() { ++mBoneUpdates; }

    // The skeleton: bones by name, and their world poses.
    void AddBone(const char* name);
    int32_t GetBoneIndex(const char* name) const; // -1 when none
    int32_t GetNumBones() const;
    granny_skeleton* GetSkeleton() const;
    const TMatrix4& GetWorldPoseTransform(int32_t bone) const;
    const TMatrix4& GetWorldPoseCompositeTransform(int32_t bone) const;
    void SetBonePose(int32_t bone, const TMatrix4& world, const TMatrix4& composite);

    void SetAnimationSet(TAnimationSet* set) { mAnimationSet = set; }
    TAnimationSet* GetAnimationSet() const { return mAnimationSet; }
    // A model is set up for playing once it knows at least one animation.
    bool IsSetUpForPlaying() const { return !mAnimations.IsEmpty() || mAnimationSet; }
    granny_model_instance* GetModelInstance() const { return mInstance; }
    const std::vector<TAnimationControl*>& GetControls() const { return mControls; }
    double GetLastProcessTime() const { return mLastTime; }
    int GetBoneUpdates() const { return mBoneUpdates; }

private:
    struct TBonePose {
        TMatrix4 mWorld = TMatrix4::StaticI;
        TMatrix4 mComposite = TMatrix4::StaticI;
    };

    TAnimationControl* Start(double now, const TStoredAnimation* animation, uint32_t flags, granny_track_mask* mask,
                             bool asAttachment);

    granny_model_instance* mInstance;
    TAnimationSet* mAnimationSet = nullptr;
    TStoredAnimationBank mAnimations;
    std::vector<TAnimationControl*> mControls;
    uint32_t mLastSerial = 0;
    std::vector<TBonePose> mPoses;
    double mLastTime = 0.0;
    int mBoneUpdates = 0;
};
