// The stream's frame step on the sound thread: block fetching through the
// bit-stream cache, the wave header, seeking, decoding one frame through the
// pan matrix, and the end of a wave.
#include "TarnSound/SubBand/SubBandStream.h"

#include <algorithm>

#include "TarnBase/General/CPU.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/SoundLibrary.h"

namespace {

// Reads two bytes low byte first, whatever the host byte order or alignment: 0x34 0x12 gives
// 0x1234.
uint16_t U16(const unsigned char* at) { return uint16_t(at[0] | at[1] << 8); }

constexpr uint32_t kFrameLengthBits = 14;

} // namespace

thread_local const TSubBandStream* TSubBandStream::sStepping = nullptr;

// Wraps one Step with timing and two marks: mBusy is true for the whole step, and sStepping names
// the stream being stepped on this thread. The previous sStepping is put back rather than nulled,
// so a nested call leaves the outer stream's mark intact.
void TSubBandStream::ProcessFrame() {
    TSoundStopWatch whole;
    mBusy.store(true);
    const TSubBandStream* outer = sStepping;
    sStepping = this;
    // Cleared up front because Step has many early returns; a period that decodes nothing then
    // reports level 0.
    mFrameLevel = 0.0f;
    Step();
    mStatistics.mFrameTime += whole.ElapsedMicroSeconds();
    sStepping = outer;
    mBusy.store(false);
}

// Gets a block, runs the callbacks and the fade, then decodes at most one frame. A stream that is
// not playing gives up its cache slot; one whose mRun is false returns while keeping its slot and
// position.
void TSubBandStream::Step() {
    if (!mPlaying.load()) {
        ReleaseSlot();
        return;
    }
    if (!mRun.load()) return;

    // In the middle of a block the held slot is simply reused. A block that is not there yet
    // leaves mFrameIndex at 0, so this test tries again every period.
    if (mFrameIndex == 0 || SeekPending() || !IsHeaderLoaded()) FetchBlock();
    // A seek can still be pending here when the header was not loaded: this period's fetch was for
    // block 0, and the next one can resolve the target. The fetch may also have failed or reached
    // the wave's end, which clears mPlaying.
    if (SeekPending() || !mHoldsSlot || !mPlaying.load()) return;

    switch (mSlot->GetState()) {
    case TBitStreamCacheEntry::StateReady: break;
    case TBitStreamCacheEntry::StateFailed: Fail(FaultReadFailed); return;
    default: return; // still reading: this stream starves for a period
    }

    Call(mPreProcess);
    ++mFrameCounter;
    ++mPlayPosition;
    if (mStreamTime.mFunction) {
        // A negative time counts back from the end and can only be resolved once the header has
        // given mTotalFrames: -10 in a wave of 500 frames becomes 490. The flag makes sure the
        // length is added once, even if the sum is still negative.
        if (mStreamTimeFrame < 0 && !mStreamTimeResolved) {
            mStreamTimeFrame += int32_t(mTotalFrames);
            mStreamTimeResolved = true;
        }
        if (mPlayPosition == mStreamTimeFrame) Call(mStreamTime);
    }
    UpdateFade();
    // Everything is tested again because the callbacks and the fade run after the first tests and
    // may have stopped the stream or dropped its slot.
    if (mPlaying.load() && IsHeaderLoaded() && mHoldsSlot) DecodeStep();
    Call(mPostFrame);
}

// The gains are brought up to date before decoding, since the decoder applies them to this frame.
// After the block's last frame the slot is released and mFrameIndex returns to 0, which makes the
// next Step fetch the following block.
void TSubBandStream::DecodeStep() {
    TSoundStopWatch matrix;
    UpdateMatrix();
    mStatistics.mMatrixTime += matrix.ElapsedMicroSeconds();

    // A block without frames (the table of an empty wave) has nothing to
    // decode: the stream moves straight on.
    if (mBlocks[mBlock].mFrameCount != 0) {
        TSoundStopWatch decode;
        TBitReader reader(mBlockData, mBlockLimitBits, mBitPosition);
        bool decoded = TCPU::SupportsSSE() ? mDecoder.DecodeFrameSIMD(reader) : mDecoder.DecodeFrameScalar(reader);
        mStatistics.mDecodeTime += decode.ElapsedMicroSeconds();
        if (!decoded) {
            Fail(FaultCorruptFrame);
            return;
        }
        // The reader works on its own copy of the position; it is written back only after a good
        // decode, so the next frame starts where this one ended.
        mBitPosition = reader.mPosition;
        mFrameLevel = float(mDecoder.GetFramePeak()) * mLevel.load();
        ++mFrameIndex;
    }
    // In a block of 10 frames the tenth decode brings mFrameIndex to 10 and falls through to the
    // next block; an empty block falls through at once with 0 < 0.
    if (mFrameIndex < mBlocks[mBlock].mFrameCount) return;
    ReleaseSlot();
    ++mBlock;
    mFrameIndex = 0;
    if (mBlock >= mBlockCount) EndOfWave();
}

void TSubBandStream::EndOfWave() {
    // Called before StartNextWave reads mNextWave and mLoop, so changes made to them during the
    // callback still take effect.
    Call(mStreamEnded);
    StartNextWave();
}

// Back to the start, of the queued wave when there is one; without one the
// callbacks go and the stream plays on only when it loops.
void TSubBandStream::StartNextWave() {
    mBlock = 0;
    mFrameIndex = 0;
    mPlayPosition = 0;
    if (uint32_t next = mNextWave.load()) {
        mCurrentWave.store(next);
        mNextWave.store(0);
    } else {
        ReleaseCallbacks(true);
    }
    mPlaying.store(mLoop.load());
}

// --- Blocks ---

void TSubBandStream::FetchBlock() {
    // The slot is taken only when its data is ready. In every other case the stream ends up
    // without a slot, and Step decodes nothing this period.
    TSoundStopWatch watch;
    if (SeekPending()) {
        mBlock = 0;
        mFrameIndex = 0;
        if (IsHeaderLoaded())
            ResolveSeek();
        else
            mBlockCount = 0; // the seek waits for block 0's header
        ReleaseSlot();
    }
    // Read after the seek, because a target beyond the end goes through StartNextWave, which can
    // switch the current wave and clear mPlaying.
    uint32_t wave = mCurrentWave.load();
    if (mPlaying.load() && wave != 0 && mCache) {
        // TakeSlot overwrites mSlot, so the old slot must be released first to keep each AddUser
        // paired with one RemoveUser.
        ReleaseSlot();
        TBitStreamCacheEntry* slot = mCache->Find(wave, mBlock);
        if (slot) {
            switch (slot->GetState()) {
            case TBitStreamCacheEntry::StateReady: TakeSlot(slot); break;
            case TBitStreamCacheEntry::StateFailed: Fail(FaultReadFailed); break;
            default: break; // reading: try again next period
            }
        } else if ((slot = mCache->FindLeastRecent()) != nullptr) {
            // The tag is what lets a later Find recognise this block while it is being read. The
            // slot is not taken now; with no slot to be had, nothing is requested and the next
            // period tries again.
            slot->Tag(wave, mBlock);
            if (!RequestBlock(slot, wave, mBlock)) Fail(FaultReadRefused);
        }
    }
    mStatistics.mFetchTime += watch.ElapsedMicroSeconds();
}

void TSubBandStream::ResolveSeek() {
    // Turns the target frame into a block and a count of frames to skip in it. With looping on and
    // 100 frames in all, target 250 wraps to 50; if block 1 holds frames 40 to 99, the result is
    // mBlock 1 and mSkip 10. mSkip then waits until TakeSlot has the data.
    int64_t target = mSeekTarget.load();
    // A looping wave of no frames has no length to wrap by: its start.
    if (mLoop.load()) target = mTotalFrames != 0 ? target % mTotalFrames : 0;
    for (uint32_t i = 0; i < mBlockCount; ++i) {
        const TSubBandBlock& block = mBlocks[i];
        if (block.mFirstFrame <= target && target < int64_t(block.mFirstFrame) + block.mFrameCount) {
            mBlock = i;
            mSkip = uint32_t(target - block.mFirstFrame);
            mSeekTarget.store(-1);
            return;
        }
    }
    // Beyond the end: the wave is over.
    StartNextWave();
    mSeekTarget.store(-1);
}

// Makes the stream a user of the slot and finds its first frame. Block 0 brings the header and
// block table; later blocks depend on that table being loaded. When either path fails, Fail has
// already released the slot, so the prefetch is left out.
void TSubBandStream::TakeSlot(TBitStreamCacheEntry* slot) {
    mCache->AddUser(slot);
    mSlot = slot;
    mHoldsSlot = true;
    mBlockData = slot->GetData();
    if (mBlock == 0) {
        if (!ReadHeader()) return;
    } else {
        mBitPosition = 0;
        mBlockLimitBits = uint32_t(std::min<uint32_t>(mBlocks[mBlock].mByteSize, kBlockZeroBytes)) * 8;
        // Must come before SkipFrames, which counts mSkip down to 0.
        mFrameIndex = mSkip;
        if (!SkipFrames()) return;
    }
    PrefetchNextBlock();
}

bool TSubBandStream::ReadHeader() {
    TSubBandHeader header = TSubBandHeader::Decode(mBlockData);
    // The count is checked before anything is stored, as it bounds the loop that fills mBlocks.
    if (header.mBlockCount == 0 || header.mBlockCount > uint32_t(kMaxBlocks)) {
        Fail(header.mBlockCount == 0 ? FaultNoBlocks : FaultTooManyBlocks, header.mBlockCount);
        return false;
    }
    mSync = header.mSync;
    mTotalFrames = header.mFrameCount;
    mSourceChannels = header.mChannelCount;
    mDecoder.SetChannels(int(mSourceChannels));
    mBlockCount = header.mBlockCount;
    mQualityCode = header.mQualityCode;
    mPeakGain = header.mPeakGain;
    for (uint32_t i = 0; i < mBlockCount; ++i) {
        const unsigned char* entry = mBlockData + kSubBandHeaderBytes + kBlockEntryBytes * i;
        mBlocks[i] = TSubBandBlock{U16(entry), U16(entry + 2), LoadWordLE(entry + 4), U16(entry + 8)};
    }
    // Records which wave the table belongs to; Fail sets it back to 0 along with the block count.
    mLoadedWave = mCurrentWave.load();
    // The first frame follows directly after the header and the block table, so both are stepped
    // over, in bits.
    mBitPosition = mBlockCount * kBlockEntryBytes * 8 + kSubBandHeaderBytes * 8;
    // Block 0's frames end where its table entry says, and never past the slot.
    uint64_t end = uint64_t(mBlocks[0].mOffset) + mBlocks[0].mByteSize;
    // The end is summed in 64 bits, so a large offset plus size cannot wrap round and slip under
    // the cap.
    mBlockLimitBits = uint32_t(std::min<uint64_t>(end, kBlockZeroBytes)) * 8;
    mFrameIndex = mSkip;
    return SkipFrames();
}

// Each frame starts with its own length in bits.
bool TSubBandStream::SkipFrames() {
    // Hops from frame to frame without decoding: at bit 600 a length of 100 leads to bit 700. The
    // length includes its own 14 bits, so a smaller value is corrupt; refusing it also guarantees
    // that each hop moves forward.
    for (; mSkip > 0; --mSkip) {
        TBitReader reader(mBlockData, mBlockLimitBits, mBitPosition);
        uint32_t length = reader.ReadBits(kFrameLengthBits);
        if (reader.HasOverrun() || length < kFrameLengthBits || uint64_t(mBitPosition) + length > mBlockLimitBits) {
            Fail(FaultCorruptFrame);
            return false;
        }
        mBitPosition += length;
    }
    return true;
}

// Asks for the block needed after this one, so that it can be in the cache by the time this one is
// decoded. After the last block that is block 0 of the queued wave, or of the same wave when
// looping; a queued wave takes precedence.
void TSubBandStream::PrefetchNextBlock() {
    uint32_t next = mBlock + 1;
    uint32_t wave = mCurrentWave.load();
    if (next == mBlockCount) {
        // Comes when the last block is taken, before its frames are decoded, and ahead of the
        // reads of mLoop and mNextWave, so the callback can still influence what is prefetched.
        CallTimed(mEndOfStream);
        if (mLoop.load()) next = 0;
        if (uint32_t queued = mNextWave.load()) {
            next = 0;
            wave = queued;
        }
    }
    // Without a loop or a queued wave, next still equals mBlockCount here and there is nothing to
    // fetch.
    if (next >= mBlockCount || wave == 0 || !mCache || mCache->Find(wave, next)) return;
    TBitStreamCacheEntry* slot = mCache->FindLeastRecent();
    if (!slot) return;
    slot->Tag(wave, next);
    if (!RequestBlock(slot, wave, next)) Fail(FaultReadRefused);
}

// Offsets count from the start of the wave's body, behind the bank file's
// resource record.
bool TSubBandStream::RequestBlock(TBitStreamCacheEntry* slot, uint32_t wave, uint32_t block) {
    TSoundStopWatch watch;
    bool requested;
    // Block 0 has a fixed size because its table entry is unknown until it has been read. This
    // also lets a queued wave be requested while mBlocks still describes the current one. For
    // other blocks the offset test keeps the sum with kRecordBytes within an int.
    if (block == 0)
        requested = mCache->Request(slot, wave, kRecordBytes, kBlockZeroBytes);
    else if (block < mBlockCount && mBlocks[block].mOffset <= uint32_t(INT32_MAX - kRecordBytes))
        requested = mCache->Request(slot, wave, int(mBlocks[block].mOffset) + kRecordBytes, mBlocks[block].mByteSize);
    else
        requested = false;
    mStatistics.mRequestTime += watch.ElapsedMicroSeconds();
    return requested;
}

// May be called with no slot held: the flag ensures that RemoveUser runs once for each slot taken.
void TSubBandStream::ReleaseSlot() {
    if (mHoldsSlot && mCache) mCache->RemoveUser(mSlot);
    mHoldsSlot = false;
    mSlot = nullptr;
    mBlockData = nullptr;
}

// Stops the stream and forgets both waves and the block table. The report is filled first, as it
// needs mCurrentWave before that is cleared.
void TSubBandStream::Fail(TFault fault, uint32_t value) {
    mLastFault = TFaultReport{fault, mCurrentWave.load(), mBlock, value};
    mPlaying.store(false);
    ReleaseCallbacks(false);
    ReleaseSlot();
    mCurrentWave.store(0);
    mNextWave.store(0);
    mBlockCount = 0;
    mLoadedWave = 0;
}

void TSubBandStream::CallTimed(const TCallback& callback) {
    // When reached from FetchBlock, this time is also contained in mFetchTime.
    TSoundStopWatch watch;
    Call(callback);
    mStatistics.mCallbackTime += watch.ElapsedMicroSeconds();
}

// --- The pan matrix ---

namespace {

// sin(level x pi/2), by linear interpolation in the library's sine table.
float EqualPowerGain(float level) {
    if (!(level > 0.0f)) return 0.0f; // also NaN
    if (level > 1.0f) level = 1.0f;
    // A quarter turn spans 64 table steps. Level 0.5 gives x = 32 and a gain of about 0.707; level
    // 1 gives index 64 with no fraction.
    float x = level * 64.0f;
    int i = int(x);
    float low = FastSin_LUT[i & 255];
    return low + (FastSin_LUT[(i & 255) + 1] - low) * (x - float(i));
}

// The direction of the speaker that feeds an output channel. The array keeps
// its speakers sorted by azimuth, so with speakers at 330 and 30 degrees its
// first entry is the right one: taken by entry, a stereo wave's channels
// would swap sides.
float OutputAzimuth(const TSpeakerArray& array, int output) {
    for (int i = 0; i < array.GetSpeakerEntryCount(); ++i)
        if (array.GetSpeaker(i).GetOutputChannel() == output) return array.GetSpeaker(i).mAzimuth;
    return array.GetSpeakerAzimuth(output);
}

} // namespace

void TSubBandStream::UpdateMatrix() {
    // Update and exchange stand to the left of || so that they always run. The other way round, an
    // earlier true would skip them and leave a filter behind or the flag set.
    bool filtersChanged = mFilterA.Update();
    filtersChanged = mFilterB.Update() || filtersChanged;
    filtersChanged = mBandsChanged.exchange(false) || filtersChanged;
    if (!mChanged.load() && !filtersChanged) return;

    float gain = mLevel.load() * EqualPowerGain(mFadeLevel);
    float pan = mPan.load();
    float spread = mSpread.load();
    float send = mFXSendLevel.load();
    int channels = int(mSourceChannels);
    // mChanged only says that something was set. If the resulting values equal the cached ones,
    // the matrix is already right and the refill is saved.
    if (gain == mCachedGain && pan == mCachedPan && spread == mCachedSpread && channels == mCachedChannels &&
        send == mCachedFXSend && !filtersChanged) {
        mChanged.store(false);
        return;
    }

    // The send follows the faded gain, and is switched off when it is negligible or there is no
    // buffer to send to.
    mDecoder.mFXSendGain = gain * send;
    if (mDecoder.mFXSendGain > 0.0001f && mDecoder.mFXSend)
        mDecoder.mFlags |= TSubBandDecoder::FlagFXSend;
    else
        mDecoder.mFlags &= uint8_t(~TSubBandDecoder::FlagFXSend);

    float bandGains[kSubBands];
    for (int b = 0; b < kSubBands; ++b)
        bandGains[b] = mFilterA.GetBandGain(b) * mBandGains[b] * mFilterB.GetBandGain(b);
    FillMatrix(bandGains, gain, pan, spread, channels);

    mCachedGain = gain;
    mCachedPan = pan;
    mCachedSpread = spread;
    mCachedChannels = channels;
    mCachedFXSend = send;
    mChanged.store(false);
}

void TSubBandStream::FillMatrix(const float bandGains[kSubBands], float gain, float pan, float spread, int channels) {
    // Starts at zero, so without a panner the whole matrix becomes silent.
    float lines[kMaxDecodeChannels][kOutputPlanes] = {};
    if (mPanner && channels == 1) {
        mPanner->GeneratePanLine(pan, lines[0], gain, spread);
    } else if (mPanner) {
        float start, step;
        const TSpeakerArray* array = mPanner->GetSpeakerArray();
        if (mPanner->GetOutputChannels() == 2 && array) {
            float a0 = OutputAzimuth(*array, 0);
            float a1 = OutputAzimuth(*array, 1);
            // Each wave channel is aimed at its own speaker, turned by pan. With outputs at 330
            // and 30 degrees and pan 0, start is 0.917 and step -0.833, which puts the second
            // channel at 0.083, or 30 degrees.
            start = pan + a0 / 360.0f;
            step = (a1 - a0) / 360.0f;
        } else {
            // Spreads the channels evenly round the circle, centred on pan. Four channels at pan 0
            // start at -0.125, wrapped to 0.875, and go on to 0.125, 0.375 and 0.625.
            step = 1.0f / float(channels);
            start = pan - step / 2.0f;
        }
        if (start < 0.0f) start += 1.0f;
        for (int c = 0; c < channels && c < kMaxDecodeChannels; ++c) {
            mPanner->GeneratePanLine(start, lines[c], gain, spread);
            start += step;
            if (start >= 1.0f) start -= 1.0f;
        }
    }
    for (int c = 0; c < channels && c < kMaxDecodeChannels; ++c)
        for (int o = 0; o < kOutputPlanes; ++o)
            for (int b = 0; b < kSubBands; ++b) mDecoder.mGain[c][o][b] = bandGains[b] * lines[c][o];
}
