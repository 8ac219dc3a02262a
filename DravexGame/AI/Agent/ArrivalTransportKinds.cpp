/*
 * Brings characters in at a spawn point and takes them away again, with one class for each way of
 * travelling. CreateArrivalTransport picks the class from the spawn type. The methods seldom move
 * anyone directly: they queue actions on a character, and the order of the queue is the order of
 * the route. The vehicle, hook and depot kinds lean on UpdateVehicleTransport for the vehicle's
 * part and add routes for disembarking, release and boarding. The personal kind leaves that out
 * and works through mPassengers and mWaiting itself, flying one character at a time.
 */
#include "DravexGame/AI/Agent/ArrivalTransportKinds.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntVehicle.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

namespace {

// Set on the character at once when a depot route is queued. The release routes clear it with a
// queued action at their end, so that it lasts until the walk is over.
constexpr uint32_t kMoveFlagScripted = 16;
constexpr float kPi = 3.14159265358979f;
constexpr float kLandingSoundFadeSeconds = 8.0f;

// Takes a by value, so AddMul changes a copy and the caller's vector stays as it was. A negative
// scale steps backwards along b.
TVector3 Plus(TVector3 a, const TVector3& b, float scale = 1.0f) {
    a.AddMul(b, scale);
    return a;
}

// Forward is the local +Y axis, which is why the depot directions default to (0, 1, 0) and why
// GetPassengerOrientation takes off a quarter turn.
TVector3 Forward(const TQuaternion& orientation) { return orientation * TVector3(0.0f, 1.0f, 0.0f); }

// Queues one waypoint and returns at once; several calls in a row make up a route. The state is
// handed to QueueAction as it is.
void Walk(TEntCharacter* character, const TVector3& to, int32_t state = 0) {
    character->QueueAction(new TCEntityActionMoveToScriptedWaypoint(to), state);
}

TTime Seconds(int32_t seconds) { return TTime::MakeSecondsFromInt(seconds); }

// The tile of the target, or the free neighbour in the direction of the
// passenger count, spreading arrivals over the eight tiles around it.
TGridTile* SpreadTile(TGridTile* tile, size_t passengers) {
    if (!tile) return nullptr;
    // With 10 passengers the direction is 10 % 8 = 2. A neighbour that is missing or solid gives
    // way to the tile itself, so the result is null only for a null tile.
    TGridTile* neighbour = GetWorldGrid().GetNeighbourTile(tile, int(passengers % 8));
    return neighbour && !neighbour->IsSolid() ? neighbour : tile;
}

} // namespace

// The caller gets a new object, or null for a type outside 0 to 8. The class shared by 2 and 5 to
// 8 reads the type again from the spawn description to tell 7 apart.
TArrivalTransport* CreateArrivalTransport(int32_t spawnType, TEntSpawn* spawn) {
    switch (spawnType) {
    case 0: return new TVehicleArrival(spawn);
    case 1: return new TGrapplingHookArrival(spawn);
    case 3: return new TLandingPadArrival(spawn);
    case 4: return new TStairsArrival(spawn);
    case 2:
    case 5:
    case 6:
    case 7:
    case 8: return new TPersonalVehicleArrival(spawn);
    default: return nullptr;
    }
}

// --- Vehicle ---

void TVehicleArrival::ReleaseArrival(TEntCharacter* character) {
    // The position may fall on a solid tile, and then a free one near it is looked for. If no tile
    // comes of it, no walk is queued, but the base release still runs.
    TGridTile* tile = WorldToTile(mMoveAfterDisembarkPosition);
    if (tile && tile->IsSolid())
        tile = GetWorldGrid().FindNearestFreeTile(mMoveAfterDisembarkPosition, mMoveAfterDisembarkPosition, 3);
    if (TGridTile* target = SpreadTile(tile, mPassengers.size())) Walk(character, target->mCentre, 2);
    TArrivalTransport::ReleaseArrival(character);
}

// The first leg, to the disembark position, goes without checks; the second is an ordinary
// scripted walk to the boarding position.
void TVehicleArrival::StartBoarding(TEntCharacter* character) {
    character->QueueAction(new TCEntityActionMoveNoChecks(mDisembarkPosition, 0.0f), 0);
    Walk(character, GetBoardingPosition(), 1);
}

TVector3 TVehicleArrival::GetSpawnPosition() {
    return Plus(mSpawn->GetPosition(), Forward(mSpawn->GetOrientation()), 5.0f);
}

// The step back cancels the 5 units of GetSpawnPosition when the orientation is the spawn's own.
// For a spawn at (10, 10, 0) facing +Y the spawn position is (10, 15, 0) and the dock (10, 10, 0);
// an orientation facing -Y gives (10, 20, 0) instead.
TVector3 TVehicleArrival::GetDockTransform(const TQuaternion& orientation) {
    return Plus(GetSpawnPosition(), Forward(orientation), -5.0f);
}

// --- Grappling hook ---

void TGrapplingHookArrival::SetHook(TEntity* hook) {
    // mGrapplingHook owns one counted reference: the old one is given up here and the new one
    // taken below. This order relies on callers passing a newly made entity or null, not the one
    // already held.
    if (mGrapplingHook) mGrapplingHook->Release();
    mGrapplingHook = hook;
    if (hook) hook->AddRef();
}

void TGrapplingHookArrival::Update(float dt) {
    UpdateVehicleTransport(dt);
    static const uint32_t fire = TResource::StrToID("fire_grappling_hook");
    // The same field holds first the hook and later the rope, and the description ID tells which.
    // After the swap this test fails, so each hook is replaced once, when its firing animation has
    // run out.
    if (mGrapplingHook && mGrapplingHook->GetDescription() &&
        mGrapplingHook->GetDescription()->GetDescriptionID() == kHookDescriptionID &&
        mGrapplingHook->IsAnimationFinished(fire)) {
        // Made before the hook is destroyed, because the rope takes over its position and
        // orientation.
        TEntity* rope = CreateEntity(kRopeDescriptionID, mGrapplingHook->GetPosition(),
                                     mGrapplingHook->GetOrientation(), NewEntityID());
        mGrapplingHook->Destroy();
        SetHook(rope);
        if (rope) rope->AddToGame(mSpawn->GetPlayer());
    }
    UpdateRope();
    // The fade is given the entity and the field is cleared, so the next frame does not start a
    // second fade.
    if (mStatus == StatusVanishing && mGrapplingHook) {
        CreateEntityFadeEffect(mGrapplingHook, 0.0f, 3.0f, false, true);
        SetHook(nullptr);
    }
}

// The rope moves with its climbers: it plays "climb_rope" again whenever
// someone climbs while its own has run out, and stops when nobody climbs.
void TGrapplingHookArrival::UpdateRope() {
    static const uint32_t climb = TResource::StrToID("climb_rope");
    // While the field still holds the hook there is nothing to animate here.
    if (!mGrapplingHook || !mGrapplingHook->GetDescription() ||
        mGrapplingHook->GetDescription()->GetDescriptionID() != kRopeDescriptionID)
        return;
    bool climbing = false;
    for (const std::vector<TEntCharacter*>* list : {&mDisembarkers, &mPassengers})
        for (TEntCharacter* character : *list)
            climbing = climbing || (character->IsAnimationPlaying(climb) && !character->IsAnimationFinished(climb));
    bool ropeDone = mGrapplingHook->IsAnimationFinished(climb);
    // The two remaining cases, a rope still running under a climber and a finished rope with
    // nobody on it, need no call; the animation is thus not restarted in each frame.
    if (climbing && ropeDone)
        mGrapplingHook->PlayAnimation(climb, 2);
    else if (!climbing && !ropeDone)
        mGrapplingHook->StopAllAnimations();
}

// The search starts from where the climber now stands, not from mMoveAfterDisembarkPosition as at
// the vehicle kind.
void TGrapplingHookArrival::ReleaseArrival(TEntCharacter* character) {
    TGridTile* tile = GetWorldGrid().FindNearestFreeTile(character->GetPosition(), character->GetPosition(), 8);
    if (TGridTile* target = SpreadTile(tile, mPassengers.size())) Walk(character, target->mCentre, 2);
    TArrivalTransport::ReleaseArrival(character);
}

// This query also drives the climb: a character at index 0 or 1 whose queue has run dry gets its
// next steps from DriveClimb, while those behind it wait. Without repeated calls nobody would walk
// to the hook or climb.
bool TGrapplingHookArrival::IsDisembarkDone(TEntCharacter* character, int32_t index) {
    if (index <= 1 && !character->HasActions()) DriveClimb(character, index == 0);
    return false;
}

// The hook is fired from the dummy of the object standing on the spawn
// point's tile, facing along that object; without one, from the spawn
// point.
void TGrapplingHookArrival::GetHookPoints(TVector3& hookPoint, TVector3& facePoint) const {
    static const char* const kHookDummy = "Pos_Dummy_Fire_Hook_01";
    // The spawn point's values go in first, so both results are set even when the method returns
    // early for want of an object or dummy.
    hookPoint = mSpawn->GetPosition();
    facePoint = Plus(hookPoint, Forward(mSpawn->GetOrientation()));
    TGridTile* tile = WorldToTile(mSpawn->GetPosition());
    TEntity* object = tile ? tile->mOccupant : nullptr;
    TVector3 dummy;
    if (!object || !FindDummyWorldPosition(*object, kHookDummy, dummy)) return;
    hookPoint = dummy;
    facePoint = Plus(dummy, Forward(object->GetOrientation()));
}

// Takes more than one call for each climber. One away from the hook point is sent there and the
// method returns; when that queue is empty, IsDisembarkDone calls again, the distance is now
// within 0.01, and the climb itself is queued.
void TGrapplingHookArrival::DriveClimb(TEntCharacter* character, bool first) {
    static const uint32_t fire = TResource::StrToID("fire_grappling_hook");
    static const uint32_t climb = TResource::StrToID("climb_rope");
    // The second climber does not even walk up before the first has fired.
    if (!first && !mGrapplingHook) return;
    TVector3 hookPoint, facePoint;
    GetHookPoints(hookPoint, facePoint);
    if (TVector3::GetDist2d(character->GetPosition(), hookPoint) > 0.01f) {
        character->QueueAction(new TCEntityActionMoveNoChecks(hookPoint, 0.0f), 0);
        character->QueueAction(new TCEntityActionTurnToFace(facePoint), 0);
        TEntItem* weapon = character->GetCurrentWeapon();
        if (weapon && weapon->GetCarryState() == kCarriedHand)
            character->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
        return;
    }
    // A rope that already hangs is climbed without firing again, as when another character has
    // moved up to index 0.
    if (first && !mGrapplingHook) {
        TEntity* hook =
            CreateEntity(kHookDescriptionID, character->GetPosition(), character->GetOrientation(), NewEntityID());
        if (hook) {
            hook->AddToGame(character->GetPlayer());
            hook->MarkRemovedFromGame();
            // Update waits for this animation on the hook to finish before it puts the rope there.
            // The character plays the same one, queued below, so the two run together.
            hook->PlayAnimation(fire, 2);
            SetHook(hook);
        }
        character->QueueAction(new TCEntityActionAnim(fire, 2), 0);
    }
    if (character->GetClump()) character->GetClump()->SetClumpFlags(kClumpFlagAtSpawn);
    // UpdateRope looks for this animation on the climbers to keep the rope moving.
    character->QueueAction(new TCEntityActionAnim(climb, 96), 0);
    // Queued behind the climb, so the status changes when the climber has got through the
    // animation and not before.
    character->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
}

// --- Depot kinds ---

TEntDepot* TDepotArrival::GetDepot() const { return dynamic_cast<TEntDepot*>(mSpawn->GetLinkedDepotEntity()); }

// Turns the hotspot's offset by the depot's orientation and then adds the depot's position. A
// depot at (10, 0, 0) turned by half a turn about z takes an offset of (0, 2, 0) to (10, -2, 0).
// On failure neither result is touched, and the callers rely on that for their presets.
bool TDepotArrival::GetDepotHotspot(const char* name, TVector3& position, TVector3* direction) const {
    TEntDepot* depot = GetDepot();
    THotspot* hotspot =
        depot && depot->GetDescription() ? depot->GetDescription()->FindHotspot(TResource::StrToID(name)) : nullptr;
    if (!hotspot) return false;
    position = Plus(depot->GetPosition(), depot->GetOrientation() * hotspot->mPosition);
    if (direction) *direction = Forward(depot->GetOrientation() * hotspot->mOrientation);
    return true;
}

TVector3 TDepotArrival::DepotHotspotOr(const char* name) const {
    TVector3 position = mSpawn->GetPosition();
    // The result can be ignored: without a hotspot, position keeps the spawn point.
    GetDepotHotspot(name, position, nullptr);
    return position;
}

// Without a linked depot this and GetExitPosition both fall back on the spawn's own position, so
// the routes still have somewhere to lead.
TVector3 TDepotArrival::GetSpawnPosition() {
    TEntDepot* depot = GetDepot();
    return depot ? depot->GetEntryPoint() : mSpawn->GetPosition();
}

TVector3 TDepotArrival::GetExitPosition() {
    TEntDepot* depot = GetDepot();
    return depot ? depot->GetExitPoint() : mSpawn->GetPosition();
}

// Sends the character through the upper door to 4 units along its facing, moves it by teleport to
// the matching point at the lower door, and walks it to the exit. The stretch between the doors is
// never walked.
void TLandingPadArrival::ReleaseArrival(TEntCharacter* character) {
    // Presets for a missing depot or hotspot: both doors then lie at the spawn point facing +Y,
    // and the teleport leads to the point 4 units along +Y where the character already is.
    TVector3 upper = mSpawn->GetPosition(), upperDir(0.0f, 1.0f, 0.0f);
    TVector3 lower = mSpawn->GetPosition(), lowerDir(0.0f, 1.0f, 0.0f);
    GetDepotHotspot("Pos_Dummy_upperdoor", upper, &upperDir);
    GetDepotHotspot("Pos_Dummy_lowerdoor", lower, &lowerDir);
    character->SetMovementFlags(kMoveFlagScripted);
    Walk(character, upper);
    Walk(character, Plus(upper, upperDir, 4.0f));
    // The second argument is false just for the teleport and true again after it; StartBoarding
    // brackets its own teleport the same way, with the wait inside too.
    character->QueueAction(new TCEntityActionChangeMetaStatus(false, false), 0);
    character->QueueAction(
        new TCEntityActionTeleportToPosition(Plus(lower, lowerDir, 4.0f), false, character->GetOrientation()), 0);
    character->QueueAction(new TCEntityActionChangeMetaStatus(false, true), 0);
    Walk(character, GetExitPosition());
    character->QueueAction(new TCEntityActionSetMoveFlag(kMoveFlagScripted, false), 0);
    // The base release runs now, while the route above is still waiting in the queue.
    TArrivalTransport::ReleaseArrival(character);
}

// The release route backwards: lower door, teleport, upper door, then on to the vehicle.
void TLandingPadArrival::StartBoarding(TEntCharacter* character) {
    TVector3 upper = mSpawn->GetPosition(), upperDir(0.0f, 1.0f, 0.0f);
    TVector3 lower = mSpawn->GetPosition(), lowerDir(0.0f, 1.0f, 0.0f);
    GetDepotHotspot("Pos_Dummy_upperdoor", upper, &upperDir);
    GetDepotHotspot("Pos_Dummy_lowerdoor", lower, &lowerDir);
    character->QueueAction(new TCEntityActionChangeMetaStatus(false, true), 0);
    character->SetMovementFlags(kMoveFlagScripted);
    Walk(character, Plus(lower, lowerDir, 4.0f));
    character->QueueAction(new TCEntityActionChangeMetaStatus(false, false), 0);
    // One second for each step of WaitingIndex: 0 goes straight on and 3 waits three seconds, so
    // boarders do not appear at the upper door all at once. The index is read now, not when the
    // wait begins.
    character->QueueAction(new TCEntityActionWait(Seconds(WaitingIndex(character))), 0);
    character->QueueAction(
        new TCEntityActionTeleportToPosition(Plus(upper, upperDir, 4.0f), false, character->GetOrientation()), 0);
    character->QueueAction(new TCEntityActionChangeMetaStatus(false, true), 0);
    Walk(character, upper);
    Walk(character, mDisembarkPosition);
    Walk(character, GetBoardingPosition());
}

TVector3 TLandingPadArrival::GetDockTransform(const TQuaternion& orientation) {
    return Plus(DepotHotspotOr("Pos_Dummy_LandingPad"), Forward(orientation), -5.0f);
}

// The names run in boarding order, and disembarking walks them backwards. The short stairs have
// four names with an underscore before the number; any other vehicle, or none, gets pos_dummy01 to
// pos_dummy06. The chain is never empty, so callers may use its front and back.
std::vector<TString> TStairsArrival::DummyChain() const {
    const TEntityDescription* description = mVehicle ? mVehicle->GetDescription() : nullptr;
    if (description && description->GetDescriptionID() == kShortStairsVehicle)
        return {"pos_dummy_01", "pos_dummy_02", "pos_dummy_03", "pos_dummy_spawn"};
    std::vector<TString> chain;
    for (int i = 1; i <= 6; ++i) {
        TString name;
        name.SPrintf("pos_dummy0%d", i);
        chain.push_back(name);
    }
    return chain;
}

void TStairsArrival::StartDisembarkAction(TEntCharacter* character) {
    std::vector<TString> chain = DummyChain();
    bool shortStairs =
        mVehicle && mVehicle->GetDescription() && mVehicle->GetDescription()->GetDescriptionID() == kShortStairsVehicle;
    // The short stairs start at pos_dummy_04, which is not in their chain, and go from there to
    // pos_dummy_spawn. Otherwise the start is the chain's own last dummy, so the first walk queued
    // below leads to where the character already stands.
    TVector3 start = GetVehicleDummyPos(shortStairs ? "pos_dummy_04" : chain.back().GetData(), nullptr);
    character->SetPosOrient(start, GetPassengerOrientation());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        Walk(character, GetVehicleDummyPos(it->GetData(), nullptr));
    Walk(character, DepotHotspotOr("Pos_Dummy_Boarding"), 1);
}

// Goes from the boarding hotspot down the list to the stairs' bottom, their top and the exit. A
// hotspot the depot lacks becomes the spawn point.
void TStairsArrival::ReleaseArrival(TEntCharacter* character) {
    character->SetMovementFlags(kMoveFlagScripted);
    TVector3 boarding = DepotHotspotOr("Pos_Dummy_Boarding");
    character->QueueAction(new TCEntityActionTurnToFace(boarding), 0);
    Walk(character, boarding);
    Walk(character, DepotHotspotOr("Pos_Dummy_StairsBottom"));
    Walk(character, DepotHotspotOr("Pos_Dummy_StairsTop"));
    Walk(character, GetExitPosition());
    character->QueueAction(new TCEntityActionSetMoveFlag(kMoveFlagScripted, false), 0);
    TArrivalTransport::ReleaseArrival(character);
}

void TStairsArrival::StartBoarding(TEntCharacter* character) {
    character->SetMovementFlags(kMoveFlagScripted);
    // Here the wait comes before the whole route, so boarders set out a second apart.
    character->QueueAction(new TCEntityActionWait(Seconds(WaitingIndex(character))), 0);
    Walk(character, DepotHotspotOr("Pos_Dummy_StairsTop"));
    Walk(character, DepotHotspotOr("Pos_Dummy_StairsBottom"));
    TVector3 boarding = DepotHotspotOr("Pos_Dummy_Boarding");
    Walk(character, boarding);
    std::vector<TString> chain = DummyChain();
    // Dummy positions are worked out now, while the route is being queued, so it fits a vehicle
    // that stays where it is.
    character->QueueAction(new TCEntityActionTurnToFace(GetVehicleDummyPos(chain.front().GetData(), nullptr)), 0);
    // Stops one short of the end: of six dummies five are walked, and the last is reached by the
    // teleport below, after the embark animation if the vehicle has one.
    for (size_t i = 0; i + 1 < chain.size(); ++i) Walk(character, GetVehicleDummyPos(chain[i].GetData(), nullptr));
    const TEntVehicleDescription* description = GetVehicleDescription();
    if (description && description->mDefaultEmbarkAnimation)
        character->QueueAction(new TCEntityActionAnim(description->mDefaultEmbarkAnimation, 2), 0);
    character->QueueAction(new TCEntityActionTeleportToPosition(GetVehicleDummyPos(chain.back().GetData(), nullptr),
                                                                false, character->GetOrientation()),
                           0);
    Walk(character, GetBoardingPosition());
}

TQuaternion TStairsArrival::GetPassengerOrientation() {
    TVector3 normal(0.0f, 1.0f, 0.0f);
    int32_t index = mVehicle && mVehicle->GetClump() ? mVehicle->GetClump()->GetDummyIndex("pos_dummy_spawn") : -1;
    if (index >= 0) GetDummyWorldNormal(*mVehicle->GetClump(), index, normal);
    // atan2 measures from +X while forward is +Y, hence the quarter turn. A normal of (0, 1) gives
    // 0, the default without the dummy, and (1, 0) gives minus a quarter turn, facing +X.
    return TQuaternion(TVector3(0.0f, 0.0f, 1.0f), std::atan2(normal.y, normal.x) - kPi / 2.0f);
}

// The orientation is ignored: the vehicle docks right at the depot hotspot its description names,
// without the 5 units of the other kinds.
TVector3 TStairsArrival::GetDockTransform(const TQuaternion&) {
    const TEntVehicleDescription* description = GetVehicleDescription();
    return DepotHotspotOr(description ? description->mDockDummy.GetData() : "Undefined");
}

// --- Personal vehicle ---

TPersonalVehicleArrival::~TPersonalVehicleArrival() {
    // The handle is non-zero only between the start of a flight and its landing, so this ends the
    // sound when the transport goes away in mid-flight.
    if (mLandingSound) GetGameAudioSound().Stop(mLandingSound);
}

// Arrivals come first: nobody is taken away while a passenger is still to land.
void TPersonalVehicleArrival::Update(float dt) {
    if (!mPassengers.empty())
        FlyInLastPassenger(dt);
    else if (!mWaiting.empty())
        TakeAwayFirstWaiting();
}

// The item a passenger flies on: the description the spawn keeps for the
// key of its agency, when that is an item.
const TEntItemDescription* TPersonalVehicleArrival::GetVehicleItemDescription(TEntCharacter* passenger) const {
    uint32_t id = GetSpawnDescription()->GetVehicleDescriptionID(GetAgencyVehicleKey(passenger));
    return dynamic_cast<const TEntItemDescription*>(GetEntityDescriptions()->Find(id));
}

// The flight's height and how far along PEVVelocity it takes to come down
// from it: the start lies back along the flight and above the spawn point.
float TPersonalVehicleArrival::GetFlightTime() const {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    // A velocity that does not descend counts as falling at 1, which keeps the division below from
    // meeting zero. A height of 20 and a z velocity of -4 give 5 seconds.
    float fall = spawn->mPEVVelocity.z < 0.0f ? -spawn->mPEVVelocity.z : 1.0f;
    return GetFlightHeight() / fall;
}

float TPersonalVehicleArrival::GetFlightHeight() const {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    return spawn->mPEVStartOffset.z > 0.0f ? spawn->mPEVStartOffset.z : 10.0f;
}

void TPersonalVehicleArrival::StartFlight(TEntCharacter* passenger) {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    // Flying forward from here for the flight time ends over the spawn point. With the spawn at
    // (100, 50, 0), a velocity of (0, 10, -4) and a height of 20, the 5 seconds lead back to (100,
    // 0, 20).
    TVector3 start = Plus(mSpawn->GetPosition(), spawn->mPEVVelocity, -GetFlightTime());
    // The height counts from z = 0, where the landing also ends, and not from the spawn point.
    start.z = GetFlightHeight();
    passenger->SetPosOrient(start, mSpawn->GetOrientation());
    passenger->AddToWorld();
    SetClumpFlag(passenger, true);
    if (const TEntItemDescription* description = GetVehicleItemDescription(passenger))
        SetClumpFlag(passenger->CreateItemInHand(description->GetDescriptionID()), true);
    passenger->SetReflectionEnabled(false);
    if (spawn->mPEVIdleAni) passenger->QueueAction(new TCEntityActionAnim(spawn->mPEVIdleAni, 4), 0);
    if (spawn->mPEVLandingSound) mLandingSound = GetGameAudioSound().Play(spawn->mPEVLandingSound, start, 1.0f, 0.0f);
}

// Called for the same passenger frame after frame: the first call starts the flight, the following
// ones move it along, and the last one lands it and takes it off the list.
void TPersonalVehicleArrival::FlyInLastPassenger(float dt) {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    TEntCharacter* passenger = mPassengers.back();
    const TEntItemDescription* description = GetVehicleItemDescription(passenger);
    TEntItem* vehicle = description ? passenger->FindInventoryItem(description->mItemType) : nullptr;
    // A passenger without a vehicle item flies all the same, marked by the
    // clump flag the start gave it.
    bool flying = vehicle || (passenger->GetClump() && passenger->GetClump()->GetClumpFlags() & kClumpFlagAtSpawn);
    if (!passenger->IsInGame() && !flying) {
        StartFlight(passenger);
        return;
    }
    TVector3 velocity = spawn->mPEVVelocity;
    // The step is capped at a tenth of a second: a frame of 0.5 seconds at a z velocity of -4
    // sinks 0.4, not 2, so a stall does not throw the passenger far ahead.
    TVector3 position = Plus(passenger->GetPosition(), velocity, std::min(dt, 0.1f));
    // A velocity that does not descend would never reach the ground, so it falls through to the
    // landing at once.
    if (position.z > 0.0f && velocity.z < 0.0f) {
        passenger->SetPosition(position);
        return;
    }
    position.z = 0.0f;
    passenger->SetPosition(position);
    // Drops the idle flight animation, so the landing steps queued below do not have to wait for
    // it.
    passenger->ClearActions(0);
    // The flight's sound dies away over the landing.
    if (mLandingSound) GetGameAudioSound().StartFadeOut(mLandingSound, kLandingSoundFadeSeconds, 0.0f, true);
    // Forgetting the handle keeps the destructor from cutting the fade short.
    mLandingSound = 0;
    passenger->SetReflectionEnabled(true);
    SetClumpFlag(passenger, false);
    SetClumpFlag(vehicle, false);
    if (spawn->mPEVLandingAni) passenger->QueueAction(new TCEntityActionAnim(spawn->mPEVLandingAni, 96), 0);
    if (vehicle) passenger->QueueAction(new TCEntityActionDropItem(vehicle), 0);
    passenger->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 0);
    mMoveAfterDisembarkPosition = Plus(mSpawn->GetPosition(), spawn->mMoveAfterDisembarkPositionOffset);
    ReleaseArrival(passenger);
    // The list's reference goes together with the entry, so the passenger must not be used after
    // the Release below.
    mPassengers.pop_back();
    passenger->Release();
}

void TPersonalVehicleArrival::TakeAwayFirstWaiting() {
    TEntCharacter* character = mWaiting.front();
    // Knocked out or captured on the way: it no longer leaves, as at the
    // other kinds.
    if (!character->IsFree()) {
        RemoveWaitingCharacter(character);
        return;
    }
    // Being in the game marks the first stage, the way to the spawn position. On arrival the
    // character is taken out of the game and its takeoff queued; later calls wait for that queue
    // to empty before removing it from the island.
    if (character->IsInGame()) {
        if (TVector3::GetDist2d(character->GetPosition(), GetSpawnPosition()) > 0.01f) return;
        character->MarkRemovedFromGame();
        AddWaitingCharacter(character);
        StartBoarding(character);
        return;
    }
    if (character->HasActions()) return;
    RemoveCharacterFromIsland(character);
}

void TPersonalVehicleArrival::StartBoarding(TEntCharacter* character) {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    character->PutAwayHeldItems(true, false, -1);
    character->QueueAction(new TCEntityActionTurnToFace(Plus(character->GetPosition(), spawn->mPEVVelocity)), 0);
    if (spawn->mPEVTakeoffAni) character->QueueAction(new TCEntityActionAnim(spawn->mPEVTakeoffAni, 96), 0);
    // The other types play their takeoff on the spot and are removed when it ends.
    if (spawn->mSpawnType != kSpawnTypeFlyAway) return;
    // Flies off the way arrivals come in, up and back along PEVVelocity. The
    // speed is the vertical one, taken as a size: a descending velocity's
    // negative one would carry it away from where it is going.
    TVector3 away = Plus(character->GetPosition(), spawn->mPEVVelocity, -GetFlightTime());
    // As in StartFlight, the height is set and not added to the character's own.
    away.z = GetFlightHeight();
    character->QueueAction(new TCEntityActionStartAnimLooping(spawn->mPEVIdleAni), 0);
    character->QueueAction(new TCEntityActionMoveEntity(character, away, std::fabs(spawn->mPEVVelocity.z)), 0);
}
