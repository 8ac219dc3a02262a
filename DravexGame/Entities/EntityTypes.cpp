#include "DravexGame/Entities/EntityTypes.h"

#include "Platform/Win32/windows.h"

const char* const EntityTypeNames[kEntityTypeCount] = {
    "Entity",
    "BaseEntity",
    "BuildingBlock",
    "Character",
    "Scenery",
    "Door",
    "Object",
    "BuildOrder",
    "Item",
    "Depot",
    "Agent",
    "Minion",
    "Room",
    "Spawn",
    "StrongRoom",
    "GoldStack",
    "Briefcase",
    "Weapon",
    "Forest",
    "Tarpaulin",
    "Mission",
    "Beach",
    "EquipmentStorage",
    "Sensor",
    "Trap",
    "Dravex",
    "Henchman",
    "AgentGroup",
    "LawAgency",
    "Projectile",
    "SecurityCamera",
    "HoldingCell",
    "Vehicle",
    "ResearchCard",
    "Plaything",
    "FireSafetyLocker",
    "LargeScenery",
    "SecurityDesk",
    "CutAway",
    "Insect",
    "TouristAttraction",
    "SetPiece",
    "SwagBag",
    "Animal",
    "FreezerRack",
    "TagManager",
    "WorldRegion",
    "WorldDominationManager",
    "WorldHelicopter",
    "SuperAgent",
    "WorldAttrition",
    "ActOfInfamy",
    "RollingFigure",
    "TransitionIsland",
    "RocketCave",
    "CaveEntryObject",
    "SecurityObject",
    "SentryGun",
    "TestDummy",
    "EntityCreator",
    "SecurityTannoy",
    "BioTank",
    "Freak",
    "DepotWithWindsock",
};

uint8_t EntityTypeMatrix[kEntityTypeCount][kEntityTypeCount] = {};

namespace {

// The parent of each type; Mission and TransitionIsland have no class and
// hang under Entity only for the walk's sake.
constexpr int8_t kParent[kEntityTypeCount] = {
    -1,                // Entity
    ET_Entity,         // BaseEntity
    ET_BaseEntity,     // BuildingBlock
    ET_Item,           // Character
    ET_BuildingBlock,  // Scenery
    ET_Object,         // Door
    ET_Scenery,        // Object
    ET_BaseEntity,     // BuildOrder
    ET_BuildingBlock,  // Item
    ET_Object,         // Depot
    ET_Character,      // Agent
    ET_Character,      // Minion
    ET_BaseEntity,     // Room
    ET_BuildingBlock,  // Spawn
    ET_Room,           // StrongRoom
    ET_Object,         // GoldStack
    ET_Item,           // Briefcase
    ET_Item,           // Weapon
    ET_Scenery,        // Forest
    ET_Scenery,        // Tarpaulin
    ET_Entity,         // Mission
    ET_Forest,         // Beach
    ET_Object,         // EquipmentStorage
    ET_Object,         // Sensor
    ET_Object,         // Trap
    ET_Character,      // Dravex
    ET_Minion,         // Henchman
    ET_Entity,         // AgentGroup
    ET_Entity,         // LawAgency
    ET_Item,           // Projectile
    ET_SecurityObject, // SecurityCamera
    ET_Object,         // HoldingCell
    ET_BuildingBlock,  // Vehicle
    ET_Item,           // ResearchCard
    ET_Character,      // Plaything
    ET_Object,         // FireSafetyLocker
    ET_Scenery,        // LargeScenery
    ET_Object,         // SecurityDesk
    ET_BuildingBlock,  // CutAway
    ET_BaseEntity,     // Insect
    ET_Object,         // TouristAttraction
    ET_BuildingBlock,  // SetPiece
    ET_Item,           // SwagBag
    ET_Character,      // Animal
    ET_Object,         // FreezerRack
    ET_BaseEntity,     // TagManager
    ET_Entity,         // WorldRegion
    ET_Entity,         // WorldDominationManager
    ET_Entity,         // WorldHelicopter
    ET_Agent,          // SuperAgent
    ET_Entity,         // WorldAttrition
    ET_Entity,         // ActOfInfamy
    ET_Entity,         // RollingFigure
    ET_Entity,         // TransitionIsland
    ET_LargeScenery,   // RocketCave
    ET_Object,         // CaveEntryObject
    ET_Object,         // SecurityObject
    ET_SecurityObject, // SentryGun
    ET_Character,      // TestDummy
    ET_Object,         // EntityCreator
    ET_Object,         // SecurityTannoy
    ET_Object,         // BioTank
    ET_Agent,          // Freak
    ET_Depot,          // DepotWithWindsock
};

bool InRange(int32_t type) { return type >= 0 && type < kEntityTypeCount; }

} // namespace

int32_t TypeFromName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < kEntityTypeCount; ++i)
        if (_stricmp(EntityTypeNames[i], name) == 0) return i;
    return -1;
}

const char* GetEntityTypeName(int32_t type) { return InRange(type) ? EntityTypeNames[type] : ""; }

int32_t GetParentEntityType(int32_t type) { return InRange(type) ? kParent[type] : -1; }

bool IsEntityTypeBelow(int32_t type, int32_t ancestor) {
    if (!InRange(ancestor)) return false;
    for (int32_t t = InRange(type) ? type : -1; t >= 0; t = kParent[t])
        if (t == ancestor) return true;
    return false;
}

bool IsKindOfType(int32_t type, int32_t ancestor) {
    return InRange(type) && InRange(ancestor) && EntityTypeMatrix[type][ancestor] != 0;
}
