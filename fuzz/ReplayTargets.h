#pragma once
// A fuzz target as the replay driver runs it: its entry and, when it has
// one, its own mutator (null otherwise).
#include <cstddef>
#include <cstdint>
#include <string>

struct TFuzzReplayTarget {
    int (*mTestOneInput)(const uint8_t* data, size_t size) = nullptr;
    size_t (*mCustomMutator)(uint8_t* data, size_t size, size_t maxSize, unsigned seed) = nullptr;
};
