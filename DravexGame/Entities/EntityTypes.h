#pragma once
// The 64 entity types: their names, the tree of which type is a kind of which,
// and EntityTypeMatrix, where every test "is this entity a kind of type t"
// looks. The matrix starts all zero; reading a description fills the row of
// its type from the description's IsOfType (so the rows of Mission,
// TransitionIsland and SecurityObject, which have no description class, stay
// zero).
#include <cstdint>

enum TEntityType : int32_t {
    ET_Entity = 0,
    ET_BaseEntity = 1,
    ET_BuildingBlock = 2,
    ET_Character = 3,
    ET_Scenery = 4,
    ET_Door = 5,
    ET_Object = 6,
    ET_BuildOrder = 7,
    ET_Item = 8,
    ET_Depot = 9,
    ET_Agent = 10,
    ET_Minion = 11,
    ET_Room = 12,
    ET_Spawn = 13,
    ET_StrongRoom = 14,
    ET_GoldStack = 15,
    ET_Briefcase = 16,
    ET_Weapon = 17,
    ET_Forest = 18,
    ET_Tarpaulin = 19,
    ET_Mission = 20,
    ET_Beach = 21,
    ET_EquipmentStorage = 22,
    ET_Sensor = 23,
    ET_Trap = 24,
    ET_Dravex = 25,
    ET_Henchman = 26,
    ET_AgentGroup = 27,
    ET_LawAgency = 28,
    ET_Projectile = 29,
    ET_SecurityCamera = 30,
    ET_HoldingCell = 31,
    ET_Vehicle = 32,
    ET_ResearchCard = 33,
    ET_Plaything = 34,
    ET_FireSafetyLocker = 35,
    ET_LargeScenery = 36,
    ET_SecurityDesk = 37,
    ET_CutAway = 38,
    ET_Insect = 39,
    ET_TouristAttraction = 40,
    ET_SetPiece = 41,
    ET_SwagBag = 42,
    ET_Animal = 43,
    ET_FreezerRack = 44,
    ET_TagManager = 45,
    ET_WorldRegion = 46,
    ET_WorldDominationManager = 47,
    ET_WorldHelicopter = 48,
    ET_SuperAgent = 49,
    ET_WorldAttrition = 50,
    ET_ActOfInfamy = 51,
    ET_RollingFigure = 52,
    ET_TransitionIsland = 53,
    ET_RocketCave = 54,
    ET_CaveEntryObject = 55,
    ET_SecurityObject = 56,
    ET_SentryGun = 57,
    ET_TestDummy = 58,
    ET_EntityCreator = 59,
    ET_SecurityTannoy = 60,
    ET_BioTank = 61,
    ET_Freak = 62,
    ET_DepotWithWindsock = 63,
};

constexpr int kEntityTypeCount = 64;

// The type names, index = type.
extern const char* const EntityTypeNames[kEntityTypeCount];

// 1 where the row type is a kind of the column type.
extern uint8_t EntityTypeMatrix[kEntityTypeCount][kEntityTypeCount];

// The first of the 64 names equal to the text ignoring case, or -1.
int32_t TypeFromName(const char* name);
// The name of a type; "" outside 0 to 63.
const char* GetEntityTypeName(int32_t type);

// The type directly above a type in the tree; -1 for Entity and for values
// outside 0 to 63.
int32_t GetParentEntityType(int32_t type);
// Whether type is type ancestor or lies below it in the tree. This is the
// tree itself, which the description classes answer from; game code asks
// EntityTypeMatrix.
bool IsEntityTypeBelow(int32_t type, int32_t ancestor);
// Reads the matrix; false outside 0 to 63.
bool IsKindOfType(int32_t type, int32_t ancestor);
