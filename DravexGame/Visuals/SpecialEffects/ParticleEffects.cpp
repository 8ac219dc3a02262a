#include "DravexGame/Visuals/SpecialEffects/ParticleEffects.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/System/GameTimer.h"
#include "TarnBase/Resources/Resource.h"

#include <cstdlib>
#include <cstring>
#include <string>

IMPLEMENT_ABSTRACT_CLASS_ID(TSFXEffect)
IMPLEMENT_CLASS_DERIVATION_1(TSFXEffect, TGameTask, "Visuals/SpecialEffects")
IMPLEMENT_ABSTRACT_CLASS_ID(TSFXAttractor)
IMPLEMENT_CLASS_DERIVATION_1(TSFXAttractor, TSFXEffect, "Visuals/SpecialEffects")
IMPLEMENT_ABSTRACT_CLASS_ID(TSFXGas)
IMPLEMENT_CLASS_DERIVATION_1(TSFXGas, TSFXEffect, "Visuals/SpecialEffects")

TSFXEffect::TSFXEffect(const char* parameters) : mParameters(parameters ? parameters : "") {}

TSFXEffect::~TSFXEffect() { SetEntity(nullptr); }

void TSFXEffect::SetEntity(TEntity* entity) {
    if (entity) entity->AddRef();
    if (mEntity) mEntity->Release();
    mEntity = entity;
}

bool TSFXEffect::FindParameter(const char* key, TString& value) const {
    std::string text = mParameters.GetData();
    size_t length = std::strlen(key);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end - start > length && text.compare(start, length, key) == 0 && text[start + length] == '=') {
            value = text.substr(start + length + 1, end - start - length - 1).c_str();
            return true;
        }
        start = end + 1;
    }
    return false;
}

TSFXAttractor::TSFXAttractor(const char* parameters) : TSFXEffect(parameters) {
    TString value;
    if (FindParameter("Attach", value)) mAttach = int32_t(std::atoi(value.GetData()));
    if (FindParameter("sName", value)) mNameID = TResource::StrToID(value.GetData());
    if (FindParameter("fKillDist", value)) mKillDistance = std::strtof(value.GetData(), nullptr);
    if (FindParameter("fDuration", value)) mDuration = std::strtof(value.GetData(), nullptr);
}

TSFXAttractor::TSFXAttractor(uint32_t nameID, int32_t attach, float killDistance, float duration)
    : TSFXEffect(""), mNameID(nameID), mAttach(attach), mKillDistance(killDistance), mDuration(duration) {}

void TSFXAttractor::Process() {
    if (IsFinished() || !IsStarted() || mDuration <= 0.0f) return;
    mElapsed += GetGameTimer().GetFrameStepSeconds();
    if (mElapsed >= mDuration) SetFinished();
}

TSFXEffect* CreateSFXEffectFromString(const char* text) {
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon || !GetGameTaskManager()) return nullptr;
    std::string name(text, colon);
    if (name == "TSFXAttractor") return new TSFXAttractor(colon + 1);
    if (name == "TSFXGas") return new TSFXGas(colon + 1);
    return nullptr;
}
