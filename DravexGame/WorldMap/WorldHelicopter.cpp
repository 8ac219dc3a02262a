/*
 * Flies a route kept in two containers: the stops, with the minions to drop at each, and the
 * returners on their way back. Process moves the aircraft a step each frame and, on reaching the
 * target, has NextLeg deal with the region reached and choose the next one. A minion's reference
 * is taken when it boards or is loaded, moves with it between the containers, and is given up at a
 * drop or in ReleaseAboard. Loading takes two passes: Load gathers entity IDs, and PostLoad turns
 * them into pointers.
 */
#include "DravexGame/WorldMap/WorldHelicopter.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/TableWorld.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

// Stops farther than this (squared) from the helicopter are never chosen.
constexpr float kFarthestStopSq = 100000000.0f;

uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

uint32_t ReadEntityIDValue() {
    int32_t id = 0;
    return ReadKeywordInteger(id) ? uint32_t(id) : 0u;
}

} // namespace

// Reads both keys, so a null region must not enter the map; the functions that add stops check for
// it. Two regions with the same ID would share one stop.
bool TRegionByEntityID::operator()(const TEntWorldRegion* a, const TEntWorldRegion* b) const {
    return a->GetEntityID() < b->GetEntityID();
}

// --- Description ---

TError TEntWorldHelicopterDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntityDescription::ReadAscii(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "Speed");
        if (key < 0) break;
        if (key == 1) ReadKeywordFloat(mSpeed);
    }
    // A description without a Speed line also ends up here, because the field starts at 0.
    if (mSpeed <= 0.0f) {
        // A helicopter that never moves would hold its minions for ever.
        ReportKeywordError("Speed must be above 0; %g used", double(kDefaultSpeed));
        mSpeed = kDefaultSpeed;
    }
    return result;
}

// --- Life ---

TEntWorldHelicopter::~TEntWorldHelicopter() {
    if (mClump) TakeFromTableWorld(mClump);
    ReleaseAboard();
}

// Emptying the containers along with the references makes a repeated call harmless, which matters
// because Destroy and the destructor both use it.
void TEntWorldHelicopter::ReleaseAboard() {
    for (auto& [region, minions] : mStops)
        for (TEntCharacter* minion : minions) minion->Release();
    mStops.clear();
    for (TEntCharacter* minion : mReturners) minion->Release();
    mReturners.clear();
}

void TEntWorldHelicopter::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    LinkProcessList(this);
}

void TEntWorldHelicopter::Destroy() {
    // The guard keeps a second call from handing over the returners or unlinking again.
    if (!IsDestroyed()) {
        // The hand-over comes before ReleaseAboard, while the helicopter's references still keep
        // the minions alive.
        if (TEntWorldDominationManager* manager = FindWorldDominationManager())
            for (TEntCharacter* minion : mReturners) manager->AddWaitingToBeReturned(minion);
        ReleaseAboard();
        UnlinkProcessList(this);
    }
    TEntity::Destroy();
}

float TEntWorldHelicopter::GetSpeed() const {
    auto* description = dynamic_cast<const TEntWorldHelicopterDescription*>(GetDescription());
    return description ? description->mSpeed : TEntWorldHelicopterDescription::kDefaultSpeed;
}

void TEntWorldHelicopter::AddPassenger(TEntCharacter* minion, TEntWorldRegion* region) {
    if (!minion || !region) return;
    minion->AddRef();
    mStops[region].push_back(minion);
}

void TEntWorldHelicopter::AddPickup(TEntWorldRegion* region) {
    // Indexing makes an empty stop or leaves the passengers of an existing one untouched. An empty
    // stop is still visited, because NextLeg looks at the regions and not at the number of
    // minions.
    if (region) mStops[region];
}

// --- On the table ---

bool TEntWorldHelicopter::IsOnTable() const { return mClump && mClump->GetRayWorld(); }

void TEntWorldHelicopter::AddToWorld() {
    if (!mClump || IsOnTable() || !GetWorldMapTableScene()) return;
    AddToTableWorld(mClump);
    UpdateLighting();
    TracewellDebugPrintf("World map: helicopter %u flies on the table\n", GetEntityID());
}

void TEntWorldHelicopter::RemoveFromWorld() {
    if (mClump) TakeFromTableWorld(mClump);
}

// --- Flying ---

void TEntWorldHelicopter::Process() {
    // A table built after the launch takes the model in now.
    if (mClump && !IsOnTable()) AddToWorld();
    // Until the first plan is made the target is the origin, so without this call the helicopter
    // would set off towards it.
    if (!mStarted) NextLeg();
    // No destination means it is on the way out. It keeps asking for work on every frame, so a new
    // stop turns it round in mid-flight.
    if (!mDestination) {
        if (TEntWorldDominationManager* manager = FindWorldDominationManager()) manager->CollectReturnRequests(this);
        RedirectReturners();
        if (!mStops.empty()) NextLeg();
    }
    TVector3 d;
    d.SetSub(mTarget, GetPosition());
    float step = GetSpeed() * GetGameTimer().GetFrameStepSeconds();
    float length = d.GetLen();
    // At speed 50 and a frame of 0.02 seconds the step is 1 unit; with 10 units left, a tenth of
    // the offset is added. A remaining distance no longer than the step skips this branch, which
    // prevents overshooting and a division by zero.
    if (length > step) {
        float s = step / length;
        SetPosition(TVector3(GetPosition().x + d.x * s, GetPosition().y + d.y * s, GetPosition().z + d.z * s));
        UpdateTransform();
        return;
    }
    SetPosition(mTarget);
    UpdateTransform();
    if (mDestination || !mStops.empty())
        NextLeg();
    else
        Destroy(); // last: it may take the helicopter with it
}

// The order matters: the arrival needs mDestination to name the region just reached, and returners
// collected or refused there must be redirected before the nearest stop is chosen. Clearing the
// destination then lets an empty route lead off the table.
void TEntWorldHelicopter::NextLeg() {
    mStarted = true;
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (manager) manager->CollectReturnRequests(this);
    if (mDestination) ArriveAtRegion();
    RedirectReturners();
    mDestination = nullptr;
    if (!mStops.empty()) {
        // Distances are compared squared, so the limit is 10000 units. Stops 30 and 20 units away
        // compare as 900 and 400, and the second wins. On a tie the lower region ID stays chosen,
        // because an equal distance is skipped.
        float nearest = kFarthestStopSq;
        for (const auto& [region, minions] : mStops) {
            TVector3 at = GetPlanePosition(region);
            float distance = TVector3::GetDistSq(GetPosition(), at);
            if (distance >= nearest) continue;
            nearest = distance;
            mDestination = region;
            mTarget = at;
        }
    } else {
        mTarget = mReturners.empty() ? GetPlaneSpawnEast() : GetPlaneSpawnWest();
    }
    TVector3 direction;
    direction.SetSub(mTarget, GetPosition());
    float length = direction.GetLen();
    // Already at the target there is no direction to face, and dividing by the length would fail,
    // so the old orientation stays.
    if (length <= 0.0f) return;
    TQuaternion facing = GetOrientation();
    facing.MakeUnitYRotation(TVector3(direction.x / length, direction.y / length, direction.z / length));
    SetPosOrient(GetPosition(), facing);
}

void TEntWorldHelicopter::ArriveAtRegion() {
    TEntWorldRegion* region = mDestination;
    auto stop = mStops.find(region);
    if (stop != mStops.end()) {
        for (TEntCharacter* minion : stop->second) {
            // One reference per minion is held here. It is dropped when the region accepts the
            // minion and moves along, without another AddRef, when the minion joins the returners.
            if (region->MinionArrives(minion))
                minion->Release(); // the region holds its own now
            else
                mReturners.push_back(minion); // no longer wanted there: flown back
        }
        // Erased once its minions are dealt with; a stop left in the map would be picked again at
        // distance 0.
        mStops.erase(stop);
    }
    region->CollectReturning(mReturners);
    RefreshRegion(region);
    if (TEntWorldDominationManager* manager = FindWorldDominationManager()) manager->SetHeatDirty();
}

// Gives returners to regions that ask for such a minion, making the stop if needed. The reference
// goes along with the pointer, so the count is untouched.
void TEntWorldHelicopter::RedirectReturners() {
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    if (!manager) return;
    for (auto it = mReturners.begin(); it != mReturners.end();) {
        TEntWorldRegion* region = manager->TakeRequestForMinion(*it);
        if (!region) {
            ++it;
            continue;
        }
        // Subtracting -1 is the opposite of the 1 that PostLoad subtracts for a returner: this
        // minion is promised to a region again.
        manager->SubtractCommitted(DescriptionIDOf(*it), -1);
        mStops[region].push_back(*it);
        // Erasing yields the next element, so the iterator is advanced by hand only when a minion
        // stays.
        it = mReturners.erase(it);
    }
}

// --- Record ---

TError TEntWorldHelicopter::Save(TAsciiOutFilter& filter) {
    TError result = TEntity::Save(filter);
    // Each Region line must come before its minions, because Load adds a Minion to the latest
    // Region read. Stops without minions are written too, so pickups survive a save.
    for (const auto& [region, minions] : mStops) {
        WriteEntityReference(filter, "Region", region);
        for (TEntCharacter* minion : minions) WriteEntityReference(filter, "Minion", minion);
    }
    for (TEntCharacter* minion : mReturners) WriteEntityReference(filter, "Returner", minion);
    filter.SPrintf("---\n");
    return result;
}

// Keeps only IDs, which PostLoad looks up later. Region 7, minions 21 and 22, then returner 30
// give one stop (7, {21, 22}) and the returner list {30}.
TError TEntWorldHelicopter::Load(TAsciiInFilter& filter) {
    TError result = TEntity::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 4, "---", "Region", "Minion", "Returner");
        if (key <= 0) break;
        uint32_t id = key == 1 ? ReadEntityIDValue() : ReadEntityReferenceID(filter);
        if (key == 1) {
            mLoadedStops.emplace_back(id, std::vector<uint32_t>());
        } else if (key == 2) {
            if (mLoadedStops.empty()) ReportKeywordError("Minion=%u before any Region; the minion is flown back", id);
            if (mLoadedStops.empty())
                mLoadedReturners.push_back(id);
            else
                mLoadedStops.back().second.push_back(id);
        } else {
            mLoadedReturners.push_back(id);
        }
    }
    return result;
}

// Takes a reference for each minion found and skips IDs that match no character. Every minion
// aboard is counted as away, but only those without a region to go to are taken off the committed
// count.
TError TEntWorldHelicopter::PostLoad() {
    TError result = TEntity::PostLoad();
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    for (uint32_t id : mLoadedReturners) {
        auto* minion = dynamic_cast<TEntCharacter*>(FindEntity(id));
        if (!minion) continue;
        minion->AddRef();
        mReturners.push_back(minion);
        if (manager) {
            manager->AddAway(DescriptionIDOf(minion));
            manager->SubtractCommitted(DescriptionIDOf(minion), 1);
        }
    }
    for (const auto& [regionID, minionIDs] : mLoadedStops) {
        TEntityReference reference{regionID, nullptr};
        ResolveEntityReference(reference);
        auto* region = dynamic_cast<TEntWorldRegion*>(reference.mEntity);
        for (uint32_t id : minionIDs) {
            auto* minion = dynamic_cast<TEntCharacter*>(FindEntity(id));
            if (!minion) continue;
            minion->AddRef();
            // A stop whose region is gone: its minions fly back, as returners
            // no longer promised to any region.
            if (region)
                mStops[region].push_back(minion);
            else
                mReturners.push_back(minion);
            if (manager) manager->AddAway(DescriptionIDOf(minion));
            if (manager && !region) manager->SubtractCommitted(DescriptionIDOf(minion), 1);
        }
        // Restores stops that have no minions to drop, so the pickup there still takes place.
        if (region) mStops[region];
    }
    mLoadedStops.clear();
    mLoadedReturners.clear();
    return result;
}
