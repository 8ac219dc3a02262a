// The asynchronous file reader: requests, the worker's queue order, barging,
// cancelling, sector-aligned reads, Terminate and the overlapped mode.
#include "TarnBase/Files/AsyncFileIO.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/ResourceDataLocation.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Reaches into private state of the reader that the tests cannot observe through its public calls.
struct TAsyncFileIOProbe {
    static bool Started(TAsyncFileIO& io) { return io.mStarted; }
    static bool Quitting(TAsyncFileIO& io) { return io.mQuit; }
    static void SwitchOverlapped(TAsyncFileIO& io, bool on) {
        // The reader is started before the flag is set, so no first start can follow the switch.
        io.EnsureStarted();
        io.mOverlapped = on;
    }
    static std::string DriveString(const char* name) { return TAsyncFileIO::GetDriveString(name).GetData(); }
    static uint32_t Alignment(TAsyncFileIO& io, const char* name) { return io.GetAlignment(name); }
};

struct TAsyncRequestProbe {
    static int References(TAsyncRequest* request) { return request->mReferences; }
};

namespace {

typedef TAsyncRequest R;

// The i / 251 term keeps the bytes from repeating every 256: position 0 holds 0 and position 256
// holds 1. Data read from a wrong offset therefore shows up in the comparison.
std::string Pattern(int size) {
    std::string bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Records every completion; optionally holds the first one until released,
// which keeps the worker busy while a test arranges the queue.
class TRecorder : public TAsyncCallback {
public:
    struct TCall {
        TAsyncRequest* request;
        bool success;
        DWORD thread;
    };

    // Sets the flag without the lock, so call it before submitting anything that could complete.
    void HoldFirst() { mHold = true; }
    void OnCompletion(TAsyncRequest* request, bool success) override {
        std::unique_lock<std::mutex> guard(mLock);
        // The call is recorded before any waiting, so WaitForCalls(1) returns while the worker is
        // still inside this callback.
        mCalls.push_back({request, success, GetCurrentThreadId()});
        mChanged.notify_all();
        // The wait gives up the lock, which lets Calls and Release run meanwhile. Only the first
        // completion is held; later ones pass straight through.
        if (mHold && mCalls.size() == 1) mChanged.wait(guard, [&] { return !mHold; });
    }
    void WaitForCalls(size_t count) {
        std::unique_lock<std::mutex> guard(mLock);
        // The count is a running total over the whole test, the held call included, not the number
        // of new calls.
        mChanged.wait(guard, [&] { return mCalls.size() >= count; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(mLock);
        mHold = false;
        mChanged.notify_all();
    }
    // Returns a copy, so callers can walk it while the worker goes on adding calls.
    std::vector<TCall> Calls() {
        std::lock_guard<std::mutex> guard(mLock);
        return mCalls;
    }
    std::vector<TAsyncRequest*> Order() {
        std::vector<TAsyncRequest*> order;
        for (const TCall& call : Calls()) order.push_back(call.request);
        return order;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<TCall> mCalls;
    bool mHold = false;
};

// Gives each test a scratch directory with two files, a reader of its own and a recorder. The
// simulated sector size is process-wide, so TearDown sets it back.
class AsyncFileIO : public testing::Test {
protected:
    void SetUp() override {
        mData = Pattern(8192);
        mDir.WriteFile("data.bin", mData);
        mDir.WriteFile("other.bin", Pattern(300));
        Win32SetSectorSize(512);
    }
    void TearDown() override {
        // Drops the caller's reference for each request. This runs before the members are
        // destroyed, so the reader still exists.
        for (TAsyncRequest* request : mRequests) request->Release();
        Win32SetSectorSize(0);
    }

    std::string Path(const char* leaf = "data.bin") { return mDir / leaf; }
    TAsyncRequest* Make(const std::string& path, int offset, int size, uint32_t flags, unsigned char priority = 0) {
        TAsyncRequest* request = mIO.NewRequest();
        // Recorded before Initialise, so the request is released even when that fails.
        mRequests.push_back(request);
        request->SetCallbackOnCompletion(&mRecorder);
        EXPECT_EQ(
            request->Initialise(TAsyncRequest::TName(path.c_str()), offset, size, R::CombineFlags(flags), priority)
                .GetCode(),
            0);
        return request;
    }
    // Submits a request whose callback holds the worker until Release.
    TAsyncRequest* OccupyWorker() {
        // Only the first completion is held, so call this before anything else completes. The
        // blocker also counts as one call: a test that queues four more requests waits for five.
        mRecorder.HoldFirst();
        TAsyncRequest* blocker = Make(Path(), 0, 16, R::ReadModeThread);
        EXPECT_EQ(blocker->Submit().GetCode(), 0);
        mRecorder.WaitForCalls(1);
        return blocker;
    }
    std::string Bytes(TAsyncRequest* request) {
        // The length is passed explicitly because the pattern contains zero bytes.
        return std::string(reinterpret_cast<const char*>(request->GetBuffer()), request->GetNumBytes());
    }

    TScratchDir mDir;
    std::string mData;
    TRecorder mRecorder;
    TAsyncFileIO mIO; // after the recorder: its worker ends before the recorder goes
    std::vector<TAsyncRequest*> mRequests;
};

TEST_F(AsyncFileIO, SectorAlignedReadCoversWholeSectors) {
    for (uint32_t mode : {uint32_t(R::ReadModeSync), uint32_t(R::ReadModeThread)}) {
        SCOPED_TRACE(mode);
        TAsyncRequest* request = Make(Path(), 1000, 100, mode | R::ReadSectorAligned);
        ASSERT_EQ(request->Submit().GetCode(), 0);
        // Completions add up across the two passes, and the synchronous one runs first, so the
        // second pass waits for a total of two.
        mRecorder.WaitForCalls(mode == R::ReadModeSync ? 1 : 2);
        EXPECT_EQ(request->GetStatus(), R::StatusComplete);
        EXPECT_EQ(Bytes(request), mData.substr(1000, 100));
        // The read began at the sector boundary 512, in an aligned target, and
        // covered 1024 bytes: 488 bytes lead in, the rest runs to 1536.
        const unsigned char* target = request->GetBuffer() - 488;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(target) % 512, 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(target), 1024), mData.substr(512, 1024));
    }
}

TEST_F(AsyncFileIO, ExternalBufferIsNotAligned) {
    std::vector<unsigned char> buffer(100);
    TAsyncRequest* request = Make(Path(), 1000, 100, R::ReadModeSync | R::ReadSectorAligned);
    // The buffer is set after Initialise and before Submit. It holds exactly the 100 bytes asked
    // for, so a read rounded out to whole sectors would overrun it; the sector flag has to give
    // way.
    request->UseExternalBuffer(buffer.data());
    ASSERT_EQ(request->Submit().GetCode(), 0);
    EXPECT_EQ(request->GetBuffer(), buffer.data());
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), mData.substr(1000, 100));
}

TEST_F(AsyncFileIO, WholeFileAndPastTheEnd) {
    // A size of -1 asks for everything, and the request then reports the real length, 8192.
    TAsyncRequest* whole = Make(Path(), 0, -1, R::ReadModeSync);
    ASSERT_EQ(whole->Submit().GetCode(), 0);
    EXPECT_EQ(whole->GetNumBytes(), 8192);
    EXPECT_EQ(Bytes(whole), mData);

    TAsyncRequest* beyond = Make(Path(), 8100, 200, R::ReadModeSync);
    ASSERT_EQ(beyond->Submit().GetCode(), 0); // not a failure: the bytes that exist arrive
    // The count stays at the requested 200 although the file ends 92 bytes after 8100. The last
    // 108 bytes are not file data, so callers cannot use this number to detect a short read.
    EXPECT_EQ(beyond->GetNumBytes(), 200);
    EXPECT_EQ(Bytes(beyond).substr(0, 92), mData.substr(8100));
}

TEST_F(AsyncFileIO, MissingFileFailsOnEitherThread) {
    TAsyncRequest* sync = Make(Path("missing.bin"), 0, 10, R::ReadModeSync);
    EXPECT_EQ(sync->Submit().GetCode(), 0x10010);
    EXPECT_EQ(sync->GetStatus(), R::StatusFailed);
    EXPECT_EQ(sync->GetError().GetCode(), 0x10010);
    EXPECT_TRUE(mRecorder.Calls().empty()); // the caller learns it from the result alone

    TAsyncRequest* queued = Make(Path("missing.bin"), 0, -1, R::ReadModeThread);
    // Submit reports only that the request was queued; the open failure surfaces later through the
    // callback, the status and GetError.
    EXPECT_EQ(queued->Submit().GetCode(), 0);
    mRecorder.WaitForCalls(1);
    EXPECT_FALSE(mRecorder.Calls()[0].success); // the worker always calls back
    EXPECT_EQ(queued->GetStatus(), R::StatusFailed);
    EXPECT_EQ(queued->GetError().GetCode(), 0x10010);
}

TEST_F(AsyncFileIO, InitialiseAndSubmitNeedTheirStatus) {
    TAsyncRequest* request = Make(Path(), 0, 10, R::ReadModeSync, 3);
    // A request that is already initialised refuses new values and keeps its old ones: priority
    // stays 3 and the mode stays synchronous.
    EXPECT_EQ(request->Initialise(TAsyncRequest::TName("elsewhere"), 5, 5, R::ReadModeThread, 9).GetCode(), 0x10000);
    EXPECT_EQ(request->GetPriority(), 3);
    EXPECT_EQ(request->GetFlags() & R::ReadModeMask, R::ReadModeSync);
    // Putting the status back is what allows a request to be initialised again.
    request->SetStatus(R::StatusUninitialised);
    EXPECT_EQ(request->Initialise(TAsyncRequest::TName("elsewhere"), 5, 5, R::ReadModeThread, 9).GetCode(), 0);
    EXPECT_EQ(request->GetPriority(), 9);
    request->SetStatus(R::StatusUninitialised);
    // Of the negative sizes tried here, -1 has a meaning and -2 is refused.
    EXPECT_EQ(request->Initialise(TAsyncRequest::TName("x"), 0, -2, R::ReadModeSync, 0).GetCode(), 0x10000);

    TAsyncRequest* fresh = mIO.NewRequest();
    mRequests.push_back(fresh);
    EXPECT_EQ(fresh->Submit().GetCode(), 0x10000);
    EXPECT_EQ(fresh->Cancel().GetCode(), 0x10000);
    EXPECT_EQ(fresh->Barge(1, true).GetCode(), 0x10000);
    // Neither Initialise nor a refused Submit starts the reader.
    EXPECT_FALSE(TAsyncFileIOProbe::Started(mIO));
}

TEST_F(AsyncFileIO, ModesZeroAndThreeGoToTheWorker) {
    // Mode bits are settled during Initialise. With overlapped reading off, both the default and
    // the overlapped mode turn into the thread mode.
    TAsyncRequest* zero = Make(Path(), 0, 8, R::ReadModeDefault | 0x100);
    TAsyncRequest* three = Make(Path(), 8, 8, R::ReadModeOverlapped);
    EXPECT_EQ(zero->GetFlags(), R::CombineFlags(R::ReadModeThread | 0x100)); // other bits pass through
    EXPECT_EQ(three->GetFlags(), R::ReadModeThread);
    EXPECT_EQ(zero->Submit().GetCode(), 0);
    EXPECT_EQ(three->Submit().GetCode(), 0);
    mRecorder.WaitForCalls(2);
    for (const TRecorder::TCall& call : mRecorder.Calls()) EXPECT_NE(call.thread, GetCurrentThreadId());
}

TEST_F(AsyncFileIO, QueueOrderIsPriorityThenFileThenOffsetNewestFirst) {
    OccupyWorker();
    // Submitted against the expected order. Urgent wins with priority 0 despite its offset of 200,
    // earlier follows with offset 32, and of the two equal keys the newer runs first.
    TAsyncRequest* older = Make(Path(), 64, 8, R::ReadModeThread, 1);
    TAsyncRequest* newer = Make(Path(), 64, 8, R::ReadModeThread, 1); // same key as older
    TAsyncRequest* earlier = Make(Path(), 32, 8, R::ReadModeThread, 1);
    TAsyncRequest* urgent = Make(Path("other.bin"), 200, 8, R::ReadModeThread, 0);
    for (TAsyncRequest* request : {older, newer, earlier, urgent}) {
        EXPECT_EQ(request->Submit().GetCode(), 0);
        EXPECT_EQ(request->GetStatus(), R::StatusQueued);
    }
    mRecorder.Release();
    // Four requests and the blocker, which is why the comparison below skips the first entry.
    mRecorder.WaitForCalls(5);
    std::vector<TAsyncRequest*> order = mRecorder.Order();
    EXPECT_EQ(std::vector<TAsyncRequest*>(order.begin() + 1, order.end()),
              (std::vector<TAsyncRequest*>{urgent, earlier, newer, older}));
    EXPECT_EQ(Bytes(earlier), mData.substr(32, 8));
}

TEST_F(AsyncFileIO, BargeMovesQueuedRequests) {
    OccupyWorker();
    TAsyncRequest* first = Make(Path(), 0, 8, R::ReadModeThread, 0);
    TAsyncRequest* second = Make(Path(), 16, 8, R::ReadModeThread, 0);
    TAsyncRequest* late = Make(Path(), 0, 8, R::ReadModeThread, 5);
    TAsyncRequest* sunk = Make(Path(), 0, 8, R::ReadModeThread, 2);
    for (TAsyncRequest* request : {first, second, late, sunk}) request->Submit();

    EXPECT_EQ(late->Barge(10, false).GetCode(), 0); // 5 - 10 clamps to 0, before the equal key
    EXPECT_EQ(late->GetPriority(), 0);
    // With true the amount is added, making the request less urgent: 2 + 300 is capped at 255.
    // With false it is subtracted.
    EXPECT_EQ(sunk->Barge(300, true).GetCode(), 0);
    EXPECT_EQ(sunk->GetPriority(), 255);
    mRecorder.Release();
    mRecorder.WaitForCalls(5);
    std::vector<TAsyncRequest*> order = mRecorder.Order();
    EXPECT_EQ(std::vector<TAsyncRequest*>(order.begin() + 1, order.end()),
              (std::vector<TAsyncRequest*>{late, first, second, sunk}));

    EXPECT_EQ(first->Barge(1, true).GetCode(), 0); // finished: nothing changes
    EXPECT_EQ(first->GetPriority(), 0);
}

TEST_F(AsyncFileIO, CancelledQueuedRequestEndsWithoutCallback) {
    OccupyWorker();
    TAsyncRequest* cancelled = Make(Path(), 0, 8, R::ReadModeThread, 0);
    TAsyncRequest* after = Make(Path(), 8, 8, R::ReadModeThread, 1);
    cancelled->Submit();
    after->Submit();
    EXPECT_EQ(TAsyncRequestProbe::References(cancelled), 2); // the caller's and the queue's
    EXPECT_EQ(cancelled->Cancel().GetCode(), 0);
    mRecorder.Release();
    // The cancelled entry has priority 0 and sorts ahead of after, so once after has completed the
    // worker is done with it. The two calls are the blocker's and after's.
    mRecorder.WaitForCalls(2);
    EXPECT_EQ(mRecorder.Order().back(), after);
    EXPECT_EQ(cancelled->GetStatus(), R::StatusCancelled);
    // Cancelling is not an error: the status tells of it while the error code stays 0.
    EXPECT_EQ(cancelled->GetError().GetCode(), 0);
    EXPECT_EQ(TAsyncRequestProbe::References(cancelled), 1);

    // Reused, the request reads again rather than staying cancelled.
    cancelled->SetStatus(R::StatusUninitialised);
    ASSERT_EQ(cancelled->Initialise(TAsyncRequest::TName(Path().c_str()), 0, 8, R::ReadModeSync, 0).GetCode(), 0);
    EXPECT_EQ(cancelled->Submit().GetCode(), 0);
    EXPECT_EQ(cancelled->GetStatus(), R::StatusComplete);
}

TEST_F(AsyncFileIO, AfterTerminateCallbacksRunOnTheCallersThread) {
    TAsyncRequest* before = Make(Path(), 0, 8, R::ReadModeThread);
    before->Submit();
    mRecorder.WaitForCalls(1);
    EXPECT_NE(mRecorder.Calls()[0].thread, GetCurrentThreadId());

    mIO.Terminate();
    TAsyncRequest* after = Make(Path(), 8, 8, R::ReadModeThread);
    EXPECT_EQ(after->Submit().GetCode(), 0);
    EXPECT_EQ(after->GetStatus(), R::StatusComplete); // read inside Submit
    // No waiting is needed, as the callback has already run by the time Submit returns.
    ASSERT_EQ(mRecorder.Calls().size(), 2u);
    EXPECT_EQ(mRecorder.Calls()[1].thread, GetCurrentThreadId());
    EXPECT_EQ(Bytes(after), mData.substr(8, 8));
}

TEST_F(AsyncFileIO, TerminateWaitsForTheWorkerBeforeDroppingTheQueue) {
    OccupyWorker();
    TAsyncRequest* waiting = Make(Path(), 0, 8, R::ReadModeThread, 0);
    waiting->Submit();
    // Terminate waits for the worker, and the worker is held until Release. Called on this thread
    // it would never return, so it gets a thread of its own.
    std::thread terminator([&] { mIO.Terminate(); });
    while (!TAsyncFileIOProbe::Quitting(mIO)) std::this_thread::yield();
    // Released only once the quit flag is seen; any sooner and the worker could read the waiting
    // request in full.
    mRecorder.Release(); // the worker leaves the callback, takes the next entry and stops
    terminator.join();
    EXPECT_EQ(waiting->GetStatus(), R::StatusInProgress);  // begun, never read
    EXPECT_EQ(TAsyncRequestProbe::References(waiting), 1); // the queue's reference is gone
    // Only the blocker called back; a request dropped by Terminate gets no completion, so nobody
    // should wait for one.
    EXPECT_EQ(mRecorder.Calls().size(), 1u);
}

TEST_F(AsyncFileIO, SubmitMultipleRequests) {
    // An empty batch succeeds without starting the reader.
    EXPECT_TRUE(mIO.SubmitMultipleRequests({}, R::ReadModeThread));
    EXPECT_FALSE(TAsyncFileIOProbe::Started(mIO));

    TAsyncRequest* read = Make(Path(), 0, 8, R::ReadModeThread);
    TAsyncRequest* missing = Make(Path("missing.bin"), 0, 8, R::ReadModeThread);
    TAsyncRequest* untouched = Make(Path(), 8, 8, R::ReadModeThread);
    // The batch runs in order and stops at the first failure, so the third request is never
    // submitted and could still be used.
    EXPECT_FALSE(mIO.SubmitMultipleRequests({read, missing, untouched}, R::ReadModeSync));
    EXPECT_EQ(read->GetStatus(), R::StatusComplete);
    EXPECT_EQ(missing->GetStatus(), R::StatusFailed);
    EXPECT_EQ(untouched->GetStatus(), R::StatusInitialised);

    TAsyncRequest* a = Make(Path(), 16, 8, R::ReadModeSync);
    TAsyncRequest* b = Make(Path("other.bin"), 0, -1, R::ReadModeSync);
    EXPECT_TRUE(mIO.SubmitMultipleRequests({a, b}, R::ReadModeDefault)); // the batch's mode decides
    // The total is three: one from read above, then a and b. The missing file added none, because
    // a synchronous failure makes no callback, so index 1 is the first of this batch.
    mRecorder.WaitForCalls(3);
    EXPECT_EQ(mRecorder.Calls()[1].thread == GetCurrentThreadId(), false);
    EXPECT_EQ(Bytes(b), Pattern(300));
}

TEST_F(AsyncFileIO, ResourceIDsReadThroughTheLocator) {
    struct TFake : TResourceDataLocator_I {
        std::string path;
        bool GetResourceDataLocation(uint32_t id, TName& out, uint64_t& offset, uint32_t& size) override {
            // Only resource 42 is known; it starts at byte 4000 of the data file and has a size of
            // 50.
            if (id != 42) return false;
            out = path.c_str();
            offset = 4000;
            size = 50;
            return true;
        }
        TName& GetResourceFileName(TName& out, uint32_t) override { return out = ""; }
    } fake;
    fake.path = Path();
    TResourceDataLocator_I* previous = SetResourceDataLocator(&fake);

    TAsyncRequest* request = mIO.NewRequest();
    mRequests.push_back(request);
    // An unknown resource is refused here, before any reading, and the request can still be
    // initialised with another id.
    EXPECT_EQ(request->Initialise(7u, 0, -1, R::ReadModeSync, 0).GetCode(), 0x10000);
    // The offset counts from the start of the resource, 4000 + 10 = 4010, and -1 takes the size
    // from the locator.
    ASSERT_EQ(request->Initialise(42u, 10, -1, R::ReadModeSync, 0).GetCode(), 0);
    EXPECT_EQ(request->Submit().GetCode(), 0);
    EXPECT_EQ(request->GetResourceID(), 42u);
    EXPECT_EQ(Bytes(request), mData.substr(4010, 50));
    // The locator is global and the fake lives on this stack frame, so the previous one must be
    // back before returning.
    SetResourceDataLocator(previous);
}

TEST_F(AsyncFileIO, DriveStringsShareOneSectorSize) {
    // Drive strings are lower case with a backslash, so both spellings of the path give one key.
    EXPECT_EQ(TAsyncFileIOProbe::DriveString("C:/Data/a.wav"), "c:\\");
    EXPECT_EQ(TAsyncFileIOProbe::DriveString("c:\\data\\b.wav"), "c:\\");
    char current[256];
    ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
    std::string root = std::string(current).substr(0, 3);
    for (char& c : root) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A relative name belongs to the drive of the current directory.
    EXPECT_EQ(TAsyncFileIOProbe::DriveString("relative.wav"), root);

    Win32SetSectorSize(1024);
    // The first question for this drive, so it gets the 1024 set just above and not the 512 from
    // SetUp.
    EXPECT_EQ(TAsyncFileIOProbe::Alignment(mIO, "C:/Data/a.wav"), 1024u);
    Win32SetSectorSize(4096); // asked once per drive letter
    EXPECT_EQ(TAsyncFileIOProbe::Alignment(mIO, "c:\\data\\b.wav"), 1024u);
}

TEST_F(AsyncFileIO, OverlappedReadsCompleteWhenTheCallerWaitsAlertably) {
    TAsyncFileIOProbe::SwitchOverlapped(mIO, true);
    TAsyncRequest* request = Make(Path(), 100, 50, R::ReadModeThread);
    // While overlapped reading is on, the thread mode is turned into the overlapped one.
    EXPECT_EQ(request->GetFlags(), R::ReadModeOverlapped);
    ASSERT_EQ(request->Submit().GetCode(), 0);
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Nothing signals this event, so the wait can end only through a completion routine, which
    // Windows runs on the thread that waits alertably. That is why the callback carries this
    // thread's id.
    EXPECT_EQ(WaitForSingleObjectEx(never, INFINITE, TRUE), DWORD(WAIT_IO_COMPLETION));
    ASSERT_EQ(mRecorder.Calls().size(), 1u);
    EXPECT_EQ(mRecorder.Calls()[0].thread, GetCurrentThreadId());
    EXPECT_EQ(request->GetStatus(), R::StatusComplete);
    EXPECT_EQ(Bytes(request), mData.substr(100, 50));
    EXPECT_EQ(TAsyncRequestProbe::References(request), 1);

    // Cancelled before the system began the read: no callback.
    Win32HoldOverlappedReads(true);
    // Reads are held back at this point, so the request is certain to be pending when Cancel
    // reaches it.
    TAsyncRequest* cancelled = Make(Path(), 0, 50, R::ReadModeThread);
    ASSERT_EQ(cancelled->Submit().GetCode(), 0);
    EXPECT_EQ(cancelled->GetStatus(), R::StatusInProgress);
    EXPECT_EQ(cancelled->Cancel().GetCode(), 0);
    Win32HoldOverlappedReads(false);
    EXPECT_EQ(cancelled->GetStatus(), R::StatusCancelled);
    EXPECT_EQ(mRecorder.Calls().size(), 1u);

    TAsyncRequest* missing = Make(Path("missing.bin"), 0, 8, R::ReadModeThread);
    // Here the file is opened inside Submit, so a missing one is reported at once; in thread mode
    // Submit returns 0 and the failure comes later.
    EXPECT_EQ(missing->Submit().GetCode(), 0x10010);
    CloseHandle(never);
    TAsyncFileIOProbe::SwitchOverlapped(mIO, false);
}

} // namespace
