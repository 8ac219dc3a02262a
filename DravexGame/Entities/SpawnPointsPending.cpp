#include "DravexGame/Entities/SpawnPointsPending.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntityClassesPending.h"
#include "DravexGame/Entities/EntityTraitsPending.h"

#include <vector>

namespace {

std::vector<TEntSpawn*> PlacedFree(int spawnType) {
    std::vector<TEntSpawn*> found;
    for (TEntity* entity : GetInstancesOfType(ET_Spawn)) {
        auto* spawn = dynamic_cast<TEntSpawn*>(entity);
        if (!spawn || !spawn->IsActive() || spawn->mIsDynamic || spawn->IsBusy()) continue;
        if (spawnType < 0 || spawn->mSpawnType == spawnType) found.push_back(spawn);
    }
    return found;
}

TEntSpawn* PickOne(const std::vector<TEntSpawn*>& spawns) {
    return spawns.empty() ? nullptr : spawns[size_t(PickGameRandomIndex(int(spawns.size())))];
}

} // namespace

bool SpawnAcceptsCharacter(TEntSpawn*, TEntity*, bool, int32_t) { return true; }
bool SpawnHasVehicle(TEntSpawn*, int32_t) { return true; }
TEntSpawn* FindRandomOpenSpawnPoint() { return PickOne(PlacedFree(-1)); }
TEntSpawn* FindSpawnPointForCharacter(TEntity*, int spawnType) { return PickOne(PlacedFree(spawnType)); }
TEntSpawn* FindRandomSpawnPoint() { return PickOne(PlacedFree(-1)); }
