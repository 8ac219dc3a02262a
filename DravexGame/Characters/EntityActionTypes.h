#pragma once
// The 48 entity-action types (EntityActionType 0 to 47), their keys and the
// defaults their factories build for loading. Each class answers its own id.
// Types whose behaviour comes with their own systems finish at their first
// update for now, so that nothing behind them waits on them.
#include "DravexGame/Characters/EntityAction.h"

#include <cfloat>
#include <vector>

class TGridTile;

enum EntityActionType : int32_t {
    kActionMoveTo = 0,
    kActionMoveNoChecks,
    kActionTurnToFace,
    kActionAnim,
    kActionInteract,
    kActionUseItem,
    kActionAddMoneyToPurchase,
    kActionRefundItem,
    kActionPickUpItem,
    kActionDropItem,
    kActionPutAwayItem,
    kActionTakeOutItem,
    kActionWait,
    kActionSetMoveFlag,
    kActionGetMoneyFromStrongRoom,
    kActionReturnMoneyToStrongRoom,
    kActionGetUnusedMoneyFromDepot,
    kActionSetCombatState,
    kActionSaluteCamera,
    kActionMoveUnconsciousCharacter,
    kActionMoveToScriptedWaypoint,
    kActionGetWeaponFromRack,
    kActionReturnWeaponToRack,
    kActionRecoverCapacity,
    kActionDisarmSensor,
    kActionPromotion,
    kActionResetAvoidTrapAndSensor,
    kActionChangeMetaStatus,
    kActionDamageEntity,
    kActionEscortCharacter,
    kActionImprisoned,
    kActionIssueGroupMsg,
    kActionChase,
    kActionChangeHats,
    kActionSetAccessLevel,
    kActionSetWeapon,
    kActionTeleportToPosition,
    kActionEnableBehaviour,
    kActionDestroyEntity,
    kActionCrawlTo,
    kActionMoveEntity,
    kActionPanicTrapped,
    kActionBoostOrders,
    kActionApplyGloatMechanics,
    kActionGainEvilPoints,
    kActionStartAnimLooping,
    kActionDepot,
    kActionOpenDoor,
    kEntityActionTypeCount
};

// The animation (and hotspot) identifiers the actions share, computed once.
struct TActionAnimIDs {
    uint32_t PutDown, Pickup, PickupBriefcaseShelf, PutDownBriefcaseShelf, Salute, Stuck, Promotion, GetWeaponFromRack,
        ReturnWeaponToRack, StandToCollapse, CollapseToStand, IntoAlertStance, OutOfAlertStance, IntoAttackStance,
        OutOfAttackStance, Idle, PutOnHat, TakeOffHat, PanicBangOnWalls, PanicIdle1, PanicIdle2, PosDummyPickUpItem;
};
const TActionAnimIDs& GetActionAnimIDs();
// The wait of a salute when the character has no salute animation.
extern const TTime kSaluteFallbackWait;
// "<name>(x,y,z)", the debug text of the actions about a point.
TString FormatActionPoint(const char* name, const TVector3& point);

template <int32_t Type>
class TCEntityActionOfType : public TCEntityAction {
public:
    static constexpr int32_t kType = Type;
    int32_t GetType() const override { return Type; }
    bool Update() override { return true; }
};

// An action of a type with a fixed debug text.
template <int32_t Type>
class TCEntityActionNamed : public TCEntityActionOfType<Type> {
public:
    explicit TCEntityActionNamed(const char* debugText) : mDebugText(debugText) {}
    TString GetDebugString() const override { return TString(mDebugText); }

private:
    const char* mDebugText;
};

// An action about one item (or other entity) under one key.
template <int32_t Type>
class TCEntityActionWithItem : public TCEntityActionNamed<Type> {
public:
    TCEntityActionWithItem(const char* debugText, const char* key, TEntity* item)
        : TCEntityActionNamed<Type>(debugText), mKey(key), mItem(item) {}
    TEntity* GetItem() const { return mItem.Get(); }

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Entity(mKey, mItem); }
    const char* mKey;
    TActionEntityRef mItem;
};

// The action a type's factory builds for loading, or null for an unknown type.
TCEntityAction* CreateEntityAction(int32_t type);

// The action families built in headers of their own.
#include "DravexGame/Characters/CarryActions.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MoneyActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/WeaponRackActions.h"
