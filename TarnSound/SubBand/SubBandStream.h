#pragma once
// TSubBandStream: one playing voice of the mixer engine. What the engine
// needs of it exists so far: its wiring, its wave and queue, its flags and
// callbacks. No frame decoder is attached yet, so a frame step adds nothing
// to the mix.
//
// Flags are single bytes with one writer each (the game thread: playing,
// run; the sound thread: busy), kept atomic so either thread reads a whole,
// current value.
#include <atomic>
#include <cstdint>

class TBitStreamCache;
class TSubBandPanner;
class TMultiChannelFrameBuffer;
class TMonoFrameBuffer;

typedef void (*TStreamCallback)(int serial, void* context);

class alignas(16) TSubBandStream {
public:
    TSubBandStream();
    TSubBandStream(const TSubBandStream&) = delete;
    TSubBandStream& operator=(const TSubBandStream&) = delete;

    // Every constructed stream takes the next serial; the engine resets the
    // counter before it builds its streams, so a primary stream's serial is
    // its index.
    static void ResetSerialCounter();
    int GetSerial() const { return mSerial; }

    // Wiring (the engine, before mixing starts).
    void SetCache(TBitStreamCache* cache) { mCache = cache; }
    void SetPanner(TSubBandPanner* panner) { mPanner = panner; }
    void SetSynthesisTarget(TMultiChannelFrameBuffer* target) { mSynthesisTarget = target; }
    void SetFXTarget(TMonoFrameBuffer* target, bool send) {
        mFXTarget = target;
        mFXFlag = send;
    }
    TBitStreamCache* GetCache() const { return mCache; }
    TSubBandPanner* GetPanner() const { return mPanner; }
    TMultiChannelFrameBuffer* GetSynthesisTarget() const { return mSynthesisTarget; }
    TMonoFrameBuffer* GetFXTarget() const { return mFXTarget; }
    bool GetFXFlag() const { return mFXFlag; }
    float GetFXSend() const { return mFXSend; }
    void SetFXSend(float send) { mFXSend = send; }
    void SetMaxBandOutput(int bands) { mMaxBands = bands; }
    int GetMaxBandOutput() const { return mMaxBands; }

    // Control (game thread).
    void SetWave(uint32_t wave) { mCurrentWave = wave; }
    void SetNextWave(uint32_t wave) { mNextWave = wave; }
    void SetLoop(bool loop) { mLoop = loop; }
    uint32_t GetCurrentWave() const { return mCurrentWave; }
    uint32_t GetNextWave() const { return mNextWave; }
    bool GetLoop() const { return mLoop; }
    // Clears the callbacks and the level; playing is set last, when a wave is set.
    void Start();
    void Stop();
    void Pause() { mRun.store(false); }
    void SetRunning(bool run) { mRun.store(run); }
    bool IsRunning() const { return mRun.load(); }
    bool IsPlaying() const { return mPlaying.load(); }
    bool IsBusy() const { return mBusy.load(); }
    // Spins until the sound thread has left this stream's frame step.
    void WaitWhileBusy();

    // Pan cache: the cached values become -21 (channel count -1) and the
    // stream is marked changed, so the next frame rebuilds its matrix.
    void InvalidatePanCache();
    bool IsChanged() const { return mChanged; }

    void SetCallback_PreProcess(TStreamCallback callback, void* context);
    void SetCallback_EndOfStream(TStreamCallback callback, void* context);
    void SetCallback_EndOfFade(TStreamCallback callback, void* context);
    void SetCallback_StreamEnded(TStreamCallback callback, void* context);
    void SetCallback_StreamTime(TStreamCallback callback, float seconds, void* context);
    void ClearCallbacks();

    struct TCallback {
        TStreamCallback mFunction = nullptr;
        void* mContext = nullptr;
    };
    const TCallback& GetPreProcessCallback() const { return mPreProcess; }
    const TCallback& GetEndOfStreamCallback() const { return mEndOfStream; }
    const TCallback& GetEndOfFadeCallback() const { return mEndOfFade; }
    const TCallback& GetStreamEndedCallback() const { return mStreamEnded; }
    const TCallback& GetStreamTimeCallback() const { return mStreamTime; }
    int GetStreamTimeFrame() const { return mStreamTimeFrame; }

    // One frame step (sound thread).
    void Process();

private:
    TBitStreamCache* mCache = nullptr;
    TSubBandPanner* mPanner = nullptr;
    TMultiChannelFrameBuffer* mSynthesisTarget = nullptr;
    TMonoFrameBuffer* mFXTarget = nullptr;
    bool mFXFlag = false;
    float mFXSend = 0.0f;
    int mMaxBands = 32;

    std::atomic<bool> mPlaying{false};
    bool mLoop = false;
    std::atomic<bool> mRun{true};
    std::atomic<bool> mBusy{false};
    uint32_t mCurrentWave = 0;
    uint32_t mNextWave = 0;
    int mSerial;
    bool mChanged = true;
    float mLevel = 0.0f;

    float mCachedPan = -21.0f;
    float mCachedSpread = -21.0f;
    float mCachedGain = -21.0f;
    float mCachedFXSend = -21.0f;
    int mCachedChannels = -1;

    TCallback mPreProcess, mEndOfStream, mEndOfFade, mStreamEnded, mStreamTime;
    int mStreamTimeFrame = 0;
};
