/*
 * Any scale at or below zero forces health to zero before the agent's processing runs.
 */
#include "DravexGame/Characters/Freak.h"

void TEntFreak::Process() {
    for (int scale = 0; scale < kScaleCount; ++scale)
        if (GetScale(scale) <= 0.0f) {
            SetScale(kScaleHealth, 0.0f);
            break;
        }
    TEntAgent::Process();
}
