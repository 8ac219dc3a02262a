// Scheduled world sounds: programs and world sounds read from their files,
// commands run at their times of day through the library's manager and
// engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnSound/Managers/WorldSoundManager.h"
#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/Tests/SfxManagerTestSupport.h"

using testing::HasSubstr;

namespace {
using namespace sfxtest;

std::string Program(const std::string& category, const std::string& commands, const std::string& extra = "") {
    return "[world sound program]\nName=" + category + "\nClass=Ambient\nSubClass=Island\nCategory=" + category +
           "\nUpdateInterval=10\nActive=true\n" + extra + commands;
}

std::string Command(const std::string& start, const std::string& end, const std::string& sound,
                    const std::string& extra = "") {
    // A key's first entry counts: the extra entries go first.
    return "[world sound command]\n" + extra + "StartTime=0,0,0," + start + "\nEndTime=0,0,0," + end +
           "\nRepeatCount=0\nForcedWaitTime=10\nSoundClass=Amb\nSoundSubClass=Island\nSoundCategory=" + sound +
           "\nFadeInTime=0\nFadeOutTime=0.5\n";
}

std::string WorldSound(const std::string& category, const std::string& position, const std::string& active = "true") {
    return "[world sound]\nName=spot\nProgramClass=Ambient\nProgramSubClass=Island\nProgramCategory=" + category +
           "\nPosition=" + position + "\nActive=" + active + "\n";
}

class WorldSoundTest : public SfxEngineFixture {
protected:
    void OpenSounds(const std::string& programs, const std::string& sounds) {
        mDir.WriteFile("src/wsprograms.ini", "TWorldSoundManager Programs and Commands file\n" + programs);
        mDir.WriteFile("src/wsounds.ini", "TWorldSoundManager Sounds file\n" + sounds);
        mDir.WriteFile("src/Speakers.cfg", "[SpeakerArray]\nArrayName=Stereo\nArrayMode=2.0\nSpeakerCount=2\n"
                                           "Speaker_00_ID=FL\nSpeaker_00_Azimuth=330\n"
                                           "Speaker_01_ID=FR\nSpeaker_01_Azimuth=30\n");
        OpenWithWaves({LayeredRecord("Amb", "Island", "Birds", {{"birds.sbw"}}, 1, 0, 0),
                       LayeredRecord("Amb", "Island", "Bell", {{"bell.sbw"}}, 0, 0, 0)},
                      {"birds.sbw", "bell.sbw"}, 20);
        mWorld.LoadPrograms(TString("wsprograms.ini"), true);
        mWorld.LoadWorldSounds(TString("wsounds.ini"), true);
        mFirst = mWorld.GetLastIdentifier() - uint32_t(mWorld.GetWorldSoundCount()) + 1;
    }
    // The world sound of the load's index (0: the fixed first one).
    TWorldSound* Sound(int index) { return mWorld.FindWorldSound(mFirst + uint32_t(index)); }
    // The waves the primary streams play, and the loudest output sample of a
    // few mixing periods.
    std::pair<std::set<uint32_t>, float> Mix() {
        float peak = 0.0f;
        for (int i = 0; i < 4; ++i) {
            Period();
            const TMultiChannelFrameBuffer* out = SubBandManager.GetAnalogueOutput()->GetFrameBuffer();
            for (int o = 0; o < 2; ++o)
                for (int s = 0; s < 1152; ++s) peak = std::max(peak, std::fabs(out->GetPlane(o)[s]));
        }
        std::set<uint32_t> waves;
        for (int c = 0; c < SubBandManager.GetPhysicalChannels(); ++c)
            if (SubBandManager.GetStream(c)->IsPlaying()) waves.insert(SubBandManager.GetStream(c)->GetCurrentWave());
        return {waves, peak};
    }
    void At(int hours, int minutes = 0) {
        mWorld.SetTime(hours * 3600 + minutes * 60);
        mWorld.PollXWorldSounds(mWorld.GetWorldSoundCount(), false);
        SfxManager.Poll();
    }
    TWorldSoundCommandEntry& Entry(int index, int command) {
        TWorldSound* sound = Sound(index);
        static TWorldSoundCommandEntry none;
        EXPECT_TRUE(sound && size_t(command) < sound->mProgram.mCommands.size()) << index << " " << command;
        return sound && size_t(command) < sound->mProgram.mCommands.size() ? sound->mProgram.mCommands[size_t(command)]
                                                                           : none;
    }

    TWorldSoundManager& mWorld = SfxManager.GetWorldSounds();
    uint32_t mFirst = 0;
};

TEST_F(WorldSoundTest, ProgramOfTwoCommandsPlaysEachInItsWindow) {
    OpenSounds(Program("Day", Command("6,0,0", "9,0,0", "Birds") + Command("12,0,0", "13,0,0", "Bell")),
               WorldSound("Day", "0,0,0"));
    ASSERT_EQ(mWorld.GetPrograms().size(), 1u);
    ASSERT_EQ(mWorld.GetPrograms()[0].mCommands.size(), 2u);
    EXPECT_EQ(mWorld.GetWorldSoundCount(), 2); // the fixed first world sound and ours
    EXPECT_FLOAT_EQ(mWorld.GetPollPeriod(), 10.0f);
    EXPECT_TRUE(Mix().first.empty()); // loading visits at time 0: before both windows

    At(7);
    auto [morning, morningPeak] = Mix();
    EXPECT_EQ(morning, (std::set<uint32_t>{ID("birds.sbw")}));
    EXPECT_GT(morningPeak, 0.0f);
    const uint32_t birds = Entry(1, 0).mTag;
    EXPECT_NE(birds, 0u); // a looping sound is kept
    EXPECT_TRUE(SfxManager.IsLooping(birds));

    At(12, 30);
    // After its window the looping sound fades out and goes.
    EXPECT_EQ(Entry(1, 0).mTag, 0u);
    EXPECT_EQ(Entry(1, 0).mPlayCount, 0);
    EXPECT_EQ(Entry(1, 1).mTag, 0u); // a one-shot is not kept
    EXPECT_EQ(Entry(1, 1).mPlayCount, 1);
    auto [noon, noonPeak] = Mix();
    EXPECT_TRUE(noon.count(ID("bell.sbw")));
    EXPECT_GT(noonPeak, 0.0f);
    SetTime(100.0); // the global timer moves past the half-second fade
    SfxManager.Poll();
    EXPECT_FALSE(SfxManager.IsStillPlaying(birds));
}

TEST_F(WorldSoundTest, WindowsDaysRainAndRepeatsDecideWhenACommandPlays) {
    OpenSounds(Program("Rules",
                       Command("6,0,0", "9,0,0", "Bell", "RepeatCount=2\n") +
                           Command("6,0,0", "9,0,0", "Bell", "DaysOfTheWeek=126\n") +
                           "[world sound command]\nSoundClass=Amb\nSoundSubClass=Island\nSoundCategory=Bell\n" +
                           Command("6,0,0", "9,0,0", "Birds", "RainMin=0.6\n") + Command("6,0,0", "9,0,0", "Missing")),
               WorldSound("Rules", "0,0,0"));
    const int id = 1;
    EXPECT_EQ(Entry(id, 0).mCommand.mRepeatCount, 2);
    EXPECT_FALSE(Entry(id, 4).mCommand.IsActive()); // no such sound effect
    mWorld.SetRain(0.5f);

    // Repeat count 2 with a forced wait of 10 s: two plays at least 10 s apart.
    int plays[] = {0, 0, 0};
    for (int second = 6 * 3600; second < 6 * 3600 + 60; second += 5) {
        mWorld.SetTime(second);
        Sound(id)->mNextVisit = 0; // visit every time
        mWorld.PollXWorldSounds(mWorld.GetWorldSoundCount(), false);
        if (second == 6 * 3600 + 5) plays[0] = Entry(id, 0).mPlayCount;
    }
    EXPECT_EQ(plays[0], 1);
    EXPECT_EQ(Entry(id, 0).mPlayCount, 2);
    EXPECT_EQ(Entry(id, 1).mPlayCount, 0); // no Sunday bit: never
    EXPECT_EQ(Entry(id, 2).mPlayCount, 0); // 99:99:99 lies beyond any day
    EXPECT_EQ(Entry(id, 3).mPlayCount, 0); // rain outside its range

    // After the end time the window ends and the count starts again.
    mWorld.SetTime(10 * 3600);
    Sound(id)->mNextVisit = 0;
    mWorld.PollXWorldSounds(mWorld.GetWorldSoundCount(), false);
    EXPECT_EQ(Entry(id, 0).mPlayCount, 0);
}

TEST_F(WorldSoundTest, FilesReadPositionsOffsetsAndReportBrokenLines) {
    TDebugCapture capture;
    OpenSounds(Program("Spot", Command("6,0,0", "9,0,0", "Bell", "PositionOffset=1, 2, 3\nPositionVariance=0,0,0\n")) +
                   Program("Spot", Command("8", "9,0,0", "Bell")),
               WorldSound("Spot", "5,6,7") + WorldSound("Spot", "8", "false") + WorldSound("Spot", "undefined"));
    const TWorldSoundCommand& command = Entry(1, 0).mCommand;
    EXPECT_FLOAT_EQ(command.mPositionOffset[0], 1.0f);
    EXPECT_FLOAT_EQ(command.mPositionOffset[1], 2.0f);
    EXPECT_FLOAT_EQ(command.mPositionOffset[2], 3.0f);
    EXPECT_EQ(command.mStartTime, 6u * 3600u);
    ASSERT_EQ(mWorld.GetWorldSoundCount(), 4);
    EXPECT_FLOAT_EQ(Sound(0)->mPosition.y, -125.0f);
    EXPECT_FLOAT_EQ(Sound(1)->mPosition.z, 7.0f);
    // Numbers that are missing keep the last world sound's.
    EXPECT_FLOAT_EQ(Sound(2)->mPosition.x, 8.0f);
    EXPECT_FLOAT_EQ(Sound(2)->mPosition.y, 6.0f);
    EXPECT_FLOAT_EQ(Sound(3)->mPosition.z, 7.0f);
    EXPECT_FALSE(Sound(2)->mFlags & TWorldSound::FlagActive);

    EXPECT_THAT(capture.mText, HasSubstr("wsprograms.ini at line 29: StartTime needs 6 numbers"));
    EXPECT_THAT(capture.mText, HasSubstr("wsounds.ini at line 14: Position needs 3 numbers"));
    EXPECT_THAT(capture.mText, testing::Not(HasSubstr("line 21")));
    EXPECT_EQ(mWorld.GetCurrentWorldSoundsFile(), TString("wsprograms.ini"));
    EXPECT_EQ(*mWorld.GetCurrentWorldSoundsFilename(), TString("wsounds.ini"));

    // Loading again without clearing keeps the world sounds and adds another
    // fixed first one.
    mWorld.LoadWorldSounds(TString("wsounds.ini"), false);
    EXPECT_EQ(mWorld.GetWorldSoundCount(), 8);
    mWorld.StopSound(mFirst + 4);
    EXPECT_EQ(mWorld.GetWorldSoundCount(), 7);
    EXPECT_EQ(Sound(4), nullptr);

    EXPECT_TRUE(mWorld.SavePrograms(TString((mDir / "saved.ini").c_str())));
    EXPECT_FALSE(mWorld.SavePrograms(TString((mDir / "no/such/dir.ini").c_str())));
}

TEST_F(WorldSoundTest, PollVisitsInProportionToTheTimePassed) {
    std::string sounds;
    for (int i = 0; i < 99; ++i) sounds += WorldSound("None", "0,0,0");
    OpenSounds(Program("Day", Command("6,0,0", "9,0,0", "Bell")), sounds);
    ASSERT_EQ(mWorld.GetWorldSoundCount(), 100);
    auto visitedAt = [&](uint32_t time) {
        int count = 0;
        for (int i = 0; i < 100; ++i) count += Sound(i)->mNextVisit == time + 30; // the interval of no program
        return count;
    };
    SetTime(1.0);
    mWorld.Poll();
    // A period of 10 s: one second visits a tenth of them.
    mWorld.SetTime(1000);
    SetTime(2.0);
    mWorld.Poll();
    EXPECT_EQ(visitedAt(1000), 10);
    mWorld.SetTime(2000);
    SetTime(2.05);
    mWorld.Poll();
    EXPECT_EQ(visitedAt(2000), 1);
    mWorld.Close();
    EXPECT_EQ(mWorld.GetWorldSoundCount(), 0);
    EXPECT_EQ(Sound(0), nullptr);
    mWorld.SetWorldSoundPosition(mFirst, TVector3(1, 2, 3));
}

} // namespace
