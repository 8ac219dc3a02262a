#pragma once
// The text of a system error code, and the local heap that hands it out.
#include "Platform/Win32/Win32Types.h"

#include <cstdarg>
#include <cstddef>

typedef void* HLOCAL;
typedef unsigned short LANGID;

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((LANGID)((((unsigned short)(sub)) << 10) | (unsigned short)(primary)))

#define ERROR_MR_MID_NOT_FOUND 317L

// Only FORMAT_MESSAGE_FROM_SYSTEM is served: the text of the error codes the
// stand-in reports, ended by "\r\n"; inserts are never expanded. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is an LPSTR* that receives text
// from LocalAlloc (free it with LocalFree); otherwise the text is copied
// into buffer, at most size bytes with its terminator. Returns the length,
// 0 on failure (unknown code: ERROR_MR_MID_NOT_FOUND).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

HLOCAL LocalAlloc(UINT flags, size_t bytes);
// Null on success, the block on failure (as the platform does).
HLOCAL LocalFree(HLOCAL block);
