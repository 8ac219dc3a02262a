#pragma once
// Console windows. Headless: the process's one console is a screen buffer of
// characters and attributes in memory that tests can read back.
#include <string>

#include "Platform/Win32/Win32Types.h"

#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))

typedef struct _COORD {
    short X;
    short Y;
} COORD;

typedef struct _SMALL_RECT {
    short Left;
    short Top;
    short Right;
    short Bottom;
} SMALL_RECT;

typedef struct _CONSOLE_CURSOR_INFO {
    DWORD dwSize;
    BOOL bVisible;
} CONSOLE_CURSOR_INFO;

// False when the process already has a console.
BOOL AllocConsole();
BOOL FreeConsole();
// The console's output handle while there is one; other handles are null.
HANDLE GetStdHandle(DWORD which);
BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size);
COORD GetLargestConsoleWindowSize(HANDLE console);
BOOL SetConsoleWindowInfo(HANDLE console, BOOL absolute, const SMALL_RECT* window);
BOOL SetConsoleTitleA(LPCSTR title);
BOOL FillConsoleOutputCharacterA(HANDLE console, char character, DWORD length, COORD at, DWORD* written);
BOOL FillConsoleOutputAttribute(HANDLE console, WORD attribute, DWORD length, COORD at, DWORD* written);
BOOL WriteConsoleOutputCharacterA(HANDLE console, LPCSTR text, DWORD length, COORD at, DWORD* written);
BOOL SetConsoleCursorPosition(HANDLE console, COORD at);
BOOL SetConsoleCursorInfo(HANDLE console, const CONSOLE_CURSOR_INFO* info);

// Test seams: whether a console exists, its title, size, one row's text
// and the attribute of one cell.
bool Win32ConsoleExists();
std::string Win32ConsoleTitle();
COORD Win32ConsoleSize();
std::string Win32ConsoleRow(int row);
WORD Win32ConsoleAttribute(int column, int row);
bool Win32ConsoleCursorVisible();
