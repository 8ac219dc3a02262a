// Effects that find something in the game and hand it to the network
// through an output resource: entities by description, by ID or by role,
// the entities of the current event, and numbers read from the world.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/Scripts/EntityElementSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnAI/ATNObject.h"

#include <vector>

namespace {

// The large scenery whose attached entities TATNEffectGetAttachedEntity
// searches.
constexpr uint32_t kAttachedEntityHostDescription = 26411;

// An entity without a description gives 0, which no search can match because SearchEntityOfType
// refuses that ID.
uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

// The first entity of the description in table order that is active, in the
// game (unless out of the game is allowed) and counted (unless invalid
// entities are allowed), stored in the emptied slot when it is of the type.
int32_t SearchEntityOfType(const TATNCall& call, TATNResource* slot, int32_t type, uint32_t descriptionID,
                           bool allowInvalid, bool allowOutOfGame) {
    // Zero must not reach the search: DescriptionIDOf gives 0 for an entity without a description,
    // so it would match each of those. Both values are the placeholder IDs of
    // TATNEffectCreateEntity and name no description.
    if (descriptionID == 0 || descriptionID == 0xFFFFFFFFu)
        call.Throw("Null or Any passed to GetEntityOfType", nullptr);
    TEntity* found = EntityHashTable.FindFirst([&](TEntity* entity) {
        return entity->IsActive() && (allowOutOfGame || entity->IsInGame()) && (allowInvalid || entity->IsCounted()) &&
               DescriptionIDOf(entity) == descriptionID;
    });
    // Finding nothing is not a failure here. The effect is done and the slot stays empty, as the
    // callers left it, so a script has to look at the slot to learn the outcome.
    if (!found) return kEffectDone;
    // The type is checked on the one entity found, not during the search. A description of the
    // wrong kind is thus reported as an error instead of leading to a further search.
    if (!found->IsKindOf(type)) call.Throw("Entity type does not match resource type.", nullptr);
    StoreEntity(slot, found);
    return kEffectDone;
}

// The room under the entity, or null.
TEntRoom* RoomUnder(const TEntity* entity) {
    // Each step can come up empty: no world grid, no tile at the position, or a tile that belongs
    // to no room. All three end in null.
    if (!HasWorldGrid()) return nullptr;
    TGridTile* tile = WorldToTile(entity->GetPosition());
    return tile ? tile->GetRoom() : nullptr;
}

// A slave object of the room, seen once (on its first tile), that works and,
// when asked, is manned.
bool IsSlaveCandidate(TEntObject* object, TGridTile* tile, bool mannedOnly) {
    const TEntObjectDescription* description = object ? object->GetObjectDescription() : nullptr;
    if (!description || !description->mIsSlave) return false;
    std::vector<TGridTile*>& covered = object->GetCoveredTiles();
    // A walk over the room's tiles meets a large object once per tile. Accepting it only on its
    // first covered tile enters it once; a 2 by 2 object would otherwise be listed four times and
    // be four times as likely to be picked. An object whose first tile lies outside the room is
    // not a candidate there.
    if (covered.empty() || covered.front() != tile) return false;
    return object->CanBeUsed() && (!mannedOnly || object->IsInUse());
}

} // namespace

// Accepts an entity of any kind. The flags let uncounted entities match but keep out those that
// are not in the game.
ATN_EFFECT(TATNEffectGetEntityOfType) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "EntityDescriptionID"));
    TATNResource* slot = ClearOutput(call, 0, "Entity");
    return SearchEntityOfType(call, slot, ET_Entity, descriptionID, true, false);
}

ATN_EFFECT(TATNEffectGetCharacterOfType) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "CharacterDescriptionID"));
    // The default of 0 applies when the network does not supply the parameter, and the search then
    // keeps to characters in the game.
    bool allowNotInGame = call.ReadOptionalParameter(1, "AllowNotInGame", 0) != 0;
    TATNResource* slot = ClearOutput(call, 0, "Character");
    return SearchEntityOfType(call, slot, ET_Character, descriptionID, true, allowNotInGame);
}

ATN_EFFECT(TATNEffectGetObjectOfType) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "ObjectDescriptionID"));
    // Of the four searches by description, this is the one that lets the script decide whether
    // uncounted entities match; the others pass true.
    bool allowInvalid = call.ReadParameter(1, "Allow Invalid") != 0;
    TATNResource* slot = ClearOutput(call, 0, "Object");
    return SearchEntityOfType(call, slot, ET_Object, descriptionID, allowInvalid, false);
}

ATN_EFFECT(TATNEffectGetItemOfType) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "ItemDescriptionID"));
    TATNResource* slot = ClearOutput(call, 0, "Item");
    return SearchEntityOfType(call, slot, ET_Item, descriptionID, true, false);
}

ATN_EFFECT(TATNEffectGetDravex) {
    TATNResource* slot = call.ReadResource(0, "Dravex");
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    // The player holds the ID and not a pointer, so the entity is looked up anew on each call and
    // an ID that no longer resolves gives null.
    TEntity* dravex = player ? FindEntity(player->GetDravexEntityID()) : nullptr;
    // The slot has not been emptied at this point: after a failure it still holds what it held
    // before, and the script has to go by kEffectNotDone.
    if (!dravex) return kEffectNotDone;
    StoreEntity(slot, dravex);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGetEntityByUniqueID) {
    uint32_t id = uint32_t(call.ReadParameter(0, "Unique ID"));
    TATNResource* slot = call.ReadResource(0, "Entity");
    // Only the ID is compared. The tests for active and in the game that SearchEntityOfType makes
    // do not apply here.
    TEntity* entity = EntityHashTable.FindFirst([id](TEntity* candidate) { return candidate->GetEntityID() == id; });
    if (!entity) return kEffectNotDone;
    StoreEntity(slot, entity);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGetAttachedEntity) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "EntityDescriptionID"));
    TATNResource* slot = call.ReadResource(1, "OutAttachedEntity");
    TEntity* attached = nullptr;
    for (TEntLargeScenery* scenery : GetLargeSceneryInstances()) {
        // The first scenery with the host description decides the outcome: the loop ends there
        // even if no such set piece is attached to it.
        if (DescriptionIDOf(scenery) != kAttachedEntityHostDescription) continue;
        if (scenery->IsKindOf(ET_LargeScenery)) attached = scenery->FindAttachedSetPiece(descriptionID);
        break;
    }
    if (!attached) {
        // A failed search empties the slot, whereas TATNEffectGetDravex and
        // TATNEffectGetEntityByUniqueID leave theirs as it was.
        slot->SetDataWithNoTypeCheck(nullptr);
        return kEffectNotDone;
    }
    StoreEntity(slot, attached);
    return kEffectDone;
}

// Picks one working slave object at random from the room the master stands in. The room's tiles
// are walked first to collect the candidates, then one index is drawn, so each candidate appears
// once in the draw.
ATN_EFFECT(TATNEffectGetRandomActiveSlave) {
    bool mannedOnly = call.ReadParameter(0, "MannedSlavesOnly") != 0;
    TCEntityGroupATNResource* masterResource = GetRequiredGroupResource(call, 0, "Master", EntityClass());
    // "Master" and "Slave" may be one slot: the master is read before the
    // slot lets its object go.
    TATNObjectHold hold(masterResource);
    TEntity* master = masterResource->GetMember(0);
    // From here on a failure leaves the "Slave" slot empty, so a script does not go on with a
    // slave chosen earlier.
    ClearOutput(call, 1, "Slave");
    TEntRoom* room = master ? RoomUnder(master) : nullptr;
    if (!room) return kEffectNotDone;
    std::vector<TEntObject*> candidates;
    for (TGridTile* tile : room->GetTiles()) {
        if (!tile->mOccupant) continue;
        auto* object = dynamic_cast<TEntObject*>(tile->GetOccupantOfType(ET_Object));
        if (IsSlaveCandidate(object, tile, mannedOnly)) candidates.push_back(object);
    }
    // The draw needs at least one candidate. Leaving here also means that no random number is
    // drawn when there is nothing to choose from.
    if (candidates.empty()) return kEffectNotDone;
    TEntObject* chosen = candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
    StoreEntity(call.ReadResource(1, "Slave"), chosen);
    return kEffectDone;
}

// Stores the character of the first interaction slot in use, in slot order. When no slot is in use
// the output stays empty and the effect is still done; only a missing object gives kEffectNotDone.
ATN_EFFECT(TATNEffectGetCharacterInteractingWithObject) {
    TCEntityGroupATNResource* objectResource = GetRequiredGroupResource(call, 0, "Object", ObjectClass());
    // Keeps the object's resource while the output slot is emptied, in case both are the same
    // slot.
    TATNObjectHold hold(objectResource);
    auto* object = dynamic_cast<TEntObject*>(objectResource->GetMember(0));
    TATNResource* slot = ClearOutput(call, 1, "InteractingCharacter");
    if (!object) return kEffectNotDone;
    for (int32_t i = 0; i < object->GetSlotCount(); ++i) {
        TInteractionSlot* interaction = object->GetInteractionSlot(i);
        if (!interaction || !interaction->IsInUse()) continue;
        StoreEntity(slot, interaction->GetCharacter());
        break;
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectEventGetEntity) {
    int32_t which = call.ReadParameter(0, "Which Entity");
    TATNResource* slot = call.ReadResource(0, "Result");
    TATNAgent* agent = call.GetAgent();
    // The event belongs to the agent that runs the call. Without an agent, or without such an
    // entity in the event, the "Result" slot keeps its old contents.
    TEntity* entity = agent ? agent->GetCurrentEvent().GetContextEntity(which) : nullptr;
    if (!entity) return kEffectNotDone;
    StoreEntity(slot, entity);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectEventGetEntityType) {
    int32_t which = call.ReadParameter(0, "Which Entity Type");
    TATNResource* slot = call.ReadResource(0, "Result");
    TATNAgent* agent = call.GetAgent();
    TCNumberATNResource* number = MakeNumberObject();
    slot->SetDataWithNoTypeCheck(number);
    // No agent gives the number 0 and the effect is still done, unlike TATNEffectEventGetEntity,
    // which reports failure.
    number->mValue = agent ? int32_t(agent->GetCurrentEvent().GetContextDescriptionID(which)) : 0;
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGetTortureScale) {
    TCEntityGroupATNResource* objectResource = GetRequiredGroupResource(call, 1, "Object", ObjectClass());
    auto* object = dynamic_cast<TEntObject*>(objectResource->GetMember(0));
    // The "Result" slot is touched only after the object and its description are known to exist,
    // so a failure here leaves the earlier number in place.
    if (!object || !object->GetObjectDescription()) return kEffectNotDone;
    int32_t scale = object->GetTortureScale();
    FillNumberResource(call.ReadResource(0, "Result"))->mValue = scale;
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGetCaveSlaveCount) {
    TATNResource* slot = call.ReadResource(0, "Result");
    TEntRocketCave* cave = GetCurrentRocketCave();
    // Without a current cave the old number stays in the slot; a count of 0 is written only when a
    // cave exists and reports it.
    if (!cave) return kEffectNotDone;
    FillNumberResource(slot)->mValue = cave->GetSlaveCount();
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGetWorldDominationTotalCashIncome) {
    // The slot must already hold a number object: the income is written into that object instead
    // of a new one, so whatever else refers to it sees the new value. The static_cast relies on
    // the class asked for here.
    auto* number = static_cast<TCNumberATNResource*>(
        call.GetRequiredResource(0, "Result", TCNumberATNResource::GetRuntimeClassStatic()));
    number->mValue = GetWorldDominationIncome();
    return kEffectDone;
}
