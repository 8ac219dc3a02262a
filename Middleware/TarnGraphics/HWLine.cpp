/*
 * Gathers world-space lines in one shared list that grows until it is flushed or cleared.
 */
#include "Middleware/TarnGraphics/HWLine.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"

namespace {

std::vector<THWLine::TRecord>& Lines() {
    static std::vector<THWLine::TRecord> lines;
    return lines;
}

} // namespace

void THWLine::DrawWorldSpaceLine(const TVector3& from, const TVector3& to, TPackColour colour) {
    Lines().push_back({from, to, colour});
}

const std::vector<THWLine::TRecord>& THWLine::GetDrawnLines() { return Lines(); }

void THWLine::ClearDrawnLines() { Lines().clear(); }

void THWLine::FlushAllLines() {
    // The count is logged before the list is emptied; a flush with no lines still records a 0.
    TGraphicsLog::Get().Record("THWLine::FlushAllLines", {float(Lines().size())});
    Lines().clear();
}
