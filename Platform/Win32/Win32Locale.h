#pragma once
// The user's locale, the network user name, Winsock start-up and the C
// run-time locale, answered from Linux.
//
// The user locale comes from the environment (LC_ALL, else LC_MESSAGES, else
// LANG, as "ll_CC.encoding"); "C", "POSIX" or nothing stands for English in
// the United States, Windows' own default. Tests fix the answers through the
// seams at the end.
#include "Platform/Win32/Win32Types.h"

// gethostname is the host's own (<unistd.h>): it takes the Winsock arguments.

#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif
#ifndef ERROR_INSUFFICIENT_BUFFER
#define ERROR_INSUFFICIENT_BUFFER 122L
#endif
#ifndef NO_ERROR
#define NO_ERROR 0L
#endif

typedef DWORD LCID;
typedef DWORD LCTYPE;

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A

// Copies the answer with its terminator into data and returns the number of
// characters written, terminator included. A size of 0 only asks the size
// needed; a buffer too small, another locale or an unknown type give 0 (with
// ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_PARAMETER).
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// The login name of the user (localName must be null: no network drives).
// NO_ERROR; ERROR_MORE_DATA with the size needed (terminator included) in
// length when the buffer is too small.
DWORD WNetGetUserA(LPCSTR localName, LPSTR userName, LPDWORD length);

#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((BYTE)((low)&0xFF)) | ((WORD)((BYTE)((high)&0xFF))) << 8))
#endif

typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
} WSADATA, *LPWSADATA;

#define WSAVERNOTSUPPORTED 10092L
#ifndef SOCKET_ERROR
#define SOCKET_ERROR (-1)
#endif

// Sockets need no start-up on Linux; the calls count starts and clean-ups
// like Winsock. Versions 1.1 to 2.2 are accepted; below 1.1 gives
// WSAVERNOTSUPPORTED. A clean-up without a start gives SOCKET_ERROR.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();

// The C run-time's setlocale with Windows locale names. An English name
// ("English_United Kingdom.1252", "English_United States.1252", "English")
// sets the "C" locale for the category, so numbers read and print with '.',
// and answers with the name given. Any other name is passed to the host;
// null when it is not known there (the locale is then unchanged).
const char* Win32SetLocale(int category, const char* name);

// Test seams. A null pointer goes back to the environment's answers.
void Win32SetUserLocaleOverride(const char* language, const char* country, const char* englishLanguageName);
void Win32SetNetworkUserOverride(const char* user);
// The number of WSAStartup calls not yet matched by WSACleanup.
int Win32GetWinsockStartCount();
