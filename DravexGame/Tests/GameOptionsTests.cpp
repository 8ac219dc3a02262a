/*
 * Checks how game options are read from text, applied to the sound, locale and display, saved to
 * "Current.opt" and loaded back, and how facts about the machine select default option lines.
 * Options travel as text of Key=Value lines: SelectHardwareDefaults picks such lines,
 * ReadOptionsText turns them into fields, and Apply acts on the fields and saves them. The options
 * directory, the game configuration, the screen and the resource manager are global, so the
 * fixtures and tests that set them also put them back. A configuration has to be set before the
 * TGameOptions that should see it is made.
 */
#include "DravexGame/System/GameOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/HardwareDefaults.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TestSupport/ScratchDir.h"

namespace {

// Each test gets a fresh scratch directory as the options directory, so a "Current.opt" saved by
// one test cannot be loaded by the next.
class GameOptionsTest : public GameAudioTestBase {
protected:
    void SetUp() override {
        GameAudioTestBase::SetUp();
        TGameOptions::SetDirectory(mDir.Path());
    }
    // Undoes SetUp in reverse order. The configuration is released even after tests that never set
    // one, so the release has to accept that case.
    void TearDown() override {
        TGameOptions::SetDirectory("");
        ReleaseGameConfig();
        GameAudioTestBase::TearDown();
    }
    // Installs a new configuration as the global one. The returned reference is good only until
    // ReleaseGameConfig, which TearDown calls at the latest.
    TGameConfig& Config() {
        TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
        SetGameConfig(config);
        return *config;
    }
    TScratchDir mDir;
};

TEST_F(GameOptionsTest, ReadingStopsAtAnUnknownLineAndCapsTheTextureDetail) {
    TGameOptions options;
    // The cap works although it comes after the value it limits: TextureDetail is read as 4, then
    // MaxTextureDetail=2 brings it down to 2. "NotAKey" ends the reading, so MusicVolume=5 is not
    // taken.
    options.ReadOptionsText("TextureDetail=4\nReflections=1\nFullscreen=true\nMaxTextureDetail=2\n"
                            "ShadowDetail=high\nOverallDetail=Medium\nSfxBitDepth=24\nNotAKey=1\nMusicVolume=5\n");
    EXPECT_EQ(options.TextureDetail, 2);
    EXPECT_EQ(options.ShadowDetail, TGameOptions::DetailLow); // names are case-sensitive
    EXPECT_EQ(options.OverallDetail, TGameOptions::DetailMedium);
    EXPECT_TRUE(options.Wants24Bit);
    EXPECT_EQ(options.MusicVolume, 75); // after the unknown line
}

TEST_F(GameOptionsTest, ALocaleChangeAsksForARestartEvenWithNewShadows) {
    TGameConfig& config = Config();
    TLocaleEntry french;
    french.Code = "fr";
    config.AvailableLocales.push_back(french);
    TGameOptions options;
    options.LocaleIndex = 1;
    options.ShadowDetail = TGameOptions::DetailHigh;
    // Both the locale and the shadow detail differ here, and the restart is the result that has to
    // win. Apply also takes over the code of the chosen locale, so the second call finds nothing
    // left to change.
    EXPECT_EQ(options.Apply(), TGameOptions::ApplyRestart);
    EXPECT_EQ(options.Locale, "fr");
    EXPECT_EQ(options.Apply(), TGameOptions::ApplyDone);
}

TEST_F(GameOptionsTest, ApplyPassesSoundAndSavesWhatLoadsBack) {
    TGameOptions options;
    // No screen is opened in this test, so the display is marked as known by hand.
    options.DisplayKnown = true;
    options.SoundQuality = 3;
    options.WantsQuality3 = true;
    options.SpeakerMode = "5.1";
    options.MusicVolume = 50;
    options.Apply();
    EXPECT_EQ(mSound.mOptions.mSampleRate, 96000);
    // The sound system gets its own name for the speaker mode, while the options keep and save
    // "5.1", as the reload below shows.
    EXPECT_STREQ(mSound.mOptions.mSpeakerMode.GetData(), "5.0 Surround");

    TGameOptions loaded;
    ASSERT_EQ(loaded.Load("Current.opt"), 0u);
    EXPECT_EQ(loaded.MusicVolume, 50);
    EXPECT_EQ(loaded.SpeakerMode, "5.1");
    EXPECT_EQ(loaded.SoundQuality, 3);
    EXPECT_EQ(TGameOptions().Load("Missing.opt"), TGameOptions::kLoadFailed);
}

// The headless adapter offers 800x600, 1152x864, 1280x720, 1280x1024 and
// 1920x1440, all of 32 bits.
TEST_F(GameOptionsTest, TheDisplayIsReadOnceAndChangedOnlyWhenItDiffers) {
    TScreen::Open3D(nullptr, 0, false); // a window
    // The mode is an index into the adapter's list, so 1152 gives 1. Width 1280 is offered only as
    // 1280x720 and 1280x1024, neither of them 4:3, and gets 0 just like 1024, which is not offered
    // at all.
    const struct {
        int mWidth;
        int mMode;
    } widths[] = {{1152, 1}, {1280, 0}, {1024, 0}};
    TGameOptions options;
    for (const auto& w : widths) EXPECT_EQ(options.FindDisplayMode(w.mWidth), w.mMode) << w.mWidth;
    options.ScreenWidth = 1152;
    {
        // The pending request belongs to the application, so each block makes a new one and starts
        // without a request. The options live on through both blocks and carry the known display
        // state along.
        TGameApplication application;
        options.Apply();
        EXPECT_TRUE(options.DisplayKnown);
        EXPECT_EQ(options.CurrentDisplayMode, 0) << "a window is the 800 x 32 mode";
        EXPECT_FALSE(options.CurrentFullscreen);
        EXPECT_EQ(options.DisplayMode, 1);
        // The wanted mode 1 differs from the current mode 0, but in a window that alone asks for
        // no change.
        EXPECT_EQ(application.GetPendingDisplayMode(), nullptr) << "windowed as wanted: no change";

        options.Fullscreen = true;
        options.Apply();
        const TDisplayModeRequest* request = application.GetPendingDisplayMode();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->Width, 1152);
        EXPECT_EQ(request->Height, 864);
        EXPECT_TRUE(request->Fullscreen);
        // Apply has already saved the wanted display while the request is still pending. The file
        // holds the width, not the mode index.
        std::ifstream file(mDir.Path() + "/Current.opt");
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_NE(text.str().find("Fullscreen=true\nVSync=false\nScreenWidth=1152\nBitDepth=32\n"), std::string::npos)
            << text.str();
    }
    {
        TGameApplication application;
        // The full screen mode requested in the first block now counts as the current one, so the
        // same options ask for nothing.
        options.Apply();
        EXPECT_EQ(application.GetPendingDisplayMode(), nullptr) << "nothing differs";
        options.VSync = true;
        options.Apply();
        ASSERT_NE(application.GetPendingDisplayMode(), nullptr) << "a vertical sync change in full screen";
        EXPECT_TRUE(application.GetPendingDisplayMode()->Flag);
    }
    TScreen::Close3D();
}

// "Start Fullscreen" is where the wanted display starts.
TEST_F(GameOptionsTest, TheWantedFullScreenStartsFromTheConfiguration) {
    for (bool start : {false, true}) {
        // The constructor copies the setting, so the configuration must be in place before the
        // temporary options are made.
        Config().m_bStartFullscreen = start;
        EXPECT_EQ(TGameOptions().Fullscreen, start);
        ReleaseGameConfig();
    }
}

// The memory limit is strict: 255 MB is less than 256, exactly 256 MB is not. Device takes a
// vendor and a range of device numbers in hex, so 0x28 lies within 20 to 2F and 0x30 is just past
// it. Case does not matter, and an unknown condition does not hold.
TEST(HardwareDefaultsTest, ConditionsOnMemoryAndDevice) {
    THardwareFacts facts;
    facts.mPhysicalMemory = 255ull << 20;
    facts.mVendorID = 0x1234;
    facts.mDeviceID = 0x28;
    EXPECT_TRUE(HardwareConditionHolds("SystemRAMLessThan 256", facts));
    EXPECT_TRUE(HardwareConditionHolds("Device 1234 20 2F", facts));
    EXPECT_TRUE(HardwareConditionHolds("device 1234 20 2f", facts));
    EXPECT_FALSE(HardwareConditionHolds("Mystery 1", facts));
    facts.mPhysicalMemory = 256ull << 20;
    facts.mDeviceID = 0x30;
    EXPECT_FALSE(HardwareConditionHolds("SystemRAMLessThan 256", facts));
    EXPECT_FALSE(HardwareConditionHolds("Device 1234 20 2F", facts));
}

TEST(HardwareDefaultsTest, ShowDeviceInfoPrintsTheAdaptersIdentifiersInHex) {
    consoletest::TConsoleTyping console;
    const THardwareFacts facts = GetHardwareFacts(GetGameOptions().Adapter);
    // Two identifiers of at most eight hex digits make 40 characters with the labels, which fits
    // the buffer.
    char expected[64];
    std::snprintf(expected, sizeof expected, "VendorID: %X    DeviceID: %X", facts.mVendorID, facts.mDeviceID);
    EXPECT_EQ(console.TypeOne("ShowDeviceInfo"), expected);
}

TEST(HardwareDefaultsTest, TrueBlocksAreCopiedInFileOrder) {
    THardwareFacts facts;
    facts.mPhysicalMemory = 128ull << 20;
    // Lines outside a block are dropped, indentation is stripped, and the last block ends with the
    // text instead of an <END>. Both ShadowDetail lines are kept, not merged, so their order still
    // counts for whoever reads the result.
    std::string text = "ignored\nIF Default\nShadowDetail=High\n<end>\nif SystemRAMLessThan 256\n"
                       "  ShadowDetail=Low\n<END>\nif Unknown\nGamma=1\n<END>\nif Default\nGamma=140\n";
    EXPECT_EQ(SelectHardwareDefaults(text, facts), "ShadowDetail=High\nShadowDetail=Low\nGamma=140\n");
}

// The sample's resource trees mounted as the game mounts its source tree:
// files are found through the sample's own path rules.
class SampleOptionsTest : public GameOptionsTest {
protected:
    typedef TResourceManager_I::TName TName;
    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        // Skipping leaves SetUp before the base fixture is set up. TearDown still runs after a
        // skip, and mMounted being false is what keeps it from undoing work that was not done.
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        GameOptionsTest::SetUp();
        mData = std::filesystem::path(source) / "data";
        // Options are loaded from the scratch directory, so the sample's file is copied there and
        // the "Current.opt" saved later stays out of the sample tree.
        std::filesystem::copy(mData / "dynamicresources/config/High.opt", mDir.Path() + "/High.opt");
        mManager.Initialise();
        mManager.RegisterFactory(&TIniFile::mFactory);
        mManager.SetUseSourceResources(true);
        mManager.AddBank(0, TName((mData / "Resource").c_str()),
                         TName((mData / "dynamicresources/config/resource.rre").c_str()), true, TName());
        mMounted = true;
    }
    void TearDown() override {
        if (!mMounted) return;
        // The manager shuts down before the factory is unregistered, the reverse of SetUp.
        mManager.Shutdown();
        mManager.UnregisterFactory(&TIniFile::mFactory);
        GameOptionsTest::TearDown();
    }
    std::filesystem::path mData;
    bool mMounted = false;
    // The downcast relies on the global manager being a TResourceManager, since mounting uses that
    // class directly.
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

// The configuration files the game opens by name are found in the sample's
// trees; a first run (no "Current.opt") refines "High.opt" with the blocks of
// "defaultconfig.ini" that hold: the headless renderer reports no video
// memory, so the small-video-memory block lowers the texture detail.
TEST_F(SampleOptionsTest, AFirstRunReadsTheHardwareDefaultsOfTheSample) {
    for (const char* name : {"defaultconfig.ini", "EventSounds.ini", "ambientsounds.ini"}) {
        TResourceManager_I::TName path;
        TResourceStorage_I* storage = nullptr;
        mManager.GetResourceFile(path, TName(name), &storage);
        EXPECT_NE(storage, nullptr) << name << " is not found through the sample's path rules";
    }
    TGameOptions options;
    ASSERT_EQ(options.Load("High.opt"), 0u);
    // The starting value has to be 4, or the 2 found below would not prove that a block lowered
    // it.
    ASSERT_EQ(options.TextureDetail, 4);
    // With this flag set, InitialiseDisplay applies the matching blocks, clears the flag and saves
    // the result as "Current.opt".
    options.DefaultsPending = true;
    options.InitialiseDisplay();
    EXPECT_EQ(options.TextureDetail, 2);
    EXPECT_FALSE(options.DefaultsPending);
    TGameOptions saved;
    ASSERT_EQ(saved.Load("Current.opt"), 0u);
    EXPECT_EQ(saved.TextureDetail, 2);

    // On a machine no block narrows, the sample's defaults pick medium
    // particle detail and so the default particle limits.
    std::ifstream in(mData / "Resource/defaultconfig.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    THardwareFacts fast;
    fast.mProcessorMHz = 2000.0f;
    fast.mPhysicalMemory = 1024ull << 20;
    fast.mVideoMemory = 256ull << 20;
    // Fresh options, so that nothing loaded from "High.opt" shows through in the particle detail.
    TGameOptions chosen;
    chosen.ReadOptionsText(SelectHardwareDefaults(text.str(), fast));
    EXPECT_EQ(chosen.ParticleDetail, TGameOptions::DetailMedium);
    EXPECT_STREQ(chosen.GetParticleLimitsFile(), "Default.psl");
}

} // namespace
