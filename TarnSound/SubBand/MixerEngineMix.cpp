// The mixer engine on the sound thread: the thread's set-up, the external
// processing around every device period, Fill, the conversions into the
// device's format and the mixing period itself.
#include "TarnSound/SubBand/MixerEngine.h"

#include "TarnSound/SubBand/DiskStream.h"

#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/SoundLibrary.h"
#include "TarnSound/SubBand/Synthesis.h"

#include "TarnBase/General/CPU.h"
#include "TarnBase/General/Thread.h"

#include "Platform/Win32/windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
// Set where the compiler targets x86, whose SSE control register TMixerFloatMode changes. With the
// value 0 that class compiles to an object that does nothing, so Fill needs no condition of its
// own.
#define SOUND_HAS_MXCSR 1
#else
#define SOUND_HAS_MXCSR 0
#endif

namespace {

// Set until the first Fill since the library was loaded.
std::atomic<bool> gFirstFill{true};

// Flush-to-zero (and denormals-are-zero where the processor has it) for the
// time of one Fill, so that denormal tails never slow a period down.
class TMixerFloatMode {
public:
    // The old register value is saved first and the new bits are only added to it, so rounding and
    // exception settings stay as the thread had them. Without FTZ support the register is left
    // alone and mChanged stays false.
    TMixerFloatMode() {
#if SOUND_HAS_MXCSR
        if (TCPU::SupportsFTZ()) {
            mSaved = _mm_getcsr();
            mChanged = true;
            _mm_setcsr(mSaved | (TCPU::SupportsDAZ() ? 0x8840u : 0x8800u));
        }
#endif
    }
    // Restores the thread's own mode when Fill leaves the scope, because the sound thread also
    // runs code outside the mixer, such as the time callback.
    ~TMixerFloatMode() {
#if SOUND_HAS_MXCSR
        if (mChanged) _mm_setcsr(mSaved);
#endif
    }
    // A copy would write the saved value back a second time, possibly after someone else has
    // changed the register.
    TMixerFloatMode(const TMixerFloatMode&) = delete;
    TMixerFloatMode& operator=(const TMixerFloatMode&) = delete;

private:
    unsigned int mSaved = 0;
    bool mChanged = false;
};

// Runs one timed stage of a period and books its time in both monitors.
template <class TStep>
void TimedStage(TSubBandManagerCPULoadMonitor& last, TSubBandManagerCPULoadMonitor& total, int stage, TStep step) {
    // The step runs inline on the calling thread. Its time replaces the value in the first monitor
    // and adds to the second, so one shows the latest period and the other the running sum.
    TSoundStopWatch watch;
    step();
    int64_t spent = watch.ElapsedMicroSeconds();
    last.Set(stage, spent);
    total.Add(stage, spent);
}

// The conversions truncate toward zero; values whose truncation lies
// outside the range are stored as the limit and counted. Comparing in float
// before converting keeps every conversion in range (NaN counts as 0).
struct TClipCount {
    int top = 0;
    int bottom = 0;
};

// For 16 bits, high is 32767 and the upper test is value >= 32768. So 32767.9 passes, truncates to
// 32767 and is not counted as a clip, while 32768.0 is stored as 32767 and counted. At the lower
// end -32768.9 still truncates to -32768, and -32769.0 is the first value counted.
inline int ClipToInt(float value, float low, float high, TClipCount& clips) {
    if (value >= high + 1.0f) {
        ++clips.top;
        return int(high);
    }
    if (value <= low - 1.0f) {
        ++clips.bottom;
        return int(low);
    }
    // NaN fails both comparisons above and is not equal to itself, so it is caught here before a
    // conversion to int that would be undefined.
    return value == value ? int(value) : 0;
}

} // namespace

// --- Sound thread set-up ---

void TSubBandManager::SoundThreadPrologue() {
    // COM is initialised per thread, so what the game thread has done does not count for this one.
    CoInitialize(nullptr);
    SetThreadName(-1, "Audio");
    uint32_t mask;
    // With several processors the mixer asks for the mask at index 1 rather than 0. A single
    // processor with hyper-threading gives a logical processor's mask, and anything else the first
    // physical one.
    if (TCPU::SupportsSMP())
        mask = TCPU::FindPhysicalProcessorMask(1);
    else if (TCPU::SupportsHTT())
        mask = TCPU::FindLogicalProcessorMask(0);
    else
        mask = TCPU::FindPhysicalProcessorMask(0);
    // A zero mask means no processor was found, and the thread then keeps the affinity it has.
    // Sleep(0) gives up the rest of the time slice after the change.
    if (mask != 0) {
        SetThreadAffinity(mask);
        Sleep(0);
    }
}

// The signed difference keeps the comparison right when the 32-bit time stamp wraps. With a due
// time of 0xFFFFFFF0 and now at 0x00000010 the difference is 32, so the callback is due.
void TSubBandManager::ExternalProcessing() {
    TSoundStopWatch watch;
    if (TEngineCallback callback = mTimeCallback.load()) {
        uint32_t now = GetFastTimeStamp();
        if (int32_t(now - mTimeCallbackDue.load()) >= 0) {
            // The next due time counts from now, not from the missed one, so a late call is not
            // followed by a burst to catch up. It is stored before the callback runs, so the
            // callback's own duration does not delay the next call.
            mTimeCallbackDue.store(now + mTimeCallbackInterval.load());
            callback(mTimeCallbackContext.load());
        }
    }
    mTimeInExternal.fetch_add(watch.ElapsedMicroSeconds(), std::memory_order_relaxed);
}

// --- Fill ---

void TSubBandManager::Fill(void* destination, int bytes) {
    TSoundStopWatch watch;
    if (gFirstFill.exchange(false)) {
        // Unsigned subtraction stays right when the microsecond stamp wraps once between Open and
        // the first Fill; a 32-bit count of microseconds wraps after about 71 minutes.
        uint32_t sinceOpen = GetFastTimeStamp_MicroSeconds() - mOpenStampMicroSeconds;
        mStartTime.store(mStartTime.load() + int64_t(sinceOpen));
    }
    unsigned char* out = static_cast<unsigned char*>(destination);
    // Without a buffer the loop below could never finish, since each pass would add 0 bytes.
    // Setting bytes to 0 skips it, and the time is still counted.
    if (!mIntermediate || mIntermediateSize <= 0) {
        if (bytes > 0) std::memset(out, 0, size_t(bytes)); // nothing to convert into
        bytes = 0;
    }
    {
        TMixerFloatMode floatMode;
        while (bytes > 0) {
            if (mIntermediateLeft >= bytes) {
                std::memcpy(out, mIntermediate + mIntermediatePosition, size_t(bytes));
                mIntermediatePosition += bytes;
                mIntermediateLeft -= bytes;
                break;
            }
            std::memcpy(out, mIntermediate + mIntermediatePosition, size_t(mIntermediateLeft));
            out += mIntermediateLeft;
            bytes -= mIntermediateLeft;
            // Copy may run Process several times or not at all, depending on the rate step and the
            // position carried over from the last block.
            Copy(mIntermediate);
            // The capture takes each block once, when it is converted, so its content does not
            // depend on how the device splits its requests.
            if (mDiskStream) mDiskStream->Write(mIntermediate, mIntermediateSize);
            mIntermediatePosition = 0;
            mIntermediateLeft = mIntermediateSize;
        }
    }
    CountFillTime(watch.ElapsedMicroSeconds());
}

// Runs on the sound thread alone, so the sum of the current second and the time of the next change
// need no atomics. Only the values other threads read are stored atomically.
void TSubBandManager::CountFillTime(int64_t spent) {
    mTimeInFill.fetch_add(spent, std::memory_order_relaxed);
    mFillThisSecond += spent;
    if (spent > mFillPeak.load(std::memory_order_relaxed)) mFillPeak.store(spent, std::memory_order_relaxed);
    uint32_t now = GetFastTimeStamp();
    if (int32_t(now - mNextSecond) > 0) {
        mFillLastSecond.store(mFillThisSecond, std::memory_order_relaxed);
        mFillThisSecond = 0;
        mFillPeak.store(0, std::memory_order_relaxed);
        mNextSecond = now + 1000;
    }
}

// --- Conversion into the device's format ---

void TSubBandManager::Copy(void* destination) {
    // The width is read from the device for each block, so a restart with another bit depth needs
    // no change here. An unlisted width leaves the destination as it was.
    if (!mDevice) return;
    TSoundStopWatch watch;
    switch (mDevice->GetBitsPerSample()) {
    case 8: Copy8Bit(destination); break;
    case 16: Copy16Bit(destination); break;
    case 24: Copy24Bit(destination); break;
    case 32: Copy32Bit(destination); break;
    default: break;
    }
    mTimeInConversion.fetch_add(watch.ElapsedMicroSeconds(), std::memory_order_relaxed);
}

// Writes 1152 output frames, reading the period with a 16.16 position that
// moves by the rate step (zero-order hold) and mixing the next period
// whenever it runs off the end of this one.
template <class TStore>
void TSubBandManager::ConvertPeriod(unsigned char* destination, int bytesPerSample, float scale, uint32_t& position,
                                    TStore store) {
    if (!mDevice || !mAnalogueOutputs) return;
    // The cap keeps GetPlane within the planes the frame buffer has.
    int channels = std::min(mDevice->GetChannelCount(), int(kOutputPlanes));
    int rate = mDevice->GetSampleRate();
    if (channels <= 0 || rate <= 0) return;
    float gain = mOutputLevel.load() * scale;
    // At 48000 Hz the integer quotient is 60211, about 0.919 input frames per output frame; at
    // 22050 Hz it is 131072, exactly two. The playback speed multiplies this, so 2.0 reads twice
    // as fast and raises the pitch with it.
    double stepExact = double(uint64_t(kSampleRate) * 65536u / uint64_t(rate)) * double(mPlaybackSpeed.load());
    uint64_t step = stepExact > 0.0 ? uint64_t(stepExact) : 0;
    // The position is widened to 64 bits so that adding a large step cannot overflow before the
    // period is subtracted.
    uint64_t at = position;
    TClipCount clips;
    for (int frame = 0; frame < kSamplesPerFrame; ++frame) {
        // Fetched again for every frame, because Process may have run since the last one. The
        // index stays below 1152, since the loop at the end of each frame brings the position back
        // under one period.
        const TMultiChannelFrameBuffer* buffer = mAnalogueOutputs[0].GetFrameBuffer();
        int index = int(at >> 16);
        for (int channel = 0; channel < channels; ++channel) {
            store(destination, gain * buffer->GetPlane(channel)[index], clips);
            destination += bytesPerSample;
        }
        at += step;
        // With a step of 65536 and a start at 0, the position reaches 1152 << 16 after the last
        // frame. One period is subtracted, Process mixes the next, and the stored position is 0
        // again. The fraction left after subtracting is kept, so no time is lost between periods.
        while (at >= kPeriodFixed) {
            at -= kPeriodFixed;
            Process();
        }
    }
    position = uint32_t(at);
    if (clips.top) mClippedTop.fetch_add(clips.top, std::memory_order_relaxed);
    if (clips.bottom) mClippedBottom.fetch_add(clips.bottom, std::memory_order_relaxed);
}

// Samples of 8 bits are unsigned, so the signed result is shifted by 128: -128 becomes 0, silence
// 128 and 127 becomes 255.
void TSubBandManager::Copy8Bit(void* destination) {
    ConvertPeriod(static_cast<unsigned char*>(destination), 1, 127.0f, mCopyPosition[0],
                  [](unsigned char* out, float value, TClipCount& clips) {
                      *out = uint8_t(ClipToInt(value, -128.0f, 127.0f, clips) + 128);
                  });
}

void TSubBandManager::Copy16Bit(void* destination) {
    ConvertPeriod(static_cast<unsigned char*>(destination), 2, 32767.0f, mCopyPosition[1],
                  [](unsigned char* out, float value, TClipCount& clips) {
                      int16_t sample = int16_t(ClipToInt(value, -32768.0f, 32767.0f, clips));
                      // Copying the bytes avoids any demand on the alignment of the destination.
                      std::memcpy(out, &sample, 2);
                  });
}

// The low three bytes of the two's complement value are written, lowest first; -2 becomes FE FF
// FF.
void TSubBandManager::Copy24Bit(void* destination) {
    ConvertPeriod(static_cast<unsigned char*>(destination), 3, 8388607.0f, mCopyPosition[2],
                  [](unsigned char* out, float value, TClipCount& clips) {
                      uint32_t sample = uint32_t(ClipToInt(value, -8388608.0f, 8388607.0f, clips));
                      out[0] = uint8_t(sample);
                      out[1] = uint8_t(sample >> 8);
                      out[2] = uint8_t(sample >> 16);
                  });
}

// Samples stay floating point, so limiting happens at 1 and -1 directly, and NaN, which fails both
// comparisons, is replaced by silence.
void TSubBandManager::Copy32Bit(void* destination) {
    ConvertPeriod(static_cast<unsigned char*>(destination), 4, 1.0f, mCopyPosition[3],
                  [](unsigned char* out, float value, TClipCount& clips) {
                      if (value > 1.0f) {
                          ++clips.top;
                          value = 1.0f;
                      } else if (value < -1.0f) {
                          ++clips.bottom;
                          value = -1.0f;
                      } else if (value != value) {
                          value = 0.0f;
                      }
                      std::memcpy(out, &value, 4);
                  });
}

// --- One mixing period ---

void TSubBandManager::Process() {
    TSoundStopWatch whole;
    // Close clears this flag first, so periods that start later run no stage and no callback. A
    // period already past the test runs to its end, which is why Close also waits for the device.
    if (IsRunning()) {
        if (TEngineCallback callback = mPreProcess.load()) callback(mPreProcessContext.load());

        // Clearing comes first because both the synthesis and the reverb deliver into this buffer;
        // without it each period would pile up on the one before.
        TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::AMBM, [this] {
            for (int i = 0; i < mAnalogueOutputCount; ++i) mAnalogueOutputs[i].Clear();
        });
        // Read once, so a change from the game thread takes effect at this point of a period and
        // not between the two groups.
        uint8_t sets = mStreamSets.load();
        if (sets & PrimaryStreams)
            TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::PRIM, [this] {
                for (int i = 0; i < mPrimaryCount; ++i) mPrimaryStreams[i].Process();
            });
        if (sets & SecondaryStreams)
            TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::SECO, [this] {
                for (int i = 0; i < mSecondaryCount; ++i) mSecondaryStreams[i].Process();
            });
        // Runs after both groups of streams, since they share the synthesis input and it must hold
        // all their sub-bands by now.
        TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::SYN, [this] {
            for (int i = 0; i < mFilterSynthCount; ++i) mFilterSynths[i].Process();
        });
        TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::FXSY, [this] {
            for (int i = 0; i < mFXFilterSynthCount; ++i) mFXFilterSynths[i].Process();
        });
        // The reverb reads the buffer the FX synthesis has just filled, so these two stages cannot
        // change places.
        TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::FXRV, [this] {
            for (int i = 0; i < mFXReverbCount; ++i) mFXReverbs[i].Process();
        });
        // The gain needs the complete mix, dry sound and reverb together, so it follows every
        // stage that adds to the output.
        if (mAutoGain.load())
            TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::CMPR, [this] { ApplyAutomaticGain(); });
        TimedStage(mLoadsLast, mLoadsTotal, TSubBandManagerCPULoadMonitor::PANR, [this] {
            for (int i = 0; i < mPannerCount; ++i) mPanners[i].Process();
        });

        if (TEngineCallback callback = mPostProcess.load()) callback(mPostProcessContext.load());
    }
    int64_t spent = whole.ElapsedMicroSeconds();
    mLoadsLast.Set(TSubBandManagerCPULoadMonitor::PROC, spent);
    mLoadsTotal.Add(TSubBandManagerCPULoadMonitor::PROC, spent);
    mTimeInLastProcess.store(spent, std::memory_order_relaxed);
    mTimeInProcess.fetch_add(spent, std::memory_order_relaxed);
}

// The gain is sqrt(n - 1) for silence and falls as the envelope of the
// summed channels rises; a stereo output is never amplified, a mono one is
// silenced.
void TSubBandManager::ApplyAutomaticGain() {
    if (!mDevice || !mAnalogueOutputs) return;
    // The follower is set up once and keeps its envelope from one period to the next, so the gain
    // does not jump at a period's edge.
    if (!mAutoGainFollowerReady) {
        mAutoGainFollower.SetAttackTime(5.0f);
        mAutoGainFollower.SetReleaseTime(1.0f);
        mAutoGainFollower.SetRate(44100.0f);
        mAutoGainFollower.SetInputGain(1.0f);
        mAutoGainFollowerReady = true;
    }
    int channels = std::min(mDevice->GetChannelCount(), int(kOutputPlanes));
    if (channels <= 0) return;
    // Six channels give a ceiling of about 2.236; at an envelope of 0.25 the gain is then about
    // 1.677.
    float ceiling = std::sqrt(float(channels - 1));
    TMultiChannelFrameBuffer* buffer = mAnalogueOutputs[0].GetFrameBuffer();
    for (int i = 0; i < kSamplesPerFrame; ++i) {
        float envelope = float(mAutoGainFollower.GetEnvelope());
        float gain = std::min(ceiling - envelope * ceiling, ceiling);
        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel) {
            float& sample = buffer->GetPlane(channel)[i];
            // The sum takes the sample before the gain is applied, so the detector follows the mix
            // itself and not its own effect. The update after the loop means that a sample's gain
            // depends only on the samples before it.
            sum += sample;
            sample *= gain;
        }
        mAutoGainFollower.Update(sum);
    }
}
