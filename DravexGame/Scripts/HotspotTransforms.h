#pragma once
// Hotspots of an entity's model in world space: the entity's placement (its
// position and orientation, as its scene object's world matrix holds them)
// applied to the hotspot's local point and rotation. The local Y axis is the
// forward direction, as for an entity's own facing.
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

class THotspot;
class TEntity;

TVector3 EntityLocalToWorld(const THotspot& hotspot, const TEntity& entity);
// The hotspot's forward direction in world space.
TVector3 EntityLocalDirectionToWorld(const THotspot& hotspot, const TEntity& entity);
TQuaternion EntityLocalRotationToWorld(const THotspot& hotspot, const TEntity& entity);

// The world position (and, when asked, normal) of a named dummy of the
// entity's model; false when the model has no such dummy.
bool FindDummyWorldPosition(const TEntity& entity, const char* name, TVector3& position, TVector3* normal = nullptr);
