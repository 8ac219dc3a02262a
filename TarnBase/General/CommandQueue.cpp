/*
 * Keeps undo history in a ring of owned command pointers. Counting from mOldest, the first mDone
 * entries are executed and the next mUndone are waiting for redo, so Undo and Redo only shift the
 * border between them.
 */
#include "TarnBase/General/CommandQueue.h"

TCommandQueue::TCommandQueue(int capacity)
    : mCapacity(capacity < 1 ? 1 : capacity), mOldest(0), mDone(0), mUndone(0), mCommands(nullptr) {
    mCommands = reinterpret_cast<TCommand**>(
        GetAllocatorInstance().Alloc(static_cast<uint32_t>(mCapacity * sizeof(TCommand*))));
    for (int i = 0; i < mCapacity; ++i) mCommands[i] = nullptr;
}

TCommandQueue::~TCommandQueue() {
    Clear();
    GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(mCommands));
}

void TCommandQueue::Clear() {
    for (int i = 0; i < mDone + mUndone; ++i) {
        delete At(i);
        At(i) = nullptr;
    }
    mOldest = mDone = mUndone = 0;
}

void TCommandQueue::DoCommand(TCommand* command) {
    // mDone + mUndone never exceeds mCapacity, so dropping any undone command already frees a
    // slot. With capacity 4, 3 done and 1 undone leave room for one; only 4 done costs the oldest.
    if (mUndone > 0) {
        for (int i = mDone; i < mDone + mUndone; ++i) {
            delete At(i);
            At(i) = nullptr;
        }
        mUndone = 0;
    } else if (mDone == mCapacity) {
        delete At(0);
        At(0) = nullptr;
        mOldest = (mOldest + 1) % mCapacity;
        --mDone;
    }
    At(mDone) = command;
    ++mDone;
    command->Execute();
}

void TCommandQueue::Undo() {
    if (mDone == 0) return;
    // The undone side runs from the most recently undone, which is the
    // command just before it in the ring: no entry moves.
    --mDone;
    ++mUndone;
    At(mDone)->UnExecute();
}

void TCommandQueue::Redo() {
    if (mUndone == 0) return;
    At(mDone)->Execute();
    ++mDone;
    --mUndone;
}
