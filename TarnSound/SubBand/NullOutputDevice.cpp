#include "TarnSound/SubBand/NullOutputDevice.h"

#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SoundLibrary.h"

#include "Platform/Win32/Win32Handle.h"
#include "Platform/Win32/Win32Time.h"

#include <cstdio>
#include <cstring>

namespace {
TSubBandDeviceNULL::TPeriodObserver gObserver = nullptr;
void* gObserverContext = nullptr;
} // namespace

TSubBandDeviceNULL::TSubBandDeviceNULL(TSubBandManager* engine) : TSubBandManagerOutputDevice(KindNull, engine) {
    std::memset(mPeriodBuffer, 0, sizeof(mPeriodBuffer));
}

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
        if (gObserver) gObserver(mPeriodBuffer, kPeriodBytes, rendered, gObserverContext);
        MeasuredSleep();
    }
    engine->SoundThreadEpilogue();
}

void TSubBandDeviceNULL::MeasuredSleep() {
    TSoundStopWatch watch;
    Sleep(kPeriodMilliSeconds);
    mSleepTimes[mSleepIndex].store(uint32_t(watch.ElapsedMicroSeconds()), std::memory_order_relaxed);
    mSleepIndex = (mSleepIndex + 1) % kSleepRing;
    if (mSleepsMeasured.load(std::memory_order_relaxed) < kSleepRing)
        mSleepsMeasured.fetch_add(1, std::memory_order_relaxed);
}

int TSubBandDeviceNULL::GetRealUpdateRate() {
    int measured = mSleepsMeasured.load(std::memory_order_relaxed);
    if (measured == 0) return 0;
    uint64_t sum = 0;
    for (int i = 0; i < measured; ++i) sum += mSleepTimes[i].load(std::memory_order_relaxed);
    uint64_t mean = sum / uint64_t(measured);
    return mean ? int(1000000 / mean) : 0;
}

void TSubBandDeviceNULL::DumpPerformanceStats(TString* text, TTime elapsed) {
    const char* heading = "\nNULLSoundInterface\r\n";
    char line[128];
    std::snprintf(line, sizeof(line), "%s Nothing to report..\r\n", heading);
    if (text) text->Append(line);
}
