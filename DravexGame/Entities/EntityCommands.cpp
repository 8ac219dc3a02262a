// Developer console commands that make, list, count and kill entities and
// patch descriptions. Numbers in an argument text are read one after the
// other, each from where the previous one ended. Every refusal is a console
// message and changes nothing.
#include "DravexGame/Game/DeveloperCommandSets.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/ConsoleArguments.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/WorldLayout.h"

#include <limits>

namespace {

typedef TCCmd::TText TArgs;

// Used when Add is given no third number. It then goes to the law agency as the group description
// without passing the agent group check, which covers typed IDs only.
constexpr uint32_t kDefaultAgentGroupDescription = 1500;

void Print(const char* text) { ConsolePrint(text); }

// A null description is of no kind, so a lookup that found nothing can be passed in directly and
// fails the test just as a wrong type does.
bool IsKindOf(const TEntityDescription* description, int32_t type) {
    return description && IsKindOfType(description->GetEntityType(), type);
}

// The count and the description ID that begin Add and AddObject, read on
// from at; false (reported) when either is missing.
bool ReadCountAndID(const TArgs& text, int& at, int& count, uint32_t& id) {
    // The index is passed both as the start and as the place to store the end, so each read
    // carries on behind the last one and the caller goes on from the same variable. The count is
    // not range checked here; with zero or less, the creation loops below simply do not run.
    if (!text.ReadNextNumber(&count, &at, at)) {
        Print("No Amount Error!");
        return false;
    }
    if (!text.ReadNextNumber(&id, &at, at)) {
        Print("Invalid ID Error!");
        return false;
    }
    return true;
}

// --- Add ---

// The position of an Add: the tile given by two numbers, or the world point
// under the mouse. False (reported) when there is none.
bool ReadAddPosition(const TArgs& text, int at, TVector3& position) {
    int x = 0, y = 0;
    // The first number decides the source: without it the mouse is used, but once it is there the
    // second is required. A lone X is refused rather than falling back to the mouse.
    if (text.ReadNextNumber(&x, &at, at)) {
        if (!text.ReadNextNumber(&y, &at, at)) {
            Print("Incomplete coords!!");
            return false;
        }
        TGridTile* tile = GetWorldGrid().GetTile(x, y);
        // The null test has to come first, as a solid tile is found by asking the tile itself.
        if (!tile || tile->IsSolid()) {
            Print("Invalid entry for placement!");
            return false;
        }
        position = tile->mCentre;
        return true;
    }
    TWorldGuiController* controller = GetGameSession()->GetGuiController();
    // A missing controller and a pick that hit nothing both end as null, so they share one
    // message.
    const TVector3* picked = controller ? controller->UpdateCursorPick() : nullptr;
    if (!picked) {
        Print("Error, Mouse off World");
        return false;
    }
    position = *picked;
    return true;
}

// The agents are not created here. The region's law agency gets the agent description, the number,
// the behaviour text and the group description, and arranges the arrival itself; a refusal from it
// is reported as a possible lack of spawns.
void SendAgents(TEntityDescription* description, int count, uint32_t group, const TArgs& behaviour,
                const TVector3& position) {
    TEntLawAgency* agency = FindLawAgency(CurrentLawAgencyRegion());
    if (!agency) return;
    if (!agency->SendDebugGroup(description->GetDescriptionID(), count, behaviour.GetData(), group, position)) {
        Print("Failed to bring in Agents. Are there any spawns? ");
        return;
    }
    TEntityDescription* agencyDescription = agency->GetDescription();
    ConsoleMsg(TArgs().SPrintf("%s sending %d %s",
                               agencyDescription ? agencyDescription->GetTextDescription().GetData() : "", count,
                               description->GetTextDescription().GetData()));
}

// The position only selects a tile. Each copy is made at that tile's centre, so a mouse pick near
// a tile's edge is moved to the middle and several copies start on the same spot. The message is
// printed first and gives the number asked for, not the number made.
void CreateAtTile(TEntityDescription* description, int count, const TVector3& position) {
    ConsoleMsg(TArgs().SPrintf("Creating %d of %s", count, description->GetShortName().GetData()));
    TGridTile* tile = WorldToTile(position);
    if (!tile) return;
    for (int i = 0; i < count; ++i) {
        TEntity* entity =
            CreateEntity(description->GetDescriptionID(), tile->mCentre, kIdentityOrientation, NewEntityID());
        // A copy that could not be created is passed over and the loop goes on with the next one.
        if (entity) entity->AddToGame(GetGameSession()->GetLocalPlayer());
    }
}

// Reads the count, description ID, group, behaviour letter and position in that order, and creates
// nothing until all of them have passed. A bad position therefore refuses the command even when
// the type would have been refused too.
void Add(const TArgs& text) {
    if (text.IsEmpty() || text.FindSubstring("?", 1) >= 0) {
        Print("Use Show <Enitity Type> for a list of Entities");
        return;
    }
    // Text without a space is turned away before any number is read: "5,960" stops here, while "5,
    // 960" goes on.
    if (text.FindSubstring(" ") < 0) {
        Print("Error, Invalid Input");
        return;
    }
    int at = 0, count = 0;
    uint32_t id = 0, group = kDefaultAgentGroupDescription;
    if (!ReadCountAndID(text, at, count, id)) return;
    // The third number is taken as the group, so coordinates can only follow a group ID. An
    // unknown ID and an ID of another type are refused alike, even if the entity turns out not to
    // be an agent.
    if (text.ReadNextNumber(&group, &at, at) && !IsKindOf(FindEntityDescription(group), ET_AgentGroup)) {
        Print("Error, Invalid Group ID!");
        return;
    }
    TArgs behaviour;
    // Takes the one character behind the separator. In "1 960 1500 i" the group ends at index 10
    // of 12 characters, so two remain and index 11 gives "i". The index is not moved, so the
    // position is read from in front of the letter.
    if (text.GetLength() - at >= 2) behaviour.Append(text.GetData()[at + 1]);
    TEntityDescription* description = FindEntityDescription(id);
    if (!description) {
        Print("Error, Invalid ID!");
        return;
    }
    TVector3 position(0.0f, 0.0f, 0.0f);
    if (!ReadAddPosition(text, at, position)) return;
    // Agents must come in through their agency, while items, spawns and cutaways can be put
    // straight into the world. Any other kind is refused.
    if (IsKindOf(description, ET_Agent))
        SendAgents(description, count, group, behaviour, position);
    else if (IsKindOf(description, ET_Item) || IsKindOf(description, ET_Spawn) || IsKindOf(description, ET_CutAway))
        CreateAtTile(description, count, position);
    else
        ConsoleMsg(TArgs().SPrintf("Error, %d invalid. Can only be used with some entity types.", int(id)));
}

// --- AddObject ---

constexpr int32_t kAddObjectSpawnPurpose = 100;

// Takes no position from the user: the objects are placed with the linked depot's point of an
// accepting spawn as their target.
void AddObject(const TArgs& text) {
    int at = 0, count = 0;
    uint32_t id = 0;
    if (!ReadCountAndID(text, at, count, id)) return;
    TEntityDescription* description = FindEntityDescription(id);
    if (!description) {
        ConsoleMsg(TArgs().SPrintf("%d is not an entity", int(id)));
        return;
    }
    if (!IsKindOf(description, ET_Object)) {
        ConsoleMsg(TArgs().SPrintf("%s is not an object", description->GetShortName().GetData()));
        return;
    }
    // Only spawn points with a linked depot accept: the depot's point is
    // where the crates are delivered.
    TEntSpawn* spawn = FindSpawnPointAccepting(nullptr, kAddObjectSpawnPurpose);
    if (!spawn) {
        Print("Couldn't find valid spawn");
        return;
    }
    const TVector3 target = spawn->GetLinkedDepotPoint();
    // The loop ends at the first failure and does not try the rest. If 5 are asked for and the
    // third fails, the report says 2 placed and 3 not placed.
    int placed = 0;
    while (placed < count && HasWorldGrid() && PlaceNewObjectAt(id, target)) ++placed;
    ConsoleMsg(TArgs().SPrintf("%d of %s placed. %d could not be placed", placed, description->GetShortName().GetData(),
                               count - placed));
}

// --- Listings ---

void Show(const TArgs& arguments) {
    TArgs name = FirstArgument(arguments);
    int32_t type = TypeFromName(name.GetData());
    // Accepts a plural such as "Items" by trying again without its last letter. The full name is
    // tried first, so a type name that itself ends in "s" is not cut. Setting bit 0x20 turns "S"
    // into "s", and the length test keeps an empty name from being indexed.
    if (type == -1 && name.GetLength() > 0 && (name.GetData()[name.GetLength() - 1] | 0x20) == 's')
        type = TypeFromName(name.Left(name.GetLength() - 1).GetData());
    if (type == -1) {
        Print("Unrecognised entity type.");
        return;
    }
    const char* rule = "------------------------------------------------";
    Print(rule);
    GetEntityDescriptions()->ForEach([type](TEntityDescription* description) {
        // The type must match exactly, unlike in IsKindOf, so descriptions of types below the
        // named one are not listed.
        if (description->GetEntityType() != type) return;
        ConsoleMsg(TArgs().SPrintf("ID %d %s = %s", int(description->GetDescriptionID()),
                                   description->GetShortName().GetData(), description->GetTextDescription().GetData()));
    });
    Print(rule);
}

void EntityDump(const TArgs&) {}

void NumEntities(const TArgs&) {
    ConsoleMsg(TArgs().SPrintf("Num Entities In Game = %d\n", int(EntityHashTable.GetCount())));
}

void ShowRefs(const TArgs& text) {
    uint32_t id = 0;
    // A missing number and an ID without an entity both give null and the same message.
    TEntity* entity = text.ReadNextNumber(&id, nullptr, 0) ? FindEntity(id) : nullptr;
    if (!entity) {
        Print("Entity doesn't exist");
        return;
    }
    TEntityDescription* description = entity->GetDescription();
    ConsoleMsg(TArgs().SPrintf("Entity %s has a RefCount of %d",
                               description ? description->GetShortName().GetData() : "", int(entity->GetRefCount())));
    Print("Detailed Ref info only available in Debug build");
}

// --- Descriptions and killing ---

void LoadEntDescs(const TArgs& arguments) {
    TArgs name = FirstArgument(arguments);
    if (!CheckDataTreeName(name)) return;
    TArgs table;
    // The whole text is read before anything is patched, so a file that cannot be read leaves the
    // descriptions as they were.
    if (!ReadResourceText(name.GetData(), table)) {
        ConsoleMsg(TArgs().SPrintf("Could not read %s", name.GetData()));
        return;
    }
    PatchEntityDescriptions(table.GetData());
}

// The range is of description IDs, not entity IDs, and includes both ends: "100 120" takes the
// blocks of descriptions 100 to 120, and "100" alone those of 100.
void KillAll(const TArgs& text) {
    int at = 0;
    uint32_t low = 0, high = 0;
    if (!text.ReadNextNumber(&low, &at, at)) {
        Print("Must Specify at least one number");
        return;
    }
    if (!text.ReadNextNumber(&high, &at, at)) high = low;
    if (high < low) {
        Print("Invalid Range");
        return;
    }
    // The blocks are gathered first and killed afterwards, so that a death cannot change the
    // instance list while it is being walked.
    TLibVector<TEntBuildingBlock*> doomed;
    TEntBuildingBlock::GetInstances().ForEach([&](TEntBuildingBlock* block) {
        TEntityDescription* description = block->GetDescription();
        if (!block->IsActive() || !block->IsInGame() || !description) return;
        uint32_t id = description->GetDescriptionID();
        if (id >= low && id <= high) doomed.push_back(block);
    });
    // Taking off the largest float outweighs whatever health a block has, and the loss goes
    // through the attribute instead of destroying the block directly.
    for (TEntBuildingBlock* block : doomed)
        block->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -std::numeric_limits<float>::max());
}

// These objects tie a name and help text to a handler while the program's static objects are
// built, so no other code has to call the handlers by name.
TGameCommand AddCommand("Add",
                        "Adds specified entities to the game. Syntax: Add <NumberOf>, <EntityID>, <optional group "
                        "behaviour id>, <optional agent behaviour, irsa>, <optional XPos> <YPos> ",
                        Add);
TGameCommand
    AddObjectCommand("AddObject",
                     "Creates an object in an appropriate place if one exists. Syntax: AddObject <Number> <EntityID>",
                     AddObject);
TGameCommand ShowCommand("Show", "Lists entity IDs for that entity type. Syntax: Show <entity type name>", Show);
TGameCommand EntityDumpCommand("EntityDump", "Prints a list of all entities in the game to the debug stream.",
                               EntityDump);
TGameCommand NumEntitiesCommand("NumEntities", "Reports the total number of entities in the game.", NumEntities);
TGameCommand ShowRefsCommand("ShowRefs", "Lists all references on an entity. Syntax: ShowRefs <entity id>", ShowRefs);
TGameCommand LoadEntDescsCommand("LoadEntDescs",
                                 "Loads entity descriptions. Syntax: LoadEntDescs <MyLovelyCSVFile.csv>", LoadEntDescs);
TGameCommand
    KillAllCommand("KillAll",
                   "Kills all building blocks within a particular entity range. Syntax: KillAll <minRange> <maxRange>",
                   KillAll);

} // namespace

// Does nothing when run. The commands above are private to this file, so a call to this function
// is what gives other code a reason to link it in.
void UseEntityCommands() {}
