#pragma once
// The engine's live text view: every stream, every cache slot and every
// sound-effect channel, redrawn twenty times a second into a text console
// by a thread of its own ("RTSNDVw"). TTextConsoleWin32 is the console it
// draws with; only one console exists per process.
#include <atomic>
#include <cstdint>

#include "Platform/Win32/windows.h"

class TTextConsoleWin32 {
public:
    static constexpr WORD kHeaderAttribute = 23; // grey on blue
    static constexpr WORD kRowAttribute = 7;

    // Only when no console is open and one can be allocated.
    void Open(int columns, int rows, const char* title);
    void Close();
    void SetWindowSize(int width, int height);
    void WriteAt(const char* text, int column, int row, WORD attribute);
    void ClearLine(int column, int row, int count);
    void SetCursorVisible(bool visible);
    bool IsOpen() const { return mOutput != nullptr; }

    static int GetOpenCount() { return sOpenCount.load(); }

private:
    HANDLE mOutput = nullptr;
    int mColumns = 0;
    int mRows = 0;
    static std::atomic<int> sOpenCount;
};

class TRealTimeSoundView {
public:
    static constexpr int kColumns = 132;
    static constexpr int kRows = 640;

    // Starts the view when it is stopped; stops it when it runs.
    void Toggle();
    void Stop();
    // Draws one picture of the engine and the sound-effect channels.
    void Refresh();

    bool IsRunning() const { return mRunning.load() != 0; }
    bool IsStarted() const { return mStarted.load() != 0; }

private:
    static DWORD ViewThread(LPVOID parameter);

    std::atomic<uint8_t> mRunning{0};
    std::atomic<uint8_t> mStarted{0};
    HANDLE mThread = nullptr;
};

extern TRealTimeSoundView rtsoundview;
extern TTextConsoleWin32 textconsolewin32;
