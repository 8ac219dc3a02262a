#pragma once
// TSubBandManagerOutputDevice: where the mixer engine's sound leaves the
// machine. A device holds the output format, owns the sound thread and asks
// its engine for bytes through TSubBandManager::Fill.
//
// Flags shared with the engine: the game thread owns *enabled* (Run and the
// engine's restart); the sound thread owns *busy*; *failed* is set by the
// device's thread and read by the game thread.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"

#include "Platform/Win32/windows.h"

#include <atomic>
#include <cstdint>

class TIniFile;
class TSubBandManager;

class TSubBandManagerOutputDevice : public TBaseAllocator {
public:
    enum TKind { KindNull = 0, KindDirectSound = 1 };

    TSubBandManagerOutputDevice(int kind, TSubBandManager* engine);
    // A device owns a thread and its handle: it is never copied.
    TSubBandManagerOutputDevice(const TSubBandManagerOutputDevice&) = delete;
    TSubBandManagerOutputDevice& operator=(const TSubBandManagerOutputDevice&) = delete;

    virtual ~TSubBandManagerOutputDevice();
    // Reads the device's own settings from "audio.cfg".
    virtual void Read(TIniFile* file) = 0;
    // Opens the output in the requested format (or the nearest it can) and
    // starts the thread; periods are skipped until Run.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Restart() = 0;
    virtual uint32_t GetUsersSpeakerConfiguration() = 0;
    // Appends the channel masks the device can play.
    virtual void GetValidModes(TLibVector<uint32_t>& modes) = 0;
    virtual int GetRealUpdateRate() = 0;
    virtual void DumpPerformanceStats(TString* text, TTime elapsed) = 0;

    int GetKind() const { return mKind; }
    TSubBandManager* GetEngine() const { return mEngine; }

    void Run() { mEnabled.store(true); }
    void Disable() { mEnabled.store(false); }
    bool IsEnabled() const { return mEnabled.load(); }
    bool IsBusy() const { return mBusy.load(); }
    bool HasFailed() const { return mFailed.load(); }
    void ClearFailed() { mFailed.store(false); }

    int GetChannelCount() const { return mChannels; }
    int GetBlockAlign() const { return mBlockAlign; }
    int GetSampleRate() const { return mSampleRate; }
    int GetBitsPerSample() const { return mBitsPerSample; }
    uint32_t GetChannelMask() const { return mChannelMask; }
    void SetSampleRate(int rate) { mSampleRate = rate; }
    void SetBitsPerSample(int bits) { mBitsPerSample = bits; }
    void SetChannelMask(uint32_t mask) { mChannelMask = mask; }
    // The format the device really opened.
    void SetFormat(int channels, int blockAlign, int rate, int bits, uint32_t mask);

    int64_t GetTotalPeriodTime() const { return mTotalPeriodTime.load(std::memory_order_relaxed); }

protected:
    // One period of the sound-thread contract: when enabled, mark busy, run
    // the engine's external processing around a Fill of the given bytes and
    // count the time. Busy is raised before enabled is looked at, so that an
    // engine that clears enabled and then sees busy clear knows no period
    // is running or about to start.
    // Returns whether the period was rendered.
    bool RenderPeriod(void* destination, int bytes);
    void SetFailed() { mFailed.store(true); }
    // For devices whose period is more than one Fill: the thread raises busy
    // before it looks at enabled, as RenderPeriod does, and adds the time
    // of each period itself.
    void SetBusy(bool busy) { mBusy.store(busy); }
    void AddPeriodTime(int64_t microSeconds) { mTotalPeriodTime.fetch_add(microSeconds, std::memory_order_relaxed); }
    // Clears run, lets the device's thread (suspended or not) see it, waits
    // for it to end and closes its handle; nothing to do without one.
    static void StopTimerThread(std::atomic<bool>& run, HANDLE& thread);

private:
    int mKind;
    TSubBandManager* mEngine;
    std::atomic<bool> mEnabled{false};
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mFailed{false};
    int mChannels = 0;
    int mBlockAlign = 0;
    int mSampleRate = 0;
    int mBitsPerSample = 0;
    uint32_t mChannelMask = 0;
    std::atomic<int64_t> mTotalPeriodTime{0};
};
