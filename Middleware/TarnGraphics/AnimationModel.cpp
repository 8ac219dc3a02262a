#include "Middleware/TarnGraphics/AnimationModel.h"

#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

TAnimationModel::TAnimationModel() : mInstance(GrannyInstantiateModelStandIn()) {}

TAnimationModel::~TAnimationModel() {
    for (TAnimationControl* control : mControls) delete control;
    GrannyFreeModelInstance(mInstance);
}

void TAnimationModel::DefineAnimation(const char* name, float duration) {
    TStoredAnimation animation;
    animation.mID = TResource::StrToID(name);
    animation.mDuration = duration > 0.0f ? duration : 1.0f;
    mAnimations.push_back(animation);
}

const TStoredAnimation* TAnimationModel::FindAnimation(uint32_t id) const {
    for (const TStoredAnimation& animation : mAnimations)
        if (animation.mID == id) return &animation;
    return nullptr;
}

TAnimationControl* TAnimationModel::PlayAnimation(float now, const TStoredAnimation* animation, uint32_t flags, void*,
                                                  void*) {
    if (!animation) return nullptr;
    TAnimationControl* control = new TAnimationControl;
    control->mAnimationID = animation->mID;
    int32_t loops = (flags & AnimationPlayOnce) ? 1 : 0;
    control->mControl = GrannyPlayControlledAnimationStandIn(now, animation->mDuration, loops, mInstance);
    mControls.push_back(control);
    TGraphicsLog::Get().Record("TAnimationModel::PlayAnimation", {now, float(animation->mID), float(flags)}, 0, this);
    return control;
}

TAnimationControl* TAnimationModel::PlayAnimation(float now, uint32_t animationID, uint32_t flags) {
    return PlayAnimation(now, FindAnimation(animationID), flags, nullptr, nullptr);
}

TAnimationControl* TAnimationModel::GetPlayingAnimation(uint32_t animationID) const {
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        if ((*it)->mAnimationID == animationID) return *it;
    return nullptr;
}

void TAnimationModel::StopControl(TAnimationControl* control) {
    auto found = std::find(mControls.begin(), mControls.end(), control);
    if (found == mControls.end()) return;
    mControls.erase(found);
    GrannyFreeControl(control->mControl);
    delete control;
}

void TAnimationModel::StopAnimation(uint32_t animationID) {
    while (TAnimationControl* control = GetPlayingAnimation(animationID)) StopControl(control);
}

void TAnimationModel::StopAll() {
    while (!mControls.empty()) StopControl(mControls.back());
}

void TAnimationModel::Process(float time) {
    mLastTime = time;
    GrannySetModelClock(mInstance, time);
}
