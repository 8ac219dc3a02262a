/*
 * Reads hotspots, which are named points with an orientation local to an entity, and converts
 * points, directions and rotations from entity space to world space. The conversions build a
 * matrix from the entity's current position and orientation, while the dummy lookup asks the model
 * clump instead.
 */
#include "DravexGame/Scripts/HotspotTransforms.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Resources/Resource.h"

THotspot::THotspot(const char* name, const TVector3& position, const TQuaternion& orientation)
    : mPosition(position), mOrientation(orientation) {
    SetName(name);
}

void THotspot::SetName(const char* name) {
    mName = name ? name : "";
    // The ID is derived from the name, so both change together here; a null or empty name gets ID
    // 0.
    mNameID = mName.IsEmpty() ? 0 : TResource::StrToID(mName.GetData());
}

namespace {

void ReadOrientation(TQuaternion& orientation) {
    const TKeywordString& line = GetKeywordLine();
    float values[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int next = line.FindSubstring("=");
    int found = 0;
    for (; found < 4; ++found)
        if (!line.ReadNextNumber(&values[found], &next, next < 0 ? 0 : next)) break;
    // A short line is reported but still used: with only two numbers read, the last two components
    // stay 0.
    if (found < 4) ReportKeywordError("four numbers were expected, %d found", found);
    orientation = TQuaternion(values[0], values[1], values[2], values[3]);
}

// The entity's model-to-world matrix: the one the entity's transform update
// gives its model clump. It is made from the placement rather than read from
// the clump, since a move updates the clump only afterwards (and an entity
// without a model has none).
TMatrix4 PlacementOf(const TEntity& entity) {
    TMatrix4 placement;
    entity.GetOrientation().ToRotationMatrix(&placement);
    placement.SetTranslate(entity.GetPosition());
    return placement;
}

TVector3 TurnToWorld(const TVector3& local, const TEntity& entity) {
    TVector3 turned = local;
    // Only the rotation is applied, so the entity's position does not shift a direction.
    turned.MulRot(PlacementOf(entity));
    return turned;
}

} // namespace

TError THotspot::ReadAscii(TAsciiInFilter& filter) {
    for (;;) {
        // The case numbers follow the order of the keywords in this call. Lines may come in any
        // order, a repeated keyword overwrites the earlier value, and the first non-match ends the
        // hotspot.
        switch (MatchKeyword(&filter, 3, "HotspotPosition", "HotspotOrientation", "HotspotName")) {
        case 0: ReadKeywordVector(&mPosition); break;
        case 1: ReadOrientation(mOrientation); break;
        case 2: SetName(GetKeywordLine().ReadValue().GetData()); break;
        default: return TError(kErrOk);
        }
    }
}

TVector3 EntityLocalToWorld(const TVector3& point, const TEntity& entity) {
    TVector3 world;
    world.SetMul(point, PlacementOf(entity));
    return world;
}

TVector3 EntityLocalToWorld(const THotspot& hotspot, const TEntity& entity) {
    return EntityLocalToWorld(hotspot.mPosition, entity);
}

TVector3 EntityLocalDirectionToWorld(const THotspot& hotspot, const TEntity& entity) {
    TVector3 forward;
    hotspot.mOrientation.GetUnitYRotVector(forward);
    return TurnToWorld(forward, entity);
}

TQuaternion EntityLocalRotationToWorld(const THotspot& hotspot, const TEntity& entity) {
    // Quaternion products do not commute, so the order of the operands matters.
    return hotspot.mOrientation * entity.GetOrientation();
}

// Gives the position the entity must take, keeping its orientation, for the point to land on
// target. With an unrotated entity at x 10, a point at local x 1 is placed at 11; for target x 5
// the result is 5 - (11 - 10) = 4.
TVector3 EntityLocalOffsetToWorld(const TVector3& point, const TEntity& entity, const TVector3& target) {
    TVector3 placed = EntityLocalToWorld(point, entity);
    const TVector3& position = entity.GetPosition();
    return TVector3(target.x - (placed.x - position.x), target.y - (placed.y - position.y),
                    target.z - (placed.z - position.z));
}

bool FindDummyWorldPosition(const TEntity& entity, const char* name, TVector3& position, TVector3* normal) {
    TEntityElementClump* clump = entity.GetClump();
    int32_t index = clump ? clump->GetDummyIndex(name) : -1;
    // Without a model or a dummy of that name, position and normal stay untouched.
    if (index < 0) return false;
    clump->GetDummyPos(index, position);
    if (normal) clump->GetDummyNormal(index, *normal);
    return true;
}
