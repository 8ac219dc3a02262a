#pragma once
// TSfxPlayPool: the records of playing sounds. The pool is allocated once at
// a fixed size; a record's tag is its slot, so tag 0 is kept by a dummy record
// taken first and never names a sound. Taking and freeing allocate nothing.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"

#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Vector.h"

class TSfxProperties;
class TSfxWorld;

// One playing or virtual sound. While a record is used it holds one instance
// of its properties; the pool releases it when the record is freed.
struct TSfxPlayRecord {
    enum TState : uint8_t {
        StateAlive = 0x01,         // set by every level computation
        StateStopAfterFade = 0x02, // the fade-out frees the sound when it completes
        StatePlayingOut = 0x04,
        StateWasRunning = 0x08, // running when the pause began
    };
    enum TFlags : uint8_t {
        FlagLooped = 0x01,
        FlagGUI = 0x02,
        FlagJuggled = 0x04,
        FlagASR = 0x08,
        FlagFadingIn = 0x40,
        FlagFadingOut = 0x80,
    };

    bool mUsed = false;
    TSfxWorld* mWorld = nullptr;
    int mChannel = -1; // primary stream, -1 virtual, -2 the dummy record
    uint8_t mLastUpdate = 0;
    float mLevel = 0.0f;
    float mDistanceGain = 0.0f;
    uint8_t mState = 0;
    uint8_t mLayer = 0;          // low 5 bits
    uint8_t mBankAndSustain = 0; // bank in the low 4 bits, sustain in bit 4
    float mFadeGain = 1.0f;
    uint8_t mFlags = 0;
    TSfxProperties* mProperties = nullptr;
    TVector3 mPosition;
    TSfxProperties* mQueuedProperties = nullptr;
    float mVolume = 1.0f;
    float mBaseLevel = 0.0f;
    TTime mFadeStart;
    float mFadeTime = 0.0f;
    float mFadeFrom = 1.0f;
    float mFadeTo = 1.0f;
    TTime mStartTime;
    TTime mEndTime;
    float mPan = 0.0f; // turns
    float mDistance = 0.0f;
    float mSpread = 0.0f;
    float mPerceivedLevel = 0.0f;

    int GetBank() const { return mBankAndSustain & 0x0F; }
    bool GetSustain() const { return (mBankAndSustain & 0x10) != 0; }
    bool IsLooped() const { return (mFlags & FlagLooped) != 0; }
    bool IsGUI() const { return (mFlags & FlagGUI) != 0; }
    bool IsFading() const { return (mFlags & (FlagFadingIn | FlagFadingOut)) != 0; }
};

class TSfxPlayPool {
public:
    TSfxPlayPool() = default;
    ~TSfxPlayPool() { FreeStorage(); }
    TSfxPlayPool(const TSfxPlayPool&) = delete;
    TSfxPlayPool& operator=(const TSfxPlayPool&) = delete;

    // Drops every record and allocates capacity free ones (none for 0), the
    // capacity rounded up to a multiple of 32.
    void Resize(int capacity);
    void FreeStorage();
    int GetCapacity() const { return mCapacity; }
    int GetUsedCount() const { return mUsed; }

    // The next free record after the search cursor, or null when all are used.
    TSfxPlayRecord* Take();
    void Free(TSfxPlayRecord* record);
    // Frees every used record.
    void FreeAll();
    // The cursor starts again at slot 0.
    void ResetCursor() { mCursor = 0; }

    // The record of a tag when its slot is in use, else null.
    TSfxPlayRecord* FindUsed(uint32_t tag) {
        TSfxPlayRecord* record = GetRecord(tag);
        return record && record->mUsed ? record : nullptr;
    }
    int GetFreeCount() const { return mCapacity - mUsed; }
    TSfxPlayRecord* GetRecord(uint32_t tag) { return tag < uint32_t(mCapacity) ? &mRecords[tag] : nullptr; }
    uint32_t GetTag(const TSfxPlayRecord* record) const { return uint32_t(record - mRecords); }

private:
    TSfxPlayRecord* mRecords = nullptr;
    int mCapacity = 0;
    int mUsed = 0;
    int mCursor = 0;
};
