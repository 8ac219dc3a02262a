// The stream's control side (game thread): waves, flags, fades, callbacks
// and queries. The frame step of the sound thread is in SubBandStreamFrame.cpp.
#include "TarnSound/SubBand/SubBandStream.h"

#include "TarnBase/General/CPU.h"
#include "TarnSound/SubBand/BitStreamCache.h"

namespace {
// Streams are built by the game thread only (the engine's Open).
int gNextSerial = 0;

// Converts seconds to whole frames at 38.28125 per second, working in double and clamping before
// the cast, because converting an out-of-range double to int32_t is undefined. 2 s gives 76.5625,
// so 76; -0.5 s gives -19.14, so -19.
int32_t SecondsToFrames(float seconds) {
    double frames = double(seconds) * TSubBandStream::kFramesPerSecond;
    // Written as a negated comparison so that NaN, which fails every comparison, enters this
    // branch too and becomes 0.
    if (!(frames > -2147483648.0)) return frames != frames ? 0 : INT32_MIN; // also NaN
    if (frames >= 2147483647.0) return INT32_MAX;
    return int32_t(frames); // truncates toward zero
}
} // namespace

TSubBandStream::TSubBandStream() : mSerial(gNextSerial++) {
    for (float& gain : mBandGains) gain = 1.0f;
    TSubBandFilter::SetBandCount(kSubBands);
    mFilterA.SetType(TSubBandFilter::LowPass);
    mFilterA.SetCutoff(1.0f);
    mFilterA.SetSlope(1.0f);
    mFilterB.SetType(TSubBandFilter::LowPass);
    mFilterB.SetCutoff(0.05f);
    mFilterB.SetSlope(0.0f);
    // The block entries have no default initialisers, so the table holds garbage until it is
    // cleared here.
    for (TSubBandBlock& block : mBlocks) block = TSubBandBlock{0, 0, 0, 0};
}

// The engine destroys its caches before its streams: a stream never touches
// its cache on the way out.
TSubBandStream::~TSubBandStream() = default;

void TSubBandStream::ResetSerialCounter() { gNextSerial = 0; }

const char* TSubBandStream::FaultText(TFault fault) {
    switch (fault) {
    case FaultReadFailed: return "a block could not be read";
    case FaultReadRefused: return "a block read was refused";
    case FaultTooManyBlocks: return "the wave has more blocks than a stream can hold (768)";
    case FaultNoBlocks: return "the wave's header counts no blocks";
    case FaultCorruptFrame: return "a frame is corrupt";
    default: return "";
    }
}

void TSubBandStream::SetFXTarget(TMonoFrameBuffer* target, bool send) {
    mDecoder.mFXSend = target;
    // The target is stored either way, but the flag goes up only when there is also a target to
    // send to.
    if (send && target)
        mDecoder.mFlags |= TSubBandDecoder::FlagFXSend;
    else
        mDecoder.mFlags &= uint8_t(~TSubBandDecoder::FlagFXSend);
}

void TSubBandStream::SetMaxBandOutput(int bands) { mDecoder.SetMaxBand(bands); }

// New band gains must reach the matrix even when nothing else changed.
void TSubBandStream::SetBandGains(const uint8_t gains[kSubBands]) {
    // 255 becomes 1.0 and 128 about 0.502.
    for (int b = 0; b < kSubBands; ++b) mBandGains[b] = float(gains[b]) * 0.003921569f;
    mBandsChanged.store(true);
}

// Playing goes down first and up last, so the state in between is reset while the stream is idle.
// Callbacks, fade, level and, when a wave is set, a seek made before this call are lost: set them
// afterwards.
void TSubBandStream::Start() {
    mPlaying.store(false);
    mFading = false;
    mFadeLevel = 1.0f;
    ClearCallbacks();
    mLevel.store(0.0f);
    mChanged.store(true);
    if (mCurrentWave.load() == 0) return;
    mFrameIndex = 0;
    mPlayPosition = 0;
    mBlock = 0;
    mBlockCount = 0;
    // Forgetting the loaded wave makes the queries return 0 again, even when the same wave is
    // restarted.
    mLoadedWave = 0;
    mSeekTarget.store(-1);
    mSkip = 0;
    mPlaying.store(true);
}

void TSubBandStream::Stop() {
    mPlaying.store(false);
    ReleaseCallbacks(false);
    // The waves are cleared after the released callback, which can therefore still read the
    // current one.
    mCurrentWave.store(0);
    mNextWave.store(0);
}

void TSubBandStream::WaitWhileBusy() {
    if (IsStepRunningHere() || !mBusy.load()) return;
    ++mStatistics.mSyncWaits;
    uint64_t start = TCPU::GetCycleCount();
    while (mBusy.load()) TCPU::Pause();
    mStatistics.mWaitCycles += TCPU::GetCycleCount() - start;
}

void TSubBandStream::StopAndWait() {
    Stop();
    SetRunning(false);
    WaitWhileBusy();
    Stop();
}

bool TSubBandStream::DetachFrom(const void* context, bool stop) {
    // Inside its own step the stream is the caller's already: no waiting,
    // and the step itself decides whether it runs on.
    const bool here = IsStepRunningHere();
    // The exchange clears the run flag and remembers its old value in one atomic operation. Inside
    // the stream's own step the flag is not touched.
    const bool running = here || mRun.exchange(false);
    WaitWhileBusy();
    // Tested only after the wait, since the step that was running may have cleared or replaced the
    // callbacks.
    const bool carries = mPostFrame.mFunction && mPostFrame.mContext == context;
    if (carries) {
        // Clearing first means Stop finds no released callback, so the departing owner is not
        // called.
        ClearCallbacks();
        if (stop) Stop();
    }
    // Restores the old value, so a paused stream stays paused.
    if (!here && !(carries && stop)) mRun.store(running);
    return carries;
}

void TSubBandStream::SetStartTime(float seconds) {
    int32_t frames = SecondsToFrames(seconds);
    if (frames < 0) frames = 0; // -1 would mean "no seek"
    mPlayPosition = frames;
    mSeekTarget.store(frames);
}

// --- Fades ---

void TSubBandStream::StartFade(float target, float seconds) {
    float length = float(double(seconds) * kFramesPerSecond);
    // A zero, negative or NaN length becomes one frame, which also keeps the division in
    // UpdateFade valid.
    mFadeLength = length > 0.0f ? length : 1.0f;
    mFadeFrom = mFadeLevel;
    mFadeStart = mFrameCounter;
    mFadeTo = target;
    mFading = true;
}

// Does not end a running fade: the next UpdateFade overwrites this level.
void TSubBandStream::SetFadeLevel(float level) {
    mFadeLevel = level;
    mChanged.store(true);
}

void TSubBandStream::CopyFade(const TSubBandStream& other) {
    mFading = other.mFading;
    mFadeLength = other.mFadeLength;
    mFadeLevel = other.mFadeLevel;
    mFadeFrom = other.mFadeFrom;
    mFadeTo = other.mFadeTo;
    // The two streams count frames separately, so the elapsed time is carried over, not the start.
    // If the other began at 480 and is at 500, 20 frames have passed; with this counter at 100 the
    // start becomes 80. Unsigned wrap-around keeps the difference right for a counter below 20.
    mFadeStart = mFrameCounter - (other.mFrameCounter - other.mFadeStart);
    mChanged.store(true);
}

void TSubBandStream::UpdateFade() {
    if (!mFading || mFadeLength == 0.0f) return;
    float elapsed = float(mFrameCounter - mFadeStart);
    mChanged.store(true);
    // From 1 to 0 over 20 frames, 5 elapsed frames give 0.75. At exactly 20 the target is reached
    // but the fade still counts as running; the first update past the length ends it.
    if (elapsed <= mFadeLength) {
        mFadeLevel = mFadeFrom + (mFadeTo - mFadeFrom) * elapsed / mFadeLength;
        return;
    }
    mFadeLevel = mFadeTo;
    // Cleared before the callback, so that a new fade started from there is not cancelled.
    mFading = false;
    CallTimed(mEndOfFade);
}

void TSubBandStream::InvalidatePanCache() {
    mCachedPan = mCachedSpread = mCachedGain = mCachedFXSend = -21.0f;
    mCachedChannels = -1;
    mChanged.store(true);
}

// --- Callbacks ---

void TSubBandStream::SetCallback_PreProcess(TStreamCallback callback, void* context) {
    mPreProcess = {callback, context};
}

void TSubBandStream::SetCallback_PostFrame(TStreamCallback callback, void* context) {
    mPostFrame = {callback, context};
}

void TSubBandStream::SetCallback_EndOfStream(TStreamCallback callback, void* context) {
    mEndOfStream = {callback, context};
}

void TSubBandStream::SetCallback_StreamTime(TStreamCallback callback, float seconds, void* context) {
    mStreamTime = {callback, context};
    // 1.5 s gives frame 57 and -1 s gives -38. A negative time shorter than one frame truncates to
    // 0 and no longer counts from the end.
    mStreamTimeFrame = SecondsToFrames(seconds);
    mStreamTimeResolved = false;
}

void TSubBandStream::SetCallback_EndOfFade(TStreamCallback callback, void* context) {
    mEndOfFade = {callback, context};
}

void TSubBandStream::SetCallback_StreamEnded(TStreamCallback callback, void* context) {
    mStreamEnded = {callback, context};
}

void TSubBandStream::SetCallback_Released(TStreamCallback callback, void* context) { mReleased = {callback, context}; }

void TSubBandStream::ClearCallbacks() {
    mPreProcess = mPostFrame = mEndOfStream = mStreamTime = mEndOfFade = mStreamEnded = mReleased = TCallback();
}

void TSubBandStream::ReleaseCallbacks(bool postFrame) {
    TCallback released = mReleased;
    // Without postFrame, as in Stop, the post-frame callback is dropped uncalled.
    TCallback post = postFrame ? mPostFrame : TCallback();
    ClearCallbacks();
    Call(released);
    Call(post);
}

void TSubBandStream::Call(const TCallback& callback) {
    // Copied first: the callback may clear or replace the stream's callbacks.
    TCallback call = callback;
    if (call.mFunction) call.mFunction(mSerial, call.mContext);
}

// --- Queries ---

float TSubBandStream::GetBlockProgress() const {
    if (!IsHeaderLoaded() || mBlockCount == 0) return 0.0f;
    return float(mBlock) / float(mBlockCount);
}

float TSubBandStream::GetPlayTime() const {
    if (!IsHeaderLoaded() || mBlockCount == 0) return 0.0f;
    // The position is in whole frames, so a seek to 2 s reads back as 76 frames, about 1.985 s.
    return float(mPlayPosition) * kSecondsPerFrame;
}

float TSubBandStream::GetProgress() const {
    if (!IsHeaderLoaded() || mBlockCount == 0 || mTotalFrames == 0) return 0.0f;
    return float(mPlayPosition) / float(mTotalFrames);
}
