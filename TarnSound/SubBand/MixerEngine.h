#pragma once
// TSubBandManager: the software mixer of the sound library, and its one
// instance SubBandManager.
//
// Each playing stream decodes one frame per period into the sub-band input
// of the synthesis stage; the synthesis adds PCM into the analogue output,
// the FX path feeds the reverb, and the result is converted into the output
// device's format and rate. The output device owns the sound thread and
// calls Fill whenever it needs bytes: all mixing happens inside that call.
//
// Two threads meet here without a lock. The game thread configures, opens,
// closes and restarts; the sound thread runs SoundThreadPrologue,
// ExternalProcessing and Fill. Consistency rests on flags with one writer
// each and on order: Open builds everything before it sets *running*, Close
// clears *running* and stops the device before it frees anything, and a
// restart disables the device and waits for its busy flag first.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/General/Error.h"
#include "TarnSound/SubBand/EnvelopeFollower.h"
#include "TarnSound/SubBand/SubBandStream.h"

#include <atomic>
#include <cstdint>

class TBitStreamCache;
class TSubBandPanner;
class TFilterSynth;
class TFXFilterSynth;
class TFXReverb;
class TAnalogueOutput;
class TIniFile;
class TFileObj;
class TSubBandManagerOutputDevice;
class TDiskStream;
struct IDirectSound;

typedef void (*TEngineCallback)(void* context);

// Microseconds spent in each stage of a mixing period.
class TSubBandManagerCPULoadMonitor {
public:
    enum TStage { PROC, PRIM, SECO, SYN, FXSY, FXRV, AMBM, PANR, CMPR, StageCount };

    int64_t Get(int stage) const { return mTimes[stage].load(std::memory_order_relaxed); }
    void Set(int stage, int64_t value) { mTimes[stage].store(value, std::memory_order_relaxed); }
    void Add(int stage, int64_t value) { mTimes[stage].fetch_add(value, std::memory_order_relaxed); }
    void Reset();

private:
    std::atomic<int64_t> mTimes[StageCount] = {};
};

class TSubBandManager {
public:
    static constexpr int kSamplesPerFrame = 1152;
    static constexpr int kSampleRate = 44100;
    static constexpr uint32_t kPeriodFixed = uint32_t(kSamplesPerFrame) << 16;

    enum TStateFlags : uint8_t { StateOpened = 0x1, StateRunning = 0x2, StateOutputEnabled = 0x4 };
    enum TStreamSetFlags : uint8_t { PrimaryStreams = 0x1, SecondaryStreams = 0x2 };

    TSubBandManager();
    ~TSubBandManager();
    // The engine owns its device, streams and buffers: it is never copied.
    TSubBandManager(const TSubBandManager&) = delete;
    TSubBandManager& operator=(const TSubBandManager&) = delete;

    // --- Life cycle (game thread) ---
    bool Open();
    void Close();
    bool Configure();
    void CreateAudioPaths();
    void FinaliseAudioPaths();
    bool AllocateIntermediateBuffer();
    void RestartOutputDevice();
    void CheckForRestart();

    void SetDesiredSpeakerMode(const TString& mode) { mDesiredSpeakerMode = mode; }
    const TString& GetDesiredSpeakerMode() const { return mDesiredSpeakerMode; }
    void SetDesiredEnvironmentMode(int mode) { mDesiredEnvironmentMode = mode; }
    int GetDesiredEnvironmentMode() const { return mDesiredEnvironmentMode; }
    void SetDesiredSampleRate(int rate) { mDesiredSampleRate = rate; }
    int GetDesiredSampleRate() const { return mDesiredSampleRate; }
    void SetDesiredBitDepth(int bits) { mDesiredBitDepth = bits; }
    int GetDesiredBitDepth() const { return mDesiredBitDepth; }

    void EnableOutput(bool enable);
    void SetPrimaryStreamsState(bool on);
    void SetSecondaryStreamsState(bool on);
    bool IsOpened() const { return (mState.load() & StateOpened) != 0; }
    bool IsRunning() const { return (mState.load() & StateRunning) != 0; }
    bool IsOutputEnabled() const { return (mState.load() & StateOutputEnabled) != 0; }
    uint8_t GetStreamSetFlags() const { return mStreamSets.load(); }

    void SetActivePins(uint32_t mask);
    void SetMaxBandOutput(int bands);

    // --- Sound thread ---
    void SoundThreadPrologue();
    void SoundThreadEpilogue() {}
    void ExternalProcessing();
    void Fill(void* destination, int bytes);
    // Each writes exactly 1152 output frames in the device's format.
    void Copy(void* destination);
    void Copy8Bit(void* destination);
    void Copy16Bit(void* destination);
    void Copy24Bit(void* destination);
    void Copy32Bit(void* destination);
    // One mixing period.
    void Process();

    // --- Streams ---
    TSubBandStream* FindFreeStream();
    int FindFreeChannel();
    TSubBandStream* FindFreeSecondaryStream();
    TError PlayWavNext(int stream, uint32_t wave, bool loop, bool unused);
    TError PlayWavNext(int stream, const TString& wave, bool loop, bool unused);
    bool HasQueuedWav(int stream);
    void SetCallback_PreProcess(int stream, TStreamCallback callback, void* context);
    void SetCallback_EndOfStream(int stream, TStreamCallback callback, void* context);
    void SetCallback_EndOfFade(int stream, TStreamCallback callback, void* context);
    void SetCallback_StreamEnded(int stream, TStreamCallback callback, void* context);
    void SetCallback_StreamTime(int stream, TStreamCallback callback, float seconds, void* context);

    // --- Engine callbacks (run on the sound thread; must not block) ---
    // Called from ExternalProcessing every interval milliseconds.
    void SetTimeCallback(TEngineCallback callback, void* context, uint32_t intervalMs);
    // Called at the start and the end of every running period.
    void SetPreProcessCallback(TEngineCallback callback, void* context);
    void SetPostProcessCallback(TEngineCallback callback, void* context);

    // --- Levels and rate ---
    float GetOutputLevel() const { return mOutputLevel.load(); }
    void SetOutputLevel(float level); // kept in [0, 2]
    float GetPlaybackSpeed() const { return mPlaybackSpeed.load(); }
    void AlterPlaybackSpeed(float speed); // kept in [0.001, 10]
    bool GetAutoGainState() const { return mAutoGain.load(); }
    void SetAutoGainState(bool on) { mAutoGain.store(on); }
    int GetSampleRate() const { return kSampleRate; }

    // --- Accessors ---
    int GetStreamCount() const { return mPrimaryCount; }
    TSubBandStream* GetStreams() const { return mPrimaryStreams; }
    TSubBandStream* GetStream(int index) const;
    int GetSecondaryStreamCount() const { return mSecondaryCount; }
    TSubBandStream* GetSecondaryStreams() const { return mSecondaryStreams; }
    int GetPhysicalChannels() const { return mPrimaryCount; }
    int GetSecondaryChannels() const { return mSecondaryCount; }
    int GetCacheCount() const { return mCacheCount; }
    TBitStreamCache* GetCaches() const { return mCaches; }
    int GetPannerCount() const { return mPannerCount; }
    TSubBandPanner* GetPanners() const { return mPanners; }
    int GetFilterSynthCount() const { return mFilterSynthCount; }
    TFilterSynth* GetFilterSynths() const { return mFilterSynths; }
    int GetFXFilterSynthCount() const { return mFXFilterSynthCount; }
    TFXFilterSynth* GetFXFilterSynths() const { return mFXFilterSynths; }
    int GetFXReverbCount() const { return mFXReverbCount; }
    TFXReverb* GetFXReverbs() const { return mFXReverbs; }
    int GetAnalogueOutputCount() const { return mAnalogueOutputCount; }
    TAnalogueOutput* GetAnalogueOutputs() const { return mAnalogueOutputs; }
    TAnalogueOutput* GetAnalogueOutput() const { return mAnalogueOutputs; }
    TSubBandManagerOutputDevice* GetOutputDevice() const { return mDevice; }
    // The capture of the output mix to a wave file ("DiskStream"), or null.
    TDiskStream* GetDiskStream() const { return mDiskStream; }
    TFXReverb* GetEAXOutput() const { return mEAXOutput; }
    IDirectSound* GetDirectSound() const;
    TTime GetStartTime() const { return TTime(mStartTime.load()); }

    int64_t GetTimeSpentInFill() const { return mTimeInFill.load(std::memory_order_relaxed); }
    int64_t GetTimeSpentInProcess() const { return mTimeInProcess.load(std::memory_order_relaxed); }
    int64_t GetTimeSpentInLastProcess() const { return mTimeInLastProcess.load(std::memory_order_relaxed); }
    int64_t GetTimeSpentInConversion() const { return mTimeInConversion.load(std::memory_order_relaxed); }
    int64_t GetTimeSpentInExternalProcessing() const { return mTimeInExternal.load(std::memory_order_relaxed); }
    int64_t GetTimeSpentInFill_LastSecond() const { return mFillLastSecond.load(std::memory_order_relaxed); }
    int64_t GetTimeSpentInFill_PeakLastSecond() const { return mFillPeak.load(std::memory_order_relaxed); }
    const TSubBandManagerCPULoadMonitor& GetCPULoadsLast() const { return mLoadsLast; }
    const TSubBandManagerCPULoadMonitor& GetCPULoadsTotal() const { return mLoadsTotal; }
    int GetClippedTop() const { return mClippedTop.load(std::memory_order_relaxed); }
    int GetClippedBottom() const { return mClippedBottom.load(std::memory_order_relaxed); }
    int64_t GetVerifyFrames() const { return mVerifyFrames; }
    int64_t GetVerifyFrames_CH() const { return mVerifyFramesCH; }
    int64_t GetVerifyFrames_Data() const { return mVerifyFramesData; }
    void ResetVerifyFrames();

    // --- Diagnostics (game thread) ---
    // Appends the report of the whole engine to text; nothing while the
    // engine is not running, which mixes nothing for as long as it reads.
    void DumpPerformanceData(TString* text);
    // Decodes and synthesises every frame of a wave, adding to the
    // verification counters as it goes. The name is a file's when
    // fileNameGiven, else a resource's that the resource manager locates.
    // False when the wave cannot be found or opened, its block table does not
    // fit the file, or a frame does not decode; the decoded sound itself is
    // not judged.
    bool TestFileIntegrity(bool fileNameGiven, const TString& name);

    int GetIntermediateBufferSize() const { return mIntermediateSize; }
    const unsigned char* GetIntermediateBuffer() const { return mIntermediate; }

private:
    struct TSectionLimits;
    TIniFile* GetAudioConfig();
    TSubBandManagerOutputDevice* CreateOutputDevice();
    void ApplyCPUSection(TIniFile* file, const char* section, bool& configured);
    int LimitFromScale(TIniFile* file, const char* section, const char* key, const char* defaultValue, uint64_t measure,
                       bool& valid);
    void ConfigurePanners(const TString& mode);
    bool OpenDeviceWithFallback();
    void StartDiskStream();
    void AdoptDeviceFormat();
    void WireStreams();
    void FreeAudioObjects();
    void FreeIntermediateBuffer();
    uint32_t LowestBits(int count) const;
    void ApplyAutomaticGain();
    void CountFillTime(int64_t spent);
    // The integrity check of the wave body at that position of the file.
    bool VerifyOpenFile(TFileObj& file, uint64_t body);
    template <class TStore>
    void ConvertPeriod(unsigned char* destination, int bytesPerSample, float scale, uint32_t& position, TStore store);

    std::atomic<uint8_t> mState;

    int mCacheCount = 0;
    TBitStreamCache* mCaches = nullptr;
    int mPrimaryCount = 0;
    TSubBandStream* mPrimaryStreams = nullptr;
    int mSecondaryCount = 0;
    TSubBandStream* mSecondaryStreams = nullptr;
    int mPannerCount = 0;
    TSubBandPanner* mPanners = nullptr;
    int mFilterSynthCount = 0;
    TFilterSynth* mFilterSynths = nullptr;
    int mFXFilterSynthCount = 0;
    TFXFilterSynth* mFXFilterSynths = nullptr;
    int mFXReverbCount = 0;
    TFXReverb* mFXReverbs = nullptr;
    TAnalogueOutput* mAnalogueOutputs = nullptr;
    int mAnalogueOutputCount = 0;
    TSubBandManagerOutputDevice* mDevice = nullptr;
    TDiskStream* mDiskStream = nullptr;

    std::atomic<float> mOutputLevel{1.0f};
    std::atomic<float> mPlaybackSpeed{1.0f};
    std::atomic<bool> mAutoGain{false};
    // The detector of the automatic gain, set up on its first use.
    TEnvelopeFollower mAutoGainFollower;
    bool mAutoGainFollowerReady = false;
    TFXReverb* mEAXOutput = nullptr;

    unsigned char* mIntermediate = nullptr;
    int mIntermediateSize = 0;
    int mIntermediatePosition = 0;
    int mIntermediateLeft = 0;

    std::atomic<uint8_t> mStreamSets{PrimaryStreams | SecondaryStreams};
    TString mDesiredSpeakerMode;
    int mDesiredEnvironmentMode = 1;
    int mDesiredSampleRate = kSampleRate;
    int mDesiredBitDepth = 16;

    // The callback function is stored last and read first, so a reader that
    // sees it also sees its context.
    std::atomic<TEngineCallback> mTimeCallback{nullptr};
    std::atomic<uint32_t> mTimeCallbackDue{0};
    std::atomic<uint32_t> mTimeCallbackInterval{0};
    std::atomic<void*> mTimeCallbackContext{nullptr};
    std::atomic<TEngineCallback> mPreProcess{nullptr};
    std::atomic<void*> mPreProcessContext{nullptr};
    std::atomic<TEngineCallback> mPostProcess{nullptr};
    std::atomic<void*> mPostProcessContext{nullptr};

    // Microseconds of the global timer at Open, and the fast time stamp taken
    // with it; the sound thread moves the start to its first Fill from these
    // without touching the global timer, which belongs to the game thread.
    std::atomic<int64_t> mStartTime{0};
    uint32_t mOpenStampMicroSeconds = 0;

    std::atomic<int64_t> mTimeInFill{0};
    std::atomic<int64_t> mTimeInLastProcess{0};
    std::atomic<int64_t> mTimeInProcess{0};
    std::atomic<int64_t> mTimeInConversion{0};
    std::atomic<int64_t> mTimeInExternal{0};
    std::atomic<int64_t> mFillLastSecond{0};
    std::atomic<int64_t> mFillPeak{0};
    int64_t mFillThisSecond = 0;
    uint32_t mNextSecond = 0;
    TSubBandManagerCPULoadMonitor mLoadsLast;
    TSubBandManagerCPULoadMonitor mLoadsTotal;
    std::atomic<int> mClippedTop{0};
    std::atomic<int> mClippedBottom{0};
    int64_t mVerifyFrames = 0;
    int64_t mVerifyFramesCH = 0;
    int64_t mVerifyFramesData = 0;

    // 16.16 read positions into the period, one per output width (8, 16, 24,
    // 32 bits); they carry over from one call and one run to the next.
    uint32_t mCopyPosition[4] = {0, 0, 0, 0};
};

extern TSubBandManager SubBandManager;
