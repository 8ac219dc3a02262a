#include "DravexGame/Entities/SpawnPointsPending.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Spawn.h"

// Until the arrival transports are built, every spawn point carries any
// vehicle; the rest are the placed spawn points' own searches for one
// character.
bool SpawnAcceptsCharacter(TEntSpawn* spawn, TEntity* character, bool open, int32_t) {
    auto* who = dynamic_cast<TEntCharacter*>(character);
    return open ? spawn->AcceptsEscapee(who, 1) : spawn->AcceptsArrival(who, 1);
}
bool SpawnHasVehicle(TEntSpawn*, int32_t) { return true; }
TEntSpawn* FindRandomOpenSpawnPoint() { return FindRandomOpenSpawnPoint(nullptr, 1, false, true); }
TEntSpawn* FindSpawnPointForCharacter(TEntity* character, int spawnType) {
    return FindSpawnPointForCharacter(dynamic_cast<TEntCharacter*>(character), 1, spawnType, false, false);
}
TEntSpawn* FindRandomSpawnPoint() { return FindRandomSpawnPoint(nullptr, 1, -1, false, true); }
