/*
 * Samples a model from above on a grid of two-unit steps and writes the hits as a text pattern,
 * one line of cells per row. A box without extent gives a header with no rows.
 */
#include "DravexGame/World/PatternGenerator.h"

#include "DravexGame/World/GridGeometry.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"

#include <string>

bool WriteGeneratedPatternFile(const char* fileName, const char* shortName, uint32_t descriptionID,
                               const TVector3& boxMin, const TVector3& boxMax, const TModelHitTest& hits) {
    TRealFile file;
    if (!file.Open(TFileObj::TFileName(fileName), TFileObj::FlagWriteable)) return false;
    TAsciiOutFilter out;
    out.Open(&file);
    out.SPrintf("// IsTileSetIndifferent means this object can be placed on any tileset\n\n");
    out.SPrintf("// IsIndoorTileSet means this object can be placed indoors\n");
    out.SPrintf("// IsOutdoorTileSet means this object can be placed outdoors\n");
    out.SPrintf("IsOutdoorTileSet\n\n");
    out.SPrintf("// %s\n\n", shortName);
    // A step is two units, so a box 8 by 4 units gives 4 by 2 cells.
    int width = RoundToNearestEven((boxMax.x - boxMin.x) * 0.5f);
    int height = RoundToNearestEven((boxMax.y - boxMin.y) * 0.5f);
    out.SPrintf("TilePattern=%d,%d for %u\n", width, height, descriptionID);
    for (int j = 0; j < height; ++j) {
        std::string row;
        for (int i = 0; i < width; ++i) {
            TVector3 from(boxMin.x + 2.0f * float(i) + 0.5f, boxMin.y + 2.0f * float(j) + 0.5f, boxMin.z + 1000.0f);
            if (i > 0) row += ',';
            // The test for an empty function comes first, since calling one would throw; without a
            // hit test each cell is written as a miss. Both texts are three characters wide, which
            // keeps the columns aligned.
            row += hits && hits(from) ? "F/*" : "  ?";
        }
        row += '\n';
        out.Write(row.data(), static_cast<int>(row.size()));
    }
    out.CloseLayer();
    return file.Close();
}
