#pragma once
// The least implementation of the level-file sections whose owners are not
// built yet: the GUI state. Each reader
// consumes exactly its own lines (none yet), so a level saves as it was
// read. Replaced by their owners.
class TAsciiInFilter;
class TAsciiOutFilter;

// Records of other subsystems: each writes its block after its keyword line
// and reads it back after the keyword line was matched.
void SaveGuiState(TAsciiOutFilter& out);
void LoadGuiState(TAsciiInFilter& in);
