#pragma once
// The least of the placed spawn points' searches that the spawn pool calls
// until the spawn handlers are built: each looks among the spawn points
// that are not pooled and not busy.
#include <cstdint>

class TEntity;
class TEntSpawn;

// Whether a spawn point takes the character for the purpose (the open-spot
// variant with `open`), and whether its description lists the vehicle key
// (any for -1): every spawn point does, here.
bool SpawnAcceptsCharacter(TEntSpawn* spawn, TEntity* character, bool open, int32_t purpose);
bool SpawnHasVehicle(TEntSpawn* spawn, int32_t vehicleKey);
TEntSpawn* FindRandomOpenSpawnPoint();
TEntSpawn* FindSpawnPointForCharacter(TEntity* character, int spawnType);
TEntSpawn* FindRandomSpawnPoint();
