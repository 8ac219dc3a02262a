#pragma once
// The first steps of the program: the single-instance check on the named
// mutex "RunDravex", the program-wide handle kept on that mutex, and the
// command line with the configuration file it names.
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/StringInt.h"

namespace DravexStartup {

extern const char* const kInstanceMutexName;  // "RunDravex"
extern const char* const kDefaultConfigFile;  // "../dynamicresources/config/concept.cfg"
extern const char* const kAlreadyRunningText; // the question asked of a second instance
extern const char* const kErrorCaption;       // "Dravex Error"

// Tests for another running instance. When there is one, asks whether to
// allow another; false when the answer is anything but Yes.
bool AllowThisInstance();

// Creates the mutex again and keeps the handle until ReleaseInstanceMutex;
// does nothing while a handle is kept.
void AcquireInstanceMutex();
void ReleaseInstanceMutex();
HANDLE GetInstanceMutex();

// The words after the program name joined with blanks; a word holding a
// blank (or nothing) is put in double quotes.
TString JoinCommandLine(int argc, char** argv);

// The word after the word "-config" (exactly so written), else the default
// file; made absolute. Words are separated by blanks; quotes keep blanks.
TString GetConfigFileName(const char* commandLine);

} // namespace DravexStartup
