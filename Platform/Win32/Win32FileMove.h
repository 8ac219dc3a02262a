#pragma once
// Moving a file over another: MoveFileExA. Paths go through Win32ResolvePath.
#include "Platform/Win32/Win32Types.h"

#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_COPY_ALLOWED 0x2u
#define MOVEFILE_WRITE_THROUGH 0x8u

// Renames existingName to newName. Without MOVEFILE_REPLACE_EXISTING it fails
// when newName exists (ERROR_ALREADY_EXISTS); with it, an existing newName is
// replaced in one step unless it is a directory or read-only
// (ERROR_ACCESS_DENIED), as on Windows. A directory without write
// permission cannot gain or lose names by a move (ERROR_ACCESS_DENIED), for
// a privileged user as for any other, so that tests run as root see what
// users see. The source must be a file. Only
// moves within one volume are made; MOVEFILE_COPY_ALLOWED is accepted and
// ignored, MOVEFILE_WRITE_THROUGH flushes the directory entry.
BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags);
