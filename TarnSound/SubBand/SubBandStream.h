#pragma once
// TSubBandStream: one voice of the mixer engine. It plays one sub-band wave
// at a time, frame by frame: the sound thread's Process reads the wave's
// blocks through a bit-stream cache and decodes one frame per mixing period
// straight into the synthesis input, through a pan matrix that it rebuilds
// whenever the level, pan, spread, FX send, fade, band gains or filters
// change. A second wave can be queued to follow without a gap; a stream can
// loop, seek, fade and report its progress through callbacks.
//
// No lock is taken. The game thread writes waves, loop, run, levels, band
// gains, filters, fades, callbacks and the seek target, and only while the
// stream is idle or paused or after WaitWhileBusy; it makes a stream visible
// to the mixer by setting *playing* (Start) and *run* last. The sound thread
// owns positions, the held cache slot, the matrix and the statistics, and
// sets *busy* for the whole of its frame step; every callback runs there.
#include <atomic>
#include <cstdint>

#include "TarnSound/SubBand/FrameDecoder.h"
#include "TarnSound/SubBand/SubBandFilter.h"
#include "TarnSound/SubBand/SubBandResource.h"

class TBitStreamCache;
class TBitStreamCacheEntry;
class TSubBandPanner;

typedef void (*TStreamCallback)(int serial, void* context);

class alignas(16) TSubBandStream {
public:
    // The block table's capacity: block 0 carries header and table within
    // one 8192-byte slot. Waves with more blocks are refused.
    static constexpr int kMaxBlocks = 768;
    static constexpr double kFramesPerSecond = 38.28125;
    static constexpr int kBlockZeroBytes = 8192;
    // The bank file's resource record in front of every wave.
    static constexpr int kRecordBytes = 32;

    // Why a stream stopped on its own.
    enum TFault : uint8_t {
        FaultNone = 0,
        FaultReadFailed,    // the cache slot's read ended in an error
        FaultReadRefused,   // the cache would not start the read
        FaultTooManyBlocks, // the header counts more blocks than the table holds
        FaultNoBlocks,      // the header counts no block at all
        FaultCorruptFrame,  // a frame does not fit its block or its own lengths
    };
    struct TFaultReport {
        TFault mFault = FaultNone;
        uint32_t mWave = 0;
        uint32_t mBlock = 0;
        uint32_t mValue = 0; // the block count, for the header faults
    };
    // What went wrong, for reports; empty for FaultNone.
    static const char* FaultText(TFault fault);

    // 64-bit microseconds from the time-stamp counter.
    struct TStatistics {
        int64_t mFrameTime = 0;
        int64_t mFetchTime = 0;
        int64_t mMatrixTime = 0;
        int64_t mDecodeTime = 0;
        int64_t mRequestTime = 0;
        int64_t mCallbackTime = 0;
        uint32_t mSyncWaits = 0;
        uint64_t mWaitCycles = 0;
    };

    struct TCallback {
        TStreamCallback mFunction = nullptr;
        void* mContext = nullptr;
    };

    TSubBandStream();
    ~TSubBandStream();
    TSubBandStream(const TSubBandStream&) = delete;
    TSubBandStream& operator=(const TSubBandStream&) = delete;

    // Every constructed stream takes the next serial; the engine resets the
    // counter before it builds its streams, so a primary stream's serial is
    // its index.
    static void ResetSerialCounter();
    int GetSerial() const { return mSerial; }

    // --- Wiring (the engine, before mixing starts) ---
    void SetCache(TBitStreamCache* cache) { mCache = cache; }
    void SetPanner(TSubBandPanner* panner) { mPanner = panner; }
    void SetSynthesisTarget(TMultiChannelFrameBuffer* target) { mDecoder.mOutput = target; }
    void SetFXTarget(TMonoFrameBuffer* target, bool send);
    TBitStreamCache* GetCache() const { return mCache; }
    TSubBandPanner* GetPanner() const { return mPanner; }
    TMultiChannelFrameBuffer* GetSynthesisTarget() const { return mDecoder.mOutput; }
    TMonoFrameBuffer* GetFXTarget() const { return mDecoder.mFXSend; }
    bool GetFXFlag() const { return (mDecoder.mFlags & TSubBandDecoder::FlagFXSend) != 0; }
    void SetMaxBandOutput(int bands);
    int GetMaxBandOutput() const { return mDecoder.GetHighestBand() + 1; }

    // --- Control (game thread) ---
    void SetWave(uint32_t wave) { mCurrentWave.store(wave); }
    void SetNextWave(uint32_t wave) { mNextWave.store(wave); }
    void SetLoop(bool loop) { mLoop.store(loop); }
    uint32_t GetCurrentWave() const { return mCurrentWave.load(); }
    uint32_t GetNextWave() const { return mNextWave.load(); }
    bool GetLoop() const { return mLoop.load(); }
    // Each byte / 255.
    void SetBandGains(const uint8_t gains[kSubBands]);
    float GetBandGain(int band) const { return mBandGains[band & (kSubBands - 1)]; }
    TSubBandFilter& GetFilterA() { return mFilterA; }
    TSubBandFilter& GetFilterB() { return mFilterB; }

    // Clears the fade, the callbacks and the level; playing is set last,
    // when a wave is set.
    void Start();
    // Idle at once; the released callback runs here. The held cache slot is
    // let go by the next frame step.
    void Stop();
    void Pause() { mRun.store(false); }
    void SetRunning(bool run) { mRun.store(run); }
    bool IsRunning() const { return mRun.load(); }
    bool IsPlaying() const { return mPlaying.load(); }
    bool IsBusy() const { return mBusy.load(); }
    // Spins until the sound thread has left this stream's frame step;
    // returns at once when called from inside that step (a callback of this
    // stream), which would otherwise wait for itself for ever.
    void WaitWhileBusy();
    // Whether the calling thread is inside this stream's frame step.
    bool IsStepRunningHere() const { return sStepping == this; }
    // Stops the stream for good from the game thread, whatever its step on
    // the sound thread is doing: stopped, kept out of further steps (the run
    // flag cleared), waited for, and stopped again, since a looping wave
    // that ended in that step starts playing again. The next owner sets the
    // run flag.
    void StopAndWait();
    // Lets the owner of `context` go of the stream: once the stream's step
    // is over (at once from inside that step) and only while its post-frame
    // callback still carries `context`, its callbacks are cleared and, with
    // `stop`, it stops and stays out of further steps until its next owner
    // sets the run flag. A stream that has ended, or now carries someone
    // else, is left as it is. No step runs while the callbacks are cleared,
    // so the sound thread never sees them half cleared. True when the
    // stream still carried `context`.
    bool DetachFrom(const void* context, bool stop);
    // Seeks (the next frame step) and sets the play position. Negative
    // seconds seek to the start.
    void SetStartTime(float seconds);

    void SetLevel(float level) { mLevel.store(level); }
    float GetLevel() const { return mLevel.load(); }
    void SetPan(float pan) { mPan.store(pan); }
    float GetPan() const { return mPan.load(); }
    void SetSpread(float spread) { mSpread.store(spread); }
    float GetSpread() const { return mSpread.load(); }
    void SetFXSend(float send) { mFXSendLevel.store(send); }
    float GetFXSend() const { return mFXSendLevel.load(); }

    // Fades from the current fade level to target over seconds (at least
    // one frame).
    void StartFade(float target, float seconds);
    void SetFadeLevel(float level);
    float GetFadeLevel() const { return mFadeLevel; }
    bool IsFading() const { return mFading; }
    // Takes over another stream's fade at the point it has reached.
    void CopyFade(const TSubBandStream& other);
    void UpdateFade();

    // Pan cache: the cached values become -21 (channel count -1) and the
    // stream is marked changed, so the next frame rebuilds its matrix.
    void InvalidatePanCache();
    bool IsChanged() const { return mChanged.load(); }

    void SetCallback_PreProcess(TStreamCallback callback, void* context);
    void SetCallback_PostFrame(TStreamCallback callback, void* context);
    void SetCallback_EndOfStream(TStreamCallback callback, void* context);
    // Target = seconds x 38.28125 truncated; negative counts from the end.
    void SetCallback_StreamTime(TStreamCallback callback, float seconds, void* context);
    void SetCallback_EndOfFade(TStreamCallback callback, void* context);
    void SetCallback_StreamEnded(TStreamCallback callback, void* context);
    void SetCallback_Released(TStreamCallback callback, void* context);
    void ClearCallbacks();

    const TCallback& GetPreProcessCallback() const { return mPreProcess; }
    const TCallback& GetPostFrameCallback() const { return mPostFrame; }
    const TCallback& GetEndOfStreamCallback() const { return mEndOfStream; }
    const TCallback& GetEndOfFadeCallback() const { return mEndOfFade; }
    const TCallback& GetStreamEndedCallback() const { return mStreamEnded; }
    const TCallback& GetStreamTimeCallback() const { return mStreamTime; }
    const TCallback& GetReleasedCallback() const { return mReleased; }
    int GetStreamTimeFrame() const { return mStreamTimeFrame; }

    // --- Queries: 0 until the current wave's header is loaded ---
    float GetBlockProgress() const;
    float GetPlayTime() const;
    float GetProgress() const;

    bool IsHeaderLoaded() const { return mCurrentWave.load() != 0 && mLoadedWave == mCurrentWave.load(); }
    uint32_t GetFrameIndex() const { return mFrameIndex; }
    int32_t GetPlayPosition() const { return mPlayPosition; }
    uint32_t GetBlockIndex() const { return mBlock; }
    uint32_t GetBlockCount() const { return mBlockCount; }
    uint32_t GetTotalFrames() const { return mTotalFrames; }
    uint32_t GetSourceChannels() const { return mSourceChannels; }
    uint32_t GetQualityCode() const { return mQualityCode; }
    uint32_t GetPeakGain() const { return mPeakGain; }
    uint32_t GetSync() const { return mSync; }
    uint32_t GetFrameCounter() const { return mFrameCounter; }
    float GetFrameLevel() const { return mFrameLevel; }
    bool HoldsSlot() const { return mHoldsSlot; }
    const TSubBandBlock& GetBlock(uint32_t index) const { return mBlocks[index % kMaxBlocks]; }
    const TSubBandDecoder& GetDecoder() const { return mDecoder; }
    const TFaultReport& GetLastFault() const { return mLastFault; }
    const TStatistics& GetStatistics() const { return mStatistics; }

    // --- Diagnostics ---
    // The stream's row of the real-time view (at most kDumpRowSize
    // characters with the terminator), and the header of those rows.
    static constexpr int kDumpRowSize = 256;
    void DumpStream(char* text) const;
    static const char* DumpHeader();

    // --- Sound thread: one frame step per mixing period ---
    void Process() { ProcessFrame(); }
    void ProcessFrame();

private:
    void Step();
    void DecodeStep();
    void EndOfWave();
    void StartNextWave();
    void FetchBlock();
    void ResolveSeek();
    void TakeSlot(TBitStreamCacheEntry* slot);
    bool ReadHeader();
    bool SkipFrames();
    void PrefetchNextBlock();
    bool RequestBlock(TBitStreamCacheEntry* slot, uint32_t wave, uint32_t block);
    void UpdateMatrix();
    void FillMatrix(const float bandGains[kSubBands], float gain, float pan, float spread, int channels);
    void ReleaseSlot();
    // The wave stops: released callback, callbacks cleared, waves none.
    void Fail(TFault fault, uint32_t value = 0);
    // Clears every callback, then calls the released (and post-frame)
    // callback it had: one that stops or restarts the stream from there
    // cannot call itself again.
    void ReleaseCallbacks(bool postFrame);
    void Call(const TCallback& callback);
    void CallTimed(const TCallback& callback);
    bool SeekPending() const { return mSeekTarget.load() != -1; }

    // The stream whose frame step the calling thread is in, if any.
    static thread_local const TSubBandStream* sStepping;

    // Positions (sound thread).
    uint32_t mFrameIndex = 0;
    int32_t mPlayPosition = 0;
    uint32_t mBlock = 0;
    uint32_t mBlockCount = 0;
    std::atomic<int32_t> mSeekTarget{-1};
    uint32_t mSkip = 0;
    float mFrameLevel = 0.0f;

    std::atomic<bool> mPlaying{false};
    std::atomic<bool> mLoop{false};
    std::atomic<bool> mRun{true};
    std::atomic<bool> mBusy{false};

    uint32_t mSourceChannels = 1;
    uint32_t mQualityCode = 0;
    uint32_t mPeakGain = 0;

    TBitStreamCache* mCache = nullptr;
    TBitStreamCacheEntry* mSlot = nullptr;

    float mBandGains[kSubBands];
    std::atomic<bool> mBandsChanged{true};
    TSubBandFilter mFilterA;
    TSubBandFilter mFilterB;
    TSubBandPanner* mPanner = nullptr;

    uint32_t mBitPosition = 0;
    uint32_t mBlockLimitBits = 0;
    const unsigned char* mBlockData = nullptr;

    TSubBandDecoder mDecoder;

    std::atomic<uint32_t> mCurrentWave{0};
    std::atomic<uint32_t> mNextWave{0};
    uint32_t mLoadedWave = 0;

    TCallback mPreProcess, mPostFrame, mEndOfStream, mStreamTime, mEndOfFade, mStreamEnded, mReleased;
    int32_t mStreamTimeFrame = 0;
    bool mStreamTimeResolved = false;

    TSubBandBlock mBlocks[kMaxBlocks];

    uint32_t mSync = 0;
    uint32_t mTotalFrames = 0;
    int mSerial;
    bool mHoldsSlot = false;
    uint32_t mFrameCounter = 0;
    std::atomic<bool> mChanged{true};

    std::atomic<float> mPan{0.0f};
    float mCachedPan = -21.0f;
    std::atomic<float> mSpread{1.0f};
    float mCachedSpread = -21.0f;
    std::atomic<float> mLevel{0.0f};
    float mCachedGain = -21.0f;
    std::atomic<float> mFXSendLevel{0.0f};
    float mCachedFXSend = -21.0f;
    int mCachedChannels = -1;

    bool mFading = false;
    float mFadeLength = 0.0f;
    float mFadeLevel = 1.0f;
    uint32_t mFadeStart = 0;
    float mFadeFrom = 1.0f;
    float mFadeTo = 1.0f;

    TFaultReport mLastFault;
    TStatistics mStatistics;
};
