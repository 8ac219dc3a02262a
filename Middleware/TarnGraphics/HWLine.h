#pragma once
// Debug lines in world space. Headless: each line asked for is recorded so
// that tests can see what was drawn.
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class THWLine {
public:
    struct TRecord {
        TVector3 mFrom;
        TVector3 mTo;
        TPackColour mColour;
    };

    static void DrawWorldSpaceLine(const TVector3& from, const TVector3& to, TPackColour colour);
    // A line between two screen points in pixels.
    static void DrawLineScaled(const TVector3& from, const TVector3& to, uint32_t colour);

    // Draws the lines asked for since the last flush and forgets them.
    static void FlushAllLines();

    static const std::vector<TRecord>& GetDrawnLines();
    static void ClearDrawnLines();
};
