// Music sections on the library's mixer with a mixer thread of their own:
// the game thread changes the music or lets a section go while the mixer
// is held inside the step of one of the section's streams.
#include "TarnSound/Managers/MusicSection.h"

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
                                  "DrySources=\"fight.wav\"\n");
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

} // namespace
