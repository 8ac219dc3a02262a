#pragma once
// The basic pattern file the object editor writes for a placed object: an
// outdoor tile set with one pattern that places the object's description on
// the floor tiles its model covers.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <functional>

// Whether a line cast straight down from a point (world units) hits the
// object's model.
typedef std::function<bool(const TVector3& from)> TModelHitTest;

// Writes the file: "TilePattern=w,h for <id>" with w and h the bounding
// box's extents along x and y times 0.5, rounded; a cell is "F/*" where the
// downward line from (min x + 2i + 0.5, min y + 2j + 0.5, min z + 1000) hits
// the model, else "  ?". False (nothing written) when the file cannot be
// opened for writing.
bool WriteGeneratedPatternFile(const char* fileName, const char* shortName, uint32_t descriptionID,
                               const TVector3& boxMin, const TVector3& boxMax, const TModelHitTest& hits);
