#pragma once
// The process's current directory, as Windows names it.
#include "Platform/Win32/Win32Types.h"

// Writes the current directory and returns its length. A directory below the
// root of drive C (see Win32SetDriveRoot) is given as "C:\..." with
// backslashes; any other host directory keeps its host form with backslashes.
// When it does not fit, nothing is written and the size needed (terminator
// included) is returned; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
