#pragma once
// TAsyncFileIO: reads byte ranges of files without holding up the caller.
// A caller takes a TAsyncRequest from the reader, initialises it with a file
// (or a resource ID), an offset, a byte count, flags and a priority, and
// submits it. Mode 1 reads at once on the caller's thread; mode 2 queues the
// request for the worker thread "ASyncIO", which serves the queue by
// priority, then file, then offset, and calls the request's callback on its
// own thread. Requests are reference counted and may be reused read after
// read (reset the status to StatusUninitialised first).
//
// The overlapped mode (mode 3: ReadFileEx with completions delivered when the
// submitting thread waits alertably) is built but switched off: Init clears
// the switch and nothing in the library sets it.
#include <atomic>
#include <cstdint>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/CriticalSection.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Locks/Event.h"
#include "TarnBase/General/Locks/ReadWriteLock.h"
#include "TarnBase/General/Strings/StringInt.h"

inline constexpr int32_t kErrFileRead = 0x10040;

class TAsyncRequest;
class TAsyncFileIO;
struct _OVERLAPPED;

// Told when a request's read ends; the caller keeps it alive while requests
// point to it.
class TAsyncCallback {
public:
    virtual ~TAsyncCallback() = default;
    virtual void OnCompletion(TAsyncRequest* request, bool success) = 0;
};

class TAsyncRequest : public TBaseAllocator {
public:
    typedef TString TName;

    enum TAsyncStatus : int {
        StatusUninitialised = 0, // made or reset; Initialise is allowed
        StatusInitialised = 1,   // Submit is allowed
        StatusQueued = 2,        // waiting for the worker
        StatusInProgress = 3,    // the read has begun
        StatusComplete = 4,
        StatusCancelled = 5, // cancelled before its read began
        StatusFailed = 6,    // the error says how
    };

    // Bits 0-1: the read mode; 4: a sector-aligned read. Other bits pass
    // through unchanged.
    enum TAsyncFlags : uint32_t {
        ReadModeDefault = 0,
        ReadModeSync = 1,
        ReadModeThread = 2,
        ReadModeOverlapped = 3,
        ReadModeMask = 3,
        ReadSectorAligned = 4,
    };

    void AddRef();
    // Dropping the last reference destroys the request.
    void Release();

    // By resource ID: the resource's file, offset and size come from the
    // resource data locator; size -1 reads the whole resource.
    TError Initialise(uint32_t resourceID, int offset, int size, TAsyncFlags flags, unsigned char priority);
    // Size -1 reads the whole file. 0x10000 unless StatusUninitialised.
    TError Initialise(const TName& fileName, int offset, int size, TAsyncFlags flags, unsigned char priority,
                      uint32_t resourceID = 0);
    // Reads land in the caller's buffer, which must hold the bytes asked for;
    // null goes back to a buffer of the request's own.
    void UseExternalBuffer(unsigned char* buffer);
    void SetCallbackOnCompletion(TAsyncCallback* callback) { mCallback = callback; }
    void DoCompletionCallback(bool success);

    TError Submit();
    // Queued requests end as StatusCancelled without a callback when they
    // reach the worker; a read that has begun completes.
    TError Cancel();
    // Changes a queued request's priority (absolute, or lowered in number by
    // value) and moves it in the queue; clamped to 0..255.
    TError Barge(int value, bool absolute);

    // The status queries first give overlapped completions their chance
    // (an alertable zero-length sleep).
    TAsyncStatus GetStatus();
    void SetStatus(TAsyncStatus status) { mStatus = status; }
    TError GetError();
    bool IsFinished();   // complete, cancelled or failed
    bool IsInProgress(); // the read has begun

    // The first byte asked for.
    unsigned char* GetBuffer() const { return mData; }
    // The bytes asked for; after a read of size -1, the file's size.
    int GetNumBytes() const { return mSize; }

    TAsyncFlags GetFlags() const { return mFlags; }
    unsigned char GetPriority() const { return mPriority; }
    uint32_t GetResourceID() const { return mResourceID; }
    const TName& GetFileName() const { return mFileName; }
    uint32_t GetReadOffset() const { return mReadOffset; }

    static constexpr TAsyncFlags CombineFlags(uint32_t bits) { return static_cast<TAsyncFlags>(bits); }

private:
    friend class TAsyncFileIO;
    friend struct TAsyncRequestProbe; // tests reach the static helpers

    explicit TAsyncRequest(TAsyncFileIO* reader);
    ~TAsyncRequest();
    TAsyncRequest(const TAsyncRequest&) = delete;
    TAsyncRequest& operator=(const TAsyncRequest&) = delete;

    // Modes 0, 2 and 3 become 2 (3 with the overlapped switch on); 1 stays.
    static TAsyncFlags ProcessLoadFlags(TAsyncFlags flags, bool overlapped);
    // Points the read at the block (allocating it unless external) and gives
    // the file offset and byte count to read.
    void SetupForRead(uint32_t& fileOffset, uint32_t& byteCount);
    static uint32_t AlignCeil(uint32_t value, uint32_t alignment);
    // Sum modulo 256 of every character but the last.
    static unsigned char GenHash8(const TName& name);
    void FreeOwnBlock();
    void GiveCompletionsAChance() const;
    void Fail(int32_t error);

    TAsyncFileIO* mReader;
    TReadWriteLock mLock; // write side guards the references
    int mReferences = 1;
    std::atomic<TAsyncStatus> mStatus{StatusUninitialised};
    std::atomic<int32_t> mError{0};
    uint32_t mResourceID = 0;
    TName mFileName;
    unsigned char mNameHash = 0;
    uint32_t mReadOffset = 0;
    int mSize = 0;
    unsigned char* mReadTarget = nullptr;
    unsigned char* mBlock = nullptr;
    unsigned char* mData = nullptr;
    std::atomic<unsigned char> mPriority{0};
    std::atomic<bool> mCancelled{false};
    bool mExternal = false;
    HANDLE mFile;                                  // overlapped mode only
    struct TOverlappedRead* mOverlapped = nullptr; // overlapped mode only
    TAsyncFlags mFlags = ReadModeDefault;
    TAsyncCallback* mCallback = nullptr;
};

constexpr TAsyncRequest::TAsyncFlags operator|(TAsyncRequest::TAsyncFlags a, TAsyncRequest::TAsyncFlags b) {
    return static_cast<TAsyncRequest::TAsyncFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

class TAsyncFileIO {
public:
    typedef TString TName;

    // One queue entry, taken from the library's fixed pool.
    struct TReadInProgress {
        uint64_t key;
        TAsyncRequest* request;
    };
    // Entries in the pool; one stands for the queue's head, so at most
    // kPoolSize - 1 requests are queued at a time.
    static constexpr int kPoolSize = 4096;

    // Building the reader does not start the worker.
    TAsyncFileIO();
    // Terminates the worker and drops every queued request.
    ~TAsyncFileIO();
    TAsyncFileIO(const TAsyncFileIO&) = delete;
    TAsyncFileIO& operator=(const TAsyncFileIO&) = delete;

    // A request with one reference, the caller's.
    TAsyncRequest* NewRequest();
    // Mode 2 queues the batch; otherwise the requests are read in order on
    // the caller's thread and the first failure stops the batch (false).
    bool SubmitMultipleRequests(const TLibVector<TAsyncRequest*>& requests, TAsyncRequest::TAsyncFlags flags);
    // Stops the worker and empties the queue. Later mode-2 submissions are
    // read on the caller's thread.
    void Terminate();
    // The worker applies the mask at the top of its next pass.
    void SetAffinity(uint32_t processorMask) { mRequestedAffinity = processorMask; }
    bool UsingOverlappedReads() const { return mOverlapped; }
    bool UsingAsyncThread() const { return !mOverlapped; }

    // Priority (bits 56-63), name hash (48-55), read offset (0-31).
    static uint64_t GetKey(const TReadInProgress& entry);
    static uint64_t GetKey(const TAsyncRequest& request);

private:
    friend class TAsyncRequest;
    friend struct TAsyncFileIOProbe; // tests: the overlapped switch, the queue, drives

    TError Init();
    TError Read(TAsyncRequest* request);
    TError ReadSync(TAsyncRequest* request);
    TError ReadAsyncThread(TAsyncRequest* request);
    TError ReadOverlapped(TAsyncRequest* request);
    void ReadOverlappedCompleted(TAsyncRequest* request, uint32_t systemError, uint32_t byteCount);
    static void StaticOverlappedCallback(DWORD errorCode, DWORD bytesTransferred, _OVERLAPPED* overlapped);
    bool MultipleReadSync(const TLibVector<TAsyncRequest*>& requests);
    bool MultipleReadAsyncThread(const TLibVector<TAsyncRequest*>& requests);
    bool MultipleReadOverlapped(const TLibVector<TAsyncRequest*>& requests);
    TError Quit(TAsyncRequest* request);
    TError Barge(TAsyncRequest* request, int value, bool absolute);
    // False when the pool has no free entry (the request is not queued).
    bool InsertRequest(TAsyncRequest* request);
    // The requests that found no entry are returned in leftOver.
    void InsertMultipleRequests(const TLibVector<TAsyncRequest*>& requests, TLibVector<TAsyncRequest*>& leftOver);
    bool InsertLocked(TAsyncRequest* request);
    void PlaceLocked(TReadInProgress* entry);
    void RemoveLocked(TReadInProgress* entry);
    TError EnsureStarted();
    // Opens the request's file as the worker and ReadSync do and learns the
    // size of a whole-file read; the error, or 0.
    int32_t OpenForRead(TAsyncRequest* request, const TName& name, DWORD extraFlags, HANDLE& file);
    // Opens, sets up, seeks and reads; the error, or 0.
    int32_t PerformRead(TAsyncRequest* request, const TName& name);
    static TName GetDriveString(TName fileName);
    uint32_t GetAlignment(const TName& fileName);
    static DWORD StaticThreadProc(void* parameter);
    uint32_t ThreadProc();

    TLibVector<TReadInProgress*> mQueue; // ascending keys
    TReadWriteLock mQueueLock;
    TEvent mWake{false};
    std::atomic<bool> mStarted{false};
    bool mOverlapped = false;
    HANDLE mWorker = nullptr; // changed under the queue lock's write side
    std::atomic<bool> mQuit{false};
    std::atomic<uint32_t> mRequestedAffinity{0};
    uint32_t mAppliedAffinity = 0;
    TLibMap<char, uint32_t> mAlignments;
    TCriticalSection mAlignmentLock; // readers on several threads fill the cache
    TCriticalSection mStartLock;     // two first submissions start one worker
};

TAsyncFileIO& NotInlinedSingletonTAsyncFileIO();

namespace TAsyncFileIOSingleton {
extern TAsyncFileIO* rObject;
} // namespace TAsyncFileIOSingleton

inline TAsyncFileIO& GetAsyncFileIO() {
    if (!TAsyncFileIOSingleton::rObject) TAsyncFileIOSingleton::rObject = &NotInlinedSingletonTAsyncFileIO();
    return *TAsyncFileIOSingleton::rObject;
}
