#pragma once
// The entity factory: entities and descriptions made by entity type. The
// factory gives no ID: the caller passes one (NewEntityID, or a saved ID
// after ReserveEntityID). A new entity is in the entity table with one
// reference, not yet added to the game, and has no clump.
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;
class TEntityDescription;

// Null for an unknown description, and for Mission, TransitionIsland,
// SecurityObject and types outside 0 to 63.
TEntity* CreateEntity(uint32_t descriptionID, const TVector3& position, const TQuaternion& orientation,
                      uint32_t entityID);
// At the origin with the identity orientation.
TEntity* CreateEntityAtOrigin(uint32_t descriptionID, uint32_t entityID);
// A new description of the type's class with its defaults; null for the
// types without a description class.
TEntityDescription* CreateEntityDescription(int32_t type);
