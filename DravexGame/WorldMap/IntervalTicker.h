#pragma once
// TIntervalTicker: a timer of whole intervals on the game's frame time. Tick
// takes the frame's seconds off the time left and answers how many whole
// intervals ran out; a ticker whose time left is negative (never started)
// restarts at its interval first. An interval counts as run out only once
// the time left has gone below 0, so a time left of exactly 0 waits for the
// next frame. A ticker without a positive interval never ticks. Saved as its
// key, "=" and the time left.
#include <cstdint>

class TIntervalTicker {
public:
    TIntervalTicker() = default;
    TIntervalTicker(float timeLeft, float interval) : mTimeLeft(timeLeft), mInterval(interval) {}

    int32_t Tick(float seconds) {
        if (mInterval <= 0.0f) return 0;
        if (mTimeLeft < 0.0f) mTimeLeft = mInterval;
        mTimeLeft -= seconds;
        int32_t ticks = 0;
        while (mTimeLeft < 0.0f) {
            mTimeLeft += mInterval;
            ++ticks;
        }
        return ticks;
    }

    float GetTimeLeft() const { return mTimeLeft; }
    void SetTimeLeft(float timeLeft) { mTimeLeft = timeLeft; }
    float GetInterval() const { return mInterval; }
    void SetInterval(float interval) { mInterval = interval; }

private:
    float mTimeLeft = -1.0f;
    float mInterval = -1.0f;
};
