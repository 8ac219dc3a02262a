#pragma once
// The minimap's radar pictures: a top-down picture of the level, one or more
// pixels a grid square, shaded by the height a vertical ray hits on each
// square's building block (the height picture) or coloured by what it hits
// (the material picture). Written as TGA files under the resource path's
// "Textures/MiniMap/" so that the next load finds them; the console command
// "RadarGen [mat] <tiletopixel> [filename]" makes them on demand.
#include <cstdint>

// Where the level lies in its square picture: the picture's side (the
// smallest power of two that holds the level) and the level's block.
struct TRadarPictureLayout {
    int32_t mSide;
    int32_t mOffsetX;
    int32_t mOffsetY;
    int32_t mWidth;
    int32_t mHeight;
};
TRadarPictureLayout GetRadarPictureLayout(int32_t gridWidth, int32_t gridHeight, int32_t pixelsPerTile);

// The colour of a height (50 minus the ray's distance; -50 for no hit) in
// the height picture, for a tile's sub-cell (the first is (0, 0)).
uint32_t GetRadarHeightColour(float height, bool firstOfTile);

// The folder the pictures go to: the resource path + "Textures/MiniMap/".
const char* GetRadarFolder();
// The pictures of the current world grid; false when nothing was written.
bool GenerateRadarBitmap(const char* fileName, int32_t pixelsPerTile);
bool GenerateRadarMaterialBitmap(const char* fileName, int32_t pixelsPerTile);
