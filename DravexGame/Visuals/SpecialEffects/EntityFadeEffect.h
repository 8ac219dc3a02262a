#pragma once
// Fades an entity's alpha between two times of game time and destroys the
// entity at the end when asked; used for dead bodies and drops. Headless
// nothing is drawn: the effect keeps the alpha it would give the entity.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"

class TEntity;

class TEntityFadeEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TEntityFadeEffect)

public:
    // Holds a reference on the entity while it runs.
    TEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn, bool destroyAtEnd);
    // Fades by dt; false once the end time has passed.
    bool Update(float dt) override;

    float GetAlpha() const { return mAlpha; }
    // Fades between these alphas instead of 255 and 0.
    void SetAlphaRange(float from, float to);
    TEntity* GetEntity() const { return mEntity; }

protected:
    ~TEntityFadeEffect() override;

private:
    TEntity* mEntity;
    float mElapsed = 0.0f;
    float mStartAfter;
    float mEndAfter;
    bool mFadeIn;
    bool mDestroyAtEnd;
    float mAlpha;
    float mFromAlpha = 255.0f;
    float mToAlpha = 0.0f;
};

// A fade that starts after startAfter seconds and ends after endAfter
// seconds, from 255 to 0 (0 to 255 when fading in). Without the level's
// effect manager nothing can fade: an entity to be destroyed goes at once and the
// answer is null.
TEntityFadeEffect* CreateEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn,
                                          bool destroyAtEnd);
