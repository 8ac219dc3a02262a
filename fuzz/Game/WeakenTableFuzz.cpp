// The minions' weaken table ("weaken.ini").
#include "DravexGame/AI/Minion/WeakenData.h"
#include "fuzz/Game/GameFuzzSupport.h"

// The replacement file is declared before the game scope, so it outlives that scope and covers
// LoadWeakenData's read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TReplacedFile file("Resource/weaken.ini", data, size);
    fuzz::game::TGameScope game;
    LoadWeakenData();
    return 0;
}
