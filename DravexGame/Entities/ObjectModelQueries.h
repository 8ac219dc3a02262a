#pragma once
// Small queries that doors and sentry guns share: the animation model of an
// entity's clump, and whether the base power supply is cut.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/PowerSupply.h"

class TAnimationModel;

// The power supply state of a cut: nothing powered works.
constexpr int32_t kPowerSupplyCut = 2;

inline bool IsBasePowerCut() {
    TPowerSupply* supply = GetPowerSupply();
    return supply && supply->GetState() == kPowerSupplyCut;
}

// Null for an entity without a clump.
inline TAnimationModel* AnimationModelOf(const TEntity* entity) {
    return entity->GetClump() ? entity->GetClump()->GetAnimationModel() : nullptr;
}
