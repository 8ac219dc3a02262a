// Effects that create and destroy entities and ATN groups, change group
// membership, give characters new items and change whether entities are in
// the world and in the game.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/EntityElementSupport.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "Middleware/TarnAI/ATNObject.h"
#include "TarnBase/General/Runtime/RootHash.h"

#include <limits>

namespace {

// Registers a new group object with the manager's dynamic container and hands the same pointer
// back, so a caller can create, register and store an object in one expression. Registration comes
// first: the callers put the object into a slot after this returns.
TCEntityGroupATNResource* AddToDynamicContainer(TCEntityGroupATNResource* group) {
    GetATNManager()->mDynamicContainer->AddObject(group);
    return group;
}

// The player a new entity of the description joins: minions the local
// player, everything else the first player (the one made with ID 0).
TPlayer* CreationPlayer(const TEntityDescription* description) {
    TGameSession* session = GetGameSession();
    if (description->IsOfType(ET_Minion)) return session->GetLocalPlayer();
    TPlayer* first = session->FindPlayer(0);
    // When no player has ID 0, the front of the player list stands in. With no players at all the
    // result is null, and TATNEffectCreateEntity passes that null on to AddToGame.
    return first ? first : (session->GetPlayers().empty() ? nullptr : session->GetPlayers().front());
}

} // namespace

// Creates an entity from its description, or a placeholder object for the two special IDs. The
// output slot is emptied before anything can fail, so a failed creation does not leave an entity
// from an earlier run in it.
ATN_EFFECT(TATNEffectCreateEntity) {
    TATNResource* slot = ClearOutput(call, 0, "Entity");
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "EntityDescriptionID"));
    // A parameter of -1 becomes 0xFFFFFFFF in the cast to uint32_t, which is why the test uses
    // that form.
    if (descriptionID == 0 || descriptionID == 0xFFFFFFFFu) {
        // An entity object that holds no entity: -1 stands for any entity in
        // the event percepts, 0 for none.
        TCEntityGroupATNResource* placeholder = AddToDynamicContainer(new TCEntityATNResource(descriptionID));
        // A slot of a type the object is not refuses it: then nothing holds
        // it and it must not stay in the container to be saved.
        if (!slot->SetData(placeholder, call.mCursor)) placeholder->Delete();
        return kEffectDone;
    }
    // The description is looked up before the entity is made, because CreationPlayer dereferences
    // it without a check of its own.
    TEntityDescription* description = FindEntityDescription(descriptionID);
    if (!description) return kEffectNotDone;
    TEntity* entity = CreateEntityAtOrigin(descriptionID, NewEntityID());
    if (!entity) return kEffectNotDone;
    entity->AddToGame(CreationPlayer(description));
    StoreEntity(slot, entity);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectDestroyEntity) {
    TEntity* entity = GetNeededEntity(call, 0, "Entity", EntityClass());
    if (!entity) return kEffectNotDone;
    // A building block has the largest finite float taken off its health before Destroy runs on
    // it. The IsKindOf test is what permits the static_cast.
    if (entity->IsKindOf(ET_BuildingBlock))
        static_cast<TEntBuildingBlock*>(entity)->AdjustAttribute(TEntBuildingBlock::AttributeHealth,
                                                                 -std::numeric_limits<float>::max());
    entity->Destroy();
    return kEffectDone;
}

ATN_EFFECT(TATNEffectCreateGroup) {
    // Only ET_Character selects the character group; every other value, known or not, gives the
    // general entity group.
    int32_t entityClass = call.ReadParameter(0, "Entity Class");
    TATNResource* slot = ClearOutput(call, 0, "EntityGroup");
    TCEntityGroupATNResource* group =
        entityClass == ET_Character ? new TCCharacterGroupATNResource : new TCEntityGroupATNResource;
    // Stored without a type check, so there is no refusal to handle here, unlike for the
    // placeholder in TATNEffectCreateEntity.
    slot->SetDataWithNoTypeCheck(AddToDynamicContainer(group));
    return kEffectDone;
}

ATN_EFFECT(TATNEffectDestroyGroup) {
    GetGroupResource(call, 0, "EntityGroup", EntityGroupClass());
    // Destroying a group means emptying its slot: the entities that were members are not destroyed
    // by this effect.
    call.ReadResource(0, "EntityGroup")->SetDataWithNoTypeCheck(nullptr);
    return kEffectDone;
}

// The group slot is required, but the entity slot may be empty: then, or when its entity no longer
// exists, the group stays as it was and the effect still counts as done.
ATN_EFFECT(TATNEffectAddEntityToGroup) {
    TCEntityGroupATNResource* group = GetRequiredGroupResource(call, 0, "EntityGroup", EntityGroupClass());
    TCEntityGroupATNResource* added = GetGroupResource(call, 1, "EntityToAdd", EntityClass());
    if (TEntity* entity = added ? added->GetMember(0) : nullptr) group->AddMember(entity);
    return kEffectDone;
}

// Treats its two slots as TATNEffectAddEntityToGroup does: with no entity to remove, nothing
// changes and the result is still kEffectDone.
ATN_EFFECT(TATNEffectRemoveEntityFromGroup) {
    TCEntityGroupATNResource* group = GetRequiredGroupResource(call, 0, "EntityGroup", EntityGroupClass());
    TCEntityGroupATNResource* removed = GetGroupResource(call, 1, "EntityToRemove", EntityClass());
    if (TEntity* entity = removed ? removed->GetMember(0) : nullptr) group->RemoveMember(entity);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectFlushDeadFromGroup) {
    TCEntityGroupATNResource* group = GetGroupResource(call, 0, "EntityGroup", EntityGroupClass());
    if (!group) return kEffectDone;
    // A removal takes out every occurrence of the entity, so the index is
    // kept inside the shrunken list.
    for (int i = group->GetSize() - 1; i >= 0; --i) {
        // For example, in [D, A, D] with D inactive, i = 2 removes both Ds and leaves [A]. Then i
        // = 1 lies outside the list and is skipped, and i = 0 checks A.
        if (i >= group->GetSize()) continue;
        TEntity* member = group->GetMember(i);
        // Null members stay in the list: only an entity that still exists but is no longer active
        // is removed.
        if (member && !member->IsActive()) group->RemoveMember(member);
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectCreateItemInHand) {
    uint32_t itemType = uint32_t(call.ReadParameter(0, "ItemType"));
    TCEntityGroupATNResource* characterResource = GetRequiredGroupResource(call, 0, "Character", CharacterClass());
    // The hold keeps the character's resource while the Item slot is emptied, which matters if
    // both are the same slot. The member is read before ClearOutput for the same reason.
    TATNObjectHold hold(characterResource);
    auto* character = dynamic_cast<TEntCharacter*>(characterResource->GetMember(0));
    TATNResource* slot = ClearOutput(call, 1, "Item");
    if (!character) return kEffectNotDone;
    TEntity* created = CreateEntityAtOrigin(itemType, NewEntityID());
    auto* item = dynamic_cast<TEntItem*>(created);
    // Null means either that nothing was created or that the new entity is not an item; the test
    // inside tells the two apart. The Item slot is already empty, so neither case leaves an old
    // item in it.
    if (!item) {
        // Only items are carried: anything else made here goes again.
        if (created) created->Release();
        return kEffectNotDone;
    }
    // The item joins the game under the character's own player, not the one CreationPlayer would
    // choose.
    item->AddToGame(character->GetPlayer());
    character->AddInventoryItem(item, 0, kCarriedHand);
    StoreEntity(slot, item);
    return kEffectDone;
}

// The parameters form two pairs of a switch and a value. With "Use In World" at 0 the value of "In
// World" is read but ignored, so one call can change either state, both or neither.
ATN_EFFECT(TATNEffectChangeMetaStatus) {
    bool useInWorld = call.ReadParameter(0, "Use In World") != 0;
    bool inWorld = call.ReadParameter(1, "In World") != 0;
    bool useInGame = call.ReadParameter(2, "Use In Game") != 0;
    bool inGame = call.ReadParameter(3, "In Game") != 0;
    TCEntityGroupATNResource* group = GetGroupResource(call, 0, "EntityGroup", EntityGroupClass());
    for (int i = 0; group && i < group->GetSize(); ++i) {
        TEntity* member = group->GetMember(i);
        // Inactive members are passed over, so an entity that is no longer active is not put back
        // into the world or the game.
        if (!member || !member->IsActive()) continue;
        if (useInWorld) {
            if (inWorld)
                member->AddToWorld();
            else
                member->RemoveFromWorld();
        }
        if (useInGame) {
            if (inGame)
                member->MarkAddedToGame();
            else
                member->MarkRemovedFromGame();
        }
    }
    return kEffectDone;
}

// Replaces a scenery object with a new one laid down from the old one's lowest column and row. The
// old object is destroyed before the placement is tried, so whatever can be checked beforehand is
// checked first.
ATN_EFFECT(TATNEffectSubstituteObject) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "New Object Description ID"));
    TCEntityGroupATNResource* resource = GetRequiredGroupResource(call, 0, "Old Object", ObjectClass());
    auto* old = dynamic_cast<TEntScenery*>(resource->GetMember(0));
    // The cast of a null description is null too, so an unknown ID and a description that is not
    // scenery both end in a null pattern and fail below.
    auto* description = dynamic_cast<TEntSceneryDescription*>(FindEntityDescription(descriptionID));
    TPatternSet* pattern = description ? description->GetPatternSet() : nullptr;
    TWorldGuiController* controller = GetGameGuiController();
    // Nothing is taken away unless the new object can be laid down.
    int minColumn = 0, maxColumn = -1, minRow = 0, maxRow = -1;
    if (!old || !pattern || !controller || !old->GetTileBounds(minColumn, maxColumn, minRow, maxRow))
        return kEffectNotDone;
    // Player and orientation are copied out now, because they are applied to the new object after
    // the old one has been destroyed.
    TPlayer* player = old->GetPlayer();
    const TQuaternion orientation = old->GetOrientation();
    resource->RemoveMember(old);
    old->Destroy();

    // The rotation step is the controller's own state. It is swapped for the old object's during
    // the placement and put back before the result is tested, so success and failure both restore
    // it.
    const int rotation = controller->GetPlacementRotation();
    controller->SetPlacementRotation(QuaternionToRotationStep(orientation.w));
    TEntity* placed = controller->TestPlacement(minColumn, minRow, pattern, false) ? LastPlacedObject() : nullptr;
    controller->SetPlacementRotation(rotation);
    // A failed placement leaves the resource without the old object.
    if (!placed) return kEffectNotDone;
    placed->SetPlayer(player);
    // The placement knew only a rotation step, so the old object's full orientation is set over
    // it. The position stays the one the placement gave.
    placed->SetPosOrient(placed->GetPosition(), orientation);
    resource->AddMember(placed);
    return kEffectDone;
}
