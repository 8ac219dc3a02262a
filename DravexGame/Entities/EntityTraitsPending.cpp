#include "DravexGame/Entities/EntityTraitsPending.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"

#include <cstring>

namespace {

TLibMap<uint32_t, TEntityTraits>& Traits() {
    static TLibMap<uint32_t, TEntityTraits> traits;
    return traits;
}

} // namespace

TLibVector<TEntity*> GetInstancesOfType(int32_t type) {
    TLibVector<TEntity*> entities;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(type)) entities.push_back(entity);
    });
    return entities;
}

TEntityTraits& GetEntityTraits(const TEntity* entity) { return Traits()[entity ? entity->GetEntityID() : 0]; }
void ClearEntityTraits() { Traits().clear(); }
