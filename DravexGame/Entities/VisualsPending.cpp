#include "DravexGame/Entities/VisualsPending.h"

TSpecialEffect* CreateSFXFromString(const char*) { return nullptr; }

void MarkEffectHandleDone(TSpecialEffectHandle* handle) {
    if (handle) handle->MarkDone();
}

TVector3& GetEffectsWind() {
    static TVector3 wind(0.0f, 0.0f, 0.0f);
    return wind;
}
