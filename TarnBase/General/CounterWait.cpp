/*
 * Times a short spin on the performance counter with the tick count as fallback; PerSecond then
 * scales a count by whichever clock ended Run.
 */
#include "TarnBase/General/CounterWait.h"

#include "Platform/Win32/windows.h"

TCounterWait::TCounterWait(uint32_t fractionOfSecond) : mFraction(fractionOfSecond ? fractionOfSecond : 1) {
    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    mCounterStart = start.QuadPart;
    mCounterSpan = frequency.QuadPart / mFraction;
    mTickStart = GetTickCount();
}

void TCounterWait::Run() {
    // In milliseconds: a fraction of 20 waits 50 and is bounded at 101. The added 1 keeps the
    // bound above zero for fractions over 2000.
    const uint32_t tickBound = 2000 / mFraction + 1;
    LARGE_INTEGER now;
    for (;;) {
        QueryPerformanceCounter(&now);
        if (now.QuadPart >= mCounterStart + mCounterSpan) {
            mCounterReached = true;
            return;
        }
        // Unsigned subtraction stays right when the tick count wraps round to zero.
        mTickElapsed = GetTickCount() - mTickStart;
        if (mTickElapsed >= tickBound) return;
    }
}

uint64_t TCounterWait::PerSecond(uint64_t count) const {
    if (mCounterReached) return count * mFraction;
    return mTickElapsed ? count * 1000 / mTickElapsed : 0;
}
