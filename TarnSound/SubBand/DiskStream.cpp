// The disk-stream capture: the ring on the sound thread's side, the capture
// thread on the other.
#include "TarnSound/SubBand/DiskStream.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Thread.h"

#include <algorithm>
#include <cstring>

TDiskStream::TDiskStream() {
    mRing = new unsigned char[kRingSize];
    mWavFile = new TWavFile;
    // Auto-reset: one wake-up consumes the signal, and a signal sent while the thread is busy
    // waits for its next turn.
    mEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

TDiskStream::~TDiskStream() {
    // The thread uses the ring, the file and the event, so it must have ended before they go.
    Stop();
    delete[] mRing;
    delete mWavFile;
    if (mEvent) CloseHandle(mEvent);
}

bool TDiskStream::Open(const char* fileName) {
    mFileName = fileName;
    if (mActive.load()) return true;
    bool fileOK = mWavFile->Open(fileName, nullptr);
    mWriteResult.store(fileOK);
    mActive.store(1);
    mStarted = false;
    mThread = CreateThread(nullptr, 0, &ThreadEntry, this, CREATE_SUSPENDED, nullptr);
    if (!mThread) {
        mActive.store(0);
        return false;
    }
    SetThreadPriority(mThread, THREAD_PRIORITY_ABOVE_NORMAL);
    return fileOK;
}

void TDiskStream::Start(const TWavFormat* format) {
    mWavFile->SetFormat(format);
    mWavFile->WriteHeader();
    mWriteResult.store(mWavFile->GetWriteResult());
    if (mThread && !mStarted) {
        mStarted = true;
        ResumeThread(mThread);
    }
}

void TDiskStream::Write(const void* data, int bytes) {
    if (bytes <= 0) return;
    const unsigned char* from = static_cast<const unsigned char*>(data);
    uint32_t produced = mProduced.load(std::memory_order_relaxed);
    uint32_t left = uint32_t(bytes);
    while (left > 0) {
        uint32_t position = produced % kRingSize;
        // Copies up to the end of the ring, then carries on at its start.
        uint32_t piece = std::min(left, kRingSize - position);
        std::memcpy(mRing + position, from, piece);
        from += piece;
        produced += piece;
        left -= piece;
    }
    // Published after the bytes are in place; the acquire in Flush then guarantees that the
    // capture thread sees them.
    mProduced.store(produced, std::memory_order_release);
    SetEvent(mEvent);
}

void TDiskStream::Stop() {
    if (!mActive.load() || !mThread) return;
    // Cleared before the signal, so the woken thread finds it 0 and leaves its loop.
    mActive.store(0);
    SetEvent(mEvent);
    // A capture that was never started still has to finish its file.
    if (!mStarted) {
        mStarted = true;
        ResumeThread(mThread);
    }
    // Waits for the end: the thread still reads the ring, which goes with us.
    WaitForSingleObject(mThread, INFINITE);
    CloseHandle(mThread);
    mThread = nullptr;
}

void TDiskStream::Flush() {
    uint32_t written = mWritten.load(std::memory_order_relaxed);
    // The counts run freely and wrap at 2^32. The unsigned difference stays right across the wrap,
    // and so do the positions, as the ring size divides 2^32.
    uint32_t pending = mProduced.load(std::memory_order_acquire) - written;
    if (pending == 0) return;
    if (pending > kRingSize) {
        // A whole ring behind: the backlog is lost rather than the mixer held up.
        mWritten.store(written + pending, std::memory_order_release);
        return;
    }
    uint32_t position = written % kRingSize;
    // At position 4194000 with 1000 bytes pending, 304 go out from the end of the ring and 696
    // from its start.
    uint32_t first = std::min(pending, kRingSize - position);
    mWavFile->Write(mRing + position, int(first));
    if (pending > first) mWavFile->Write(mRing, int(pending - first));
    mWritten.store(written + pending, std::memory_order_release);
    mWriteResult.store(mWavFile->GetWriteResult());
}

DWORD TDiskStream::ThreadEntry(LPVOID self) {
    static_cast<TDiskStream*>(self)->Run();
    return 0;
}

void TDiskStream::Run() {
    CoInitialize(nullptr);
    SetThreadName(-1, "DskStream");
    while (mActive.load()) {
        WaitForSingleObject(mEvent, INFINITE);
        // Smaller amounts wait for a later signal, which keeps the file writes large.
        if (Pending() > kFlushThreshold) Flush();
    }
    // Writes the remainder below the threshold before the file is closed.
    Flush();
    mClosedCleanly.store(mWavFile->Close());
    mWriteResult.store(mWavFile->GetWriteResult());
    CoUninitialize();
}
