// Runs under ThreadSanitizer: the sound-effect manager on the library's
// mixer, with a mixer thread of the test's held inside a stream's step while
// the game thread stops the sound. Any data race fails the run.
#include <atomic>
#include <thread>

#include "TarnSound/Tests/MusicMixerTestSupport.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

// TSfxManager::Init goes on setting the manager and the engine up (band
// limit, timer callback, pool) after the engine's device thread has begun
// to mix, until the fixture disables the device: that start-up is a matter
// of its own, not what these tests look at. Races with Init, with the
// fixture's levels set right after it, or on the device's own thread are
// not reported (the device thread's stack cannot always be restored, so the
// levels' writer is named too); the test's mixer thread runs the engine
// directly, and its races are.
extern "C" const char* __tsan_default_suppressions() {
    return "race:TSfxManager::Init\nrace:TSubBandDeviceNULL::ThreadTimerFunction\nrace:TVirtualChannels::Override\n";
}

namespace {

using namespace sfxtest;
using musictest::HoldMixer;
using musictest::THold;

class SfxManagerTsanTest : public SfxEngineFixture {
protected:
    void TearDown() override {
        if (mMixer.joinable()) mMixer.join();
        SfxEngineFixture::TearDown();
    }
    // Outlives the manager, whose device thread reads the clock it stands in.
    musictest::TWaitWatch mWatch;
    std::thread mMixer;
};

// A looping sound is stopped as its wave ends on the mixer thread, which
// would start the wave again: the stream is left free, not playing on
// without an owner.
TEST_F(SfxManagerTsanTest, AStopAsALoopingWaveEndsLeavesItsStreamFree) {
    // No output: the device's own thread would mix while the manager still
    // sets the engine up, which is no part of this test.
    SubBandManager.EnableOutput(false);
    OpenWithWaves({LayeredRecord("Hum", "Loop", "One", {{"hum.sbw"}}, 1, 0, 0)}, {"hum.sbw"}, 3);
    const uint32_t tag = SfxManager.Play("Hum", "Loop", "One");
    ASSERT_NE(tag, 0u);
    const int channel = Record(tag).mChannel;
    ASSERT_GE(channel, 0);
    TSubBandStream* stream = SubBandManager.GetStream(channel);
    ASSERT_TRUE(stream->GetLoop());
    for (int i = 0; i < 50 && stream->GetPlayPosition() != 2; ++i) Period();
    ASSERT_EQ(stream->GetPlayPosition(), 2) << "at the wave's last frame";

    THold hold{&mWatch};
    // Held in the step in which the wave ends, before it starts again.
    stream->SetCallback_StreamEnded(&HoldMixer, &hold);
    mMixer = std::thread([&] {
        for (int i = 0; i < 20 && !hold.mHeld.load(); ++i) Period();
    });
    while (!hold.mHeld.load()) std::this_thread::yield();
    mWatch.Arm(*stream);
    SfxManager.Stop(tag);
    mWatch.GameDone();
    mMixer.join();
    EXPECT_TRUE(mWatch.GameWaited()) << "the stop waited for the step";

    EXPECT_EQ(SfxManager.FindSfxFromTag(tag), nullptr);
    EXPECT_FALSE(stream->IsPlaying()) << "no stream plays on without its sound";
    for (int i = 0; i < 4; ++i) Period();
    EXPECT_FALSE(stream->IsPlaying());
}

} // namespace
