#pragma once
// TSoundWorlds: the 32 sound worlds of the sound-effect manager, which of
// them are allocated, which one is active (new sounds bind to it), and a
// stack that lets a caller make another world active for a moment: push,
// play, pop. Pushing and popping never start a fade.
//
// All calls come from the thread that drives the sound-effect manager.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnSound/Managers/SfxWorld.h"

class TSoundWorlds : public TBaseAllocator {
public:
    static constexpr int kNumWorlds = 32;
    static constexpr size_t kReservedStackEntries = 32;

    TSoundWorlds();
    // The active world and the stack point into this object's own worlds.
    TSoundWorlds(const TSoundWorlds&) = delete;
    TSoundWorlds& operator=(const TSoundWorlds&) = delete;

    // Allocates the default world, makes it active and fades it in.
    void Init();

    // Lowest free world, now allocated; 0 (and nothing changed) when all
    // 32 are taken.
    int AllocateWorld();
    void FreeWorld(int index);

    // Makes the world active and fades it to 1.0.
    void AddWorld(int index);
    // Fades the world to 0.0; the active world stays.
    void RemoveWorld(int index);
    // Fades every world in the mask to 1.0 and every other to 0.0; the
    // highest world in the mask becomes active (a 0 mask changes nothing).
    void SetActiveWorlds(uint32_t mask);
    void SetDefaultWorldActive();

    // Out-of-range indices give null, level 0.0, or do nothing.
    TSfxWorld* GetWorld(int index);
    TSfxWorld* GetActiveWorld() { return mActiveWorld; }
    float GetWorldLevel(int index) const;
    int GetDefaultWorldIndex() const { return mDefaultWorld; }
    uint32_t GetAllocationMask() const { return mAllocationMask; }

    // The active world's listener; nothing without an active world.
    void SetListener(const TVector3& from, const TVector3& to, const TVector3& up);
    // The active world's listener position, or (0, 0, 0) without one.
    TVector3& GetListenerPosition();

    // Advances every world's fade.
    void Process();

    // Saves the active world and makes the given one (the default world
    // for null) active.
    void Push(TSfxWorld* world);
    // Makes the world saved by the matching Push active again. A Pop with
    // nothing pushed does nothing.
    void Pop();
    size_t GetStackDepth() const { return mStack.size(); }
    size_t GetStackCapacity() const { return mStack.capacity(); }

    // The clock for every world's fades; it must outlive the worlds. Null
    // restores the default clock.
    void SetClock(TSoundWorldClock* clock);

private:
    static bool IsValidIndex(int index) { return index >= 0 && index < kNumWorlds; }

    int mDefaultWorld;
    uint32_t mAllocationMask;
    TSfxWorld* mActiveWorld;
    TSfxWorld mWorlds[kNumWorlds];
    TLibVector<TSfxWorld*> mStack;
};
