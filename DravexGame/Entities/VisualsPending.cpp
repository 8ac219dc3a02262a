#include "DravexGame/Entities/VisualsPending.h"

namespace {
TPendingSFXEffect* (*gEffectMaker)(const char*) = nullptr;
}

TPendingSFXEffect* CreateSFXFromString(const char* parameters) {
    return gEffectMaker ? gEffectMaker(parameters) : nullptr;
}

void SetSpecialEffectMaker(TPendingSFXEffect* (*maker)(const char* parameters)) { gEffectMaker = maker; }

void MarkEffectHandleDone(TSpecialEffectHandle* handle) {
    if (handle) handle->MarkDone();
}

TVector3& GetEffectsWind() {
    static TVector3 wind(0.0f, 0.0f, 0.0f);
    return wind;
}
