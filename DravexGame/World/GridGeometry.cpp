/*
 * Defines the shared factor that turns world coordinates into cells.
 */
#include "DravexGame/World/GridGeometry.h"

const float kInvTileSize = 1.0f / kTileSize;
