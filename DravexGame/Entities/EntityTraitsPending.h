#pragma once
// The least of the character and object classes that the players, filters
// and security networks ask about until those classes are
// built: each entity's traits are kept beside it, by entity ID, with the
// values those classes would hold (the defaults are an ordinary, finished
// object and an ordinary character). Tests set them by hand.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntity;

struct TEntityTraits {
    // Characters.
    bool mIncapacitated = false;
    bool mLongRangeWeapon = false;
    bool mFemale = false;
    TLibVector<int32_t> mCarriedWeaponTypes;
    // Agents: the agent group's type (1 Agent .. 5 PlayerControlled), its
    // purpose bits (1 I, 2 R, 4 S, 8 A).
    int32_t mAgentGroupType = 1;
    uint32_t mGroupPurposes = 0;
    // Minions: the minion class of the description.
    int32_t mMinionClass = 0;

    // Objects.
    int32_t mBuildState = 0; // 0 fully built
    int32_t mObjectState = 0;
    bool mOperational = true; // the desk's operational check
    // Interaction slots: each slot's user (null when free) and flags; the
    // description's CanSupportObjects and CanBeMined.
    struct TSlot {
        TEntity* mUser = nullptr;
        uint32_t mFlags = 0;
    };
    TLibVector<TSlot> mSlots;
    bool mCanSupportObjects = false;
    bool mCanBeMined = false;
    // Items: the description's item kind.
    int32_t mItemKind = 0;
    // Depots: where a recruit arrives.
    TVector3 mArrivalPoint{0.0f, 0.0f, 0.0f};
};

// The instance table of a class: every entity of the entity table that is
// a kind of the type, in table order.
TLibVector<TEntity*> GetInstancesOfType(int32_t type);

// The traits of an entity, made with the defaults on first use.
TEntityTraits& GetEntityTraits(const TEntity* entity);
void ClearEntityTraits();

// Scenery build status 4 and 7 to 10 are blueprint states (EntScenery.cpp).
bool IsObjectInBlueprintState(const TEntity* entity);

// The minion classes and types.
#include "DravexGame/Characters/MinionTypes.h"
