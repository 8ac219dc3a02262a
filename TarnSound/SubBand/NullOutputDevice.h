#pragma once
// TSubBandDeviceNULL: an output device without sound card. Its thread mixes
// 20 ms of 16-bit stereo at 44100 Hz every 20 ms and throws it away, so the
// engine runs at real-time pace wherever no sound is wanted.
#include "TarnSound/SubBand/OutputDevice.h"

#include "Platform/Win32/windows.h"

#include <atomic>
#include <cstdint>

#include "TarnSound/SubBand/SleepMeter.h"

class TSubBandDeviceNULL : public TSubBandManagerOutputDevice {
public:
    static constexpr int kPeriodBytes = 3528; // 882 frames of 16-bit stereo
    static constexpr int kPeriodMilliSeconds = 20;

    explicit TSubBandDeviceNULL(TSubBandManager* engine);
    ~TSubBandDeviceNULL() override;

    void Read(TIniFile* file) override {}
    // Stereo, 16 bits, 44100 Hz whatever was asked; false only when the
    // thread cannot be started.
    bool Open() override;
    void Close() override;
    void Restart() override {}
    uint32_t GetUsersSpeakerConfiguration() override { return 3; }
    void GetValidModes(TLibVector<uint32_t>& modes) override { modes.push_back(3); }
    // Periods per second from the mean of the measured sleeps; 0 before the
    // first one is measured.
    int GetRealUpdateRate() override;
    void DumpPerformanceStats(TString* text, TTime elapsed) override;

    bool OpenThreadTimerSystem();
    void CloseThreadTimerSystem();
    bool IsThreadRunning() const { return mThread != nullptr; }

    // Test seam: called on the sound thread after every period with the
    // period's bytes and whether they were rendered (the device was
    // enabled). Set it before Open and clear it after Close.
    typedef void (*TPeriodObserver)(const unsigned char* data, int bytes, bool rendered, void* context);
    static void SetPeriodObserver(TPeriodObserver observer, void* context);

private:
    static DWORD ThreadTimerProc(LPVOID device);
    void ThreadTimerFunction();

    HANDLE mThread = nullptr;
    std::atomic<bool> mRunThread{false};
    TSleepMeter mSleeps;
    unsigned char mPeriodBuffer[kPeriodBytes];
};
