#include "DravexGame/Entities/InstanceTables.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"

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
