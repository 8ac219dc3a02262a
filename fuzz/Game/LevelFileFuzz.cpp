// The level and saved-game file: a level that loads saves, the save loads
// again and saves to the same bytes. A refused load is fine; a level the
// game writes and its own loader refuses, or two saves that differ, is a
// finding.
#include "DravexGame/World/LayoutFile.h"
#include "fuzz/Game/GameFuzzSupport.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TSampleWorld& world = fuzz::game::TSampleWorld::Get();
    world.WriteLayout("Fuzz.lay", data, size);
    if (world.Load("Fuzz") != 0) return 0;
    // A level too wide to read back is refused at save: nothing is written.
    if (world.Save("Saves/Fuzz1") != 0) return 0;
    if (world.Load("Saves/Fuzz1") != 0) {
        std::fprintf(stderr, "The game's own save does not load: %s\n", GetLayoutLoadFailure());
        std::abort();
    }
    if (world.Save("Saves/Fuzz2") != 0) {
        std::fprintf(stderr, "The reloaded save does not save\n");
        std::abort();
    }
    std::string first = fuzz::game::ReadWholeFile(world.Layouts() / "Saves" / "Fuzz1.lay");
    std::string second = fuzz::game::ReadWholeFile(world.Layouts() / "Saves" / "Fuzz2.lay");
    if (fuzz::game::AfterFirstLine(first) != fuzz::game::AfterFirstLine(second)) {
        std::fprintf(stderr, "A save and the save of its reload differ\n");
        std::abort();
    }
    return 0;
}
