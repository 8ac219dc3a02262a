#pragma once
// The routes that the link overlay draws between linked traps and sensors:
// bitmaps over a rectangle of the tile grid, and the router that lays a line
// from one tile to another along the grid with at most three bends,
// preferring to merge with its own network's lines, crossing others only
// when it must and keeping off linked objects.
#include "DravexGame/Entities/TrapNetwork.h"

#include <cstdint>

// One bit a cell over an inclusive rectangle of cells, kept in a link
// region: a link node's own (its routes) or one the bitmap holds itself.
// A route bitmap has two cells per tile: (2x, 2y) is tile (x, y) itself,
// (2x + 1, 2y) the step to (x + 1, y) and (2x, 2y + 1) the step to
// (x, y + 1).
class TLinkBitmap {
public:
    TLinkBitmap() : mRegion(&mOwnRegion) {}
    explicit TLinkBitmap(TLinkRegion& region) : mRegion(&region) {}
    TLinkBitmap(const TLinkBitmap&) = delete;
    TLinkBitmap& operator=(const TLinkBitmap&) = delete;

    // The cells of the tile rectangle at cellsPerTile, all clear.
    void Reset(int32_t minTileX, int32_t minTileY, int32_t maxTileX, int32_t maxTileY, int32_t cellsPerTile);
    // All clear over the rectangle and factor the region was given.
    void Allocate() { mRegion->AllocateBitmap(); }
    bool Get(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y);
    // The cell of the tile itself.
    bool HasTile(int32_t x, int32_t y) const { return Get(x * mRegion->mFactor, y * mRegion->mFactor); }
    // Bit 1 the tile, 2 a step left, 4 right, 8 down (y + 1), 16 up.
    uint32_t NeighbourMask(int32_t x, int32_t y) const;
    int32_t GetMinX() const { return mRegion->mRect.x0; }
    int32_t GetMinY() const { return mRegion->mRect.y0; }
    int32_t GetMaxX() const { return mRegion->mRect.x1 + mRegion->mFactor - 1; }
    int32_t GetMaxY() const { return mRegion->mRect.y1 + mRegion->mFactor - 1; }
    TLinkRegion& GetRegion() { return *mRegion; }
    const TLinkRegion& GetRegion() const { return *mRegion; }

private:
    // The cell's index in the region's bitmap, or -1 outside it.
    int32_t CellIndex(int32_t x, int32_t y) const;

    TLinkRegion mOwnRegion;
    TLinkRegion* mRegion;
};

// The arrow shape of a neighbour mask (15 for none of the table's), and the
// class the route costs compare: 0 horizontal, 3 vertical, else the shape.
int32_t LinkArrowShape(uint32_t mask);
int32_t LinkShapeClass(int32_t shape);

// Lays routes into a node's own bitmap and (unless it routes the rubber
// band) into the shared arrow bitmap of every network's lines.
class TLinkRouter {
public:
    TLinkRouter(const TLinkBitmap& objects, TLinkBitmap& arrows) : mObjects(objects), mArrows(arrows) {}
    void SetRubberBand(bool rubberBand) { mRubberBand = rubberBand; }

    void FindRoute(TLinkBitmap& own, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // A straight run along a row or a column, both ends included.
    int32_t SegmentCost(const TLinkBitmap& own, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    void DrawSegment(TLinkBitmap& own, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

private:
    int32_t TileCost(const TLinkBitmap& own, int32_t x, int32_t y, bool vertical) const;

    const TLinkBitmap& mObjects;
    TLinkBitmap& mArrows;
    bool mRubberBand = false;
};
