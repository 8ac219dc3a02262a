/*
 * Checks how event IDs become sounds played one after another. Table lines of event, sound and
 * sting fill a lookup; queueing accepts a known event that is not waiting yet while fewer than
 * three are queued. Process starts the front entry and keeps it in the queue until its sound ends.
 * The audio base's sound double records what was played and lets a test end a sound by its tag.
 * The player is made after the task manager and destroyed before it.
 */
#include "DravexGame/System/EventSoundPlayer.h"

#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"

namespace {

class EventSoundPlayerTest : public GameAudioTestBase {
protected:
    void SetUp() override {
        GameAudioTestBase::SetUp();
        CreateGameTaskManager();
        mPlayer = CreateEventSoundPlayer();
        ASSERT_NE(mPlayer, nullptr);
        for (const char* line : {"EVENT_A, SoundA", "EVENT_B,SoundB", "EVENT_C,SoundC", "EVENT_D,SoundD",
                                 "EVENT_STING,,StingOnly", ",Nothing", "  EVENT_E  , SoundE ,  "})
            mPlayer->AddTableLine(line);
    }
    void TearDown() override {
        DestroyEventSoundPlayer();
        DestroyGameTaskManager();
        GameAudioTestBase::TearDown();
    }
    TEventSoundPlayer* mPlayer = nullptr;
};

TEST_F(EventSoundPlayerTest, TableLinesAreTrimmedAndEmptyEventsIgnored) {
    // Seven lines were added, but the one with an empty event name makes no entry.
    EXPECT_EQ(mPlayer->GetTable().size(), 6u);
    const auto& e = mPlayer->GetTable().at(ID("EVENT_E"));
    EXPECT_EQ(e.mSound, ID("SoundE"));
    EXPECT_EQ(e.mSting, 0u);
    EXPECT_EQ(mPlayer->GetTable().at(ID("EVENT_STING")).mSound, 0u);
    EXPECT_FALSE(mPlayer->QueueEventSound(ID("EVENT_UNKNOWN")));
}

TEST_F(EventSoundPlayerTest, FourEventsInOneFrameQueueThreeAndPlayInTurn) {
    EXPECT_TRUE(mPlayer->QueueEventSound(ID("EVENT_A")));
    EXPECT_TRUE(mPlayer->QueueEventSound(ID("EVENT_B")));
    EXPECT_FALSE(mPlayer->QueueEventSound(ID("EVENT_A"))); // already queued
    EXPECT_TRUE(mPlayer->QueueEventSound(ID("EVENT_C")));
    // The refused repeat of EVENT_A took no place, so A, B and C fill the queue and D is the
    // fourth.
    EXPECT_FALSE(mPlayer->QueueEventSound(ID("EVENT_D")));
    EXPECT_EQ(mPlayer->GetQueue().size(), 3u);

    mPlayer->Process();
    EXPECT_EQ(mSound.mPlayed, (std::vector<uint32_t>{ID("SoundA")}));
    mPlayer->Process(); // still playing
    EXPECT_EQ(mSound.mPlayed.size(), 1u);
    mSound.End(mPlayer->GetPlayingTag());
    mPlayer->Process();
    EXPECT_EQ(mSound.mPlayed.back(), ID("SoundB"));
    // B is playing and still counts as queued, with C behind it.
    EXPECT_EQ(mPlayer->GetQueue().size(), 2u);
    EXPECT_TRUE(mPlayer->IsBusy());
}

TEST_F(EventSoundPlayerTest, AStingOnlyEntryLeavesTheQueueInTheFrameItStarts) {
    TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
    config->SuperSecretStingModeOn = true;
    config->Subtitles = false;
    SetGameConfig(config);
    GetGameAudio().GetMusicDirector().SetEnabled(true);
    GetGameAudio().GetMusicDirector().PlayInGame();
    mSound.mTime = 5.0;

    mPlayer->QueueEventSound(ID("EVENT_STING"));
    mPlayer->QueueEventSound(ID("EVENT_A"));
    mPlayer->Process();
    // A sting is no entry in the played sounds, and with no sound to wait for, it makes way for
    // EVENT_A on the next Process.
    EXPECT_TRUE(mSound.mPlayed.empty());
    EXPECT_EQ(mPlayer->GetQueue().size(), 1u); // the sting is done
    mPlayer->Process();
    EXPECT_EQ(mSound.mPlayed, (std::vector<uint32_t>{ID("SoundA")}));
    EXPECT_EQ(GetSubtitleID(), 0u); // subtitles off
    // Music and configuration are shared beyond this test, so they are put back here.
    GetGameAudio().StopMusic();
    GetGameAudio().GetMusicDirector().SetEnabled(false);
    ReleaseGameConfig();
}

} // namespace
