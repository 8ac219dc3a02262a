/*
 * Starting an explosion appends a copy of its settings to one shared list, and only while effect
 * requests are recorded.
 */
#include "DravexGame/Entities/SecurityEffectsPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/TrapEffectsPending.h"

std::vector<TSFXExplosion>& GetStartedExplosions() {
    static std::vector<TSFXExplosion> explosions;
    return explosions;
}

void TSFXExplosion::Start() {
    if (IsEffectRequestRecording()) GetStartedExplosions().push_back(*this);
}
