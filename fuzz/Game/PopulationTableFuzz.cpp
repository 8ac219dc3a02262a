// The population table ("population.ini") and a look-up across it.
#include "DravexGame/AI/Minion/PopulationTable.h"
#include "fuzz/Game/GameFuzzSupport.h"

// Loads the population limits from the input and clears them before and after.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TReplacedFile file("Resource/population.ini", data, size);
    fuzz::game::TGameScope game;
    ResetPopulationLimits();
    LoadPopulationLimits();
    // The results are dropped; -1 and 1000000 try a negative and a very large notoriety.
    for (int32_t notoriety : {-1, 0, 1, 50, 100, 1000000}) GetPopulationLimits().GetValueFor(notoriety);
    ResetPopulationLimits();
    return 0;
}
