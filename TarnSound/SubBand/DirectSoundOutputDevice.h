#pragma once
// TSubBandDeviceDirectSound: the output device that makes the mixer engine
// audible. It learns which PCM formats the default sound device accepts,
// creates one looping secondary buffer in the format nearest to the one the
// engine asks for, and runs a timer thread that, once a period, has the
// engine render exactly the bytes the play cursor has freed since the last
// write and puts them into the buffer. A lost buffer is restored within the
// period; a buffer that can't be kept playing, or stops draining, raises
// the failed flag so that the engine rebuilds the device.
#include "TarnSound/SubBand/SleepMeter.h"
#include "TarnSound/SubBand/OutputDevice.h"

#include "Platform/DirectSound/DirectSound.h"
#include "Platform/Win32/windows.h"

#include <atomic>
#include <cstdint>

// One PCM format of a sound device.
struct TDirectSoundMode {
    int32_t mChannels = 0;
    uint32_t mChannelMask = 0;
    int32_t mSampleRate = 0;
    int32_t mBits = 0;
    bool mHardware = false;   // created with DSBCAPS_LOCHARDWARE
    int32_t mDataRate = 0;    // bytes per second
    bool mMismatch = false;   // the mask's bit count is not the channel count
    bool mExtensible = false; // described with WAVEFORMATEXTENSIBLE
    uint8_t mResults = 0;     // bits 0..5: the steps of the format test that succeeded

    static TDirectSoundMode Make(int channels, uint32_t mask, int rate, int bits, bool hardware);
    int BlockAlign() const { return mChannels * mBits / 8; }
};

// One sound device kept from the enumeration, with the formats that passed
// verification in the order they were tested.
struct TSubBandManagerAudioDevice_DS {

    IDirectSound* mDirectSound = nullptr; // held only while being verified
    DSCAPS mCaps = {};
    TLibVector<TDirectSoundMode> mModes;
    TString mDescription;
    TString mModule;
    LPGUID mDeviceGuid = nullptr; // null: the primary sound driver
    bool mValid = false;
};

// The "DirectSound" section of "audio.cfg", with the values a device has
// before any section is read.
struct TDirectSoundSettings {
    int mSpeakerLimit = 0;
    bool mEnumerateDevices = false;
    bool mPriorityHighest = true;
    bool mLockToDesktop = true;
    int mTimerResolution = 2;       // milliseconds between periods
    int mSecondaryBufferTime = 0;   // milliseconds; 0 keeps the buffer size
    int mMinimumBufferLockSize = 4; // sample frames
    bool mSetPrimaryBufferFormat = false;
    bool mSetGlobalFocus = false;
};

// Counters written by the timer thread and read anywhere.
struct TDirectSoundStats {
    static constexpr int kSmallWriteSlots = 4;

    std::atomic<int64_t> mGetPositions{0};
    std::atomic<int64_t> mLocks{0};
    std::atomic<int64_t> mUnlocks{0};
    std::atomic<int64_t> mRestores{0};
    std::atomic<int64_t> mSmallWritesAvoided{0};
    std::atomic<int32_t> mSmallWriteSizes[kSmallWriteSlots] = {};
    std::atomic<int64_t> mUnalignedBlocks{0};
    std::atomic<int64_t> mErrors{0};
    std::atomic<int64_t> mRestarts{0};
    std::atomic<int64_t> mDataGenerated{0};
    std::atomic<uint32_t> mPeriodsSinceWritePeak{0};
    std::atomic<int64_t> mTimeGetCurrentPosition{0};
    std::atomic<int64_t> mTimeLock{0};
    std::atomic<int64_t> mTimeUnlock{0};
};

class TSubBandDeviceDirectSound : public TSubBandManagerOutputDevice {
public:
    typedef TSubBandManagerAudioDevice_DS TRecord;
    static constexpr uint32_t kMaxPeriodsWithoutWrite = 32;
    static constexpr int kInitialBufferSize = 32768;

    explicit TSubBandDeviceDirectSound(TSubBandManager* engine);
    ~TSubBandDeviceDirectSound() override;

    void Read(TIniFile* file) override;
    bool Open() override;
    void Close() override;
    void Restart() override;
    uint32_t GetUsersSpeakerConfiguration() override;
    // Enumerates and verifies again, then gives 0x3 and every distinct mask.
    void GetValidModes(TLibVector<uint32_t>& modes) override;
    // Periods per second from the measured sleeps; 0 before the first.
    int GetRealUpdateRate() override;
    void DumpPerformanceStats(TString* text, TTime elapsed) override;

    bool OpenDirectSound(TRecord* record);
    bool CreateDirectSound(TRecord* record);
    void CloseDirectSound();
    // One period: render what the play cursor has freed into the buffer.
    void DirectSoundTimerCallback();
    bool OpenThreadTimerSystem(int milliseconds);
    void CloseThreadTimerSystem();
    bool EnumerateDirectSound();

    const WAVEFORMATEX* GetOutputFormat() const;
    IDirectSound* GetDirectSound() const { return mDirectSound; }
    int64_t GetTimeSpentGetCurrentPosition() const { return mStats.mTimeGetCurrentPosition.load(); }
    int64_t GetTimeSpentLock() const { return mStats.mTimeLock.load(); }
    int64_t GetTimeSpentUnlock() const { return mStats.mTimeUnlock.load(); }

    const TDirectSoundSettings& GetSettings() const { return mSettings; }
    const TLibVector<TRecord>& GetDevices() const { return mDevices; }
    const TDirectSoundStats& GetStats() const { return mStats; }
    int GetBufferSize() const { return mBufferSize; }
    int GetMinimumWrite() const { return mMinimumWrite; }
    bool IsExtensibleInUse() const { return mExtensibleInUse; }
    bool IsThreadRunning() const { return mThread != nullptr; }

    // Verification and mode lookup, on one record.
    static void VerifyDevice(TRecord& record);
    static bool TestMode(IDirectSound* directSound, TDirectSoundMode& mode);
    static const TDirectSoundMode* FindMode(const TRecord* record, int rate, int bits, uint32_t mask);
    static TString DescribeMode(const TDirectSoundMode& mode);
    static void BuildFormats(const TDirectSoundMode& mode, WAVEFORMATEX& format, WAVEFORMATEXTENSIBLE& extensible);

    // Test seams. The log observer sees every message of every device of this
    // class (the device log itself keeps nothing). The restart pause is the
    // time Restart waits for the sound driver to settle (1000 ms). Forgetting
    // the enumeration makes the next Open enumerate again.
    typedef void (*TLogObserver)(const char* message, void* context);
    static void SetLogObserver(TLogObserver observer, void* context);
    static void SetRestartPause(DWORD milliseconds);
    static void ForgetEnumeration();

private:
    static DWORD ThreadTimerProc(LPVOID device);
    void ThreadTimerFunction();
    void ReleaseDirectSound();
    const TDirectSoundMode* ChooseMode(const TRecord* record) const;
    void SizeBuffer(const TDirectSoundMode& mode);
    void ClearBuffer();
    // Period steps.
    bool CheckStatus();
    void WritePeriod();
    void EndPeriod(int64_t microSeconds);
    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

    TDirectSoundSettings mSettings;
    TLibVector<TRecord> mDevices;
    IDirectSound* mDirectSound = nullptr;
    IDirectSoundBuffer* mBuffer = nullptr;
    bool mExtensibleInUse = false;
    WAVEFORMATEX mFormat = {};
    WAVEFORMATEXTENSIBLE mFormatExtensible = {};
    int mBufferSize = kInitialBufferSize;
    int mMinimumWrite = 0;
    uint32_t mWriteOffset = 0;
    bool mWriteOffsetValid = false;
    uint32_t mPeriodsSinceWrite = 0;

    HANDLE mThread = nullptr;
    std::atomic<bool> mRunThread{false};
    int mPeriodMilliSeconds = 0;
    TSleepMeter mSleeps;

    TDirectSoundStats mStats;
};
