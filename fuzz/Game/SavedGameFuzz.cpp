// A saved game played: the game loads it, plays a few seconds of frames (the
// entities, the minion orders' ticks, the effects), saves, loads that save
// and plays on, then saves and loads once more. A refused load is fine; a
// save the game wrote and then refuses is a finding, as is a sanitizer
// report, a crash or a hang. The corpus holds games saved in the middle of
// play; the mutator knows their records (RecordMutator.h).
#include "fuzz/Game/GameFuzzSupport.h"
#include "fuzz/Game/PlayedGame.h"
#include "fuzz/Game/RecordMutator.h"

using namespace fuzz::game;

namespace {
// Frames each round plays: three seconds of game time.
constexpr int kFramesEachRound = 30;
// The inputs replace no description or model: the game's start-up data is
// read once per process, which halves the work of an input.
constexpr TStartup kStartup = TStartup::kOnce;
} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return MutateRecordInput(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DeclaresMoreCellsThanItHolds(Text(data, size))) return 0;
    TReplacedFile level("DynamicResources/Layouts/Fuzz.lay", data, size);
    PlayAndReload("Fuzz", kFramesEachRound, kStartup);
    return 0;
}
