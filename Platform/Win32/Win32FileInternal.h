#pragma once
// Inside the stand-in only: the host descriptor behind a file handle, for
// the stand-in's own device controls.
#include "Platform/Win32/Win32Types.h"

// -1 (and ERROR_INVALID_HANDLE) when the handle is not a file.
int Win32FileDescriptor(HANDLE file);
