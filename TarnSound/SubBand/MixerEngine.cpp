// The mixer engine's construction, settings, streams and callbacks.
#include "TarnSound/SubBand/MixerEngine.h"

#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/SubBand/DirectSoundOutputDevice.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/SoundLibrary.h"
#include "TarnSound/SubBand/Synthesis.h"

#include "TarnBase/Resources/Resource.h"

TSubBandManager SubBandManager;

// The slots are cleared one by one without ordering, so a concurrent reader may see some old times
// beside zeros.
void TSubBandManagerCPULoadMonitor::Reset() {
    for (std::atomic<int64_t>& time : mTimes) time.store(0, std::memory_order_relaxed);
}

TSubBandManager::TSubBandManager() : mState(StateOutputEnabled), mDesiredSpeakerMode("Stereo") {}

// For the global SubBandManager this runs during static destruction, when the process exits.
TSubBandManager::~TSubBandManager() { Close(); }

// Changes its own bit in one atomic step, so other state bits set by another thread at the same
// moment are not lost.
void TSubBandManager::EnableOutput(bool enable) {
    if (enable)
        mState.fetch_or(StateOutputEnabled);
    else
        mState.fetch_and(uint8_t(~StateOutputEnabled));
}

// Primary and secondary streams have a bit each in mStreamSets, so either set can be switched
// without disturbing the other.
void TSubBandManager::SetPrimaryStreamsState(bool on) {
    if (on)
        mStreamSets.fetch_or(PrimaryStreams);
    else
        mStreamSets.fetch_and(uint8_t(~PrimaryStreams));
}

void TSubBandManager::SetSecondaryStreamsState(bool on) {
    if (on)
        mStreamSets.fetch_or(SecondaryStreams);
    else
        mStreamSets.fetch_and(uint8_t(~SecondaryStreams));
}

// Reaches just the objects that exist at the time of the call, and the mask is not kept here;
// objects made later need it passed again.
void TSubBandManager::SetActivePins(uint32_t mask) {
    for (int i = 0; i < mFilterSynthCount; ++i) mFilterSynths[i].SetActiveMask(mask);
    for (int i = 0; i < mFXReverbCount; ++i) mFXReverbs[i].SetActivePins(mask);
    for (int i = 0; i < mAnalogueOutputCount; ++i) mAnalogueOutputs[i].SetActivePins(mask);
    for (int i = 0; i < mPannerCount; ++i) mPanners[i].SetActivePins(mask);
}

// Streams and both groups of filter synths receive the same count. It is passed on as given,
// without a range check here.
void TSubBandManager::SetMaxBandOutput(int bands) {
    for (int i = 0; i < mPrimaryCount; ++i) mPrimaryStreams[i].SetMaxBandOutput(bands);
    for (int i = 0; i < mSecondaryCount; ++i) mSecondaryStreams[i].SetMaxBandOutput(bands);
    for (int i = 0; i < mFilterSynthCount; ++i) mFilterSynths[i].SetMaxBandOutput(bands);
    for (int i = 0; i < mFXFilterSynthCount; ++i) mFXFilterSynths[i].SetMaxBandOutput(bands);
}

// Limits the level to [0, 2] before the single store, so a reader on another thread never meets an
// out-of-range value; 3.0 is stored as 2.0.
void TSubBandManager::SetOutputLevel(float level) {
    if (!(level >= 0.0f)) level = 0.0f; // also NaN
    if (level > 2.0f) level = 2.0f;
    mOutputLevel.store(level);
}

// The floor of 0.001 means the stored speed is never zero or negative: a request for 0 gives
// 0.001, and one for 20 gives 10.
void TSubBandManager::AlterPlaybackSpeed(float speed) {
    if (!(speed >= 0.001f)) speed = 0.001f; // also NaN
    if (speed > 10.0f) speed = 10.0f;
    mPlaybackSpeed.store(speed);
}

IDirectSound* TSubBandManager::GetDirectSound() const {
    // The kind test is what makes the static_cast below valid, so it has to come first.
    if (!mDevice || mDevice->GetKind() != TSubBandManagerOutputDevice::KindDirectSound) return nullptr;
    return static_cast<TSubBandDeviceDirectSound*>(mDevice)->GetDirectSound();
}

void TSubBandManager::ResetVerifyFrames() { mVerifyFrames = mVerifyFramesCH = mVerifyFramesData = 0; }

// --- Streams ---

TSubBandStream* TSubBandManager::GetStream(int index) const {
    // The count can be set while the array is still null, so both are tested. Callers get null for
    // a bad index and must check it.
    return mPrimaryStreams && index >= 0 && index < mPrimaryCount ? &mPrimaryStreams[index] : nullptr;
}

// Reserves nothing: until the stream starts playing, a second call can return the same one.
TSubBandStream* TSubBandManager::FindFreeStream() {
    int channel = FindFreeChannel();
    return channel >= 0 ? &mPrimaryStreams[channel] : nullptr;
}

int TSubBandManager::FindFreeChannel() {
    if (!mPrimaryStreams) return -1; // configured, not opened
    for (int i = 0; i < mPrimaryCount; ++i)
        if (!mPrimaryStreams[i].IsPlaying()) return i;
    return -1;
}

// A stream that has stopped playing may still be inside its step on the
// sound thread (the step in which its wave ended, or a callback of that
// step): the rest of that step would still act on it, so it is not free yet.
TSubBandStream* TSubBandManager::FindFreeSecondaryStream() {
    if (!mSecondaryStreams) return nullptr;
    for (int i = 0; i < mSecondaryCount; ++i)
        if (!mSecondaryStreams[i].IsPlaying() && !mSecondaryStreams[i].IsBusy()) return &mSecondaryStreams[i];
    return nullptr;
}

// With no current wave the new one starts at once; with a current wave and an empty queue it is
// queued. When both places are taken the request is dropped. The result is kErrOk in every case,
// also for an invalid stream, so a caller cannot tell from it whether the wave was accepted.
TError TSubBandManager::PlayWavNext(int stream, uint32_t wave, bool loop, bool) {
    TSubBandStream* target = GetStream(stream);
    if (!target) return TError(kErrOk);
    if (target->GetCurrentWave() == 0) {
        // Paused until its owner sets the run flag again.
        target->Pause();
        target->SetWave(wave);
        target->SetLoop(loop);
        target->Start();
    } else if (target->GetNextWave() == 0) {
        target->SetNextWave(wave);
        target->SetLoop(loop);
    }
    return TError(kErrOk);
}

TError TSubBandManager::PlayWavNext(int stream, const TString& wave, bool loop, bool unused) {
    return PlayWavNext(stream, TResource::StrToID(wave), loop, unused);
}

// An invalid stream index reads as nothing queued.
bool TSubBandManager::HasQueuedWav(int stream) {
    TSubBandStream* target = GetStream(stream);
    return target && target->GetNextWave() != 0;
}

// Like the other stream callback setters below, does nothing when the index is out of range or the
// primary streams are not open.
void TSubBandManager::SetCallback_PreProcess(int stream, TStreamCallback callback, void* context) {
    if (TSubBandStream* target = GetStream(stream)) target->SetCallback_PreProcess(callback, context);
}

void TSubBandManager::SetCallback_EndOfStream(int stream, TStreamCallback callback, void* context) {
    if (TSubBandStream* target = GetStream(stream)) target->SetCallback_EndOfStream(callback, context);
}

void TSubBandManager::SetCallback_EndOfFade(int stream, TStreamCallback callback, void* context) {
    if (TSubBandStream* target = GetStream(stream)) target->SetCallback_EndOfFade(callback, context);
}

void TSubBandManager::SetCallback_StreamEnded(int stream, TStreamCallback callback, void* context) {
    if (TSubBandStream* target = GetStream(stream)) target->SetCallback_StreamEnded(callback, context);
}

void TSubBandManager::SetCallback_StreamTime(int stream, TStreamCallback callback, float seconds, void* context) {
    if (TSubBandStream* target = GetStream(stream)) target->SetCallback_StreamTime(callback, seconds, context);
}

// --- Engine callbacks ---

void TSubBandManager::SetTimeCallback(TEngineCallback callback, void* context, uint32_t intervalMs) {
    // The function is taken out first and put back last. The stores keep their order, so a thread
    // that loads the new function finds its context, interval and due time already in place.
    mTimeCallback.store(nullptr);
    mTimeCallbackContext.store(context);
    mTimeCallbackInterval.store(intervalMs);
    // The first call falls due one interval from now, not at once: at time stamp 5000 with an
    // interval of 20 it is due at 5020.
    mTimeCallbackDue.store(GetFastTimeStamp() + intervalMs);
    mTimeCallback.store(callback);
}

// Same order as in SetTimeCallback: the context must be stored before the function that will
// receive it. Passing null simply leaves the callback removed.
void TSubBandManager::SetPreProcessCallback(TEngineCallback callback, void* context) {
    mPreProcess.store(nullptr);
    mPreProcessContext.store(context);
    mPreProcess.store(callback);
}

// Keeps the same clear, context, function order; storing the function earlier could pair it with
// the previous context.
void TSubBandManager::SetPostProcessCallback(TEngineCallback callback, void* context) {
    mPostProcess.store(nullptr);
    mPostProcessContext.store(context);
    mPostProcess.store(callback);
}
