/*
 * Models the Win32 console calls on one process-wide record: a grid of characters and a parallel
 * grid of attributes, both stored row after row. AllocConsole opens and blanks the record,
 * GetStdHandle hands out its handle, and the writing calls check that handle before they reach the
 * cells through Fill. The Win32Console functions read the same record back for tests. Public
 * functions that touch the record hold its mutex throughout, and the helpers expect that lock to
 * be held already.
 */
#include "Platform/Win32/Win32Console.h"

#include <mutex>
#include <vector>

namespace {
// Once a console has been allocated, characters and attributes both hold columns * rows entries,
// and one index addresses the same cell in each. Before that they are empty although columns and
// rows already read 80 and 25, so cell access depends on exists.
struct Console {
    std::mutex lock;
    bool exists = false;
    std::string title;
    int columns = 80, rows = 25;
    std::vector<char> characters;
    std::vector<WORD> attributes;
    COORD cursor{0, 0};
    bool cursorVisible = true;
};

// Allocated once and never deleted, so calls made while statics are being destroyed still find a
// live mutex.
Console& TheConsole() {
    static Console* console = new Console;
    return *console;
}

// A fixed token that is only compared in Valid and never dereferenced. A handle kept across
// FreeConsole is accepted again after the next AllocConsole.
HANDLE Handle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(0xC0501E)); }

bool Valid(const Console& c, HANDLE handle) { return c.exists && handle == Handle(); }

// Writes `length` cells from `at` on, row after row, up to the buffer's end.
template <class TPut>
DWORD Fill(Console& c, DWORD length, COORD at, TPut put) {
    // Rejects a start outside the grid before the casts below, where a negative coordinate would
    // turn into a huge index. The callers still return TRUE then and report 0 cells written.
    if (at.X < 0 || at.Y < 0 || at.X >= c.columns || at.Y >= c.rows) return 0;
    // In an 80 x 25 buffer, a start of X 78, Y 24 gives cell 24 * 80 + 78 = 1998; with length 5
    // only cells 1998 and 1999 are written and the result is 2.
    size_t cell = size_t(at.Y) * size_t(c.columns) + size_t(at.X);
    DWORD done = 0;
    for (; done < length && cell < c.characters.size(); ++done, ++cell) put(cell, done);
    return done;
}
} // namespace

BOOL AllocConsole() {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.exists) return FALSE;
    c.exists = true;
    c.columns = 80;
    c.rows = 25;
    c.characters.assign(size_t(c.columns * c.rows), ' ');
    c.attributes.assign(c.characters.size(), 7);
    c.cursor = COORD{0, 0};
    c.cursorVisible = true;
    return TRUE;
}

// Only the flag changes. The title and size stay readable, while row and attribute reads give
// empty results until AllocConsole blanks the grid again.
BOOL FreeConsole() {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.exists) return FALSE;
    c.exists = false;
    return TRUE;
}

HANDLE GetStdHandle(DWORD which) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    return which == STD_OUTPUT_HANDLE && c.exists ? Handle() : nullptr;
}

BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Valid(c, console) || size.X <= 0 || size.Y <= 0) return FALSE;
    c.columns = size.X;
    c.rows = size.Y;
    // Resizing starts a blank grid instead of carrying the old text over, so a caller sizes the
    // buffer first and writes afterwards.
    c.characters.assign(size_t(c.columns) * size_t(c.rows), ' ');
    c.attributes.assign(c.characters.size(), 7);
    return TRUE;
}

COORD GetLargestConsoleWindowSize(HANDLE) { return COORD{160, 60}; }

// Checks its arguments but stores nothing; the rectangle has no effect on the buffer size.
BOOL SetConsoleWindowInfo(HANDLE console, BOOL, const SMALL_RECT* window) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    return Valid(c, console) && window ? TRUE : FALSE;
}

BOOL SetConsoleTitleA(LPCSTR title) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.exists) return FALSE;
    c.title = title ? title : "";
    return TRUE;
}

BOOL FillConsoleOutputCharacterA(HANDLE console, char character, DWORD length, COORD at, DWORD* written) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Valid(c, console)) return FALSE;
    const DWORD done = Fill(c, length, at, [&](size_t cell, DWORD) { c.characters[cell] = character; });
    if (written) *written = done;
    return TRUE;
}

BOOL FillConsoleOutputAttribute(HANDLE console, WORD attribute, DWORD length, COORD at, DWORD* written) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Valid(c, console)) return FALSE;
    const DWORD done = Fill(c, length, at, [&](size_t cell, DWORD) { c.attributes[cell] = attribute; });
    if (written) *written = done;
    return TRUE;
}

BOOL WriteConsoleOutputCharacterA(HANDLE console, LPCSTR text, DWORD length, COORD at, DWORD* written) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Valid(c, console) || !text) return FALSE;
    // Copies by count and does not stop at a terminating zero, so text must hold at least as many
    // characters as are written.
    const DWORD done = Fill(c, length, at, [&](size_t cell, DWORD i) { c.characters[cell] = text[i]; });
    if (written) *written = done;
    return TRUE;
}

BOOL SetConsoleCursorPosition(HANDLE console, COORD at) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Valid(c, console)) return FALSE;
    c.cursor = at;
    return TRUE;
}

BOOL SetConsoleCursorInfo(HANDLE console, const CONSOLE_CURSOR_INFO* info) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!Valid(c, console) || !info) return FALSE;
    c.cursorVisible = info->bVisible != FALSE;
    return TRUE;
}

bool Win32ConsoleExists() {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.exists;
}

std::string Win32ConsoleTitle() {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.title;
}

COORD Win32ConsoleSize() {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    return COORD{short(c.columns), short(c.rows)};
}

std::string Win32ConsoleRow(int row) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.exists || row < 0 || row >= c.rows) return std::string();
    // Cuts the half-open range of one row: row 2 of an 80-column buffer is cells 160 up to, not
    // including, 240. Trailing blanks are kept, so the string is always columns long.
    return std::string(c.characters.begin() + row * c.columns, c.characters.begin() + (row + 1) * c.columns);
}

WORD Win32ConsoleAttribute(int column, int row) {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.exists || column < 0 || row < 0 || column >= c.columns || row >= c.rows) return 0;
    return c.attributes[size_t(row) * size_t(c.columns) + size_t(column)];
}

bool Win32ConsoleCursorVisible() {
    Console& c = TheConsole();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.cursorVisible;
}
