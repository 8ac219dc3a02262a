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
#include "DravexGame/Characters/SuperAgent.h"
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
#include "DravexGame/Entities/FireSafetyLocker.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/EntityCreators.h"
#include "DravexGame/Entities/EntVehicle.h"
#include "DravexGame/Entities/SwagBag.h"

#include "DravexGame/World/Room.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/Forest.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/Tarpaulin.h"
#include "DravexGame/Entities/CaveEntryObject.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldHelicopter.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"

class TEntRollingFigure : public TEntity {
public:
    using TEntity::TEntity;
};

#include "DravexGame/World/RoomDescription.h"

class TEntRollingFigureDescription : public TEntDescriptionOfType<ET_RollingFigure, TEntityDescription> {};
