#pragma once
// TLineOfSight: walks a ray through the grid's cells in cell space, where
// tile (i, j) is the unit square [i, i + 1) x [j, j + 1) and world heights 0
// to 100 are cell heights 0 to 1. A cell blocks up to its tile's height, and
// without limit when the tile carries a flag of the blocking mask or walls.
// The cell holding the end point of a sight test never blocks.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

struct TRayHit {
    enum : uint32_t {
        WantPoint = 0x1,
        WantNormal = 0x2,
        WantDistance = 0x4,
        SkipStartCell = 0x100,
    };
    uint32_t mFlags = 0;
    TVector3 mNormal{0.0f, 0.0f, 0.0f};
    // CastRay's answers in world space.
    TVector3 mPoint{0.0f, 0.0f, 0.0f};
    float mDistance = 0.0f;
};

// The blocking mask of sight: vision-blocking entities and construction.
constexpr uint32_t kSightBlockingMask = 0x3800;

class TLineOfSight {
public:
    explicit TLineOfSight(uint32_t mask = kSightBlockingMask) : mMask(mask) {}

    // Whether the sight line between two world positions is clear.
    bool Test(const TVector3& start, const TVector3& end);
    // Walks a ray (cell-space origin, unit direction) up to maxLength cell
    // units; true on a hit, the walk position then holding the hit point.
    bool TraverseRay(const TVector3& origin, const TVector3& direction, float maxLength, TRayHit& hit);

    void SetMask(uint32_t mask) { mMask = mask; }
    // Told of every cell the walk passes through, the start cell left out,
    // up to the cell that blocks it (null: none).
    typedef void (*TCellVisitor)(int column, int row, void* context);
    void SetVisitor(TCellVisitor visitor, void* context) {
        mVisitor = visitor;
        mVisitorContext = context;
    }
    const TVector3& GetPosition() const { return mPosition; }
    float GetTravelled() const { return mTravelled; }

    // The grid's world and cell spaces.
    static TVector3 WorldToCell(const TVector3& world);
    static TVector3 CellToWorld(const TVector3& cell);
    // The world-to-cell transform's largest scale factor.
    static float WorldToCellScale();

private:
    float CellHeight(int column, int row) const;

    uint32_t mMask;
    TCellVisitor mVisitor = nullptr;
    void* mVisitorContext = nullptr;
    int mGoalCell = -1;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    int mColumn = 0;
    int mRow = 0;
    float mTravelled = 0.0f;
};

TLineOfSight& GetSightWalker();

class TEntAgentGroup;

// The layout's sight test between two tile centres; with a group, every tile
// the walk crosses after the first is explored for the group, up to a
// blocking one.
bool HasLineOfSightBetweenTiles(int column, int row, int toColumn, int toRow, TEntAgentGroup* group);
