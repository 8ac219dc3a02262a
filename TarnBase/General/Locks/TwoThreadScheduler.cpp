/*
 * Each tick charges the time elapsed since the last one to the thread chosen then, compares thread
 * 1's share of the total with its target, and switches if the other thread should run. Suspensions
 * are counted per thread so that Stop can undo those made here. Start fills the shared state
 * before the timer begins, because a tick reads it straight away.
 */
#include "TarnBase/General/Locks/TwoThreadScheduler.h"

#include "TarnBase/General/Thread.h"

#include "Platform/Win32/windows.h"

namespace {

// Shared by the whole process: the timer's tick reads and changes it.
struct TScheduleState {
    bool running = false;
    bool timerEnabled = true;
    int threads[2] = {0, 0};
    TTime used[2] = {TTime::Zero, TTime::Zero};
    TTime previousTick = TTime::Zero;
    uint32_t suspensions[2] = {0, 0};
    float proportion1 = 0.5f;
    int current = 0; // 0 none, 1 or 2
};

TScheduleState gState;

bool HasEnded(int index) {
    HANDLE handle = GetThreadWin32Handle(gState.threads[index]);
    return !handle || WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

void ResumeAll(int index) {
    for (; gState.suspensions[index] > 0; --gState.suspensions[index]) ResumeThreadHandle(gState.threads[index]);
}

void SuspendOnce(int index) {
    // 0xFFFFFFFF reports failure; a suspension that did not happen must not be counted for
    // resuming.
    if (SuspendThreadHandle(gState.threads[index]) != 0xFFFFFFFF) ++gState.suspensions[index];
}

void TimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { TTwoThreadScheduler::Tick(); }

} // namespace

TError TTwoThreadScheduler::Start(int thread1, int thread2, float proportion1) {
    if (gState.running) return TError(0x10000);
    // Saved because the reset below would turn the timer back on.
    bool timerEnabled = gState.timerEnabled;
    gState = TScheduleState();
    gState.timerEnabled = timerEnabled;
    gState.threads[0] = thread1;
    gState.threads[1] = thread2;
    gState.proportion1 = proportion1;
    gState.previousTick = GetGlobalTime().GetTime();
    gState.running = true;
    if (timerEnabled) mTimerId = timeSetEvent(1, 0, TimerCallback, 0, TIME_PERIODIC);
    return 0;
}

void TTwoThreadScheduler::Stop() {
    if (!gState.running) return;
    if (mTimerId) timeKillEvent(mTimerId); // returns once no tick runs
    mTimerId = 0;
    ResumeAll(0);
    ResumeAll(1);
    gState.running = false;
}

void TTwoThreadScheduler::SetProportion1(float proportion1) {
    TTime total = gState.used[0] + gState.used[1];
    // With 8 s and 2 s counted and a new proportion of 0.3, the counts become 3 s and 7 s.
    // Otherwise thread 1 would be held back until its old surplus had worn off.
    if (total > TTime::Zero) {
        gState.used[0] = total * double(proportion1);
        gState.used[1] = total - gState.used[0];
    }
    gState.proportion1 = proportion1;
}

void TTwoThreadScheduler::Tick() {
    TTime now = GetGlobalTime().GetTime();
    if (gState.current != 0) gState.used[gState.current - 1] += now - gState.previousTick;

    TTime total = gState.used[0] + gState.used[1];
    int preferred;
    // Nothing has been counted on the first tick, so the larger target share decides and a
    // division by zero is avoided.
    if (total.GetDoubleSeconds() < 1e-15)
        preferred = gState.proportion1 > 0.5f ? 1 : 2;
    else
        preferred = gState.used[0].GetDoubleSeconds() / total.GetDoubleSeconds() < gState.proportion1 ? 1 : 2;
    int other = 3 - preferred;
    // A thread that has ended gives its turn to the other; 0 means both have ended.
    int run = !HasEnded(preferred - 1) ? preferred : !HasEnded(other - 1) ? other : 0;

    // Switching only on a change keeps suspensions from piling up tick after tick.
    if (run != 0 && run != gState.current) {
        ResumeAll(run - 1);
        SuspendOnce(2 - run); // the other thread's index
    }
    gState.current = run;
    gState.previousTick = now;
}

TTime TTwoThreadScheduler::GetCountedTime(int thread) { return gState.used[thread == 1 ? 0 : 1]; }
int TTwoThreadScheduler::GetRunningThread() { return gState.current; }
void TTwoThreadScheduler::SetTimerEnabled(bool enabled) { gState.timerEnabled = enabled; }
