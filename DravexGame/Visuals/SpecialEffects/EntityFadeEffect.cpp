#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/System/GameTimer.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TEntityFadeEffect)
IMPLEMENT_CLASS_DERIVATION_1(TEntityFadeEffect, TGameTask, "Visuals/SpecialEffects")

TEntityFadeEffect::TEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn, bool destroyAtEnd)
    : mEntity(entity), mStartAfter(startAfter), mEndAfter(endAfter), mFadeIn(fadeIn), mDestroyAtEnd(destroyAtEnd),
      mAlpha(fadeIn ? 0.0f : 255.0f) {
    if (mEntity) mEntity->AddRef();
}

TEntityFadeEffect::~TEntityFadeEffect() {
    if (mEntity) mEntity->Release();
}

void TEntityFadeEffect::Process() {
    if (IsFinished()) return;
    mElapsed += GetGameTimer().GetFrameStepSeconds();
    float span = mEndAfter - mStartAfter;
    float done = mElapsed <= mStartAfter ? 0.0f : (span > 0.0f ? (mElapsed - mStartAfter) / span : 1.0f);
    if (done > 1.0f) done = 1.0f;
    float from = mFadeIn ? mToAlpha : mFromAlpha;
    float to = mFadeIn ? mFromAlpha : mToAlpha;
    mAlpha = from + (to - from) * done;
    if (mElapsed < mEndAfter) return;
    if (mDestroyAtEnd && mEntity && !mEntity->IsDestroyed()) mEntity->Destroy();
    SetFinished();
}

void TEntityFadeEffect::SetAlphaRange(float from, float to) {
    mFromAlpha = mFadeIn ? to : from;
    mToAlpha = mFadeIn ? from : to;
    mAlpha = from;
}

TEntityFadeEffect* CreateEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn,
                                          bool destroyAtEnd) {
    if (!GetGameTaskManager()) {
        if (destroyAtEnd && entity) entity->Destroy();
        return nullptr;
    }
    return new TEntityFadeEffect(entity, startAfter, endAfter, fadeIn, destroyAtEnd);
}
