/*
 * Moves a level linearly between two values by clock time rather than by call count. SetLevel and
 * StartFade only record the fade; the level changes when Process runs.
 */
#include "TarnSound/Managers/SfxWorld.h"

TSfxWorld::TSfxWorld()
    : mFading(0), mFadeDuration(kDefaultFadeMilliseconds), mFadeStart(0), mCurrentLevel(1.0f), mFadeStartLevel(1.0f),
      mFadeTargetLevel(1.0f), mClock(&TSoundWorldClock::GetDefault()) {}

void TSfxWorld::SetLevel(float level) {
    // Starting from the level reached so far keeps an interrupted fade from jumping.
    mFadeStartLevel = mCurrentLevel;
    mFadeTargetLevel = level;
    mFadeDuration = kDefaultFadeMilliseconds;
    mFadeStart = mClock->GetFastTimeStamp();
    mFading = 1;
}

void TSfxWorld::StartFade(int milliseconds) {
    mFadeDuration = static_cast<uint32_t>(milliseconds);
    mFadeStart = mClock->GetFastTimeStamp();
    mFading = 1;
}

void TSfxWorld::Process() {
    if (!mFading || mFadeDuration == 0) return;
    // Unsigned difference: a fade that started just before the time stamp
    // wrapped still measures its true elapsed time.
    const uint32_t elapsed = mClock->GetFastTimeStamp() - mFadeStart;
    if (elapsed > mFadeDuration) {
        mCurrentLevel = mFadeTargetLevel;
        mFading = 0;
        return;
    }
    // At 250 of 1000 ms from 1.0 to 0.2 the fraction is 0.25 and the level 0.8.
    const float fraction = static_cast<float>(elapsed) / static_cast<float>(mFadeDuration);
    mCurrentLevel = mFadeStartLevel + (mFadeTargetLevel - mFadeStartLevel) * fraction;
}
