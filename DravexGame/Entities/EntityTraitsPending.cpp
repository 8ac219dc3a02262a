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

// The entities of a type, in table order, kept while the table does not
// change: the table holds every tile's building block, and agent groups and
// others ask for the same types many times a frame.
TLibVector<TEntity*> GetInstancesOfType(int32_t type) {
    struct TFound {
        uint32_t mChanges;
        TLibVector<TEntity*> mEntities;
    };
    static TLibMap<int32_t, TFound> found;
    auto at = found.find(type);
    if (at != found.end() && at->second.mChanges == EntityHashTable.GetChanges()) return at->second.mEntities;
    TLibVector<TEntity*> entities;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(type)) entities.push_back(entity);
    });
    found[type] = TFound{EntityHashTable.GetChanges(), entities};
    return entities;
}

TEntityTraits& GetEntityTraits(const TEntity* entity) { return Traits()[entity ? entity->GetEntityID() : 0]; }
void ClearEntityTraits() { Traits().clear(); }
