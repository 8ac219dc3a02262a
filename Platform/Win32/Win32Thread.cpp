/*
 * Builds Windows threads, events, semaphores and mutexes on pthreads and one global lock with one
 * condition variable. Handles point to kernel objects; each waitable kind says whether it is ready
 * and what taking it changes, and a single wait loop uses those two methods for all of them. Each
 * thread has a record, shared by its handle, its thread-local slot and the mutexes it owns, so the
 * record outlives whichever goes first. Suspension is cooperative: a thread stops only when it
 * passes a point that checks its count. Affinity, thread naming and raised exceptions are handled
 * apart from that lock.
 */
#include "Platform/Win32/Win32Thread.h"

#include "Platform/Win32/Win32Error.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One lock and one condition guard every kernel object of the stand-in: any
// change of state wakes every waiter, which re-checks what it waits for.
std::mutex& KernelLock() {
    static std::mutex* lock = new std::mutex; // outlives detached threads
    return *lock;
}
// Also never destroyed, since a detached thread may still be waiting on it while the process
// exits.
std::condition_variable& KernelChanged() {
    static std::condition_variable* changed = new std::condition_variable;
    return *changed;
}

struct TMutexState;

// What is known of one thread. The fields that change while it runs are guarded by the kernel
// lock; the ID is set before the record is shared.
struct TThreadRecord {
    DWORD id = 0;
    int suspendCount = 0;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    // Mutexes to abandon when the thread ends. The pointers are weak because a mutex holds its
    // owner strongly, and two strong links would keep both alive for ever.
    std::vector<std::weak_ptr<TMutexState>> owned;
};

// IDs go up in steps of 4, so the first two are 0x104 and 0x108.
std::atomic<DWORD> gNextThreadId{0x104};

// The calling thread's record lives in a thread-local slot. Objects destroyed
// at process exit (singletons ended by atexit) may still wait on kernel
// objects after the main thread's locals are gone; the two plain flags below
// outlive the slot, so such late callers get a fresh record with the thread's
// old ID instead of reading the freed one.
thread_local bool tSelfGone = false;
// A copy of the record's ID, kept outside the slot so that it can still be read after the slot is
// destroyed.
thread_local DWORD tSelfId = 0;

struct TSelfSlot {
    std::shared_ptr<TThreadRecord> record;
    // Runs when the thread's locals are destroyed; from then on Self() must not touch the slot.
    ~TSelfSlot() { tSelfGone = true; }
};

std::shared_ptr<TThreadRecord>& SelfSlot() {
    thread_local TSelfSlot slot;
    return slot.record;
}

// A thread that CreateThread did not start, such as the main thread, gets its record and ID here
// on first use. A late caller gets a new record each time, which is why ownership is compared by
// ID and not by pointer.
std::shared_ptr<TThreadRecord> Self() {
    if (tSelfGone) {
        auto late = std::make_shared<TThreadRecord>();
        late->id = tSelfId;
        return late;
    }
    std::shared_ptr<TThreadRecord>& self = SelfSlot();
    if (!self) {
        self = std::make_shared<TThreadRecord>();
        self->id = gNextThreadId.fetch_add(4);
        tSelfId = self->id;
    }
    return self;
}

// Stops while another thread has suspended the caller. Kernel lock held.
void HonourSuspension(std::unique_lock<std::mutex>& guard, TThreadRecord& self) {
    // The wait releases the kernel lock, so anything read under it before this call has to be
    // checked again afterwards.
    KernelChanged().wait(guard, [&] { return self.suspendCount <= 0; });
}

// A pseudo-handle that means whichever thread uses it. It points at no object and must be sorted
// out before any cast.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// ---- waitable objects ----

struct TWaitable : Win32KernelObject {
    // Both called with the kernel lock held.
    virtual bool Ready(const TThreadRecord& self) const = 0;
    // Call it only after Ready returned true under the same hold of the lock; it does not test
    // again.
    virtual DWORD Acquire(const std::shared_ptr<TThreadRecord>& self) = 0; // WAIT_OBJECT_0 or WAIT_ABANDONED
};

struct TThreadObject : TWaitable {
    std::shared_ptr<TThreadRecord> record;
    bool Ready(const TThreadRecord&) const override { return record->ended; }
    // An ended thread stays ended, so taking it changes nothing and every waiter gets through.
    DWORD Acquire(const std::shared_ptr<TThreadRecord>&) override { return WAIT_OBJECT_0; }
};

struct TEventObject : TWaitable {
    bool manualReset = false;
    bool signalled = false;
    bool Ready(const TThreadRecord&) const override { return signalled; }
    DWORD Acquire(const std::shared_ptr<TThreadRecord>&) override {
        // An auto-reset event lets one waiter through: the first to take it clears the state, and
        // the others find it unset when they look again.
        if (!manualReset) signalled = false;
        return WAIT_OBJECT_0;
    }
};

struct TSemaphoreObject : TWaitable {
    LONG count = 0;
    LONG maximum = 0;
    bool Ready(const TThreadRecord&) const override { return count > 0; }
    DWORD Acquire(const std::shared_ptr<TThreadRecord>&) override {
        --count;
        return WAIT_OBJECT_0;
    }
};

// The mutex proper, apart from its handles: several handles to one name share one state. It goes
// away with the last of them, and with it the claim on the name.
struct TMutexState {
    std::string name;
    std::shared_ptr<TThreadRecord> owner;
    int recursion = 0;
    bool abandoned = false;
    // Stays -1 for an unnamed mutex, and for a named one whose lock file could not be opened or is
    // held by another process.
    int lockFile = -1; // marks the name for other processes
    ~TMutexState() {
        if (lockFile >= 0) close(lockFile); // drops the flock
    }
};

// The entries are weak, so the table does not keep a mutex alive; an expired entry means that the
// name is free again in this process.
std::map<std::string, std::weak_ptr<TMutexState>>& NamedMutexes() {
    static auto* names = new std::map<std::string, std::weak_ptr<TMutexState>>;
    return *names;
}

// Ownership goes by the thread's ID: a thread calling after its own record
// is gone (an exit handler of the main thread) gets a stand-in record with
// the same ID, and must still be the owner of what it took.
bool OwnedBy(const TMutexState& state, const TThreadRecord& self) { return state.owner && state.owner->id == self.id; }

struct TMutexObject : TWaitable {
    std::shared_ptr<TMutexState> state;
    bool Ready(const TThreadRecord& self) const override { return !state->owner || state->owner->id == self.id; }
    DWORD Acquire(const std::shared_ptr<TThreadRecord>& self) override {
        // A new owner starts the count at 0 and joins the thread's list; the owner taking it again
        // only raises the count. Two takes therefore need two releases.
        if (!OwnedBy(*state, *self)) {
            state->owner = self;
            state->recursion = 0;
            self->owned.push_back(state);
        }
        ++state->recursion;
        // Reported once: the first thread to take the mutex after its owner died learns of it, and
        // later ones get the normal result.
        if (state->abandoned) {
            state->abandoned = false;
            return WAIT_ABANDONED;
        }
        return WAIT_OBJECT_0;
    }
};

template <class T>
T* As(HANDLE handle) {
    // These values are not addresses of objects, and dynamic_cast would read through them. For a
    // real object of another kind the cast gives null, which callers turn into their error.
    if (!handle || handle == INVALID_HANDLE_VALUE || handle == kCurrentThread) return nullptr;
    return dynamic_cast<T*>(static_cast<Win32KernelObject*>(handle));
}

// Null when the handle is not a thread. The shared pointer keeps the record usable even if the
// thread ends meanwhile.
std::shared_ptr<TThreadRecord> ThreadOf(HANDLE handle) {
    if (handle == kCurrentThread) return Self();
    TThreadObject* thread = As<TThreadObject>(handle);
    return thread ? thread->record : nullptr;
}

// A thread that ends owning mutexes abandons them.
void EndThread(const std::shared_ptr<TThreadRecord>& record, DWORD exitCode) {
    std::lock_guard<std::mutex> guard(KernelLock());
    record->ended = true;
    record->exitCode = exitCode;
    for (auto& weak : record->owned) {
        std::shared_ptr<TMutexState> state = weak.lock();
        // The list may name a mutex that has been freed or has passed to another owner; only those
        // still owned by this record are abandoned.
        if (state && state->owner == record) {
            state->owner.reset();
            state->recursion = 0;
            state->abandoned = true;
        }
    }
    record->owned.clear();
    // Wakes those waiting for the thread itself as well as those waiting for its mutexes.
    KernelChanged().notify_all();
}

// Carries the arguments of CreateThread into the new thread, which frees it.
struct TStartRecord {
    std::shared_ptr<TThreadRecord> record;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
};

void* ThreadMain(void* argument) {
    std::unique_ptr<TStartRecord> start(static_cast<TStartRecord*>(argument));
    // Installs the record made by CreateThread before any user code runs, so that the thread sees
    // the ID its creator was given.
    SelfSlot() = start->record;
    tSelfId = start->record->id;
    {
        std::unique_lock<std::mutex> guard(KernelLock());
        HonourSuspension(guard, *start->record); // CREATE_SUSPENDED
    }
    DWORD exitCode = start->start(start->parameter);
    // The end is published only after the start routine has returned, so whoever waits for the
    // thread finds its exit code set.
    EndThread(start->record, exitCode);
    SelfSlot().reset();
    return nullptr;
}

// Only looks and takes nothing. For waitAll every object must be ready at the same moment, so none
// is held while another is awaited. Otherwise the lowest ready index wins.
bool WaitSatisfied(const std::vector<TWaitable*>& objects, bool waitAll, const TThreadRecord& self, size_t& index) {
    if (waitAll) {
        for (TWaitable* object : objects)
            if (!object->Ready(self)) return false;
        index = 0;
        return true;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->Ready(self)) {
            index = i;
            return true;
        }
    }
    return false;
}

// Checking and taking happen under one hold of the lock, so no other thread can slip in between.
// The plain pointers are kept across the wait, so the objects have to outlive it.
DWORD WaitFor(std::vector<TWaitable*> objects, bool waitAll, DWORD milliseconds) {
    std::shared_ptr<TThreadRecord> self = Self();
    // Fixed once, so wake-ups meant for others do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> guard(KernelLock());
    for (;;) {
        // Comes before each look at the objects, so a suspended thread takes nothing until it is
        // resumed.
        HonourSuspension(guard, *self);
        size_t index = 0;
        if (WaitSatisfied(objects, waitAll, *self, index)) {
            DWORD result = WAIT_OBJECT_0;
            if (waitAll) {
                for (TWaitable* object : objects)
                    if (object->Acquire(self) == WAIT_ABANDONED) result = WAIT_ABANDONED_0;
            } else {
                // The index is added to either result: an abandoned mutex in second place gives
                // WAIT_ABANDONED + 1.
                result = objects[index]->Acquire(self) + DWORD(index);
            }
            KernelChanged().notify_all();
            return result;
        }
        // A timeout of 0 is a poll: one look at the objects, no sleep.
        if (milliseconds == 0) return WAIT_TIMEOUT;
        // A wake-up may concern another object, so the loop simply looks again. At the deadline
        // the objects are checked once more, and one that became ready just then is still taken.
        if (milliseconds == INFINITE)
            KernelChanged().wait(guard);
        else if (KernelChanged().wait_until(guard, deadline) == std::cv_status::timeout &&
                 !WaitSatisfied(objects, waitAll, *self, index))
            return WAIT_TIMEOUT;
    }
}

// Named mutexes are shared between processes through lock files in /tmp, or
// in the folder DRAVEX_MUTEX_DIR names (tests give each run its own).
std::string LockFileName(const std::string& name) {
    const char* folder = std::getenv("DRAVEX_MUTEX_DIR");
    std::string file = std::string(folder && *folder ? folder : "/tmp") + "/dravex-mutex-";
    // Characters other than letters and digits become underscores, so the name stays one file
    // name: "Global\Dravex" gives "dravex-mutex-Global_Dravex.lock".
    for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return file + ".lock";
}

// Takes the name's lock file; false when another process holds it.
bool ClaimNameForProcess(TMutexState& state) {
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to a program this process
    // starts.
    int fd = open(LockFileName(state.name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true; // cannot tell: treat the name as new
    // Does not block. The lock belongs to the open descriptor, so it lasts until the state closes
    // it or the process ends; the file itself is left in place.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    state.lockFile = fd;
    return true;
}

std::atomic<Win32ExceptionHook> gExceptionHook{nullptr};

} // namespace

// ---- threads ----

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto record = std::make_shared<TThreadRecord>();
    record->id = gNextThreadId.fetch_add(4);
    // Set before the thread exists, so it cannot reach the start routine before the first
    // ResumeThread.
    if (flags & CREATE_SUSPENDED) record->suspendCount = 1;
    auto* startRecord = new TStartRecord{record, start, parameter};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins the thread; waiting for it goes through its record instead.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Small requests are raised to 64 KB, and 0 leaves the pthread default.
    if (stackSize) pthread_attr_setstacksize(&attributes, std::max<size_t>(stackSize, 64 * 1024));
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, ThreadMain, startRecord);
    pthread_attr_destroy(&attributes);
    if (failed) {
        // On failure no thread took the record over, so it is freed here. After success it belongs
        // to the new thread and must not be touched.
        delete startRecord;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* object = new TThreadObject;
    object->record = record;
    if (threadId) *threadId = record->id;
    return object;
}

HANDLE GetCurrentThread() { return kCurrentThread; }
DWORD GetCurrentThreadId() { return Self()->id; }

DWORD GetThreadId(HANDLE thread) {
    std::shared_ptr<TThreadRecord> record = ThreadOf(thread);
    return record ? record->id : 0;
}

// Gives STILL_ACTIVE until the thread has ended.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    std::shared_ptr<TThreadRecord> record = ThreadOf(thread);
    if (!record || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    *exitCode = record->exitCode;
    return TRUE;
}

// Returns the count before the call. Another thread is not stopped at once: it runs on to its next
// wait, SwitchToThread or Win32SuspensionPoint.
DWORD SuspendThread(HANDLE thread) {
    std::shared_ptr<TThreadRecord> record = ThreadOf(thread);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    std::unique_lock<std::mutex> guard(KernelLock());
    if (record->ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0xFFFFFFFF;
    }
    DWORD previous = DWORD(record->suspendCount++);
    // A thread that suspends itself stops right here and returns only after another has resumed
    // it. The slot is not read once it has been destroyed.
    if (!tSelfGone && record == SelfSlot()) HonourSuspension(guard, *record);
    return previous;
}

DWORD ResumeThread(HANDLE thread) {
    std::shared_ptr<TThreadRecord> record = ThreadOf(thread);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    DWORD previous = DWORD(record->suspendCount);
    // The count does not go below 0, so a surplus resume cannot cancel a later suspend. A thread
    // suspended twice needs two resumes.
    if (record->suspendCount > 0) --record->suspendCount;
    KernelChanged().notify_all();
    return previous;
}

// For long-running code that waits on nothing: without such calls SuspendThread would have no
// effect on it.
void Win32SuspensionPoint() {
    std::shared_ptr<TThreadRecord> self = Self();
    std::unique_lock<std::mutex> guard(KernelLock());
    HonourSuspension(guard, *self);
}

BOOL SwitchToThread() {
    Win32SuspensionPoint();
    sched_yield();
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    std::shared_ptr<TThreadRecord> record = ThreadOf(thread);
    if (!record) return FALSE;
    std::lock_guard<std::mutex> guard(KernelLock());
    record->priority = priority; // kept for GetThreadPriority; POSIX threads are not reprioritised
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    std::shared_ptr<TThreadRecord> record = ThreadOf(thread);
    if (!record) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(KernelLock());
    return record->priority;
}

namespace {

thread_local bool tAffinityRead = false;
thread_local DWORD_PTR tAffinity = 0;

} // namespace

DWORD_PTR Win32OnlineProcessorMask() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0) count = 1;
    // Shifting by the full width of the type is undefined, so that many processors or more give
    // all ones. Below that, 4 processors give 0xF.
    if (count >= long(sizeof(DWORD_PTR) * 8)) return ~DWORD_PTR(0);
    return (DWORD_PTR(1) << count) - 1;
}

// The system is asked once per thread and the answer kept in a thread-local. If it cannot be read
// or comes out empty, the online processors stand in, so the result is not 0.
DWORD_PTR Win32GetThreadAffinity() {
    if (!tAffinityRead) {
        cpu_set_t set;
        CPU_ZERO(&set);
        tAffinity = 0;
        if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) == 0)
            for (unsigned bit = 0; bit < sizeof(DWORD_PTR) * 8; ++bit)
                if (CPU_ISSET(bit, &set)) tAffinity |= DWORD_PTR(1) << bit;
        if (tAffinity == 0) tAffinity = Win32OnlineProcessorMask();
        tAffinityRead = true;
    }
    return tAffinity;
}

bool Win32SetThreadAffinity(DWORD_PTR mask, DWORD_PTR* previous) {
    if ((mask & Win32OnlineProcessorMask()) == 0) return false;
    DWORD_PTR old = Win32GetThreadAffinity();
    tAffinity = mask;
    if (previous) *previous = old;
    return true;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
    // The mask is kept per thread in thread-local storage, which only the thread itself can reach;
    // a handle to another thread gives 0.
    if (thread != kCurrentThread && (tSelfGone || ThreadOf(thread) != SelfSlot())) return 0;
    DWORD_PTR old = 0;
    if (!Win32SetThreadAffinity(mask, &old)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments) {
    // At most 15 arguments are passed on, and a null pointer leaves them zero. The flags are not
    // part of the record.
    Win32ExceptionRecord record{code, std::min<DWORD>(argumentCount, 15), {}};
    for (DWORD i = 0; i < record.argumentCount && arguments; ++i) record.arguments[i] = arguments[i];
    // The hook sees each exception first, the thread-naming one included. Returning from it does
    // not stop the abort below, so a hook that wants to go on must leave another way, for example
    // by throwing.
    if (Win32ExceptionHook hook = gExceptionHook.load()) hook(record);
    if (code == 0x406D1388) {
        // The debugger's convention for naming a thread: {0x1000, name, thread id, 0}.
        if (record.argumentCount >= 3 && record.arguments[0] == 0x1000 && record.arguments[1] &&
            (record.arguments[2] == DWORD(-1) || record.arguments[2] == GetCurrentThreadId())) {
            char name[16] = {};
            const char* given = reinterpret_cast<const char*>(record.arguments[1]);
            std::memcpy(name, given, strnlen(given, sizeof name - 1)); // the system keeps 15 characters
            pthread_setname_np(pthread_self(), name);
        }
        return;
    }
    std::abort(); // no handler: an unhandled exception ends the process
}

// Returns the hook that was set before, so that a caller can put it back.
Win32ExceptionHook Win32SetExceptionHook(Win32ExceptionHook hook) { return gExceptionHook.exchange(hook); }

// ---- waiting ----

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<TWaitable*> waitables;
    // Each handle is checked before the wait starts, so one bad handle fails the call with nothing
    // taken. The pseudo-handle of the current thread counts as bad here.
    for (DWORD i = 0; i < count; ++i) {
        TWaitable* waitable = As<TWaitable>(objects[i]);
        if (!waitable) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        waitables.push_back(waitable);
    }
    return WaitFor(waitables, waitAll != FALSE, milliseconds);
}

// ---- events ----

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    auto* event = new TEventObject;
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    return event;
}

namespace {

// Signalling wakes the waiters to look again; resetting wakes nobody.
BOOL SetEventState(HANDLE handle, bool signalled) {
    TEventObject* event = As<TEventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    event->signalled = signalled;
    if (signalled) KernelChanged().notify_all();
    return TRUE;
}

} // namespace

BOOL SetEvent(HANDLE handle) { return SetEventState(handle, true); }

BOOL ResetEvent(HANDLE handle) { return SetEventState(handle, false); }

// ---- semaphores ----

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR) {
    // Keeps the count between 0 and the maximum from the start; ReleaseSemaphore relies on that.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* semaphore = new TSemaphoreObject;
    semaphore->count = initialCount;
    semaphore->maximum = maximumCount;
    return semaphore;
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount) {
    TSemaphoreObject* semaphore = As<TSemaphoreObject>(handle);
    if (!semaphore || releaseCount <= 0) {
        SetLastError(semaphore ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    // All or nothing: with 3 of 5 in use as count, releasing 3 fails and leaves 3. Subtracting
    // avoids the overflow that adding the two counts could cause.
    if (releaseCount > semaphore->maximum - semaphore->count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount) *previousCount = semaphore->count;
    semaphore->count += releaseCount;
    // One release may let several waiters through, so all are woken, and those that find the count
    // at 0 go back to sleep.
    KernelChanged().notify_all();
    return TRUE;
}

// ---- mutexes ----

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    std::shared_ptr<TThreadRecord> self = Self();
    std::lock_guard<std::mutex> guard(KernelLock());
    auto* object = new TMutexObject;
    bool existed = false;
    if (name && *name) {
        std::weak_ptr<TMutexState>& slot = NamedMutexes()[name];
        object->state = slot.lock();
        if (object->state) {
            existed = true;
        } else {
            object->state = std::make_shared<TMutexState>();
            object->state->name = name;
            existed = !ClaimNameForProcess(*object->state);
            slot = object->state;
        }
    } else {
        object->state = std::make_shared<TMutexState>();
    }
    // Initial ownership is granted only to the call that created the mutex, so a caller who finds
    // ERROR_ALREADY_EXISTS does not own it and has to wait for it.
    if (initialOwner && !existed && !object->state->owner) object->Acquire(self);
    // Set on success too, because callers tell a new mutex from an existing one by the last error
    // alone.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return object;
}

BOOL ReleaseMutex(HANDLE handle) {
    TMutexObject* mutex = As<TMutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<TThreadRecord> self = Self();
    std::lock_guard<std::mutex> guard(KernelLock());
    TMutexState& state = *mutex->state;
    // Only the owning thread may release, and a mutex nobody owns fails the same way.
    if (!OwnedBy(state, *self)) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Inner releases only lower the count; the last one gives the mutex up and wakes the waiters.
    if (--state.recursion == 0) {
        // Keeps the owner's record alive while its list is edited. That record may differ from
        // self when a late caller releases, so the list is reached through the owner.
        std::shared_ptr<TThreadRecord> owner = std::move(state.owner);
        state.owner.reset();
        auto& owned = owner->owned;
        // Removes this mutex and, in passing, entries whose mutex is already gone.
        owned.erase(std::remove_if(owned.begin(), owned.end(),
                                   [&](const std::weak_ptr<TMutexState>& weak) {
                                       return weak.lock().get() == &state || weak.expired();
                                   }),
                    owned.end());
        KernelChanged().notify_all();
    }
    return TRUE;
}
