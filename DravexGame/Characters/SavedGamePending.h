#pragma once
// The one flag that says the level being read is a saved game (set when its
// minion orders are read, cleared when its entities are post-loaded), until
// the world layout holds it: characters added to the game then get no
// starting weapons or hats, which the save carries.
bool IsLoadingSavedGame();
void SetLoadingSavedGame(bool loading);
