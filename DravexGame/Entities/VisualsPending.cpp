#include "DravexGame/Entities/VisualsPending.h"

namespace {
TSpecialEffect* (*gEffectMaker)(const char*) = nullptr;
}

TSpecialEffect* CreateSFXFromString(const char* parameters) {
    return gEffectMaker ? gEffectMaker(parameters) : nullptr;
}

void SetSpecialEffectMaker(TSpecialEffect* (*maker)(const char* parameters)) { gEffectMaker = maker; }

void MarkEffectHandleDone(TSpecialEffectHandle* handle) {
    if (handle) handle->MarkDone();
}

TVector3& GetEffectsWind() {
    static TVector3 wind(0.0f, 0.0f, 0.0f);
    return wind;
}
