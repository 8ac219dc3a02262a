#pragma once
// The least of the characters that the entity model calls until they are
// built: the minion type names.
#include <cstdint>

// 0 to 12 for ConstructionWorker, Marksman, Valet, Technician, Guard,
// Mercenary, MartialArtist, Scientist, Biochemist, QuantumPhysicist,
// SpinDoctor, Diplomat, Playboy (exact comparison); -1 otherwise.
int32_t GetMinionTypeIndexByName(const char* name);

class TMTRand;
// The game's one random generator (seeded with 5489 on first use).
TMTRand& GetGameRandom();
