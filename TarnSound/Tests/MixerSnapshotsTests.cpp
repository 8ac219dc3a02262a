/*
 * Checks a mixer that takes its channel strips and named snapshots from an ini text and fades its
 * virtual channels towards a selected snapshot. A test writes such a text to a temporary file,
 * lets Init read it back through a file source, and compares the strips, the snapshots and the
 * captured debug report with what the text asked for. Fades run on a manual clock, so they move
 * only when a test sets a time and calls Update. The strip count is a static of TMixer that
 * outlives each mixer, so the fixture resets it before every test.
 */
#include <unistd.h>
#include "TarnSound/Managers/MixerSnapshots.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Tests/SoundTestClock.h"
#include "TestSupport/DebugCapture.h"

using testing::HasSubstr;

namespace {

// mixer.ini from a plain file, loaded afresh on every fetch.
class TFileMixerIniSource : public TMixerIniSource {
public:
    explicit TFileMixerIniSource(std::string path) : mPath(std::move(path)) {}
    // The caller owns the result and gives it back through Release. A file that cannot be opened
    // and one that does not load both give nullptr, so the mixer sees a single kind of failure.
    TIniFile* Fetch() override {
        TRealFile file;
        if (!file.Open(TString(mPath.c_str()), TFileObj::FlagReadable)) return nullptr;
        TIniFile* ini = new TIniFile;
        // The result is kept in a variable so that the file is closed on both paths before the
        // object is returned or deleted.
        bool loaded = static_cast<bool>(ini->LoadAscii(&file));
        file.Close();
        if (loaded) return ini;
        delete ini;
        return nullptr;
    }
    // Matches the plain new in Fetch.
    void Release(TIniFile* ini) override { delete ini; }
    TString GetPath() override { return TString(mPath.c_str()); }

    std::string mPath;
};

// Gives each test its own file, clock and mixer, already connected to each other but not yet
// initialised; Read does that.
class MixerTest : public testing::Test {
protected:
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's file.
    MixerTest() : mSource(testing::TempDir() + std::to_string(::getpid()) + "-mixer_test.ini") {
        // Static, so a count left by an earlier test in the same process would otherwise still be
        // there. Snapshots that precede [Strips] depend on starting from 0.
        TMixer::ChannelStrips = 0;
        mMixer.SetSource(&mSource);
        mMixer.GetVirtualChannels().SetClock(&mClock);
    }
    // The body runs before the members are destroyed, so the path is still valid. A test may have
    // removed the file itself, and the result is therefore ignored.
    ~MixerTest() override { std::remove(mSource.mPath.c_str()); }

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before anything reads it. Binary mode keeps the bytes as given, which the exact comparisons
    // with ReadFile need.
    void WriteFile(const std::string& text) { std::ofstream(mSource.mPath, std::ios::binary) << text; }
    std::string ReadFile() {
        std::ifstream in(mSource.mPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reads the file, keeping what it reported.
    void Read(const std::string& text) {
        WriteFile(text);
        // Set up after the file is written and gone when Read returns, so mReport holds the
        // messages of this one Init and replaces those of an earlier Read.
        TDebugCapture capture;
        mMixer.Init();
        mReport = capture.mText;
    }
    // The checked at() throws when a section gave no snapshot, so the test fails instead of
    // reading past the end.
    const TMixerSnapshot& Snapshot(size_t index) { return mMixer.GetSnapshots().at(index); }
    TVirtualChannels& Bank() { return mMixer.GetVirtualChannels(); }
    // Takes an absolute time, not a step: UpdateAt(500) followed by UpdateAt(1001) advances the
    // clock by 501 ms.
    void UpdateAt(uint32_t milliseconds) {
        mClock.mMilliseconds = milliseconds;
        Bank().Update();
    }

    // The source and the clock are declared before the mixer because it holds pointers to them:
    // members are destroyed in reverse order, so the mixer goes first.
    TFileMixerIniSource mSource;
    TManualSoundClock mClock;
    TMixer mMixer;
    std::string mReport;
};

const char kTwoStrips[] = "[Strips]\nstrip_count=2\nstrip_00_name=music\nstrip_01_name=sfx\n";
} // namespace

TEST_F(MixerTest, StripsAreConfiguredWithDefaultsAndLimits) {
    Read("[Strips]\nstrip_count=4\n"
         "strip_00_name=Music\nstrip_00_pause=TRUE\nstrip_00_attacktime=0.01\nstrip_00_releasetime=0.05\n"
         "strip_00_duckamp=0.5\nstrip_00_group=-3\n"
         "strip_01_name=none\nstrip_01_pause=true\nstrip_01_attacktime=2.0\nstrip_01_releasetime=4.5\n"
         "strip_01_duckamp=3.5\nstrip_01_group=2\n"
         "strip_03_pause=yes\n");
    EXPECT_EQ(TMixer::ChannelStrips, 4);
    // Strip 0 shows the lower limits: times of 0.01 and 0.05 rise to 0.1, a gain of 0.5 to 1 and
    // group -3 to 0. Strip 1 keeps its values, but the name "none" gives way to its index. Strip 2
    // has no keys and shows the defaults.
    const struct {
        const char* name;
        bool pauseable;
        float attack, release, gain;
        int group;
    } expected[] = {{"Music", true, 0.1f, 0.1f, 1.0f, 0},
                    {"1", true, 2.0f, 4.5f, 3.5f, 2},
                    {"2", false, 0.5f, 3.0f, 2.0f, 0},
                    {"3", false, 0.5f, 3.0f, 2.0f, 0}};
    for (int i = 0; i < 4; ++i) {
        const TEnvelopeFollower& follower = Bank().GetChannel(i).mFollower;
        EXPECT_STREQ(Bank().GetName(i), expected[i].name);
        EXPECT_EQ(Bank().IsPauseable(i), expected[i].pauseable) << i;
        EXPECT_FLOAT_EQ(follower.GetAttackTime(), expected[i].attack) << i;
        EXPECT_FLOAT_EQ(follower.GetReleaseTime(), expected[i].release) << i;
        EXPECT_FLOAT_EQ(follower.GetInputGain(), expected[i].gain) << i;
        EXPECT_EQ(Bank().GetGroup(i), expected[i].group) << i;
    }
    // The rejected word leaves strip 3 at the default, not pauseable. "TRUE" for strip 0 is
    // accepted, so case does not matter for this key.
    EXPECT_THAT(mReport, HasSubstr("at line 15: \"strip_03_pause\": \"yes\" is not \"true\" or \"false\""));
}

TEST_F(MixerTest, StripCountsAboveFortyZeroOrNegative) {
    // 64 is cut to 40, which makes 39 the highest usable strip number.
    Read("[Strips]\nstrip_count=64\nstrip_39_name=last\n");
    EXPECT_EQ(TMixer::ChannelStrips, 40);
    EXPECT_STREQ(Bank().GetName(39), "last");
    EXPECT_THAT(mReport, HasSubstr("at line 2: strip_count 64 is more than the 40 channels"));

    // Close makes the mixer uninitialised again, so the next Read starts over, while the static
    // strip count stays at 40.
    mMixer.Close();
    Read("[Strips]\nstrip_count=0\nstrip_00_name=other\n[Snap]\n");
    EXPECT_EQ(TMixer::ChannelStrips, 40); // unchanged, and so are the names
    EXPECT_STREQ(Bank().GetName(0), "0");
    // The snapshot is sized by the count still in force, 40, and not by the 0 in the file.
    EXPECT_EQ(Snapshot(0).mStripSettings.size(), 40u);
    EXPECT_THAT(mReport, HasSubstr("strip 0 is not in use (strip_count is 0)"));

    mMixer.Close();
    Read("[Strips]\nstrip_count=-2\n[Snap]\n");
    // Unlike 0, a negative count is stored as it stands, and a snapshot read under it gets no
    // strip settings.
    EXPECT_EQ(TMixer::ChannelStrips, -2);
    EXPECT_TRUE(Snapshot(0).mStripSettings.empty());
}

TEST_F(MixerTest, ASnapshotWithoutKeysTakesTheDefaults) {
    Read(std::string(kTwoStrips) + "[Quiet]\n");
    ASSERT_EQ(mMixer.GetSnapshots().size(), 1u);
    EXPECT_STREQ(Snapshot(0).mName, "Quiet");
    EXPECT_EQ(Snapshot(0).mID, TResource::StrToID("Quiet"));
    ASSERT_EQ(Snapshot(0).mStripSettings.size(), 2u);
    // The second strip is checked because no key in the file mentions it, so each value here is a
    // default.
    const TMixerStripSetting& s = Snapshot(0).mStripSettings[1];
    EXPECT_STREQ(s.mStripName, "sfx");
    EXPECT_EQ(s.mStripNameID, TResource::StrToID("sfx"));
    EXPECT_EQ(s.mLevel, 1.0f);
    EXPECT_EQ(s.mFreq, 1.0f);
    EXPECT_EQ(s.mRollOff, 1.0f);
    EXPECT_EQ(s.mHFRollOff, 1.0f);
    EXPECT_EQ(s.mFXSend, 0.0f);
    EXPECT_EQ(s.mDuck, 0.0f);
    EXPECT_EQ(s.mSpread, 0.0f);
    EXPECT_EQ(s.mFadeTime, 3.0f);
    EXPECT_FALSE(s.mMute || s.mSolo || s.mDuckState);
    EXPECT_EQ(s.mEffectiveLevel, 1.0f);
    // Missing keys are not an error and must not be reported.
    EXPECT_TRUE(mReport.empty()) << mReport;
}

TEST_F(MixerTest, ValuesAreClampedAndBooleansMatchExactly) {
    // Levels are held to 0 to 1 and fade times to at most 30, so 1.5 becomes 1, -2 becomes 0 and
    // 45 becomes 30. The blank before 0.5 does no harm.
    Read(std::string(kTwoStrips) +
         "[Loud]\nmusic_level=1.5\nmusic_fadetime=45\nmusic_mute=TRUE\nMUSIC_FREQ=0.25\nmusic_rolloff=-2\n"
         "music_fxsend= 0.5\nsfx_level=abc\nsfx_spread=nan\nsfx_duck=inf\nsfx_duckstate=true\n");
    const TMixerStripSetting& music = Snapshot(0).mStripSettings[0];
    const TMixerStripSetting& sfx = Snapshot(0).mStripSettings[1];
    EXPECT_EQ(music.mLevel, 1.0f);
    EXPECT_EQ(music.mFadeTime, 30.0f);
    // Snapshot booleans are stricter than strip_00_pause: "TRUE" is reported and the strip stays
    // unmuted.
    EXPECT_FALSE(music.mMute);
    EXPECT_EQ(music.mFreq, 0.25f); // keys ignore case
    EXPECT_EQ(music.mRollOff, 0.0f);
    EXPECT_EQ(music.mFXSend, 0.5f);
    // Text that is no number counts as 0, not as the default level of 1. "nan" is treated the same
    // way, while "inf" passes as a number and is clamped to 1.
    EXPECT_EQ(sfx.mLevel, 0.0f);
    EXPECT_EQ(sfx.mSpread, 0.0f);
    EXPECT_EQ(sfx.mDuck, 1.0f);
    EXPECT_TRUE(sfx.mDuckState);
    EXPECT_THAT(mReport, HasSubstr("at line 8: \"music_mute\": \"TRUE\" is not \"true\" or \"false\""));
    EXPECT_THAT(mReport, HasSubstr("at line 12: \"sfx_level\": \"abc\" is not a number; read as 0"));
    EXPECT_THAT(mReport, HasSubstr("at line 13: \"sfx_spread\": \"nan\" is not a number"));
}

TEST_F(MixerTest, OnlyTheLastSoloedStripIsHeard) {
    std::string strips = "[Strips]\nstrip_count=6\n";
    // Strips without a name go by their index, hence keys such as 2_solo.
    Read(strips + "[Solo]\n2_solo=true\n5_solo=true\n3_level=0.5\n"
                  "[MutedSolo]\n1_solo=true\n1_mute=true\n4_mute=true\n");
    const TMixerSnapshot& solo = Snapshot(0);
    for (int i = 0; i < 6; ++i) {
        const TMixerStripSetting& s = solo.mStripSettings[static_cast<size_t>(i)];
        // Strip 5 takes the solo over from strip 2, whose own flag is cleared as well.
        EXPECT_EQ(s.mSolo, i == 5) << i;
        EXPECT_EQ(s.mSoloGain, i == 5 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(s.mEffectiveLevel, i == 5 ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(solo.mStripSettings[3].mLevel, 0.5f); // the level itself is kept
    // Solo gives strip 1 a gain of 1 and the others 0, but strip 1 is also muted, so nothing at
    // all is heard.
    for (const TMixerStripSetting& s : Snapshot(1).mStripSettings) EXPECT_EQ(s.mEffectiveLevel, 0.0f);
    EXPECT_EQ(Snapshot(1).mStripSettings[1].mSoloGain, 1.0f);
}

TEST_F(MixerTest, ASnapshotBeforeTheStripsUsesTheStripsOfThatMoment) {
    Read(std::string("[Early]\nmusic_level=0.5\n") + kTwoStrips + "[Late]\n");
    // No strips existed when [Early] was read, so it has no settings and "music" is unknown there.
    // Strips defined further down are not applied to it afterwards.
    EXPECT_TRUE(Snapshot(0).mStripSettings.empty());
    EXPECT_EQ(Snapshot(1).mStripSettings.size(), 2u);
    EXPECT_THAT(mReport, HasSubstr("at line 2: unknown channel name \"music\" in key \"music_level\""));
}

TEST_F(MixerTest, TwoSectionsOfOneNameKeepTheirOwnValues) {
    Read(std::string(kTwoStrips) + "[Twice]\nmusic_level=0.25\n[Twice]\nsfx_level=0.5\n");
    ASSERT_EQ(mMixer.GetSnapshots().size(), 2u);
    EXPECT_EQ(Snapshot(0).mStripSettings[0].mLevel, 0.25f);
    EXPECT_EQ(Snapshot(0).mStripSettings[1].mLevel, 1.0f);
    EXPECT_EQ(Snapshot(1).mStripSettings[0].mLevel, 1.0f);
    EXPECT_EQ(Snapshot(1).mStripSettings[1].mLevel, 0.5f);
    // Both sections have the same name and so the same ID. The final level of 0.25 shows the first
    // was chosen, as the second has music at 1.
    mMixer.SelectSnapshot(TString("Twice")); // the first one in the file
    EXPECT_EQ(Bank().GetFinalLevel(0), 0.25f);
}

TEST_F(MixerTest, BrokenLinesAndUnknownNamesAreReportedWithTheirFileLines) {
    Read(std::string(kTwoStrips) + "strip_1_name=x\nvolume=3\n\n\n[Night]\n"
                                   "this line is broken\ndrums_level=0.5\nmusic_volume=0.5\nmusic_level=0.25\n");
    std::string file = mSource.mPath;
    EXPECT_THAT(mReport, HasSubstr(file + " at line 5: unknown key \"strip_1_name\" in [Strips]"));
    EXPECT_THAT(mReport, HasSubstr(file + " at line 6: unknown key \"volume\" in [Strips]"));
    EXPECT_THAT(mReport, HasSubstr(file + " at line 10: no \"=\" in the line"));
    EXPECT_THAT(mReport, HasSubstr(file + " at line 11: unknown channel name \"drums\""));
    EXPECT_THAT(mReport, HasSubstr(file + " at line 12: unknown key \"music_volume\""));
    EXPECT_THAT(mReport, testing::Not(HasSubstr("line 13")));
    EXPECT_EQ(Snapshot(0).mStripSettings[0].mLevel, 0.25f); // the good lines still count
}

TEST_F(MixerTest, AMissingFileLeavesNoSnapshots) {
    Read(kTwoStrips);
    std::remove(mSource.mPath.c_str());
    // Fetch now returns nullptr. The old snapshots are dropped rather than kept, but the strips
    // and the initialised state are left alone.
    mMixer.ReadSnapshots();
    EXPECT_TRUE(mMixer.GetSnapshots().empty());
    EXPECT_FALSE(mMixer.SelectSnapshot(TResource::StrToID("Default")));
    EXPECT_STREQ(Bank().GetName(1), "sfx"); // the strips keep their state
    EXPECT_TRUE(mMixer.IsInitialised());
}

TEST_F(MixerTest, SelectingAppliesFadesOfEveryStrip) {
    Read(std::string(kTwoStrips) +
         "[Default]\nmusic_level=0.5\nmusic_fadetime=2\nmusic_freq=0.5\nsfx_mute=true\nsfx_fxsend=1.0\n"
         "sfx_duckstate=true\nsfx_fadetime=1\n");
    EXPECT_TRUE(mMixer.SnapshotExists(TResource::StrToID("Default")));
    // 0 stands for no selection.
    EXPECT_EQ(mMixer.GetLastSnapshot(), 0u);
    mMixer.SelectSnapshot(TString("Default"));
    EXPECT_EQ(mMixer.GetLastSnapshot(), TResource::StrToID("Default"));
    EXPECT_FLOAT_EQ(Bank().GetFade(0), 2.0f);
    EXPECT_TRUE(Bank().GetChannel(1).mDuckState);
    // The final level is the target of the fade and is set on selection, before any Update.
    EXPECT_EQ(Bank().GetFinalLevel(1), 0.0f); // muted: the effective level
    UpdateAt(1000);
    // Halfway through the 2 second fade from 0 to 0.5. Strip 1 has a fade time of 1 second and has
    // already reached its full send.
    EXPECT_NEAR(Bank().GetLevel(0), 0.25f, 1e-6);
    EXPECT_NEAR(Bank().GetFc(0), 0.25f, 1e-6);
    EXPECT_NEAR(Bank().GetFXSend(1), 1.0f, 1e-6);
    // One millisecond past the longest fade, so every strip has arrived.
    UpdateAt(2001);
    EXPECT_FLOAT_EQ(Bank().GetLevel(0), 0.5f);
    EXPECT_TRUE(Bank().FadeComplete());
}

TEST_F(MixerTest, SelectingTheLastSnapshotAgainDoesNotRestartIt) {
    Read(std::string(kTwoStrips) + "[A]\nmusic_level=0.0\nmusic_fadetime=1\n[B]\nmusic_fadetime=1\n");
    uint32_t a = TResource::StrToID("A");
    uint32_t b = TResource::StrToID("B");
    EXPECT_TRUE(mMixer.SelectSnapshot(b));
    UpdateAt(500);
    // Selecting the current snapshot succeeds without touching the fade. A restart at 500 would
    // last until 1500, and the level would still be short of 1 at 1001.
    EXPECT_TRUE(mMixer.SelectSnapshot(b));
    mMixer.SelectSnapshot(TString("B"));
    UpdateAt(1001);
    EXPECT_FLOAT_EQ(Bank().GetLevel(0), 1.0f); // the first fade ran on undisturbed

    EXPECT_TRUE(mMixer.SelectSnapshot(a));
    // No Update comes between the two selections, so the level is still 1 when the fade to B
    // begins, and it reads 1 halfway through as well.
    mMixer.SelectSnapshot(TString("B")); // another one and back: a new fade
    UpdateAt(1501);
    EXPECT_FLOAT_EQ(Bank().GetLevel(0), 1.0f);
    EXPECT_EQ(mMixer.GetLastSnapshot(), b);

    // An unknown snapshot is refused and the last selection stays.
    EXPECT_FALSE(mMixer.SelectSnapshot(TResource::StrToID("Nowhere")));
    mMixer.SelectSnapshot(TString(""));
    mMixer.SelectSnapshot(TString("Nowhere"));
    EXPECT_EQ(mMixer.GetLastSnapshot(), b);
}

TEST_F(MixerTest, ReadingAgainKeepsTheSelectionAndCloseDropsIt) {
    Read(std::string(kTwoStrips) + "[A]\nmusic_level=0.5\nmusic_fadetime=0\n[B]\n");
    mMixer.SelectSnapshot(TString("A"));
    // The snapshots are rebuilt, but the selection is kept by ID as long as the file still has a
    // section of that name.
    mMixer.ReadSnapshots();
    EXPECT_EQ(mMixer.GetLastSnapshot(), TResource::StrToID("A"));
    EXPECT_TRUE(mMixer.SelectSnapshot(TResource::StrToID("A")));

    WriteFile(std::string(kTwoStrips) + "[B]\n");
    mMixer.ReadSnapshots();
    // [A] is gone from the file, so its selection is dropped too.
    EXPECT_EQ(mMixer.GetLastSnapshot(), 0u);

    mMixer.SelectSnapshot(TString("B"));
    mMixer.Close();
    EXPECT_EQ(mMixer.GetLastSnapshot(), 0u);
    EXPECT_TRUE(mMixer.GetSnapshots().empty());
    EXPECT_FALSE(mMixer.IsInitialised());
    // Close clears the snapshots and the selection but does not rename the strips.
    EXPECT_STREQ(Bank().GetName(0), "music");
}

TEST_F(MixerTest, WritingAndReadingBackKeepsStripsAndSnapshots) {
    Read("[Strips]\nstrip_count=3\nstrip_00_name=music\nstrip_00_group=1\nstrip_00_attacktime=0.75\n"
         "strip_01_name=speech\nstrip_01_pause=false\nstrip_01_duckamp=4\nstrip_02_releasetime=6\n"
         "[Default]\nmusic_level=0.8\nspeech_duckstate=true\nmusic_duck=0.6\n2_spread=0.3\n"
         "[Paused]\nmusic_mute=true\nspeech_solo=true\nspeech_fadetime=0.5\nmusic_hfrolloff=0.2\n");
    ASSERT_TRUE(mMixer.WriteSnapshots());
    std::string written = ReadFile();
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // file begins.
    EXPECT_EQ(written.rfind("TMixer file\n[Strips]\nstrip_count=3\nstrip_00_name=music\nstrip_00_pause=true\n", 0), 0u)
        << written;

    // A second mixer with its own channel bank reads the file, so the values compared below come
    // from the text and not from memory.
    TMixer back;
    back.SetSource(&mSource);
    TDebugCapture capture;
    back.Init();
    // The title line has no "=" and stands before the first section, yet it must be read without a
    // message.
    EXPECT_TRUE(capture.mText.empty()) << capture.mText;
    TVirtualChannels& bank = back.GetVirtualChannels();
    // Static, so both mixers share this count.
    EXPECT_EQ(TMixer::ChannelStrips, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(bank.IsPauseable(i)) << i;
    EXPECT_STREQ(bank.GetName(1), "speech");
    EXPECT_STREQ(bank.GetName(2), "2");
    EXPECT_EQ(bank.GetGroup(0), 1);
    EXPECT_FLOAT_EQ(bank.GetChannel(0).mFollower.GetAttackTime(), 0.75f);
    EXPECT_FLOAT_EQ(bank.GetChannel(1).mFollower.GetInputGain(), 4.0f);
    EXPECT_FLOAT_EQ(bank.GetChannel(2).mFollower.GetReleaseTime(), 6.0f);

    ASSERT_EQ(back.GetSnapshots().size(), 2u);
    for (size_t n = 0; n < 2; ++n) {
        const TMixerSnapshot& original = Snapshot(n);
        const TMixerSnapshot& copy = back.GetSnapshots()[n];
        EXPECT_STREQ(copy.mName, original.mName);
        ASSERT_EQ(copy.mStripSettings.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const TMixerStripSetting& a = original.mStripSettings[i];
            const TMixerStripSetting& c = copy.mStripSettings[i];
            // The values went through decimal text, so they are compared with a small tolerance.
            EXPECT_FLOAT_EQ(c.mLevel, a.mLevel);
            EXPECT_FLOAT_EQ(c.mHFRollOff, a.mHFRollOff);
            EXPECT_FLOAT_EQ(c.mDuck, a.mDuck);
            EXPECT_FLOAT_EQ(c.mSpread, a.mSpread);
            EXPECT_FLOAT_EQ(c.mFadeTime, a.mFadeTime);
            EXPECT_EQ(c.mMute, a.mMute);
            EXPECT_EQ(c.mSolo, a.mSolo);
            EXPECT_EQ(c.mDuckState, a.mDuckState);
            // Worked out again from level, mute and solo. In [Paused] only speech is heard, at 1;
            // music and strip 2 come to 0.
            EXPECT_FLOAT_EQ(c.mEffectiveLevel, a.mEffectiveLevel);
        }
    }
}

TEST_F(MixerTest, AFailedWriteLeavesTheOldFile) {
    Read(std::string(kTwoStrips) + "[Default]\n");
    std::string before = ReadFile();
    // Strip names form the first part of snapshot keys, as in music_level, and a line break would
    // split such a key over two lines.
    Bank().SetName(0, "bad\nname"); // cannot be written as a key
    EXPECT_FALSE(mMixer.WriteSnapshots());
    // The refusal must come before the file is changed, so the old text is compared byte for byte.
    EXPECT_EQ(ReadFile(), before);

    TMixer nowhere;
    TFileMixerIniSource noPath("");
    nowhere.SetSource(&noPath);
    EXPECT_FALSE(nowhere.WriteSnapshots());
}
