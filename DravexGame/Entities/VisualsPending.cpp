#include "DravexGame/Entities/VisualsPending.h"

TSpecialEffect* CreateSFXFromString(const char*) { return nullptr; }

void MarkEffectHandleDone(TSpecialEffectHandle* handle) {
    if (handle) handle->MarkDone();
}
