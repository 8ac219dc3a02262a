#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TEntityFadeEffect)
IMPLEMENT_CLASS_DERIVATION_1(TEntityFadeEffect, TSpecialEffect, "Visuals/SpecialEffects/EntityFadeEffect")

TEntityFadeEffect::TEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn, bool destroyAtEnd)
    : mEntity(entity), mStartAfter(startAfter), mEndAfter(endAfter), mFadeIn(fadeIn), mDestroyAtEnd(destroyAtEnd),
      mAlpha(fadeIn ? 0.0f : 255.0f) {
    if (mEntity) mEntity->AddRef();
}

TEntityFadeEffect::~TEntityFadeEffect() {
    if (mEntity) mEntity->Release();
}

bool TEntityFadeEffect::Update(float dt) {
    mElapsed += dt;
    float span = mEndAfter - mStartAfter;
    float done = mElapsed <= mStartAfter ? 0.0f : (span > 0.0f ? (mElapsed - mStartAfter) / span : 1.0f);
    if (done > 1.0f) done = 1.0f;
    float from = mFadeIn ? mToAlpha : mFromAlpha;
    float to = mFadeIn ? mFromAlpha : mToAlpha;
    mAlpha = from + (to - from) * done;
    if (mElapsed < mEndAfter) return true;
    if (mDestroyAtEnd && mEntity && !mEntity->IsDestroyed()) mEntity->Destroy();
    return false;
}

void TEntityFadeEffect::SetAlphaRange(float from, float to) {
    mFromAlpha = mFadeIn ? to : from;
    mToAlpha = mFadeIn ? from : to;
    mAlpha = from;
}

TEntityFadeEffect* CreateEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn,
                                          bool destroyAtEnd) {
    if (!GetSpecialEffectsGlobals()) {
        if (destroyAtEnd && entity) entity->Destroy();
        return nullptr;
    }
    return new TEntityFadeEffect(entity, startAfter, endAfter, fadeIn, destroyAtEnd);
}
