/*
 * Drives the global SfxManager through opening, polling, reconfiguring and closing over small data
 * files written for each test. Serve writes the files and mounts them in the resource manager,
 * Init opens the sound manager and keeps the messages of that opening in mReport, and the tests
 * then check state and report together. The managers, the CPU features and the thread affinity are
 * process-wide, so SetUp and TearDown bring them back to a known state around each test. Two tests
 * skip Init and call ReadConfiguration or ReadBanks directly, each case with a bank of its own.
 */
#include "TarnSound/Managers/SfxManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/Managers/SfxPropsBank.h"
#include "TarnSound/SubBand/BitStreamCache.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TestSupport/DebugCapture.h"

using testing::HasSubstr;
using testing::Not;

namespace {

uint32_t ID(const char* name) { return TResource::StrToID(name); }

// One record of a version 15 bank, playing "a.sbw".
std::string Record(const std::string& cls, const std::string& sub, const std::string& cat, const char* volume) {
    // The bank loader goes by the order of the entries, so this order must stay as it is. Length
    // and PeakGain hold usable values, which keeps them from being filled in from "a.sbw", an
    // empty file in these tests.
    std::string text = "Class=" + cls + "\nSubclass=" + sub + "\nCategory=" + cat + "\nVolume=" + volume +
                       "\nVChannel=Effects\nBanks=1\nBankMode=0\nModeWeight=1.0\n"
                       "Layers=1\nLayerMode=0\nLayerWeight=1.0\nPath=a.sbw\n";
    for (const char* entry : {"IsLooped=0", "IsGUI=0", "IsJuggled=0", "MinRadius=1", "MaxRadius=10", "FalloffMode=0",
                              "Falloff=1", "Length=1", "PanScale=1", "Instances=4", "PeakGain=100", "ASR=0",
                              "FXSendLevel=0", "HFRollOff=1", "EQLevels=0", "VolumeVariance=0", "BreakPoint=0"})
        text += std::string(entry) + "\n";
    return text;
}
std::string Bank(const std::vector<std::string>& records) {
    // The count comes from the list itself, so header and records agree. The blank line before
    // each record holds no "=" and is skipped by the loader.
    std::string text = "Sound effect properties\nVersion=15\nCount=" + std::to_string(records.size()) + "\n";
    for (const std::string& record : records) text += "\n" + record;
    return text;
}

const char* const kEngineSection = "[GenericX86]\n";
// The order matters: trash.spb is listed last, so its records win over those of the same name in
// effects.spb.
const char* const kTwoBanks = "[banks]\ncount=2\nbank00=effects.spb\nbank01=trash.spb\n";

// Guards gRefreshes, which the sound thread raises while the test thread waits for it.
std::mutex gRefreshMutex;
std::condition_variable gRefreshed;
int gRefreshes = 0;
void CountRefresh() {
    std::lock_guard<std::mutex> lock(gRefreshMutex);
    ++gRefreshes;
    gRefreshed.notify_all();
}

// The library's manager over a scratch data tree served by the resource
// manager, on the null output device.
class SfxManagerTest : public testing::Test {
protected:
    // Each rule maps a file pattern to a resource tag and type, so "src/effects.spb" is found
    // under the tag "effects.spb". A type named here needs its factory in Factories().
    void SetUp() override {
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*.cfg>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                    "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                    "PATHRULE \"./<*.spb>\" Tag=\"$1\" Type=\"TSfxPropsBank\"\n"
                                    "PATHRULE \"./<*.sbw>\" Tag=\"$1\" Type=\"TSubBandResource\"\n");
        mManager.Initialise();
        for (TResourceFactory* factory : Factories()) mManager.RegisterFactory(factory);
        mManager.SetUseSourceResources(true);
        mManager.SetStoreAutocompiledResources(false);
        // TearDown writes these two back, so whatever a test run does to them does not reach the
        // next test.
        mSavedFeatures = TCPU::Features;
        mSavedAffinity = Win32GetThreadAffinity();
        mOutput.mOutputEnabled = false;
        // The counter is a global. A count left by an earlier test would satisfy the wait for the
        // callback at once.
        gRefreshes = 0;
    }
    // The order matters. The sound manager closes while the resource manager still runs, and
    // SetPoolSize is ignored on an open manager, so it has to follow Close. The factories are
    // unregistered only after the shutdown.
    void TearDown() override {
        SfxManager.Close();
        SfxManager.SetPoolSize(0);
        SubBandManager.EnableOutput(true);
        mManager.Shutdown();
        for (TResourceFactory* factory : Factories()) mManager.UnregisterFactory(factory);
        TCPU::Features = mSavedFeatures;
        Win32SetThreadAffinity(mSavedAffinity, nullptr);
    }
    // One list serves both SetUp and TearDown, so the factories registered and unregistered cannot
    // drift apart.
    static std::vector<TResourceFactory*> Factories() {
        return {&TIniFile::mFactory, &TSfxPropsBank::mFactory, &TSubBandResource::mFactory};
    }

    // Writes the data files (an empty text leaves a file out) and mounts them.
    void Serve(const std::string& audio, const std::string& bankNames, const std::string& effects = "",
               const std::string& trash = "") {
        // The wave is written for every test because the records made by Record name it. The mount
        // comes last, when the whole tree is on disk. A failed ASSERT here ends only this helper,
        // and the calling test runs on.
        mDir.WriteFile("src/a.sbw", "");
        if (!audio.empty()) mDir.WriteFile("src/audio.cfg", audio);
        if (!bankNames.empty()) mDir.WriteFile("src/spb_banknames.ini", bankNames);
        if (!effects.empty()) mDir.WriteFile("src/effects.spb", effects);
        if (!trash.empty()) mDir.WriteFile("src/trash.spb", trash);
        ASSERT_NE(mManager.AddBank(0, TString((mDir / "src").c_str()), TString((mDir / "rules.rre").c_str()), true,
                                   TString()),
                  nullptr);
    }
    // Serves three records under two names: "Weapon-Sword-Hit" stands in both banks, with volume
    // 0.5 in the first and 0.75 in the second, so a lookup shows by its volume which bank it came
    // from.
    void ServeStandard(const std::string& audioSection) {
        Serve(std::string(kEngineSection) + "[Audio]\n" + audioSection, kTwoBanks,
              Bank({Record("Weapon", "Sword", "Hit", "0.5"), Record("Door", "Open", "Creak", "0.25")}),
              Bank({Record("Weapon", "Sword", "Hit", "0.75")}));
    }
    // The capture lives only as long as this call, so mReport holds the messages of the opening
    // and none from later polls or the close.
    void Init() {
        TDebugCapture capture;
        SfxManager.Init(mOutput);
        mReport = capture.mText;
    }
    static TWaveLocator* CurrentLocator() {
        // The locator is read through its setter, which hands back the previous one. It is null
        // for a moment between the two calls, so this is for times when nothing else needs a wave.
        TWaveLocator* locator = TBitStreamCache::SetWaveLocator(nullptr);
        TBitStreamCache::SetWaveLocator(locator);
        return locator;
    }

    TScratchDir mDir;
    TResourceManager_I& mManager = GetResourceManager();
    TSfxManagerOutputConfiguration mOutput;
    std::string mReport;
    uint32_t mSavedFeatures = 0;
    DWORD_PTR mSavedAffinity = 0;
};

TEST_F(SfxManagerTest, OpensWithBanksPollsAndCloses) {
    ServeStandard("PlayPoolSize=5\nMasterVolume=3\nDetail=0\nMinimumPlayableLevel=0.0001\nMaxRestores=40\n");
    // Close has to put back the locator and the host that were in place before Init, so both are
    // noted here and compared at the end.
    TWaveLocator* before = CurrentLocator();
    TSfxPropsHost* hostBefore = &GetSfxPropsHost();
    Init();
    ASSERT_TRUE(SfxManager.IsInitialised()) << mReport;
    EXPECT_THAT(mReport, HasSubstr("Initialise resource lists..\n"));
    EXPECT_THAT(mReport, HasSubstr("Enumerate & Generate: "));

    // The settings of the "Audio" section, within their limits.
    EXPECT_EQ(SfxManager.GetPlayPool().GetCapacity(), 1024);
    // The requested 3 is cut to the upper limit of 2, just as the pool size of 5 was raised to
    // 1024.
    EXPECT_FLOAT_EQ(SfxManager.GetMasterVolume(), 2.0f);
    // With Detail=0 the level is 0.125, whatever small value MinimumPlayableLevel asks for.
    EXPECT_FLOAT_EQ(SfxManager.GetMinimumPlayableLevel(), 0.125f);
    // The physical channel count can differ between machines, so the expected value is worked out
    // here and not written as a number.
    EXPECT_EQ(SfxManager.GetConfig().mMaxRestores,
              std::min(TSfxManagerConfig::kMaxRestoresLimit, SfxManager.GetPhysicalChannelCount()));
    EXPECT_GT(SfxManager.GetPhysicalChannelCount(), 0);

    // The dummy record holds tag 0.
    const TSfxPlayRecord* dummy = SfxManager.GetPlayPool().GetRecord(0);
    EXPECT_TRUE(dummy->mUsed);
    EXPECT_EQ(dummy->mChannel, -2);
    // The dummy counts as used. An open manager that plays nothing therefore shows 1, and a closed
    // one shows 0.
    EXPECT_EQ(SfxManager.GetPlayPool().GetUsedCount(), 1);

    // Both banks loaded; the later one's record wins both lookups.
    EXPECT_EQ(SfxManager.GetNumSfx(), 3);
    EXPECT_EQ(SfxManager.GetLoadedBanks().size(), 2u);
    EXPECT_STREQ(SfxManager.GetDefaultBankName(), "effects.spb");
    EXPECT_EQ(SfxManager.GetTrashBankID(), ID("trash.spb"));
    // Both banks hold this name. The volume 0.75 shows that the record of trash.spb, loaded
    // second, is the one found.
    const TSfxProperties* hit = SfxManager.FindByFullNameID(ID("Weapon-Sword-Hit"));
    ASSERT_NE(hit, nullptr);
    EXPECT_FLOAT_EQ(hit->GetVolume(), 0.75f);
    // The triplet ID is the plain sum of the three name IDs. Comparing pointers proves that both
    // lookups lead to the same record, not merely to equal ones.
    EXPECT_EQ(SfxManager.FindByTripletID(ID("Weapon") + ID("Sword") + ID("Hit")), hit);
    EXPECT_NE(SfxManager.FindByFullNameID(ID("Door-Open-Creak")), nullptr);

    // The seams answer for the manager while it is open.
    EXPECT_EQ(GetSfxPropsHost().GetMinimumPlayableLevel(), 0.125f);
    const TSfxErbEntry* wave = SfxManager.FindErbResource(ID("a.sbw"));
    ASSERT_NE(wave, nullptr);
    EXPECT_THAT(std::string(*wave->mArchiveName), HasSubstr("a.sbw"));
    ASSERT_NE(CurrentLocator(), nullptr);
    // The locator answers with the address of the location inside the manager's own entry, not
    // with a copy.
    EXPECT_EQ(CurrentLocator()->FindWave(ID("a.sbw")), &wave->mLocation);
    EXPECT_EQ(CurrentLocator()->FindWave(ID("nothing.sbw")), nullptr);

    // Each poll moves the update count; the time callback runs on the sound thread.
    SfxManager.SetExternalRefreshCallback(CountRefresh);
    SfxManager.Poll();
    SfxManager.Poll();
    // Absolute numbers work here only because both counters stand at zero when Init returns.
    EXPECT_EQ(SfxManager.GetUpdateCounter(), 2);
    EXPECT_EQ(SfxManager.GetPollCount(), 2u);
    {
        // The inner block gives the mutex back before Close, so a CountRefresh call on the sound
        // thread is not left waiting for it.
        std::unique_lock<std::mutex> lock(gRefreshMutex);
        // The condition covers a callback that ran before the wait began as well as a spurious
        // wake-up. Ten seconds is only the limit for failure; the wait ends with the first
        // callback.
        EXPECT_TRUE(gRefreshed.wait_for(lock, std::chrono::seconds(10), [] { return gRefreshes > 0; }));
    }

    SfxManager.Close();
    EXPECT_FALSE(SfxManager.IsInitialised());
    EXPECT_FALSE(SubBandManager.IsOpened());
    EXPECT_EQ(SfxManager.GetNumSfx(), 0);
    EXPECT_TRUE(SfxManager.GetLoadedBanks().empty());
    // After the close, lookups by name and by wave must answer null and not lead to records that
    // are gone.
    EXPECT_EQ(SfxManager.FindByFullNameID(ID("Weapon-Sword-Hit")), nullptr);
    EXPECT_EQ(SfxManager.FindErbResource(ID("a.sbw")), nullptr);
    EXPECT_EQ(SfxManager.GetArchiveCount(), 0);
    EXPECT_EQ(SfxManager.GetPlayPool().GetUsedCount(), 0);
    EXPECT_EQ(SfxManager.GetPlayPool().GetCapacity(), 1024); // the storage stays
    EXPECT_EQ(CurrentLocator(), before);
    EXPECT_EQ(&GetSfxPropsHost(), hostBefore);
}

// The second round starts from what the first Close left behind, such as the pool storage that is
// kept. Counts that were not reset would show up as six records or two used entries.
TEST_F(SfxManagerTest, OpensAndClosesTwice) {
    ServeStandard("PlayPoolSize=1024\n");
    for (int round = 0; round < 2; ++round) {
        Init();
        ASSERT_TRUE(SfxManager.IsInitialised()) << "round " << round << ": " << mReport;
        EXPECT_EQ(SfxManager.GetNumSfx(), 3);
        EXPECT_EQ(SfxManager.GetPlayPool().GetUsedCount(), 1);
        EXPECT_EQ(SfxManager.GetPlayPool().GetRecord(0)->mChannel, -2);
        SfxManager.Poll();
        SfxManager.Close();
    }
}

TEST_F(SfxManagerTest, AudioSettingsAreClampedToTheirLimits) {
    struct TCase {
        const char* mSection;
        int mPool;
        float mVolume;
        float mMinimumLevel;
    };
    // A pool size of 0 is kept as 0, while 5 is raised to 1024 and 100000 cut to 16384. The levels
    // fit a straight blend by Detail, from 0.125 at 0 to the configured level at 1. With 0.9 held
    // to 0.5, Detail=0.5 gives 0.125 + 0.5 * 0.375 = 0.3125.
    const TCase cases[] = {
        {"PlayPoolSize=5\nMasterVolume=-1\nDetail=1\n", 1024, 0.0f, 0.0001f},
        {"PlayPoolSize=100000\nMasterVolume=1.5\nDetail=0\n", 16384, 1.5f, 0.125f},
        {"PlayPoolSize=0\nMinimumPlayableLevel=0.9\nDetail=0.5\n", 0, 1.0f, 0.3125f},
        {"", 1024, 1.0f, 0.0001f},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TScratchDir dir;
        dir.WriteFile("rules.rre", "PATHRULE \"./<*.cfg>\" Tag=\"$1\" Type=\"TIniFile\"\n");
        dir.WriteFile("src/audio.cfg", std::string("[Audio]\n") + cases[i].mSection);
        TResourceBank_I* bank =
            mManager.AddBank(0, TString((dir / "src").c_str()), TString((dir / "rules.rre").c_str()), true, TString());
        ASSERT_NE(bank, nullptr);
        SfxManager.ReadConfiguration();
        const TSfxManagerConfig& config = SfxManager.GetConfig();
        EXPECT_EQ(config.mPlayPoolSize, cases[i].mPool) << i;
        EXPECT_FLOAT_EQ(config.mMasterVolume, cases[i].mVolume) << i;
        EXPECT_NEAR(SfxManager.GetMinimumPlayableLevel(), cases[i].mMinimumLevel, 1e-7f) << i;
        // Without this the next case could still find the audio.cfg of this one. The bank also has
        // to go before its scratch folder does at the end of the loop body.
        mManager.RemoveBank(bank);
    }
}

TEST_F(SfxManagerTest, BrokenAudioLinesAreReportedWithFileAndLine) {
    ServeStandard("PlayPoolSize=lots\nDumpStats=yes\nBogus=1\nno equals sign\n\nMaxRestores=2\n");
    Init();
    ASSERT_TRUE(SfxManager.IsInitialised()) << mReport;
    EXPECT_THAT(mReport, HasSubstr("audio.cfg at line 3: \"PlayPoolSize\": \"lots\" is not a number"));
    EXPECT_THAT(mReport, HasSubstr("audio.cfg at line 4: \"DumpStats\": \"yes\" is not \"true\" or \"false\""));
    EXPECT_THAT(mReport, HasSubstr("audio.cfg at line 5: unknown key \"Bogus\""));
    EXPECT_THAT(mReport, HasSubstr("audio.cfg at line 6: no \"=\" in the line"));
    EXPECT_THAT(mReport, Not(HasSubstr("line 8")));
    // Read as the parser reads them: no pool, no statistics at close.
    EXPECT_EQ(SfxManager.GetConfig().mPlayPoolSize, 0);
    // "lots" reads as 0, which the limits let through as a pool size, and "yes" reads as false. A
    // bad value is thus reported but does not stop the manager from opening.
    EXPECT_FALSE(SfxManager.GetConfig().mDumpStats);
    EXPECT_EQ(SfxManager.GetConfig().mMaxRestores, 2);
}

TEST_F(SfxManagerTest, BankListFaultsAreReportedAndTheManagerStillOpens) {
    Serve(std::string(kEngineSection) + "[Audio]\n", "[banks]\ncount=3\nbank00=effects.spb\nbank01=missing.spb\n",
          Bank({Record("Door", "Open", "Creak", "0.25")}));
    Init();
    ASSERT_TRUE(SfxManager.IsInitialised()) << mReport;
    EXPECT_THAT(mReport,
                HasSubstr("spb_banknames.ini at line 4: the bank \"missing.spb\" of \"bank01\" could not be loaded"));
    EXPECT_THAT(mReport, HasSubstr("spb_banknames.ini at line 1: \"bank02\" is missing or empty"));
    // A failed bank keeps its name beside a null entry.
    ASSERT_EQ(SfxManager.GetBankNames().size(), 3u);
    ASSERT_EQ(SfxManager.GetLoadedBanks().size(), 3u);
    EXPECT_NE(SfxManager.GetLoadedBanks()[0], nullptr);
    EXPECT_EQ(SfxManager.GetLoadedBanks()[1], nullptr);
    EXPECT_EQ(SfxManager.GetNumSfx(), 1);
    // Goes by the list of names and not by what was loaded, so a bank that failed to load still
    // exists here.
    EXPECT_TRUE(SfxManager.VerifyBankExists(TString("missing.spb")));
    const uint32_t trash = SfxManager.GetTrashBankID();
    EXPECT_FALSE(SfxManager.SetTrashBankName(TString("other.spb"))); // not a listed bank
    EXPECT_EQ(SfxManager.GetTrashBankID(), trash);
    EXPECT_TRUE(SfxManager.SetTrashBankName(TString("effects.spb")));
    EXPECT_EQ(SfxManager.GetTrashBankID(), ID("effects.spb"));
}

TEST_F(SfxManagerTest, OnlyAFirstSectionNamedExactlyBanksIsRead) {
    // The first text differs only in letter case, the second has the right section in second
    // place. Both must be refused with the same message.
    for (const char* names :
         {"[Banks]\ncount=1\nbank00=effects.spb\n", "[other]\nx=1\n[banks]\ncount=1\nbank00=effects.spb\n"}) {
        TScratchDir dir;
        dir.WriteFile("rules.rre", "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TIniFile\"\n");
        dir.WriteFile("src/spb_banknames.ini", names);
        TResourceBank_I* bank =
            mManager.AddBank(0, TString((dir / "src").c_str()), TString((dir / "rules.rre").c_str()), true, TString());
        ASSERT_NE(bank, nullptr);
        TDebugCapture capture;
        SfxManager.ReadBanks();
        EXPECT_TRUE(SfxManager.GetBankNames().empty()) << names;
        EXPECT_THAT(capture.mText, HasSubstr("spb_banknames.ini at line 1: the first section is not [banks]"));
        mManager.RemoveBank(bank);
    }
}

TEST_F(SfxManagerTest, WithoutAudioConfigTheManagerStaysClosed) {
    Serve("", kTwoBanks);
    Init();
    EXPECT_FALSE(SfxManager.IsInitialised());
    EXPECT_THAT(mReport, HasSubstr("Error in audio.cfg: the file is missing"));
    // Readings are taken first and compared afterwards, because other tests in the same process
    // may already have moved these counters.
    const uint32_t polls = SfxManager.GetPollCount();
    const uint8_t updates = SfxManager.GetUpdateCounter();
    SfxManager.Poll(); // only counts and takes the time
    EXPECT_EQ(SfxManager.GetPollCount(), polls + 1);
    EXPECT_EQ(SfxManager.GetUpdateCounter(), updates);
    SfxManager.Close(); // nothing to close
    EXPECT_FALSE(SubBandManager.IsOpened());
}

TEST_F(SfxManagerTest, OptionsAndPoolSizeApplyOnlyInTheirState) {
    ServeStandard("PlayPoolSize=2048\n");
    TSfxManagerOutputConfiguration changed = mOutput;
    changed.mMaxBandOutput = 7;
    // Preferences are accepted while the manager is closed and are what the Init without arguments
    // opens with. The disabled output checked after it shows that they arrived.
    SfxManager.SetPreferences(mOutput);
    SfxManager.SetOptions(changed); // not initialised: ignored
    EXPECT_EQ(SfxManager.GetOutputConfiguration().mMaxBandOutput, 24);

    SfxManager.Init();
    ASSERT_TRUE(SfxManager.IsInitialised());
    EXPECT_FALSE(SfxManager.GetOutputConfiguration().mOutputEnabled);
    // The pool keeps the 2048 of audio.cfg, since its size can change only while the manager is
    // closed.
    SfxManager.SetPoolSize(4096); // initialised: ignored
    EXPECT_EQ(SfxManager.GetPlayPool().GetCapacity(), 2048);
    SfxManager.SetOptions(changed);
    EXPECT_EQ(SfxManager.GetOutputConfiguration().mMaxBandOutput, 7);
    SfxManager.Poll(); // the restart completes on the next poll
    EXPECT_TRUE(SubBandManager.IsOpened());
}

} // namespace
