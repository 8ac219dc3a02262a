#pragma once
// The entity classes and description classes of the types whose own
// systems are not built yet: each holds only what the factory needs (the
// constructor with position, orientation, description and entity ID; a
// description with its type and the tree above it). Each is replaced by its
// own class when its system lands.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntInsect.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntSceneryDescription.h"

// A description class that answers its own type and the types above it.
template <int32_t Type, class Base>
class TEntDescriptionOfType : public Base {
public:
    int32_t GetType() const override { return Type; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(Type, type); }
};

// The characters.
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Freak.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EquipmentStorage.h"

class TEntDoor : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntDepot : public TEntObject {
public:
    using TEntObject::TEntObject;
};
#include "DravexGame/World/Room.h"

class TEntStrongRoom : public TEntRoom {
public:
    using TEntRoom::TEntRoom;
};
class TEntGoldStack : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntBriefcase : public TEntItem {
public:
    using TEntItem::TEntItem;
};
class TEntForest : public TEntScenery {
public:
    using TEntScenery::TEntScenery;
};
class TEntTarpaulin : public TEntScenery {
public:
    using TEntScenery::TEntScenery;
};
class TEntBeach : public TEntForest {
public:
    using TEntForest::TEntForest;
};
class TEntDravex : public TEntCharacter {
public:
    using TEntCharacter::TEntCharacter;
};
class TEntHenchman : public TEntMinion {
public:
    using TEntMinion::TEntMinion;
};
class TEntLawAgency : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntProjectile : public TEntItem {
public:
    using TEntItem::TEntItem;
};
class TEntSecurityObject : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntSecurityCamera : public TEntSecurityObject {
public:
    using TEntSecurityObject::TEntSecurityObject;
};
class TEntHoldingCell : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntVehicle : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;
};
class TEntResearchCard : public TEntItem {
public:
    using TEntItem::TEntItem;
};
class TEntPlaything : public TEntCharacter {
public:
    using TEntCharacter::TEntCharacter;
};
class TEntFireSafetyLocker : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntLargeScenery : public TEntScenery {
public:
    using TEntScenery::TEntScenery;
};
class TEntSecurityDesk : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntCutAway : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;
};
class TEntTouristAttraction : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntSetPiece : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;
};
class TEntSwagBag : public TEntItem {
public:
    using TEntItem::TEntItem;
};
class TEntAnimal : public TEntCharacter {
public:
    using TEntCharacter::TEntCharacter;
};
class TEntFreezerRack : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntTagManager : public TEntBaseEntity {
public:
    using TEntBaseEntity::TEntBaseEntity;
};
class TEntWorldRegion : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntWorldDominationManager : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntWorldHelicopter : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntSuperAgent : public TEntAgent {
public:
    using TEntAgent::TEntAgent;
};
class TEntWorldAttrition : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntActOfInfamy : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntRollingFigure : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntRocketCave : public TEntLargeScenery {
public:
    using TEntLargeScenery::TEntLargeScenery;
};
class TEntCaveEntryObject : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntSentryGun : public TEntSecurityObject {
public:
    using TEntSecurityObject::TEntSecurityObject;
};
class TEntTestDummy : public TEntCharacter {
public:
    using TEntCharacter::TEntCharacter;
};
class TEntEntityCreator : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntSecurityTannoy : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntBioTank : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntDepotWithWindsock : public TEntDepot {
public:
    using TEntDepot::TEntDepot;
};

class TEntDoorDescription : public TEntDescriptionOfType<ET_Door, TEntObjectDescription> {
public:
    bool IsDoorDescription() const override { return true; }
};
class TEntDepotDescription : public TEntDescriptionOfType<ET_Depot, TEntObjectDescription> {};
#include "DravexGame/World/RoomDescription.h"

class TEntStrongRoomDescription : public TEntRoomDescription {
public:
    int32_t GetType() const override { return ET_StrongRoom; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_StrongRoom, type); }
};
class TEntGoldStackDescription : public TEntDescriptionOfType<ET_GoldStack, TEntObjectDescription> {};
class TEntBriefcaseDescription : public TEntDescriptionOfType<ET_Briefcase, TEntItemDescription> {};
class TEntForestDescription : public TEntDescriptionOfType<ET_Forest, TEntSceneryDescription> {};
class TEntTarpaulinDescription : public TEntDescriptionOfType<ET_Tarpaulin, TEntSceneryDescription> {};
class TEntBeachDescription : public TEntDescriptionOfType<ET_Beach, TEntForestDescription> {};
class TEntDravexDescription : public TEntDescriptionOfType<ET_Dravex, TEntCharacterDescription> {};
class TEntHenchmanDescription : public TEntDescriptionOfType<ET_Henchman, TEntMinionDescription> {};
class TEntLawAgencyDescription : public TEntDescriptionOfType<ET_LawAgency, TEntityDescription> {};
class TEntProjectileDescription : public TEntDescriptionOfType<ET_Projectile, TEntItemDescription> {};
class TEntSecurityCameraDescription : public TEntDescriptionOfType<ET_SecurityCamera, TEntObjectDescription> {};
class TEntHoldingCellDescription : public TEntDescriptionOfType<ET_HoldingCell, TEntObjectDescription> {};
class TEntVehicleDescription : public TEntDescriptionOfType<ET_Vehicle, TEntBuildingBlockDescription> {};
class TEntResearchCardDescription : public TEntDescriptionOfType<ET_ResearchCard, TEntItemDescription> {};
class TEntPlaythingDescription : public TEntDescriptionOfType<ET_Plaything, TEntCharacterDescription> {};
class TEntFireSafetyLockerDescription : public TEntDescriptionOfType<ET_FireSafetyLocker, TEntObjectDescription> {};
class TEntLargeSceneryDescription : public TEntDescriptionOfType<ET_LargeScenery, TEntSceneryDescription> {};
class TEntSecurityDeskDescription : public TEntDescriptionOfType<ET_SecurityDesk, TEntObjectDescription> {};
class TEntCutAwayDescription : public TEntDescriptionOfType<ET_CutAway, TEntBuildingBlockDescription> {};
class TEntTouristAttractionDescription : public TEntDescriptionOfType<ET_TouristAttraction, TEntObjectDescription> {};
class TEntSetPieceDescription : public TEntDescriptionOfType<ET_SetPiece, TEntBuildingBlockDescription> {
public:
    TEntSetPieceDescription() { mPlayerBuildable = true; }
};
class TEntSwagBagDescription : public TEntDescriptionOfType<ET_SwagBag, TEntItemDescription> {};
class TEntAnimalDescription : public TEntDescriptionOfType<ET_Animal, TEntCharacterDescription> {};
class TEntFreezerRackDescription : public TEntDescriptionOfType<ET_FreezerRack, TEntObjectDescription> {};
class TEntTagManagerDescription : public TEntDescriptionOfType<ET_TagManager, TEntBaseEntityDescription> {};
class TEntWorldRegionDescription : public TEntDescriptionOfType<ET_WorldRegion, TEntityDescription> {};
class TEntWorldDominationManagerDescription
    : public TEntDescriptionOfType<ET_WorldDominationManager, TEntityDescription> {};
class TEntWorldHelicopterDescription : public TEntDescriptionOfType<ET_WorldHelicopter, TEntityDescription> {};
class TEntSuperAgentDescription : public TEntDescriptionOfType<ET_SuperAgent, TEntAgentDescription> {};
class TEntWorldAttritionDescription : public TEntDescriptionOfType<ET_WorldAttrition, TEntityDescription> {};
class TEntActOfInfamyDescription : public TEntDescriptionOfType<ET_ActOfInfamy, TEntityDescription> {};
class TEntRollingFigureDescription : public TEntDescriptionOfType<ET_RollingFigure, TEntityDescription> {};
class TEntRocketCaveDescription : public TEntDescriptionOfType<ET_RocketCave, TEntLargeSceneryDescription> {};
class TEntCaveEntryObjectDescription : public TEntDescriptionOfType<ET_CaveEntryObject, TEntObjectDescription> {};
class TEntSentryGunDescription : public TEntDescriptionOfType<ET_SentryGun, TEntObjectDescription> {};
class TEntTestDummyDescription : public TEntDescriptionOfType<ET_TestDummy, TEntCharacterDescription> {};
class TEntEntityCreatorDescription : public TEntDescriptionOfType<ET_EntityCreator, TEntObjectDescription> {};
class TEntSecurityTannoyDescription : public TEntDescriptionOfType<ET_SecurityTannoy, TEntObjectDescription> {};
class TEntBioTankDescription : public TEntDescriptionOfType<ET_BioTank, TEntObjectDescription> {};
class TEntDepotWithWindsockDescription : public TEntDescriptionOfType<ET_DepotWithWindsock, TEntDepotDescription> {};
