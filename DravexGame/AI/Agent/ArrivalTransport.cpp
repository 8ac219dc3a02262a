/*
 * Runs the vehicle that brings characters to a spawn point and takes waiting ones away.
 * UpdateVehicleTransport is a state machine: with someone to carry it starts a vehicle, moves it
 * along a straight line to the spawn point, lets passengers out, boards those waiting and sends it
 * off again. The waiting, passenger and disembarker lists each hold one reference per character,
 * and the vehicle, hook and fade are held too. Load only collects IDs, so ResolveReferences must
 * follow it; Abandon empties the transport when the spawn point goes.
 */
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "Middleware/TarnGraphics/ClumpDummies.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntVehicle.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/ShadowedModelClump.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>

// Applied only while departing from a spawn point of type 3, against the vehicle's forward
// direction.
TCVar<float> c_fHeliLeavingOffset("c_fHeliLeavingOffset", "How far offset the heli is when leaving", 3.4f);

namespace {

constexpr float kPi = 3.14159265358979f;

TVector3 Rotated(const TQuaternion& orientation, const TVector3& offset) { return orientation * offset; }

// The first vector is taken by value, so the caller's stays as it was; a scale of -1 subtracts.
TVector3 Plus(TVector3 a, const TVector3& b, float scale = 1.0f) {
    a.AddMul(b, scale);
    return a;
}

void ReleaseAll(std::vector<TEntCharacter*>& list) {
    for (TEntCharacter* character : list) character->Release();
    list.clear();
}

bool Contains(const std::vector<TEntCharacter*>& list, TEntCharacter* character) {
    return std::find(list.begin(), list.end(), character) != list.end();
}

// The entity of a saved ID when it is of the type; anything else is
// dropped rather than trusted.
template <class T>
T* ResolveTyped(uint32_t id) {
    return id ? dynamic_cast<T*>(FindEntity(id)) : nullptr;
}

// IDs of missing entities, of entities that are not characters and repeated IDs are skipped, so
// each listed character holds exactly one reference. The IDs are cleared afterwards.
void ResolveList(std::vector<uint32_t>& ids, std::vector<TEntCharacter*>& list) {
    for (uint32_t id : ids) {
        TEntCharacter* character = ResolveTyped<TEntCharacter>(id);
        if (!character || Contains(list, character)) continue;
        character->AddRef();
        list.push_back(character);
    }
    ids.clear();
}

// False without a session or for an entity without a player, so two null players never count as a
// match.
bool IsLocalPlayer(TEntity* entity) {
    return GetGameSession() && entity->GetPlayer() && entity->GetPlayer() == GetGameSession()->GetLocalPlayer();
}

} // namespace

// The region of the agency behind the agent's group. Anyone who is no agent, or whose group has no
// law agency, gives -1, which AcceptsOnList takes as having no agency vehicle.
int32_t GetAgencyVehicleKey(const TEntCharacter* character) {
    auto* agent = dynamic_cast<const TEntAgent*>(character);
    auto* agency = agent && agent->GetGroup() ? dynamic_cast<TEntLawAgency*>(agent->GetGroup()->GetAgency()) : nullptr;
    return agency ? agency->GetRegion() : -1;
}

void TArrivalTransport::SetClumpFlag(TEntity* entity, bool on) {
    if (!entity || !entity->GetClump()) return;
    if (on)
        entity->GetClump()->SetClumpFlags(TArrivalTransport::kClumpFlagAtSpawn);
    else
        entity->GetClump()->ClearClumpFlags(TArrivalTransport::kClumpFlagAtSpawn);
}

TArrivalTransport::TArrivalTransport(TEntSpawn* spawn) : mSpawn(spawn) {}

// Only gives back references and stops the sound. Setting characters down and destroying the
// vehicle is the work of Abandon, which has to run while the spawn point still exists.
TArrivalTransport::~TArrivalTransport() {
    ReleaseAll(mWaiting);
    ReleaseAll(mPassengers);
    ReleaseAll(mDisembarkers);
    if (mVehicle) mVehicle->Release();
    if (mGrapplingHook) mGrapplingHook->Release();
    if (mFade) mFade->Release();
    if (mSound) GetGameAudioSound().Stop(mSound);
}

const TEntSpawnDescription* TArrivalTransport::GetSpawnDescription() const { return mSpawn->GetSpawnDescription(); }

const TEntVehicleDescription* TArrivalTransport::GetVehicleDescription() const {
    return mVehicle ? mVehicle->GetVehicleDescription() : nullptr;
}

TVector3 TArrivalTransport::GetForward() const { return Rotated(mVehicleOrientation, TVector3(0.0f, 1.0f, 0.0f)); }

TString TArrivalTransport::SeatDummyName(int32_t number) {
    TString name;
    name.SPrintf("pos_dummy_0%d", number);
    return name;
}

// Falls back to the vehicle's position, or to the spawn point's without a vehicle. The result
// alone does not show which it was, so callers that need the dummy itself must pass found.
TVector3 TArrivalTransport::GetVehicleDummyPos(const char* name, bool* found) const {
    TVector3 position = mVehicle ? mVehicle->GetPosition() : mSpawn->GetPosition();
    int32_t index = mVehicle && mVehicle->GetClump() ? mVehicle->GetClump()->GetDummyIndex(name) : -1;
    if (index >= 0) GetDummyWorldPos(*mVehicle->GetClump(), index, position);
    if (found) *found = index >= 0;
    return position;
}

// The place in the waiting list counted from 0, or -1 when the character is not waiting.
int32_t TArrivalTransport::WaitingIndex(TEntCharacter* character) const {
    auto found = std::find(mWaiting.begin(), mWaiting.end(), character);
    return found == mWaiting.end() ? -1 : int32_t(found - mWaiting.begin());
}

// --- Positions ---

TVector3 TArrivalTransport::GetBoardingPosition() {
    const TEntVehicleDescription* description = GetVehicleDescription();
    return GetVehicleDummyPos(description ? description->mBoardPointDummyName.GetData() : "Pos_Dummy", nullptr);
}

// The disembark position is computed for each vehicle as it starts, so without a vehicle the spawn
// point itself is used.
TVector3 TArrivalTransport::GetSpawnPosition() { return mVehicle ? mDisembarkPosition : mSpawn->GetPosition(); }

TVector3 TArrivalTransport::GetVehicleSpawnPoint() {
    const TEntVehicleDescription* description = GetVehicleDescription();
    if (!mVehicle) return mSpawn->GetPosition();
    if (!description || description->mSpawnPointDummyName.IsEmpty()) return mVehicle->GetPosition();
    bool found = false;
    TVector3 position = GetVehicleDummyPos(description->mSpawnPointDummyName.GetData(), &found);
    // A dummy that lies off the grid is passed over too, because passengers are placed at this
    // point.
    return found && WorldToTile(position) ? position : mVehicle->GetPosition();
}

TQuaternion TArrivalTransport::GetPassengerOrientation() {
    TVector3 from = GetVehicleSpawnPoint();
    // Unrotated characters face along +y, while atan2 measures from +x, hence the quarter turn.
    // With the disembark position straight along +x, atan2 gives 0 and the angle becomes -90
    // degrees, which turns +y onto +x.
    float angle = std::atan2(mDisembarkPosition.y - from.y, mDisembarkPosition.x - from.x) - kPi / 2.0f;
    return TQuaternion(TVector3(0.0f, 0.0f, 1.0f), angle);
}

// This version ignores the orientation and docks at the spawn point itself; ComputePositions hangs
// all its offsets on the result.
TVector3 TArrivalTransport::GetDockTransform(const TQuaternion&) { return mSpawn->GetPosition(); }

// --- Spawn point's calls ---

bool TArrivalTransport::IsBusy() const { return !mPassengers.empty() || !mWaiting.empty() || mStatus != StatusNone; }

namespace {

// Vehicles and the items of personal vehicles are building blocks, whose
// filters say who may travel by them.
bool VehicleMatches(uint32_t descriptionID, TEntCharacter* character) {
    auto* description = dynamic_cast<TEntBuildingBlockDescription*>(GetEntityDescriptions()->Find(descriptionID));
    return description && description->MatchesFilters(character);
}

// The count is the number about to be added and listed is how many are there already. With a
// capacity of 6, four listed and two more fit, five listed and two more do not; -1 means no limit.
bool AcceptsOnList(const TEntSpawnDescription* spawn, TEntCharacter* character, int32_t count, size_t listed) {
    for (uint32_t id : spawn->mVehicleDescriptionIDs)
        if (VehicleMatches(id, character) &&
            (spawn->mVehicleCapacity == -1 || spawn->mVehicleCapacity >= count + int32_t(listed)))
            return true;
    // An agent of a law agency may come by the agency's own vehicle.
    int32_t key = GetAgencyVehicleKey(character);
    return key != -1 && VehicleMatches(spawn->GetVehicleDescriptionID(key), character);
}

} // namespace

// Arrivals are counted against the passengers, while HasRoomFor counts leavers against the waiting
// list. Without a character only the spawn point's own switch is tested.
bool TArrivalTransport::CanAcceptArrival(TEntCharacter* character, int32_t count) const {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    if (!spawn || !spawn->mAcceptsArrivals) return false;
    return !character || AcceptsOnList(spawn, character, count, mPassengers.size());
}

bool TArrivalTransport::HasRoomFor(TEntCharacter* character, int32_t count) const {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    if (!spawn || !spawn->mAcceptsEscapees) return false;
    return !character || AcceptsOnList(spawn, character, count, mWaiting.size());
}

void TArrivalTransport::AddWaitingCharacter(TEntCharacter* character) {
    // The tag is reset before the duplicate check, so adding a character again still clears its
    // tag.
    character->SetTag(0);
    if (Contains(mWaiting, character)) return;
    character->AddRef();
    mWaiting.push_back(character);
}

void TArrivalTransport::RemoveWaitingCharacter(TEntCharacter* character) {
    auto found = std::find(mWaiting.begin(), mWaiting.end(), character);
    if (found == mWaiting.end()) return;
    // The list's reference goes last and may be the final one; a caller that goes on using the
    // character must hold its own.
    mWaiting.erase(found);
    character->Release();
}

void TArrivalTransport::AddPassenger(TEntCharacter* character) {
    if (Contains(mPassengers, character)) return;
    character->AddRef();
    mPassengers.push_back(character);
    // A passenger is out of the game and the world until LetNextPassengerOut or SeatPassenger puts
    // it back into the world. ReleaseArrival then queues the action that changes its status.
    if (character->IsInGame()) character->MarkRemovedFromGame();
    character->RemoveFromWorld();
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    if (spawn && !spawn->mPassengerAnimationNamePrefix.IsEmpty()) {
        TString name;
        // The size already includes this passenger, so numbering starts at 1 and agrees with the
        // seat numbers PlaceVehicle uses.
        name.SPrintf("%s%d", spawn->mPassengerAnimationNamePrefix.GetData(), int(mPassengers.size()));
        character->PlayAnimation(TResource::StrToID(name.GetData()), 2);
    }
}

// --- The vehicle cycle ---

void TArrivalTransport::UpdateVehicleTransport(float dt) {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    const TEntVehicleDescription* vehicle = GetVehicleDescription();
    float speed = vehicle ? vehicle->mVehicleMovementSpeed : 0.0f;
    switch (mStatus) {
    case StatusNone:
        // A spawn point without vehicle descriptions stays idle here; StartVehicle also relies on
        // the description list not being empty.
        if ((!mPassengers.empty() || !mWaiting.empty()) && spawn && !spawn->mVehicleDescriptionIDs.empty())
            StartVehicle();
        break;
    case StatusApproaching:
        mTravelled += dt * speed;
        if (mTravelled >= mLineLength) {
            // The overshoot is cut off so that the vehicle stops exactly at the approach position.
            mTravelled = mLineLength;
            SetVehicleStatus(StatusArriving);
        }
        break;
    case StatusArriving:
        // A vehicle that is missing or has no clump has no animation to wait for and moves
        // straight on, so the cycle cannot hang here.
        if (!mVehicle || !mVehicle->GetClump() || mVehicle->AreAllAnimationsFinished()) SetVehicleStatus(StatusAtSpawn);
        break;
    case StatusLeaving:
        if (!mVehicle || !mVehicle->GetClump() || !vehicle ||
            mVehicle->IsAnimationFinished(vehicle->GetStatusAnimation(StatusLeaving))) {
            // The vehicle flies out along the line it came in on, so it is turned by half a circle
            // to face its way. Types 1 and 4 keep their orientation.
            if (spawn && spawn->mSpawnType != 1 && spawn->mSpawnType != 4)
                mVehicleOrientation = mVehicleOrientation * TQuaternion(TVector3(0.0f, 0.0f, 1.0f), kPi);
            SetVehicleStatus(StatusDeparting);
        }
        break;
    case StatusDeparting:
        if (spawn && spawn->mSpawnType == 1) {
            SetVehicleStatus(StatusVanishing);
            break;
        }
        // The distance runs back from the line's length to 0, which carries the vehicle from the
        // approach position to the off-map position.
        mTravelled -= dt * speed;
        if (mTravelled <= 0.0f) FinishVehicle();
        break;
    case StatusAtSpawn:
        // Passengers come out first, then waiting characters board, then the disembarkers must
        // finish; only when all three lists are empty does the leave timer run.
        if (mPassengers.empty()) {
            if (!mWaiting.empty()) {
                BoardWaitingCharacters();
                // Restarts the wait once the last one has boarded, so the vehicle does not leave
                // at once.
                if (mWaiting.empty() && spawn) mDisembarkTimer = spawn->mVehicleLeaveDelay;
            } else if (mDisembarkers.empty()) {
                mDisembarkTimer -= dt;
                if (mDisembarkTimer <= 0.0f) SetVehicleStatus(StatusLeaving);
            }
        } else {
            LetNextPassengerOut(dt);
        }
        // Called on every update at the spawn point, also while passengers are still coming out,
        // so early ones are let go without waiting for the rest.
        FinishDisembarkers();
        break;
    case StatusVanishing:
        if (!mVehicle || !mVehicle->IsActive()) FinishVehicle();
        break;
    default: break;
    }
    // FinishVehicle may have cleared the vehicle in the switch above, and a vanishing one is left
    // where it stands for its fade.
    if (!mVehicle || !mVehicle->IsActive() || mStatus == StatusVanishing) return;
    // The share of the line covered: 20 of 50 units gives 0.4, two fifths of the way from the
    // off-map to the approach position. A line of length 0 gives 0 instead of a division by zero.
    float t = mLineLength == 0.0f ? 0.0f : mTravelled / mLineLength;
    FollowSound();
    // At the end of the line the approach position is used as it is, which avoids rounding in the
    // interpolation.
    TVector3 position = mApproachPosition;
    if (t < 1e-15f)
        position = mOffMapPosition;
    else if (t <= 0.999999999999999)
        position = Plus(mOffMapPosition, Plus(mApproachPosition, mOffMapPosition, -1.0f), t);
    if (mStatus == StatusDeparting && spawn && spawn->mSpawnType == 3)
        position.AddMul(GetForward(), -float(c_fHeliLeavingOffset));
    mVehicle->SetPosOrient(position, mVehicleOrientation);
    PlaceVehicle();
}

void TArrivalTransport::SetVehicleStatus(int32_t status) {
    // The status is stored even without a vehicle, so the cycle can go on when the vehicle was
    // lost.
    mStatus = status;
    const TEntVehicleDescription* description = GetVehicleDescription();
    if (!mVehicle || !description) return;
    uint32_t animation = description->GetStatusAnimation(status);
    if (mVehicle->GetClump() && !(mVehicle->GetFlags() & TEntity::FlagSubclass)) {
        // Old animations are stopped first. Without one for the new status nothing is left
        // running, and a wait for all animations to finish ends at the next update.
        mVehicle->StopAllAnimations();
        if (animation)
            mVehicle->PlayAnimation(animation, status == StatusArriving || status == StatusLeaving ? 2u : 0u);
    }
    // The old sound is faded out before mSound is overwritten, since its handle is lost after
    // that.
    FadeOutSound();
    if (uint32_t sound = description->GetStatusSound(status))
        mSound = GetGameAudioSound().Play(sound, mVehicle->GetPosition(), 1.0f, 0.0f);
    if (status == StatusVanishing) {
        CreateEntityFadeEffect(mVehicle, 0.0f, 3.0f, false, true);
        return;
    }
    // The flag covers a range of statuses, so it depends on the order of the enum values between
    // StatusArriving and StatusAtSpawn.
    SetClumpFlag(mVehicle, status >= StatusArriving && status <= StatusAtSpawn);
}

void TArrivalTransport::FadeOutSound() {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    // Once the fade has started the transport forgets the sound, so it no longer follows the
    // vehicle and the destructor does not stop it.
    if (mSound) GetGameAudioSound().StartFadeOut(mSound, spawn ? spawn->mSoundFadeTime : 0.0f, 0.0f, true);
    mSound = 0;
}

void TArrivalTransport::FollowSound() {
    if (!mSound) return;
    TGameAudioSound& sound = GetGameAudioSound();
    // A sound that has ended by itself is forgotten, so the handle is not used again.
    if (!sound.IsStillPlaying(mSound))
        mSound = 0;
    else
        sound.UpdatePos(mSound, mVehicle->GetPosition());
}

// Needs at least one passenger or waiting character, whose filters decide which vehicles are
// candidates. The order matters: the vehicle must exist before ComputePositions reads its
// description, and the positions before the line is laid.
void TArrivalTransport::StartVehicle() {
    if (mVehicle) return;
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    // The first passenger decides, or the first waiting character when nobody is arriving.
    TEntCharacter* reference = !mPassengers.empty() ? mPassengers.front() : mWaiting.front();
    std::vector<uint32_t> candidates;
    for (uint32_t id : spawn->mVehicleDescriptionIDs)
        if (VehicleMatches(id, reference)) candidates.push_back(id);
    uint32_t random = GetGameRandom().iRand32();
    // When no vehicle suits the character the first of the list is taken. Otherwise the low 16
    // bits of the random number are scaled to an index: with 3 candidates, 40000 gives 120000 /
    // 65536, rounded down to 1, so the index stays below the count.
    uint32_t chosen = candidates.empty()
                          ? spawn->mVehicleDescriptionIDs.front()
                          : candidates[size_t((uint64_t(candidates.size()) * (random % 65536u)) / 65536u)];
    mVehicle =
        dynamic_cast<TEntVehicle*>(CreateEntity(chosen, mSpawn->GetPosition(), kIdentityOrientation, NewEntityID()));
    if (!mVehicle) return;
    // The transport keeps this reference until FinishVehicle or the destructor gives it back.
    mVehicle->AddRef();
    // The vehicle draws through a shadowed clump, which the model then fills.
    auto* clump = new TShadowedModelClump(mVehicle);
    mVehicle->SetClump(clump);
    mVehicle->AddToGame(mSpawn->GetPlayer());
    // Brings the random number into the range from 0 to 1. With angles from 10 to 50 and a
    // fraction of 0.25 the approach angle is 20.
    float fraction = float(double(GetGameRandom().iRand32()) * (1.0 / 4294967296.0));
    ComputePositions(spawn->mMinApproachVectorAngle +
                     fraction * (spawn->mMaxApproachVectorAngle - spawn->mMinApproachVectorAngle));
    // Its shadow stays on the ground it lands on, wherever it flies.
    clump->SetFixedShadowHeight(mDisembarkPosition.z);
    clump->SetOverrideValue(-5000.0f);
    for (uint32_t mesh : GetVehicleDescription()->mShadowIgnoreTextures) clump->AddExcludedMesh(mesh);
    clump->BindMeshTextures();
    // The line starts the given distance behind the approach position, seen along the vehicle's
    // forward direction. With a start distance of 40 and a speed of 8 the approach takes 5 units
    // of time.
    mOffMapPosition = Plus(mApproachPosition, GetForward(), -GetVehicleDescription()->mStartDistance);
    mLineLength = TVector3::GetDist(mApproachPosition, mOffMapPosition);
    mVehicle->SetPosOrient(mOffMapPosition, mVehicleOrientation);
    SetVehicleStatus(StatusApproaching);
    mTravelled = 0.0f;
}

void TArrivalTransport::ComputePositions(float angle) {
    // The orientation comes first because the dock and all three offsets are turned by it. With an
    // unrotated spawn point and an angle of 90 degrees, an offset of 5 along y ends up 5 along -x.
    mVehicleOrientation = mSpawn->GetOrientation() * TQuaternion(TVector3(0.0f, 0.0f, 1.0f), angle);
    TVector3 dock = GetDockTransform(mVehicleOrientation);
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    const TEntVehicleDescription* vehicle = GetVehicleDescription();
    mApproachPosition = Plus(dock, Rotated(mVehicleOrientation, vehicle->mVehicleApproachPositionOffset));
    mDisembarkPosition = Plus(dock, Rotated(mVehicleOrientation, spawn->mDisembarkPositionOffset));
    mMoveAfterDisembarkPosition = Plus(dock, Rotated(mVehicleOrientation, spawn->mMoveAfterDisembarkPositionOffset));
}

// Ends the cycle from any status, also without a vehicle. The vehicle may already have been
// destroyed by its fade, hence the test; the reference is released either way.
void TArrivalTransport::FinishVehicle() {
    if (mVehicle) {
        if (!mVehicle->IsDestroyed()) mVehicle->Destroy();
        mVehicle->Release();
        mVehicle = nullptr;
    }
    FadeOutSound();
    mTravelled = 0.0f;
    mStatus = StatusNone;
    CancelFade();
}

void TArrivalTransport::PlaceVehicle() {
    const TEntVehicleDescription* description = GetVehicleDescription();
    if (description && description->mVisiblePassengers)
        for (size_t i = 0; i < mPassengers.size(); ++i) SeatPassenger(mPassengers[i], int32_t(i + 1));
    TEntityElementClump* clump = mVehicle->GetClump();
    // A finished fade is let go before the visibility is compared, so its reference is not kept
    // and the override value returns to 0.
    if (mFade && mFade->IsFinished()) {
        mFade->Release();
        mFade = nullptr;
        if (clump) clump->SetOverrideValue(0.0f);
    }
    bool visible = IsVehicleVisible();
    // A new fade starts only when the visibility changes; otherwise each update would start it
    // again.
    if (visible == mVisible) return;
    // A running fade in the other direction is ended first, so the vehicle has one such fade at a
    // time.
    CancelFade();
    mFade = CreateEntityFadeEffect(mVehicle, 0.0f, 1.0f, visible, false);
    if (mFade) mFade->AddRef();
    if (clump) clump->SetOverrideValue(-1500.0f);
    mVisible = visible;
}

bool TArrivalTransport::IsVehicleVisible() const {
    // A vehicle that may pass under the base hides while the cut-aways show
    // the interior, unless it is over open ground outside.
    const TEntVehicleDescription* description = GetVehicleDescription();
    bool travelling = mStatus == StatusApproaching || mStatus == StatusDeparting;
    if (!travelling || !description || !description->mHideDuringInterior || AreCutawaysOff()) return true;
    TGridTile* tile = WorldToTile(mVehicle->GetPosition());
    // A position off the grid has no tile and counts as open ground.
    return !tile || (tile->mFlags & TileFlagOutdoor) != 0;
}

void TArrivalTransport::CancelFade() {
    if (!mFade) return;
    // The effect is told to finish before the reference goes, because something else may still be
    // holding and running it.
    mFade->SetFinished();
    mFade->Release();
    mFade = nullptr;
}

void TArrivalTransport::SeatPassenger(TEntCharacter* passenger, int32_t number) {
    const TEntVehicleDescription* description = GetVehicleDescription();
    // Passengers that are not shown are still moved to the vehicle's spawn point, so
    // LetNextPassengerOut can put them into the world there.
    if (!description || !description->mVisiblePassengers) {
        passenger->SetPosOrient(GetVehicleSpawnPoint(), GetPassengerOrientation());
        return;
    }
    bool found = false;
    TVector3 seat = GetVehicleDummyPos(SeatDummyName(number).GetData(), &found);
    // A passenger without a seat dummy, or whose seat is off the grid, is kept out of the world
    // until a later call finds a place for it.
    if (!found || !WorldToTile(seat)) {
        passenger->RemoveFromWorld();
        return;
    }
    TVector3 normal(0.0f, 1.0f, 0.0f);
    int32_t index = mVehicle->GetClump()->GetDummyIndex(SeatDummyName(number).GetData());
    GetDummyWorldNormal(*mVehicle->GetClump(), index, normal);
    // The seat dummy's normal gives the facing, with the same quarter turn as in
    // GetPassengerOrientation.
    passenger->SetPosOrient(seat, TQuaternion(TVector3(0.0f, 0.0f, 1.0f), std::atan2(normal.y, normal.x) - kPi / 2));
    passenger->AddToWorld();
}

// Lets out one passenger each time the timer runs down, the last in the list first, so the seat
// numbers of the others do not change.
void TArrivalTransport::LetNextPassengerOut(float dt) {
    mDisembarkTimer -= dt;
    if (mDisembarkTimer > 0.0f) return;
    TEntCharacter* passenger = mPassengers.back();
    int32_t number = int32_t(mPassengers.size());
    SeatPassenger(passenger, number);
    passenger->AddToWorld();
    // The reference moves with the character from one list to the other, so none is taken or
    // released here.
    mPassengers.pop_back();
    mDisembarkers.push_back(passenger);
    StartDisembarkAction(passenger);
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    // Between passengers the shorter step is the disembark delay; after the last one the timer is
    // set to the leave delay instead.
    mDisembarkTimer = mPassengers.empty() ? spawn->mVehicleLeaveDelay : spawn->mDisembarkDelay;
}

void TArrivalTransport::StartDisembarkAction(TEntCharacter* character) {
    const TEntSpawnDescription* spawn = GetSpawnDescription();
    if (spawn && !spawn->mDisembarkAnimationNamePrefix.IsEmpty()) {
        TString name;
        // The passenger has already left the list, so 1 is added to get its seat number back: the
        // third of three leaves 2 behind and plays the animation numbered 3.
        name.SPrintf("%s%d", spawn->mDisembarkAnimationNamePrefix.GetData(), int(mPassengers.size()) + 1);
        uint32_t animation = TResource::StrToID(name.GetData());
        if (character->HasAnimation(animation)) {
            character->QueueAction(new TCEntityActionAnim(animation, 224, 0, mDisembarkPosition.z), 0);
            return;
        }
    }
    // Without a prefix, or when the character lacks the animation, it walks to the disembark
    // position instead.
    character->QueueAction(new TCEntityActionMoveToScriptedWaypoint(mDisembarkPosition), 1);
}

// Having no actions left means the animation or walk queued by StartDisembarkAction is over.
bool TArrivalTransport::IsDisembarkDone(TEntCharacter* character, int32_t) { return !character->HasActions(); }

// Sends the character to a free spot in the area where it stands and queues the status change
// behind that. If there is no area, free tile or quad, only the status change is queued.
void TArrivalTransport::ReleaseArrival(TEntCharacter* character) {
    TGridTile* tile = WorldToTile(character->GetPosition());
    TGridTile* free = tile && tile->mArea ? tile->mArea->PickFreeTile(1) : nullptr;
    TVector3 quad;
    if (free && character->ReserveQuadInTile(free, quad))
        character->QueueAction(new TCEntityActionMoveTo(quad, 0.0f), 0);
    character->QueueAction(new TCEntityActionChangeMetaStatus(true, true), 2);
}

void TArrivalTransport::FinishDisembarkers() {
    for (size_t i = 0; i < mDisembarkers.size();) {
        TEntCharacter* character = mDisembarkers[i];
        // Keeps waiting only for an active character that is not yet in the game and still has
        // actions. One that became inactive or entered the game another way is let go, so it
        // cannot hold the vehicle back.
        if (character->IsActive() && !character->IsInGame() && !IsDisembarkDone(character, int32_t(i))) {
            ++i;
            continue;
        }
        if (auto* minion = dynamic_cast<TEntMinion*>(character)) minion->SetOrderLocked(false);
        ReleaseArrival(character);
        // The index is not advanced after an erase, since the next character has moved into this
        // place. The release comes last, when the character is no longer needed.
        mDisembarkers.erase(mDisembarkers.begin() + long(i));
        SetClumpFlag(character, false);
        character->Release();
    }
}

void TArrivalTransport::BoardWaitingCharacters() {
    TVector3 boarding = GetBoardingPosition();
    TVector3 gathering = mSpawn->HasLinkedDepot() ? mSpawn->GetLinkedDepotPoint() : GetSpawnPosition();
    // The loop runs over a copy because both boarding and giving up take characters out of
    // mWaiting.
    std::vector<TEntCharacter*> waiting = mWaiting;
    for (TEntCharacter* character : waiting) {
        // One that is no longer free to travel loses its place, and its reference, and is not
        // touched again.
        if (!character->IsFree()) {
            RemoveWaitingCharacter(character);
            continue;
        }
        // Someone within 1 unit of the boarding point leaves only once it has stopped moving.
        if (TVector3::GetDist2d(character->GetPosition(), boarding) <= 1.0f && !character->IsMovingDirectly()) {
            RemoveCharacterFromIsland(character);
            continue;
        }
        // Minions of a mission order are handed over already out of the
        // game at the gathering point: they board as walkers do.
        if (!character->HasActions() && TVector3::GetDist2d(character->GetPosition(), gathering) <= 0.01f) {
            character->ClearActions(0);
            // The character leaves the game before the walk to the vehicle starts; a minion's
            // orders are locked so that nothing else calls it away.
            character->MarkRemovedFromGame();
            PostGameEvent(TGameEvent(EVENT_CHARACTER_ABOUT_TO_LEAVE_ISLAND, character, nullptr));
            if (auto* minion = dynamic_cast<TEntMinion*>(character)) minion->SetOrderLocked(true);
            if (dynamic_cast<TEntAgent*>(character)) AddWaitingCharacter(character);
            StartBoarding(character);
        }
    }
}

void TArrivalTransport::RemoveCharacterFromIsland(TEntCharacter* character) {
    // Taking it off the waiting list may drop the last reference, so one is held here until the
    // end; both ways out must release it.
    character->AddRef();
    RemoveWaitingCharacter(character);
    PostGameEvent(TGameEvent(EVENT_CHARACTER_LEAVING_ISLAND, character, nullptr));
    auto* agent = dynamic_cast<TEntAgent*>(character);
    // The local player's minions and other non-agents live on off the map: they are taken out of
    // the game and the world but not destroyed.
    if (IsLocalPlayer(character) && !agent) {
        character->SetPosOrient(TVector3(0.0f, 0.0f, 0.0f), character->GetOrientation());
        character->StopMoving();
        character->ClearActions(0);
        if (character->IsInGame()) character->MarkRemovedFromGame();
        character->RemoveFromWorld();
        character->Release();
        return;
    }
    // A copy, so items that leave the inventory while being destroyed do not disturb the loops.
    std::vector<TEntItem*> items = character->GetInventory();
    if (!IsLocalPlayer(character)) {
        // Carried agents and the character itself leave their groups before
        // anything is destroyed, so no group keeps a member that is gone.
        for (TEntItem* item : items)
            if (auto* carried = dynamic_cast<TEntAgent*>(item)) carried->LeaveGroup();
        if (agent) agent->LeaveGroup();
    }
    for (TEntItem* item : items) {
        if (IsLocalPlayer(character) && agent) {
            if (auto* bag = dynamic_cast<TEntSwagBag*>(item)) {
                std::vector<TEntityDescription*> contents;
                bag->AppendContents(contents);
                // The bag itself is not reported as stolen, only each thing in it.
                for (TEntityDescription* stolen : contents)
                    PostGameEvent(TGameEvent(EVENT_OBJECT_STOLEN, stolen, character->GetDescription()));
            } else if (!item->IsKindOf(ET_Weapon) && !item->IsKindOf(ET_Character)) { // a comrade is no loot
                PostGameEvent(TGameEvent(EVENT_OBJECT_STOLEN, item->GetDescription(), character->GetDescription()));
            }
        }
        // The items of the local player's agent are not destroyed here.
        if (!IsLocalPlayer(character) && !item->IsDestroyed()) item->Destroy();
    }
    // The local player's agent stays in its group until the stolen items have been reported, but
    // still leaves it before it is destroyed.
    if (agent && IsLocalPlayer(character)) agent->LeaveGroup();
    if (!character->IsDestroyed()) character->Destroy();
    character->Release();
}

// --- The spawn point going ---

namespace {

// Minions of the local player wait at a spawn point only to leave for the
// world map.
bool LeavesForWorldMap(TEntCharacter* character) {
    return IsLocalPlayer(character) && dynamic_cast<TEntMinion*>(character) != nullptr;
}

constexpr int kStepOffRadius = 3;

// A free tile at the position, or the nearest one within a few tiles.
TGridTile* FreeTileAt(const TVector3& position) {
    TGridTile* tile = WorldToTile(position);
    if (tile && !tile->IsSolid()) return tile;
    return GetWorldGrid().FindNearestFreeTile(position, position, kStepOffRadius);
}

} // namespace

void TArrivalTransport::StepOff(TEntCharacter* character, const TVector3& position) {
    if (character->IsDestroyed()) return;
    TGridTile* tile = FreeTileAt(position);
    // Tries the wanted position, then the spawn point; if neither has a free tile near, the
    // character ends up at the spawn point's own position.
    if (!tile) tile = FreeTileAt(mSpawn->GetPosition());
    TVector3 at = tile ? tile->mCentre : mSpawn->GetPosition();
    character->ClearActions(0);
    character->StopMoving();
    // Standing where it already is (a leaver at the depot's point) it keeps
    // its place; anyone else is set down on the tile found.
    if (!tile || WorldToTile(character->GetPosition()) != tile)
        character->SetPosOrient(at, character->GetOrientation());
    SetClumpFlag(character, false);
    character->AddToWorld();
    // Orders are unlocked last, when the character stands in the world and is back in the game.
    if (!character->IsInGame()) character->MarkAddedToGame();
    if (auto* minion = dynamic_cast<TEntMinion*>(character)) minion->SetOrderLocked(false);
}

void TArrivalTransport::Abandon() {
    std::vector<TEntCharacter*> waiting;
    // Each list is swapped out before its characters are handled, so code reached from StepOff
    // finds it empty and nothing is released twice.
    waiting.swap(mWaiting);
    for (TEntCharacter* character : waiting) {
        // One still walking to the point is in the game: its escape ends with
        // the spawn point and looks for another way.
        if (!character->IsInGame() && !LeavesForWorldMap(character)) StepOff(character, character->GetPosition());
        character->Release();
    }
    // Read before FinishVehicle destroys the vehicle; passengers are set down where it was, even
    // in mid-approach.
    TVector3 vehicleAt = mVehicle ? mVehicle->GetPosition() : mSpawn->GetPosition();
    std::vector<TEntCharacter*> passengers;
    passengers.swap(mPassengers);
    for (TEntCharacter* character : passengers) {
        StepOff(character, vehicleAt);
        character->Release();
    }
    std::vector<TEntCharacter*> disembarkers;
    disembarkers.swap(mDisembarkers);
    for (TEntCharacter* character : disembarkers) {
        StepOff(character, character->GetPosition());
        character->Release();
    }
    FinishVehicle();
    if (TEntity* hook = mGrapplingHook) {
        // The member is cleared first, so the transport no longer points at the hook while it is
        // being destroyed.
        mGrapplingHook = nullptr;
        if (!hook->IsDestroyed()) hook->Destroy();
        hook->Release();
    }
}

// --- Record ---

namespace {

// The place of a word in this list is its case number in Load, so inserting or reordering words
// means renumbering the cases. The last entry ends the record and must stay last.
const char* const kRecordKeys[] = {"GrapplingHook",
                                   "Escapee",
                                   "Arrival",
                                   "Disembarker",
                                   "VehicleEntity",
                                   "VehicleStatus",
                                   "VehiclePosition",
                                   "VehicleTransitionDistance",
                                   "DisembarkTimer",
                                   "DisembarkPosition",
                                   "ApproachPosition",
                                   "OffMapPosition",
                                   "MoveAfterDisembarkPosition",
                                   "VehicleOrientation",
                                   "AgentGroup",
                                   "StoredCharacter",
                                   "IsGhost",
                                   "-----"};
constexpr int kRecordKeyCount = sizeof(kRecordKeys) / sizeof(kRecordKeys[0]);

void WriteIDs(TAsciiOutFilter& out, const char* key, const std::vector<TEntCharacter*>& list) {
    for (TEntCharacter* character : list) character->WriteIDKey(out, key);
}

} // namespace

TError TArrivalTransport::Load(TAsciiInFilter& filter) {
    for (;;) {
        int key = MatchKeywordArray(kRecordKeys, &filter, kRecordKeyCount);
        if (key < 0 || key == kRecordKeyCount - 1) break;
        switch (key) {
        // Entities are kept as IDs here and looked up in ResolveReferences, because they may not
        // exist yet while the record is read.
        case 0: mGrapplingHookID = ReadRecordUnsigned(); break;
        case 1: mWaitingIDs.push_back(ReadRecordUnsigned()); break;
        case 2: mPassengerIDs.push_back(ReadRecordUnsigned()); break;
        case 3: mDisembarkerIDs.push_back(ReadRecordUnsigned()); break;
        case 4: mVehicleID = ReadRecordUnsigned(); break;
        case 5: ReadKeywordInteger(mStatus); break;
        // Despite its key this is the distance along the line, not a point; the line's length
        // follows under "VehicleTransitionDistance".
        case 6: ReadKeywordFloat(mTravelled); break;
        case 7: ReadKeywordFloat(mLineLength); break;
        case 8: ReadKeywordFloat(mDisembarkTimer); break;
        case 9: ReadKeywordVector(&mDisembarkPosition); break;
        case 10: ReadKeywordVector(&mApproachPosition); break;
        case 11: ReadKeywordVector(&mOffMapPosition); break;
        case 12: ReadKeywordVector(&mMoveAfterDisembarkPosition); break;
        case 13: ReadRecordQuaternion(mVehicleOrientation); break;
        // The words after "VehicleOrientation" are known, so they do not end the loop, but nothing
        // is stored for them.
        default: break;
        }
    }
    // A status outside the range would match no case in UpdateVehicleTransport and keep IsBusy
    // true for good.
    if (mStatus < StatusNone || mStatus > StatusVanishing) {
        ReportKeywordError("VehicleStatus %d is not a transport status", mStatus);
        mStatus = StatusNone;
    }
    return 0;
}

TError TArrivalTransport::Save(TAsciiOutFilter& out) {
    if (mGrapplingHook) mGrapplingHook->WriteIDKey(out, "GrapplingHook");
    if (mVehicle) mVehicle->WriteIDKey(out, "VehicleEntity");
    WriteIDs(out, "Escapee", mWaiting);
    WriteIDs(out, "Arrival", mPassengers);
    WriteIDs(out, "Disembarker", mDisembarkers);
    // Floats are written exactly, so a vehicle in mid-approach goes on from the same place after
    // loading.
    out.SPrintf("VehicleStatus=%d\nVehiclePosition=%s\nVehicleTransitionDistance=%s\n", mStatus,
                ExactFloatText(mTravelled).text, ExactFloatText(mLineLength).text);
    WriteRecordVector(out, "DisembarkPosition", mDisembarkPosition);
    WriteRecordVector(out, "ApproachPosition", mApproachPosition);
    // The orientation is written with w first, then x, y and z.
    out.SPrintf("VehicleOrientation=%s,%s,%s,%s\n", ExactFloatText(mVehicleOrientation.w).text,
                ExactFloatText(mVehicleOrientation.x).text, ExactFloatText(mVehicleOrientation.y).text,
                ExactFloatText(mVehicleOrientation.z).text);
    WriteRecordVector(out, "OffMapPosition", mOffMapPosition);
    WriteRecordVector(out, "MoveAfterDisembarkPosition", mMoveAfterDisembarkPosition);
    out.SPrintf("DisembarkTimer=%s\n-----\n", ExactFloatText(mDisembarkTimer).text);
    return 0;
}

// To be called once the saved entities exist. A vehicle or hook already held is kept, and the IDs
// are zeroed so that a second call changes nothing.
void TArrivalTransport::ResolveReferences() {
    ResolveList(mWaitingIDs, mWaiting);
    ResolveList(mPassengerIDs, mPassengers);
    ResolveList(mDisembarkerIDs, mDisembarkers);
    if (mVehicleID && !mVehicle) {
        mVehicle = ResolveTyped<TEntVehicle>(mVehicleID);
        if (mVehicle) mVehicle->AddRef();
    }
    mVehicleID = 0;
    if (mGrapplingHookID && !mGrapplingHook) {
        mGrapplingHook = FindEntity(mGrapplingHookID);
        if (mGrapplingHook) {
            mGrapplingHook->AddRef();
            // A hook held by the transport is kept out of the game.
            if (mGrapplingHook->IsInGame()) mGrapplingHook->MarkRemovedFromGame();
        }
    }
    mGrapplingHookID = 0;
    // Status 4 is cleared here, although setting the status marks it.
    SetClumpFlag(mVehicle, mStatus == StatusArriving || mStatus == StatusLeaving || mStatus == StatusAtSpawn);
}
