// Runs under ThreadSanitizer: music sections on the library's mixer with a
// mixer thread of the test's, held inside the step of a music stream while
// the game thread stops the music or lets the section go. Any data race
// fails the run.
#include "TarnSound/Managers/MusicSection.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/Tests/MusicMixerTestSupport.h"

namespace {

// The library's own host, except that the mixer thread's first request for
// a stream (the step that moves the music to its next source) is held until
// the game thread waits for the mixer.
class THoldingHost : public TMusicHost {
public:
    explicit THoldingHost(musictest::TWaitWatch& watch) : mWatch(watch) {}
    TSubBandStream* FindFreeSecondaryStream() override {
        if (std::this_thread::get_id() != mGame) {
            ++mMixerTakes;
            if (!mHeld.exchange(true)) mWatch.HoldMixer();
        }
        return TMusicHost::FindFreeSecondaryStream();
    }
    std::atomic<bool> mHeld{false};
    std::atomic<int> mMixerTakes{0};

private:
    musictest::TWaitWatch& mWatch;
    const std::thread::id mGame = std::this_thread::get_id();
};

// A stream's pre-process callback: holds the mixer at the start of the
// step, before the step calls the section back, until the game thread is
// about to act.
struct TStepLatch {
    std::atomic<bool> mHeld{false};
    std::atomic<bool> mGo{false};
};

void HoldUntilGo(int, void* context) {
    auto* latch = static_cast<TStepLatch*>(context);
    if (latch->mHeld.exchange(true)) return;
    while (!latch->mGo.load()) std::this_thread::yield();
}

class MusicSectionTsanTest : public musictest::TMusicMixerTest {
protected:
    void SetUp() override {
        musictest::TMusicMixerTest::SetUp();
        AddWave("regular.wav", 4);
        // The endless in-game music: each source moves on to the next in the
        // step in which its wave ends.
        AddMusicFile("level.mus", "[Segment]\nName=Level\nStartWith=Regular\n"
                                  "[Description]\nName=Regular\nQuantise=0\nDrySources=\"regular.wav\"\n"
                                  "[Description]\nName=Grid\nTempo=120\nQuantise=4\nStopMode=PLAYOUT\n"
                                  "DrySources=\"regular.wav\"\n"
                                  "[Description]\nName=Once\nQuantise=0\nPlayCount=1\nDrySources=\"regular.wav\"\n");
        OpenMixer();
        mSection = std::make_unique<TMusicSection>(&mHost);
        ASSERT_TRUE(mSection->Read("level.mus"));
    }
    void TearDown() override {
        if (mMixer.joinable()) mMixer.join();
        mSection.reset(); // before the engine's streams go
        musictest::TMusicMixerTest::TearDown();
    }
    TMusicSection::TDescription* Regular() { return mSection->FindDescription(TString("Regular")); }
    TMusicSection::TDescription* Grid() { return mSection->FindDescription(TString("Grid")); }
    // No secondary stream plays or calls anything back.
    static void ExpectNoMusicStream() {
        TSubBandStream* streams = SubBandManager.GetSecondaryStreams();
        for (int i = 0; i < SubBandManager.GetSecondaryStreamCount(); ++i) {
            EXPECT_FALSE(streams[i].IsPlaying()) << "stream " << i;
            EXPECT_EQ(streams[i].GetPostFrameCallback().mFunction, nullptr) << "stream " << i;
        }
    }

    musictest::TWaitWatch mWatch;
    THoldingHost mHost{mWatch};
    std::unique_ptr<TMusicSection> mSection;
};

// The mixer is held in the step that moves the music to its next source,
// just before it takes the new stream, when the game stops the music at
// once: the stop waits for the step and stops the new stream too, so no
// stream plays on calling the section back after it is deleted.
TEST_F(MusicSectionTsanTest, AStopInTheStepThatMovesTheMusicOnStopsTheNewStreamToo) {
    mSection->Play("Regular");
    TSubBandStream* stream = Regular()->mStream;
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(PeriodsUntil([&] { return stream->GetPlayPosition() == 3; })) << "at the wave's last frame";

    StartMixer([&] { return mHost.mHeld.load(); });
    while (!mHost.mHeld.load()) std::this_thread::yield();
    mWatch.Arm(*stream);
    mSection->Stop();
    mWatch.GameDone();
    mMixer.join();
    EXPECT_TRUE(mWatch.GameWaited()) << "the stop waited for the step";

    EXPECT_EQ(Regular()->mStream, nullptr);
    ExpectNoMusicStream();
    mSection.reset();
    for (int i = 0; i < 6; ++i) Period();
    ExpectNoMusicStream();
}

// The mixer is held at the start of a music stream's step, before it calls
// the section back, when the game stops the music or deletes the section:
// the stream's callbacks are cleared only once the step is over.
TEST_F(MusicSectionTsanTest, CallbacksAreClearedOnlyOnceTheStepIsOver) {
    struct TCase {
        const char* name;
        std::function<void()> act;
        bool playsOn;
    } cases[] = {
        {"an instant stop", [&] { mSection->Stop(); }, false},
        {"the section's deletion", [&] { mSection.reset(); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!mSection) {
            mSection = std::make_unique<TMusicSection>(&mHost);
            ASSERT_TRUE(mSection->Read("level.mus"));
        }
        mSection->Play("Regular");
        TSubBandStream* stream = Regular()->mStream;
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(PeriodsUntil([&] { return stream->GetPlayPosition() == 1; }));
        TStepLatch latch;
        stream->SetCallback_PreProcess(&HoldUntilGo, &latch);

        StartMixer([&] { return latch.mHeld.load(); });
        while (!latch.mHeld.load()) std::this_thread::yield();
        latch.mGo.store(true);
        c.act();
        mMixer.join();
        EXPECT_EQ(stream->IsPlaying(), c.playsOn);
        EXPECT_EQ(stream->GetPostFrameCallback().mFunction, nullptr);
        stream->StopAndWait();
    }
}

// Grid's source ends off its grid and its stream stops; Once takes that
// stream, and Grid, queued, takes over in Once's last step on the mixer
// thread. The mixer is held in that step just before Grid takes its new
// stream while the game queues Grid again, as the game's music does every
// frame: the step never waits for itself, Grid plays, and at the end of its
// source, off the grid again, the queued Grid starts once more.
TEST_F(MusicSectionTsanTest, AQueuedChangeBackToMusicThatEndedOffItsGridPlaysOnTheMixerThread) {
    mSection->Play("Grid");
    TSubBandStream* stream = Grid()->mStream;
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(PeriodsUntil([&] { return !stream->IsPlaying(); }));
    mSection->Play("Once");
    ASSERT_EQ(mSection->FindDescription(TString("Once"))->mStream, stream);
    mSection->Queue("Grid");

    StartMixer(
        [&] { return mHost.mMixerTakes.load() == 2 && Grid()->mStream && Grid()->mStream->GetPlayPosition() > 0; });
    while (!mHost.mHeld.load()) std::this_thread::yield();
    EXPECT_EQ(mSection->GetCurrentDescription(), Grid());
    mSection->Queue("Grid");
    mWatch.GameDone();
    mMixer.join();

    EXPECT_EQ(mHost.mMixerTakes.load(), 2) << "Grid started after Once and again after its own source";
    EXPECT_EQ(mSection->GetCurrentDescription(), Grid());
    ASSERT_NE(Grid()->mStream, nullptr);
    EXPECT_TRUE(Grid()->mStream->IsPlaying());
    EXPECT_NE(Grid()->mStream->GetPostFrameCallback().mFunction, nullptr);
}

} // namespace
