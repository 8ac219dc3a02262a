// Effects that change one property of entities: locks, special effects,
// behaviour, tags, access levels, movement flags, interaction termination,
// scales, training, hats and agent modifiers. Group effects act on the
// members in member order; members that no longer exist are passed over.
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Scripts/EntityElementSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"

namespace {

// Bounds the levels TATNEffectAdjustAgentModifier accepts to 0, 1 and 2.
constexpr int kModifierCount = 3;

// Calls the function for every member of the group the slot holds that
// exists (nothing for an empty slot).
template <class F>
void ForEachMember(TCEntityGroupATNResource* group, F function) {
    // Members that exist but are inactive are still passed on. The function must not remove
    // members: with [A, B, C], taking out A at index 0 moves B to index 0, and the next pass would
    // look at C.
    for (int i = 0; group && i < group->GetSize(); ++i)
        if (TEntity* member = group->GetMember(i)) function(member);
}

// The same for the members that are characters.
template <class F>
void ForEachCharacter(TCEntityGroupATNResource* group, F function) {
    // Members of other kinds are passed over without an error, so a mixed group may be given.
    ForEachMember(group, [&](TEntity* member) {
        if (auto* character = dynamic_cast<TEntCharacter*>(member)) function(character);
    });
}

// Adds the amount to one attribute scale of the entity; entities without
// scales are left as they are.
void AdjustScale(TEntity* entity, int32_t scale, float amount) {
    if (auto* block = dynamic_cast<TEntBuildingBlock*>(entity)) block->AdjustAttribute(scale, amount);
}

// Common path of the increase and decrease effects. The group slot may be empty, in which case no
// scale changes and the effects still report done.
void AdjustGroupScale(const TATNCall& call, int32_t scale, float amount) {
    ForEachMember(GetGroupResource(call, 0, "EntityGroup", EntityGroupClass()),
                  [&](TEntity* member) { AdjustScale(member, scale, amount); });
}

// The hat the room under the minion gives it, or none when it stands in no
// room.
bool FindRoomHat(const TEntMinion* minion, uint32_t& hat) {
    TGridTile* tile = HasWorldGrid() ? WorldToTile(minion->GetPosition()) : nullptr;
    TEntRoom* room = tile ? tile->GetRoom() : nullptr;
    const TEntRoomDescription* description = room ? room->GetRoomDescription() : nullptr;
    // The hat is left unwritten here, so a caller may use it only after a result of true.
    if (!description) return false;
    // The hat depends on the room and on the minion's type, so two minions in one room can get
    // different hats.
    hat = description->GetHatDescriptionID(GetMinionTypeIndex(minion));
    return true;
}

// Puts the hat on the minion: with its animation through an action, or at
// once.
void WearHat(TEntMinion* minion, uint32_t hat, bool playAnimation) {
    // With the animation the change is only queued as an action, so the effect can report done
    // before the hat has changed. Without it SetHat is called directly.
    if (playAnimation)
        minion->QueueAction(new TCEntityActionChangeHats(hat, false), 0);
    else
        minion->SetHat(hat);
}

// Null covers both a slot that yields no entity and a character that is not a minion, since the
// cast passes null through. Callers must test the result.
TEntMinion* GetNeededMinion(const TATNCall& call) {
    return dynamic_cast<TEntMinion*>(GetNeededEntity(call, 0, "Character", CharacterClass()));
}

} // namespace

ATN_EFFECT(TATNEffectLockEntity) {
    uint32_t lock = uint32_t(call.ReadParameter(0, "LockName"));
    TEntity* entity = GetNeededEntity(call, 0, "Entity", EntityClass());
    // AddLock's own answer decides the result, so a script can tell whether it got the lock. The
    // entity is tested first because AddLock is called on it.
    return entity && entity->AddLock(lock) ? kEffectDone : kEffectNotDone;
}

ATN_EFFECT(TATNEffectUnlockEntity) {
    uint32_t lock = uint32_t(call.ReadParameter(0, "LockName"));
    TEntity* entity = GetNeededEntity(call, 0, "Entity", EntityClass());
    if (!entity) return kEffectNotDone;
    // Once the entity exists the effect is done; whether it carried this lock is not checked.
    entity->RemoveLock(lock);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectStartSpecialEffect) {
    uint32_t effect = uint32_t(call.ReadParameter(0, "SpecialEffect"));
    TEntity* entity = GetNeededEntity(call, 0, "Entity", EntityClass());
    auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
    // The null test comes first and also covers an empty result from GetNeededEntity, because the
    // cast of null is null. An inactive entity cannot be given a new effect.
    if (!block || !block->IsKindOf(ET_BuildingBlock) || !block->IsActive()) return kEffectNotDone;
    block->AddSpecialEffect(effect);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectStopSpecialEffect) {
    uint32_t effect = uint32_t(call.ReadParameter(0, "SpecialEffect"));
    TEntity* entity = GetNeededEntity(call, 0, "Entity", EntityClass());
    auto* block = dynamic_cast<TEntBuildingBlock*>(entity);
    // There is no test for activity as there is when starting, so an effect can still be taken off
    // an entity that is no longer active.
    if (!block || !block->IsKindOf(ET_BuildingBlock)) return kEffectNotDone;
    block->RemoveSpecialEffect(effect);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectEnableEntityBehaviour) {
    bool enabled = call.ReadParameter(0, "BehaviourEnabled") != 0;
    // An empty group slot is accepted: no character changes and the effect is done.
    ForEachCharacter(GetGroupResource(call, 0, "CharacterGroup", CharacterGroupClass()),
                     [enabled](TEntCharacter* character) {
                         if (enabled)
                             character->EnableBehaviour();
                         else
                             character->DisableBehaviour();
                     });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetCharacterTag) {
    int32_t tag = call.ReadParameter(0, "Tag");
    // Quietly: the script that tags posts what it wants the player to see.
    ForEachCharacter(GetGroupResource(call, 0, "CharacterGroup", CharacterGroupClass()),
                     [tag](TEntCharacter* character) { character->SetTag(tag, true); });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetAccessLevel) {
    int32_t level = call.ReadParameter(0, "AccessLevel");
    ForEachCharacter(GetGroupResource(call, 0, "CharacterGroup", CharacterGroupClass()),
                     [level](TEntCharacter* character) { character->SetAccessLevel(level); });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetMoveFlag) {
    uint32_t flag = uint32_t(call.ReadParameter(0, "Flag"));
    bool set = call.ReadParameter(1, "Set") != 0;
    // The group is required here, while the behaviour, tag and access level effects let an empty
    // slot pass.
    ForEachCharacter(GetRequiredGroupResource(call, 0, "CharacterGroup", CharacterGroupClass()),
                     [flag, set](TEntCharacter* character) {
                         if (set)
                             character->SetMovementFlags(flag);
                         else
                             character->ClearMovementFlags(flag);
                     });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetUserTerminationRequired) {
    uint32_t priority = uint32_t(call.ReadParameter(0, "Priority"));
    ForEachCharacter(GetRequiredGroupResource(call, 0, "CharacterGroup", CharacterGroupClass()),
                     [priority](TEntCharacter* character) { character->RaiseInteractionTermReq(priority); });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectIncreaseScale) {
    int32_t scale = call.ReadParameter(0, "Scale");
    float increase = float(call.ReadParameter(1, "Increase"));
    AdjustGroupScale(call, scale, increase);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectDecreaseScale) {
    int32_t scale = call.ReadParameter(0, "Scale");
    float decrease = float(call.ReadParameter(1, "Decrease"));
    // A decrease is the same addition with the sign turned: 25 is added as -25.0, and a negative
    // "Decrease" raises the scale.
    AdjustGroupScale(call, scale, -decrease);
    return kEffectDone;
}

// Works like TATNEffectDecreaseScale, but takes the scale from a number resource instead of a
// parameter, so the network can choose it while running.
ATN_EFFECT(TATNEffectDecreaseScaleAlt) {
    float decrease = float(call.ReadParameter(0, "Decrease"));
    TCEntityGroupATNResource* group = GetGroupResource(call, 0, "EntityGroup", EntityGroupClass());
    // The scale resource is fetched before the loop and is required even when the group is empty.
    auto* scale = static_cast<TCNumberATNResource*>(
        call.GetRequiredResource(1, "Scale", TCNumberATNResource::GetRuntimeClassStatic()));
    ForEachMember(group, [&](TEntity* member) { AdjustScale(member, scale->mValue, -decrease); });
    return kEffectDone;
}

ATN_EFFECT(TATNEffectIncreaseTraining) {
    float increase = float(call.ReadParameter(0, "Increase"));
    TEntMinion* minion = GetNeededMinion(call);
    if (!minion) return kEffectNotDone;
    minion->IncreaseTraining(increase);
    return kEffectDone;
}

// Completes the minion's current advancement scheme by setting its progress, after choosing one if
// none is set. It reports done in every case, including those where nothing could be completed.
ATN_EFFECT(TATNEffectFinishCharacterTraining) {
    TCEntityGroupATNResource* resource = GetRequiredGroupResource(call, 0, "Character", CharacterClass());
    auto* minion = dynamic_cast<TEntMinion*>(resource->GetMember(0));
    const TEntMinionDescription* description = minion ? minion->GetMinionDescription() : nullptr;
    // No minion, no description and an empty advancement route all mean there is nothing to
    // finish.
    if (!description || description->mAdvancementRoute.empty()) return kEffectDone;
    // A scheme of -1 means that none is chosen yet; the first one is then taken. The scheme is
    // read again below because this call may have changed it.
    if (minion->GetAdvancementScheme() == -1) minion->SetAdvancementScheme(0);
    // Past the 100 that completes a scheme; a minion whose progress list was
    // never built (not in the game yet) has nothing to complete.
    int32_t scheme = minion->GetAdvancementScheme();
    // The sign is tested before the cast to size_t, which would turn a negative scheme into a huge
    // index.
    if (scheme >= 0 && size_t(scheme) < minion->AdvancementProgress().size())
        minion->AdvancementProgress()[size_t(scheme)].mProgress = 101.0f;
    return kEffectDone;
}

ATN_EFFECT(TATNEffectWearHatForRoom) {
    bool playAnimation = call.ReadParameter(0, "PlayAnimation") != 0;
    TEntMinion* minion = GetNeededMinion(call);
    uint32_t hat = 0;
    // The order of the tests matters: FindRoomHat dereferences the minion, so it may run only once
    // the minion is known to exist. It also fills in the hat, which holds just a starting value of
    // 0 until then.
    if (!minion || !FindRoomHat(minion, hat)) return kEffectNotDone;
    WearHat(minion, hat, playAnimation);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectWearHatDefault) {
    bool playAnimation = call.ReadParameter(0, "PlayAnimation") != 0;
    TEntMinion* minion = GetNeededMinion(call);
    if (!minion) return kEffectNotDone;
    // Hat 0 is passed whatever room the minion is in, so this works outside rooms too, where
    // TATNEffectWearHatForRoom fails.
    WearHat(minion, 0, playAnimation);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAdjustAgentModifier) {
    int32_t level = call.ReadParameter(0, "Level");
    // The amount arrives in thousandths so that a whole number can carry a fraction: 250 becomes
    // 0.25.
    float amount = float(call.ReadParameter(1, "MilliAmount")) * 0.001f;
    bool relative = call.ReadParameter(2, "Relative") != 0;
    TCEntityGroupATNResource* resource = GetRequiredGroupResource(call, 0, "Agent", EntityClass());
    auto* character = dynamic_cast<TEntCharacter*>(resource->GetMember(0));
    // Only the three modifiers exist: another level changes nothing.
    if (!character || level < 0 || level >= kModifierCount) return kEffectNotDone;
    // A relative amount is added to the present value, an absolute one replaces it. With a
    // modifier of 1.0 and a "MilliAmount" of -250, relative gives 0.75 and absolute gives -0.25.
    character->SetModifier(level, relative ? character->GetModifier(level) + amount : amount);
    return kEffectDone;
}
