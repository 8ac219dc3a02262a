#pragma once
// The sample island's worker at its start of play: the program (not the
// level file, which other runs load and save at any moment) gives it its
// work, as an order would.

// On the level "Island": the worker (entity 501) walks to the workbench's
// (entity 1) Working slot and uses it until the slot's network ends, then
// carries the crate (entity 3) to a free tile elsewhere. False when the
// level is another or any of the three is missing or the worker is busy.
bool QueueSampleIslandWork();
