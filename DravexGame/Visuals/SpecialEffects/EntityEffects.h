#pragma once
// Effects of the effect interface that act on an entity through other
// effects, started from their one-line text like any other:
//   TSFXStopEffect ("TSFXStopEffect:ClassName=...,EffectName=..."): finishes
//     the running effects on its entity and on the items the entity carries,
//     of the class and of the effect type when named, then itself;
//   TSFXEntityFadeEffect: starts an entity fade (TEntityFadeEffect) of its
//     entity and follows the entity until it goes;
//   TSFXSkeletonEffect: shows steadily the skeleton of its character, or of
//     the characters using its object ("Attach": one slot, -1 all), until
//     it is finished.
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include <vector>

class TCharacterSkeletonEffect;

class TSFXStopEffect : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXStopEffect)

public:
    void Start() override;

    TString m_sClassName;
    TString m_sEffectName;

protected:
    ~TSFXStopEffect() override = default;
    // Only the two names: the interface's keys are not read.
    void RegisterParameters() override;
    void ParametersUpdated() override {}
};

class TSFXEntityFadeEffect : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXEntityFadeEffect)

public:
    void Start() override;

    float m_fSecsUntilStartFade = 0.0f;
    float m_fSecsUntilEndFade = 1.0f;
    bool m_bFadeIn = false;
    bool m_bDestroyAtEnd = false;
    bool m_bNotifyOnFinish = false;

protected:
    ~TSFXEntityFadeEffect() override = default;
    // Only the fade's settings: the interface's keys are not read.
    void RegisterParameters() override;
    void ParametersUpdated() override {}
};

class TSFXSkeletonEffect : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXSkeletonEffect)

public:
    void Start() override;
    // Ends every skeleton it shows, then itself.
    void SetFinished() override;
    const std::vector<TCharacterSkeletonEffect*>& GetSkeletons() const { return m_Skeletons; }

protected:
    ~TSFXSkeletonEffect() override;

private:
    void AddSkeleton(TEntity* entity);

    std::vector<TCharacterSkeletonEffect*> m_Skeletons; // counted
};
