#include "TarnSound/SubBand/SubBandStream.h"

#include "TarnBase/General/CPU.h"

namespace {
// Streams are built by the game thread only (the engine's Open).
int gNextSerial = 0;
constexpr double kFramesPerSecond = 38.28125;
} // namespace

TSubBandStream::TSubBandStream() : mSerial(gNextSerial++) {}

void TSubBandStream::ResetSerialCounter() { gNextSerial = 0; }

void TSubBandStream::Start() {
    mPlaying.store(false);
    ClearCallbacks();
    mLevel = 0.0f;
    mChanged = true;
    if (mCurrentWave != 0) mPlaying.store(true);
}

void TSubBandStream::Stop() {
    mPlaying.store(false);
    ClearCallbacks();
    mCurrentWave = 0;
    mNextWave = 0;
}

void TSubBandStream::WaitWhileBusy() {
    while (mBusy.load()) TCPU::Pause();
}

void TSubBandStream::InvalidatePanCache() {
    mCachedPan = mCachedSpread = mCachedGain = mCachedFXSend = -21.0f;
    mCachedChannels = -1;
    mChanged = true;
}

void TSubBandStream::SetCallback_PreProcess(TStreamCallback callback, void* context) {
    mPreProcess = {callback, context};
}

void TSubBandStream::SetCallback_EndOfStream(TStreamCallback callback, void* context) {
    mEndOfStream = {callback, context};
}

void TSubBandStream::SetCallback_EndOfFade(TStreamCallback callback, void* context) {
    mEndOfFade = {callback, context};
}

void TSubBandStream::SetCallback_StreamEnded(TStreamCallback callback, void* context) {
    mStreamEnded = {callback, context};
}

void TSubBandStream::SetCallback_StreamTime(TStreamCallback callback, float seconds, void* context) {
    mStreamTime = {callback, context};
    mStreamTimeFrame = int(seconds * kFramesPerSecond);
}

void TSubBandStream::ClearCallbacks() {
    mPreProcess = mEndOfStream = mEndOfFade = mStreamEnded = mStreamTime = TCallback();
}

void TSubBandStream::Process() {
    mBusy.store(true);
    mBusy.store(false);
}
