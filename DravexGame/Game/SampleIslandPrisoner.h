#pragma once
// The sample island's prisoner: once the knocked-out agent sits awake in
// its holding cell, the program sends it to the torture rack the level
// names for it, as the player's tag on the prisoner would.

// On the level "Island": the agent 912, captured (tag 2), awake, locked in
// a cell and given a torture object, is tagged for torture (tag 4) once.
// True when it tagged the agent now.
bool SendSampleIslandPrisonerToTorture();
