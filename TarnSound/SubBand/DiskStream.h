#pragma once
// TDiskStream: records the mixer's converted output into a wave file. The
// sound thread only copies each block into a 4 MB ring and signals an event;
// the capture thread ("DskStream") writes the ring to the file in large
// pieces. No lock: the sound thread alone advances the produced count, the
// capture thread alone the written count.
#include "TarnSound/SubBand/WavFile.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <atomic>
#include <cstdint>

class TDiskStream {
public:
    static constexpr uint32_t kRingSize = 4194304;
    static constexpr uint32_t kFlushThreshold = 0x40000;

    TDiskStream();
    TDiskStream(const TDiskStream&) = delete;
    TDiskStream& operator=(const TDiskStream&) = delete;
    // Stops (and joins) the capture thread first when it still runs.
    ~TDiskStream();

    // Opens the file and creates the capture thread suspended. False when
    // the thread can't be created, or when the file can't be created (the
    // capture then runs and discards what it is given).
    bool Open(const char* fileName);
    // Sets the format, writes the header and lets the capture thread run.
    void Start(const TWavFormat* format);
    // On the sound thread: copies the bytes into the ring; never waits.
    void Write(const void* data, int bytes);
    // Ends the capture thread after its last flush and the file's Close.
    void Stop();

    // Writes what is pending to the file; drops it when the writer fell a
    // whole ring behind. Only the capture thread calls it while that runs.
    void Flush();

    bool IsActive() const { return mActive.load() != 0; }
    // False once the file could not be created or a write to it failed.
    bool GetWriteResult() const { return mWriteResult.load(); }
    // The wave file's Close result, known after Stop.
    bool IsFileClosedCleanly() const { return mClosedCleanly.load(); }
    const char* GetFileName() const { return mFileName; }
    uint32_t GetBytesProduced() const { return mProduced.load(); }
    uint32_t GetBytesWritten() const { return mWritten.load(); }
    TWavFile& GetWavFile() { return *mWavFile; }

private:
    static DWORD ThreadEntry(LPVOID self);
    void Run();
    uint32_t Pending() const { return mProduced.load() - mWritten.load(); }

    TWavFile* mWavFile = nullptr;
    std::atomic<uint8_t> mActive{0};
    HANDLE mThread = nullptr;
    bool mStarted = false;
    HANDLE mEvent = nullptr;
    unsigned char* mRing = nullptr;
    std::atomic<uint32_t> mWritten{0};
    std::atomic<uint32_t> mProduced{0};
    std::atomic<bool> mWriteResult{false};
    std::atomic<bool> mClosedCleanly{false};
    TString mFileName;
};
