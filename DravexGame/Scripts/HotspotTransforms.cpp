#include "DravexGame/Scripts/HotspotTransforms.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/ScriptsPending.h"

namespace {

// A local vector as a row vector times the entity's rotation block.
TVector3 TurnToWorld(const TVector3& local, const TEntity& entity) {
    return entity.GetOrientation().UnitInverse() * local;
}

} // namespace

TVector3 EntityLocalToWorld(const THotspot& hotspot, const TEntity& entity) {
    TVector3 turned = TurnToWorld(hotspot.mPosition, entity);
    const TVector3& position = entity.GetPosition();
    return TVector3(turned.x + position.x, turned.y + position.y, turned.z + position.z);
}

TVector3 EntityLocalDirectionToWorld(const THotspot& hotspot, const TEntity& entity) {
    TVector3 forward;
    hotspot.mOrientation.GetUnitYRotVector(forward);
    return TurnToWorld(forward, entity);
}

TQuaternion EntityLocalRotationToWorld(const THotspot& hotspot, const TEntity& entity) {
    return hotspot.mOrientation * entity.GetOrientation();
}

bool FindDummyWorldPosition(const TEntity& entity, const char* name, TVector3& position, TVector3* normal) {
    TEntityElementClump* clump = entity.GetClump();
    int32_t index = clump ? clump->GetDummyIndex(name) : -1;
    if (index < 0) return false;
    THotspot local;
    clump->GetDummyPos(index, local.mPosition);
    position = EntityLocalToWorld(local, entity);
    if (normal) {
        TVector3 localNormal;
        clump->GetDummyNormal(index, localNormal);
        *normal = TurnToWorld(localNormal, entity);
    }
    return true;
}
