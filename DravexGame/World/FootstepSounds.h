#pragma once
// The footstep sounds of tile, scenery and room descriptions: one pair of
// sound IDs (left, right foot) per character body type, 0 for none.
//
// "FootstepSound.L.<body type>=<sound>" (or R) sets one foot of one body
// type. Unqualified "FootstepSound=<sound>" lines: the first fills every left
// foot still 0, the second every right foot still 0, later ones are ignored.
#include "DravexGame/Characters/AnimBodyTypes.h"

#include <cstdint>

struct TFootstepSounds {
    uint32_t mSounds[kNumAnimBodyTypes][2] = {};
    int mUnqualifiedLines = 0; // of the record being read

    // Starts a new record (the unqualified count goes back to 0).
    void BeginRecord() { mUnqualifiedLines = 0; }
    // Reads one "FootstepSound..." line; one without "=" is ignored.
    void ReadLine(const char* line);
    uint32_t Get(int bodyType, int foot) const { return mSounds[bodyType][foot]; }
};
