/*
 * Keeps one region pointer, which the setter stores and the getter returns unchanged.
 */
#include "DravexGame/WorldMap/WorldMapRegionView.h"

namespace {

TEntWorldRegion* g_RegionViewRegion = nullptr;

} // namespace

TEntWorldRegion* GetRegionViewRegion() { return g_RegionViewRegion; }

void SetRegionViewRegion(TEntWorldRegion* region) { g_RegionViewRegion = region; }
