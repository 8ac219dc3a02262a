#pragma once
// TAsyncImporter: the worker thread "AsyncImpt" that imports queued
// resources one after the other, first in, first out. A bank queues the
// pair {bank, empty resource} in the queued state; the worker has the bank
// import it, which moves the state to importing and then to loaded (or back
// to none on failure). The game thread may ask what is queued, cancel a
// queued request or wait for the one in progress.
#include <atomic>
#include <cstdint>

#include "TarnBase/General/CriticalSection.h"
#include "TarnBase/General/LibContainers.h"

class TResource;
class TResourceBank_I;

struct TBankResourcePair {
    TResourceBank_I* mBank; // owns the resource's entry; outlives the request
    TResource* mResource;   // the object to fill; the queue holds a reference
};

class TAsyncImporter {
public:
    TAsyncImporter() = default;
    TAsyncImporter(const TAsyncImporter&) = default;
    TAsyncImporter& operator=(const TAsyncImporter&) = default;

    static void StartUp();
    // Stops the worker after the import in progress; queued requests stay.
    static void ShutDown();
    static uint32_t GetThreadID() { return ThreadID; }
    static void* MainProc(void* argument, int handle);
    // Takes a reference on the resource, queues the pair and wakes the worker.
    static void AddToQueue(TBankResourcePair& pair);
    // The queued resource of that identifier, or null once the worker took it.
    static TResource* IsResourceInAsyncQueue(uint32_t id);
    // Cancels the first queued request of the identifier: its state becomes
    // none and the queue's reference is released. False when none is queued.
    static bool RemoveFromQueue(uint32_t id);
    // Cancels every queued request of the bank (the bank is going away).
    static void RemoveBankFromQueue(TResourceBank_I* bank);
    static uint32_t GetCurrentAsyncResource() { return CurrentAsyncResourceID; }
    // Cancels the request when it is queued, else waits while it is imported.
    static void QuitAsyncRead(uint32_t id);
    // The worker applies the mask before it next looks at the queue.
    static void SetAffinity(uint32_t mask) { m_uThreadAffinity = mask; }

    static TLibVector<TBankResourcePair> TheQueue;
    static TLibMap<uint32_t, TResource*> TheMap;
    static TCriticalSection QueueLock;
    static int ThreadHandle;
    static std::atomic<uint32_t> ThreadID;
    static std::atomic<bool> ThreadRunning;
    static std::atomic<uint32_t> CurrentAsyncResourceID;
    static std::atomic<uint32_t> m_uThreadAffinity;
    static uint32_t m_uThreadAffinityPrevious;

private:
    static TBankResourcePair PopFront();
    // Removes the queued request at `index` (under QueueLock).
    static TBankResourcePair TakeAt(size_t index);
    // Sets the state to none and drops the queue's reference (no QueueLock
    // held: the release may reach the bank, whose lock comes first).
    static void Drop(const TBankResourcePair& pair);
    static void ImportOne(const TBankResourcePair& pair);
};
