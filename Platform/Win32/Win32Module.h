#pragma once
// Modules: the executable and the shared libraries loaded with it. A Windows
// module name ("TarnBase.dll", with or without a directory) finds the loaded
// library of that base name without regard to case ("libTarnBase.so").
#include "Platform/Win32/Win32Types.h"

// Null: the executable. Returns null when no such module is loaded.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// Writes the module's full path (null: the executable) and returns its length.
// When it does not fit, writes size - 1 characters and a terminator and
// returns size; returns 0 when the module or its path is unknown.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Test seam: the path reported for the executable; null restores the real
// one, an empty text makes the lookup fail.
void Win32SetExecutablePath(const char* path);
