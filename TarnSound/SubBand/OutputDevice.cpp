/*
 * Holds what output devices share: the format, the rendering of one period and the shutdown of the
 * sound thread. The device's thread calls RenderPeriod repeatedly, while StopTimerThread is called
 * from another thread.
 */
#include "TarnSound/SubBand/OutputDevice.h"

#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SoundLibrary.h"

#include "Platform/Win32/windows.h"

TSubBandManagerOutputDevice::TSubBandManagerOutputDevice(int kind, TSubBandManager* engine)
    : mKind(kind), mEngine(engine) {}

TSubBandManagerOutputDevice::~TSubBandManagerOutputDevice() = default;

void TSubBandManagerOutputDevice::SetFormat(int channels, int blockAlign, int rate, int bits, uint32_t mask) {
    mChannels = channels;
    mBlockAlign = blockAlign;
    mSampleRate = rate;
    mBitsPerSample = bits;
    mChannelMask = mask;
}

bool TSubBandManagerOutputDevice::RenderPeriod(void* destination, int bytes) {
    mBusy.store(true);
    bool enabled = mEnabled.load();
    if (enabled) {
        mEngine->ExternalProcessing();
        TSoundStopWatch watch;
        mEngine->Fill(destination, bytes);
        // Read before the second external call, so only the Fill is counted.
        mTotalPeriodTime.fetch_add(watch.ElapsedMicroSeconds(), std::memory_order_relaxed);
        mEngine->ExternalProcessing();
    }
    mBusy.store(false);
    return enabled;
}

void TSubBandManagerOutputDevice::StopTimerThread(std::atomic<bool>& run, HANDLE& thread) {
    run.store(false);
    if (!thread) return;
    // A suspended thread would never see the cleared flag.
    for (DWORD previous = ResumeThread(thread); previous != 0xFFFFFFFF && previous > 1;)
        previous = ResumeThread(thread);
    // The wait has no time limit, so the device's own thread must never get here: it would wait
    // for itself. Clearing the handle afterwards makes a second call harmless.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}
