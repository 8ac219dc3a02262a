/*
 * Stores route lines as bits and chooses the cheapest of a small set of paths between two tiles.
 * FindRoute prices each candidate with SegmentCost and draws the winner with DrawSegment. Outside
 * rubber band routing, drawn lines also enter the shared arrow bitmap, so the order in which
 * routes are laid affects later ones.
 */
#include "DravexGame/GUI/LinkRouting.h"

#include <cstdlib>

void TLinkBitmap::Reset(int32_t minTileX, int32_t minTileY, int32_t maxTileX, int32_t maxTileY, int32_t cellsPerTile) {
    TLinkRegion& region = *mRegion;
    region.mFactor = cellsPerTile > 0 ? cellsPerTile : 1;
    // The rectangle holds the first cell of each border tile; GetMaxX and GetMaxY add the rest.
    // Tiles 0 to 9 at factor 2 store 0 to 18 and reach cell 19.
    region.mRect = {minTileX * region.mFactor, minTileY * region.mFactor, maxTileX * region.mFactor,
                    maxTileY * region.mFactor};
    region.AllocateBitmap();
}

int32_t TLinkBitmap::CellIndex(int32_t x, int32_t y) const {
    const TLinkRegion& region = *mRegion;
    if (!region.mBitmap || x < GetMinX() || x > GetMaxX() || y < GetMinY() || y > GetMaxY()) return -1;
    // Row by row, computed in 64 bits to avoid overflow. With cells 0 to 19 across, cell (3, 2) is
    // 43: word 1, bit 11.
    const int64_t index = int64_t(y - GetMinY()) * int64_t(GetMaxX() - GetMinX() + 1) + int64_t(x - GetMinX());
    return index < region.mCellCount ? int32_t(index) : -1;
}

// Cells outside the rectangle read as clear and Set ignores them, so neighbours can be probed at
// the border.
bool TLinkBitmap::Get(int32_t x, int32_t y) const {
    const int32_t index = CellIndex(x, y);
    return index >= 0 && (mRegion->mBitmap[index / 32] >> (index % 32) & 1u) != 0;
}

void TLinkBitmap::Set(int32_t x, int32_t y) {
    const int32_t index = CellIndex(x, y);
    if (index >= 0) mRegion->mBitmap[index / 32] |= 1u << (index % 32);
}

// Takes tile coordinates, but looks one cell away, which is a step cell only at two cells per
// tile.
uint32_t TLinkBitmap::NeighbourMask(int32_t x, int32_t y) const {
    const int32_t cx = x * mRegion->mFactor, cy = y * mRegion->mFactor;
    uint32_t mask = Get(cx, cy) ? 1u : 0u;
    if (Get(cx - 1, cy)) mask |= 2u;
    if (Get(cx + 1, cy)) mask |= 4u;
    if (Get(cx, cy + 1)) mask |= 8u;
    if (Get(cx, cy - 1)) mask |= 16u;
    return mask;
}

// Ends count as straight: 0x03, the tile with a step left, is shape 1 and so horizontal. A lone
// tile, 0x01, gives 15.
int32_t LinkArrowShape(uint32_t mask) {
    switch (mask) {
    case 0x07: return 0;
    case 0x03: return 1;
    case 0x05: return 2;
    case 0x19: return 3;
    case 0x09: return 4;
    case 0x11: return 5;
    case 0x0B: return 6;
    case 0x0D: return 7;
    case 0x15: return 8;
    case 0x13: return 9;
    case 0x0F: return 10;
    case 0x17: return 11;
    case 0x1D: return 12;
    case 0x1B: return 13;
    case 0x1F: return 14;
    default: return 15;
    }
}

int32_t LinkShapeClass(int32_t shape) {
    if (shape <= 2) return 0;
    if (shape <= 5) return 3;
    return shape;
}

// Another line costs 2 to cross at a right angle and 20 to run along or to meet at a corner or
// junction. Linked objects cost 100, whatever lines lie there.
int32_t TLinkRouter::TileCost(const TLinkBitmap& own, int32_t x, int32_t y, bool vertical) const {
    if (mObjects.HasTile(x, y)) return 100;
    if (!mArrows.HasTile(x, y)) return 1;
    if (own.HasTile(x, y)) {
        const int32_t ownClass = LinkShapeClass(LinkArrowShape(own.NeighbourMask(x, y)));
        // Crossing the own line costs 1, running along or meeting it nothing.
        return vertical ? (ownClass == 0 ? 1 : 0) : (ownClass == 3 ? 1 : 0);
    }
    const int32_t otherClass = LinkShapeClass(LinkArrowShape(mArrows.NeighbourMask(x, y)));
    return vertical ? (otherClass == 0 ? 2 : 20) : (otherClass == 3 ? 2 : 20);
}

int32_t TLinkRouter::SegmentCost(const TLinkBitmap& own, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    // A leg of no length is free; otherwise its tile would be charged again by the next leg. The
    // ends must share a row or a column.
    if (x0 == x1 && y0 == y1) return 0;
    const bool vertical = x0 == x1;
    const int32_t steps = vertical ? std::abs(y1 - y0) : std::abs(x1 - x0);
    const int32_t dx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0), dy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    int32_t cost = 0;
    for (int32_t i = 0; i <= steps; ++i) cost += TileCost(own, x0 + dx * i, y0 + dy * i, vertical);
    return cost;
}

void TLinkRouter::DrawSegment(TLinkBitmap& own, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t steps = x0 == x1 ? std::abs(y1 - y0) : std::abs(x1 - x0);
    const int32_t dx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0), dy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    auto mark = [&](int32_t cx, int32_t cy) {
        own.Set(cx, cy);
        if (!mRubberBand) mArrows.Set(cx, cy);
    };
    for (int32_t i = 0; i <= steps; ++i) {
        const int32_t x = x0 + dx * i, y = y0 + dy * i;
        // Going left from tile 5 to tile 4 marks cells 10, 9 and 8 across.
        mark(2 * x, 2 * y);
        if (i == steps) break;
        // The step cell lies on the lower-numbered side of the two tiles.
        mark(2 * x + (dx < 0 ? -1 : dx), 2 * y + (dy < 0 ? -1 : dy));
    }
}

// Tries a middle leg on rows y1 - 3 to y1 + 3 and on columns x1 - 3 to x1 + 3. Corner tiles are
// charged by both legs, which makes bends dearer. From (0, 0) to (4, 2) on an empty grid, the best
// row and the best column both cost 8; the tie goes to the column, so the line runs along y = 0
// and then down x = 4.
void TLinkRouter::FindRoute(TLinkBitmap& own, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t bestRow = 0, bestRowCost = 0, bestColumn = 0, bestColumnCost = 0;
    for (int32_t i = -3; i <= 3; ++i) {
        int32_t row = SegmentCost(own, x0, y0, x0, y1 + i) + SegmentCost(own, x0, y1 + i, x1, y1 + i);
        int32_t column = SegmentCost(own, x0, y0, x1 + i, y0) + SegmentCost(own, x1 + i, y0, x1 + i, y1);
        if (i != 0) {
            row += SegmentCost(own, x1, y1 + i, x1, y1);
            column += SegmentCost(own, x1 + i, y1, x1, y1);
        }
        // Strictly less, so among equal costs the lowest offset stays.
        if (i == -3 || row < bestRowCost) bestRowCost = row, bestRow = i;
        if (i == -3 || column < bestColumnCost) bestColumnCost = column, bestColumn = i;
    }
    if (bestRowCost < bestColumnCost) {
        DrawSegment(own, x0, y0, x0, y1 + bestRow);
        DrawSegment(own, x0, y1 + bestRow, x1, y1 + bestRow);
        if (bestRow != 0) DrawSegment(own, x1, y1 + bestRow, x1, y1);
    } else {
        DrawSegment(own, x0, y0, x1 + bestColumn, y0);
        DrawSegment(own, x1 + bestColumn, y0, x1 + bestColumn, y1);
        if (bestColumn != 0) DrawSegment(own, x1 + bestColumn, y1, x1, y1);
    }
}
