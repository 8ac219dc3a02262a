/*
 * Turns entity type numbers into objects through two parallel switches, one for entities and one
 * for descriptions. Descriptions come first: ReadEntityDescription makes one from the type named
 * in a file, and the description set keeps it under its ID. CreateEntity later looks that ID up
 * and lets the type stored in the description choose the entity class. The two switches list the
 * same types, so a new type needs a case in both. With the description case alone its files load
 * but CreateEntity returns null; with the entity case alone its files are left out, so no
 * description leads to that case.
 */
#include "DravexGame/Entities/EntityFactory.h"

#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"

// The caller chooses the kind of entity by description ID alone and cannot name a class. The
// entity is given the pointer to the set's own description, shared with the other entities of that
// ID, so ReleaseEntityDescriptions must not run while entities still use theirs.
TEntity* CreateEntity(uint32_t descriptionID, const TVector3& position, const TQuaternion& orientation,
                      uint32_t entityID) {
    // The lookup goes through GetEntityDescriptions, which builds the whole set when there is none
    // yet. The first entity made can therefore cause the description files to be read, and the
    // pattern sets too unless one is being read at that moment.
    TEntityDescription* description = FindEntityDescription(descriptionID);
    // An ID that no loaded description has ends here, before the switch reads the type. Callers
    // must be ready for null, for example when saved data names a description whose file is no
    // longer mounted.
    if (!description) return nullptr;
    // This reads the stored type, not the virtual GetType. The stored one is set when the
    // description is read, so the switch counts on a description that has been through its reader.
    switch (description->GetEntityType()) {
    // The cases pass the same four arguments in the same order. The entity ID goes through
    // unchecked, so keeping it unique is up to the caller.
    case ET_Entity: return new TEntity(position, orientation, description, entityID);
    case ET_BaseEntity: return new TEntBaseEntity(position, orientation, description, entityID);
    case ET_BuildingBlock: return new TEntBuildingBlock(position, orientation, description, entityID);
    case ET_Character: return new TEntCharacter(position, orientation, description, entityID);
    case ET_Scenery: return new TEntScenery(position, orientation, description, entityID);
    case ET_Door: return new TEntDoor(position, orientation, description, entityID);
    case ET_Object: return new TEntObject(position, orientation, description, entityID);
    case ET_BuildOrder: return new TEntBuildOrder(position, orientation, description, entityID);
    case ET_Item: return new TEntItem(position, orientation, description, entityID);
    case ET_Depot: return new TEntDepot(position, orientation, description, entityID);
    case ET_Agent: return new TEntAgent(position, orientation, description, entityID);
    // The switch compares the exact type and knows nothing of kinship between types. A type that
    // counts as a kind of another, as the filters ask with IsKindOf, still needs a case of its
    // own, because it does not fall back to its base class.
    case ET_Minion: return new TEntMinion(position, orientation, description, entityID);
    case ET_Room: return new TEntRoom(position, orientation, description, entityID);
    case ET_Spawn: return new TEntSpawn(position, orientation, description, entityID);
    case ET_StrongRoom: return new TEntStrongRoom(position, orientation, description, entityID);
    case ET_GoldStack: return new TEntGoldStack(position, orientation, description, entityID);
    case ET_Briefcase: return new TEntBriefcase(position, orientation, description, entityID);
    case ET_Weapon: return new TEntWeapon(position, orientation, description, entityID);
    case ET_Forest: return new TEntForest(position, orientation, description, entityID);
    case ET_Tarpaulin: return new TEntTarpaulin(position, orientation, description, entityID);
    case ET_Beach: return new TEntBeach(position, orientation, description, entityID);
    case ET_EquipmentStorage: return new TEntEquipmentStorage(position, orientation, description, entityID);
    case ET_Sensor: return new TEntSensor(position, orientation, description, entityID);
    case ET_Trap: return new TEntTrap(position, orientation, description, entityID);
    case ET_Dravex: return new TEntDravex(position, orientation, description, entityID);
    case ET_Henchman: return new TEntHenchman(position, orientation, description, entityID);
    case ET_AgentGroup: return new TEntAgentGroup(position, orientation, description, entityID);
    case ET_LawAgency: return new TEntLawAgency(position, orientation, description, entityID);
    case ET_Projectile: return new TEntProjectile(position, orientation, description, entityID);
    case ET_SecurityCamera: return new TEntSecurityCamera(position, orientation, description, entityID);
    case ET_HoldingCell: return new TEntHoldingCell(position, orientation, description, entityID);
    case ET_Vehicle: return new TEntVehicle(position, orientation, description, entityID);
    case ET_ResearchCard: return new TEntResearchCard(position, orientation, description, entityID);
    case ET_Plaything: return new TEntPlaything(position, orientation, description, entityID);
    case ET_FireSafetyLocker: return new TEntFireSafetyLocker(position, orientation, description, entityID);
    case ET_LargeScenery: return new TEntLargeScenery(position, orientation, description, entityID);
    case ET_SecurityDesk: return new TEntSecurityDesk(position, orientation, description, entityID);
    case ET_CutAway: return new TEntCutAway(position, orientation, description, entityID);
    case ET_Insect: return new TEntInsect(position, orientation, description, entityID);
    case ET_TouristAttraction: return new TEntTouristAttraction(position, orientation, description, entityID);
    case ET_SetPiece: return new TEntSetPiece(position, orientation, description, entityID);
    case ET_SwagBag: return new TEntSwagBag(position, orientation, description, entityID);
    case ET_Animal: return new TEntAnimal(position, orientation, description, entityID);
    case ET_FreezerRack: return new TEntFreezerRack(position, orientation, description, entityID);
    case ET_TagManager: return new TEntTagManager(position, orientation, description, entityID);
    case ET_WorldRegion: return new TEntWorldRegion(position, orientation, description, entityID);
    case ET_WorldDominationManager: return new TEntWorldDominationManager(position, orientation, description, entityID);
    case ET_WorldHelicopter: return new TEntWorldHelicopter(position, orientation, description, entityID);
    case ET_SuperAgent: return new TEntSuperAgent(position, orientation, description, entityID);
    case ET_WorldAttrition: return new TEntWorldAttrition(position, orientation, description, entityID);
    case ET_ActOfInfamy: return new TEntActOfInfamy(position, orientation, description, entityID);
    case ET_RollingFigure: return new TEntRollingFigure(position, orientation, description, entityID);
    case ET_RocketCave: return new TEntRocketCave(position, orientation, description, entityID);
    case ET_CaveEntryObject: return new TEntCaveEntryObject(position, orientation, description, entityID);
    case ET_SentryGun: return new TEntSentryGun(position, orientation, description, entityID);
    case ET_TestDummy: return new TEntTestDummy(position, orientation, description, entityID);
    case ET_EntityCreator: return new TEntEntityCreator(position, orientation, description, entityID);
    case ET_SecurityTannoy: return new TEntSecurityTannoy(position, orientation, description, entityID);
    case ET_BioTank: return new TEntBioTank(position, orientation, description, entityID);
    case ET_Freak: return new TEntFreak(position, orientation, description, entityID);
    case ET_DepotWithWindsock: return new TEntDepotWithWindsock(position, orientation, description, entityID);
    default: // Mission, TransitionIsland, SecurityObject and values outside the table
        // The result is the same null as for an unknown ID, so a caller cannot tell the two apart
        // from it. ReadEntityDescription makes no description for these types either, so a
        // description that came from a file is not expected to end here.
        return nullptr;
    }
}

// Hands on the null of CreateEntity, so the same check is needed after this call.
TEntity* CreateEntityAtOrigin(uint32_t descriptionID, uint32_t entityID) {
    return CreateEntity(descriptionID, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, entityID);
}

// The caller owns the result. ReadEntityDescription sets the description ID, runs ReadAscii and
// deletes the object again if that fails; after a successful read, AddDescriptionFile inserts it
// into the set, which then owns it.
TEntityDescription* CreateEntityDescription(int32_t type) {
    switch (type) {
    // The object has its class's defaults and not yet the ID of its file. It must be given that ID
    // before it goes into the set, which finds descriptions by ID.
    case ET_Entity: return new TEntityDescription;
    case ET_BaseEntity: return new TEntBaseEntityDescription;
    case ET_BuildingBlock: return new TEntBuildingBlockDescription;
    case ET_Character: return new TEntCharacterDescription;
    case ET_Scenery: return new TEntSceneryDescription;
    case ET_Door: return new TEntDoorDescription;
    case ET_Object: return new TEntObjectDescription;
    case ET_BuildOrder: return new TEntBuildOrderDescription;
    case ET_Item: return new TEntItemDescription;
    case ET_Depot: return new TEntDepotDescription;
    case ET_Agent: return new TEntAgentDescription;
    case ET_Minion: return new TEntMinionDescription;
    case ET_Room: return new TEntRoomDescription;
    case ET_Spawn: return new TEntSpawnDescription;
    case ET_StrongRoom: return new TEntStrongRoomDescription;
    case ET_GoldStack: return new TEntGoldStackDescription;
    case ET_Briefcase: return new TEntBriefcaseDescription;
    case ET_Weapon: return new TEntWeaponDescription;
    case ET_Forest: return new TEntForestDescription;
    case ET_Tarpaulin: return new TEntTarpaulinDescription;
    case ET_Beach: return new TEntBeachDescription;
    case ET_EquipmentStorage: return new TEntEquipmentStorageDescription;
    case ET_Sensor: return new TEntSensorDescription;
    case ET_Trap: return new TEntTrapDescription;
    case ET_Dravex: return new TEntDravexDescription;
    case ET_Henchman: return new TEntHenchmanDescription;
    case ET_AgentGroup: return new TEntAgentGroupDescription;
    case ET_LawAgency: return new TEntLawAgencyDescription;
    case ET_Projectile: return new TEntProjectileDescription;
    case ET_SecurityCamera: return new TEntSecurityCameraDescription;
    case ET_HoldingCell: return new TEntHoldingCellDescription;
    case ET_Vehicle: return new TEntVehicleDescription;
    case ET_ResearchCard: return new TEntResearchCardDescription;
    case ET_Plaything: return new TEntPlaythingDescription;
    case ET_FireSafetyLocker: return new TEntFireSafetyLockerDescription;
    case ET_LargeScenery: return new TEntLargeSceneryDescription;
    case ET_SecurityDesk: return new TEntSecurityDeskDescription;
    case ET_CutAway: return new TEntCutAwayDescription;
    case ET_Insect: return new TEntInsectDescription;
    case ET_TouristAttraction: return new TEntTouristAttractionDescription;
    case ET_SetPiece: return new TEntSetPieceDescription;
    case ET_SwagBag: return new TEntSwagBagDescription;
    case ET_Animal: return new TEntAnimalDescription;
    case ET_FreezerRack: return new TEntFreezerRackDescription;
    case ET_TagManager: return new TEntTagManagerDescription;
    case ET_WorldRegion: return new TEntWorldRegionDescription;
    case ET_WorldDominationManager: return new TEntWorldDominationManagerDescription;
    case ET_WorldHelicopter: return new TEntWorldHelicopterDescription;
    case ET_SuperAgent: return new TEntSuperAgentDescription;
    case ET_WorldAttrition: return new TEntWorldAttritionDescription;
    case ET_ActOfInfamy: return new TEntActOfInfamyDescription;
    case ET_RollingFigure: return new TEntRollingFigureDescription;
    case ET_RocketCave: return new TEntRocketCaveDescription;
    case ET_CaveEntryObject: return new TEntCaveEntryObjectDescription;
    case ET_SentryGun: return new TEntSentryGunDescription;
    case ET_TestDummy: return new TEntTestDummyDescription;
    case ET_EntityCreator: return new TEntEntityCreatorDescription;
    case ET_SecurityTannoy: return new TEntSecurityTannoyDescription;
    case ET_BioTank: return new TEntBioTankDescription;
    case ET_Freak: return new TEntFreakDescription;
    case ET_DepotWithWindsock: return new TEntDepotWithWindsockDescription;
    // ReadEntityDescription passes the result of TypeFromName without checking it, so this case
    // has to catch names that are not types, which come as negative numbers. The null makes the
    // reader report the type name and leave the file out, and CreateEntity then returns null for
    // that ID unless another file supplies it.
    default: return nullptr;
    }
}
