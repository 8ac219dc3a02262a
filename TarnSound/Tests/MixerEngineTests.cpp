// The mixer engine opened on the null output device: its sound thread runs
// mixing period after mixing period, produces silence, and stops at Close.
// Tests wait on the device's periods; none measures time.
#include "TarnSound/SubBand/MixerEngine.h"

#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/FXReverb.h"
#include "TarnSound/SubBand/NullOutputDevice.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/Synthesis.h"
#include "TarnSound/Tests/MixerTestSupport.h"

#include "TarnBase/General/CPU.h"
#include "TarnBase/Resources/Resource.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Watches the null device's periods from the sound thread.
class TPeriodWatch {
public:
    TPeriodWatch() { TSubBandDeviceNULL::SetPeriodObserver(&Observe, this); }
    ~TPeriodWatch() { TSubBandDeviceNULL::SetPeriodObserver(nullptr, nullptr); }

    // Waits for `count` more rendered periods; false only when the thread
    // has stopped delivering them (a guard against hanging, not a timing).
    bool WaitForRendered(int count) {
        std::unique_lock<std::mutex> lock(mMutex);
        int target = mRendered + count;
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mRendered >= target; });
    }
    int Rendered() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRendered;
    }
    int NonSilentBytes() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mNonSilent;
    }
    std::string ThreadName() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreadName;
    }

private:
    static void Observe(const unsigned char* data, int bytes, bool rendered, void* context) {
        auto* self = static_cast<TPeriodWatch*>(context);
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mThreadName = name;
        if (!rendered) return;
        ++self->mRendered;
        for (int i = 0; i < bytes; ++i)
            if (data[i] != 0) ++self->mNonSilent;
        self->mChanged.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    int mRendered = 0;
    int mNonSilent = 0;
    std::string mThreadName;
};

std::atomic<int> gPeriods{0};
void CountPeriod(void*) { ++gPeriods; }

class MixerEngineTest : public mixertest::TAudioConfigTest {
protected:
    void SetUp() override {
        mixertest::TAudioConfigTest::SetUp();
        ServeAudioConfig("[Core]\nDiskStream=false\n");
        gPeriods = 0;
        mEngine.EnableOutput(false);
    }
    void TearDown() override {
        mEngine.Close();
        mixertest::TAudioConfigTest::TearDown();
    }
    // Stops the sound thread's periods the way a restart does, so that the
    // test thread may drive the engine itself.
    void TakeOverFromSoundThread() {
        mEngine.GetOutputDevice()->Disable();
        while (mEngine.GetOutputDevice()->IsBusy()) TCPU::Pause();
    }

    TPeriodWatch mWatch;
    TSubBandManager mEngine;
};

TEST_F(MixerEngineTest, OpensItsAudioPathsOnTheNullDevice) {
    mEngine.SetDesiredSampleRate(48000);
    mEngine.SetDesiredBitDepth(24);
    ASSERT_TRUE(mEngine.Open());
    EXPECT_TRUE(mEngine.IsOpened());
    EXPECT_TRUE(mEngine.IsRunning());
    EXPECT_TRUE(mEngine.Open()); // already open

    TSubBandManagerOutputDevice* device = mEngine.GetOutputDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetKind(), TSubBandManagerOutputDevice::KindNull);
    EXPECT_EQ(device->GetChannelCount(), 2);
    EXPECT_EQ(device->GetBlockAlign(), 4);
    EXPECT_EQ(device->GetChannelMask(), 3u);
    EXPECT_TRUE(device->IsEnabled());
    // The device's format wins over the one asked for.
    EXPECT_EQ(mEngine.GetDesiredSampleRate(), 44100);
    EXPECT_EQ(mEngine.GetDesiredBitDepth(), 16);
    EXPECT_EQ(mEngine.GetSampleRate(), 44100);

    EXPECT_EQ(mEngine.GetStreamCount(), 32);
    EXPECT_EQ(mEngine.GetSecondaryStreamCount(), 32);
    EXPECT_EQ(mEngine.GetCacheCount(), 2);
    EXPECT_EQ(mEngine.GetCaches()[0].GetMaximumSlots(), 32 * 16);
    EXPECT_EQ(mEngine.GetCaches()[1].GetMaximumSlots(), 32 * 4);
    EXPECT_EQ(mEngine.GetPannerCount(), 1);
    EXPECT_EQ(mEngine.GetFilterSynthCount(), 1);
    EXPECT_EQ(mEngine.GetFXFilterSynthCount(), 1);
    EXPECT_EQ(mEngine.GetFXReverbCount(), 1);
    EXPECT_EQ(mEngine.GetEAXOutput(), mEngine.GetFXReverbs());
    EXPECT_EQ(mEngine.GetAnalogueOutputCount(), 1);
    EXPECT_EQ(mEngine.GetIntermediateBufferSize(), 4 * 1152);

    // The panner was told the one mode the null device plays.
    TLibVector<uint32_t>& modes = mEngine.GetPanners()[0].GetValidChannelMasksVector();
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0], 3u);

    // Two device channels: the lowest two pins are active everywhere.
    EXPECT_EQ(mEngine.GetAnalogueOutput()->GetActiveMask(), 3u);
    EXPECT_EQ(mEngine.GetAnalogueOutput()->GetFrameBuffer()->GetActiveMask(), 3u);
    EXPECT_EQ(mEngine.GetFilterSynths()[0].GetActiveMask(), 3u);
    EXPECT_EQ(mEngine.GetPanners()[0].GetActivePins(), 3u);
    EXPECT_EQ(mEngine.GetFilterSynths()[0].GetBandCount(), 32);

    // Streams are wired to the first cache (primary) or the second.
    TSubBandStream& primary = mEngine.GetStreams()[5];
    EXPECT_EQ(primary.GetSerial(), 5);
    EXPECT_EQ(primary.GetCache(), &mEngine.GetCaches()[0]);
    EXPECT_EQ(primary.GetPanner(), &mEngine.GetPanners()[0]);
    EXPECT_EQ(primary.GetSynthesisTarget(), &mEngine.GetFilterSynths()[0].GetInput());
    EXPECT_EQ(primary.GetFXTarget(), &mEngine.GetFXFilterSynths()[0].GetInput());
    EXPECT_FALSE(primary.GetFXFlag()); // no FX send yet
    TSubBandStream& secondary = mEngine.GetSecondaryStreams()[0];
    EXPECT_EQ(secondary.GetSerial(), 32);
    EXPECT_EQ(secondary.GetCache(), &mEngine.GetCaches()[1]);
    EXPECT_EQ(secondary.GetFXTarget(), nullptr);
}

TEST_F(MixerEngineTest, SoundThreadMixesSilencePeriodAfterPeriodUntilClose) {
    mEngine.SetPostProcessCallback(&CountPeriod, nullptr);
    ASSERT_TRUE(mEngine.Open());
    // 882 frames a device period, 1152 a mixing period: eight device periods
    // need at least six mixing periods.
    ASSERT_TRUE(mWatch.WaitForRendered(8));
    EXPECT_GE(gPeriods.load(), 6);
    EXPECT_EQ(mWatch.NonSilentBytes(), 0);
    EXPECT_EQ(mWatch.ThreadName(), "Audio");

    mEngine.Close();
    EXPECT_FALSE(mEngine.IsOpened());
    EXPECT_FALSE(mEngine.IsRunning());
    EXPECT_EQ(mEngine.GetOutputDevice(), nullptr);
    EXPECT_EQ(mEngine.GetStreamCount(), 0);
    EXPECT_EQ(mEngine.GetStreams(), nullptr);
    EXPECT_EQ(mEngine.GetCacheCount(), 0);
    EXPECT_EQ(mEngine.GetEAXOutput(), nullptr);
    EXPECT_EQ(mEngine.GetIntermediateBuffer(), nullptr);
    // The thread has ended: nothing runs any more.
    int periods = gPeriods.load();
    int rendered = mWatch.Rendered();
    EXPECT_GT(mEngine.GetTimeSpentInFill(), 0);
    mEngine.Close(); // twice is harmless
    EXPECT_EQ(gPeriods.load(), periods);
    EXPECT_EQ(mWatch.Rendered(), rendered);
}

TEST_F(MixerEngineTest, OpensAgainAfterCloseWithItsSettings) {
    mEngine.SetDesiredEnvironmentMode(0);
    mEngine.SetOutputLevel(0.5f);
    ASSERT_TRUE(mEngine.Open());
    mEngine.Close();
    ASSERT_TRUE(mEngine.Open());
    EXPECT_EQ(mEngine.GetOutputLevel(), 0.5f);
    // Environment 0: no FX path at all.
    EXPECT_EQ(mEngine.GetFXFilterSynthCount(), 0);
    EXPECT_EQ(mEngine.GetFXReverbCount(), 0);
    EXPECT_EQ(mEngine.GetEAXOutput(), nullptr);
    EXPECT_EQ(mEngine.GetStreams()[0].GetFXTarget(), nullptr);
    EXPECT_EQ(mEngine.GetStreams()[0].GetSerial(), 0); // serials start again
    ASSERT_TRUE(mWatch.WaitForRendered(2));
}

TEST_F(MixerEngineTest, RestartRebuildsTheDeviceAndMixingGoesOn) {
    ASSERT_TRUE(mEngine.Open());
    ASSERT_TRUE(mWatch.WaitForRendered(1));
    mEngine.RestartOutputDevice();
    EXPECT_TRUE(mEngine.GetOutputDevice()->IsEnabled());
    EXPECT_TRUE(static_cast<TSubBandDeviceNULL*>(mEngine.GetOutputDevice())->IsThreadRunning());
    EXPECT_EQ(mEngine.GetIntermediateBufferSize(), 4 * 1152);
    ASSERT_TRUE(mWatch.WaitForRendered(2));
    mEngine.CheckForRestart(); // the null device never fails: nothing happens
    EXPECT_TRUE(mEngine.GetOutputDevice()->IsEnabled());
}

TEST_F(MixerEngineTest, TimeCallbackRunsAroundDevicePeriods) {
    ASSERT_TRUE(mEngine.Open());
    mEngine.SetTimeCallback(&CountPeriod, nullptr, 0);
    ASSERT_TRUE(mWatch.WaitForRendered(3));
    EXPECT_GE(gPeriods.load(), 2);
}

TEST_F(MixerEngineTest, PlayWavNextStartsThenQueues) {
    ASSERT_TRUE(mEngine.Open());
    TakeOverFromSoundThread();
    uint32_t first = TResource::StrToID("first");
    EXPECT_EQ(mEngine.FindFreeChannel(), 0);
    EXPECT_TRUE(bool(mEngine.PlayWavNext(0, first, true, false)));
    TSubBandStream* stream = mEngine.GetStream(0);
    EXPECT_EQ(stream->GetCurrentWave(), first);
    EXPECT_TRUE(stream->GetLoop());
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_FALSE(stream->IsRunning()); // waits for its owner
    EXPECT_FALSE(mEngine.HasQueuedWav(0));
    EXPECT_EQ(mEngine.FindFreeChannel(), 1);
    EXPECT_EQ(mEngine.FindFreeStream(), mEngine.GetStream(1));

    mEngine.PlayWavNext(0, TString("Second"), false, false);
    EXPECT_TRUE(mEngine.HasQueuedWav(0));
    EXPECT_EQ(stream->GetNextWave(), TResource::StrToID("second"));
    EXPECT_FALSE(stream->GetLoop());
    mEngine.PlayWavNext(0, TResource::StrToID("third"), true, false);
    EXPECT_EQ(stream->GetNextWave(), TResource::StrToID("second")); // a full queue is left alone
    EXPECT_EQ(stream->GetCurrentWave(), first);

    // Out of range: no stream, no harm.
    EXPECT_TRUE(bool(mEngine.PlayWavNext(99, first, false, false)));
    EXPECT_FALSE(mEngine.HasQueuedWav(-1));
    EXPECT_EQ(mEngine.GetStream(32), nullptr);
    mEngine.SetCallback_EndOfStream(99, nullptr, nullptr);
}

TEST_F(MixerEngineTest, LevelsAndSpeedStayInRange) {
    struct Case {
        float asked, level, speed;
    } cases[] = {
        {3.0f, 2.0f, 3.0f}, {-1.0f, 0.0f, 0.001f}, {0.0f, 0.0f, 0.001f}, {20.0f, 2.0f, 10.0f}, {1.5f, 1.5f, 1.5f}};
    for (const Case& c : cases) {
        mEngine.SetOutputLevel(c.asked);
        mEngine.AlterPlaybackSpeed(c.asked);
        EXPECT_EQ(mEngine.GetOutputLevel(), c.level) << c.asked;
        EXPECT_EQ(mEngine.GetPlaybackSpeed(), c.speed) << c.asked;
    }
}

// --- Conversion into the device format, driven by the test thread ---

class MixerCopyTest : public MixerEngineTest {
protected:
    void SetUp() override {
        MixerEngineTest::SetUp();
        mEngine.SetPostProcessCallback(&CountPeriod, nullptr);
        ASSERT_TRUE(mEngine.Open());
        TakeOverFromSoundThread();
        gPeriods = 0;
    }
    void Format(int channels, int rate, int bits) {
        mEngine.GetOutputDevice()->SetFormat(channels, channels * bits / 8, rate, bits, (1u << channels) - 1);
    }
    float* Plane(int channel) { return mEngine.GetAnalogueOutput()->GetFrameBuffer()->GetPlane(channel); }
    // Sample i of the period holds i / 2048: exact in float, below 1.
    void Ramp() {
        for (int i = 0; i < 1152; ++i) Plane(0)[i] = float(i) / 2048.0f;
    }
    // The period index each 32-bit output frame read.
    std::vector<int> ReadIndices() {
        std::vector<float> out(1152);
        mEngine.Copy32Bit(out.data());
        std::vector<int> indices;
        for (float value : out) indices.push_back(int(value * 2048.0f));
        return indices;
    }
};

TEST_F(MixerCopyTest, EachWidthConvertsAndClips) {
    struct Case {
        int bits;
        float value;
        std::vector<unsigned char> bytes;
        int top, bottom;
    } cases[] = {
        {8, 0.5f, {191}, 0, 0},
        {8, 1.5f, {255}, 1, 0},
        {8, -1.5f, {0}, 0, 1},
        {16, 0.5f, {0xFF, 0x3F}, 0, 0},
        {16, 1.5f, {0xFF, 0x7F}, 1, 0},
        {16, -1.5f, {0x00, 0x80}, 0, 1},
        {16, -0.5f, {0x01, 0xC0}, 0, 0}, // truncation toward zero: -16383
        {24, 0.5f, {0xFF, 0xFF, 0x3F}, 0, 0},
        {24, 1.5f, {0xFF, 0xFF, 0x7F}, 1, 0},
        {24, -1.5f, {0x00, 0x00, 0x80}, 0, 1},
        {32, 1.5f, {0x00, 0x00, 0x80, 0x3F}, 1, 0},
        {32, -1.5f, {0x00, 0x00, 0x80, 0xBF}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.value);
        Format(2, 44100, c.bits);
        for (int i = 0; i < 1152; ++i) Plane(0)[i] = Plane(1)[i] = c.value;
        int top = mEngine.GetClippedTop(), bottom = mEngine.GetClippedBottom();
        std::vector<unsigned char> out(1152 * 2 * c.bits / 8 + 1, 0xEE);
        mEngine.Copy(out.data());
        std::vector<unsigned char> first(out.begin(), out.begin() + long(c.bytes.size()));
        std::vector<unsigned char> last(out.end() - 1 - long(c.bytes.size()), out.end() - 1);
        EXPECT_EQ(first, c.bytes);
        EXPECT_EQ(last, c.bytes);
        EXPECT_EQ(out.back(), 0xEE); // exactly 1152 frames
        // One count per channel and frame.
        EXPECT_EQ(mEngine.GetClippedTop() - top, c.top * 2304);
        EXPECT_EQ(mEngine.GetClippedBottom() - bottom, c.bottom * 2304);
    }
}

TEST_F(MixerCopyTest, OtherWidthsWriteNothing) {
    Format(2, 44100, 12);
    std::vector<unsigned char> out(64, 0xEE);
    mEngine.Copy(out.data());
    EXPECT_EQ(out, std::vector<unsigned char>(64, 0xEE));
}

TEST_F(MixerCopyTest, OutputLevelScales) {
    Format(1, 44100, 16);
    mEngine.SetOutputLevel(2.0f);
    for (int i = 0; i < 1152; ++i) Plane(0)[i] = 0.25f;
    int16_t out[1152];
    mEngine.Copy16Bit(out);
    EXPECT_EQ(out[0], 16383);
    EXPECT_EQ(out[1151], 16383);
}

TEST_F(MixerCopyTest, RateAndSpeedHoldSamples) {
    Format(1, 44100, 32);
    Ramp();
    // Half speed: every sample twice, a period mixed every second Copy.
    mEngine.AlterPlaybackSpeed(0.5f);
    std::vector<int> indices = ReadIndices();
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 0);
    EXPECT_EQ(indices[2], 1);
    EXPECT_EQ(indices[1151], 575);
    EXPECT_EQ(gPeriods.load(), 0);
    indices = ReadIndices();
    EXPECT_EQ(indices[0], 576);
    EXPECT_EQ(gPeriods.load(), 1);

    // Double speed: every second sample, two periods per Copy.
    mEngine.AlterPlaybackSpeed(2.0f);
    Ramp();
    indices = ReadIndices();
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(gPeriods.load(), 3);
}

TEST_F(MixerCopyTest, DeviceRateChangesTheStep) {
    Format(1, 22050, 32);
    Ramp();
    std::vector<int> indices = ReadIndices();
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(indices[575], 1150);
    EXPECT_EQ(indices[576], 0);    // the period ran out halfway; the next one is silence
    EXPECT_EQ(gPeriods.load(), 2); // two periods for every conversion
}

TEST_F(MixerCopyTest, FillServesAnyByteCountFromWholeConversions) {
    // 16-bit stereo: one conversion is 4608 bytes. Ask across its end.
    std::vector<unsigned char> out(5000, 0xEE);
    mEngine.Fill(out.data(), 3000);
    mEngine.Fill(out.data() + 3000, 2000);
    EXPECT_EQ(out, std::vector<unsigned char>(5000, 0));
    EXPECT_EQ(gPeriods.load(), 2); // two conversions, each mixing one period
}

// The synthesis is fed a sub-band value before every period; the engine's
// automatic gain then works on real PCM.
void FeedSynthesis(void* engine) {
    TMultiChannelFrameBuffer& input = static_cast<TSubBandManager*>(engine)->GetFilterSynths()[0].GetInput();
    for (int channel = 0; channel < 2; ++channel)
        for (int t = 0; t < 36; ++t) input.GetPlane(channel)[36 + t] = 0.5f;
}

float PeakOfPlane(const float* plane) {
    float peak = 0.0f;
    for (int i = 0; i < 1152; ++i) peak = std::max(peak, std::fabs(plane[i]));
    return peak;
}

TEST_F(MixerCopyTest, AutomaticGainSilencesMonoAndNeverRaisesStereo) {
    mEngine.SetPreProcessCallback(&FeedSynthesis, &mEngine);
    mEngine.Process();
    mEngine.Process();
    float plain = PeakOfPlane(Plane(0));
    ASSERT_GT(plain, 0.0f);

    mEngine.SetAutoGainState(true);
    mEngine.Process();
    EXPECT_LE(PeakOfPlane(Plane(0)), plain * 1.0001f);

    Format(1, 44100, 16);
    mEngine.Process();
    EXPECT_EQ(PeakOfPlane(Plane(0)), 0.0f);
    mEngine.SetPreProcessCallback(nullptr, nullptr);
}

TEST_F(MixerCopyTest, StreamSetsCanBeLeftOut) {
    mEngine.SetSecondaryStreamsState(false);
    EXPECT_EQ(mEngine.GetStreamSetFlags(), TSubBandManager::PrimaryStreams);
    mEngine.SetPrimaryStreamsState(false);
    mEngine.Process();
    EXPECT_EQ(mEngine.GetCPULoadsLast().Get(TSubBandManagerCPULoadMonitor::PRIM), 0);
    EXPECT_EQ(gPeriods.load(), 1);
}

} // namespace

// The library's one engine, as the game uses it.
class SubBandManagerTest : public mixertest::TAudioConfigTest {};

TEST_F(SubBandManagerTest, TheLibraryEngineOpensAndCloses) {
    ServeAudioConfig("[GenericX86]\n");
    TPeriodWatch watch;
    EXPECT_TRUE(SubBandManager.IsOutputEnabled()); // as constructed
    EXPECT_STREQ(SubBandManager.GetDesiredSpeakerMode(), "Stereo");
    SubBandManager.EnableOutput(false);
    ASSERT_TRUE(SubBandManager.Open());
    ASSERT_TRUE(watch.WaitForRendered(2));
    SubBandManager.Close();
    SubBandManager.EnableOutput(true);
    EXPECT_EQ(watch.NonSilentBytes(), 0);
}
