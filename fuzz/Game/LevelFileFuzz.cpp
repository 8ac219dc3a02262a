// The level and saved-game file: a level that loads saves, the save loads
// again and saves to the same bytes. A refused load is fine; a level the
// game writes and its own loader refuses, or two saves that differ, is a
// finding. The game is made and taken down for every input.
#include "DravexGame/World/LayoutFile.h"
#include "fuzz/Game/GameFuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace fuzz::game;

namespace {

// True when the first grid the level declares has more cells than its bytes
// could hold (each cell takes at least two: an ID digit and a separator).
// The loader refuses such a level at its first short row, but only after
// making the whole grid, which under the sanitizers takes seconds for the
// largest: the work of one input stays bounded by its size.
bool DeclaresMoreCellsThanItHolds(const std::string& text) {
    size_t at = text.find("GridDimensions=");
    if (at == std::string::npos) return false;
    char* end = nullptr;
    long long width = std::strtoll(text.c_str() + at + std::strlen("GridDimensions="), &end, 10);
    if (*end != ',') return false;
    long long height = std::strtoll(end + 1, nullptr, 10);
    // Past the loader's limit the grid is refused before it is made.
    if (width < 1 || height < 1 || width > kMaxGridDimension || height > kMaxGridDimension) return false;
    return width * height > static_cast<long long>(text.size() / 2);
}

} // namespace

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
