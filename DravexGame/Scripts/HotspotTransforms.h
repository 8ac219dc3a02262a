#pragma once
// Hotspots: named places on an entity's model, in the model's own space
// (where a character stands to use an object, where a camera looks, where an
// effect shows), and the transforms that put model-space points, directions
// and rotations into the world by the entity's current placement.
//
// The placement is the model-to-world matrix of the entity's position and
// orientation: the matrix its transform update gives the model clump, taken
// from the entity itself so that it holds during a move, before the clump
// follows. The local Y axis is the forward direction, as for an entity's own
// facing.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiInFilter;
class TEntity;

// A named point of a model, found by name ID.
class THotspot : public TBaseAllocator {
public:
    THotspot() = default;
    THotspot(const char* name, const TVector3& position, const TQuaternion& orientation);

    // The lines "HotspotPosition" (x, y, z), "HotspotOrientation" (the four
    // stored components) and "HotspotName", in any order, up to the first
    // line that is none of them (it stays for the next reader). Bad numbers
    // are reported with the file and line; the record still reads.
    TError ReadAscii(TAsciiInFilter& filter);
    // Sets the name and its ID (0 for an empty name).
    void SetName(const char* name);

    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TQuaternion mOrientation{1.0f, 0.0f, 0.0f, 0.0f};
    TString mName;
    uint32_t mNameID = 0;
};

// A model-space point in the world.
TVector3 EntityLocalToWorld(const TVector3& point, const TEntity& entity);
TVector3 EntityLocalToWorld(const THotspot& hotspot, const TEntity& entity);
// The hotspot's forward direction (its orientation's Y axis) in the world.
TVector3 EntityLocalDirectionToWorld(const THotspot& hotspot, const TEntity& entity);
// The hotspot's orientation followed by the entity's.
TQuaternion EntityLocalRotationToWorld(const THotspot& hotspot, const TEntity& entity);
// Where the entity's own position would lie if its model-space point were
// placed at target (the entity keeping its rotation).
TVector3 EntityLocalOffsetToWorld(const TVector3& point, const TEntity& entity, const TVector3& target);

// The world position (and, when asked, normal) of a named dummy of the
// entity's model; false when the model has no such dummy.
bool FindDummyWorldPosition(const TEntity& entity, const char* name, TVector3& position, TVector3* normal = nullptr);
