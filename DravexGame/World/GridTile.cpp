/*
 * Works out where a grid tile lies and which parts of it are taken, in space and in time. Even
 * directions face a side of the tile and odd ones a corner; the two tables below turn a direction
 * into quads. Quad reservations are bits in the tile's own mQuads, while time slots sit in a
 * bitmap fetched from the world layout, starting at word mSlotIndex. Coordinates and time slots
 * need a world layout to exist; SetRoom checks for one first.
 */
#include "DravexGame/World/GridTile.h"

#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace {

// The quads of each orthogonal side, by direction / 2.
constexpr int kSideQuads[4][2] = {{0, 1}, {0, 3}, {3, 2}, {1, 2}};

// The quads tried first by PickFreeQuad, by direction (-1 ends a list).
constexpr int kPreferredQuads[8][2] = {{0, 1}, {0, -1}, {0, 3}, {3, -1}, {3, 2}, {2, -1}, {1, 2}, {1, -1}};

} // namespace

TGridTile::TGridTile()
    : mSlotIndex(0), mBuildingBlock(nullptr), mDescription(nullptr), mOccupant(nullptr), mFlags(0),
      mCentre(0.0f, 0.0f, 0.0f), mRoom(nullptr), mArea(nullptr), mNeighbours{}, mQuads(0) {}

// mRoom changes before the layout is told, so NoteRoomChanged finds the new room in place. Setting
// the same room again tells the layout nothing.
void TGridTile::SetRoom(TEntRoom* room) {
    if (room == mRoom) return;
    mRoom = room;
    if (HasWorldGrid()) GetWorldGrid().NoteRoomChanged(this);
}

void TGridTile::GetCoords(int& column, int& row) const {
    TWorldLayout& grid = GetWorldGrid();
    // A tile of the grid is where its coordinates put it: its index says
    // them without a read of the tile (a save asks for every room's tiles).
    const auto first = reinterpret_cast<uintptr_t>(grid.GetTiles());
    // Compared as integers because C++ leaves the order of pointers into different arrays
    // unspecified, and this tile may lie outside the grid's array.
    const auto at = reinterpret_cast<uintptr_t>(this);
    if (first && at >= first && at < first + size_t(grid.GetNumTiles()) * sizeof(TGridTile)) {
        const int index = int((at - first) / sizeof(TGridTile));
        // Tiles are stored row by row: in a grid 10 wide, index 25 is column 5, row 2.
        column = index % grid.GetWidth();
        row = index / grid.GetWidth();
        return;
    }
    column = grid.WorldXToColumn(mCentre.x);
    row = grid.WorldYToRow(mCentre.y);
}

TGridTile* TGridTile::GetNeighbour(int direction) const {
    if (direction >= kNumDirections || direction < 0) return const_cast<TGridTile*>(this);
    return mNeighbours[direction];
}

int TGridTile::CountNeighbours() const {
    return static_cast<int>(
        std::count_if(std::begin(mNeighbours), std::end(mNeighbours), [](TGridTile* t) { return t != nullptr; }));
}

float TGridTile::GetDistanceEstimate(const TGridTile* to) const {
    return std::fabs(mCentre.x - to->mCentre.x) + std::fabs(mCentre.y - to->mCentre.y);
}

void TGridTile::SetClaimed(bool claimed) {
    if (claimed)
        mFlags |= TileFlagClaimed;
    else
        mFlags &= ~uint32_t(TileFlagClaimed);
}

// --- Quads ---

int TGridTile::GetQuadAt(const TVector3& position) const {
    // Points on a centre line count as right or up, so the centre itself falls in quad 0.
    bool right = position.x >= mCentre.x;
    bool up = position.y >= mCentre.y;
    if (up) return right ? 0 : 1;
    return right ? 3 : 2;
}

TVector3 TGridTile::GetQuadCentre(int quad) const {
    // A quarter tile less a hair, so the centre stays inside its quad.
    const float offset = 0.4999f;
    float dx = (quad == 0 || quad == 3) ? offset : -offset;
    float dy = (quad == 0 || quad == 1) ? offset : -offset;
    return TVector3(mCentre.x + dx, mCentre.y + dy, mCentre.z);
}

int TGridTile::CountFreeQuads() const { return 4 - std::popcount(mQuads & 0xFu); }

int TGridTile::PickFreeQuad(int direction) const {
    if (direction >= 0 && direction < kNumDirections) {
        for (int quad : kPreferredQuads[direction])
            if (quad >= 0 && !IsQuadReserved(quad)) return quad;
    }
    // Scales 16 random bits to a starting quad from 0 to 3 (0xC000 gives 3). The loop then wraps
    // through all four, so a free quad is found if there is one.
    uint32_t low = GetGameRandom().iRand32() & 0xFFFFu;
    int start = static_cast<int>((4u * low) >> 16);
    for (int i = 0; i < 4; ++i) {
        int quad = (start + i) & 3;
        if (!IsQuadReserved(quad)) return quad;
    }
    return -1;
}

// Diagonal directions are ignored. Reservations are bits, not counts, and adjoining sides share a
// quad: sides 0 and 2 both hold quad 0.
void TGridTile::ReserveSide(int direction) {
    if (direction < 0 || direction >= kNumDirections || (direction & 1)) return;
    for (int quad : kSideQuads[direction / 2]) mQuads |= 1u << quad;
}

void TGridTile::ReleaseSide(int direction) {
    if (direction < 0 || direction >= kNumDirections || (direction & 1)) return;
    for (int quad : kSideQuads[direction / 2]) mQuads &= ~(1u << quad);
}

bool TGridTile::IsSideReserved(int direction) const {
    if (direction < 0 || direction >= kNumDirections || (direction & 1)) return false;
    const int* quads = kSideQuads[direction / 2];
    return IsQuadReserved(quads[0]) || IsQuadReserved(quads[1]);
}

// Crossing a side mirrors the quad over it: leaving quad 0 in direction 0 (+y) enters quad 3. A
// diagonal move enters the quad at the shared corner, whatever quad it left: direction 1 enters
// quad 2.
int TGridTile::GetEntryQuad(int quad, int direction) {
    switch (direction) {
    case 0: return quad == 0 ? 3 : 2;
    case 1: return 2;
    case 2: return quad == 3 ? 2 : 1;
    case 3: return 1;
    case 4: return quad == 3 ? 0 : 1;
    case 5: return 0;
    case 6: return quad == 2 ? 3 : 0;
    case 7: return 3;
    default: return -1;
    }
}

// --- Time slots ---

void TGridTile::SetSlotReserved(int relativeSlot, bool reserved) {
    TWorldLayout& grid = GetWorldGrid();
    uint32_t* bitmap = grid.GetTimeSlotBitmap();
    if (!bitmap) return;
    int bit =
        (((grid.GetCurrentSlotIndex() + relativeSlot) % kTimeSlotsPerTile) + kTimeSlotsPerTile) % kTimeSlotsPerTile;
    uint32_t& word = bitmap[mSlotIndex + bit / 32];
    uint32_t mask = 1u << (bit & 31);
    if (reserved)
        word |= mask;
    else
        word &= ~mask;
}

// Has to locate the bit exactly as SetSlotReserved does. Without a bitmap, slots read as free.
bool TGridTile::IsSlotReserved(int relativeSlot) const {
    TWorldLayout& grid = GetWorldGrid();
    const uint32_t* bitmap = grid.GetTimeSlotBitmap();
    if (!bitmap) return false;
    int bit =
        (((grid.GetCurrentSlotIndex() + relativeSlot) % kTimeSlotsPerTile) + kTimeSlotsPerTile) % kTimeSlotsPerTile;
    return (bitmap[mSlotIndex + bit / 32] >> (bit & 31)) & 1u;
}
