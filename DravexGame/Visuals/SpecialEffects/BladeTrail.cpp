#include "DravexGame/Visuals/SpecialEffects/BladeTrail.h"

#include "DravexGame/Entities/Entity.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TBladeTrail)
IMPLEMENT_CLASS_DERIVATION_1(TBladeTrail, TGameTask, "Visuals/SpecialEffects")

TBladeTrail::TBladeTrail(TEntity* entity, const char* parameters) : mEntity(entity), mParameters(parameters) {
    if (mEntity) mEntity->AddRef();
}

TBladeTrail::~TBladeTrail() {
    if (mEntity) mEntity->Release();
}
