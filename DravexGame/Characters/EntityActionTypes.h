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
    // The values after this one count up by themselves, so kActionAnim is 3 and kActionWait is 12.
    // Inserting or removing an entry in the middle renumbers all those behind it; add new types
    // just before kEntityActionTypeCount.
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
    // Not a type but the number of types, 48, which is one more than kActionOpenDoor. It stays
    // right only while it is last and no entry skips a value.
    kEntityActionTypeCount
};

// The animation (and hotspot) identifiers the actions share, computed once.
struct TActionAnimIDs {
    // GetActionAnimIDs fills these by position, so a change of order here needs the same change in
    // its list of strings.
    uint32_t PutDown, Pickup, PickupBriefcaseShelf, PutDownBriefcaseShelf, Salute, Stuck, Promotion, GetWeaponFromRack,
        ReturnWeaponToRack, StandToCollapse, CollapseToStand, IntoAlertStance, OutOfAlertStance, IntoAttackStance,
        OutOfAttackStance, Idle, PutOnHat, TakeOffHat, PanicBangOnWalls, PanicIdle1, PanicIdle2, PosDummyPickUpItem;
};
// The reference stays valid until static objects are destroyed at exit, so callers need not copy
// the struct.
const TActionAnimIDs& GetActionAnimIDs();
// The wait of a salute when the character has no salute animation.
extern const TTime kSaluteFallbackWait;
// "<name>(x,y,z)", the debug text of the actions about a point.
TString FormatActionPoint(const char* name, const TVector3& point);

template <int32_t Type>
class TCEntityActionOfType : public TCEntityAction {
public:
    // Lets the factory template read the number from the class without building an object; GetType
    // gives the same number through a base pointer.
    static constexpr int32_t kType = Type;
    int32_t GetType() const override { return Type; }
    // True means done, so a class that does not override this ends at its first update. An action
    // that must wait overrides it and returns false until it is finished.
    bool Update() override { return true; }
};

// An action of a type with a fixed debug text.
template <int32_t Type>
class TCEntityActionNamed : public TCEntityActionOfType<Type> {
public:
    explicit TCEntityActionNamed(const char* debugText) : mDebugText(debugText) {}
    TString GetDebugString() const override { return TString(mDebugText); }

private:
    // Only the pointer is kept, so the text must outlive the action. String literals do; a buffer
    // built for the call would not.
    const char* mDebugText;
};

// An action about one item (or other entity) under one key.
template <int32_t Type>
class TCEntityActionWithItem : public TCEntityActionNamed<Type> {
public:
    // The key is kept as a pointer, like the debug text, and must live as long as the action.
    // VisitFields uses it later, which lets classes that differ only in type, text and key share
    // this one field.
    TCEntityActionWithItem(const char* debugText, const char* key, TEntity* item)
        : TCEntityActionNamed<Type>(debugText), mKey(key), mItem(item) {}
    TEntity* GetItem() const { return mItem.Get(); }

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Entity(mKey, mItem); }
    const char* mKey;
    TActionEntityRef mItem;
};

// --- Carrying, escorting and recovering characters ---

class TCEntityActionMoveUnconsciousCharacter : public TCEntityActionNamed<kActionMoveUnconsciousCharacter> {
public:
    // The defaults make this the no-argument constructor that the factory needs; a visitor can
    // fill in both fields afterwards.
    explicit TCEntityActionMoveUnconsciousCharacter(const TVector3& destination = TVector3(0.0f, 0.0f, 0.0f),
                                                    TEntity* character = nullptr)
        : TCEntityActionNamed("MoveUnconsciousCharacter"), mDestination(destination), mCharacter(character) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mDestination;
    TActionEntityRef mCharacter;
};

class TCEntityActionEscortCharacter : public TCEntityActionNamed<kActionEscortCharacter> {
public:
    explicit TCEntityActionEscortCharacter(const TVector3& destination = TVector3(0.0f, 0.0f, 0.0f),
                                           TEntCharacter* character = nullptr);
    TGridTile* GetLastTileEntered() const { return mLastTileEntered; }
    const std::vector<TVector3>& GetWaypoints() const { return mWaypoints; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    // The character's level when the action was built, or -1 when there was no character. As -1
    // lies outside the valid levels 0 to 2, it cannot be mistaken for a saved one.
    int32_t mSavedAccessLevel = -1;
    TVector3 mDestination;
    TActionEntityRef mEscortedCharacter;
    // Points to a tile owned elsewhere: the action does not delete it. It is null when the action
    // was built without a character, so check it before use.
    TGridTile* mLastTileEntered = nullptr;
    std::vector<TVector3> mWaypoints;
};

class TCEntityActionRecoverCapacity : public TCEntityActionNamed<kActionRecoverCapacity> {
public:
    TCEntityActionRecoverCapacity() : TCEntityActionNamed("RecoverCapacity") {}
    bool Update() override;
};

// --- Character state ---

class TCEntityActionPromotion : public TCEntityActionNamed<kActionPromotion> {
public:
    explicit TCEntityActionPromotion(bool fadeIn = false) : TCEntityActionNamed("PromotionAction"), mFadeIn(fadeIn) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    // No constructor parameter sets this; it is 0 until something else gives it a value, such as a
    // visitor in VisitFields.
    TTime mStartTime{0};
    bool mFadeIn;
};

class TCEntityActionChangeMetaStatus : public TCEntityActionNamed<kActionChangeMetaStatus> {
public:
    explicit TCEntityActionChangeMetaStatus(bool addToGame = false, bool addToWorld = false)
        : TCEntityActionNamed("ChangeMetaStatus"), mAddToGame(addToGame), mAddToWorld(addToWorld) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    bool mAddToGame, mAddToWorld;
};

class TCEntityActionChangeHats : public TCEntityActionNamed<kActionChangeHats> {
public:
    explicit TCEntityActionChangeHats(uint32_t hatDescriptionID = 0)
        : TCEntityActionNamed("Change Hats"), mHatDescID(hatDescriptionID) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    uint32_t mHatDescID;
    bool mPlayedFirstAnim = false;
};

// Access levels: 0 basic, 1 minion, 2 avatar.
class TCEntityActionSetAccessLevel : public TCEntityActionNamed<kActionSetAccessLevel> {
public:
    // Stores the level unchecked. The range of 0 to 2 is tested in Load alone, so code that builds
    // the action directly must pass a valid level itself.
    explicit TCEntityActionSetAccessLevel(int32_t level = 0)
        : TCEntityActionNamed("SetAccessLevel"), mAccessLevel(level) {}
    TError Load(TAsciiInFilter& filter) override;
    bool Update() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Int("AccessLevel", mAccessLevel); }
    int32_t mAccessLevel;
};

class TCEntityActionTeleportToPosition : public TCEntityActionNamed<kActionTeleportToPosition> {
public:
    TCEntityActionTeleportToPosition() : TCEntityActionNamed("TeleportToPosition") {}
    TCEntityActionTeleportToPosition(const TVector3& position, bool updateOrientation, const TQuaternion& orientation)
        : TCEntityActionNamed("TeleportToPosition"), mPosition(position), mOrientation(orientation),
          mUpdateOrientation(updateOrientation) {}
    const TQuaternion& GetOrientation() const { return mOrientation; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    // All zeros is not a rotation: a unit quaternion has length 1. The default goes with
    // mUpdateOrientation being false, so check that flag before applying this value.
    TQuaternion mOrientation{0.0f, 0.0f, 0.0f, 0.0f};
    bool mUpdateOrientation = false;
};

class TCEntityActionEnableBehaviour : public TCEntityActionNamed<kActionEnableBehaviour> {
public:
    // Enabling is the default, so an action built by the factory enables unless a visitor changes
    // the flag.
    explicit TCEntityActionEnableBehaviour(bool enable = true)
        : TCEntityActionNamed("EnableBehaviour"), mEnableFlag(enable) {}
    bool GetEnableFlag() const { return mEnableFlag; }

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Bool("EnableFlag", mEnableFlag); }
    bool mEnableFlag;
};

// Derives from the plain type template rather than the named one because its debug text contains
// the id and has to be formatted on each call.
class TCEntityActionStartAnimLooping : public TCEntityActionOfType<kActionStartAnimLooping> {
public:
    explicit TCEntityActionStartAnimLooping(uint32_t animID = 0) : mAni(animID) {}
    TString GetDebugString() const override;

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.UInt("Ani", mAni); }
    uint32_t mAni;
};

// --- Crawl spaces and trapped panic ---

class TCEntityActionCrawlTo : public TCEntityActionNamed<kActionCrawlTo> {
public:
    // The last argument, called value, ends up in mCrawlTime. mCrawlState is not a parameter and
    // starts at 0, though VisitFields passes it on with the others.
    explicit TCEntityActionCrawlTo(TEntity* crawler = nullptr, const TVector3& destination = TVector3(0.0f, 0.0f, 0.0f),
                                   float value = 0.0f)
        : TCEntityActionNamed("CrawlTo"), mCrawlDest(destination), mCrawlTime(value), mCrawler(crawler) {}

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mCrawlDest;
    float mCrawlTime;
    int32_t mCrawlState = 0;
    TActionEntityRef mCrawler;
};

// Adds no fields and no update of its own, so it has no VisitFields and ends at its first update
// through the inherited default.
class TCEntityActionPanicTrapped : public TCEntityActionNamed<kActionPanicTrapped> {
public:
    TCEntityActionPanicTrapped() : TCEntityActionNamed("PanicTrapped") {}
};

// The action a type's factory builds for loading, or null for an unknown type.
TCEntityAction* CreateEntityAction(int32_t type);

// The action families built in headers of their own.
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MoneyActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/WeaponRackActions.h"
