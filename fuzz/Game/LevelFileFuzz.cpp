// The level and saved-game file: a level that loads saves, the save loads
// again and saves to the same bytes. A refused load is fine; a level the
// game writes and its own loader refuses, or two saves that differ, is a
// finding. The game is made and taken down for every input.
#include "DravexGame/World/LayoutFile.h"
#include "fuzz/Game/GameFuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace fuzz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DeclaresMoreCellsThanItHolds(Text(data, size))) return 0;
    TReplacedFile level("DynamicResources/Layouts/Fuzz.lay", data, size);
    TGameScope game(true);
    if (game.Load("Fuzz") != 0) return 0;
    // A level too wide to read back is refused at save: nothing is written.
    if (game.Save("Saves/Fuzz1") != 0) return 0;
    if (game.Load("Saves/Fuzz1") != 0) {
        std::fprintf(stderr, "The game's own save does not load: %s\n", GetLayoutLoadFailure());
        std::abort();
    }
    if (game.Save("Saves/Fuzz2") != 0) {
        std::fprintf(stderr, "The reloaded save does not save\n");
        std::abort();
    }
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Fuzz1.lay");
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Fuzz2.lay");
    if (AfterFirstLine(first) != AfterFirstLine(second)) {
        std::fprintf(stderr, "A save and the save of its reload differ\n");
        std::abort();
    }
    return 0;
}
