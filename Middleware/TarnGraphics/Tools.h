#pragma once
// TTools: the renderer's debug switches: a word of tool flags (1 bounding
// boxes, 2 wireframe, 4 bump skinning off) and the depth down to which the
// scene tree is drawn (-1 to 16). Headless nothing is drawn differently;
// each change is written to the graphics log.
#include <cstdint>

// The deepest tree level drawn; 16 draws all.
extern int32_t g_iTreeDepthToDrawTo;

class TTools {
public:
    // Flips the flag's bits in the word; recorded as "TTools::ToggleFlag"
    // with the flag and the new word.
    static void ToggleFlag(uint32_t flag);
    static uint32_t GetFlags();
    // Sets the tree depth, kept within -1 to 16; recorded as
    // "TTools::SetTreeDepth" with the depth.
    static void SetTreeDepthToDrawTo(int32_t depth);
};
