#pragma once
// Names and places of level and saved-game files (".lay").
//
// Layouts live in the configuration's resource path joined with its
// UserLayoutPath. A name is refused when it is absolute or holds a ".."
// component, so every path built from a name stays under that directory
// (or, for reading, among the resource sources).
#include "DravexGame/World/WorldLayout.h"

#include <vector>

// The layout directory, ending in a separator.
TLayoutString GetLayoutDirectory();
// The name with ".lay" appended unless its last four characters already
// are ".lay" (any case).
TLayoutString LayoutFileNameForReading(const char* name);
// The name with ".lay" appended.
TLayoutString LayoutFileNameForWriting(const char* name);
// The file name without directory and without everything from its first ".".
TLayoutString LayoutNameOf(const char* fileName);
// False for an empty, absolute or ".."-holding name.
bool IsSafeLayoutName(const char* name);
// Whether a load of the name would find its file: a safe name whose file is
// in the layout directory or among the resources.
bool LayoutFileExists(const char* name);

// The longest grid row the reader takes back: a wider grid is refused at
// save; "GridDimensions" beyond these are refused at load.
constexpr int kMaxGridDimension = 1024;

// Why the last TWorldLayout::LoadLayout failed ("Error in <file> at line
// <n>: <what>", or that the file was not found); "" after a load that worked.
const char* GetLayoutLoadFailure();

// The entities the level file being loaded has made (null outside a load);
// a retile of the new grid leaves them where they stand.
void SetEntitiesJustRead(const std::vector<TEntity*>* entities);
bool IsEntityJustRead(const TEntity* entity);

// The raining flag of the level.
bool IsLevelRaining();

// The first avatar (description ID 1, 2 or 3) among the entity lines of a
// layout, 0 when there is none or the file cannot be opened.
int ScanLayoutForAvatar(const char* name);

// The name a run of the program saves its level as (the configuration's
// "RunSaveName" of [WorldSaving]; "Saves\<start level>" without one).
TLayoutString GetRunSaveName();
