/*
 * Drives the mixer engine without sound hardware: a thread renders a period into a member buffer,
 * shows it to an optional observer, sleeps and repeats. Open sets the format and the run flag
 * before creating the thread; Close and the destructor both clear the flag and wait for the loop
 * to end. Until the base class is enabled the loop keeps turning, but nothing is filled.
 */
#include "TarnSound/SubBand/NullOutputDevice.h"

#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SoundLibrary.h"

#include "Platform/Win32/windows.h"

#include <cstdio>
#include <cstring>

namespace {
// Shared by all devices of this class and not atomic, so the sound thread relies on both pointers
// staying unchanged while it runs.
TSubBandDeviceNULL::TPeriodObserver gObserver = nullptr;
void* gObserverContext = nullptr;
} // namespace

TSubBandDeviceNULL::TSubBandDeviceNULL(TSubBandManager* engine) : TSubBandManagerOutputDevice(KindNull, engine) {
    std::memset(mPeriodBuffer, 0, sizeof(mPeriodBuffer));
}

// The thread uses the buffer and the sleep meter, so it must have ended before they are destroyed.
// After a Close this does nothing.
TSubBandDeviceNULL::~TSubBandDeviceNULL() { CloseThreadTimerSystem(); }

void TSubBandDeviceNULL::SetPeriodObserver(TPeriodObserver observer, void* context) {
    gObserver = observer;
    gObserverContext = context;
}

bool TSubBandDeviceNULL::Open() {
    SetFormat(2, 4, 44100, 16, 3);
    mRunThread.store(true);
    return OpenThreadTimerSystem();
}

void TSubBandDeviceNULL::Close() {
    Sleep(0);
    CloseThreadTimerSystem();
}

bool TSubBandDeviceNULL::OpenThreadTimerSystem() {
    if (mThread) return true;
    DWORD id = 0;
    // Created suspended so that the priority is in place before the thread runs its first period.
    mThread = CreateThread(nullptr, 0, ThreadTimerProc, this, CREATE_SUSPENDED, &id);
    if (!mThread) {
        mRunThread.store(false);
        return false;
    }
    SetThreadPriority(mThread, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(mThread);
    return true;
}

void TSubBandDeviceNULL::CloseThreadTimerSystem() { StopTimerThread(mRunThread, mThread); }

DWORD TSubBandDeviceNULL::ThreadTimerProc(LPVOID device) {
    static_cast<TSubBandDeviceNULL*>(device)->ThreadTimerFunction();
    return 0;
}

void TSubBandDeviceNULL::ThreadTimerFunction() {
    TSubBandManager* engine = GetEngine();
    engine->SoundThreadPrologue();
    while (mRunThread.load()) {
        bool rendered = RenderPeriod(mPeriodBuffer, kPeriodBytes);
        // A skipped period leaves the buffer as it was, so the observer then sees the previous
        // bytes, or zeros if nothing has been rendered yet.
        if (gObserver) gObserver(mPeriodBuffer, kPeriodBytes, rendered, gObserverContext);
        mSleeps.Sleep(kPeriodMilliSeconds);
    }
    engine->SoundThreadEpilogue();
}

int TSubBandDeviceNULL::GetRealUpdateRate() { return mSleeps.GetRate(); }

void TSubBandDeviceNULL::DumpPerformanceStats(TString* text, TTime elapsed) {
    const char* heading = "\nNULLSoundInterface\r\n";
    char line[128];
    std::snprintf(line, sizeof(line), "%s Nothing to report..\r\n", heading);
    if (text) text->Append(line);
}
