#pragma once
// The region that the world map's region view shows. The region view state
// sets it when it shows a region and clears it when it leaves the top of the
// UI-state stack; the console commands that work "from zoomed view" read it.
class TEntWorldRegion;

// The region view's region while that view is the top UI state, else null.
TEntWorldRegion* GetRegionViewRegion();
void SetRegionViewRegion(TEntWorldRegion* region);
