/*
 * Holds the shared animation ids, the field lists and small updates of several action types, and
 * the factories that turn a type number into a new action object. Each factory is a static object
 * that enters itself in a table by its type; CreateEntityAction looks the number up there and asks
 * the factory found for a default-built action. The VisitFields methods then name each field by a
 * key and pass it by reference to a visitor. Creation depends on the static factories, so it works
 * only once they have been constructed.
 */
#include "DravexGame/Characters/EntityActionTypes.h"

#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/AvatarActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <new>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source.
const TTime kSaluteFallbackWait = TTime::MakeSecondsFromInt(2);

// The strings fill TActionAnimIDs by position, so their order must match the order of its members:
// the fourth string sets PutDownBriefcaseShelf. A string added or moved on one side only would
// shift the ids after it without an error from the compiler. The local static is built on the
// first call, and later calls return the same object.
const TActionAnimIDs& GetActionAnimIDs() {
    static const TActionAnimIDs ids = {TResource::StrToID("put_down"),
                                       TResource::StrToID("pickup"),
                                       TResource::StrToID("pickup_briefcase_shelf"),
                                       TResource::StrToID("put_down_briefcase_shelf"),
                                       TResource::StrToID("salute"),
                                       TResource::StrToID("stuck"),
                                       TResource::StrToID("promotion"),
                                       TResource::StrToID("getweaponfromrack"),
                                       TResource::StrToID("returnweapontorack"),
                                       TResource::StrToID("stand_to_collapse"),
                                       TResource::StrToID("collapse_to_stand"),
                                       TResource::StrToID("intoalertstance"),
                                       TResource::StrToID("outofalertstance"),
                                       TResource::StrToID("intoattackstance"),
                                       TResource::StrToID("outofattackstance"),
                                       TResource::StrToID("idle"),
                                       TResource::StrToID("put_on_hat"),
                                       TResource::StrToID("take_off_hat"),
                                       TResource::StrToID("Panic_Bang_On_Walls"),
                                       TResource::StrToID("Panic_Idle1"),
                                       TResource::StrToID("Panic_Idle2"),
                                       TResource::StrToID("Pos_Dummy_PickUpItem")};
    return ids;
}

namespace {

// Computed during static initialisation, before any action runs.
[[maybe_unused]] const TActionAnimIDs& gAnimIDs = GetActionAnimIDs();

} // namespace

// The name "MoveTo" with the point (1.5, 0, -2) gives "MoveTo(1.5,0,-2)". %g keeps six significant
// digits, so 1234567 shows as 1.23457e+06; the text is for reading, not for restoring a point.
TString FormatActionPoint(const char* name, const TVector3& point) {
    TString text;
    text.SPrintf("%s(%g,%g,%g)", name, double(point.x), double(point.y), double(point.z));
    return text;
}

// --- Animation, interaction and items ---

// --- Carrying, escorting and recovering characters ---

void TCEntityActionMoveUnconsciousCharacter::VisitFields(TActionFieldVisitor& v) {
    v.Vector("Destination", mDestination);
    v.Entity("UnconsciousCharacter", mCharacter);
}

// Takes the character's access level and tile as they are at construction, not when the action
// starts. With a null character, as in the factory's default build, the level stays -1 and the
// tile stays null.
TCEntityActionEscortCharacter::TCEntityActionEscortCharacter(const TVector3& destination, TEntCharacter* character)
    : TCEntityActionNamed("EscortCharacter"), mDestination(destination), mEscortedCharacter(character) {
    if (character) {
        mSavedAccessLevel = character->GetAccessLevel();
        mLastTileEntered = WorldToTile(character->GetPosition());
    }
}

void TCEntityActionEscortCharacter::VisitFields(TActionFieldVisitor& v) {
    v.Vector("Destination", mDestination);
    v.Entity("EscortedCharacter", mEscortedCharacter);
    // Visited along with the character, so a visitor that loads can replace the tile the
    // constructor worked out from the character's position.
    v.Tile("LastTileEntered", mLastTileEntered);
    v.VectorList("Waypoint", mWaypoints);
}

// Does its work in a single update and reports itself done even without an owner, so it cannot
// hold up the actions queued behind it.
bool TCEntityActionRecoverCapacity::Update() {
    if (mOwner) mOwner->WakeUp();
    return true;
}

// --- Character state ---

void TCEntityActionPromotion::VisitFields(TActionFieldVisitor& v) {
    // The key differs from the member name, and the value goes through TimePoint rather than a
    // plain number call. Look for "StartTimeDiff", not "StartTime", when tracing this field.
    v.TimePoint("StartTimeDiff", mStartTime);
    v.Bool("FadeIn", mFadeIn);
}

void TCEntityActionChangeMetaStatus::VisitFields(TActionFieldVisitor& v) {
    v.Bool("AddToGame", mAddToGame);
    v.Bool("AddToWorld", mAddToWorld);
}

void TCEntityActionChangeHats::VisitFields(TActionFieldVisitor& v) {
    v.UInt("HatDescID", mHatDescID);
    v.Bool("PlayedFirstAnim", mPlayedFirstAnim);
}

// The base class reads the fields first, since the check needs the loaded level. A bad level such
// as 3 is reported and returns kErrFail whatever the base load returned; with a level of 0, 1 or 2
// the base result is passed on. The bad value is not reset, so a caller must heed the error and
// not run the action.
TError TCEntityActionSetAccessLevel::Load(TAsciiInFilter& filter) {
    TError result = TCEntityAction::Load(filter);
    if (mAccessLevel < 0 || mAccessLevel > 2) {
        ReportKeywordError("access level %d is not 0, 1 or 2", mAccessLevel);
        return TError(kErrFail);
    }
    return result;
}

// Applies the level once and is done; without an owner it ends with no effect.
bool TCEntityActionSetAccessLevel::Update() {
    if (mOwner) mOwner->SetAccessLevel(mAccessLevel);
    return true;
}

void TCEntityActionTeleportToPosition::VisitFields(TActionFieldVisitor& v) {
    v.Vector("Position", mPosition);
    // Position, orientation and the flag are separate keys, so the orientation is visited even
    // when mUpdateOrientation is false.
    v.Quaternion("Orientation", mOrientation);
    v.Bool("UpdateOrientation", mUpdateOrientation);
}

// Prints the id in decimal, while the Anim action prints its id in hexadecimal: id 255 appears as
// 255 here and as ff there.
TString TCEntityActionStartAnimLooping::GetDebugString() const {
    TString text;
    text.SPrintf("Start Ani %u looping", mAni);
    return text;
}

void TCEntityActionCrawlTo::VisitFields(TActionFieldVisitor& v) {
    v.Vector("CrawlDest", mCrawlDest);
    v.Float("CrawlTime", mCrawlTime);
    v.Int("CrawlState", mCrawlState);
    v.Entity("Crawler", mCrawler);
}

// --- Avatar, henchmen, depots ---

// --- Factories ---

namespace {

// Works for any action class that has a kType constant and a constructor callable without
// arguments, which is why the action constructors give their parameters defaults. The nothrow form
// of new makes Create return null when memory runs out instead of throwing.
template <class Action>
class TCEntityActionFactoryOf : public TCEntityActionFactory {
public:
    TCEntityActionFactoryOf() : TCEntityActionFactory(Action::kType) {}
    TCEntityAction* Create() override { return new (std::nothrow) Action(); }
};

// One factory per type, registered in this order at static initialisation
// and unregistered in the reverse order at exit.
TCEntityActionFactoryOf<TCEntityActionWait> gWaitFactory;
// The order of registration has nothing to do with the type numbers: Wait comes first although its
// number is 12, and MoveTo, number 0, comes second. A new action type needs a line in this list,
// or CreateEntityAction will return null for it.
TCEntityActionFactoryOf<TCEntityActionMoveTo> gMoveToFactory;
TCEntityActionFactoryOf<TCEntityActionMoveNoChecks> gMoveNoChecksFactory;
TCEntityActionFactoryOf<TCEntityActionMoveToScriptedWaypoint> gMoveToScriptedWaypointFactory;
TCEntityActionFactoryOf<TCEntityActionTurnToFace> gTurnToFaceFactory;
TCEntityActionFactoryOf<TCEntityActionAnim> gAnimFactory;
TCEntityActionFactoryOf<TCEntityActionSetMoveFlag> gSetMoveFlagFactory;
TCEntityActionFactoryOf<TCEntityActionInteract> gInteractFactory;
TCEntityActionFactoryOf<TCEntityActionUseItem> gUseItemFactory;
TCEntityActionFactoryOf<TCEntityActionAddMoneyToPurchase> gAddMoneyToPurchaseFactory;
TCEntityActionFactoryOf<TCEntityActionRefundItem> gRefundItemFactory;
TCEntityActionFactoryOf<TCEntityActionGetUnusedMoneyFromDepot> gGetUnusedMoneyFromDepotFactory;
TCEntityActionFactoryOf<TCEntityActionPickUpItem> gPickUpItemFactory;
TCEntityActionFactoryOf<TCEntityActionDropItem> gDropItemFactory;
TCEntityActionFactoryOf<TCEntityActionPutAwayItem> gPutAwayItemFactory;
TCEntityActionFactoryOf<TCEntityActionTakeOutItem> gTakeOutItemFactory;
TCEntityActionFactoryOf<TCEntityActionGetMoneyFromStrongRoom> gGetMoneyFromStrongRoomFactory;
TCEntityActionFactoryOf<TCEntityActionReturnMoneyToStrongRoom> gReturnMoneyToStrongRoomFactory;
TCEntityActionFactoryOf<TCEntityActionSetCombatState> gSetCombatStateFactory;
TCEntityActionFactoryOf<TCEntityActionSetWeapon> gSetWeaponFactory;
TCEntityActionFactoryOf<TCEntityActionSaluteCamera> gSaluteCameraFactory;
TCEntityActionFactoryOf<TCEntityActionMoveUnconsciousCharacter> gMoveUnconsciousCharacterFactory;
TCEntityActionFactoryOf<TCEntityActionEscortCharacter> gEscortCharacterFactory;
TCEntityActionFactoryOf<TCEntityActionRecoverCapacity> gRecoverCapacityFactory;
TCEntityActionFactoryOf<TCEntityActionGetWeaponFromRack> gGetWeaponFromRackFactory;
TCEntityActionFactoryOf<TCEntityActionReturnWeaponToRack> gReturnWeaponToRackFactory;
TCEntityActionFactoryOf<TCEntityActionDisarmSensor> gDisarmSensorFactory;
TCEntityActionFactoryOf<TCEntityActionResetAvoidTrapAndSensor> gResetAvoidTrapAndSensorFactory;
TCEntityActionFactoryOf<TCEntityActionPromotion> gPromotionFactory;
TCEntityActionFactoryOf<TCEntityActionChangeMetaStatus> gChangeMetaStatusFactory;
TCEntityActionFactoryOf<TCEntityActionDamageEntity> gDamageEntityFactory;
TCEntityActionFactoryOf<TCEntityActionImprisoned> gImprisonedFactory;
TCEntityActionFactoryOf<TCEntityActionIssueGroupMsg> gIssueGroupMsgFactory;
TCEntityActionFactoryOf<TCEntityActionChase> gChaseFactory;
TCEntityActionFactoryOf<TCEntityActionChangeHats> gChangeHatsFactory;
TCEntityActionFactoryOf<TCEntityActionSetAccessLevel> gSetAccessLevelFactory;
TCEntityActionFactoryOf<TCEntityActionTeleportToPosition> gTeleportToPositionFactory;
TCEntityActionFactoryOf<TCEntityActionEnableBehaviour> gEnableBehaviourFactory;
TCEntityActionFactoryOf<TCEntityActionDestroyEntity> gDestroyEntityFactory;
TCEntityActionFactoryOf<TCEntityActionCrawlTo> gCrawlToFactory;
TCEntityActionFactoryOf<TCEntityActionMoveEntity> gMoveEntityFactory;
TCEntityActionFactoryOf<TCEntityActionPanicTrapped> gPanicTrappedFactory;
TCEntityActionFactoryOf<TCEntityActionBoostOrders> gBoostOrdersFactory;
TCEntityActionFactoryOf<TCEntityActionApplyGloatMechanics> gApplyGloatMechanicsFactory;
TCEntityActionFactoryOf<TCEntityActionGainEvilPoints> gGainEvilPointsFactory;
TCEntityActionFactoryOf<TCEntityActionStartAnimLooping> gStartAnimLoopingFactory;
TCEntityActionFactoryOf<TCEntityActionDepot> gDepotFactory;
TCEntityActionFactoryOf<TCEntityActionOpenDoor> gOpenDoorFactory;

} // namespace

// Null means either that no factory has this type or that the allocation failed, and the caller
// cannot tell the two apart. Otherwise the result is a new heap object on each call, still holding
// its default values.
TCEntityAction* CreateEntityAction(int32_t type) {
    TCEntityActionFactory* factory = TCEntityActionFactoryTable::Find(type);
    return factory ? factory->Create() : nullptr;
}
