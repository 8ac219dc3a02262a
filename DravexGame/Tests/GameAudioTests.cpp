/*
 * Drives TGameAudio through its public calls and reads the outcome from a recording sound, mSound,
 * whose lists keep group levels, reverb blends, played sounds and calls in order. Update stands
 * for one game frame: levels, room reverb, a pending mixer, queued music and subtitles take effect
 * there, so many cases set something, update and then look. The first fixture works with recording
 * music sections; two others put the library's own sections on its mixer, where a period has to be
 * mixed before the music moves on. Camera, timers and the shown subtitle are reached through
 * global functions, so state can carry over between cases.
 */
#include "DravexGame/System/GameAudio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/SubtitleTrack.h"
#include "TarnSound/Tests/MusicMixerTestSupport.h"
#include "TestSupport/DebugCapture.h"

#include <string>

namespace {

class GameAudioTest : public GameAudioTestBase {
protected:
    // The base part runs first here and last in TearDown, so mAudio lives wholly inside the span
    // in which the base's set-up holds.
    void SetUp() override {
        GameAudioTestBase::SetUp();
        mAudio = std::make_unique<TGameAudio>();
    }
    void TearDown() override {
        mAudio.reset();
        GameAudioTestBase::TearDown();
    }
    // The cast is unchecked and relies on the director's sections being recording ones. Close
    // replaces the sections, so a reference taken before it must not be used afterwards; ask again
    // instead.
    TRecordingSection& Section(int state) {
        return static_cast<TRecordingSection&>(mAudio->GetMusicDirector().GetSection(state));
    }

    std::unique_ptr<TGameAudio> mAudio;
};

// A level is not the volume itself: 0.5 becomes 0.5946, which equals 0.5 to the power 0.75.
// Volumes above 1 are held at 1, as 1.7 shows.
TEST_F(GameAudioTest, VolumesBecomeLevelsAndTheFirstUpdateSendsEveryGroup) {
    EXPECT_NEAR(TGameAudio::VolumeToLevel(0.5f), 0.5946f, 1e-4f);
    EXPECT_FLOAT_EQ(TGameAudio::VolumeToLevel(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(TGameAudio::VolumeToLevel(1.7f), 1.0f);

    // Nothing has been sent before, so the first update reports groups 0, 1 and 2 in that order,
    // the silent ones included.
    mAudio->Update();
    ASSERT_EQ(mSound.mGroupLevels.size(), 3u);
    EXPECT_EQ(mSound.mGroupLevels[0], (std::pair<int, float>{0, 1.0f}));
    EXPECT_EQ(mSound.mGroupLevels[1], (std::pair<int, float>{1, 0.0f}));
    EXPECT_EQ(mSound.mGroupLevels[2], (std::pair<int, float>{2, 0.0f}));

    // Group 1 stood at level 0, so the new volume is a change. The first of the two updates sends
    // it as the fourth entry; the second finds the level already sent, or the list would hold
    // five.
    mAudio->SetSfxVolume(0.5f);
    mAudio->Update();
    mAudio->Update();
    ASSERT_EQ(mSound.mGroupLevels.size(), 4u); // only the change, once
    EXPECT_EQ(mSound.mGroupLevels[3].first, 1);
}

TEST_F(GameAudioTest, OutputOptionsFollowQualityAndSpeakerNames) {
    // Quality 5 lies beyond the known settings 0 to 3 and gets the same rate and band limit as
    // quality 0.
    struct {
        int mQuality, mRate, mBands;
    } qualities[] = {{0, 22050, 16}, {1, 44100, 24}, {2, 44100, 32}, {3, 96000, 32}, {5, 22050, 16}};
    for (const auto& q : qualities) {
        mAudio->SetSoundQuality(q.mQuality);
        EXPECT_EQ(mAudio->GetOutputConfiguration().mSampleRate, q.mRate) << q.mQuality;
        EXPECT_EQ(mAudio->GetOutputConfiguration().mMaxBandOutput, q.mBands) << q.mQuality;
    }
    // Each pair is the name given and the name kept in the configuration. A name without a
    // translation, such as "Odd", passes through unchanged.
    const char* speakers[][2] = {
        {"5.1", "5.0 Surround"}, {"6.0", "6.1 Surround"}, {"1.0", "Mono"}, {"2.1", "Stereo"}, {"Odd", "Odd"}};
    for (auto& s : speakers) {
        mAudio->SetSpeakerMode(s[0]);
        EXPECT_STREQ(mAudio->GetOutputConfiguration().mSpeakerMode.GetData(), s[1]);
    }
    // The setters change the stored configuration; this call hands it to the sound. The last pass
    // of the loop left "Odd" there, so that is the name which arrives.
    mAudio->ApplyOutputOptions();
    EXPECT_STREQ(mSound.mOptions.mSpeakerMode.GetData(), "Odd");
}

TEST_F(GameAudioTest, MovieOverridesHoldTheMenuAndDeferInGameDefault) {
    mAudio->SetInGameMenuMixer();
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("InGameMenu"));

    // The override remembers what was in force, here InGameMenu, so that the restore below can
    // bring it back.
    mAudio->SetMixerOverride(ID("movie"));
    mAudio->SetInGameMenuMixer(); // ignored while the movie's mixer is the last set
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("movie"));

    // During an override the request for the in-game mixer is kept as pending instead of being
    // carried out or dropped. Ending the override does not carry it out either: the restore first
    // returns to InGameMenu, and the next update makes the switch.
    mAudio->SetInGameDefaultMixer();
    EXPECT_TRUE(mAudio->IsInGameDefaultPending());
    mAudio->Update();
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("movie")); // still pending during the override

    mAudio->RestoreMixerSnapshot(ID("movie"));
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("InGameMenu"));
    mAudio->Update();
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("InGameDefault"));
    EXPECT_FALSE(mAudio->IsInGameDefaultPending());
    EXPECT_TRUE(mAudio->IsRoomMixerOn());
}

// The report names a mixer when the one in force changes: a room mixer set
// beneath the in-game one, or the in-game one asked for again, adds no line.
TEST_F(GameAudioTest, TheReportNamesAMixerOnlyWhenTheOneInForceChanges) {
    // The capture has to exist before the first mixer call, because that selection is one of the
    // lines counted below.
    TDebugCapture capture;
    mAudio->SetInGameDefaultMixer();
    LookDownFrom(TVector3(-50.0f, -50.0f, 20.0f));
    // Each pass lets the update set a room mixer and then asks for the in-game mixer again. None
    // of the three passes may add a line to the report.
    for (int frame = 0; frame < 3; ++frame) {
        mAudio->Update(); // the outdoor room mixer beneath
        mAudio->SetInGameDefaultMixer();
    }
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("InGameDefault"));
    mAudio->SetInGameMenuMixer();
    mAudio->SetInGameMenuMixer();
    mAudio->SetInGameDefaultMixer();
    const std::string lines = capture.Text();
    // Counts how often a text occurs by searching again from one character past each hit; a text
    // that is absent gives 0.
    auto count = [&lines](const std::string& line) {
        size_t n = 0;
        for (size_t at = lines.find(line); at != std::string::npos; at = lines.find(line, at + 1)) ++n;
        return n;
    };
    // InGameDefault is named at the first request and again after the menu, which makes 2. The
    // menu is asked for twice in a row but changes the mixer once, which makes 1.
    EXPECT_EQ(count("Sound: the \"InGameDefault\" mixer selected"), 2u) << lines;
    EXPECT_EQ(count("Sound: the \"InGameMenu\" mixer selected"), 1u) << lines;
}

TEST_F(GameAudioTest, RestoreAfterAnotherSelectionOnlyEndsTheOverride) {
    mAudio->SetLoadingMixer();
    mAudio->SetMixerOverride(ID("movie"));
    // Another selection during the override makes Shutdown the last mixer set. The restore then
    // finds that the movie's mixer is no longer in force, so it must not bring Loading back; it
    // just clears the override.
    mAudio->SetShutdownMixer();
    mAudio->RestoreMixerSnapshot(ID("movie"));
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("Shutdown"));
    EXPECT_FALSE(mAudio->IsOverrideActive());
}

// The size is 0 for 4 and below and is held at 1 for large values; 34 gives one half, as a
// straight line from 4 to 64 would. The first occupancy equals 1 - 20/400 = 0.95. The same sum for
// the second would be 1 - 8/4 = -1, so small rooms meet a lower bound, here 0.25.
TEST_F(GameAudioTest, ReverbSizeAndOccupancy) {
    EXPECT_FLOAT_EQ(TGameAudio::ReverbSize(4), 0.0f);
    EXPECT_FLOAT_EQ(TGameAudio::ReverbSize(0), 0.0f);
    EXPECT_NEAR(TGameAudio::ReverbSize(34), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(TGameAudio::ReverbSize(100), 1.0f);
    EXPECT_FLOAT_EQ(TGameAudio::RoomOccupancy(400, 10, 20), 0.95f);
    EXPECT_FLOAT_EQ(TGameAudio::RoomOccupancy(4, 1, 8), 0.25f);
}

TEST_F(GameAudioTest, OutdoorsWithoutARoomBlendsTheOutsideReverb) {
    // The position is off the grid, so there is no room below the view to supply reverbs or a
    // mixer.
    LookDownFrom(TVector3(-50.0f, -50.0f, 20.0f));
    mSound.mReverbs = {ID("Outside"), ID("GodView")};
    mAudio->SetInGameDefaultMixer();
    mAudio->Update();
    ASSERT_EQ(mSound.mBlends.size(), 1u);
    // The first two names are the ends of the blend that a room fills with its ReverbMin and
    // ReverbMax. Outdoors both ends are the same reverb, with the blend between them at 0, and
    // GodView is the third part.
    EXPECT_EQ(mSound.mBlends[0].a, ID("Outside"));
    EXPECT_EQ(mSound.mBlends[0].b, ID("Outside"));
    EXPECT_EQ(mSound.mBlends[0].c, ID("GodView"));
    EXPECT_FLOAT_EQ(mSound.mBlends[0].t1, 0.0f);
    // The update sets the outdoor mixer after InGameDefault was chosen, so it is now the last one
    // set.
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("Outside_Base"));
}

TEST_F(GameAudioTest, TheRoomUnderTheViewGivesItsReverbsAndMixer) {
    GetWorldGrid().CreateGrid(4, 4);
    // The description has to be registered before the entity is created, since number 1100 is what
    // leads CreateEntity to it. A different entity type would make the cast below give null and
    // stop the test.
    worldtest::AddDescriptionText("ObjType=Room\nObjName=Lab\n---\n---\nRoomType=Corridor\nReverbMin=Small\n"
                                  "ReverbMax=Big\nMixer=LabMix\n---\n",
                                  "01100_Lab.desc");
    auto* room = dynamic_cast<TEntRoom*>(CreateEntity(1100, TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), NewEntityID()));
    ASSERT_NE(room, nullptr);
    // The room takes rows 0 and 1 over the full width of the 4 by 4 grid. Rows 2 and 3 stay
    // without a room, which the lookup at y = 6 relies on.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) room->AddTile(GetWorldGrid().GetTile(column, row));
    mSound.mReverbs = {ID("Small"), ID("Big")};
    mAudio->SetInGameDefaultMixer();
    LookDownFrom(TVector3(2.0f, 2.0f, 20.0f)); // onto tile (1, 1)
    mAudio->Update();
    ASSERT_EQ(mSound.mBlends.size(), 1u);
    EXPECT_EQ(mSound.mBlends[0].a, ID("Small"));
    EXPECT_EQ(mSound.mBlends[0].b, ID("Big"));
    EXPECT_EQ(mSound.GetLastSetMixer(), ID("LabMix"));
    EXPECT_EQ(mAudio->GetRoomAt(TVector3(2.0f, 6.0f, 0.0f)), nullptr) << "row 3 is no room's";
    // The room goes first, while the tiles and the description it was built from still exist.
    room->Destroy();
    worldtest::ClearDescriptions();
    GetWorldGrid().Clear();
}

TEST_F(GameAudioTest, SoundPlaysAtTheRealTimeRate) {
    GetRealTimeTimer().SetRate(0.5f);
    mAudio->Update();
    EXPECT_FLOAT_EQ(mSound.mRate, 0.5f);
    // The timer is shared with other tests, so its normal rate is put back.
    GetRealTimeTimer().SetRate(1.0f);
}

TEST_F(GameAudioTest, SpeakerModesAreTheLibrarysConfigurations) {
    mSound.mSpeakerModes = {"Mono", "Stereo", "5.1 Surround"};
    EXPECT_EQ(TGameOptions::FindSpeakerMode("5.1 Surround"), 2);
    // A name that is not in the library's list gives index 1, the place of "Stereo" here.
    EXPECT_EQ(TGameOptions::FindSpeakerMode("Quad"), 1) << "an unknown name";
    TGameOptions options;
    options.SpeakerIndex = 2;
    mSound.mHasOutputDevice = true;
    mSound.mCurrentSpeakerMode = "Mono";
    // Apply works in two directions: it sends the name at index 2 to the audio, then sets the
    // index from what the device reports. The device says "Mono", so the index ends at 0 although
    // "5.1 Surround" was requested. The audio looked at is the global one, not mAudio.
    options.Apply();
    EXPECT_STREQ(GetGameAudio().GetOutputConfiguration().mSpeakerMode.GetData(), "5.1 Surround");
    EXPECT_EQ(options.SpeakerIndex, 0) << "the device's own configuration";
    // Index 7 is past a list of three names, so Apply falls back to "Stereo" instead of reading
    // beyond the list.
    options.SpeakerIndex = 7;
    options.Apply();
    EXPECT_STREQ(GetGameAudio().GetOutputConfiguration().mSpeakerMode.GetData(), "Stereo") << "beyond the list";
    mSound.mHasOutputDevice = false;
    options.SpeakerIndex = 2;
    options.SelectCurrentSpeakerMode();
    EXPECT_EQ(options.SpeakerIndex, 2) << "no device, no change";
}

// Choosing the menu mixer also starts the main-menu music. The theme is played at the first visit
// and the jukebox queued behind it by the next update; after a detour to the world map the theme
// counts as played, so the jukebox starts directly.
TEST_F(GameAudioTest, MainMenuPlaysTheThemeOnceThenTheJukebox) {
    mAudio->GetMusicDirector().SetEnabled(true);
    mAudio->SetInGameMenuMixer();
    EXPECT_EQ(Section(TMusicDirector::StateMainMenu).mCalls.back(), "Play:MainTheme");
    mAudio->Update();
    EXPECT_EQ(Section(TMusicDirector::StateMainMenu).mCalls.back(), "Queue:Jukebox");
    mAudio->SetWorldMapMixer();
    mAudio->SetInGameMenuMixer();
    EXPECT_EQ(Section(TMusicDirector::StateMainMenu).mCalls.back(), "Play:Jukebox");
}

// The library frees its streams when it closes; the music sections that
// played on them go first, so none is left to touch a freed stream at exit.
TEST_F(GameAudioTest, ThePlayersPauseAndStepPauseTheSoundButTheGamesPauseDoesNot) {
    TGameTimer& timer = GetGameTimer();
    // Opening the audio is what makes it follow the timer's pauses; after Close further down, the
    // same pauses add no calls.
    mAudio->Open();
    auto last = [&] { return mSound.mCalls.back(); };
    timer.PlayerPause();
    EXPECT_EQ(last(), "Pause");
    timer.PlayerUnpause();
    EXPECT_EQ(last(), "Resume");
    timer.GamePause();
    timer.GameUnpause();
    EXPECT_EQ(last(), "Resume") << "the game's own pause leaves the sound alone";
    // A step lets a single frame run, and the timer's update that follows ends it, which pauses
    // the sound again.
    timer.Step();
    timer.Update();
    EXPECT_EQ(last(), "Pause") << "a single step pauses again after its frame";
    timer.PlayerUnpause();
    mAudio->Close();
    // The count is taken after Close because closing itself adds calls to the list.
    const size_t calls = mSound.mCalls.size();
    timer.PlayerPause();
    timer.PlayerUnpause();
    EXPECT_EQ(mSound.mCalls.size(), calls) << "a closed audio hears no pause";
}

TEST_F(GameAudioTest, ClosingDropsTheMusicSectionsBeforeTheLibraryCloses) {
    TMusicDirector& music = mAudio->GetMusicDirector();
    music.SetEnabled(true);
    music.PlayInGame();
    TRecordingSection* playing = &Section(TMusicDirector::StateInGame);
    ASSERT_EQ(playing->mCalls.back(), "Play:Regular");
    // Close destroys this section, and a replacement could be given the same address. The serial
    // number is therefore copied now and compared later, as the pointer must not be read again.
    const int playingSerial = playing->mSerial;
    size_t made = TRecordingSection::Made().size();
    mAudio->Close();
    auto& sections = TRecordingSection::Made();
    EXPECT_TRUE(std::none_of(sections.begin(), sections.end(),
                             [playingSerial](const TRecordingSection* s) { return s->mSerial == playingSerial; }));
    // The director makes as many fresh sections as it drops, so the number alive is unchanged
    // while the old serial is gone.
    EXPECT_EQ(sections.size(), made);
    EXPECT_TRUE(Section(TMusicDirector::StateInGame).mCalls.empty());
    EXPECT_FALSE(music.IsEnabled());
    EXPECT_EQ(music.GetState(), TMusicDirector::StateNone);
    EXPECT_EQ(mSound.mCalls.back(), "Close");
    // Enabled again, the fresh sections read their files.
    music.SetEnabled(true);
    EXPECT_EQ(Section(TMusicDirector::StateInGame).mCalls.front(), "Read:ingame_background.mus");
}

TEST_F(GameAudioTest, OverWaterTheTranquilMusicWaitsForTheStingGuard) {
    TMusicDirector& music = mAudio->GetMusicDirector();
    music.SetEnabled(true);
    music.PlayInGame();
    LookDownFrom(TVector3(-50.0f, -50.0f, 15.0f)); // off the grid: over the sea
    TRecordingSection& inGame = Section(TMusicDirector::StateInGame);

    // The clock is set before the sting because the guard counts from the time the sting was
    // played. At 120 only 20 s have passed and nothing is queued; at 131 it is 31 s and the
    // tranquil music may come.
    mSound.mTime = 100.0;
    music.PlaySting(ID("Sting"));
    // Forgets the calls made by PlayInGame and the sting, so that the checks below see just what
    // Update adds.
    inGame.mCalls.clear();
    mSound.mTime = 120.0;
    music.Update();
    EXPECT_TRUE(inGame.mCalls.empty()); // 20 s after the sting
    mSound.mTime = 131.0;
    music.Update();
    EXPECT_EQ(inGame.mCalls, (std::vector<std::string>{IdCall("Queue#", "Tranquil")}));

    inGame.mCalls.clear();
    LookDownFrom(TVector3(-50.0f, -50.0f, 30.0f)); // between the thresholds: nothing
    music.Update();
    EXPECT_TRUE(inGame.mCalls.empty());
}

TEST_F(GameAudioTest, WithMusicOffNothingIsReadOrPlayed) {
    TMusicDirector& music = mAudio->GetMusicDirector();
    music.SetEnabled(false);
    music.PlayMainMenu();
    music.Update();
    // Goes through the sections of states 1 to 6, so neither a file read nor a play request may
    // have reached one of them.
    for (int s = 1; s <= 6; ++s) EXPECT_TRUE(Section(s).mCalls.empty());
}

// The game's own music sections on the sound library's mixer, whose periods
// run on a mixer thread of the test's. The in-game music fades out as the
// game goes to the main menu; its last step is held on the mixer thread,
// just after it stopped the faded stream, while the game closes its audio.
class GameAudioMixerTest : public musictest::TMusicMixerTest {
protected:
    // The sound and the choice of sections are in place before the audio is made, and the waves
    // and the music file are registered before the mixer opens. The main theme's played mark is
    // static and would otherwise carry over from earlier tests.
    void SetUp() override {
        musictest::TMusicMixerTest::SetUp();
        SetGameAudioSound(&mSound);
        SetMusicSectionMaker(nullptr); // the library's sections
        TMusicDirector::ResetMainThemePlayed();
        AddWave("calm.wav", 40);
        AddWave("tide.wav", 30);
        AddMusicFile("ingame_background.mus", InGameMusic());
        OpenMixer();
        mAudio = std::make_unique<TGameAudio>();
    }
    void TearDown() override {
        // The mixer thread must have ended before the audio goes, since it runs steps on the
        // music's streams. A thread object destroyed while still joinable would also end the
        // program.
        if (mMixer.joinable()) mMixer.join();
        mAudio.reset();
        SetGameGuiController(nullptr);
        SetGameAudioSound(nullptr);
        musictest::TMusicMixerTest::TearDown();
    }
    // Virtual so that a derived fixture can supply other music; SetUp calls it after construction,
    // when the override is in effect.
    virtual std::string InGameMusic() const {
        return "[Segment]\nName=InGame\nStartWith=Regular\n"
               "[Description]\nName=Regular\nQuantise=0\nStopMode=FADEOUT\nFadeOutTime=0\nDrySources=\"calm.wav\"\n";
    }
    // Gives the first secondary stream that is playing, or null when there is none, which callers
    // have to check.
    static TSubBandStream* PlayingMusicStream() {
        TSubBandStream* streams = SubBandManager.GetSecondaryStreams();
        for (int i = 0; i < SubBandManager.GetSecondaryStreamCount(); ++i)
            if (streams[i].IsPlaying()) return &streams[i];
        return nullptr;
    }

    // Declared before mAudio and therefore destroyed after it.
    TRecordingSound mSound;
    std::unique_ptr<TGameAudio> mAudio;
};

// The in-game music on a beat grid that its sources end off: Regular's
// 40 frames and Tranquil's 30 both end before the first boundary (76.5625
// frames), and each plays out when the music changes.
class GameAudioGridMusicTest : public GameAudioMixerTest {
protected:
    std::string InGameMusic() const override {
        // Four beats at tempo 120 last 2 s. At 44100 samples a second and 1152 samples a frame
        // that is 88200 / 1152 = 76.5625 frames, the boundary named above.
        return "[Segment]\nName=InGame\nStartWith=Regular\n"
               "[Description]\nName=Regular\nTempo=120\nQuantise=4\nStopMode=PLAYOUT\nDrySources=\"calm.wav\"\n"
               "[Description]\nName=Tranquil\nTempo=120\nQuantise=4\nStopMode=PLAYOUT\nDrySources=\"tide.wav\"\n";
    }
    // One game frame of the audio, then one mixing period; the wave the
    // music sounds in that period, 0 when it is silent.
    uint32_t Frame() {
        // The audio updates before the period is mixed, so music queued in this frame can already
        // sound in it. The level is tested as well because a stream may be playing while it gives
        // silence.
        mAudio->Update();
        Period();
        TSubBandStream* streams = SubBandManager.GetSecondaryStreams();
        for (int i = 0; i < SubBandManager.GetSecondaryStreamCount(); ++i)
            if (streams[i].IsPlaying() && streams[i].GetFrameLevel() > 0.0f) return streams[i].GetCurrentWave();
        return 0;
    }
    // Frames until the music sounds `wave`; false after `limit`.
    bool FramesUntil(uint32_t wave, int limit) {
        // Each try advances game and mixer by one frame, so the frame in which the wave is found
        // has already been used up.
        for (int i = 0; i < limit; ++i)
            if (Frame() == wave) return true;
        return false;
    }
    // Of `count` frames, those in which the music sounds `wave`.
    int FramesSounding(uint32_t wave, int count) {
        int sounding = 0;
        for (int i = 0; i < count; ++i) sounding += Frame() == wave ? 1 : 0;
        return sounding;
    }
    // Looking straight down, the up vector must lie in the plane, hence +y; z would run along the
    // line of sight.
    void LookDownFrom(const TVector3& position) {
        SetGameGuiController(&mController);
        GetGameCamera().SetView(position, TVector3(position.x, position.y, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    }

    TGameGuiController mController;
};

// The director queues the music it wants every frame. Queued again, Regular
// starts anew each time its source ends; over the sea Tranquil takes over
// where Regular's source ends, and high above it Regular takes over from
// Tranquil in turn, starting again from the step of the stream it had before.
TEST_F(GameAudioGridMusicTest, TheDirectorsQueueEveryFrameKeepsTheMusicPlaying) {
    const uint32_t calm = TResource::StrToID("calm.wav");
    const uint32_t tide = TResource::StrToID("tide.wav");
    TMusicDirector& music = mAudio->GetMusicDirector();
    music.SetEnabled(true);
    music.PlayInGame();
    ASSERT_TRUE(FramesUntil(calm, 5));
    // 120 frames are three sources of 40, so at most five frames may be lost where one ends and
    // the next starts.
    EXPECT_GE(FramesSounding(calm, 120), 115) << "three sources of Regular, one after another";

    mSound.mTime = 100.0; // long after any sting
    LookDownFrom(TVector3(-50.0f, -50.0f, 15.0f));
    // The change waits for Regular's source to play out, up to 40 frames, and 45 leaves a little
    // room. The 35 further down is the same sum for Tranquil's 30.
    ASSERT_TRUE(FramesUntil(tide, 45)) << "Tranquil at the end of Regular's source";
    EXPECT_GE(FramesSounding(tide, 90), 85);

    LookDownFrom(TVector3(-50.0f, -50.0f, 50.0f));
    ASSERT_TRUE(FramesUntil(calm, 35)) << "Regular at the end of Tranquil's source";
    EXPECT_GE(FramesSounding(calm, 120), 115);
}

// Shared by the test and the mixer thread; the flag is atomic because one thread sets it while the
// other spins on it.
struct TMixerStepHold {
    musictest::TWaitWatch* mWatch;
    std::atomic<bool> mHeld{false};
};

void HoldTheMixerStep(int, void* context) {
    auto* hold = static_cast<TMixerStepHold*>(context);
    // The exchange returns the old value, so just the first call holds the mixer and later ones
    // pass straight through.
    if (!hold->mHeld.exchange(true)) hold->mWatch->HoldMixer();
}

TEST_F(GameAudioMixerTest, ClosingTheGameWhileAMusicStepRunsWaitsForTheStep) {
    TMusicDirector& music = mAudio->GetMusicDirector();
    music.SetEnabled(true);
    music.PlayInGame();
    TSubBandStream* stream = PlayingMusicStream();
    ASSERT_NE(stream, nullptr);
    // Makes sure the in-game music has begun to sound, so that there is something to fade.
    ASSERT_TRUE(PeriodsUntil([&] { return stream->GetPlayPosition() == 1; }));
    music.PlayMainMenu(); // the in-game music starts its fade
    musictest::TWaitWatch watch;
    TMixerStepHold hold{&watch};
    // The callback is installed before the mixer thread starts, so it cannot miss the release.
    // Both objects it uses live on this stack, and the join below comes before they go.
    stream->SetCallback_Released(&HoldTheMixerStep, &hold);

    StartMixer([&] { return hold.mHeld.load(); });
    while (!hold.mHeld.load()) std::this_thread::yield();
    // The watch is armed before Close and told when Close has returned; that lets it tell whether
    // the game had to wait for the held step.
    watch.Arm(*stream);
    mAudio->Close();
    watch.GameDone();
    mMixer.join();
    EXPECT_TRUE(watch.GameWaited()) << "the sections are freed only once the step is over";
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_EQ(mSound.mCalls.back(), "Close");
}

TEST(SubtitleTrackTest, TimingLinesGiveStartAndEndEntries) {
    std::vector<std::string> lines = {"Dialogue-C-S,extra", "0.0,2.5,A", "2.5,4.0,B", "Dialogue-C-T"};
    TSubtitleTrack track;
    EXPECT_EQ(track.Read(lines, 0), 0); // a header
    EXPECT_EQ(track.Read(lines, 1), 2);
    ASSERT_EQ(track.GetEntries().size(), 4u);
    uint32_t a = TResource::StrToID("A"), b = TResource::StrToID("B");
    // Each line gives two entries: its subtitle at the start and 0 at the end. At 2.5 A's end
    // comes before B's start, so an update at that moment leaves B showing.
    float times[] = {0.0f, 2.5f, 2.5f, 4.0f};
    uint32_t subtitles[] = {a, 0, b, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(track.GetEntries()[size_t(i)].mTime, times[i]);
        EXPECT_EQ(track.GetEntries()[size_t(i)].mSubtitle, subtitles[i]);
    }
    ShowSubtitle(0);
    track.Update(1.0f, true);
    EXPECT_EQ(GetSubtitleID(), a);
    track.Update(2.5f, true);
    EXPECT_EQ(GetSubtitleID(), b);
    track.Update(4.0f, true);
    EXPECT_EQ(GetSubtitleID(), 0u);
}

TEST_F(GameAudioTest, VoiceOversFindTheirTrackAndStopTheOneBefore) {
    mAudio->BuildSubtitleTable({"0.5,1.0,Orphan", "Dialogue-X-Y", "Dialogue-C-S", "0.0,2.5,A", "2.5,4.0,B"});
    EXPECT_EQ(mAudio->GetSubtitleTrackCount(), 1u); // the first header has no block; the block before it is dropped

    // PlaySpeech returns the tag of the sound it started, used below to end it and to ask whether
    // it still plays. The sound's ID is the exclusive or of the three name IDs.
    uint32_t first = mAudio->PlaySpeech(ID("C"), ID("S"));
    ASSERT_NE(first, 0u);
    ASSERT_NE(mAudio->GetCurrentTrack(), nullptr);
    EXPECT_EQ(mSound.mPlayed.back(), ID("Dialogue") ^ ID("C") ^ ID("S"));
    mSound.mPlayTime = 1.0f;
    mAudio->Update();
    EXPECT_EQ(GetSubtitleID(), ID("A"));

    // Played a second time, after it ran to its end, it shows its
    // subtitles again from the first.
    mSound.mPlayTime = 4.5f;
    mAudio->Update();
    EXPECT_EQ(GetSubtitleID(), 0u);
    // Once the sound is ended, an update lets the audio notice it before the same line is asked
    // for again.
    mSound.End(first);
    mAudio->Update();
    first = mAudio->PlaySpeech(ID("C"), ID("S"));
    mSound.mPlayTime = 1.0f;
    mAudio->Update();
    EXPECT_EQ(GetSubtitleID(), ID("A")) << "the second time";

    // This line has no block in the table: it is played and cuts the first one, but there is no
    // current track.
    mAudio->PlaySpeech(ID("C"), ID("Other"));
    EXPECT_FALSE(mSound.IsStillPlaying(first));
    EXPECT_EQ(mAudio->GetCurrentTrack(), nullptr);
    mSound.mPlayTime = 1.5f;
    mAudio->Update();
    EXPECT_EQ(GetSubtitleID(), 0u) << "the cut line's subtitle went with it";
    mSound.End(mAudio->GetSpeechTag());
    mAudio->Update();
    EXPECT_FALSE(mAudio->IsSpeechPlaying());
    EXPECT_EQ(GetSubtitleID(), 0u);
}

} // namespace
