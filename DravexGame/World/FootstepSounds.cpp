/*
 * Turns footstep sound lines into a table of sound IDs by body type and foot.
 */
#include "DravexGame/World/FootstepSounds.h"

#include "TarnBase/Resources/Resource.h"

#include <cctype>
#include <cstring>
#include <string>

void TFootstepSounds::ReadLine(const char* line) {
    const char* equals = std::strchr(line, '=');
    if (!equals) return;
    std::string key(line, size_t(equals - line));
    uint32_t sound = TResource::StrToID(equals + 1);
    size_t dot = key.find('.');
    if (dot == std::string::npos) {
        // Lines past the second are still counted, but they store nothing.
        int foot = mUnqualifiedLines++;
        if (foot > 1) return;
        for (auto& pair : mSounds)
            if (pair[foot] == 0) pair[foot] = sound;
        return;
    }
    // ".L.<type>" or ".R.<type>".
    if (key.size() < dot + 3 || key[dot + 2] != '.') return;
    char side = static_cast<char>(std::toupper(static_cast<unsigned char>(key[dot + 1])));
    if (side != 'L' && side != 'R') return;
    int bodyType = GetAnimBodyTypeIndex(key.c_str() + dot + 3);
    if (bodyType >= kNumAnimBodyTypes) return;
    // A qualified line overwrites what is there, whereas unqualified ones fill zeros, so it wins
    // whichever comes first.
    mSounds[bodyType][side == 'L' ? 0 : 1] = sound;
}
