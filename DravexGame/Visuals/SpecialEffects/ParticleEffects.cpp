#include "DravexGame/Visuals/SpecialEffects/ParticleEffects.h"

#include "DravexGame/System/GameTimer.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

IMPLEMENT_CLASS_ID(TSFXAttractor)
IMPLEMENT_CLASS_DERIVATION_1(TSFXAttractor, TEffectInterface, "Visuals/EmitterEffects/ParticleEffectInterface")

namespace {

std::vector<TSFXAttractor*>& Attractors() {
    static std::vector<TSFXAttractor*> attractors;
    return attractors;
}

} // namespace

const std::vector<TSFXAttractor*>& GetAttractorList() { return Attractors(); }

TSFXAttractor::TSFXAttractor() : m_uNameID(TResource::StrToID("Any")) { Attractors().push_back(this); }

TSFXAttractor::~TSFXAttractor() {
    std::vector<TSFXAttractor*>& list = Attractors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TSFXAttractor::RegisterParameters() {
    TEffectInterface::RegisterParameters();
    RegisterParameter("sName", m_sName);
    RegisterParameter("fKillDist", m_fKillDist);
    RegisterParameter("fDuration", m_fDuration);
}

void TSFXAttractor::ParametersUpdated() {
    TEffectInterface::ParametersUpdated();
    m_uNameID = m_sName.IsEmpty() ? 0 : TResource::StrToID(m_sName.GetData());
}

void TSFXAttractor::Process() {
    TEffectInterface::Process();
    if (IsFinished() || m_fDuration <= 0.0f) return;
    m_fDuration -= GetGameTimer().GetFrameStepSeconds();
    if (m_fDuration <= 0.0f) SetFinished();
}
