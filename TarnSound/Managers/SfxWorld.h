#pragma once
// TSfxWorld: one sound space with its own listener and its own level. Every
// sound bound to the world is scaled by the level, so fading the world fades
// all of its sounds together. A fade runs from a start level to a target
// level over a duration measured on the world's clock; Process moves the
// current level along it.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnSound/Managers/SoundListener.h"
#include "TarnSound/Managers/SoundWorldClock.h"

class TSfxWorld : public TBaseAllocator {
public:
    static constexpr uint32_t kDefaultFadeMilliseconds = 1000;

    TSfxWorld();

    // Fades from the current level to the given one over 1000 ms.
    void SetLevel(float level);
    // Restarts the fade towards the present target over the given time; the
    // start and target levels stay. A time of 0 freezes the fade where it is.
    void StartFade(int milliseconds);
    // Advances the fade to the clock's present time.
    void Process();

    float GetLevel() const { return mCurrentLevel; }
    float GetFadeStartLevel() const { return mFadeStartLevel; }
    float GetFadeTargetLevel() const { return mFadeTargetLevel; }
    uint32_t GetFadeDuration() const { return mFadeDuration; }
    uint32_t GetFadeStart() const { return mFadeStart; }
    bool IsFading() const { return mFading != 0; }

    TSoundListener& GetListener() { return mListener; }
    const TSoundListener& GetListener() const { return mListener; }

    // The clock must outlive the world; null restores the default clock.
    void SetClock(TSoundWorldClock* clock) { mClock = clock ? clock : &TSoundWorldClock::GetDefault(); }

private:
    uint8_t mFading : 1;
    uint32_t mFadeDuration;
    uint32_t mFadeStart;
    float mCurrentLevel;
    float mFadeStartLevel;
    float mFadeTargetLevel;
    TSoundListener mListener;
    TSoundWorldClock* mClock;
};
