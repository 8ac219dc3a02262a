// Layered and sequenced sounds: the manager's end-of-stream step driven
// period by period through the library's engine on the test thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TarnSound/Tests/SfxManagerTestSupport.h"

namespace {
using namespace sfxtest;

class SfxLayersTest : public SfxEngineFixture {};

// Four banks of one wave each make the parts of the sound: the first two play once, the third
// repeats while the sound is sustained, and the last plays once after StartPlayout.
TEST_F(SfxLayersTest, AsrSoundSustainsItsThirdBankUntilPlayoutThenPlaysTheLastAndEnds) {
    const std::vector<std::string> waves = {"b0.sbw", "b1.sbw", "b2.sbw", "b3.sbw"};
    OpenWithWaves({LayeredRecord("Alarm", "Siren", "Loop", {{"b0.sbw"}, {"b1.sbw"}, {"b2.sbw"}, {"b3.sbw"}}, 1, 0, 1)},
                  waves);
    const uint32_t tag = SfxManager.Play("Alarm", "Siren", "Loop");
    ASSERT_NE(tag, 0u);
    const int channel = Record(tag).mChannel;
    ASSERT_GE(channel, 0);

    EXPECT_EQ(Passes(channel, 5, waves), (std::vector<std::string>{"b0.sbw", "b1.sbw", "b2.sbw", "b2.sbw", "b2.sbw"}));
    SfxManager.StartPlayout(tag);
    // Asks for more passes than can follow; the list ends early because the stream stops after the
    // last bank.
    std::vector<std::string> rest = Passes(channel, 10, waves);
    // The pass under way may already have queued the sustain bank again.
    if (!rest.empty() && rest.front() == "b2.sbw") rest.erase(rest.begin());
    EXPECT_EQ(rest, (std::vector<std::string>{"b3.sbw"}));
    EXPECT_FALSE(SubBandManager.GetStream(channel)->IsPlaying());
    // Banks count from 0, so 3 is the fourth and last. The record survives the end of its stream
    // until Poll.
    EXPECT_EQ(Record(tag).GetBank(), 3);
    SfxManager.Poll();
    EXPECT_FALSE(SfxManager.IsStillPlaying(tag));
}

TEST_F(SfxLayersTest, QueuedDescriptionFollowsWithoutAGapAndPlaysAsItsFlagsSay) {
    const std::vector<std::string> waves = {"q0.sbw", "q1.sbw"};
    OpenWithWaves({LayeredRecord("Voice", "Line", "One", {{"q0.sbw"}}, 0, 0, 0),
                   LayeredRecord("Voice", "Line", "Loop", {{"q1.sbw"}}, 1, 0, 0),
                   LayeredRecord("Voice", "Line", "Two", {{"q1.sbw"}}, 0, 0, 0)},
                  waves);
    struct TCase {
        const char* next;
        std::vector<std::string> passes;
        bool playing;
    };
    // The queued description decides how things go on: Two ends after its wave, while Loop keeps
    // repeating and must be stopped.
    for (const TCase& c :
         {TCase{"Two", {"q0.sbw", "q1.sbw"}, false}, TCase{"Loop", {"q0.sbw", "q1.sbw", "q1.sbw", "q1.sbw"}, true}}) {
        SCOPED_TRACE(c.next);
        const uint32_t tag = SfxManager.Play("Voice", "Line", "One");
        ASSERT_NE(tag, 0u);
        SfxManager.QueueNextProp(tag, TString("Voice"), TString("Line"), TString(c.next));
        EXPECT_EQ(Record(tag).mQueuedProperties, Find("Voice", "Line", c.next));
        const int channel = Record(tag).mChannel;
        TSubBandStream* stream = SubBandManager.GetStream(channel);

        std::vector<int> levels;
        for (int i = 0; i < 10 && stream->IsPlaying(); ++i) {
            // Waiting for the cache's reads before each Process keeps a slow disk from showing up
            // as a gap in the levels.
            ASSERT_TRUE(streamtest::WaitForReads(SubBandManager.GetCaches()[0]));
            SubBandManager.Process();
            levels.push_back(int(std::lround(stream->GetFrameLevel())));
        }
        // Frames 1, 2 of the first wave, then the queued one's at once.
        const auto first = std::find(levels.begin(), levels.end(), 1);
        // Periods before the first frame are skipped by the search above. At least four levels
        // must remain, or the range copied below would run past the end.
        ASSERT_GE(levels.end() - first, 4);
        // Any gap between the waves would put another value between 2 and 1.
        EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{1, 2, 1, 2}));
        EXPECT_EQ(Record(tag).mProperties, Find("Voice", "Line", c.next));
        EXPECT_EQ(Record(tag).mQueuedProperties, nullptr);
        EXPECT_EQ(stream->IsPlaying(), c.playing);
        SfxManager.Stop(tag);
        SubBandManager.Process();
    }
    // Lookups that find nothing and tags of no sound change nothing.
    const uint32_t tag = SfxManager.Play("Voice", "Line", "One");
    // A failed lookup queues nothing. An explicit null description, further down, clears what was
    // queued.
    SfxManager.QueueNextProp(tag, ID("Voice"), ID("Line"), ID("None"));
    SfxManager.QueueNextProp(tag, ID("Voice-Line-None"), TVector3(0, 0, 0));
    EXPECT_EQ(Record(tag).mQueuedProperties, nullptr);
    SfxManager.QueueNextProp(tag, ID("Voice-Line-Two"), TVector3(0, 0, 0));
    EXPECT_EQ(Record(tag).mQueuedProperties, Find("Voice", "Line", "Two"));
    SfxManager.QueueNextProp(tag, nullptr);
    EXPECT_EQ(Record(tag).mQueuedProperties, nullptr);
    SfxManager.QueueNextProp(0, Find("Voice", "Line", "Two"));
}

TEST_F(SfxLayersTest, JuggledLoopTakesLayersInTurnOnEveryRepetition) {
    const std::vector<std::string> waves = {"j0.sbw", "j1.sbw", "j2.sbw"};
    // One bank with three layers: each repetition moves a counter on by one, modulo 3. The six
    // passes below cover two full rounds, so the step from j2 back to j0 is seen twice.
    OpenWithWaves({LayeredRecord("Crowd", "Cheer", "Loop", {{"j0.sbw", "j1.sbw", "j2.sbw"}}, 1, 1, 0, 1)}, waves);
    const uint32_t tag = SfxManager.Play("Crowd", "Cheer", "Loop");
    ASSERT_NE(tag, 0u);
    // The start took layer 1 (the counter's first step); repetitions follow in turn.
    EXPECT_EQ(Passes(Record(tag).mChannel, 6, waves),
              (std::vector<std::string>{"j1.sbw", "j2.sbw", "j0.sbw", "j1.sbw", "j2.sbw", "j0.sbw"}));
}

TEST_F(SfxLayersTest, SetLayerLeavesTheStreamAndIsUsedWhenTheSoundResumes) {
    const std::vector<std::string> waves = {"l0.sbw", "l1.sbw", "l2.sbw"};
    OpenWithWaves({LayeredRecord("Engine", "Idle", "Loop", {{"l0.sbw", "l1.sbw", "l2.sbw"}}, 1, 0, 0)}, waves);
    const uint32_t tag = SfxManager.Play("Engine", "Idle", "Loop");
    ASSERT_NE(tag, 0u);
    const int channel = Record(tag).mChannel;
    EXPECT_EQ(SfxManager.GetLayerCount(tag), 3);
    EXPECT_EQ(SfxManager.GetLayerCount(uint32_t(0)), 0);

    // Two overloads are in play: a float is a fraction of the layer range, while an integer is an
    // index that wraps, so 8 becomes 2.
    SfxManager.SetLayer(tag, 0.5f); // (3 - 1) x 0.5
    EXPECT_EQ(Record(tag).mLayer, 1);
    SfxManager.SetLayer(tag, 8); // modulo the layer count
    EXPECT_EQ(Record(tag).mLayer, 2);
    SfxManager.SetLayer(tag, -1);
    EXPECT_LT(Record(tag).mLayer, 3);
    SfxManager.SetLayer(tag, 2);
    // SetLayer changed only the record; the stream still plays the layer it was started with.
    EXPECT_EQ(SubBandManager.GetStream(channel)->GetCurrentWave(), ID("l0.sbw"));

    // Silenced, the sound loses its stream; heard again, it resumes with its layer.
    SfxManager.SetVolume(tag, 0.0f);
    SfxManager.Poll();
    ASSERT_EQ(Record(tag).mChannel, -1);
    // Raising the volume alone gives no stream back; a poll has to do it, and the sound then
    // starts with the stored layer 2.
    SfxManager.SetVolume(tag, 1.0f);
    SfxManager.Poll();
    SfxManager.Poll();
    ASSERT_GE(Record(tag).mChannel, 0);
    EXPECT_EQ(SubBandManager.GetStream(Record(tag).mChannel)->GetCurrentWave(), ID("l2.sbw"));
    // The new stream needs the end-of-stream callback again, since the manager's step there
    // chooses what later passes play.
    EXPECT_NE(SubBandManager.GetStream(Record(tag).mChannel)->GetEndOfStreamCallback().mFunction, nullptr);
}

} // namespace
