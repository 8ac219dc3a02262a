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
#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntProjectile.h"
#include "DravexGame/Entities/EntSecurityObject.h"
#include "DravexGame/Entities/EntSecurityTannoy.h"
#include "DravexGame/Entities/EntSentryGun.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/GoldStack.h"
#include "DravexGame/Entities/EquipmentStorage.h"

#include "DravexGame/World/Room.h"
#include "DravexGame/Entities/StrongRoom.h"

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
class TEntLawAgency : public TEntity {
public:
    using TEntity::TEntity;
};
class TEntVehicle : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;
};
class TEntResearchCard : public TEntItem {
public:
    using TEntItem::TEntItem;
    // The subject on the card and the furniture it was researched at.
    uint32_t GetResearchSubject() const { return mResearchSubject; }
    const TLibVector<uint32_t>& GetResearchFurniture() const { return mResearchFurniture; }
    uint32_t mResearchSubject = 0;
    TLibVector<uint32_t> mResearchFurniture;
};
class TEntFireSafetyLocker : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntLargeScenery : public TEntScenery {
public:
    using TEntScenery::TEntScenery;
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
    // The cash stolen into the bag.
    int32_t mMoney = 0;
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
class TEntEntityCreator : public TEntObject {
public:
    using TEntObject::TEntObject;
};
class TEntBioTank : public TEntObject {
public:
    using TEntObject::TEntObject;
};

#include "DravexGame/World/RoomDescription.h"

class TEntForestDescription : public TEntDescriptionOfType<ET_Forest, TEntSceneryDescription> {};
class TEntTarpaulinDescription : public TEntDescriptionOfType<ET_Tarpaulin, TEntSceneryDescription> {};
class TEntBeachDescription : public TEntDescriptionOfType<ET_Beach, TEntForestDescription> {};
class TEntLawAgencyDescription : public TEntDescriptionOfType<ET_LawAgency, TEntityDescription> {};
class TEntVehicleDescription : public TEntDescriptionOfType<ET_Vehicle, TEntBuildingBlockDescription> {};
class TEntResearchCardDescription : public TEntDescriptionOfType<ET_ResearchCard, TEntItemDescription> {};
class TEntFireSafetyLockerDescription : public TEntDescriptionOfType<ET_FireSafetyLocker, TEntObjectDescription> {};
// Large scenery is bought in crates: the depot prices one crate.
class TEntLargeSceneryDescription : public TEntDescriptionOfType<ET_LargeScenery, TEntSceneryDescription> {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t mNumCratesRequired = 1;
};
class TEntCutAwayDescription : public TEntDescriptionOfType<ET_CutAway, TEntBuildingBlockDescription> {};
class TEntTouristAttractionDescription : public TEntDescriptionOfType<ET_TouristAttraction, TEntObjectDescription> {};
class TEntSetPieceDescription : public TEntDescriptionOfType<ET_SetPiece, TEntBuildingBlockDescription> {
public:
    TEntSetPieceDescription() { mPlayerBuildable = true; }
};
class TEntSwagBagDescription : public TEntDescriptionOfType<ET_SwagBag, TEntItemDescription> {};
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
class TEntEntityCreatorDescription : public TEntDescriptionOfType<ET_EntityCreator, TEntObjectDescription> {};
class TEntBioTankDescription : public TEntDescriptionOfType<ET_BioTank, TEntObjectDescription> {};
