// The minions' weaken table ("weaken.ini").
#include "DravexGame/AI/Minion/WeakenData.h"
#include "fuzz/Game/GameFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TSampleWorld::Get().WithResourceFile("Resource/weaken.ini", data, size, [] {
        ResetWeakenData();
        LoadWeakenData();
        ResetWeakenData();
    });
    return 0;
}
