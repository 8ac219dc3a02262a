/*
 * Plays stored animations on a Granny model instance and manages the banks they come from. The
 * play calls meet in Start, which ties a Granny control to a stored animation, gives it a serial
 * and enters it in mControls. That list decides whether a control pointer is still good, and
 * fading and stopping check it first. Process moves the model clock, fires the events the controls
 * have passed and then stops those that have finished or eased out. Controls only point at stored
 * animations, so a bank must outlive the controls playing from it.
 */
#include "Middleware/TarnGraphics/AnimationModel.h"

#include "Middleware/TarnGraphics/AnimCallback.h"

#include "Middleware/Granny/GrannyAnimation.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationSet.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
TAnimationModel::TPlayListener& PlayListener() {
    static TAnimationModel::TPlayListener listener;
    return listener;
}
} // namespace

// --- TAnimationCacheNode ---

uint32_t TAnimationCacheNode::ms_CacheSize = 0;

TAnimationCacheNode::TAnimationCacheNode(uint32_t identifier, float duration)
    : mIdentifier(identifier), mAnimation(new granny_animation) {
    mAnimation->Duration = duration;
}

TAnimationCacheNode::~TAnimationCacheNode() { delete mAnimation; }

void TAnimationCacheNode::Release() {
    if (--mRefCount <= 0) delete this;
}

// --- TStoredAnimation ---

TStoredAnimation::TStoredAnimation(const char* name, float duration, uint32_t flags, const char* text)
    : mID(TResource::StrToID(name)), mDuration(duration > 0.0f ? duration : 1.0f), mName(name), mFlags(flags),
      mText(text ? text : ""), mCacheNode(new TAnimationCacheNode(mID, mDuration)) {
    // This is the reference that the destructor gives back.
    mCacheNode->AddRef();
}

TStoredAnimation::~TStoredAnimation() {
    // Event clocks are keyed by the animation's address, so a later animation allocated at the
    // same address would otherwise inherit these events.
    ForgetAnimEvents(this);
    mCacheNode->Orphan();
    mCacheNode->Release();
}

// Parses the numbers one after another until it reaches the index. With the text "1.5 2 3", index
// 1 gives 2, while index 3 finds nothing more to convert and gives 0. Text that is not a number
// ends the search in the same way.
float TStoredAnimation::GetParameter(int index) const {
    const char* at = mText.c_str();
    for (int i = 0;; ++i) {
        char* end = nullptr;
        float value = std::strtof(at, &end);
        if (end == at) return 0.0f;
        if (i == index) return value;
        at = end;
    }
}

// The duration is held twice, here and in the Granny animation, and both must change together.
void TStoredAnimation::SetDuration(float seconds) {
    mDuration = seconds;
    mCacheNode->GetAnimData()->Duration = seconds;
}

void TStoredAnimation::SetTracks(int32_t trackGroups, int32_t transformTracks) {
    mCacheNode->GetAnimData()->TrackGroupCount = trackGroups;
    mCacheNode->GetAnimData()->TransformTrackCount = transformTracks;
}

// --- TStoredAnimationBank ---

TStoredAnimation* TStoredAnimationBank::Add(const char* name, float duration, uint32_t flags, const char* text) {
    // Names are not checked for duplicates; Find returns the one added first.
    TStoredAnimation* animation = new TStoredAnimation(name, duration, flags, text);
    mAnimations.push_back(animation);
    return animation;
}

TStoredAnimation* TStoredAnimationBank::Find(uint32_t id) const {
    for (TStoredAnimation* animation : mAnimations)
        if (animation->GetID() == id) return animation;
    return nullptr;
}

// Pointers from Add and Find end here, including the mStored of a control still playing one, so
// stop such controls first.
void TStoredAnimationBank::Clear() {
    for (TStoredAnimation* animation : mAnimations) delete animation;
    mAnimations.clear();
}

// --- TAnimationModel ---

void TAnimationModel::SetPlayListener(TPlayListener listener) { PlayListener() = std::move(listener); }

TAnimationModel::TAnimationModel() : mInstance(GrannyInstantiateModelStandIn()) {}

TAnimationModel::~TAnimationModel() {
    for (TAnimationControl* control : mControls) delete control;
    GrannyFreeModelInstance(mInstance);
}

TStoredAnimation* TAnimationModel::DefineAnimation(const char* name, float duration, uint32_t flags, const char* text) {
    return mAnimations.Add(name, duration, flags, text);
}

// The shared set is searched first, so its animation hides one of the model's own with the same
// ID.
const TStoredAnimation* TAnimationModel::FindAnimation(uint32_t id) const {
    if (mAnimationSet)
        if (const TStoredAnimation* found = mAnimationSet->FindAnimation(id)) return found;
    return mAnimations.Find(id);
}

TAnimationControl* TAnimationModel::Start(double now, const TStoredAnimation* animation, uint32_t flags,
                                          granny_track_mask* mask, bool asAttachment) {
    if (!animation) return nullptr;
    TAnimationControl* control = new TAnimationControl;
    control->mAnimationID = animation->GetID();
    control->mFlags = flags;
    control->mStored = animation;
    control->mMask = mask;
    control->mAsAttachment = asAttachment;
    // Counting up before use makes the first serial 1, as FindControl takes 0 to mean no control.
    control->mSerial = ++mLastSerial;
    // A loop count of 0 means playing for ever, which EventTime also relies on.
    int32_t loops = (flags & AnimationLoop) ? 0 : 1;
    control->mControl = GrannyPlayControlledAnimationStandIn(now, animation->GetDuration(), loops, mInstance);
    // A held control is not checked for completion, so it is never freed at its end.
    if (flags & AnimationHoldAtEnd) GrannySetControlCompletionCheckFlag(control->mControl, false);
    mControls.push_back(control);
    TGraphicsLog::Get().Record("TAnimationModel::PlayAnimation", {float(now), float(animation->GetID()), float(flags)},
                               0, this);
    // Called after the control has entered mControls, so the listener can already find it as
    // playing.
    if (PlayListener()) PlayListener()(this, animation, flags);
    return control;
}

TAnimationControl* TAnimationModel::PlayAnimation(double now, const TStoredAnimation* animation, uint32_t flags, void*,
                                                  granny_track_mask* mask) {
    return Start(now, animation, flags, mask, false);
}

TAnimationControl* TAnimationModel::PlayAnimation(double now, uint32_t animationID, uint32_t flags, void* model,
                                                  granny_track_mask* mask) {
    return PlayAnimation(now, FindAnimation(animationID), flags, model, mask);
}

TAnimationControl* TAnimationModel::PlayAnimationWithMask(double now, const TStoredAnimation* animation,
                                                          granny_track_mask* mask, uint32_t flags) {
    return Start(now, animation, flags, mask, false);
}

TAnimationControl* TAnimationModel::PlayAnimationAsAttachment(double now, const TStoredAnimation* animation,
                                                              uint32_t flags) {
    return Start(now, animation, flags, nullptr, true);
}

void TAnimationModel::FadeAnimationIn(TAnimationControl* control, float seconds, int) {
    if (IsPlaying(control)) GrannyEaseControlIn(control->mControl, seconds);
}

void TAnimationModel::FadeAnimationOut(TAnimationControl* control, float seconds) {
    if (IsPlaying(control)) GrannyEaseControlOut(control->mControl, seconds);
}

// Compares addresses without reading the control, so a pointer to one already deleted may be
// passed. It cannot tell a new control that reuses the address from the old one; FindControl with
// a serial can.
bool TAnimationModel::IsPlaying(const TAnimationControl* control) const {
    return control && std::find(mControls.begin(), mControls.end(), control) != mControls.end();
}

// Searches from the newest control back, so when an animation plays more than once the latest
// start is returned.
TAnimationControl* TAnimationModel::GetPlayingAnimation(uint32_t animationID) const {
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        if ((*it)->mAnimationID == animationID) return *it;
    return nullptr;
}

TAnimationControl* TAnimationModel::FindControl(uint32_t serial) const {
    if (serial == 0) return nullptr;
    for (TAnimationControl* control : mControls)
        if (control->mSerial == serial) return control;
    return nullptr;
}

// A pointer not in the list is ignored, which makes stopping a control twice harmless as long as
// its address has not been reused. The Granny control is freed first because it is reached through
// the object deleted next.
void TAnimationModel::StopControl(TAnimationControl* control) {
    auto found = std::find(mControls.begin(), mControls.end(), control);
    if (found == mControls.end()) return;
    mControls.erase(found);
    GrannyFreeControl(control->mControl);
    delete control;
}

// Ends because each StopControl takes the control just found out of the list.
void TAnimationModel::StopAnimation(uint32_t animationID) {
    while (TAnimationControl* control = GetPlayingAnimation(animationID)) StopControl(control);
}

void TAnimationModel::StopAll() {
    while (!mControls.empty()) StopControl(mControls.back());
}

namespace {

// The time in the animation its events are read at: the control's raw
// clock, within one run for an animation that loops for ever.
float EventTime(const TAnimationControl* control) {
    float duration = control->mStored->GetDuration();
    float local = GrannyGetControlRawLocalClock(control->mControl);
    // An endless animation of 2 seconds with its clock at 5 reads as 1, so its events fire again
    // in every run. A finite one is not folded back: at 2.1 it still passes an event placed at 2,
    // where folding would look like a wrap and fire the early events again.
    if (duration > 0.0f && local >= duration && GrannyGetControlLoopCount(control->mControl) == 0)
        local = std::fmod(local, duration);
    return local;
}

} // namespace

void TAnimationModel::PassEventsToClock(TAnimationControl* control) {
    // Moves the event mark to the present without firing, so the next Process skips the events
    // before this point.
    if (control && control->mStored && control->mControl) control->mLastEventTime = EventTime(control);
}

// An event's callback may stop, start or free controls (an order ended by
// the contact point of the attack it plays): the pass walks the serials of
// the controls it began with and looks each up again after every call out,
// skipping one stopped meanwhile.
void TAnimationModel::Process(double time) {
    mLastTime = time;
    // Must come before the loop, since event times and the completion tests below read the
    // controls against this clock.
    GrannySetModelClock(mInstance, time);
    std::vector<uint32_t> serials;
    serials.reserve(mControls.size());
    for (const TAnimationControl* control : mControls) serials.push_back(control->mSerial);
    std::vector<uint32_t> done;
    for (uint32_t serial : serials) {
        TAnimationControl* control = FindControl(serial);
        if (control && control->mStored && control->mControl)
            FireAnimEvents(this, control, control->mStored, EventTime(control));
        control = FindControl(serial);
        if (!control) continue;
        // A control held at its end has its completion check switched off in Start, so running out
        // of time does not stop it; easing out still does.
        bool ranOut = GrannyGetControlCompletionCheckFlag(control->mControl) &&
                      GrannyGetControlDurationLeft(control->mControl) < 0.0f;
        if (ranOut || GrannyControlIsEasedOut(control->mControl)) done.push_back(serial);
    }
    // Stopping waits until the events of all controls have fired. The second lookup is needed
    // because a later control's callback may already have stopped one noted here.
    for (uint32_t serial : done)
        if (TAnimationControl* control = FindControl(serial)) StopControl(control);
}

void TAnimationModel::AddBone(const char* name) {
    GrannyAddSkeletonBoneStandIn(GetSkeleton(), name);
    // Adds one pose per bone, so that a skeleton bone index is also the index into mPoses.
    mPoses.emplace_back();
}

int32_t TAnimationModel::GetBoneIndex(const char* name) const { return GrannyFindBoneByName(GetSkeleton(), name); }

int32_t TAnimationModel::GetNumBones() const { return GrannyGetSkeletonBoneCount(GetSkeleton()); }

granny_skeleton* TAnimationModel::GetSkeleton() const { return GrannyGetSourceSkeleton(mInstance); }

// An index outside the poses, such as -1, gives StaticI. The reference otherwise points into
// mPoses and may not survive the next AddBone.
const TMatrix4& TAnimationModel::GetWorldPoseTransform(int32_t bone) const {
    return bone >= 0 && size_t(bone) < mPoses.size() ? mPoses[size_t(bone)].mWorld : TMatrix4::StaticI;
}

const TMatrix4& TAnimationModel::GetWorldPoseCompositeTransform(int32_t bone) const {
    return bone >= 0 && size_t(bone) < mPoses.size() ? mPoses[size_t(bone)].mComposite : TMatrix4::StaticI;
}

void TAnimationModel::SetBonePose(int32_t bone, const TMatrix4& world, const TMatrix4& composite) {
    // Poses for unknown bones are dropped; only AddBone makes room for new ones.
    if (bone < 0 || size_t(bone) >= mPoses.size()) return;
    mPoses[size_t(bone)].mWorld = world;
    mPoses[size_t(bone)].mComposite = composite;
}

// --- TAnimationSet ---

TError TAnimationSet::LoadAscii(TFileObj* file) {
    if (!file) return TError(kErrFail);
    ReadText(ReadAll(file));
    return TError(kErrOk);
}

void TAnimationSet::ReadText(const std::string& text) {
    mRecords = ParseRecords(text);
    mBank.Clear();
    for (const TRecord& record : mRecords) {
        // A missing duration becomes 1 second here; one that is zero, negative or not a number
        // becomes 1 in the TStoredAnimation constructor.
        float seconds = record.size() > 1 ? std::strtof(record[1].c_str(), nullptr) : 1.0f;
        uint32_t flags = record.size() > 2 ? uint32_t(std::strtoul(record[2].c_str(), nullptr, 16)) : 0;
        std::string parameters;
        // The fields are joined with single spaces so that GetParameter can read them back by
        // index, counting from the fourth field as 0.
        for (size_t i = 3; i < record.size(); ++i) parameters += (i > 3 ? " " : "") + record[i];
        mBank.Add(record[0].c_str(), seconds, flags, parameters.c_str());
    }
}
