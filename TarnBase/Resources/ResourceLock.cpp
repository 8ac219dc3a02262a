/*
 * Provides one process-wide lock that its owning thread may take repeatedly, counting the depth
 * and freeing the mutex at the last release.
 */
#include "TarnBase/Resources/ResourceLock.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {
struct TLockState {
    std::mutex mMutex;
    std::atomic<std::thread::id> mOwner{};
    int mDepth = 0; // touched only by the owner
};

TLockState& State() {
    static TLockState state;
    return state;
}
} // namespace

TResourceDataLock& GetResourceDataLock() {
    static TResourceDataLock lock;
    return lock;
}

void TResourceDataLock::Lock() {
    TLockState& s = State();
    // Only the calling thread can store its own id, so this test needs no mutex.
    if (s.mOwner.load() == std::this_thread::get_id()) {
        ++s.mDepth;
        return;
    }
    s.mMutex.lock();
    s.mOwner.store(std::this_thread::get_id());
    s.mDepth = 1;
}

void TResourceDataLock::Release() {
    TLockState& s = State();
    if (s.mOwner.load() != std::this_thread::get_id()) return;
    if (--s.mDepth > 0) return;
    // Cleared while the mutex is still held, or it could erase the next owner's id.
    s.mOwner.store(std::thread::id());
    s.mMutex.unlock();
}

int TResourceDataLock::ReleaseAll() {
    TLockState& s = State();
    if (s.mOwner.load() != std::this_thread::get_id()) return 0;
    int depth = s.mDepth;
    s.mDepth = 0;
    s.mOwner.store(std::thread::id());
    s.mMutex.unlock();
    return depth;
}

void TResourceDataLock::Reacquire(int depth) {
    if (depth <= 0) return;
    Lock();
    // Restores the depth from ReleaseAll: after 3, three releases are due again.
    State().mDepth = depth;
}
