#pragma once
// A mutator that knows the game's record files (levels and saved games,
// entity descriptions): "key=value" lines, bare keyword lines that open a
// block ("EntityActionQueue" ... "EndEntityActionQueue", "AreaEffect" and
// the lines under it), "---" and "-----" ends, records apart by blank lines
// or by the key that starts each ("MinionOrderType=..."). A mutation is what
// a damaged or hand-edited file holds: a line or a whole block dropped,
// repeated or moved; an entry of a list (a queued action) read twice, the
// copy at times in another state; a record given another record's ID, or an
// ID that names a deleted order or nothing at all; a number out of range, a
// state, phase or kind past the few its reader takes, a negative count, an
// empty value, a name the readers do not know.
//
// The fuzz targets of the played game hand it to libFuzzer's custom mutator
// hook; the replay driver of the test build calls the same hook.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fuzz::game {

// The text with one to three mutations. extraIDs are IDs its records may
// name besides those found in it (the descriptions' own IDs, say).
std::string MutateRecordText(const std::string& text, std::mt19937& rng, const std::vector<std::string>& extraIDs = {});

// The hook's work on a whole input that is one record file: mostly a record
// mutation, at times the engine's own byte mutation (LLVMFuzzerMutate). The
// new size, at most maxSize.
size_t MutateRecordInput(uint8_t* data, size_t size, size_t maxSize, unsigned seed);

// Copies text into data as the hook's result (cut at maxSize).
size_t StoreMutation(const std::string& text, uint8_t* data, size_t maxSize);

} // namespace fuzz::game

// The engine's own mutation: libFuzzer's, or the replay driver's.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
