#pragma once
// The running executable's path and the build time of the executable, of a
// file or of a loaded module, as text ("on D/M/YYYY at hh:mm:ss", local time).
#include "TarnBase/General/Strings/StringInt.h"

// The last-write time of the file at *path, or of the running executable when
// path is null; "<Buildtime Unavailable>" when the path or the time cannot be
// had.
TString GetBuildTimeString(const TString* path);

// The build time of a loaded module (named as GetModuleHandleA takes it).
// Sets "No build time" and returns false when the module is not loaded or its
// file's time cannot be read.
bool GetModuleTimeString(const char* moduleName, TString& out);

// The full path of the running executable; "<ERROR GETTING EXENAME>" and
// false when it cannot be had.
bool GetExePath(TString& out);
