#pragma once
// Code-page conversion as Windows does it, for the few code pages the system
// names: 1252 (also the ANSI and OEM code pages here), 28591 (ISO 8859-1) and
// 65001 (UTF-8). Any other code page fails the call.
#include "Platform/Win32/Win32Types.h"

typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008

// Converts cbMultiByte bytes (-1: up to and including the terminator) into
// 16-bit units. With cchWideChar 0 only counts. Returns the number of units
// written (or needed), 0 on failure: an unknown code page, a buffer too small,
// or with MB_ERR_INVALID_CHARS a malformed UTF-8 sequence.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
