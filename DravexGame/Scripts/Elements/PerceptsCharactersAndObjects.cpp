// Percepts that observe characters and objects: finished actions and
// animations, interaction endings, standing on a hotspot, an object's
// interaction slots and a character's condition. Each is a test: 1.0 when
// it holds, else 0.0. A resource the network leaves empty, or whose entity
// is gone or of another kind, tests false.
#include "DravexGame/Scripts/Elements/PerceptsCharactersAndObjects.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers yes-or-no questions about the world by resolving a resource slot to live entities and
// querying them, without changing any state here. Single-entity percepts go through ReadEntity,
// which takes member 0 of the group-family object and drops a destroyed one, then cast to the kind
// they need; a failed step leaves a null that the final test turns into 0.0. Group percepts hand a
// predicate to EveryMember instead, so an empty group passes and each predicate decides what a
// null member means. Hotspot percepts also convert the description's local hotspot into world
// space before comparing.
float Test(bool holds) { return holds ? 1.0f : 0.0f; }

TCEntityGroupATNResource* ReadGroup(const TATNCall& call, int index, const char* name, TRuntimeClass* type) {
    // The unchecked cast relies on callers passing only classes of the group family, single
    // entities and characters included.
    return static_cast<TCEntityGroupATNResource*>(call.GetTypedResource(index, name, type));
}

// A member, or null once its entity is destroyed (the group still holds it).
TEntity* Live(TEntity* member) { return member && !member->IsDestroyed() ? member : nullptr; }

// The resource's entity: member 0 of the group-family object, or null.
TEntity* ReadEntity(const TATNCall& call, int index, const char* name, TRuntimeClass* type) {
    TCEntityGroupATNResource* group = ReadGroup(call, index, name, type);
    return group ? Live(group->GetMember(0)) : nullptr;
}

TEntCharacter* ReadCharacter(const TATNCall& call, int index, const char* name, TRuntimeClass* type) {
    return dynamic_cast<TEntCharacter*>(ReadEntity(call, index, name, type));
}

TEntCharacter* ReadRequiredCharacter(const TATNCall& call, int index, const char* name) {
    // Unlike ReadCharacter, an empty slot throws here. A filled slot whose entity is destroyed or
    // is no character still gives null, so callers must check.
    auto* group = static_cast<TCEntityGroupATNResource*>(
        call.GetRequiredResource(index, name, TCCharacterATNResource::GetRuntimeClassStatic()));
    return dynamic_cast<TEntCharacter*>(Live(group->GetMember(0)));
}

TEntObject* ReadObject(const TATNCall& call, int index, const char* name) {
    return dynamic_cast<TEntObject*>(ReadEntity(call, index, name, TCObjectATNResource::GetRuntimeClassStatic()));
}

// Whether the test holds for every member, a destroyed one given as null
// (an empty or missing group: yes).
template <class Predicate>
bool EveryMember(TCEntityGroupATNResource* group, Predicate test) {
    for (int i = 0; group && i < group->GetSize(); ++i)
        if (!test(Live(group->GetMember(i)))) return false;
    return true;
}

TRuntimeClass* const kEntityGroup = TCEntityGroupATNResource::GetRuntimeClassStatic();
TRuntimeClass* const kEntity = TCEntityATNResource::GetRuntimeClassStatic();
TRuntimeClass* const kCharacterGroup = TCCharacterGroupATNResource::GetRuntimeClassStatic();
// A single-character slot may also be read as kCharacterGroup, as two percepts below do;
// ReadEntity then looks at member 0 only.
TRuntimeClass* const kCharacter = TCCharacterATNResource::GetRuntimeClassStatic();

// The angle between two vectors in radians; 0 when either is (nearly) zero.
float AngleBetween(const TVector3& a, const TVector3& b) {
    float lengths = a.GetLen() * b.GetLen();
    if (lengths <= 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, say to 1.0000001, where acos gives NaN. NaN
    // fails every comparison, so a perfectly aligned character would never count as arrived
    // without the clamp.
    return std::acos(std::clamp(a.GetDot(b) / lengths, -1.0f, 1.0f));
}

THotspot* FindHotspotOf(const TEntity* entity, uint32_t nameID) {
    // The hotspot comes from the entity's description, so its placement is local and callers must
    // transform it by the entity before using it.
    return entity && entity->GetDescription() ? entity->GetDescription()->FindHotspot(nameID) : nullptr;
}

} // namespace

int32_t FindSlotAvailableTo(TEntObject* object, TEntity* character) {
    for (int32_t i = 0; object && character && i < object->GetSlotCount(); ++i) {
        TInteractionSlot* slot = object->GetInteractionSlot(i);
        // Reachability is asked only about slots that pass these tests, and the lowest index wins:
        // with slot 0 in use, slot 1 unreachable and slot 2 fine, the result is 2.
        if (slot->IsInUse() || slot->mBlocked || slot->mExcluded || !slot->CanBeUsedBy(character, false)) continue;
        if (slot->IsReachableFrom(character)) return i;
    }
    // Slot 0 is a valid answer, so callers must compare with >= 0 and not treat the result as a
    // truth value.
    return -1;
}

ATN_PERCEPT(TATNPerceptActionsFinished) {
    return Test(EveryMember(ReadGroup(call, 0, "CharacterGroup", kCharacterGroup), [](TEntity* member) {
        auto* character = dynamic_cast<TEntCharacter*>(member);
        // Destroyed members and non-characters count as finished, so a member that dies cannot
        // hold up a network waiting on the group.
        return !character || !character->HasActions();
    }));
}

ATN_PERCEPT(TATNPerceptAnimationFinished) {
    uint32_t animation = uint32_t(call.ReadParameter(0, "Animation"));
    TCEntityGroupATNResource* group = ReadGroup(call, 0, "EntityGroup", kEntityGroup);
    // Without this, animation 0 would still test true for an empty or missing group.
    if (animation == 0) return 0.0f;
    return Test(EveryMember(group, [&](TEntity* member) { return !member || member->IsAnimationFinished(animation); }));
}

ATN_PERCEPT(TATNPerceptAllAnimationsFinished) {
    return Test(EveryMember(ReadGroup(call, 0, "EntityGroup", kEntityGroup),
                            [](TEntity* member) { return !member || member->AreAllAnimationsFinished(); }));
}

ATN_PERCEPT(TATNPerceptInteractionTerminationConditions) {
    TEntCharacter* character = ReadCharacter(call, 0, "Character", kCharacter);
    return Test(character && character->ShouldEndInteraction());
}

ATN_PERCEPT(TATNPerceptUrgentInteractionTerminationConditions) {
    TEntCharacter* character = ReadCharacter(call, 0, "Character", kCharacter);
    // Defeat alone decides here; ShouldEndInteraction is not consulted, so the two termination
    // percepts can disagree.
    return Test(character && character->IsDefeated());
}

// Whether a character can leave by the hotspot: its tile is open, or a free
// tile lies next to it.
ATN_PERCEPT(TATNPerceptExitHotspotClear) {
    uint32_t hotspotName = uint32_t(call.ReadParameter(0, "Hotspot"));
    TEntity* entity = ReadEntity(call, 0, "Entity", kEntity);
    THotspot* hotspot = FindHotspotOf(entity, hotspotName);
    if (!hotspot) return 0.0f;
    // The grid is indexed by world x and y, so the local hotspot must be transformed before its
    // cell is looked up.
    TVector3 point = EntityLocalToWorld(*hotspot, *entity);
    TGridTile* tile = GetWorldGrid().GetTile(WorldToCell(point.x), WorldToCell(point.y));
    if (!tile) return 0.0f;
    if (!tile->IsSolid()) return 1.0f;
    // Reached only when the hotspot's own tile is solid, so a free neighbour is the remaining way
    // out.
    return Test(GetWorldGrid().FindNearestFreeTile(point, point, 2) != nullptr);
}

ATN_PERCEPT(TATNPerceptArrivedAtHotspot) {
    uint32_t hotspotName = uint32_t(call.ReadParameter(0, "Hotspot"));
    TEntCharacter* character = ReadCharacter(call, 0, "Character", kCharacter);
    TEntity* owner = ReadEntity(call, 1, "HotspotEntity", kEntity);
    THotspot* hotspot = FindHotspotOf(owner, hotspotName);
    if (!character || !hotspot) return 0.0f;
    // Position is tested before facing, and a character farther than 0.01 units away in the plane
    // fails whatever its direction.
    if (!character->IsWithinRadius2D(EntityLocalToWorld(*hotspot, *owner), 0.01f)) return 0.0f;
    TVector3 facing;
    character->GetOrientation().GetUnitYRotVector(facing);
    // The tolerance is 0.01 radians, about 0.57 degrees: half a degree off (0.0087) passes, one
    // degree off (0.0175) fails. A hotspot direction of zero length gives angle 0 and so accepts
    // any facing.
    return Test(std::fabs(AngleBetween(EntityLocalDirectionToWorld(*hotspot, *owner), facing)) < 0.01f);
}

ATN_PERCEPT(TATNPerceptNumberInteractionSlotsInUseLessEqual) {
    int32_t count = call.ReadParameter(0, "SlotCount");
    TEntObject* object = ReadObject(call, 0, "Object");
    // This and the GreaterEqual percept are not opposites: with 2 slots in use and a SlotCount of
    // 2 both give 1.0, and with no object both give 0.0.
    return Test(object && object->GetInteractionSlotsInUse() <= count);
}

ATN_PERCEPT(TATNPerceptNumberInteractionSlotsInUseGreaterEqual) {
    int32_t count = call.ReadParameter(0, "SlotCount");
    TEntObject* object = ReadObject(call, 0, "Object");
    return Test(object && object->GetInteractionSlotsInUse() >= count);
}

ATN_PERCEPT(TATNPerceptHotspotBlocked) {
    TEntObject* object = ReadObject(call, 0, "Object");
    // One unreachable slot hotspot is enough for 1.0, even if other slots could still be used.
    // Occupied slots do not count as blocked in themselves.
    for (int32_t i = 0; object && i < object->GetSlotCount(); ++i)
        if (!object->GetInteractionSlot(i)->IsHotspotReachable()) return 1.0f;
    return 0.0f;
}

ATN_PERCEPT(TATNPerceptCanInteractWithObject) {
    TEntCharacter* character = ReadCharacter(call, 0, "Character", kCharacterGroup);
    TEntObject* object = ReadObject(call, 1, "Object");
    return Test(FindSlotAvailableTo(object, character) >= 0);
}

ATN_PERCEPT(TATNPerceptIsCharacterMale) {
    TEntCharacter* character = ReadRequiredCharacter(call, 0, "Character");
    const TEntCharacterDescription* description = character ? character->GetCharacterDescription() : nullptr;
    // A 0.0 does not prove the character is female; a destroyed one, or one without a description,
    // gives it too.
    return Test(description && !description->mIsFemale);
}

ATN_PERCEPT(TATNPerceptIsCharacterSafeToGrab) {
    return Test(EveryMember(ReadGroup(call, 0, "EntityGroup", kEntityGroup), [](TEntity* member) {
        auto* character = dynamic_cast<TEntCharacter*>(member);
        // Here a null member fails the whole group, the reverse of the finished percepts: one
        // destroyed or non-character member gives 0.0. An empty group still passes.
        return character && character->IsAbleToWork();
    }));
}

ATN_PERCEPT(TATNPerceptIsCharacterInteractingWithObject) {
    TEntCharacter* character = ReadRequiredCharacter(call, 0, "Character");
    return Test(character && character->GetInteractionObject());
}

ATN_PERCEPT(TATNPerceptIsBipedType) {
    int32_t bipedType = call.ReadParameter(0, "Biped Type");
    TEntCharacter* character = ReadCharacter(call, 0, "Character", kCharacter);
    // The item description is checked first, so a character without one gives 0.0 for every biped
    // type and its body type is never asked for.
    return Test(character && character->GetItemDescription() && GetCharacterBodyType(character) == bipedType);
}

// Held by a holding cell: standing on one, or locked in one (the cell's
// imprisonment in its queue), where the prisoner may stand off the cell's
// tiles.
ATN_PERCEPT(TATNPerceptIsInPrison) {
    TEntCharacter* character = ReadCharacter(call, 0, "Character", kCharacter);
    // Capture is a precondition for both ways of being held, so a character that is not captured
    // gives 0.0 even when it stands on a cell.
    return Test(character && character->IsCaptured() &&
                (character->IsImprisonedCaptive() || GetImprisoningHoldingCell(character)));
}

ATN_PERCEPT(TATNPerceptIsCaptured) {
    TEntCharacter* character = ReadCharacter(call, 0, "Character", kCharacter);
    // Wider than the prison test: a captive not yet held by a cell gives 1.0 here and 0.0 there.
    return Test(character && character->IsCaptured());
}

ATN_PERCEPT(TATNPerceptHasHeat) {
    TEntity* entity = ReadEntity(call, 0, "Character", kCharacterGroup);
    auto* agent = entity && entity->IsKindOf(ET_Agent) ? dynamic_cast<TEntAgent*>(entity) : nullptr;
    const TEntAgentGroup* group = agent ? agent->GetGroup() : nullptr;
    // Heat is kept by the group, so agents of one group all get the same answer and an agent
    // without a group has none. Either kind above zero suffices: collected 0 with temporary 0.5
    // gives 1.0.
    return Test(group && (group->GetCollectedHeat() > 0.0f || group->GetTemporaryHeat() > 0.0f));
}
