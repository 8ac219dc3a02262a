/*
 * Loads blocks of files for callers in one of three ways: at once on the calling thread, through a
 * sorted queue served by one worker thread, or with overlapped reads. A request is initialised,
 * then submitted to its reader, which starts the worker on first use and picks the way from the
 * request's mode flags. All three ways open the file first, which settles an unknown size, and
 * then let the request set up its buffer. Queued and overlapped reads hold a reference of their
 * own, so the caller may drop its reference early. The outcome is left in the request's status and
 * error, and for many outcomes a completion callback runs too.
 */
#include "TarnBase/Files/AsyncFileIO.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Files/ResourceDataLocation.h"
#include "TarnBase/General/Thread.h"

namespace {

typedef TAsyncFileIO::TReadInProgress TEntry;

// The fixed pool of queue entries shared by every reader. Entry 0 stands for
// the queue's head and is never handed out. Allocation runs under the pool's
// lock; freeing clears the used flag under the owning queue's write side.
struct TEntryPool {
    TCriticalSection lock;
    TEntry entries[TAsyncFileIO::kPoolSize] = {};
    unsigned char used[TAsyncFileIO::kPoolSize] = {1};

    // Hands out the first unused entry, or nullptr when all of entries 1 to kPoolSize - 1 are
    // taken; InsertLocked then reports failure and the request is read synchronously instead.
    TEntry* Allocate() {
        lock.Lock();
        TEntry* found = nullptr;
        for (int i = 1; i < TAsyncFileIO::kPoolSize && !found; ++i) {
            if (!used[i]) {
                used[i] = 1;
                found = &entries[i];
            }
        }
        lock.Release();
        return found;
    }
    // The index comes from the pointer's distance to the array's start. Entry 0 and pointers
    // outside the array are ignored, so the head's slot stays marked as used.
    void Free(TEntry* entry) {
        if (entry > entries && entry < entries + TAsyncFileIO::kPoolSize) used[entry - entries] = 0;
    }
};

TEntryPool& Pool() {
    // Still needed at process exit, when DestroyReader ends in Terminate and that frees the
    // remaining entries here.
    static TEntryPool* pool = new TEntryPool; // set up on first use, kept for the process
    return *pool;
}

} // namespace

// The overlapped block of a request: the system's block and the request.
struct TOverlappedRead : public TBaseAllocator {
    // Has to stay the first member, at the very start of the object: StaticOverlappedCallback
    // casts the system's OVERLAPPED pointer straight back to TOverlappedRead.
    OVERLAPPED overlapped;
    TAsyncRequest* request;
};

// ---------------------------------------------------------------- request

TAsyncRequest::TAsyncRequest(TAsyncFileIO* reader) : mReader(reader), mFile(INVALID_HANDLE_VALUE) {}

TAsyncRequest::~TAsyncRequest() {
    FreeOwnBlock();
    if (mFile != INVALID_HANDLE_VALUE) CloseHandle(mFile);
    delete mOverlapped;
}

void TAsyncRequest::AddRef() {
    mLock.LockWrite();
    ++mReferences;
    mLock.UnlockWrite();
}

// The new count is copied under the lock, but the delete waits until the lock is released, because
// the lock is a member of the object being destroyed.
void TAsyncRequest::Release() {
    mLock.LockWrite();
    int left = --mReferences;
    mLock.UnlockWrite();
    if (left == 0) delete this;
}

// Frees the heap block, but leaves a caller's buffer alone: mBlock keeps pointing at it, and
// SetupForRead later restores the other two pointers from there.
void TAsyncRequest::FreeOwnBlock() {
    if (!mExternal) {
        if (mBlock) GetAllocatorInstance().Unalloc(mBlock);
        mBlock = nullptr;
    }
    mReadTarget = nullptr;
    mData = nullptr;
}

// Accepted only in StatusUninitialised. A size of -1 stands for the whole file and is replaced by
// the real size when the file is opened. A buffer set earlier by UseExternalBuffer stays in place.
TError TAsyncRequest::Initialise(const TName& fileName, int offset, int size, TAsyncFlags flags, unsigned char priority,
                                 uint32_t resourceID) {
    // Any other negative size would ask the heap for nearly 4 GB.
    if (mStatus != StatusUninitialised || size < -1) return kErrFail;
    mResourceID = resourceID;
    mFileName = fileName;
    mNameHash = GenHash8(fileName);
    mReadOffset = static_cast<uint32_t>(offset);
    mSize = size;
    if (!mExternal) FreeOwnBlock();
    mPriority = priority;
    mCancelled = false; // a reused request starts uncancelled
    mStatus = StatusInitialised;
    mFlags = ProcessLoadFlags(flags, mReader->UsingOverlappedReads());
    return kErrOk;
}

// Turns a resource into a range of the file that holds it. With data at 4096 of size 300, offset 0
// and size -1 read 300 bytes from 4096, while offset 100 and size 50 read 50 bytes from 4196.
TError TAsyncRequest::Initialise(uint32_t resourceID, int offset, int size, TAsyncFlags flags, unsigned char priority) {
    if (mStatus != StatusUninitialised) return kErrFail;
    TResourceDataLocator_I* locator = GetResourceDataLocator();
    TName path;
    uint64_t dataOffset = 0;
    uint32_t dataSize = 0;
    if (!locator || !locator->GetResourceDataLocation(resourceID, path, dataOffset, dataSize)) return kErrFail;
    int wanted = size == -1 ? static_cast<int>(dataSize) : size;
    // The sum passes through int, but the other Initialise casts it back to uint32_t, so offsets
    // from 2 GB up to 4 GB survive the trip.
    return Initialise(path, static_cast<int>(dataOffset + static_cast<uint32_t>(offset)), wanted, flags, priority,
                      resourceID);
}

void TAsyncRequest::UseExternalBuffer(unsigned char* buffer) {
    if (buffer) {
        // Must come before mExternal is set, since FreeOwnBlock does not free a block once the
        // request is marked external.
        FreeOwnBlock();
        mBlock = mReadTarget = mData = buffer;
        mExternal = true;
    } else {
        mExternal = false;
        // Clearing the pointers keeps a later FreeOwnBlock, now that mExternal is off, from
        // passing the caller's buffer to the allocator.
        mBlock = mReadTarget = mData = nullptr;
    }
}

// Runs on the thread that finished the read: the worker for queued requests, the submitting thread
// for synchronous and overlapped ones. A synchronous read therefore calls back before Submit
// returns.
void TAsyncRequest::DoCompletionCallback(bool success) {
    if (mCallback) mCallback->OnCompletion(this, success);
}

// Leaving StatusInitialised is what bars a second Submit of a request that is already queued or
// being read.
TError TAsyncRequest::Submit() {
    if (mStatus != StatusInitialised) return kErrFail;
    return mReader->Read(this);
}

TError TAsyncRequest::Cancel() {
    TAsyncStatus status = mStatus;
    if (status == StatusUninitialised || status == StatusInitialised) return kErrFail;
    return mReader->Quit(this);
}

// Before submission there is no queue entry to move, which is an error; after the read has ended
// there is nothing left to hurry, which counts as success.
TError TAsyncRequest::Barge(int value, bool absolute) {
    switch (mStatus.load()) {
    case StatusUninitialised:
    case StatusInitialised: return kErrFail;
    case StatusQueued:
    case StatusInProgress: return mReader->Barge(this, value, absolute);
    default: return kErrOk;
    }
}

// Windows runs the completion routine of ReadFileEx only while the issuing thread waits alertably,
// so polling a request is what delivers it. The callback can thus run inside GetStatus and its
// siblings, and the read's reference goes with it; the polling code needs a reference of its own.
void TAsyncRequest::GiveCompletionsAChance() const {
    if (mFlags & ReadModeMask) SleepEx(0, TRUE);
}

TAsyncRequest::TAsyncStatus TAsyncRequest::GetStatus() {
    GiveCompletionsAChance();
    return mStatus;
}

TError TAsyncRequest::GetError() {
    GiveCompletionsAChance();
    return mError.load();
}

bool TAsyncRequest::IsFinished() {
    GiveCompletionsAChance();
    // Relies on the order of the status values: those for complete, failed and cancelled have to
    // come after StatusInProgress.
    return mStatus > StatusInProgress;
}

bool TAsyncRequest::IsInProgress() {
    GiveCompletionsAChance();
    return mStatus == StatusInProgress;
}

void TAsyncRequest::Fail(int32_t error) {
    // Stored before the status, so that a thread which sees StatusFailed set here also finds the
    // error.
    mError = error;
    mStatus = StatusFailed;
}

// A synchronous mode is kept. Whatever other mode was asked for becomes the one the reader
// supports, overlapped or thread, and the remaining flag bits pass through unchanged.
TAsyncRequest::TAsyncFlags TAsyncRequest::ProcessLoadFlags(TAsyncFlags flags, bool overlapped) {
    uint32_t mode = flags & ReadModeMask;
    if (mode != ReadModeSync) mode = overlapped ? ReadModeOverlapped : ReadModeThread;
    return static_cast<TAsyncFlags>((flags & ~uint32_t(ReadModeMask)) | mode);
}

// Rounds up to a multiple of alignment, which must be a power of two for the mask to work: 700
// with 512 gives 1211 & ~511 = 1024.
uint32_t TAsyncRequest::AlignCeil(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// Adds up the bytes of all characters but the last, modulo 256: "abc" gives 97 + 98 = 195, and so
// does "abd". Equal names get equal hashes, which places requests for one file side by side in the
// queue within a priority.
unsigned char TAsyncRequest::GenHash8(const TName& name) {
    int length = name.GetLength();
    unsigned int sum = 0;
    for (int i = 0; i + 1 < length; ++i) sum += static_cast<unsigned char>(name.GetCharacter(i));
    return static_cast<unsigned char>(sum);
}

void TAsyncRequest::SetupForRead(uint32_t& fileOffset, uint32_t& byteCount) {
    // The caller's buffer gets exactly mSize bytes from mReadOffset, with no rounding. With
    // ReadSectorAligned the file is opened unbuffered, so Windows then expects buffer, offset and
    // size to be sector multiples already.
    if (mExternal) {
        mReadTarget = mData = mBlock;
        fileOffset = mReadOffset;
        byteCount = static_cast<uint32_t>(mSize);
        return;
    }
    FreeOwnBlock(); // a request submitted again without Initialise reads afresh
    uint32_t size = static_cast<uint32_t>(mSize);
    // Widens the range to whole sectors. For offset 1000, size 300 and alignment 512, lead is 488,
    // byteCount is 788 rounded up to 1024 and fileOffset is 512; mData then points 488 bytes into
    // the read, at file position 1000.
    if (mFlags & ReadSectorAligned) {
        uint32_t alignment = mReader->GetAlignment(mFileName);
        uint32_t lead = mReadOffset & (alignment - 1);
        byteCount = AlignCeil(size + lead, alignment);
        // The extra alignment bytes leave room to move mReadTarget up to a sector boundary; mBlock
        // keeps the address that has to be freed.
        mBlock = GetAllocatorInstance().Alloc(alignment + byteCount);
        uintptr_t address = reinterpret_cast<uintptr_t>(mBlock);
        mReadTarget = reinterpret_cast<unsigned char*>((address + alignment - 1) & ~uintptr_t(alignment - 1));
        mData = mReadTarget + lead;
        fileOffset = mReadOffset - lead;
        return;
    }
    mBlock = GetAllocatorInstance().Alloc(size);
    mReadTarget = mData = mBlock;
    fileOffset = mReadOffset;
    byteCount = size;
}

// ----------------------------------------------------------------- reader

namespace TAsyncFileIOSingleton {
TAsyncFileIO* rObject = nullptr;
} // namespace TAsyncFileIOSingleton

namespace {
TAsyncFileIO* gReader = nullptr;
void DestroyReader() {
    delete gReader;
    gReader = nullptr;
    TAsyncFileIOSingleton::rObject = nullptr;
}
} // namespace

TAsyncFileIO& NotInlinedSingletonTAsyncFileIO() {
    // The initialiser of a local static runs once even when several threads arrive together, so
    // one reader is built and one exit handler registered.
    static bool built = [] {
        gReader = new TAsyncFileIO;
        std::atexit(DestroyReader);
        return true;
    }();
    (void)built;
    return *gReader;
}

// Each queued request occupies a pool entry, so the queue cannot outgrow this reservation and
// insertions under the lock do not reallocate.
TAsyncFileIO::TAsyncFileIO() { mQueue.reserve(kPoolSize); }

TAsyncFileIO::~TAsyncFileIO() { Terminate(); }

TAsyncRequest* TAsyncFileIO::NewRequest() { return new TAsyncRequest(this); }

// Smaller keys are read first: priority decides, then the name hash, then the offset, so reads
// within a file tend to run forward. Priority 2, hash 0x30 and offset 0x1000 give
// 0x0230000000001000.
uint64_t TAsyncFileIO::GetKey(const TAsyncRequest& request) {
    return (uint64_t(request.mPriority.load()) << 56) | (uint64_t(request.mNameHash) << 48) | request.mReadOffset;
}

uint64_t TAsyncFileIO::GetKey(const TReadInProgress& entry) { return GetKey(*entry.request); }

TError TAsyncFileIO::Init() {
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    mOverlapped = false;
    mQuit = false;
    DWORD id = 0;
    // Created suspended, so that its priority is set and mWorker is stored before it runs;
    // InsertLocked refuses requests while mWorker is null.
    HANDLE worker = CreateThread(nullptr, 0, StaticThreadProc, this, CREATE_SUSPENDED, &id);
    if (!worker) return kErrFail;
    SetThreadPriority(worker, THREAD_PRIORITY_ABOVE_NORMAL);
    mQueueLock.LockWrite();
    mWorker = worker;
    mQueueLock.UnlockWrite();
    ResumeThread(worker);
    mStarted = true;
    return kErrOk;
}

TError TAsyncFileIO::EnsureStarted() {
    if (mStarted) return kErrOk;
    mStartLock.Lock();
    // Checked again under the lock: a thread that waited here while another ran Init must not
    // create a second worker.
    TError error = mStarted ? TError(kErrOk) : Init();
    mStartLock.Release();
    return error;
}

TError TAsyncFileIO::Read(TAsyncRequest* request) {
    // A TError tests true on success, whereas the plain int32_t codes of OpenForRead and
    // PerformRead test true on failure, kErrOk being zero.
    if (!EnsureStarted()) {
        request->Fail(kErrFail);
        return kErrFail;
    }
    switch (request->mFlags & TAsyncRequest::ReadModeMask) {
    case TAsyncRequest::ReadModeOverlapped: return ReadOverlapped(request);
    case TAsyncRequest::ReadModeThread: return ReadAsyncThread(request);
    default: return ReadSync(request);
    }
}

TError TAsyncFileIO::ReadAsyncThread(TAsyncRequest* request) {
    if (InsertRequest(request)) return kErrOk;
    return ReadSync(request); // no worker (after Terminate), or no free queue entry
}

// On success the caller owns the handle in file; on failure file is INVALID_HANDLE_VALUE and
// nothing needs closing.
int32_t TAsyncFileIO::OpenForRead(TAsyncRequest* request, const TName& name, DWORD extraFlags, HANDLE& file) {
    DWORD hint =
        (request->mFlags & TAsyncRequest::ReadSectorAligned) ? FILE_FLAG_NO_BUFFERING : FILE_FLAG_SEQUENTIAL_SCAN;
    file =
        CreateFileA(name.GetData(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, hint | extraFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kErrFileOpen;
    if (request->mSize == -1) {
        DWORD size = GetFileSize(file, nullptr);
        // mSize is a signed int in which -1 means unknown, so a file above 2 GB - 1 cannot be
        // loaded by asking for its whole size.
        if (size == INVALID_FILE_SIZE || size > 0x7FFFFFFFu) {
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
            return kErrFail;
        }
        request->mSize = static_cast<int>(size);
    }
    return kErrOk;
}

// Opens, reads and closes on the current thread, for both ReadSync and the worker. The open has to
// precede SetupForRead, which needs mSize resolved from -1. Status and callback are left to the
// caller.
int32_t TAsyncFileIO::PerformRead(TAsyncRequest* request, const TName& name) {
    HANDLE file;
    int32_t error = OpenForRead(request, name, 0, file);
    if (error) return error;
    uint32_t fileOffset = 0, byteCount = 0;
    request->SetupForRead(fileOffset, byteCount);
    if (fileOffset != 0) {
        LONG high = 0; // the offset is unsigned: reads beyond 2 GB seek correctly
        // INVALID_SET_FILE_POINTER is also a valid low half of a position, so only the last error
        // tells failure from success, and a stale one has to be cleared first.
        SetLastError(ERROR_SUCCESS);
        if (SetFilePointer(file, static_cast<LONG>(fileOffset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
            GetLastError() != ERROR_SUCCESS)
            error = kErrFileSeek;
    }
    DWORD got = 0;
    if (!error && !::ReadFile(file, request->mReadTarget, byteCount, &got, nullptr)) error = kErrFileRead;
    CloseHandle(file);
    return error;
}

// The status reads failed until the data is there. The callback runs on success and on a failed
// read; a failure to open, size or seek shows only in the return value, status and error.
TError TAsyncFileIO::ReadSync(TAsyncRequest* request) {
    request->mStatus = TAsyncRequest::StatusFailed;
    int32_t error = PerformRead(request, ConvertPath(request->mFileName));
    request->mError = error;
    if (error == kErrOk) {
        request->mStatus = TAsyncRequest::StatusComplete;
        request->DoCompletionCallback(true);
    } else if (error == kErrFileRead) {
        request->DoCompletionCallback(false);
    }
    return error;
}

// The mode in flags applies to the whole batch, in place of the modes stored in the requests;
// whether a read is sector aligned still comes from each request's own flags.
bool TAsyncFileIO::SubmitMultipleRequests(const TLibVector<TAsyncRequest*>& requests,
                                          TAsyncRequest::TAsyncFlags flags) {
    if (requests.empty()) return true;
    if (!EnsureStarted()) return false;
    switch (TAsyncRequest::ProcessLoadFlags(flags, mOverlapped) & TAsyncRequest::ReadModeMask) {
    case TAsyncRequest::ReadModeOverlapped: return MultipleReadOverlapped(requests);
    case TAsyncRequest::ReadModeThread: return MultipleReadAsyncThread(requests);
    default: return MultipleReadSync(requests);
    }
}

// Stops at the first failure and leaves the requests after it unread.
bool TAsyncFileIO::MultipleReadSync(const TLibVector<TAsyncRequest*>& requests) {
    for (TAsyncRequest* request : requests)
        if (!ReadSync(request)) return false;
    return true;
}

// Requests that found no queue entry are read here before returning. True does not mean that the
// queued ones have finished, only that no left-over read failed.
bool TAsyncFileIO::MultipleReadAsyncThread(const TLibVector<TAsyncRequest*>& requests) {
    TLibVector<TAsyncRequest*> leftOver;
    InsertMultipleRequests(requests, leftOver);
    return MultipleReadSync(leftOver);
}

bool TAsyncFileIO::MultipleReadOverlapped(const TLibVector<TAsyncRequest*>& requests) {
    for (TAsyncRequest* request : requests)
        if (!ReadOverlapped(request)) return false;
    return true;
}

// ------------------------------------------------------------------ queue

void TAsyncFileIO::PlaceLocked(TReadInProgress* entry) {
    // Before the first entry whose key is not less: among equal keys the
    // newest comes first.
    auto at = std::lower_bound(mQueue.begin(), mQueue.end(), entry->key,
                               [](const TReadInProgress* e, uint64_t key) { return e->key < key; });
    // Keeps mQueue sorted by key, which the binary search above and the worker's use of front()
    // both depend on.
    mQueue.insert(at, entry);
}

// Needs the write lock. The entry is searched for by pointer, because newer or barged requests may
// have moved in front of it while it was being read.
void TAsyncFileIO::RemoveLocked(TReadInProgress* entry) {
    auto at = std::find(mQueue.begin(), mQueue.end(), entry);
    if (at != mQueue.end()) mQueue.erase(at);
    Pool().Free(entry);
}

// Needs mQueueLock held for writing. When it returns false the request is untouched, with no
// reference added, so the caller can still read it synchronously.
bool TAsyncFileIO::InsertLocked(TAsyncRequest* request) {
    if (!mWorker) return false;
    TReadInProgress* entry = Pool().Allocate();
    if (!entry) return false;
    request->AddRef(); // the queue's reference
    request->mStatus = TAsyncRequest::StatusQueued;
    entry->request = request;
    entry->key = GetKey(*request);
    PlaceLocked(entry);
    return true;
}

bool TAsyncFileIO::InsertRequest(TAsyncRequest* request) {
    mQueueLock.LockWrite();
    bool inserted = InsertLocked(request);
    if (inserted) mWake.Set();
    mQueueLock.UnlockWrite();
    return inserted;
}

void TAsyncFileIO::InsertMultipleRequests(const TLibVector<TAsyncRequest*>& requests,
                                          TLibVector<TAsyncRequest*>& leftOver) {
    mQueueLock.LockWrite();
    for (TAsyncRequest* request : requests)
        if (!InsertLocked(request)) leftOver.push_back(request);
    // One wake serves the whole batch, and only if something was queued: with 5 requests and 2
    // left over, 2 < 5 sets the event. This counts on leftOver being empty on entry.
    if (leftOver.size() < requests.size()) mWake.Set();
    mQueueLock.UnlockWrite();
}

TError TAsyncFileIO::Barge(TAsyncRequest* request, int value, bool absolute) {
    // A relative value is subtracted because lower priorities are read first: 100 barged by 30
    // becomes 70, and 10 barged by 30 would be -20 and is held at 0.
    int priority = absolute ? value : int(request->mPriority.load()) - value;
    priority = std::clamp(priority, 0, 255);
    mQueueLock.LockWrite();
    auto at =
        std::find_if(mQueue.begin(), mQueue.end(), [&](const TReadInProgress* e) { return e->request == request; });
    if (at != mQueue.end()) {
        // Entries keep their identity when moved, so the worker still removes
        // the entry it took even when the request's read has begun.
        TReadInProgress* entry = *at;
        // The entry is taken out before its key changes, since changing it in place would break
        // the sort order.
        mQueue.erase(at);
        request->mPriority = static_cast<unsigned char>(priority);
        entry->key = GetKey(*request);
        PlaceLocked(entry);
    }
    mQueueLock.UnlockWrite();
    return kErrOk;
}

TError TAsyncFileIO::Quit(TAsyncRequest* request) {
    if (mOverlapped) {
        // CancelIo affects only reads issued by the calling thread, so an overlapped request has
        // to be cancelled on the thread that submitted it. The alertable sleep then lets the
        // aborted read's completion run.
        if (request->mFile != INVALID_HANDLE_VALUE) CancelIo(request->mFile);
        SleepEx(0, TRUE);
        return kErrOk;
    }
    // Only a mark, which the worker looks at before it starts a read; a read already under way
    // runs to its end.
    request->mCancelled = true;
    return kErrOk;
}

// A second call finds no worker and an empty queue and does nothing more. It must not be called
// from a callback on the worker, which would then wait for its own end.
void TAsyncFileIO::Terminate() {
    if (mOverlapped) return;
    mQueueLock.LockWrite();
    HANDLE worker = mWorker;
    mWorker = nullptr; // from now on submissions are read on the caller's thread
    mQueueLock.UnlockWrite();
    if (worker) {
        // Set before the event, so that the woken worker finds it at the top of its loop.
        mQuit = true;
        mWake.Set();
        // The worker stops before its next read; one still inside a read or a
        // callback is waited for, since the queue's references below must not
        // be dropped under it.
        if (WaitForSingleObject(worker, 1000) == WAIT_TIMEOUT) WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
    }
    mQueueLock.LockWrite();
    TLibVector<TReadInProgress*> dropped;
    dropped.swap(mQueue);
    mQueue.reserve(kPoolSize);
    for (TReadInProgress* entry : dropped) Pool().Free(entry);
    mQueueLock.UnlockWrite();
    // Done outside the queue lock, as dropping the last reference runs the request's destructor.
    for (TReadInProgress* entry : dropped) entry->request->Release();
}

// ----------------------------------------------------------------- worker

DWORD TAsyncFileIO::StaticThreadProc(void* parameter) {
    CoInitialize(nullptr);
    SetThreadName(-1, "ASyncIO");
    return static_cast<TAsyncFileIO*>(parameter)->ThreadProc();
}

uint32_t TAsyncFileIO::ThreadProc() {
    while (!mQuit) {
        // Looked at only in the outer loop, so a new affinity takes effect once the queue has been
        // drained, not between two queued reads.
        uint32_t affinity = mRequestedAffinity;
        if (affinity != mAppliedAffinity) {
            SetThreadAffinity(affinity);
            mAppliedAffinity = affinity;
        }
        mQueueLock.LockRead();
        size_t count = mQueue.size();
        if (count == 0) {
            mQueueLock.UnlockRead();
            mWake.Wait();
            continue;
        }
        // Each pass starts with the read lock held and count fresh. The entry stays in the queue
        // while its file is read, but the lock is released, so other threads can submit and barge
        // meanwhile.
        while (count > 0) {
            TReadInProgress* entry = mQueue.front();
            TAsyncRequest* request = entry->request;
            mQueueLock.UnlockRead();
            // A cancelled request ends without a callback and with kErrOk as its error; only the
            // status tells it from a completed one.
            if (request->mCancelled) {
                request->mError = kErrOk;
                request->mStatus = TAsyncRequest::StatusCancelled;
            } else {
                request->mStatus = TAsyncRequest::StatusInProgress;
                if (mQuit) return 100; // Terminate drops the queue's references
                int32_t error = PerformRead(request, request->mFileName);
                request->mError = error;
                request->mStatus = error ? TAsyncRequest::StatusFailed : TAsyncRequest::StatusComplete;
                request->DoCompletionCallback(error == kErrOk);
            }
            // The entry goes before the reference, so that no entry ever
            // points at a destroyed request.
            mQueueLock.LockWrite();
            RemoveLocked(entry);
            mQueueLock.UnlockWrite();
            request->Release();
            mQueueLock.LockRead();
            count = mQueue.size();
        }
        mQueueLock.UnlockRead();
    }
    return 100;
}

// ------------------------------------------------------------- alignment

TAsyncFileIO::TName TAsyncFileIO::GetDriveString(TName fileName) {
    // Yields the lower-case root that GetDiskFreeSpaceA expects: "C:\data\a.bin" gives "c:\", and
    // a name without a drive gives the root of the current directory.
    TName drive = fileName.Left(2);
    drive.LowerCase();
    if (drive.GetLength() == 2 && drive.GetCharacter(1) == ':' && drive.GetCharacter(0) >= 'a' &&
        drive.GetCharacter(0) <= 'z')
        return drive.Plus("\\");
    char current[256];
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // When the buffer is too small, the system returns the size it needs instead of the length
    // written, hence the test against the buffer's size.
    if (length == 0 || length >= sizeof current) return TName("c:\\");
    TName root = TName(current).Left(3);
    root.LowerCase();
    return root;
}

// The sector size is asked once per drive letter and then kept in mAlignments. Only powers of two
// are accepted, because SetupForRead masks with alignment - 1.
uint32_t TAsyncFileIO::GetAlignment(const TName& fileName) {
    TName drive = GetDriveString(fileName);
    char letter = drive.GetCharacter(0);
    mAlignmentLock.Lock();
    auto found = mAlignments.find(letter);
    uint32_t alignment = found != mAlignments.end() ? found->second : 0;
    if (!alignment) {
        DWORD perCluster, bytesPerSector = 0, freeClusters, totalClusters;
        if (GetDiskFreeSpaceA(drive.GetData(), &perCluster, &bytesPerSector, &freeClusters, &totalClusters) &&
            bytesPerSector && (bytesPerSector & (bytesPerSector - 1)) == 0) {
            alignment = bytesPerSector;
            mAlignments[letter] = alignment;
        } else {
            alignment = 512; // the usual sector; asked again next time
        }
    }
    mAlignmentLock.Release();
    return alignment;
}

// ------------------------------------------------------------ overlapped

TError TAsyncFileIO::ReadOverlapped(TAsyncRequest* request) {
    request->mStatus = TAsyncRequest::StatusFailed;
    HANDLE file;
    int32_t error = OpenForRead(request, request->mFileName, FILE_FLAG_OVERLAPPED, file);
    if (error) {
        request->mError = error;
        return error;
    }
    uint32_t fileOffset = 0, byteCount = 0;
    request->SetupForRead(fileOffset, byteCount);
    // From here the request owns the handle, which must stay open until the read completes; Quit
    // uses it to cancel.
    request->mFile = file;
    if (!request->mOverlapped) request->mOverlapped = new TOverlappedRead;
    std::memset(&request->mOverlapped->overlapped, 0, sizeof(OVERLAPPED));
    request->mOverlapped->overlapped.Offset = fileOffset;
    request->mOverlapped->request = request;
    request->mStatus = TAsyncRequest::StatusInProgress;
    // Taken before the read is issued, and given back either in the failure branch below or at the
    // end of ReadOverlappedCompleted.
    request->AddRef(); // the read in flight
    if (!ReadFileEx(file, request->mReadTarget, byteCount, &request->mOverlapped->overlapped,
                    StaticOverlappedCallback) ||
        GetLastError() != ERROR_SUCCESS) {
        CloseHandle(file);
        request->mFile = INVALID_HANDLE_VALUE;
        request->Fail(kErrFileRead);
        request->Release();
        return kErrFileRead;
    }
    request->mError = kErrOk;
    return kErrOk;
}

void TAsyncFileIO::StaticOverlappedCallback(DWORD errorCode, DWORD bytesTransferred, _OVERLAPPED* overlapped) {
    TAsyncRequest* request = reinterpret_cast<TOverlappedRead*>(overlapped)->request;
    request->mReader->ReadOverlappedCompleted(request, errorCode, bytesTransferred);
}

void TAsyncFileIO::ReadOverlappedCompleted(TAsyncRequest* request, uint32_t systemError, uint32_t) {
    // Cancelled reads end as they do on the worker: no error and no callback.
    if (systemError == ERROR_OPERATION_ABORTED) {
        request->mError = kErrOk;
        request->mStatus = TAsyncRequest::StatusCancelled;
    } else if (systemError != 0) {
        request->Fail(kErrFileRead);
        request->DoCompletionCallback(false);
    } else {
        request->mError = kErrOk;
        request->mStatus = TAsyncRequest::StatusComplete;
        request->DoCompletionCallback(true);
    }
    CloseHandle(request->mFile);
    // Reset so that the destructor, which the Release below may trigger, does not close the handle
    // a second time. Release comes last because the request may be gone afterwards.
    request->mFile = INVALID_HANDLE_VALUE;
    request->Release();
}
