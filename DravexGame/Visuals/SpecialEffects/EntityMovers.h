#pragma once
// Effects of the effect interface that place or move things instead of
// emitting particles:
//   TSFXAttractor: a named point (usually a dummy of a model) that gas and
//     fire particles drift to and vanish at; every live one is in the
//     attractor list. It runs until its duration has passed (none: until
//     finished from outside).
//   TSFXMoveToAttractor: glides an entity's model to the nearest attractor
//     of a name over a time, turning it on the way.
//   TSFXAttachToDummy: keeps a character fixed to a dummy of another
//     entity's model, for rides and seated interactions.
//   TSFXShrinkMe: shrinks an entity's model to a tenth over a time.
// Each steps by the game timer's frame time (Step, for the frame's step).
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Quaternion.h"

#include <cstdint>
#include <vector>

class TSFXAttractor : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXAttractor)

public:
    TSFXAttractor();

    void Start() override {}
    void Process() override;
    // Follows the entity; a positive duration counts down by dt.
    void Step(float dt);

    TString m_sName = "Any";
    uint32_t m_uNameID;
    float m_fKillDist = -1.0f;
    float m_fDuration = -1.0f; // seconds

protected:
    ~TSFXAttractor() override;
    void RegisterParameters() override;
    void ParametersUpdated() override;
};

// Every live attractor, in creation order.
const std::vector<TSFXAttractor*>& GetAttractorList();
// The nearest attractor that matches the name ID (0 and "Any" match every
// one); the first of equally near ones; null when none matches.
TSFXAttractor* FindNearestAttractor(const TVector3& position, uint32_t nameID);

class TSFXMoveToAttractor : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXMoveToAttractor)

public:
    void Start() override { m_fTimeLeft = m_fDuration; }
    void Process() override;
    void Step(float dt);

    float m_fDuration = 1.0f;
    float m_fTimeLeft = 0.0f;
    TString m_sAttractorName = "Any";
    TSFXAttractor* GetAttractor() const { return m_pAttractor; }

protected:
    ~TSFXMoveToAttractor() override;
    // Only the name and the duration: the interface's keys are not read.
    void RegisterParameters() override;

private:
    TQuaternion m_qStart{1.0f, 0.0f, 0.0f, 0.0f};
    TSFXAttractor* m_pAttractor = nullptr; // counted
};

class TSFXAttachToDummy : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXAttachToDummy)

public:
    // Finds what to carry: the character in the first occupied slot of an
    // object, or the last entity within 5 units of the dummy of a set piece.
    void Start() override;
    // Puts the carried entity on the dummy; ends when either model is gone.
    void Process() override;

    TEntity* GetCarried() const { return m_pCarried; }
    void SetCarried(TEntity* carried);

protected:
    // A carried character is set upright where it is.
    ~TSFXAttachToDummy() override;

private:
    TEntity* m_pCarried = nullptr; // counted
};

class TSFXShrinkMe : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXShrinkMe)

public:
    void Start() override;
    void Process() override;
    void Step(float dt);

    float m_fDuration = 5.0f;
    float m_fTimeLeft = 5.0f;

protected:
    ~TSFXShrinkMe() override = default;
    void RegisterParameters() override;

private:
    TMatrix4 m_StartTransform = TMatrix4::StaticI;
};
