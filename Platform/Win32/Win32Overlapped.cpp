/*
 * Serves overlapped reads from one detached thread and hands their results back through a call
 * queue per thread. ReadFileEx marks the block pending and queues the read; IoThreadMain takes it
 * and performs it unlocked, then Finish stores the outcome and queues the completion for the next
 * alertable wait. Two locks guard the shared state, one for the reads and one for all call queues.
 * Finish takes the second while the first is held, so code holding the queue lock must not take
 * the I/O lock.
 */
#include "Platform/Win32/Win32Overlapped.h"

#include "Platform/Win32/Win32Error.h"
#include "Platform/Win32/Win32Thread.h"
#include "Platform/Win32/Win32Time.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// ---- asynchronous procedure calls ----

struct TApcQueue {
    std::deque<std::pair<PAPCFUNC, ULONG_PTR>> calls;
    // Manual reset, so a finished wait leaves it set; only DeliverApcs clears it, once the queue
    // is empty.
    HANDLE pending = CreateEventA(nullptr, TRUE, FALSE, nullptr); // set while calls wait
};

struct TApcRegistry {
    std::mutex lock;
    // Shared pointers let a caller go on using a queue after the registry lock is released.
    std::map<DWORD, std::shared_ptr<TApcQueue>> queues;
};

TApcRegistry& Apcs() {
    static TApcRegistry* registry = new TApcRegistry; // outlives the threads that use it
    return *registry;
}

std::shared_ptr<TApcQueue> QueueOf(DWORD threadId) {
    TApcRegistry& registry = Apcs();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::shared_ptr<TApcQueue>& queue = registry.queues[threadId];
    if (!queue) queue = std::make_shared<TApcQueue>();
    return queue;
}

// The thread's queue once one was made for it; null otherwise.
std::shared_ptr<TApcQueue> FindQueue(DWORD threadId) {
    TApcRegistry& registry = Apcs();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.queues.find(threadId);
    return found == registry.queues.end() ? nullptr : found->second;
}

bool Enqueue(DWORD threadId, PAPCFUNC function, ULONG_PTR parameter) {
    if (threadId == 0 || !function) return false;
    // QueueOf takes the registry lock itself, and that mutex is not recursive, so this must come
    // before the guard below.
    std::shared_ptr<TApcQueue> queue = QueueOf(threadId);
    std::lock_guard<std::mutex> guard(Apcs().lock);
    queue->calls.emplace_back(function, parameter);
    // Signalled under the lock: set later, it could follow a delivery that already emptied the
    // queue and wake a wait with nothing to run.
    SetEvent(queue->pending);
    return true;
}

// Runs the calling thread's queued calls, one at a time and without a lock
// held (a call may queue more). Returns how many ran.
int DeliverApcs(TApcQueue& queue) {
    int delivered = 0;
    for (;;) {
        std::pair<PAPCFUNC, ULONG_PTR> call;
        {
            std::lock_guard<std::mutex> guard(Apcs().lock);
            if (queue.calls.empty()) {
                // The empty check and the reset share one locked section; otherwise the reset
                // could wipe out the signal of a call queued in between.
                ResetEvent(queue.pending);
                return delivered;
            }
            call = queue.calls.front();
            queue.calls.pop_front();
        }
        call.first(call.second);
        ++delivered;
    }
}

// ---- overlapped reads ----

struct TPendingRead {
    HANDLE file;
    LPVOID buffer;
    DWORD toRead;
    LPOVERLAPPED overlapped;
    LPOVERLAPPED_COMPLETION_ROUTINE completion;
    // Thread that receives the routine, and the only one whose CancelIo matches this read.
    DWORD issuer;
};

// A queued call carries a single ULONG_PTR, so the routine and its three arguments travel in one
// heap block, freed by RunCompletion.
struct TCompletion {
    LPOVERLAPPED_COMPLETION_ROUTINE routine;
    DWORD error;
    DWORD bytes;
    LPOVERLAPPED overlapped;
};

struct TIoThread {
    std::mutex lock;
    // Shared by the I/O thread and the waiters in GetOverlappedResult, hence notify_all: waking
    // just one could pick the wrong kind of waiter.
    std::condition_variable changed;
    std::deque<TPendingRead> reads;
    bool held = false;
    bool running = false;
};

TIoThread& Io() {
    static TIoThread* io = new TIoThread; // the I/O thread is detached and never ends
    return *io;
}

void RunCompletion(ULONG_PTR parameter) {
    std::unique_ptr<TCompletion> done(reinterpret_cast<TCompletion*>(parameter));
    done->routine(done->error, done->bytes, done->overlapped);
}

// Records the outcome in the block, wakes GetOverlappedResult and queues the
// routine to the issuing thread. The I/O lock is held.
void Finish(const TPendingRead& read, DWORD error, DWORD bytes) {
    read.overlapped->Internal = error;
    read.overlapped->InternalHigh = bytes;
    if (read.overlapped->hEvent) SetEvent(read.overlapped->hEvent);
    Io().changed.notify_all();
    if (read.completion) {
        auto* done = new TCompletion{read.completion, error, bytes, read.overlapped};
        // A refused call never reaches RunCompletion, so the block is freed here.
        if (!Enqueue(read.issuer, RunCompletion, reinterpret_cast<ULONG_PTR>(done))) delete done;
    }
}

void IoThreadMain() {
    TIoThread& io = Io();
    std::unique_lock<std::mutex> guard(io.lock);
    for (;;) {
        io.changed.wait(guard, [&] { return !io.held && !io.reads.empty(); });
        TPendingRead read = io.reads.front();
        io.reads.pop_front();
        // Unlocked so that other threads can issue, cancel and query during the read. This one has
        // left the deque, so CancelIo no longer finds it.
        guard.unlock();
        // The read itself goes through the positioned ReadFile of the file slice.
        OVERLAPPED at = *read.overlapped;
        DWORD got = 0;
        // ReadFile works on the copy, so the caller's block stays STATUS_PENDING until Finish
        // writes to it under the lock.
        DWORD error = ReadFile(read.file, read.buffer, read.toRead, &got, &at) ? 0 : GetLastError();
        // Asking for 512 bytes and getting 0 ends as ERROR_HANDLE_EOF; getting 100 is a success
        // with 100, and so is asking for 0.
        if (error == 0 && got == 0 && read.toRead > 0) error = ERROR_HANDLE_EOF;
        guard.lock();
        Finish(read, error, got);
    }
}

} // namespace

DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, ULONG_PTR parameter) {
    DWORD id = GetThreadId(thread);
    if (!Enqueue(id, function, parameter)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return 1;
}

DWORD SleepEx(DWORD milliseconds, BOOL alertable) {
    if (!alertable) {
        Sleep(milliseconds);
        return 0;
    }
    // A zero-length poll of a thread nobody ever queued to needs no queue:
    // status polls from many threads then cost nothing.
    std::shared_ptr<TApcQueue> queue = FindQueue(GetCurrentThreadId());
    if (!queue && milliseconds == 0) return 0;
    // The queue must exist before the wait, since its event is what a later Enqueue signals.
    if (!queue) queue = QueueOf(GetCurrentThreadId());
    if (DeliverApcs(*queue) > 0) return WAIT_IO_COMPLETION;
    if (WaitForSingleObject(queue->pending, milliseconds) != WAIT_OBJECT_0) return 0;
    DeliverApcs(*queue);
    return WAIT_IO_COMPLETION;
}

DWORD WaitForSingleObjectEx(HANDLE object, DWORD milliseconds, BOOL alertable) {
    if (!alertable) return WaitForSingleObject(object, milliseconds);
    std::shared_ptr<TApcQueue> queue = QueueOf(GetCurrentThreadId());
    // Calls already queued end the wait at once, without the object being looked at.
    if (DeliverApcs(*queue) > 0) return WAIT_IO_COMPLETION;
    HANDLE objects[2] = {object, queue->pending};
    DWORD result = WaitForMultipleObjects(2, objects, FALSE, milliseconds);
    // Index 1 is the queue's event; the object's own signal, a timeout or a failure is returned
    // unchanged.
    if (result != WAIT_OBJECT_0 + 1) return result;
    DeliverApcs(*queue);
    return WAIT_IO_COMPLETION;
}

BOOL ReadFileEx(HANDLE file, LPVOID buffer, DWORD toRead, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE completion) {
    // A null buffer is accepted for a read of zero bytes.
    if (!file || file == INVALID_HANDLE_VALUE || !overlapped || (!buffer && toRead > 0)) {
        SetLastError(!overlapped || !buffer ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    TIoThread& io = Io();
    {
        std::lock_guard<std::mutex> guard(io.lock);
        // Set before the I/O thread can see the read, so a reused block never shows its previous
        // result as the new one.
        overlapped->Internal = STATUS_PENDING;
        overlapped->InternalHigh = 0;
        io.reads.push_back(TPendingRead{file, buffer, toRead, overlapped, completion, GetCurrentThreadId()});
        if (!io.running) {
            io.running = true;
            std::thread(IoThreadMain).detach();
        }
    }
    io.changed.notify_all();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    if (!overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TIoThread& io = Io();
    std::unique_lock<std::mutex> guard(io.lock);
    if (overlapped->Internal == STATUS_PENDING) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // This wait is not alertable: the read's routine stays queued until the issuing thread
        // waits alertably.
        io.changed.wait(guard, [&] { return overlapped->Internal != STATUS_PENDING; });
    }
    // Stored for a failed read too; a cancelled one gives 0.
    if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    if (overlapped->Internal != 0) {
        SetLastError(static_cast<DWORD>(overlapped->Internal));
        return FALSE;
    }
    return TRUE;
}

BOOL CancelIo(HANDLE file) {
    if (!file || file == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    TIoThread& io = Io();
    DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(io.lock);
    for (auto it = io.reads.begin(); it != io.reads.end();) {
        if (it->file == file && it->issuer == self) {
            // Finish reads the entry by reference, so it comes before the erase, and it relies on
            // the I/O lock held here.
            Finish(*it, ERROR_OPERATION_ABORTED, 0);
            it = io.reads.erase(it);
        } else {
            ++it;
        }
    }
    return TRUE;
}

void Win32HoldOverlappedReads(bool hold) {
    TIoThread& io = Io();
    {
        std::lock_guard<std::mutex> guard(io.lock);
        // Affects only reads not yet taken; one already being performed still finishes.
        io.held = hold;
    }
    io.changed.notify_all();
}
