// Sub-band streams driven period by period on the test thread: a stream of
// its own over a cache with its own file reader, and the engine's streams
// through the engine's mixing period.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "TarnBase/General/CPU.h"
#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/SubBandStream.h"
#include "TarnSound/Tests/MixerTestSupport.h"
#include "TarnSound/Tests/SpeakerTestSupport.h"
#include "TarnSound/Tests/SubBandStreamTestSupport.h"

namespace {

using streamtest::TFrameSize;
using streamtest::WaveBody;

// Azimuth 330 is 30 degrees to the left, so the speakers sit 30/360 = 1/12 turn either side of the
// centre. The matrix test relies on that angle.
const char* kStereo = "[SpeakerArray]\n"
                      "ArrayName=Stereo\n"
                      "ArrayMode=2.0\n"
                      "SpeakerCount=2\n"
                      "Speaker_00_ID=FL\n"
                      "Speaker_00_Azimuth=330\n"
                      "Speaker_01_ID=FR\n"
                      "Speaker_01_Azimuth=30\n";

// Several tests count upwards from this number to get waves that no slot has cached yet, so the
// second number is kept far above it.
constexpr uint32_t kWaveA = 0xA0001;
constexpr uint32_t kWaveB = 0xB0002;

// What the callbacks saw: one entry per call, "name@period".
struct TEvents {
    std::vector<std::string> mCalls;
    // Advanced by the fixture before each step, so the first step is period 1. Assigning a fresh
    // TEvents starts the count again.
    int mPeriod = 0;
    int mSerial = -1;

    // Matches the name together with its "@" at the start of an entry, so the period does not
    // matter.
    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& call : mCalls)
            if (call.rfind(name + "@", 0) == 0) ++n;
        return n;
    }
    // Compares whole entries: "eos@1" does not match "eos@10".
    bool Has(const std::string& call) const {
        for (const std::string& c : mCalls)
            if (c == call) return true;
        return false;
    }
};

// A callback receives just a serial and a context, so the kind of event is built into the
// function. Kind indexes the names, whose order the numbers in RecordAll depend on.
template <int Kind>
void Record(int serial, void* context) {
    static const char* const names[] = {"pre", "post", "eos", "time", "fade", "ended", "released"};
    auto* events = static_cast<TEvents*>(context);
    events->mSerial = serial;
    events->mCalls.push_back(std::string(names[Kind]) + "@" + std::to_string(events->mPeriod));
}

// Leaves out kind 3, the stream time callback: it needs a time as well, and its own test sets it.
void RecordAll(TSubBandStream& stream, TEvents& events) {
    stream.SetCallback_PreProcess(&Record<0>, &events);
    stream.SetCallback_PostFrame(&Record<1>, &events);
    stream.SetCallback_EndOfStream(&Record<2>, &events);
    stream.SetCallback_EndOfFade(&Record<4>, &events);
    stream.SetCallback_StreamEnded(&Record<5>, &events);
    stream.SetCallback_Released(&Record<6>, &events);
}

// Signals once; a read callback that waits on it holds the reader's worker.
class THeldRead : public TAsyncCallback {
public:
    // Runs on the reader's worker. The wait gives up the mutex while it sleeps, otherwise Release
    // could not get in to set the flag.
    void OnCompletion(TAsyncRequest*, bool) override {
        std::unique_lock<std::mutex> lock(mMutex);
        mReached = true;
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mReleased; });
    }
    // Returns once the worker is inside the callback; from then on later reads can only queue.
    void WaitReached() {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mReached; });
    }
    // The flag is not cleared again, so one object holds the worker once.
    void Release() {
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    // Serves both directions, so the waits check their own flag and the signals wake everyone.
    std::condition_variable mChanged;
    bool mReached = false;
    bool mReleased = false;
};

// One stream over a cache of eight slots with its own reader, panning on a
// stereo array at +-30 degrees into a sub-band buffer of its own.
class SubBandStreamTest : public speakertest::TSpeakerConfigFixture {
protected:
    void SetUp() override {
        speakertest::TSpeakerConfigFixture::SetUp();
        WriteConfig(kStereo);
        // The mask 3 sets the two lowest bits, one for each speaker of the array, and the check
        // below expects two output channels.
        mPanner.GetValidChannelMasksVector().assign({3u});
        mPanner.Configure("Stereo");
        mPanner.SetActivePins(3);
        ASSERT_EQ(mPanner.GetOutputChannels(), 2);

        mCache.SetReader(&mReader);
        mCache.SetCapacity(8, 8);
        ASSERT_TRUE(mCache.Allocate());
        mTarget.SetSubBandUse();
        // The stream borrows cache, panner and target; all three are fixture members declared
        // before it and so are destroyed after it.
        mStream.SetCache(&mCache);
        mStream.SetPanner(&mPanner);
        mStream.SetSynthesisTarget(&mTarget);
    }
    void TearDown() override {
        // The cache goes first, while the reader its slots have requests with still exists.
        mCache.Destroy();
        // Null unless the test called HoldReader.
        if (mHeldRequest) mHeldRequest->Release();
        speakertest::TSpeakerConfigFixture::TearDown();
    }

    // The game thread's order: paused, wave, loop, start, level, callbacks,
    // run last.
    void Play(uint32_t wave, bool loop = false, float level = 1.0f) {
        mStream.Pause();
        mStream.SetWave(wave);
        mStream.SetLoop(loop);
        mStream.Start();
        mStream.SetLevel(level);
        // The end of a wave can release the stream and clear its callbacks, so each Play attaches
        // them anew.
        RecordAll(mStream, mEvents);
        mStream.SetRunning(true);
    }
    // One mixing period after every read in flight has ended; returns the
    // frame level (the peak of the frame decoded, or 0).
    int Period() {
        // Waiting here makes the result independent of disk speed: a block asked for in one period
        // is there in the next.
        EXPECT_TRUE(streamtest::WaitForReads(mCache));
        // Counted before the step, so callbacks made inside it record the period they belong to.
        ++mEvents.mPeriod;
        // Cleared each time, so TargetPeak measures what this one period added.
        mTarget.ClearAll();
        mStream.Process();
        EXPECT_FALSE(mStream.IsBusy());
        return int(std::lround(mStream.GetFrameLevel()));
    }
    std::vector<int> Periods(int count) {
        std::vector<int> levels;
        for (int i = 0; i < count; ++i) levels.push_back(Period());
        return levels;
    }
    float TargetPeak() const {
        float peak = 0.0f;
        for (int o = 0; o < 2; ++o)
            for (int i = 0; i < kSamplesPerFrame; ++i) peak = std::max(peak, std::fabs(mTarget.GetPlane(o)[i]));
        return peak;
    }
    // Expected gains come from the same panner the stream uses. Eight entries starting at zero
    // also cover outputs the stereo array lacks.
    std::vector<float> PanLine(float position, float gain) const {
        std::vector<float> line(8, 0.0f);
        mPanner.GeneratePanLine(position, line.data(), gain, 1.0f);
        return line;
    }
    // Holds the reader's worker until ReleaseReader: reads queue up behind it.
    void HoldReader() {
        mHeldRequest = mReader.NewRequest();
        mHeldRequest->SetCallbackOnCompletion(&mHeld);
        // Reads four bytes of wave A's file, so a test adds that wave before it holds the reader.
        std::string path = mWaves.PathOf(kWaveA);
        ASSERT_EQ(mHeldRequest->Initialise(TAsyncRequest::TName(path.c_str()), 0, 4, TAsyncRequest::ReadModeThread, 0)
                      .GetCode(),
                  0);
        ASSERT_EQ(mHeldRequest->Submit().GetCode(), 0);
        // Without this wait a read submitted next might not yet be queued behind a blocked worker.
        mHeld.WaitReached();
    }

    // Declared ahead of the reader and so destroyed after it, because the reader's worker runs
    // this object's callback.
    THeldRead mHeld;
    TAsyncRequest* mHeldRequest = nullptr;
    TAsyncFileIO mReader; // outlives the cache, whose slots hold its requests
    TBitStreamCache mCache;
    TSubBandPanner mPanner;
    TMultiChannelFrameBuffer mTarget;
    streamtest::TWaveFiles mWaves;
    TEvents mEvents;
    TSubBandStream mStream;
};

// Seconds whose frame count truncates to exactly n.
float Frames(int n) { return (float(n) + 0.5f) / 38.28125f; }

TEST_F(SubBandStreamTest, PlaysEveryFrameAcrossBlocksThenGoesIdle) {
    mWaves.Add(kWaveA, WaveBody(10, TFrameSize::Large));
    Play(kWaveA);
    // Period 1 asks for block 0; from period 2 one frame a period.
    EXPECT_EQ(Period(), 0);
    EXPECT_EQ(Period(), 1);
    EXPECT_GT(TargetPeak(), 0.0f);
    ASSERT_EQ(mStream.GetBlockCount(), 3u); // frames 0-3, 4-7, 8-9
    EXPECT_EQ(mStream.GetTotalFrames(), 10u);
    EXPECT_EQ(mStream.GetSourceChannels(), 1u);
    EXPECT_EQ(mStream.GetQualityCode(), 40u);
    EXPECT_EQ(mStream.GetPeakGain(), 90u);
    // One of ten frames has been played.
    EXPECT_FLOAT_EQ(mStream.GetProgress(), 0.1f);
    // Frame n sounds in period n + 1, across both block changes, and period 12 is silent.
    EXPECT_EQ(Periods(10), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));

    // The last block is reached in period 10 (end of stream); the wave ends
    // with its last frame in period 11.
    EXPECT_EQ(mEvents.mCalls.size(), 10u + 10u + 3u);
    // The last block begins with the ninth frame, which sounds in period 10.
    EXPECT_TRUE(mEvents.Has("eos@10"));
    EXPECT_TRUE(mEvents.Has("ended@11"));
    EXPECT_TRUE(mEvents.Has("released@11"));
    EXPECT_EQ(mEvents.Count("pre"), 10);
    EXPECT_EQ(mEvents.Count("post"), 10);
    EXPECT_EQ(mEvents.mSerial, mStream.GetSerial());
    EXPECT_FALSE(mStream.IsPlaying());
    // A wave that runs out stays the current one, unlike one ended by Stop, which leaves 0.
    EXPECT_EQ(mStream.GetCurrentWave(), kWaveA);
    EXPECT_EQ(mStream.GetFrameCounter(), 10u);
    EXPECT_EQ(mStream.GetPlayPosition(), 0);
    // The callback is cleared once it has been made, so it cannot fire twice for one run.
    EXPECT_EQ(mStream.GetReleasedCallback().mFunction, nullptr);
    EXPECT_FALSE(mStream.HoldsSlot());
    // No slot may still count a user, or its block could not be replaced.
    for (int i = 0; i < mCache.GetSlotCount(); ++i) EXPECT_EQ(mCache.GetSlot(i)->GetUseCount(), 0) << i;
}

TEST_F(SubBandStreamTest, SingleBlockWaveLoopsWithoutAGap) {
    mWaves.Add(kWaveA, WaveBody(3));
    Play(kWaveA, true);
    // Frame 1 follows frame 3 in the very next period, with no silent period for a new read.
    EXPECT_EQ(Periods(8), (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1}));
    // End of stream as soon as the only block is ready; the loop's end
    // releases and clears the callbacks.
    EXPECT_EQ(mEvents.mCalls.size(), 3u + 3u + 3u);
    EXPECT_TRUE(mEvents.Has("eos@2"));
    EXPECT_TRUE(mEvents.Has("ended@4"));
    EXPECT_TRUE(mEvents.Has("released@4"));
    EXPECT_TRUE(mStream.IsPlaying());
    // Period 8 plays the first frame of the third pass, so the time counts from the start of the
    // current pass.
    EXPECT_FLOAT_EQ(mStream.GetPlayTime(), kSecondsPerFrame);
}

TEST_F(SubBandStreamTest, QueuedWaveFollowsOrBecomesCurrentWhenTheStreamStops) {
    // Loop set: B follows A at once and loops (its own end releases, as
    // nothing follows it). Loop clear: the stream stops at A's end.
    struct TCase {
        bool loop;
        std::vector<int> levels;
        bool playing;
        int released;
    } cases[] = {
        {true, {0, 1, 2, 1, 2, 3, 1}, true, 1},
        {false, {0, 1, 2, 0, 0}, false, 0},
    };
    uint32_t wave = kWaveA;
    mWaves.Add(kWaveB, WaveBody(3));
    for (const TCase& c : cases) {
        // A wave already in the cache would skip the silent first period and shift the expected
        // levels.
        mWaves.Add(++wave, WaveBody(2)); // nothing of it cached yet
        mEvents = TEvents();
        Play(wave, c.loop);
        mStream.SetNextWave(kWaveB);
        EXPECT_EQ(Periods(int(c.levels.size())), c.levels) << c.loop;
        EXPECT_EQ(mStream.IsPlaying(), c.playing) << c.loop;
        EXPECT_EQ(mStream.GetCurrentWave(), kWaveB) << c.loop;
        // Taking over the queued wave empties the queue, whether the stream goes on or stops.
        EXPECT_EQ(mStream.GetNextWave(), 0u) << c.loop;
        // With a queued wave, the end of A releases nothing. In the looping case the one release
        // comes from B's own end in period 6.
        EXPECT_EQ(mEvents.Count("released"), c.released) << c.loop;
        EXPECT_TRUE(mEvents.Has("ended@3")) << c.loop;
        // Stop alone keeps the slot; the step after it lets go, so the next case starts with
        // nothing held.
        mStream.Stop();
        Period();
    }
}

// Frame f has peak f + 1, so a seek to frame 4 is heard as 5. The looping seek to 23 in a wave of
// 10 wraps to frame 3, heard as 4. The later block case lands on frame 5, in the block of frames 4
// to 7, and still needs no extra period.
TEST_F(SubBandStreamTest, SeeksWithinTheWaveWrapOrEnd) {
    struct TCase {
        const char* name;
        TFrameSize size;
        bool loop;
        bool queued;
        int target;
        std::vector<int> levels;
        bool playing;
        uint32_t current;
        int released;
    } cases[] = {
        {"inside", TFrameSize::Small, false, false, 4, {0, 0, 5, 6}, true, kWaveA, 0},
        {"later block", TFrameSize::Large, false, false, 5, {0, 0, 6, 7, 8}, true, kWaveA, 0},
        {"looping wraps", TFrameSize::Small, true, false, 23, {0, 0, 4, 5}, true, kWaveA, 0},
        {"past the end", TFrameSize::Small, false, false, 23, {0, 0, 0}, false, kWaveA, 1},
        {"past the end, queued", TFrameSize::Small, false, true, 23, {0, 0, 0}, false, kWaveB, 0},
    };
    uint32_t wave = kWaveA;
    mWaves.Add(kWaveB, WaveBody(3));
    for (const TCase& c : cases) {
        ++wave; // a wave of its own, so that no block is cached yet
        mWaves.Add(wave, WaveBody(10, c.size));
        mEvents = TEvents();
        Play(wave, c.loop);
        if (c.queued) mStream.SetNextWave(kWaveB);
        mStream.SetStartTime(Frames(c.target));
        // No block has been read yet, so the wave's length is unknown and even 23 is kept as
        // given; wrapping or ending comes later.
        EXPECT_EQ(mStream.GetPlayPosition(), c.target) << c.name;
        EXPECT_EQ(Periods(int(c.levels.size())), c.levels) << c.name;
        EXPECT_EQ(mStream.IsPlaying(), c.playing) << c.name;
        // Each case plays a number of its own, so kWaveA in the table stands for that wave.
        EXPECT_EQ(mStream.GetCurrentWave(), c.current == kWaveA ? wave : c.current) << c.name;
        EXPECT_EQ(mEvents.Count("released"), c.released) << c.name;
        mStream.Stop();
        Period();
    }
}

TEST_F(SubBandStreamTest, FadesFollowAnEqualPowerCurveAndReportTheirEnd) {
    mWaves.Add(kWaveA, WaveBody(20));
    Play(kWaveA, false, 0.5f);
    // The first period only asks for the block; the gains are checked after the first decoded
    // frame.
    Periods(2);
    const float full = mStream.GetDecoder().mGain[0][0][0];
    EXPECT_FLOAT_EQ(full, PanLine(0.0f, 0.5f)[0]);

    // Four frames from 1 to 0: halfway the gain is sin(pi/4) of the level.
    mStream.StartFade(0.0f, 4.0f / 38.28125f);
    EXPECT_TRUE(mStream.IsFading());
    // Two of four frames bring the linear level to 0.5, while the gain stands at sin(pi/4) = 0.707
    // of full.
    Periods(2);
    EXPECT_NEAR(mStream.GetFadeLevel(), 0.5f, 1e-5f);
    EXPECT_NEAR(mStream.GetDecoder().mGain[0][0][0], full * std::sqrt(0.5f), 1e-5f);
    Periods(2);
    EXPECT_EQ(mStream.GetFadeLevel(), 0.0f);
    EXPECT_EQ(TargetPeak(), 0.0f);
    // The level is already zero in period 6, but the end is reported in the step after it, period
    // 7.
    EXPECT_EQ(mEvents.Count("fade"), 0);
    Period();
    EXPECT_TRUE(mEvents.Has("fade@7"));
    EXPECT_FALSE(mStream.IsFading());

    // No length: one frame, and the end in the step after it.
    mEvents = TEvents();
    RecordAll(mStream, mEvents);
    mStream.StartFade(1.0f, 0.0f);
    Period();
    EXPECT_EQ(mStream.GetFadeLevel(), 1.0f);
    EXPECT_EQ(mEvents.Count("fade"), 0);
    Period();
    EXPECT_TRUE(mEvents.Has("fade@2"));
}

TEST_F(SubBandStreamTest, StreamTimeCallbackFiresAtItsFrameCountingFromEitherEnd) {
    struct TCase {
        float seconds;
        int period;                       // the period whose frame reaches the target
    } cases[] = {{0.1f, 4}, {-1.0f, 13}}; // 3.8 frames -> 3; 50 - 38 = 12
    uint32_t wave = kWaveA;
    for (const TCase& c : cases) {
        mWaves.Add(++wave, WaveBody(50)); // nothing of it cached yet
        mEvents = TEvents();
        Play(wave);
        // A negative time counts back from the end and can become a frame only once the header has
        // given the length, which is after this call.
        mStream.SetCallback_StreamTime(&Record<3>, c.seconds, &mEvents);
        Periods(20);
        // Twenty periods run well past both targets, so a callback that repeated would be counted.
        EXPECT_EQ(mEvents.Count("time"), 1) << c.seconds;
        // The nth frame is decoded in period n + 1, so targets 3 and 12 are reached in periods 4
        // and 13.
        EXPECT_TRUE(mEvents.Has("time@" + std::to_string(c.period))) << c.seconds;
        mStream.Stop();
        Period();
    }
}

TEST_F(SubBandStreamTest, MatrixFollowsPanBandGainsAndSourceChannels) {
    TMonoFrameBuffer fx;
    mStream.SetFXTarget(&fx, false);
    mWaves.Add(kWaveA, WaveBody(20));
    mWaves.Add(kWaveB, WaveBody(20, TFrameSize::Small, 2));
    Play(kWaveA, false, 0.5f);
    mStream.SetPan(0.1f);
    mStream.SetFXSend(0.5f);
    Periods(2);
    std::vector<float> line = PanLine(0.1f, 0.5f);
    // Checks the first and last of the 32 bands on all eight outputs; those without a speaker must
    // match the zeros in the line.
    for (int o = 0; o < 8; ++o)
        for (int b : {0, 31}) EXPECT_FLOAT_EQ(mStream.GetDecoder().mGain[0][o][b], line[size_t(o)]) << o;
    EXPECT_TRUE(mStream.GetFXFlag());
    // Send and stream level multiply: 0.5 x 0.5.
    EXPECT_FLOAT_EQ(mStream.GetDecoder().mFXSendGain, 0.25f);

    // Band gains alone must reach the matrix.
    uint8_t bands[32];
    std::fill(std::begin(bands), std::end(bands), uint8_t(255));
    bands[3] = 0;
    // Nothing else changes before the next step, so an update that watched only pan and level
    // would miss this. The value 255 leaves a band at full gain and 0 silences it.
    mStream.SetBandGains(bands);
    Period();
    EXPECT_EQ(mStream.GetDecoder().mGain[0][0][3], 0.0f);
    EXPECT_FLOAT_EQ(mStream.GetDecoder().mGain[0][0][4], line[0]);

    // Two channels on the +-30 degree array sit 1/12 turn either side.
    mStream.Stop();
    Period();
    Play(kWaveB, false, 1.0f);
    mStream.SetPan(0.0f);
    // With no send the flag must go off, although the target is still set.
    mStream.SetFXSend(0.0f);
    Periods(2);
    EXPECT_EQ(mStream.GetSourceChannels(), 2u);
    std::vector<float> left = PanLine(-1.0f / 12.0f, 1.0f);
    std::vector<float> right = PanLine(1.0f / 12.0f, 1.0f);
    for (int o = 0; o < 2; ++o) {
        // Source channel 0 is panned a twelfth of a turn to the left and channel 1 as far to the
        // right, each with its own row of gains.
        EXPECT_NEAR(mStream.GetDecoder().mGain[0][o][0], left[size_t(o)], 1e-5f) << o;
        EXPECT_NEAR(mStream.GetDecoder().mGain[1][o][0], right[size_t(o)], 1e-5f) << o;
    }
    EXPECT_GT(left[0], right[0]); // the first channel on the left
    EXPECT_FALSE(mStream.GetFXFlag());
}

TEST_F(SubBandStreamTest, BrokenWavesAndFailedReadsStopTheStream) {
    // A header followed by 8192 zero bytes, a whole block's worth, so that the read itself
    // succeeds and the fault lies in the fields.
    auto header = [](uint32_t frames, uint32_t blocks) {
        TSubBandHeader fields{kSubBandSync, frames, 1, blocks, 40, 90};
        std::string bytes(8 + 8192, '\0');
        fields.Encode(reinterpret_cast<unsigned char*>(bytes.data()));
        return bytes;
    };
    std::string corrupt = WaveBody(3);
    for (size_t i = 18; i < corrupt.size(); ++i) corrupt[i] = char(0xFF); // every frame, past the one-entry table

    struct TCase {
        const char* name;
        uint32_t wave;
        TSubBandStream::TFault fault;
        uint32_t value;
    } cases[] = {
        {"too many blocks", 0xC1, TSubBandStream::FaultTooManyBlocks, 900},
        {"no blocks", 0xC2, TSubBandStream::FaultNoBlocks, 0},
        {"corrupt frame", 0xC3, TSubBandStream::FaultCorruptFrame, 0},
        {"missing file", 0xC4, TSubBandStream::FaultReadFailed, 0},
        {"unknown wave", 0xC5, TSubBandStream::FaultReadRefused, 0},
    };
    mWaves.Add(kWaveB, WaveBody(3));
    // 900 entries of 10 bytes make a table of 9000 bytes, more than the 8192 a block may hold. The
    // fault's value reports the 900.
    mWaves.Add(0xC1, header(1000, 900));
    mWaves.Add(0xC2, header(10, 0));
    mWaves.Add(0xC3, corrupt);
    // The locator knows this wave, so the read is submitted and then fails. Wave 0xC5 is added
    // nowhere, so its read is refused at once.
    mWaves.AddMissing(0xC4);
    for (const TCase& c : cases) {
        mEvents = TEvents();
        Play(c.wave);
        // A queued wave must be dropped with the broken one and not started in its place, which
        // the checks for wave 0 below confirm.
        mStream.SetNextWave(kWaveB);
        EXPECT_EQ(Periods(3), (std::vector<int>{0, 0, 0})) << c.name;
        EXPECT_EQ(int(mStream.GetLastFault().mFault), int(c.fault)) << c.name;
        EXPECT_EQ(mStream.GetLastFault().mWave, c.wave) << c.name;
        EXPECT_EQ(mStream.GetLastFault().mValue, c.value) << c.name;
        EXPECT_STRNE(TSubBandStream::FaultText(c.fault), "") << c.name;
        EXPECT_EQ(mEvents.Count("released"), 1) << c.name;
        EXPECT_FALSE(mStream.IsPlaying()) << c.name;
        EXPECT_EQ(mStream.GetCurrentWave(), 0u) << c.name;
        EXPECT_EQ(mStream.GetNextWave(), 0u) << c.name;
        EXPECT_FALSE(mStream.HoldsSlot()) << c.name;
        EXPECT_EQ(mStream.GetProgress(), 0.0f) << c.name;
    }
    for (int i = 0; i < mCache.GetSlotCount(); ++i) EXPECT_EQ(mCache.GetSlot(i)->GetUseCount(), 0) << i;
}

TEST_F(SubBandStreamTest, StarvingAndPausedStreamsNeitherSoundNorAdvance) {
    mWaves.Add(kWaveA, WaveBody(5));
    // Wave A has to be added first, as the held read opens its file.
    HoldReader();
    Play(kWaveA);
    for (int i = 0; i < 3; ++i) {
        ++mEvents.mPeriod;
        // Calls the step directly: Period waits for all reads to end, which cannot happen while
        // the worker is held.
        mStream.Process(); // block 0 is still being read
        EXPECT_EQ(mStream.GetFrameLevel(), 0.0f);
    }
    EXPECT_EQ(mStream.GetFrameCounter(), 0u);
    EXPECT_EQ(mStream.GetPlayPosition(), 0);
    // A starved step makes no callbacks at all, not even the one before processing.
    EXPECT_TRUE(mEvents.mCalls.empty());
    mHeld.Release();
    // The block was asked for during the starved steps, so the first frame sounds in the first
    // period after its read ends.
    EXPECT_EQ(Period(), 1);

    mStream.Pause();
    EXPECT_EQ(Periods(2), (std::vector<int>{0, 0}));
    EXPECT_EQ(mStream.GetFrameCounter(), 1u);
    // A paused stream keeps its block, so it resumes with frame 2 and no silent period.
    EXPECT_TRUE(mStream.HoldsSlot());
    mStream.SetRunning(true);
    EXPECT_EQ(Period(), 2);

    // Stop lets the slot go in the next step.
    mStream.Stop();
    // The callback is made inside Stop itself, while the slot waits for the next step.
    EXPECT_EQ(mEvents.Count("released"), 1);
    EXPECT_TRUE(mStream.HoldsSlot());
    Period();
    EXPECT_FALSE(mStream.HoldsSlot());
}

struct TStopper {
    TSubBandStream* mStream;
    int mCalls = 0;
};

// Calls back into the stream from its own release. If the callback were still set at that moment,
// Stop would call it again without end; the count of 1 shows that it is not.
void StopFromReleased(int, void* context) {
    auto* stopper = static_cast<TStopper*>(context);
    ++stopper->mCalls;
    stopper->mStream->Stop();
}

TEST_F(SubBandStreamTest, ReleasedCallbackMayStopTheStreamItself) {
    mWaves.Add(kWaveA, WaveBody(1));
    TStopper stopper{&mStream};
    Play(kWaveA);
    // Replaces the recording callback that Play attached.
    mStream.SetCallback_Released(&StopFromReleased, &stopper);
    Periods(3);
    EXPECT_EQ(stopper.mCalls, 1);
    EXPECT_FALSE(mStream.IsPlaying());
    // Stop clears the current wave even from inside the callback; a plain end would have kept it.
    EXPECT_EQ(mStream.GetCurrentWave(), 0u);
}

// A post-frame callback that lets go of its own stream from inside the
// stream's step, as music that moves on does.
struct TDetacher {
    TSubBandStream* mStream;
    int mCalls = 0;
    bool mCarried = false;
};

// Names its own context as the owner, the same pointer the post-frame callback was set with, and
// keeps the answer for the test to check.
void DetachFromInsideTheStep(int, void* context) {
    auto* detacher = static_cast<TDetacher*>(context);
    ++detacher->mCalls;
    detacher->mCarried = detacher->mStream->DetachFrom(detacher, false);
}

TEST_F(SubBandStreamTest, DetachFromLetsGoOnlyForItsOwnerAndNeverWaitsForItself) {
    mWaves.Add(kWaveA, WaveBody(4));
    TDetacher detacher{&mStream};
    Play(kWaveA);
    mStream.SetCallback_PostFrame(&DetachFromInsideTheStep, &detacher);
    // The callback comes with the first frame, in period 2; the bound of 10 ends the loop if it
    // never does.
    for (int i = 0; i < 10 && detacher.mCalls == 0; ++i) Period();
    EXPECT_EQ(int(mStream.GetFrameLevel()), 1);
    EXPECT_EQ(detacher.mCalls, 1);
    EXPECT_TRUE(detacher.mCarried) << "inside its own step the stream is not waited for";
    EXPECT_EQ(mStream.GetPostFrameCallback().mFunction, nullptr);
    EXPECT_TRUE(mStream.IsRunning());
    // A wait here would be the stream waiting for the step it is in, which could not end.
    EXPECT_EQ(mStream.GetStatistics().mSyncWaits, 0u);

    TEvents other;
    mStream.SetCallback_PostFrame(&Record<1>, &other);
    // The owner is told by the callback's context, which is now the other record, so the call must
    // change nothing.
    EXPECT_FALSE(mStream.DetachFrom(&detacher, true)) << "the stream now carries someone else";
    EXPECT_EQ(mStream.GetPostFrameCallback().mContext, &other);
    EXPECT_TRUE(mStream.IsPlaying());
    EXPECT_TRUE(mStream.IsRunning());
    // Frame 2 follows frame 1, so the refused call cost no frame.
    EXPECT_EQ(Period(), 2);

    EXPECT_TRUE(mStream.DetachFrom(&other, true));
    EXPECT_FALSE(mStream.IsPlaying());
    EXPECT_FALSE(mStream.IsRunning()) << "kept out of steps until its next owner";
    EXPECT_EQ(mStream.GetPostFrameCallback().mFunction, nullptr);
}

// --- The engine's streams, driven through its mixing period ---

struct TQueueContext {
    TSubBandManager* mEngine;
    uint32_t mWave;
    int mQueued = 0;
};

// Passes on the serial it was given, so the new wave goes to the stream that made the call. It
// runs again at later ends of stream, as B loops, so the test asks for more than zero calls and
// not for exactly one.
void QueueNext(int serial, void* context) {
    auto* queue = static_cast<TQueueContext*>(context);
    ++queue->mQueued;
    queue->mEngine->PlayWavNext(serial, queue->mWave, true, false);
}

class StreamEngineTest : public mixertest::TAudioConfigTest {
protected:
    // Both configurations are written before Open. Afterwards the device is disabled and its
    // current period waited out, since a step on the test thread must not overlap one of the
    // device's.
    void SetUp() override {
        mixertest::TAudioConfigTest::SetUp();
        std::ofstream(mDir + "/src/Speakers.cfg", std::ios::binary) << kStereo;
        ServeAudioConfig("[Core]\nDiskStream=false\n");
        mEngine.EnableOutput(false);
        ASSERT_TRUE(mEngine.Open());
        // The test thread runs the mixing periods from here on.
        mEngine.GetOutputDevice()->Disable();
        while (mEngine.GetOutputDevice()->IsBusy()) TCPU::Pause();
    }
    void TearDown() override {
        // Closed while the configuration of the base fixture is still in place.
        mEngine.Close();
        mixertest::TAudioConfigTest::TearDown();
    }
    // One mixing period; the stream's frame level and the output's peak.
    std::pair<int, float> Period(TSubBandStream* stream) {
        EXPECT_TRUE(streamtest::WaitForReads(mEngine.GetCaches()[0]));
        // One step of the whole engine: the stream is decoded, mixed and carried on to the
        // analogue output, where the peak is taken.
        mEngine.Process();
        float peak = 0.0f;
        const TMultiChannelFrameBuffer* out = mEngine.GetAnalogueOutput()->GetFrameBuffer();
        for (int o = 0; o < 2; ++o)
            for (int i = 0; i < kSamplesPerFrame; ++i) peak = std::max(peak, std::fabs(out->GetPlane(o)[i]));
        return {int(std::lround(stream->GetFrameLevel())), peak};
    }

    // Declared before the engine, so the locator is installed before the engine is built and
    // outlives it.
    streamtest::TWaveFiles mWaves;
    TSubBandManager mEngine;
};

TEST_F(StreamEngineTest, PlaysAWaveAndTheWaveItsEndOfStreamQueues) {
    mWaves.Add(kWaveA, WaveBody(2));
    mWaves.Add(kWaveB, WaveBody(3));
    TQueueContext queue{&mEngine, kWaveB};
    ASSERT_TRUE(bool(mEngine.PlayWavNext(0, kWaveA, false, false)));
    TSubBandStream* stream = mEngine.GetStream(0);
    stream->SetLevel(1.0f);
    mEngine.SetCallback_EndOfStream(0, &QueueNext, &queue);
    // Set running last, so the first step finds level and callback in place.
    stream->SetRunning(true);

    std::vector<int> levels;
    float loudest = 0.0f;
    for (int i = 0; i < 9; ++i) {
        auto [level, peak] = Period(stream);
        levels.push_back(level);
        loudest = std::max(loudest, peak);
    }
    // A, then B queued at A's last block without a gap, B looping.
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 1, 2, 3, 1, 2, 3}));
    EXPECT_GT(queue.mQueued, 0);
    EXPECT_GT(loudest, 0.0f);
    EXPECT_EQ(stream->GetCurrentWave(), kWaveB);
    // Channel 0 is still looping B, so the next free one is 1.
    EXPECT_EQ(mEngine.FindFreeChannel(), 1);

    stream->Stop();
    // Stop leaves the slot to the next step, so the period below must run before the slot and the
    // channel count as free.
    stream->WaitWhileBusy();
    Period(stream);
    EXPECT_FALSE(stream->HoldsSlot());
    EXPECT_EQ(mEngine.FindFreeChannel(), 0);
    // The synthesis history dies away within a period of silence.
    EXPECT_EQ(Period(stream).second, 0.0f);
}

} // namespace
