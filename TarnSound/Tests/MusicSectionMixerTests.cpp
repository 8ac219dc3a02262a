// Music sections on the library's mixer with a mixer thread of their own:
// the game thread changes the music or lets a section go while the mixer
// is held inside the step of one of the section's streams.
#include "TarnSound/Managers/MusicSection.h"

#include <fstream>
#include <memory>
#include <vector>

#include "TarnSound/Tests/MusicMixerTestSupport.h"

namespace {

using musictest::HoldMixer;
using musictest::THold;

class MusicSectionMixerTest : public musictest::TMusicMixerTest {
protected:
    void SetUp() override {
        musictest::TMusicMixerTest::SetUp();
        AddWave("calm.wav", 4);
        AddWave("fight.wav", 5);
        AddMusicFile("level.mus", "[Segment]\nName=Level\nStartWith=Calm\n"
                                  "[Description]\nName=Calm\nQuantise=0\nPlayCount=1\nDrySources=\"calm.wav\"\n"
                                  "[Description]\nName=Fight\nQuantise=0\nPlayCount=1\nDrySources=\"fight.wav\"\n"
                                  "[Description]\nName=Fade\nQuantise=0\nStopMode=FADEOUT\nFadeOutTime=0\n"
                                  "DrySources=\"fight.wav\"\n"
                                  "[Description]\nName=Grid\nTempo=120\nQuantise=4\nStopMode=PLAYOUT\n"
                                  "DrySources=\"calm.wav\"\n"
                                  "[Description]\nName=Lost\nQuantise=0\nDrySources=\"lost.wav\"\n"
                                  "[Description]\nName=LostFade\nQuantise=0\nStopMode=FADEOUT\nFadeOutTime=1\n"
                                  "DrySources=\"lost.wav\"\n");
        // A wave the resources know whose body cannot be read.
        mWaves.AddMissing(TResource::StrToID("lost.wav"));
        std::ofstream(mDir + "/src/lost.wav", std::ios::binary) << "; the wave's resource\n";
        OpenMixer();
        mSection = std::make_unique<TMusicSection>();
        ASSERT_TRUE(mSection->Read("level.mus"));
    }
    void TearDown() override {
        if (mMixer.joinable()) mMixer.join();
        mSection.reset(); // before the engine's streams go
        musictest::TMusicMixerTest::TearDown();
    }
    TMusicSection::TDescription* D(const char* name) { return mSection->FindDescription(TString(name)); }
    // The frame the stream decoded last, when any, and those it decodes
    // until it stops (each frame's peak is its number).
    static std::vector<int> FramesUntilStopped(TSubBandStream& stream) {
        std::vector<int> frames;
        if (stream.GetFrameLevel() > 0.0f) frames.push_back(int(stream.GetFrameLevel()));
        for (int period = 0; period < 20 && stream.IsPlaying(); ++period) {
            Period();
            if (stream.GetFrameLevel() > 0.0f) frames.push_back(int(stream.GetFrameLevel()));
        }
        return frames;
    }

    std::unique_ptr<TMusicSection> mSection;
    musictest::TWaitWatch mWatch;
    THold mHold{&mWatch};
};

// Calm's stream is held as it ends its wave when the game changes to Fight:
// the instant stop frees that very stream, and Fight starts on it. Fight
// then plays every one of its frames and finishes after the last.
TEST_F(MusicSectionMixerTest, AMusicChangeWhileTheMixerEndsTheStoppedStreamPlaysTheNewMusicToItsEnd) {
    mSection->Play("Calm");
    TSubBandStream* stream = D("Calm")->mStream;
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(PeriodsUntil([&] { return stream->GetPlayPosition() == 3; })) << "at Calm's last frame";
    stream->SetCallback_StreamEnded(&HoldMixer, &mHold);

    StartMixer([&] { return mHold.mHeld.load(); });
    while (!mHold.mHeld.load()) std::this_thread::yield();
    mWatch.Arm(*stream);
    mSection->Play("Fight");
    mWatch.GameDone();
    mMixer.join();
    EXPECT_TRUE(mWatch.GameWaited()) << "the stopped stream's step ends before the stream is used again";

    ASSERT_EQ(mSection->GetCurrentDescription(), D("Fight"));
    TSubBandStream* fight = D("Fight")->mStream;
    ASSERT_NE(fight, nullptr);
    mSection->ClearHasFinished();
    std::vector<int> frames; // the peak of each frame decoded, which is its number
    for (int period = 0; period < 50 && !mSection->HasFinished(); ++period) {
        Period();
        if (fight->IsHeaderLoaded() && fight->GetFrameLevel() > 0.0f) frames.push_back(int(fight->GetFrameLevel()));
    }
    EXPECT_TRUE(mSection->HasFinished());
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5}));
}

// A stopped fading description queued again: its fade ends in the step
// that decodes the wave's last frame, whose end-of-wave handling runs the
// finish handling and starts the queued music. The stream of that step is
// still inside it and stops for good when the step ends, so the music
// starts on another stream and plays.
TEST_F(MusicSectionMixerTest, AFadeEndingOnTheWavesLastFrameLeavesTheNextMusicPlaying) {
    mSection->Play("Fade");
    TSubBandStream* stream = D("Fade")->mStream;
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(PeriodsUntil([&] { return stream->GetPlayPosition() == 3; }));
    mSection->Stop(); // a fade of one frame, over by the wave's fifth and last
    mSection->Queue("Fade");
    mSection->ClearHasFinished();
    ASSERT_TRUE(PeriodsUntil([&] { return mSection->HasFinished(); }, 4));
    TSubBandStream* next = D("Fade")->mStream;
    ASSERT_NE(next, nullptr) << "the queued music started";
    EXPECT_NE(next, stream) << "not on the stream whose step was still running";
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_TRUE(next->IsPlaying());
    ASSERT_TRUE(PeriodsUntil([&] { return next->GetPlayPosition() == 2; }, 6)) << "it plays on";
}

// A fading description ends on the mixer thread, which is held inside its
// step just after it stopped the stream, when the section is deleted: the
// deletion waits for the step, which finishes on a live section.
TEST_F(MusicSectionMixerTest, DeletingASectionWhileItsStepRunsWaitsForTheStep) {
    mSection->Play("Fade");
    TSubBandStream* stream = D("Fade")->mStream;
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(PeriodsUntil([&] { return stream->GetPlayPosition() == 1; }));
    mSection->Stop();
    stream->SetCallback_Released(&HoldMixer, &mHold);

    StartMixer([&] { return mHold.mHeld.load(); });
    while (!mHold.mHeld.load()) std::this_thread::yield();
    EXPECT_EQ(D("Fade")->mStream, nullptr) << "held after the step forgot the stream";
    mWatch.Arm(*stream);
    mSection.reset();
    mWatch.GameDone();
    mMixer.join();
    EXPECT_TRUE(mWatch.GameWaited());
    EXPECT_FALSE(stream->IsPlaying());
}

// Grid's source ends between two boundaries of its grid, so its stream
// stops; Calm takes that stream (Grid plays out, so the change to Calm
// leaves Grid as it is), and Grid, queued, takes over when Calm finishes:
// in Calm's step, which must not wait for itself. Grid then plays its
// source on another stream.
TEST_F(MusicSectionMixerTest, AQueuedChangeBackToMusicThatEndedOffItsGridPlays) {
    mSection->Play("Grid");
    TSubBandStream* stream = D("Grid")->mStream;
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FramesUntilStopped(*stream), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(D("Grid")->mStream, nullptr) << "a stopped stream is let go of";
    EXPECT_FALSE(mSection->HasFinished()) << "nothing waited for its end";

    mSection->Play("Calm");
    ASSERT_EQ(D("Calm")->mStream, stream) << "the next music takes the freed stream";
    mSection->Queue("Grid");
    ASSERT_TRUE(PeriodsUntil([&] { return mSection->GetCurrentDescription() == D("Grid"); }, 10));
    TSubBandStream* grid = D("Grid")->mStream;
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(grid, stream);
    EXPECT_EQ(FramesUntilStopped(*grid), (std::vector<int>{1, 2, 3, 4}));
}

// A source whose wave cannot be read stops its stream without a last step.
// The description lets go of it all the same, so stopping it later, at once
// or by a fade, leaves alone the music of another section that took the
// stream meanwhile.
TEST_F(MusicSectionMixerTest, StoppingMusicWhoseReadFailedLeavesTheStreamsNextMusicAlone) {
    for (const char* name : {"Lost", "LostFade"}) {
        SCOPED_TRACE(name);
        mSection->Play(name);
        TSubBandStream* stream = D(name)->mStream;
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(PeriodsUntil([&] { return !stream->IsPlaying(); }, 10));
        EXPECT_EQ(D(name)->mStream, nullptr);

        TMusicSection other;
        ASSERT_TRUE(other.Read("level.mus"));
        other.Play("Calm");
        ASSERT_EQ(other.FindDescription(TString("Calm"))->mStream, stream);
        mSection->Stop();
        EXPECT_EQ(FramesUntilStopped(*stream), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_FLOAT_EQ(stream->GetFadeLevel(), 1.0f);
        EXPECT_TRUE(other.HasFinished());
    }
}

} // namespace
