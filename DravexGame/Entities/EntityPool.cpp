/*
 * Keeps a stock of movable spawn points, listed by spawn type, and puts one on free outdoor ground
 * when a character needs a place to arrive or leave. Populate runs after a level is read: it
 * merges the level's dynamic points into the lists through TakeIn, then creates or destroys points
 * until each type matches its row in kRows. Spawn is the way in for requests: it looks for a
 * placed point first, then lets FindFree and PickPooled weigh the pool against it. The lists hold
 * plain pointers, so Clear must drop them before the entities they name go away.
 */
#include "DravexGame/Entities/EntityPool.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by spawn type. A type whose wanted number is 0 keeps no points: Populate destroys even
// those the level brought for it.
const TEntityPool::TRow kRows[TEntityPool::kSpawnTypes] = {
    {0, 12013, 16.0f}, {0, 0, 0.0f},      {10, 12021, 7.0f}, {0, 0, 0.0f},      {0, 0, 0.0f},
    {2, 12038, 6.0f},  {2, 12039, 10.0f}, {2, 12040, 14.0f}, {2, 12041, 10.0f},
};

// Tiles are 2 units wide and centred on even coordinates, so halving and rounding gives the index:
// x = 4.6 becomes 2.3, tile 2.
TGridTile* TileAt(float x, float y) {
    return GetWorldGrid().GetTile(int(std::nearbyint(x * 0.5f)), int(std::nearbyint(y * 0.5f)));
}

// Whether every tile of the square from the corner is free ground of the
// area.
bool IsFreeSquare(float x0, float y0, float side, const TGridArea* area) {
    // Steps by one tile from the corner and stops short of the far edge: a side of 7 tests offsets
    // 0, 2, 4 and 6, so 16 tiles.
    for (float y = y0; y < y0 + side; y += 2.0f)
        for (float x = x0; x < x0 + side; x += 2.0f) {
            TGridTile* tile = TileAt(x, y);
            if (!tile || (tile->mFlags & TileFlagSolid) || !tile->IsTraversable() || tile->mArea != area) return false;
            // An occupant still in its blueprint state does not block the square.
            if (tile->mOccupant && !IsObjectInBlueprintState(tile->mOccupant)) return false;
        }
    return true;
}

} // namespace

TEntityPool& GetEntityPool() {
    static TEntityPool pool;
    return pool;
}

const TEntityPool::TRow& TEntityPool::GetRow(int spawnType) { return kRows[spawnType]; }

// Takes the level's new dynamic spawn points into a list: one a saved game
// placed goes back to its saved place (the idle ones at the origin were not
// saved: they are made again for the places left empty); the others fill
// the empty places in the order found, then follow.
void TEntityPool::TakeIn(std::vector<TEntSpawn*>& list, const std::vector<TEntSpawn*>& found) {
    // Places below this count were filled by an earlier call and are not given away, so a saved
    // index under it counts as no index.
    const size_t kept = list.size();
    std::vector<TEntSpawn*> rest;
    for (TEntSpawn* spawn : found) {
        const int32_t index = spawn->GetLoadedPoolIndex();
        if (index < 0 || size_t(index) < kept || index >= kRows[spawn->GetSpawnType()].mWanted) {
            rest.push_back(spawn);
            continue;
        }
        // Growing the list leaves null places before the index: a first point saved at 3 gives
        // four places, three of them empty. A second point claiming the same place joins the rest.
        if (list.size() <= size_t(index)) list.resize(size_t(index) + 1, nullptr);
        if (list[size_t(index)])
            rest.push_back(spawn);
        else
            list[size_t(index)] = spawn;
    }
    // Places still null after this, when the rest runs out, are filled by Populate with new spawn
    // points.
    size_t next = 0;
    for (TEntSpawn*& slot : list)
        if (!slot && next < rest.size()) slot = rest[next++];
    list.insert(list.end(), rest.begin() + std::ptrdiff_t(next), rest.end());
}

void TEntityPool::Populate() {
    // Sorted by type first, so that no spawn point is created or destroyed while the instance list
    // is being walked.
    std::vector<TEntSpawn*> found[kSpawnTypes];
    for (TEntity* entity : GetInstancesOfType(ET_Spawn)) {
        auto* spawn = dynamic_cast<TEntSpawn*>(entity);
        if (!spawn || !spawn->IsDynamic() || spawn->GetSpawnType() < 0 || spawn->GetSpawnType() >= kSpawnTypes)
            continue;
        if (!Contains(spawn)) found[spawn->GetSpawnType()].push_back(spawn);
    }
    TGameSession* session = GetGameSession();
    for (int type = 0; type < kSpawnTypes; ++type) {
        std::vector<TEntSpawn*>& list = mLists[type];
        TakeIn(list, found[type]);
        // Runs over both the holes TakeIn left and the places missing at the end, up to the wanted
        // number.
        for (size_t i = 0; i < list.size() || int32_t(i) < kRows[type].mWanted; ++i) {
            if (i < list.size() && list[i]) continue;
            // Pooled spawn points start unturned (the identity orientation).
            auto* spawn = dynamic_cast<TEntSpawn*>(
                CreateEntity(kRows[type].mDescriptionID, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
            // A failed creation ends the filling for this type; the erase below then removes the
            // holes that remain, so the lists never keep a null for FindFree to follow.
            if (!spawn) break;
            spawn->AddToGame(session ? session->GetLocalPlayer() : nullptr);
            spawn->SetDynamic(true);
            if (i < list.size())
                list[i] = spawn;
            else
                list.push_back(spawn);
        }
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        // Surplus goes from the back, so points with low indices, among them those put back at
        // their saved place, are kept longest. Each leaves the list before it is destroyed.
        while (int32_t(list.size()) > kRows[type].mWanted) {
            TEntSpawn* surplus = list.back();
            list.pop_back();
            surplus->Destroy();
        }
    }
}

void TEntityPool::Clear() {
    for (auto& list : mLists) list.clear();
}

bool TEntityPool::Contains(const TEntSpawn* spawn) const { return IndexOf(spawn) >= 0; }

int32_t TEntityPool::IndexOf(const TEntSpawn* spawn) const {
    if (!spawn || spawn->GetSpawnType() < 0 || spawn->GetSpawnType() >= kSpawnTypes) return -1;
    const auto& list = mLists[spawn->GetSpawnType()];
    const auto at = std::find(list.begin(), list.end(), spawn);
    return at == list.end() ? -1 : int32_t(at - list.begin());
}

namespace {

// Whether the spawn point's description lists the vehicle key (any for -1).
bool ListsVehicle(const TEntSpawn* spawn, int32_t vehicleKey) {
    if (vehicleKey == -1) return true;
    const TEntSpawnDescription* description = spawn->GetSpawnDescription();
    return description && description->mVehicleDescriptionMap.count(vehicleKey) != 0;
}

} // namespace

// Gives the first idle point of the type that lists the vehicle and accepts the character,
// provided a free square exists now. It neither moves nor reserves the point, and the square it
// found is dropped.
TEntSpawn* TEntityPool::FindFree(TEntity* character, int32_t vehicleKey, int spawnType, bool open, int32_t purpose) {
    if (spawnType < 0 || spawnType >= kSpawnTypes) return nullptr;
    for (TEntSpawn* spawn : mLists[spawnType]) {
        if (spawn->IsBusy() || !ListsVehicle(spawn, vehicleKey)) continue;
        auto* who = dynamic_cast<TEntCharacter*>(character);
        // The purpose is the size of the group the point must take.
        if (!(open ? spawn->AcceptsEscapee(who, purpose) : spawn->AcceptsArrival(who, purpose))) continue;
        if (PickRandomSpot(kRows[spawnType].mSquareSide)) return spawn;
    }
    return nullptr;
}

TGridTile* TEntityPool::PickRandomSpot(float side) {
    // An area that holds a busy pooled point of any type is left out whole, so two pooled vehicles
    // do not share one.
    std::vector<const TGridArea*> occupied;
    for (const auto& list : mLists)
        for (TEntSpawn* spawn : list)
            if (spawn->IsBusy())
                if (TGridTile* tile = TileAt(spawn->GetPosition().x, spawn->GetPosition().y))
                    occupied.push_back(tile->mArea);
    std::vector<TGridTile*> candidates;
    for (TEntRoom* room : GetAllRooms()) {
        if (room->IsDestroyed() || !room->IsOutdoorTileSet()) continue;
        for (const TGridArea* area : room->GetSubRooms()) {
            if (std::find(occupied.begin(), occupied.end(), area) != occupied.end()) continue;
            TVector3 low, high;
            area->GetBounds(low, high);
            // Each area offers just its first fitting square, so a large area is no likelier to be
            // picked than a small one.
            bool found = false;
            for (float y = low.y; !found && y + side <= high.y; y += 2.0f)
                for (float x = low.x; !found && x + side <= high.x; x += 2.0f)
                    if (IsFreeSquare(x, y, side, area)) {
                        if (TGridTile* centre = TileAt(x + side * 0.5f, y + side * 0.5f)) candidates.push_back(centre);
                        found = true;
                    }
        }
    }
    if (candidates.empty()) return nullptr;
    return candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
}

TEntSpawn* TEntityPool::PickPooled(TEntity* character, int32_t vehicleKey, bool open, int32_t purpose) {
    std::vector<int> types;
    // Types are drawn with equal chance, however many free points each has.
    for (int type = 0; type < kSpawnTypes; ++type)
        if (FindFree(character, vehicleKey, type, open, purpose)) types.push_back(type);
    if (types.empty()) return nullptr;
    int type = types[size_t(PickGameRandomIndex(int(types.size())))];
    TEntSpawn* spawn = FindFree(character, vehicleKey, type, open, purpose);
    // FindFree did not keep the square it tested, so another is drawn here for the chosen type.
    TGridTile* spot = spawn ? PickRandomSpot(kRows[type].mSquareSide) : nullptr;
    if (!spot) return nullptr;
    spawn->SetPosition(spot->mCentre);
    // The factor is pi over 2^31, so the 32-bit range spans one full turn. The quaternion takes
    // half the angle and turns about z alone, which keeps the vehicle upright.
    float angle = float(GetGameRandom().iRand32()) * float(M_PI / 2147483648.0);
    spawn->SetPosOrient(spot->mCentre, TQuaternion(std::cos(angle * 0.5f), 0.0f, 0.0f, std::sin(angle * 0.5f)));
    return spawn;
}

TEntSpawn* TEntityPool::Spawn(TEntity* character, bool open, int32_t purpose, int32_t vehicleKey, int spawnType,
                              bool allowBusy, bool) {
    auto* who = dynamic_cast<TEntCharacter*>(character);
    TEntSpawn* placed = open ? FindRandomOpenSpawnPoint(who, purpose, false, true)
                             : FindSpawnPointForCharacter(who, purpose, spawnType, false, false);
    if (!placed && allowBusy) return nullptr;
    // These are the types with a wanted number above 0 in kRows, plus -1 for no particular type. A
    // request that allows busy points is answered from the placed ones alone.
    bool pooledType = spawnType == -1 || spawnType == 2 || (spawnType >= 5 && spawnType <= 8);
    if (!pooledType || allowBusy) return placed;
    for (int type = 0; type < kSpawnTypes; ++type) {
        if (!FindFree(character, vehicleKey, type, open, purpose)) continue;
        // With both a placed and a pooled point at hand, a random draw decides whether the placed
        // one is kept.
        if (placed && float(GetGameRandom().iRand32()) * 2.3283064e-10f < 0.1f) return placed;
        return PickPooled(character, vehicleKey, open, purpose);
    }
    return placed;
}

// Asks for a group of one with no character and no particular vehicle, first in the pool and then
// among the placed points.
bool TEntityPool::HasFreeSpawn() {
    for (int type = 0; type < kSpawnTypes; ++type)
        if (FindFree(nullptr, -1, type, false, 1)) return true;
    return FindRandomSpawnPoint(nullptr, 1, -1, false, true) != nullptr;
}
