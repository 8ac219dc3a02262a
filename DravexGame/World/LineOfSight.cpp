/*
 * Answers sight tests and ray casts by stepping a ray from one cell boundary to the next and
 * comparing its height with each cell it enters. World positions are converted to cell space
 * first, and TraverseRay does the stepping for both Test and CastRay. The TWorldLayout methods
 * choose the end points, usually tile centres, and reach Test through SightBetween. All of them
 * share one walker, whose mask, goal cell and visitor last between calls, so whoever changes one
 * puts it back before returning.
 */
#include "DravexGame/World/LineOfSight.h"

#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/WorldLayout.h"

#include <cfloat>
#include <cmath>

namespace {

// World heights 0 to 100 are cell heights 0 to 1.
constexpr float kCellZScale = 0.01f;
// Boundary times this close count as one crossing, so a ray through a corner enters the diagonal
// cell directly instead of clipping a neighbour through rounding.
constexpr float kCrossingTolerance = 0.00001f;

TVector3 Scaled(const TVector3& v, float s) { return TVector3(v.x * s, v.y * s, v.z * s); }
TVector3 Sum(const TVector3& a, const TVector3& b) { return TVector3(a.x + b.x, a.y + b.y, a.z + b.z); }
TVector3 Difference(const TVector3& a, const TVector3& b) { return TVector3(a.x - b.x, a.y - b.y, a.z - b.z); }
float Length(const TVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

int Sign(float v) { return v < 0.0f ? -1 : (v > 0.0f ? 1 : 0); }

// The next boundary on an axis: from a boundary one step on, else the edge
// of the cell in the direction of travel.
float NextBoundary(float v, float fraction, int step) {
    // From 3.4 the next boundary is 4 going up and 3 going down; from exactly 3 it is 4 or 2.
    float whole = std::trunc(v);
    if (fraction == 0.0f) return whole + float(step);
    return step < 0 ? whole : whole + 1.0f;
}

float TimeToBoundary(float fraction, float component) {
    if (component == 0.0f) return INFINITY;
    float speed = std::fabs(component);
    if (fraction == 0.0f) return 1.0f / speed;
    return component < 0.0f ? fraction / speed : (1.0f - fraction) / speed;
}

} // namespace

// Tiles are 2 world units wide with centres on even coordinates: world x 0 becomes 0.5, the middle
// of column 0, and world x 2 becomes 1.5.
TVector3 TLineOfSight::WorldToCell(const TVector3& world) {
    return TVector3((world.x + 1.0f) * 0.5f, (world.y + 1.0f) * 0.5f, world.z * kCellZScale);
}

TVector3 TLineOfSight::CellToWorld(const TVector3& cell) {
    return TVector3(cell.x * 2.0f - 1.0f, cell.y * 2.0f - 1.0f, cell.z / kCellZScale);
}

float TLineOfSight::WorldToCellScale() { return 0.5f; }

float TLineOfSight::CellHeight(int column, int row) const {
    TWorldLayout& grid = GetWorldGrid();
    if (column < 0 || row < 0 || column >= grid.GetWidth() || row >= grid.GetHeight()) return 0.0f;
    int index = column + row * grid.GetWidth();
    // Tested before the flags, so a target tile that would itself block does not hide its own
    // centre.
    if (index == mGoalCell) return 0.0f;
    const TGridTile* tile = grid.GetTileByIndex(index);
    // Far above any height the walk accepts, as TraverseRay stops at 1.
    if (tile->mFlags & (mMask | kTileWallBits)) return FLT_MAX * kCellZScale;
    return tile->mCentre.z * kCellZScale;
}

// Each pass tests the cell being entered, moves to its far boundary, then tests whether the ray
// sank into it on the way. mPosition and mTravelled keep the result for the caller after the
// return.
bool TLineOfSight::TraverseRay(const TVector3& origin, const TVector3& dir, float maxLength, TRayHit& hit) {
    if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) return false;
    TWorldLayout& grid = GetWorldGrid();
    const int stepX = Sign(dir.x), stepY = Sign(dir.y);
    mTravelled = 0.0f;
    mPosition = origin;
    mColumn = static_cast<int>(std::trunc(mPosition.x));
    mRow = static_cast<int>(std::trunc(mPosition.y));
    float fracX = mPosition.x - float(mColumn), fracY = mPosition.y - float(mRow);
    bool crossedX = fracX == 0.0f, crossedY = fracY == 0.0f;
    bool skipStart = (hit.mFlags & TRayHit::SkipStartCell) != 0;
    // Limits the number of passes: a length of 5.7 gives a count of 50.
    int passes = 10 * static_cast<int>(std::trunc(std::fabs(maxLength)));
    if (maxLength > 0.0f) {
        do {
            if (mPosition.z < 0.0f || mPosition.z >= 1.0f) break;
            // The unsigned casts turn a negative index into a huge one, so one comparison covers
            // both ends.
            if (unsigned(mColumn) >= unsigned(grid.GetWidth()) || unsigned(mRow) >= unsigned(grid.GetHeight())) break;
            // Truncation rounds toward zero, so x = -0.3 gives column 0 and passes the index test;
            // the position itself has to be checked.
            if (mPosition.x < 0.0f || mPosition.y < 0.0f) break;
            if (--passes == 0) break;
            // On a boundary, truncation names the cell on the higher side. At x = 3.0 moving down,
            // mColumn is 3 but the cell being entered is 2.
            int column = stepX < 0 && crossedX ? mColumn - 1 : mColumn;
            int row = stepY < 0 && crossedY ? mRow - 1 : mRow;
            float h = CellHeight(column, row);
            if (crossedX && crossedY) {
                // Through a corner: the two cells beside it close the way
                // only when both stand higher.
                float a = CellHeight(column, row - stepY), b = CellHeight(column - stepX, row);
                // The lower of the two becomes the barrier: with h 0, a 0.3 and b 0.5, a ray at
                // height 0.4 still passes.
                if (a > h && b > h) h = std::fmin(a, b);
            }
            // The ray meets the side of the cell at the boundary it stands on, so the normal
            // points back against the crossed axes. A ray starting inside a blocking cell has
            // crossed none and gets a zero normal.
            if (h > mPosition.z && !skipStart) {
                if (hit.mFlags & TRayHit::WantNormal) {
                    TVector3 n(crossedX ? -float(stepX) : 0.0f, crossedY ? -float(stepY) : 0.0f, 0.0f);
                    if (crossedX && crossedY) n = Scaled(n, 1.0f / Length(n));
                    hit.mNormal = n;
                }
                return true;
            }
            // Comes after the side test, so a cell whose side stops the ray is not reported, while
            // one the ray sinks into is.
            if (mVisitor && !skipStart) mVisitor(column, row, mVisitorContext);
            float tX = TimeToBoundary(fracX, dir.x), tY = TimeToBoundary(fracY, dir.y);
            // Both flags are true when the times differ by no more than the tolerance; otherwise
            // only the nearer axis is crossed.
            bool crossY = tY <= tX + kCrossingTolerance;
            bool crossX = tY + kCrossingTolerance >= tX;
            float t;
            if (crossY) {
                t = tY;
                mPosition.x = crossX ? NextBoundary(mPosition.x, fracX, stepX) : mPosition.x + dir.x * t;
                mPosition.z += dir.z * t;
                // Snapped to the whole number instead of advanced by dir.y * t, so rounding cannot
                // build up and the zero fraction set below is exact.
                mPosition.y = NextBoundary(mPosition.y, fracY, stepY);
                fracY = 0.0f;
                fracX = mPosition.x - std::trunc(mPosition.x);
                crossedY = true;
                crossedX = crossX;
            } else {
                t = tX;
                mPosition.y += dir.y * t;
                mPosition.z += dir.z * t;
                mPosition.x = NextBoundary(mPosition.x, fracX, stepX);
                fracX = 0.0f;
                fracY = mPosition.y - std::trunc(mPosition.y);
                crossedX = true;
                crossedY = false;
            }
            mTravelled += t;
            if (h > mPosition.z && !skipStart) {
                // The ray sank below the cell's height inside the cell.
                float back = (h - mPosition.z) / dir.z;
                // The ray entered at or above h, so dir.z is negative here and back is too. With h
                // 0.3, height 0.2 and dir.z -0.1, back is -1: one unit back up the ray to the
                // surface.
                mPosition = Sum(mPosition, Scaled(dir, back));
                if (hit.mFlags & TRayHit::WantNormal) hit.mNormal = TVector3(0.0f, 0.0f, 1.0f);
                return true;
            }
            mColumn = static_cast<int>(std::trunc(mPosition.x));
            mRow = static_cast<int>(std::trunc(mPosition.y));
            skipStart = false;
        } while (mTravelled < maxLength);
    }
    // Travel is still zero only if the first pass broke off or maxLength was not positive.
    if (mTravelled != 0.0f) return false;
    // The ray could not start: it counts as blocked where it stands.
    if (hit.mFlags & TRayHit::WantNormal) hit.mNormal = TVector3(-dir.x, -dir.y, -dir.z);
    return true;
}

bool TLineOfSight::Test(const TVector3& start, const TVector3& end) {
    if (start.x == end.x && start.y == end.y && start.z == end.z) return true;
    TVector3 dir = Difference(end, start);
    float length = Length(dir);
    dir = Scaled(dir, 1.0f / length);
    // Points within one tile's width always see each other, whatever the heights or flags.
    // Diagonal neighbours, about 2.83 apart, are walked.
    if (length <= 2.0f) return true;
    mGoalCell = WorldToTileIndex(end);
    // The axes shrink by different factors, so the direction has to be normalised again in cell
    // space.
    TVector3 cellDir(dir.x * 0.5f, dir.y * 0.5f, dir.z * kCellZScale);
    cellDir = Scaled(cellDir, 1.0f / Length(cellDir));
    TRayHit hit;
    hit.mFlags = TRayHit::SkipStartCell;
    // Half the world length is exact for a level ray and an upper limit for a sloping one, whose
    // height shrinks far more.
    bool blocked = TraverseRay(WorldToCell(start), cellDir, WorldToCellScale() * length, hit);
    // No tile has index -1, so later walks on this shared walker have no exempt cell.
    mGoalCell = -1;
    return !blocked;
}

TLineOfSight& GetSightWalker() {
    static TLineOfSight walker;
    return walker;
}

// --- The layout's sight questions ---

namespace {

// Restores the default sight mask, not the previous one. CastRay sets no mask itself and relies on
// this.
bool SightBetween(const TVector3& a, const TVector3& b, uint32_t mask) {
    TLineOfSight& walker = GetSightWalker();
    walker.SetMask(mask);
    bool clear = walker.Test(a, b);
    walker.SetMask(kSightBlockingMask);
    return clear;
}

} // namespace

// A position off the grid has no tile to see from or to: not visible.
bool TWorldLayout::HasLineOfSight(const TVector3& a, const TVector3& b) {
    TGridTile* from = WorldToTile(a);
    TGridTile* to = WorldToTile(b);
    if (!from || !to) return false;
    return SightBetween(from->mCentre, to->mCentre, kSightBlockingMask);
}

// Uses the exact positions, not tile centres, so two points in one tile can get different answers.
bool TWorldLayout::HasLineOfSightMasked(const TVector3& a, const TVector3& b, uint32_t mask) {
    return SightBetween(a, b, mask);
}

bool TWorldLayout::HasLineOfSightBetweenTiles(int column, int row, int toColumn, int toRow) {
    TGridTile* from = GetTile(column, row);
    TGridTile* to = GetTile(toColumn, toRow);
    if (!from || !to) return false;
    return SightBetween(from->mCentre, to->mCentre, kSightBlockingMask);
}

bool HasLineOfSightBetweenTiles(int column, int row, int toColumn, int toRow, TEntAgentGroup* group) {
    TLineOfSight& walker = GetSightWalker();
    if (group)
        walker.SetVisitor(
            [](int cellColumn, int cellRow, void* context) {
                static_cast<TEntAgentGroup*>(context)->SetTileExplored(cellColumn +
                                                                       cellRow * GetWorldGrid().GetWidth());
            },
            group);
    // Runs on the same shared walker, which is how the visitor set above gets called. Tiles side
    // by side are too close to be walked, so nothing is explored for them.
    bool clear = GetWorldGrid().HasLineOfSightBetweenTiles(column, row, toColumn, toRow);
    // Without this, later sight tests would go on exploring tiles for this group.
    walker.SetVisitor(nullptr, nullptr);
    return clear;
}

bool TWorldLayout::IsTileVisibleFrom(const TVector3& position, TGridTile* target) {
    // The goal cell never blocks a walk, so a solid target has to be refused here.
    if (!target || (target->mFlags & (TileFlagSolid | TileFlagFinishedDoor))) return false;
    return SightBetween(position, target->mCentre, 0xA0);
}

bool TWorldLayout::CanSeeEntity(const TVector3& viewer, TEntity* entity) {
    TGridTile* from = WorldToTile(viewer);
    if (!from || !entity) return false;
    // Agents that hide answer for themselves.
    if (auto* block = dynamic_cast<TEntBuildingBlock*>(entity); block && !block->CanBeSeen()) return false;
    if (entity->IsKindOf(ET_Scenery)) {
        // One visible tile of the footprint is enough.
        for (TGridTile* tile : CoveredTiles(entity))
            if (SightBetween(from->mCentre, tile->mCentre, kSightBlockingMask)) return true;
        return false;
    }
    TGridTile* to = WorldToTile(entity->GetPosition());
    if (!to) return false;
    return SightBetween(from->mCentre, to->mCentre, kSightBlockingMask);
}

bool TWorldLayout::CastRay(const TVector3& position, const TVector3& direction, float distance, TRayHit& hit) {
    TVector3 cellDir(direction.x * 0.5f, direction.y * 0.5f, direction.z * kCellZScale);
    float cellLength = Length(cellDir);
    if (cellLength == 0.0f) return false;
    cellDir = Scaled(cellDir, 1.0f / cellLength);
    TLineOfSight& walker = GetSightWalker();
    TRayHit walk;
    // The start cell may block a cast, whatever the caller asked. The separate record leaves the
    // caller's hit untouched on a miss.
    walk.mFlags = hit.mFlags & ~uint32_t(TRayHit::SkipStartCell);
    if (!walker.TraverseRay(TLineOfSight::WorldToCell(position), cellDir, distance * TLineOfSight::WorldToCellScale(),
                            walk))
        return false;
    if (hit.mFlags & TRayHit::WantPoint) hit.mPoint = TLineOfSight::CellToWorld(walker.GetPosition());
    if (hit.mFlags & TRayHit::WantNormal) {
        float length = Length(walk.mNormal);
        // A zero normal, from a cast starting inside a blocking cell, is passed on as it is to
        // avoid dividing by zero.
        hit.mNormal = length > 0.0f ? Scaled(walk.mNormal, 1.0f / length) : walk.mNormal;
    }
    if (hit.mFlags & TRayHit::WantDistance) {
        if (hit.mFlags & TRayHit::WantPoint) {
            hit.mDistance = Length(Difference(hit.mPoint, position));
        } else {
            hit.mDistance = walker.GetTravelled() / TLineOfSight::WorldToCellScale();
        }
    }
    return true;
}
