#include "DravexGame/Entities/SecurityEffectsPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/TrapEffectsPending.h"

std::vector<TSecurityBlipRecord>& GetSecurityBlipsShown() {
    static std::vector<TSecurityBlipRecord> blips;
    return blips;
}

void AddSecurityBlip(TEntity* character, int32_t kind) {
    if (character && IsEffectRequestRecording()) GetSecurityBlipsShown().push_back({character->GetEntityID(), kind});
}

std::vector<TSFXExplosion>& GetStartedExplosions() {
    static std::vector<TSFXExplosion> explosions;
    return explosions;
}

void TSFXExplosion::Start() {
    if (IsEffectRequestRecording()) GetStartedExplosions().push_back(*this);
}
