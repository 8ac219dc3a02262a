#pragma once
// Names in the file system: attributes, directories, delete, move, copy,
// directory scans and temporary names. Paths go through Win32ResolvePath.
//
// The read-only attribute is the absence of the owner's write permission,
// and the stand-in enforces it as Windows does (delete and write access
// fail) even for a privileged user. The hidden attribute is kept by the
// process. Symbolic links show the reparse-point attribute (and the
// directory attribute when they point to a directory); deleting or removing
// one removes the link, never its target.
#include "Platform/Win32/Win32File.h"
#include "Platform/Win32/Win32FileTime.h"
#include "Platform/Win32/Win32Types.h"

typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 } GET_FILEEX_INFO_LEVELS;

typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

DWORD GetFileAttributesA(LPCSTR fileName);
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);
// Only the read-only and hidden attributes change anything.
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes);

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
// Fails for a directory that is not empty or is read-only.
BOOL RemoveDirectoryA(LPCSTR pathName);
// Fails for directories and read-only files.
BOOL DeleteFileA(LPCSTR fileName);
// Fails when the new name exists.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName);
BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);

// Directory scans. The last component of the pattern may hold the wildcards
// "*" and "?" and matches without regard to case. Entries come sorted by
// name (bytewise), "." and ".." first, so that scans are the same on every
// machine. Close the scan with FindClose.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE findFile);

// Creates the empty file "<path>/<first 3 of prefix><hex>.tmp" with a new
// number (unique 0) and writes its name; returns the number, 0 on failure.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);
