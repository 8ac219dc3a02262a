#pragma once
// Geometry of the island grid. A tile is 2.0 units square; tile (i, j) has
// its centre at (2i, 2j) and covers [2i - 1, 2i + 1] x [2j - 1, 2j + 1].
// Tiles are stored row by row (index = column + row * width).
//
// World coordinates become tile coordinates by rounding c * 0.5 to the
// nearest integer with ties to even (the processor's default rounding), so a
// position exactly on a tile border belongs to the tile with the even index.
//
// Directions 0..7: +y, +y+x, +x, -y+x, -y, -y-x, -x, +y-x (even ones are
// orthogonal); 8 and above stand for the tile itself.
#include <cmath>

constexpr float kTileSize = 2.0f;
// The one reciprocal of the tile size that every lookup multiplies by.
extern const float kInvTileSize;

constexpr int kNumDirections = 8;
constexpr int kDirectionSelf = 8;

// Column and row offsets of each direction.
constexpr int kDirectionDX[kNumDirections] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDirectionDY[kNumDirections] = {1, 1, 0, -1, -1, -1, 0, 1};

inline int OppositeDirection(int direction) { return (direction + 4) & 7; }

// Nearest integer, ties to even (the default floating-point rounding mode).
inline int RoundToNearestEven(float value) { return static_cast<int>(std::nearbyint(value)); }

// The tile column (or row) under a world coordinate, not clamped.
inline int WorldToCell(float coordinate) { return RoundToNearestEven(coordinate * kInvTileSize); }
