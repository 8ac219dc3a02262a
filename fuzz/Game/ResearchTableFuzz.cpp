// The research table ("research.csv"), read by a research manager.
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "fuzz/Game/GameFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TReplacedFile file("Resource/research.csv", data, size);
    fuzz::game::TGameScope game;
    TResearchManager manager;
    manager.LoadCombinations();
    return 0;
}
