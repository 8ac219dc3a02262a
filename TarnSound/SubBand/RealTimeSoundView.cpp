/*
 * Shows streams, cache maps and sound channels as text in a console, redrawn by a thread of its
 * own. Toggle either starts that thread or calls Stop. ViewThread opens the console and calls
 * Refresh until mRunning drops to 0, pausing 50 ms between passes. mRunning is the request to keep
 * going and mStarted tells that a thread was launched; Toggle does nothing while the two differ.
 */
#include "TarnSound/SubBand/RealTimeSoundView.h"

#include <algorithm>
#include <cstring>

#include "TarnBase/General/Thread.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/MixerEngine.h"

TRealTimeSoundView rtsoundview;
TTextConsoleWin32 textconsolewin32;
std::atomic<int> TTextConsoleWin32::sOpenCount{0};

// --- Console ---

void TTextConsoleWin32::Open(int columns, int rows, const char* title) {
    // AllocConsole fails when the process already has a console. mOutput is then not set here, and
    // the drawing methods return early while it is null.
    if (sOpenCount.load() != 0 || !AllocConsole()) return;
    ++sOpenCount;
    mOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    // One zero replaces both sizes, so 100 by 0 becomes 50 by 80.
    if (columns == 0 || rows == 0) columns = 50, rows = 80;
    mColumns = columns;
    mRows = rows;
    // The buffer is sized first because a console window cannot be larger than its buffer.
    SetConsoleScreenBufferSize(mOutput, COORD{short(columns), short(rows)});
    SetWindowSize(0, 0);
    SetConsoleTitleA(title ? title : "TTextConsoleWin32");
    DWORD written = 0;
    const DWORD cells = DWORD(columns) * DWORD(rows);
    FillConsoleOutputCharacterA(mOutput, ' ', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(mOutput, kHeaderAttribute, cells, COORD{0, 0}, &written);
    SetConsoleCursorPosition(mOutput, COORD{0, 0});
}

void TTextConsoleWin32::Close() {
    // Only an object that holds an output handle lowers the count, so a repeated Close does
    // nothing.
    if (!mOutput) return;
    mOutput = nullptr;
    if (--sOpenCount == 0) FreeConsole();
}

void TTextConsoleWin32::SetWindowSize(int width, int height) {
    if (!mOutput) return;
    // A size of zero or less asks for the largest window that fits both the buffer and the screen.
    if (width <= 0 || height <= 0) {
        const COORD largest = GetLargestConsoleWindowSize(mOutput);
        width = std::min(mColumns, int(largest.X));
        height = std::min(mRows, int(largest.Y));
    }
    // The rectangle's edges are inclusive: 50 columns end at 49.
    const SMALL_RECT window{0, 0, short(width - 1), short(height - 1)};
    SetConsoleWindowInfo(mOutput, TRUE, &window);
}

void TTextConsoleWin32::WriteAt(const char* text, int column, int row, WORD attribute) {
    if (!mOutput || !text) return;
    const DWORD length = DWORD(std::strlen(text));
    DWORD written = 0;
    const COORD at{short(column), short(row)};
    WriteConsoleOutputCharacterA(mOutput, text, length, at, &written);
    // Colours just the cells that received text, as counted by the call above.
    FillConsoleOutputAttribute(mOutput, attribute, written, at, &written);
}

void TTextConsoleWin32::ClearLine(int column, int row, int count) {
    if (!mOutput || count <= 0) return;
    DWORD written = 0;
    // Blanks the characters but leaves their colours.
    FillConsoleOutputCharacterA(mOutput, ' ', DWORD(count), COORD{short(column), short(row)}, &written);
}

void TTextConsoleWin32::SetCursorVisible(bool visible) {
    if (!mOutput) return;
    const CONSOLE_CURSOR_INFO info{10, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(mOutput, &info);
}

// --- View ---

void TRealTimeSoundView::Toggle() {
    const bool running = IsRunning(), started = IsStarted();
    if (!running && !started) {
        // Set before the thread exists, or its loop could see 0 and end at once.
        mRunning.store(1);
        mThread = CreateThread(nullptr, 0, &ViewThread, this, 0, nullptr);
        mStarted.store(1);
    } else if (running && started) {
        Stop();
    }
}

// Must not be called from the view thread, which would then wait for itself.
void TRealTimeSoundView::Stop() {
    mRunning.store(0);
    Sleep(0);
    if (mThread) {
        // The wait lasts until the current Refresh and pause are over. The console is closed only
        // afterwards, so the thread cannot draw on a closed one.
        WaitForSingleObject(mThread, INFINITE);
        CloseHandle(mThread);
    }
    textconsolewin32.Close();
    mThread = nullptr;
    mStarted.store(0);
}

DWORD TRealTimeSoundView::ViewThread(LPVOID parameter) {
    auto* view = static_cast<TRealTimeSoundView*>(parameter);
    SetThreadName(-1, "RTSNDVw");
    CoInitialize(nullptr);
    textconsolewin32.Open(kColumns, kRows, "Real-time sound view");
    textconsolewin32.SetCursorVisible(false);
    while (view->IsRunning()) {
        view->Refresh();
        Sleep(50);
    }
    view->mStarted.store(0);
    return 0;
}

void TRealTimeSoundView::Refresh() {
    TTextConsoleWin32& console = textconsolewin32;
    // One row counter runs through the sections, so a change in the number of streams or slots
    // shifts those below.
    int row = 0;
    console.WriteAt(TSubBandStream::DumpHeader(), 0, row++, TTextConsoleWin32::kHeaderAttribute);
    char text[TSubBandStream::kDumpRowSize];
    for (int i = 0; i < SubBandManager.GetStreamCount(); ++i) {
        SubBandManager.GetStream(i)->DumpStream(text);
        console.WriteAt(text, 0, row++, TTextConsoleWin32::kRowAttribute);
    }
    for (int c = 0; c < SubBandManager.GetCacheCount(); ++c) {
        TBitStreamCache& cache = SubBandManager.GetCaches()[c];
        char map[kColumns + 1];
        // Wraps the map at the console width. The last range may run past the slot count.
        for (int first = 0; first < cache.GetSlotCount(); first += kColumns) {
            TBitStreamCache::DumpMap(cache, map, first, first + kColumns);
            console.WriteAt(map, 0, row++, TTextConsoleWin32::kRowAttribute);
        }
    }
    for (int i = 0; i < SubBandManager.GetStreamCount(); ++i) {
        // Starts empty, so a channel that writes nothing shows a blank row.
        char line[TSfxManager::kChannelLineSize] = "";
        SfxManager.DumpChannel(i, line);
        // A shorter line would otherwise leave the tail of the previous text visible.
        console.ClearLine(0, row, kColumns);
        console.WriteAt(line, 0, row++, TTextConsoleWin32::kRowAttribute);
    }
    for (int i = 0; i < SubBandManager.GetSecondaryStreamCount(); ++i) {
        SubBandManager.GetSecondaryStreams()[i].DumpStream(text);
        console.WriteAt(text, 0, row++, TTextConsoleWin32::kRowAttribute);
    }
}
