// The percepts that test one entity (its kind, place, room, locks, distance
// to another) or the description set: 1.0 when the test holds, 0.0 when it
// does not. The entity resources must be filled (an empty one throws
// "resource %s not found"); an entity that no longer exists fails the test.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <cmath>

namespace {

// Centimetres of the parameters to world units.
constexpr float kCentimetre = 0.01f;

float Test(bool holds) { return holds ? 1.0f : 0.0f; }

// Member 0 of the Entity resource (null for an entity that is gone).
TEntity* ReadEntity(const TATNCall& call, int index, const char* name) {
    return static_cast<TCEntityGroupATNResource*>(
               call.GetRequiredResource(index, name, TCEntityATNResource::GetRuntimeClassStatic()))
        ->GetMember(0);
}

uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

bool StandsInRoomOf(const TEntity* entity, uint32_t roomDescriptionID) {
    TGridTile* tile = GetWorldGrid().GetTileByIndex(WorldToTileIndex(entity->GetPosition()));
    // Off the grid, or in a corridor (a tile without a room).
    if (!tile || !tile->GetRoom()) return false;
    return DescriptionIDOf(tile->GetRoom()) == roomDescriptionID;
}

} // namespace

ATN_PERCEPT(TATNPerceptEntitiesWithinRange) {
    float range = float(call.ReadParameter(0, "RangeCentimetres")) * kCentimetre;
    TEntity* first = ReadEntity(call, 0, "Entity 1");
    TEntity* second = ReadEntity(call, 1, "Entity 2");
    if (!first || !second) return 0.0f;
    const TVector3& a = first->GetPosition();
    const TVector3& b = second->GetPosition();
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return Test(std::sqrt(dx * dx + dy * dy + dz * dz) <= range);
}

ATN_PERCEPT(TATNPerceptEntityIsOfType) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "EntityType"));
    TEntity* entity = ReadEntity(call, 0, "Entity");
    return Test(entity && DescriptionIDOf(entity) == descriptionID);
}

ATN_PERCEPT(TATNPerceptEntityIsOfClass) {
    int32_t entityClass = call.ReadParameter(0, "EntityClass");
    TEntity* entity = ReadEntity(call, 0, "Entity");
    // IsKindOf answers false for a class outside the type table.
    return Test(entity && entity->IsKindOf(entityClass));
}

ATN_PERCEPT(TATNPerceptEntityIsInRoomType) {
    uint32_t roomDescriptionID = uint32_t(call.ReadParameter(0, "RoomType"));
    auto* group = static_cast<TCEntityGroupATNResource*>(
        call.GetTypedResource(0, "EntityGroup", TCEntityGroupATNResource::GetRuntimeClassStatic()));
    if (!group) return 1.0f;
    for (int i = 0; i < group->GetSize(); ++i) {
        // A member that is gone stands in no room.
        const TEntity* member = group->GetMember(i);
        if (!member || !StandsInRoomOf(member, roomDescriptionID)) return 0.0f;
    }
    return 1.0f;
}

ATN_PERCEPT(TATNPerceptEntityAtPosition) {
    float x = float(call.ReadParameter(0, "X (cm)")) * kCentimetre;
    float y = float(call.ReadParameter(1, "Y (cm)")) * kCentimetre;
    TEntity* entity = ReadEntity(call, 0, "Entity");
    return Test(entity && entity->IsWithinRadius2D(TVector3(x, y, 0.0f), kCentimetre));
}

ATN_PERCEPT(TATNPerceptIsEntityDescriptionPresent) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "Type"));
    return Test(FindEntityDescription(descriptionID) != nullptr);
}

ATN_PERCEPT(TATNPerceptTestEntityLock) {
    uint32_t lock = uint32_t(call.ReadParameter(0, "LockName"));
    TEntity* entity = ReadEntity(call, 0, "Entity");
    return Test(entity && entity->HasLock(lock));
}
