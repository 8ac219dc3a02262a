// Effects that move, turn, teleport and animate entities, hand items to
// characters and send characters to an object's interaction slots.
//
// Characters get actions appended to their queue and carry them out over
// the following frames; the effect returns at once. Entities that are not
// characters are placed or animated at once.
//
// A needed entity resource that is empty throws "resource %s not found"; one
// whose entity is gone (or is not the kind the effect works on) makes the
// effect return "not done".
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <cfloat>
#include <vector>

namespace {

// Within this distance (2D) and angle (radians) a character stands on its
// target.
constexpr float kArrivedRadius = 0.01f;
constexpr float kFacingTolerance = 0.01f;
// The second value of a straight move onto an exact point.
constexpr float kStraightMoveValue = 1.0f;
constexpr float kRoomWalkStay = 3.5f;
constexpr int kRoomWalkWaitSeconds = 3;
// PutAwayHeldItems keeps no item of this type.
constexpr int32_t kKeepNoItemType = 23;
// The nearest free tile around a solid one is looked for among its eight
// neighbours.
constexpr int kFreeTileSearchRadius = 2;

// A member that is still in the level (a group keeps a destroyed entity
// until it lets it go).
TEntity* LiveMember(const TCEntityGroupATNResource* group, int index) {
    TEntity* member = group->GetMember(index);
    return member && !member->IsDestroyed() ? member : nullptr;
}

// Member 0 of a needed group-family resource (null when it is gone).
TEntity* NeededEntity(const TATNCall& call, int index, const char* name, TRuntimeClass* resourceClass) {
    return LiveMember(static_cast<TCEntityGroupATNResource*>(call.GetRequiredResource(index, name, resourceClass)), 0);
}

// The group of a group-family resource, or null for an empty slot.
TCEntityGroupATNResource* OptionalGroup(const TATNCall& call, int index, const char* name,
                                        TRuntimeClass* resourceClass) {
    return static_cast<TCEntityGroupATNResource*>(call.GetTypedResource(index, name, resourceClass));
}

// Calls visit for each member that is still there.
template <class Visit>
void ForEachMember(TCEntityGroupATNResource* group, Visit visit) {
    for (int i = 0; group && i < group->GetSize(); ++i)
        if (TEntity* member = LiveMember(group, i)) visit(member);
}

TEntCharacter* AsCharacter(TEntity* entity) {
    return entity && entity->IsKindOf(ET_Character) ? dynamic_cast<TEntCharacter*>(entity) : nullptr;
}

TRuntimeClass* EntityClass() { return TCEntityATNResource::GetRuntimeClassStatic(); }
TRuntimeClass* EntityGroupClass() { return TCEntityGroupATNResource::GetRuntimeClassStatic(); }
TRuntimeClass* CharacterGroupClass() { return TCCharacterGroupATNResource::GetRuntimeClassStatic(); }

// The grid tile under a point, or null outside the grid.
TGridTile* TileOfPoint(const TVector3& point) {
    return GetWorldGrid().GetTile(WorldToCell(point.x), WorldToCell(point.y));
}

// The tile itself, or for a solid one the nearest free tile around the
// point; null when there is none.
TGridTile* WalkableTileAround(TGridTile* tile, const TVector3& point) {
    if (!tile->IsSolid()) return tile;
    return GetWorldGrid().FindNearestFreeTile(point, point, kFreeTileSearchRadius);
}

bool FacesAlong(const TEntity& entity, const TVector3& direction) {
    TVector3 facing;
    entity.GetOrientation().GetUnitYRotVector(facing);
    return AngleBetween(direction, facing) < kFacingTolerance;
}

// The path-found walk to the walkable tile at the point; false when the
// point is off the grid or no walkable tile is near it.
bool QueuePathToPoint(TEntCharacter* character, const TVector3& point, int32_t stayDuration) {
    TGridTile* tile = TileOfPoint(point);
    if (!tile || !(tile = WalkableTileAround(tile, point))) return false;
    character->QueueAction(new TCEntityActionMoveTo(tile->mCentre, float(stayDuration)), 0);
    return true;
}

// The slot can take the character now. A slot a queued Interact already
// holds is taken too, so that one call sends several characters to
// different slots.
bool IsSlotAvailableTo(TEntObject* object, int32_t index, TEntCharacter* character) {
    TInteractionSlot* slot = object->GetInteractionSlot(index);
    if (!slot || slot->IsInUse() || slot->mBlocked || slot->mExcluded || slot->mReserved) return false;
    if (!slot->CanBeUsedBy(character, false)) return false;
    return slot->IsReachableFrom(character);
}

// The world placement of the entity model's dummy of that name; false when
// the entity has no model or the model no such dummy.
bool FindDummyWorldPlacement(const TEntity& entity, const char* name, TVector3& position, TQuaternion& orientation) {
    TEntityElementClump* clump = entity.GetClump();
    int32_t index = clump ? clump->GetDummyIndex(name) : -1;
    if (index == -1) return false;
    TMatrix4 transform;
    clump->MakeDummyTransform(index, transform);
    THotspot local;
    local.mPosition = transform.GetTranslate();
    local.mOrientation.FromRotationMatrix(transform);
    position = EntityLocalToWorld(local, entity);
    orientation = EntityLocalRotationToWorld(local, entity);
    return true;
}

} // namespace

// Walks (or places) the mover onto a hotspot of the target: with path
// finding first to the nearest free tile, then straight onto the exact
// point, then turning the hotspot's way.
ATN_EFFECT(TATNEffectMoveToEntityHotspot) {
    uint32_t hotspotName = uint32_t(call.ReadParameter(0, "Hotspot"));
    bool correctOrientation = call.ReadParameter(1, "CorrectOrientation") != 0;
    bool usePathfinding = call.ReadParameter(2, "UsePathfinding") != 0;
    int32_t timeBookedAtEnd = call.ReadParameter(3, "TimeBookedAtEnd");
    bool useHeight = call.ReadOptionalParameter(4, "UseHeight", 0) != 0;
    if (hotspotName == 0) return kEffectDone;
    TEntity* mover = NeededEntity(call, 0, "Mover", EntityClass());
    TEntity* target = NeededEntity(call, 1, "MoveTo", EntityClass());
    if (!mover || !target) return kEffectNotDone;

    THotspot* hotspot = target->GetDescription() ? target->GetDescription()->FindHotspot(hotspotName) : nullptr;
    TVector3 point = target->GetPosition();
    TVector3 facePoint(0.0f, 0.0f, 0.0f);
    TVector3 direction(0.0f, 0.0f, 0.0f);
    if (hotspot) {
        point = EntityLocalToWorld(*hotspot, *target);
        direction = EntityLocalDirectionToWorld(*hotspot, *target);
        facePoint.SetAdd(point, direction);
    }

    TEntCharacter* character = AsCharacter(mover);
    if (!character) {
        mover->SetPosOrient(point, hotspot ? EntityLocalRotationToWorld(*hotspot, *target) : mover->GetOrientation());
        return kEffectDone;
    }
    if (hotspot && character->IsWithinRadius2D(point, kArrivedRadius) && FacesAlong(*character, direction))
        return kEffectDone;
    if (usePathfinding && !QueuePathToPoint(character, point, timeBookedAtEnd)) return kEffectDone;
    if (useHeight)
        character->QueueAction(new TCEntityActionMoveToScriptedWaypoint(point), 0);
    else
        character->QueueAction(new TCEntityActionMoveNoChecks(point, kStraightMoveValue), 0);
    if (correctOrientation && facePoint != TVector3(0.0f, 0.0f, 0.0f))
        character->QueueAction(new TCEntityActionTurnToFace(facePoint), 0);
    return kEffectDone;
}

// Walks (or places) the mover to a point given in centimetres.
ATN_EFFECT(TATNEffectMoveToPosition) {
    TVector3 point(float(call.ReadParameter(0, "X (cm)")) * 0.01f, float(call.ReadParameter(1, "Y (cm)")) * 0.01f,
                   0.0f);
    bool usePathfinding = call.ReadParameter(2, "UsePathfinding") != 0;
    int32_t timeBookedAtEnd = call.ReadParameter(3, "TimeBookedAtEnd");
    TEntity* mover = NeededEntity(call, 0, "Mover", EntityClass());
    if (!mover || !TileOfPoint(point)) return kEffectNotDone;

    TEntCharacter* character = AsCharacter(mover);
    if (!character) {
        mover->SetPosOrient(point, mover->GetOrientation());
        return kEffectDone;
    }
    if (character->IsWithinRadius2D(point, kArrivedRadius)) return kEffectDone;
    if (usePathfinding && !QueuePathToPoint(character, point, timeBookedAtEnd)) return kEffectNotDone;
    character->QueueAction(new TCEntityActionMoveNoChecks(point, kStraightMoveValue), 0);
    return kEffectDone;
}

// Each member walks to a random free quad of the room it stands in and
// waits there.
ATN_EFFECT(TATNEffectMoveToRandomPointInRoom) {
    int32_t result = kEffectDone;
    ForEachMember(OptionalGroup(call, 0, "CharacterGroup", CharacterGroupClass()), [&](TEntity* member) {
        TEntCharacter* character = AsCharacter(member);
        if (!character) return;
        TGridTile* standing = WorldToTile(character->GetPosition());
        TEntRoom* room = standing ? standing->GetRoom() : nullptr;
        if (!room) {
            result = kEffectNotDone;
            return;
        }
        std::vector<TGridTile*> candidates;
        for (TGridTile* tile : room->GetTiles())
            if (!tile->IsSolid() && tile->HasFreeQuad()) candidates.push_back(tile);
        if (!candidates.empty()) {
            TGridTile* chosen = candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
            TVector3 quad;
            if (character->ReserveQuadInTile(chosen, quad))
                character->QueueAction(new TCEntityActionMoveTo(quad, kRoomWalkStay), 0);
        }
        character->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(kRoomWalkWaitSeconds)), 0);
    });
    return result;
}

ATN_EFFECT(TATNEffectTurnToFaceEntity) {
    TCEntityGroupATNResource* turners = OptionalGroup(call, 0, "EntityTurners", CharacterGroupClass());
    TEntity* faceThis = NeededEntity(call, 1, "EntityFaceThis", EntityClass());
    if (!faceThis) return kEffectNotDone;
    ForEachMember(turners, [&](TEntity* member) {
        if (TEntCharacter* character = AsCharacter(member))
            character->QueueAction(new TCEntityActionTurnToFace(faceThis->GetPosition()), 0);
    });
    return kEffectDone;
}

// Puts the entity on the spawn entity, or on the spawn model's dummy that
// carries the hotspot's name.
ATN_EFFECT(TATNEffectTeleportToPosition) {
    uint32_t hotspotName = uint32_t(call.ReadParameter(0, "Hotspot"));
    TEntity* entity = NeededEntity(call, 0, "EntityToTeleport", EntityClass());
    TEntity* spawn = NeededEntity(call, 1, "SpawnPointEntity", EntityClass());
    if (!entity || !spawn) return kEffectNotDone;
    TVector3 position = spawn->GetPosition();
    TQuaternion orientation = spawn->GetOrientation();
    THotspot* hotspot =
        hotspotName != 0 && spawn->GetDescription() ? spawn->GetDescription()->FindHotspot(hotspotName) : nullptr;
    if (hotspot) FindDummyWorldPlacement(*spawn, hotspot->mName.GetData(), position, orientation);
    entity->SetPosOrient(position, orientation);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectPlayAnimation) {
    uint32_t animation = uint32_t(call.ReadParameter(0, "Animation"));
    int32_t flags = call.ReadParameter(1, "Flags");
    uint32_t attachment = uint32_t(call.ReadParameter(2, "Attachment"));
    if (animation == 0) return kEffectDone;
    ForEachMember(OptionalGroup(call, 0, "EntityGroup", EntityGroupClass()), [&](TEntity* member) {
        if (TEntCharacter* character = AsCharacter(member))
            character->QueueAction(new TCEntityActionAnim(animation, flags, attachment, -FLT_MAX, false), 0);
        else
            member->PlayAnimation(animation, uint32_t(flags));
    });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectStopAnimation) {
    uint32_t animation = uint32_t(call.ReadParameter(0, "Animation"));
    ForEachMember(OptionalGroup(call, 0, "EntityGroup", EntityGroupClass()), [&](TEntity* member) {
        if (!member->IsActive()) return;
        if (animation != 0)
            member->StopAnimation(animation);
        else
            member->StopAllAnimations();
    });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectCancelEntityActions) {
    ForEachMember(OptionalGroup(call, 0, "CharacterGroup", CharacterGroupClass()), [](TEntity* member) {
        if (TEntCharacter* character = AsCharacter(member)) character->ClearActions(0);
    });
    return kEffectDone;
}

// Puts the item in the character's hand at once, or queues the walk to it
// and the pick-up. An item that someone already carries is left where it is.
ATN_EFFECT(TATNEffectPickUpItem) {
    bool moveToHotspot = call.ReadParameter(0, "Move to hotspot") != 0;
    TEntCharacter* character =
        AsCharacter(NeededEntity(call, 0, "Character", TCCharacterATNResource::GetRuntimeClassStatic()));
    auto* item = dynamic_cast<TEntItem*>(NeededEntity(call, 1, "Item", TCItemATNResource::GetRuntimeClassStatic()));
    if (!character || !item || item == character) return kEffectNotDone;
    if (moveToHotspot) {
        character->QueueAction(new TCEntityActionPickUpItem(item, false), 0);
        return kEffectDone;
    }
    if (item->GetCarrier()) return kEffectNotDone;
    character->AddInventoryItem(item, 0, kCarriedHand);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectDropItem) {
    TEntCharacter* character =
        AsCharacter(NeededEntity(call, 0, "Character", TCCharacterATNResource::GetRuntimeClassStatic()));
    auto* item = dynamic_cast<TEntItem*>(NeededEntity(call, 1, "Item", TCItemATNResource::GetRuntimeClassStatic()));
    if (!character || !item) return kEffectNotDone;
    character->DropInventoryItem(item);
    return kEffectDone;
}

// Sends each member that is not already on its way to an interaction to the
// first slot of the object it can take.
ATN_EFFECT(TATNEffectMakeCharacterInteractWithObject) {
    auto* object =
        dynamic_cast<TEntObject*>(NeededEntity(call, 0, "Object", TCObjectATNResource::GetRuntimeClassStatic()));
    TCEntityGroupATNResource* group = OptionalGroup(call, 1, "CharacterGroup", CharacterGroupClass());
    if (!object) return kEffectNotDone;
    ForEachMember(group, [&](TEntity* member) {
        TEntCharacter* character = AsCharacter(member);
        if (!character || character->FindActionOfType(kActionInteract) || character->GetInteractionObject()) return;
        for (int32_t index = 0; index < object->GetSlotCount(); ++index) {
            if (!IsSlotAvailableTo(object, index, character)) continue;
            character->ClearActions(0);
            character->PutAwayHeldItems(false, false, kKeepNoItemType);
            if (character->QueueInteract(object, index)) return;
        }
    });
    return kEffectDone;
}
