// What the sound-effect manager reports about itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/DirectSoundOutputDevice.h"
#include "TarnSound/SubBand/SoundLibrary.h"

#include "TarnSound/Tests/SfxManagerTestSupport.h"
#include "TarnSound/Tests/SteppingClock.h"

namespace {
using namespace sfxtest;

// Stand-ins for the renderer's animation resources, so that the banks list
// their files.
template <int Kind>
class TAnimationStandIn;
// Kind 0 serves the event sets and Kind 1 the animations. The type names must match the Type
// entries of the path rules that a test writes, or those rules lead to no factory registered here.
template <int Kind>
struct TAnimationStandInTraits {
    typedef TAnimationStandIn<Kind> TResourceClass;
    static const char* TypeName() { return Kind == 0 ? "TAnimationEventSet" : "TAnimation"; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = 1;
    static constexpr bool AsciiVersioned = false;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};
// One factory per Kind, built on first use. Registering, unregistering and GetFactory must all see
// the same object, which the function static provides.
template <int Kind>
TResourceFactoryOf<TAnimationStandInTraits<Kind>>& StandInFactory() {
    static TResourceFactoryOf<TAnimationStandInTraits<Kind>> factory;
    return factory;
}
// Loading succeeds without reading anything, so the .ane and .gr2 files can hold plain text or
// nothing as far as these classes are concerned.
template <int Kind>
class TAnimationStandIn : public TResource {
public:
    TError LoadAscii(TFileObj*) override { return kErrOk; }
    TError LoadBinary(TFileObj*) override { return kErrOk; }
    TError SaveBinary(TFileObj*) override { return kErrOk; }
    bool IsValidVersion(uint32_t, bool) override { return true; }
    TResourceFactory* GetFactory() override { return &StandInFactory<Kind>(); }
};

class SfxDiagnosticsTest : public SfxManagerFixture {
protected:
    void SetUp() override {
        SfxManagerFixture::SetUp();
        mManager.RegisterFactory(&StandInFactory<0>());
        mManager.RegisterFactory(&StandInFactory<1>());
    }
    // The factories are function statics and outlive each test, so both registrations from SetUp
    // are taken back here.
    void TearDown() override {
        SfxManagerFixture::TearDown();
        mManager.UnregisterFactory(&StandInFactory<0>());
        mManager.UnregisterFactory(&StandInFactory<1>());
    }
};

TEST_F(SfxDiagnosticsTest, ChannelLinesLevelsAndPoolCounts) {
    Open({BankRecord("Weapon", "Sword", "Hit"), BankRecord("Amb", "Wind", "Loop", {{"IsLooped", "1"}})});
    EXPECT_EQ(SfxManager.GetTagsSize(), 1); // the dummy record
    EXPECT_EQ(SfxManager.GetPendingSoundsSize(), 0);

    char line[TSfxManager::kChannelLineSize];
    SfxManager.DumpChannel(7, line);
    EXPECT_STREQ(line, " IDLE");

    const uint32_t tag = SfxManager.Play("Weapon", "Sword", "Hit");
    TSfxPlayRecord& record = Record(tag);
    const int channel = record.mChannel;
    ASSERT_GE(channel, 0);
    // The levels and position are set by hand so that the printed text is exact. A Poll before the
    // dump would compute the level anew.
    record.mLevel = 0.5f;
    record.mPerceivedLevel = 0.25f;
    record.mPosition = TVector3(1, 2, 3);
    SfxManager.DumpChannel(channel, line);
    char expected[TSfxManager::kChannelLineSize];
    std::snprintf(expected, sizeof(expected),
                  "%.3d - Level 0.5000 - Perceived 0.2500 - Position 1.00 2.00 3.00 - <Description unavailable>",
                  channel);
    EXPECT_STREQ(line, expected);

    // -1 marks entries not yet written. With a count of 4, entries 4 to 7 must keep it, and the
    // channel in use must be below 4 for its level to appear.
    short levels[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    record.mPerceivedLevel = 1.0f;
    SfxManager.GetChannelLevels(levels, 4);
    EXPECT_EQ(levels[channel], 32767);
    EXPECT_EQ(levels[4], -1); // only count values are written
    EXPECT_EQ(SfxManager.GetTagsSize(), 2);

    // A looped sound beyond its radius waits as a virtual sound.
    SfxManager.Play(ID("Amb"), ID("Wind"), ID("Loop"), TVector3(500, 0, 0), 1.0f, 0.0f, -1, -1, -1);
    EXPECT_EQ(SfxManager.GetPendingSoundsSize(), 1);
}

TEST_F(SfxDiagnosticsTest, PerformanceReportListsTheManagersFigures) {
    Open({BankRecord("Weapon", "Sword", "Hit")});
    // Four plays over the 2 s passed below give the ::Play count of 4 and the SPS figure 4 / 2 =
    // 2.00.
    for (int i = 0; i < 4; ++i) SfxManager.Play("Weapon", "Sword", "Hit");
    // Text already in the string must survive, because the report is appended to it.
    TString report("Before");
    SfxManager.DumpPerformanceData(TTime::MakeSecondsFromInt(2), &report);
    const std::string text = report.GetData();
    // rfind with position 0 can match only at the start, so a zero result means that the text
    // begins with this string.
    EXPECT_EQ(text.rfind("BeforeTotal execution time 2.000000\r\n\nSfxManager\r\n SfxPoll_____________", 0), 0u);
    EXPECT_NE(text.find(" ::Play _____________4\r\n"), std::string::npos);
    EXPECT_NE(text.find(" SPS ________________2.00\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n Allocator Instance memory: "), std::string::npos);
    // Below a second there is no rate.
    TString shortRun;
    SfxManager.DumpPerformanceData(TTime::MakeMicroSecondsFromInt64(500000), &shortRun);
    EXPECT_NE(std::string(shortRun.GetData()).find(" SPS ________________0.00\r\n"), std::string::npos);
    SfxManager.DumpPerformanceData(TTime(), nullptr);
}

TEST_F(SfxDiagnosticsTest, ContentCheckFindsEventSetsWithoutSoundsAndAnimationsWithoutEventSets) {
    // Written before Open, so that the rules are in force when the files are listed. Each rule
    // takes the whole file name as the tag, for example walk.gr2, and sets the type by extension.
    mDir.WriteFile("rules.rre", "PATHRULE \"./<*.cfg>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                "PATHRULE \"./<*.spb>\" Tag=\"$1\" Type=\"TSfxPropsBank\"\n"
                                "PATHRULE \"./<*.sbw>\" Tag=\"$1\" Type=\"TSubBandResource\"\n"
                                "PATHRULE \"./<*.ane>\" Tag=\"$1\" Type=\"TAnimationEventSet\"\n"
                                "PATHRULE \"./<*.gr2>\" Tag=\"$1\" Type=\"TAnimation\"\n");
    // An EventSet0003 file counts as having sounds even with arbitrary text in it, whereas an
    // EventSet0004 file is judged by its events: a "Sound" entry counts and an "Effect" entry does
    // not.
    mDir.WriteFile("src/old.ane", "EventSet0003 2\nanything here\n");
    mDir.WriteFile("src/new.ane", "EventSet0004 2\n\"Footstep\" 1\n\"Sound\" Step\n");
    mDir.WriteFile("src/quiet.ane", "EventSet0004 2\n\"Footstep\" 1\n\"Effect\" Dust\n");
    // No walk.gr2.ane exists, so this animation lands in the list of animations without event
    // sets. quiet.gr2 has its own .ane file and stays out.
    mDir.WriteFile("src/walk.gr2", "");
    mDir.WriteFile("src/quiet.gr2", "");
    mDir.WriteFile("src/quiet.gr2.ane", "EventSet0004 0\n");
    Open({BankRecord("Weapon", "Sword", "Hit")});
    EXPECT_TRUE(SfxManager.DoesANEHaveSounds(TString("old.ane")));
    EXPECT_TRUE(SfxManager.DoesANEHaveSounds(TString("new.ane")));
    EXPECT_FALSE(SfxManager.DoesANEHaveSounds(TString("quiet.ane")));
    EXPECT_FALSE(SfxManager.DoesANEHaveSounds(TString("missing.ane")));

    // The getters give access to the manager's own lists, which are emptied so that only what
    // ResourceDump adds is examined.
    SfxManager.GetANEsWithoutSounds().clear();
    SfxManager.GetAnimationsWithoutANE().clear();
    SfxManager.ResourceDump();
    SfxManager.ResourceDump(); // the lists hold each name once
    const auto& silent = SfxManager.GetANEsWithoutSounds();
    EXPECT_NE(std::find(silent.begin(), silent.end(), TString("quiet.ane")), silent.end());
    EXPECT_EQ(std::find(silent.begin(), silent.end(), TString("new.ane")), silent.end());
    EXPECT_EQ(std::count(silent.begin(), silent.end(), TString("quiet.gr2.ane")), 1); // no count left to read
    const auto& bare = SfxManager.GetAnimationsWithoutANE();
    EXPECT_EQ(bare.size(), 1u);
    // The entry names the event set that is lacking, formed as the animation's tag plus .ane.
    EXPECT_EQ(bare.front(), TString("walk.gr2.ane"));
}

} // namespace

namespace {
using namespace sfxtest;

TEST_F(SfxDiagnosticsTest, EngineReportIsAppendedAtCloseWhenStatisticsAreAsked) {
    TString idle;
    SubBandManager.DumpPerformanceData(&idle);
    EXPECT_TRUE(idle.IsEmpty()); // the engine is not running

    // DumpStats makes Close send the reports to the debug output, which the hook further down
    // captures.
    Open({BankRecord("Weapon", "Sword", "Hit")}, "DumpStats=true\n");
    TString report;
    SubBandManager.DumpPerformanceData(&report);
    const std::string text = report.GetData();
    EXPECT_EQ(text.rfind("\nAudioPath\r\n PrimaryStreams:   8\r\n", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("\nSubBandManager\r\n External____________"), std::string::npos);
    // The null device keeps no times of its own.
    EXPECT_NE(text.find("  GetPosition_________0.000%\r\n  Lock________________0.000%\r\n"
                        "  Unlock______________0.000%\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(" Clipped Samples\r\n  + "), std::string::npos);
    EXPECT_NE(text.find("\nRaw Load Stats\r\n PROC  - "), std::string::npos);
    EXPECT_NE(text.find("\nAsyncFileSystem\r\n ASync - Reads      - "), std::string::npos);
    EXPECT_NE(text.find("SubBandCache #00\r\n\t"), std::string::npos);
    EXPECT_TRUE(SubBandManager.IsRunning()); // mixing goes on after the report

    std::string output;
    // The text may arrive in several pieces, so the hook joins them before anything is searched.
    // It holds a reference to output and must be removed before that string goes out of scope.
    const int hook = Win32AddDebugOutputHook([&output](const char* piece) { output += piece; });
    SfxManager.Close();
    EXPECT_NE(output.find("Total execution time"), std::string::npos);
    EXPECT_NE(output.find("\nAudioPath\r\n"), std::string::npos);
    Win32RemoveDebugOutputHook(hook);
}

// The engine on the sound card device. The processor clock stands still
// while the engine opens and the sound starts, so that the card's calls are
// timed only in the periods the test runs, one clock step each; the global
// clock, held, gives the elapsed time the report divides by.
class SfxEngineReportTest : public SfxEngineFixture {
protected:
    // The clock source is swapped before a test opens the engine, so that no call to the card is
    // timed by the real clock. The old source is kept for TearDown.
    void SetUp() override {
        SfxEngineFixture::SetUp();
        DirectSoundResetDevices();
        mPrevious = &TCPU::GetSource();
        TCPU::SetSource(&mClock);
        mOutput.mOutputEnabled = true;
    }
    // The engine is closed before the clock source is put back. mClock is a member, so it must be
    // out of use before the fixture goes away.
    void TearDown() override {
        SfxManager.Close(); // the device's thread reads the clock until then
        TCPU::SetSource(mPrevious);
        SfxEngineFixture::TearDown();
        DirectSoundResetDevices();
    }
    // Saves the running time only on the first call. A later call moves the held time but keeps
    // the saved one, so the real time is not overwritten by a held one.
    void HoldGlobalTime(TTime time) {
        if (!mTimePaused) {
            mSavedTime = GetGlobalTime().GetTime();
            GetGlobalTime().Pause();
            mTimePaused = true;
        }
        GetGlobalTime().SetTime(time);
    }

    soundtest::TSteppingClock mClock;
    TCPUSource* mPrevious = nullptr;
};

TEST_F(SfxEngineReportTest, CardCallLinesArePercentagesOfTheElapsedTime) {
    OpenWithWaves({LayeredRecord("Amb", "Wind", "Loop", {{"wind.sbw"}}, 1, 0, 0)}, {"wind.sbw"}, 8);
    auto* device = dynamic_cast<TSubBandDeviceDirectSound*>(SubBandManager.GetOutputDevice());
    ASSERT_NE(device, nullptr);
    const uint32_t tag = SfxManager.Play("Amb", "Wind", "Loop");
    ASSERT_NE(tag, 0u);
    TSubBandStream* stream = SubBandManager.GetStream(Record(tag).mChannel);
    Period();
    // A first period on the still clock starts the buffer and takes the
    // write position, whatever the device's thread did before it stopped.
    device->DirectSoundTimerCallback();
    EXPECT_EQ(device->GetTimeSpentGetCurrentPosition() + device->GetTimeSpentLock() + device->GetTimeSpentUnlock(), 0);
    const int64_t frameTime = stream->GetStatistics().mFrameTime;

    const uint64_t step = 1000000000ull;
    // One step is a fixed number of cycles, but its length in microseconds comes from a
    // conversion, so the expected times are written as multiples of this value.
    const int64_t stepMicroSeconds = CyclesToMicroSeconds(step);
    ASSERT_GT(stepMicroSeconds, 0);
    mClock.SetStep(step);
    device->DirectSoundTimerCallback(); // nothing played: a look, no lock
    for (int i = 0; i < 2; ++i) {
        // Without progress of the play position the callback would not lock, as the call before
        // the loop shows. Together there are three looks, two locks and two unlocks.
        DirectSoundAdvance(10);
        device->DirectSoundTimerCallback(); // a look, a lock and an unlock
    }
    mClock.SetStep(0);
    ASSERT_EQ(device->GetTimeSpentGetCurrentPosition(), 3 * stepMicroSeconds);
    ASSERT_EQ(device->GetTimeSpentLock(), 2 * stepMicroSeconds);
    ASSERT_EQ(device->GetTimeSpentUnlock(), 2 * stepMicroSeconds);
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_GT(stream->GetStatistics().mFrameTime, frameTime); // the sound was mixed into the card's buffer

    // An elapsed time of 8 steps turns 3, 2 and 2 steps into 3 / 8 = 37.5%, 25% and 25%.
    HoldGlobalTime(SubBandManager.GetStartTime() + TTime::MakeMicroSecondsFromInt64(8 * stepMicroSeconds));
    TString report;
    SubBandManager.DumpPerformanceData(&report);
    const std::string text = report.GetData();
    EXPECT_NE(text.find("  GetPosition_________37.500%\r\n  Lock________________25.000%\r\n"
                        "  Unlock______________25.000%\r\n"),
              std::string::npos)
        << text.substr(0, 400);
}

TEST(BitStreamCacheDumpTest, MapShowsEachSlotsStateAndDumpCutsLinesOf64) {
    TBitStreamCache cache;
    cache.SetCapacity(100, 100);
    ASSERT_TRUE(cache.Allocate());
    // The map has one character per slot: a slot without users shows a dot, one user shows 1, and
    // 20 users, too many for a digit, show a star.
    for (int i = 0; i < 20; ++i) cache.AddUser(cache.GetSlot(3));
    cache.AddUser(cache.GetSlot(1));
    char map[160];
    // Up to 132 slots are asked for, but the cache has only 100; starting at slot 98 leaves 2. The
    // return value is the number of slots written.
    EXPECT_EQ(TBitStreamCache::DumpMap(cache, map, 0, 132), 100);
    EXPECT_EQ(std::string(map, 5), ".1.*.");
    EXPECT_EQ(TBitStreamCache::DumpMap(cache, map, 98, 132), 2);
    TString text;
    TBitStreamCache::Dump(cache, &text);
    const std::string dump = text.GetData();
    const size_t first = dump.find('\n');
    EXPECT_EQ(first, 65u);                                 // a tab and 64 slots
    EXPECT_EQ(dump.find('\n', first + 1), first + 1 + 37); // a tab and 36 slots
    // No requests have been made, and the ratio prints as 0.00 instead of coming from a division
    // by zero.
    EXPECT_NE(dump.find("\tRequests: 0\t\tHits: 0\tRatio: 0.00\n"), std::string::npos);
}

} // namespace
