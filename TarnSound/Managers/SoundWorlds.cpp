/*
 * Tracks which worlds are taken in a 32-bit mask, one bit per world, and routes listener calls
 * through a single active pointer. Allocation, level and activity are separate states: changing
 * one leaves the others alone unless a method sets both. The level calls set the targets, and
 * Process has to run regularly for the fades to move.
 */
#include "TarnSound/Managers/SoundWorlds.h"

TSoundWorlds::TSoundWorlds() : mDefaultWorld(0), mAllocationMask(0), mActiveWorld(nullptr) {}

void TSoundWorlds::Init() {
    mDefaultWorld = AllocateWorld();
    mStack.reserve(kReservedStackEntries);
    mActiveWorld = &mWorlds[mDefaultWorld];
    mActiveWorld->SetLevel(1.0f);
}

int TSoundWorlds::AllocateWorld() {
    // With worlds 0, 1 and 3 taken (mask 0xB) this returns 2 and the mask becomes 0xF.
    for (int i = 0; i < kNumWorlds; ++i) {
        const uint32_t bit = 1u << i;
        if (!(mAllocationMask & bit)) {
            mAllocationMask |= bit;
            return i;
        }
    }
    return 0;
}

// Clears just the allocation bit; the world keeps its level and stays active if it was.
void TSoundWorlds::FreeWorld(int index) {
    if (!IsValidIndex(index)) return;
    mAllocationMask &= ~(1u << index);
}

void TSoundWorlds::AddWorld(int index) {
    if (!IsValidIndex(index)) return;
    mActiveWorld = &mWorlds[index];
    mActiveWorld->SetLevel(1.0f);
}

void TSoundWorlds::RemoveWorld(int index) {
    if (!IsValidIndex(index)) return;
    mWorlds[index].SetLevel(0.0f);
}

// Mask 0x5 raises worlds 0 and 2 and lowers the rest. The loop runs upward, so world 2 ends up
// active.
void TSoundWorlds::SetActiveWorlds(uint32_t mask) {
    for (int i = 0; i < kNumWorlds; ++i) {
        if (mask & (1u << i)) {
            mActiveWorld = &mWorlds[i];
            mWorlds[i].SetLevel(1.0f);
        } else {
            mWorlds[i].SetLevel(0.0f);
        }
    }
}

void TSoundWorlds::SetDefaultWorldActive() { SetActiveWorlds(1u << mDefaultWorld); }

TSfxWorld* TSoundWorlds::GetWorld(int index) { return IsValidIndex(index) ? &mWorlds[index] : nullptr; }

float TSoundWorlds::GetWorldLevel(int index) const { return IsValidIndex(index) ? mWorlds[index].GetLevel() : 0.0f; }

void TSoundWorlds::SetListener(const TVector3& from, const TVector3& to, const TVector3& up) {
    if (mActiveWorld) mActiveWorld->GetListener().Set(from, to, up);
}

TVector3& TSoundWorlds::GetListenerPosition() {
    if (mActiveWorld) return mActiveWorld->GetListener().GetFrom();
    // Handed out by reference, so a caller could write through it: put it
    // back to the origin every time.
    static TVector3 origin;
    origin.Set(0.0f, 0.0f, 0.0f);
    return origin;
}

void TSoundWorlds::Process() {
    for (TSfxWorld& world : mWorlds) world.Process();
}

void TSoundWorlds::Push(TSfxWorld* world) {
    // A full stack doubles (from at least one entry).
    if (mStack.size() == mStack.capacity()) mStack.reserve(mStack.capacity() ? mStack.capacity() * 2 : 1);
    // The pointer is saved even when it is null, so Pop restores exactly the earlier state.
    mStack.push_back(mActiveWorld);
    mActiveWorld = world ? world : &mWorlds[mDefaultWorld];
}

void TSoundWorlds::Pop() {
    if (mStack.empty()) return;
    mActiveWorld = mStack.back();
    mStack.pop_back();
}

void TSoundWorlds::SetClock(TSoundWorldClock* clock) {
    for (TSfxWorld& world : mWorlds) world.SetClock(clock);
}
