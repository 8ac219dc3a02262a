#pragma once
// The world-map table's 3D world for clumps that world-map entities own
// (figures, pedestals): added to and taken from the table scene's world when
// the scene exists.
class TElementClump;

void AddToTableWorld(TElementClump* clump);
// Takes the clump out of whatever 3D world holds it.
void TakeFromTableWorld(TElementClump* clump);
