#include "TarnBase/Resources/AsyncImporter.h"

#include <thread>

#include "TarnBase/General/Locks/Event.h"
#include "TarnBase/General/Thread.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceLock.h"

TLibVector<TBankResourcePair> TAsyncImporter::TheQueue;
TLibMap<uint32_t, TResource*> TAsyncImporter::TheMap;
TCriticalSection TAsyncImporter::QueueLock;
int TAsyncImporter::ThreadHandle = 0;
std::atomic<uint32_t> TAsyncImporter::ThreadID{0};
std::atomic<bool> TAsyncImporter::ThreadRunning{false};
std::atomic<uint32_t> TAsyncImporter::CurrentAsyncResourceID{0};
std::atomic<uint32_t> TAsyncImporter::m_uThreadAffinity{0};
uint32_t TAsyncImporter::m_uThreadAffinityPrevious = 0;

namespace {
// Wakes the worker. An auto-reset event stays set until the worker waits,
// so a request queued between its look at the queue and its wait is not
// lost.
TEvent& WakeEvent() {
    static TEvent event(false);
    return event;
}

// A process that ends with the worker still running (a manager never shut
// down) destroys the wake event the worker waits on, and the queue it reads,
// under it. This object is built after the event on the first start, so it
// is destroyed before the event and stops the worker while both still exist.
struct TStopWorkerAtExit {
    ~TStopWorkerAtExit() { TAsyncImporter::ShutDown(); }
};

class TQueueGuard {
public:
    TQueueGuard() { TAsyncImporter::QueueLock.Lock(); }
    ~TQueueGuard() { TAsyncImporter::QueueLock.Release(); }
};
} // namespace

void TAsyncImporter::StartUp() {
    if (ThreadHandle != 0) return;
    WakeEvent();
    static TStopWorkerAtExit stopAtExit;
    ThreadRunning = true;
    int handle = 0;
    uint32_t id = 0;
    if (SpawnThread(&TAsyncImporter::MainProc, &handle, &id)) {
        ThreadHandle = handle;
        ThreadID = id;
    } else {
        ThreadRunning = false;
    }
}

void TAsyncImporter::ShutDown() {
    if (ThreadHandle == 0) return;
    ThreadRunning = false;
    WakeEvent().Set();
    WaitForThreadEnd(ThreadHandle, nullptr);
    ThreadHandle = 0;
    ThreadID = 0;
}

void* TAsyncImporter::MainProc(void*, int) {
    SetThreadName(-1, "AsyncImpt");
    while (ThreadRunning) {
        uint32_t affinity = m_uThreadAffinity;
        if (affinity != m_uThreadAffinityPrevious) {
            m_uThreadAffinityPrevious = affinity;
            SetThreadAffinity(affinity);
            std::this_thread::yield();
        }
        for (;;) {
            // The data lock comes before the queue's, as on every path that
            // queues from inside an import; holding it while the request is
            // taken keeps its identifier from changing under the worker.
            TResourceDataGuard data;
            TBankResourcePair pair;
            {
                TQueueGuard guard;
                if (TheQueue.empty()) break;
                pair = PopFront();
                CurrentAsyncResourceID = pair.mResource->GetID();
            }
            ImportOne(pair);
            CurrentAsyncResourceID = 0;
        }
        if (!ThreadRunning) break;
        WakeEvent().Wait();
    }
    return nullptr;
}

void TAsyncImporter::ImportOne(const TBankResourcePair& pair) {
    TResourceDataGuard guard;
    static_cast<TResourceBank*>(pair.mBank)->ImportResource(pair.mResource);
    pair.mResource->ReleaseRef();
}

void TAsyncImporter::AddToQueue(TBankResourcePair& pair) {
    pair.mResource->AcquireRef();
    {
        TQueueGuard guard;
        TheQueue.push_back(pair);
        TheMap.emplace(pair.mResource->GetID(), pair.mResource);
    }
    WakeEvent().Set();
}

TBankResourcePair TAsyncImporter::TakeAt(size_t index) {
    TBankResourcePair pair = TheQueue[index];
    TheQueue.erase(TheQueue.begin() + static_cast<std::ptrdiff_t>(index));
    TheMap.erase(pair.mResource->GetID());
    return pair;
}

TBankResourcePair TAsyncImporter::PopFront() {
    TQueueGuard guard;
    return TakeAt(0);
}

TResource* TAsyncImporter::IsResourceInAsyncQueue(uint32_t id) {
    TQueueGuard guard;
    auto it = TheMap.find(id);
    return it == TheMap.end() ? nullptr : it->second;
}

void TAsyncImporter::Drop(const TBankResourcePair& pair) {
    TResourceDataGuard guard;
    pair.mResource->SetAsyncState(AsyncStateNone);
    pair.mResource->ReleaseRef();
}

bool TAsyncImporter::RemoveFromQueue(uint32_t id) {
    TBankResourcePair pair{};
    {
        TQueueGuard guard;
        size_t i = 0;
        while (i < TheQueue.size() && TheQueue[i].mResource->GetID() != id) ++i;
        if (i == TheQueue.size()) return false;
        pair = TakeAt(i);
    }
    Drop(pair);
    return true;
}

void TAsyncImporter::RemoveBankFromQueue(TResourceBank_I* bank) {
    TLibVector<TBankResourcePair> dropped;
    {
        TQueueGuard guard;
        for (size_t i = 0; i < TheQueue.size();) {
            if (TheQueue[i].mBank == bank)
                dropped.push_back(TakeAt(i));
            else
                ++i;
        }
    }
    for (const TBankResourcePair& pair : dropped) Drop(pair);
}

// The import in progress may need the resource data lock to end (an import
// inside the resource's own read takes it), so the wait lets go of it, as a
// bank's removal does.
void TAsyncImporter::QuitAsyncRead(uint32_t id) {
    if (id == 0 || RemoveFromQueue(id) || CurrentAsyncResourceID != id) return;
    TResourceDataUnguard unguard;
    while (CurrentAsyncResourceID == id) std::this_thread::yield();
}
