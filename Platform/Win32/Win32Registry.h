#pragma once
// The registry, read from a small text file: $DRAVEX_REGISTRY_FILE when set,
// else $XDG_CONFIG_HOME/dravex/registry.ini, else ~/.config/dravex/registry.ini.
//
//   [HKEY_LOCAL_MACHINE\Software\Morvik\Dravex]
//   InstallDir=sz:C:\Games\Dravex
//   ~MHz=dword:2400
//
// Key paths and value names match without regard to case. A line that cannot
// be read is skipped and named (file and line) on the debugger output. The
// processor keys HARDWARE\DESCRIPTION\System\CentralProcessor\<n> with their
// "~MHz" value come from the host when the file does not hold them.
#include "Platform/Win32/Win32Types.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef BYTE* LPBYTE;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(ULONG_PTR(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(ULONG_PTR(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(ULONG_PTR(0x80000002)))
#define HKEY_USERS (reinterpret_cast<HKEY>(ULONG_PTR(0x80000003)))

#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019

#define REG_NONE 0
#define REG_SZ 1
#define REG_DWORD 4

#define ERROR_MORE_DATA 234L

LONG RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// REG_SZ data is copied with its terminator; size is the buffer's in, the
// data's out (ERROR_MORE_DATA when it does not fit; a null data only asks the size).
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegCloseKey(HKEY key);
