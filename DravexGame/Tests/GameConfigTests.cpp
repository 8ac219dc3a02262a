/*
 * Checks how a configuration object fills its fields from a text file, command-line overrides and
 * built-in defaults. Most tests write a small file, load it as the global configuration and then
 * compare fields, console switches or the captured debug log. The configuration, the locale and
 * user overrides and the debug switches are shared by the whole process, so tests put them back
 * when they end. A configuration has to be installed and then read before its fields mean
 * anything, and installing another one destroys the one before.
 */
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutCommands.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/SystemInfo.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A configuration file in a scratch directory, read into the global game
// configuration; the system's locale and user are fixed.
class GameConfigTest : public testing::Test {
protected:
    void SetUp() override {
        Win32SetUserLocaleOverride("en", "GB", "English");
        Win32SetNetworkUserOverride("tester");
    }
    // The overrides and the options query are process-wide and would otherwise reach later tests.
    // The configuration goes first, while they are still in place.
    void TearDown() override {
        ReleaseGameConfig();
        TGameConfig::SetOptionsLocaleQuery(nullptr);
        Win32SetUserLocaleOverride(nullptr, nullptr, nullptr);
        Win32SetNetworkUserOverride(nullptr);
    }
    // Writes the text over any earlier concept.cfg, installs a new configuration and reads it.
    // SetGameConfig takes ownership and destroys the previous configuration, so a reference
    // returned by an earlier Load must not be used after the next one.
    TGameConfig& Load(const std::string& text, const std::string& commandLine = "") {
        mDir.WriteFile("concept.cfg", text);
        TGameConfig* config = new TGameConfig(TString((mDir / "concept.cfg").c_str()), TString(commandLine.c_str()));
        SetGameConfig(config);
        config->ReadConfig();
        return *config;
    }

    TScratchDir mDir;
};

TEST_F(GameConfigTest, MissingFileGivesEveryDefault) {
    TGameConfig* config = new TGameConfig(TString((mDir / "absent.cfg").c_str()), TString(""));
    SetGameConfig(config);
    // Reading has to succeed without a file: the defaults are filled in by the same call that
    // would parse one.
    config->ReadConfig();
    const TGameConfig& c = *config;
    EXPECT_TRUE(c.YieldEachFrame);
    EXPECT_EQ(c.FramesToRun, 0);
    EXPECT_STREQ(c.Locale, "en_UK");
    EXPECT_STREQ(c.LocaleDefault, "en_UK");
    EXPECT_TRUE(c.AvailableLocales.empty());
    EXPECT_EQ(c.NumberOfAutoSaves, 3);
    EXPECT_FALSE(c.IMusicOn);
    EXPECT_EQ(c.ERBPolicy, 2);
    EXPECT_TRUE(c.ERBIgnore.empty());
    EXPECT_TRUE(c.SoundOn);
    EXPECT_FLOAT_EQ(c.ListenerBoomAltitudeScale, 0.9f);
    EXPECT_STREQ(c.CampaignLevel, "Focus Test - 1.lay");
    EXPECT_STREQ(c.SecondLevel, "Island_Two_Objectives.lay");
    EXPECT_STREQ(c.UserLayoutPath, "..\\DynamicResources\\Layouts\\");
    EXPECT_STREQ(c.BuildDate, "Nov  5 2004");
    EXPECT_STREQ(c.Copyright, "legal");
    for (const TString& backdrop : c.Backdrops) EXPECT_STREQ(backdrop, "main_loading");
    EXPECT_EQ(c.StartupState, 0);
    EXPECT_FLOAT_EQ(c.ScrollSpeed, 30.0f);
    EXPECT_FLOAT_EQ(c.MouseSensitivity, 0.001f);
    EXPECT_FLOAT_EQ(c.HeightAccelerationPerMetre, 0.05f);
    // Both cameras are filled from the same set of defaults, though each has its own section in
    // the file.
    for (const TCameraConfig* camera : {&c.GameCamera, &c.Dialog3DCamera}) {
        EXPECT_FLOAT_EQ(camera->MinHeight, 7.0f);
        EXPECT_FLOAT_EQ(camera->MaxAngle, 3.141f);
        EXPECT_FLOAT_EQ(camera->InitialTo.y, -10.0f);
        EXPECT_FLOAT_EQ(camera->InitialTo.z, 10.0f);
    }
    EXPECT_STREQ(c.StartLevel, "Test");
    EXPECT_TRUE(c.EnableToolTips);
    EXPECT_EQ(c.ToolTipDelayMillis, 1500);
    EXPECT_FLOAT_EQ(c.MenuDialogFadeTime, 0.333333f);
    EXPECT_EQ(c.SecsBetweenLoadingHints, 5);
    EXPECT_EQ(c.CopyrightScreenDuration, 10);
    // The application state starts as no file sets it.
    EXPECT_EQ(c.State, 0);
    EXPECT_EQ(c.RequestedState, 0);
    EXPECT_FALSE(c.StatePending);
    EXPECT_EQ(c.CurrentState, nullptr);
    EXPECT_EQ(c.PendingDifficulty, 3);
    EXPECT_FALSE(c.QuitRequested);
    EXPECT_FALSE(c.GameTeardown);
    EXPECT_EQ(c.AvatarChoice, 1);
}

TEST_F(GameConfigTest, ReadsTheFileWithCommandLineOverrides) {
    // The override form is --cfg, section, key, value. ScrollSpeed and StartLevel appear both in
    // the file and on the command line, to show which source wins.
    TGameConfig& c = Load("[Debug]\nYieldEachFrame=false\nFramesToRun=40\n"
                          "[Localisation]\nLocale=fr_FR\nLocaleDefault=de_DE\n"
                          "[ERBs]\nERBPolicy=1\nERBIgnore=a.erb, b.erb,,c.erb\n"
                          "[Game Data]\nBuildDate=\nEndObjectives=Build_Lab,Win\n"
                          "[Backdrops]\nDravex2=island_two\nExit=goodbye\n"
                          "[State]\nStartupState=4\n"
                          "[Camera]\nScrollSpeed=45.5\nInvertMouse=TRUE\n"
                          "[Dialog3DCamera]\nInitialFrom=1,-2.5,3\n"
                          "[LevelSetup]\nStartLevel=Harbour.lay\n",
                          "--cfg Camera ScrollSpeed 12 --cfg LevelSetup StartLevel Other.lay");
    EXPECT_FALSE(c.YieldEachFrame);
    EXPECT_EQ(c.FramesToRun, 40);
    EXPECT_STREQ(c.Locale, "fr_FR");
    EXPECT_STREQ(c.LocaleDefault, "de_DE");
    EXPECT_EQ(c.ERBPolicy, 1);
    // Words as they stand, without the empty one.
    std::vector<std::string> ignore(c.ERBIgnore.begin(), c.ERBIgnore.end());
    // The list is split at commas only, so the space before b.erb stays part of the word, while
    // the empty word between the two commas is dropped.
    EXPECT_EQ(ignore, (std::vector<std::string>{"a.erb", " b.erb", "c.erb"}));
    EXPECT_STREQ(c.BuildDate, "Nov  5 2004") << "an empty build date takes the default";
    // Objectives are kept as resource IDs made from their names, in the order of the file.
    EXPECT_EQ(c.EndObjectives, (TLibVector<uint32_t>{TResource::StrToID("Build_Lab"), TResource::StrToID("Win")}));
    EXPECT_STREQ(c.Backdrops[TGameConfig::BackdropDravex2], "island_two");
    EXPECT_STREQ(c.Backdrops[TGameConfig::BackdropExit], "goodbye");
    // A backdrop without an entry keeps the default even when others in the section are set.
    EXPECT_STREQ(c.Backdrops[TGameConfig::BackdropLoading], "main_loading");
    EXPECT_EQ(c.StartupState, 4);
    // The startup state also becomes the current application state, so the two must agree after
    // reading.
    EXPECT_EQ(c.State, 4);
    EXPECT_FLOAT_EQ(c.ScrollSpeed, 12.0f);
    EXPECT_TRUE(c.InvertMouse);
    EXPECT_FLOAT_EQ(c.Dialog3DCamera.InitialFrom.y, -2.5f);
    // InitialFrom was given for the dialog camera only; the game camera must not pick it up.
    EXPECT_FLOAT_EQ(c.GameCamera.InitialFrom.y, 0.0f);
    EXPECT_STREQ(c.StartLevel, "Other.lay");
}

TEST_F(GameConfigTest, BadNumbersFallBackToTheirDefaultsNamingTheKey) {
    struct TCase {
        const char* section;
        const char* key;
        const char* value;
        // Returns double so that one table can hold whole-number and floating-point fields alike.
        std::function<double(const TGameConfig&)> field;
        double expected;
        const char* problem; // null: accepted without a message
    };
    // Each row is loaded as a file with a single key. The second row reads State instead of
    // StartupState, to show that a refused value does not reach the application state either.
    // ZoomSpeed has no range, so -2.5 is accepted. A value such as 1e300, too large for a float,
    // is reported as not a number. A vector with two parts keeps its whole default, so y stays at
    // -10, while spaces around the parts are allowed.
    const TCase cases[] = {
        {"State", "StartupState", "7", [](const TGameConfig& c) { return c.StartupState; }, 0, "is outside 0 to 4"},
        {"State", "StartupState", "-1", [](const TGameConfig& c) { return c.State; }, 0, "is outside 0 to 4"},
        {"State", "StartupState", "3", [](const TGameConfig& c) { return c.StartupState; }, 3, nullptr},
        {"ERBs", "ERBPolicy", "5", [](const TGameConfig& c) { return c.ERBPolicy; }, 2, "is outside 0 to 2"},
        {"ERBs", "ERBPolicy", "two", [](const TGameConfig& c) { return c.ERBPolicy; }, 2, "is not a whole number"},
        {"Saving", "NumberOfAutoSaves", "-4", [](const TGameConfig& c) { return c.NumberOfAutoSaves; }, 3,
         "is below 0"},
        {"Mouse", "ToolTipDelayMillis", "", [](const TGameConfig& c) { return c.ToolTipDelayMillis; }, 1500,
         "is not a whole number"},
        {"Camera", "ZoomSpeed", "fast", [](const TGameConfig& c) { return c.ZoomSpeed; }, 10, "is not a number"},
        {"Camera", "ZoomSpeed", "-2.5", [](const TGameConfig& c) { return c.ZoomSpeed; }, -2.5, nullptr},
        {"Camera", "RotationHardness", "1.5", [](const TGameConfig& c) { return c.RotationHardness; }, 0.8,
         "is outside 0 to 1"},
        {"Camera", "MouseScrollTopRegion", "nan", [](const TGameConfig& c) { return c.MouseScrollTopRegion; }, 0.1,
         "is not a number"},
        {"Sound", "ListenerBoomAltitudeScale", "1e300",
         [](const TGameConfig& c) { return c.ListenerBoomAltitudeScale; }, 0.9, "is not a number"},
        {"Transitions", "LoadingScreenWipeTime", "-1", [](const TGameConfig& c) { return c.LoadingScreenWipeTime; },
         0.667, "is below 0"},
        {"GameCamera", "InitialTo", "1,2", [](const TGameConfig& c) { return c.GameCamera.InitialTo.y; }, -10,
         "is not three numbers"},
        {"GameCamera", "InitialTo", " 4 , 5 ,6", [](const TGameConfig& c) { return c.GameCamera.InitialTo.y; }, 5,
         nullptr},
    };
    for (const TCase& test : cases) {
        // A new capture for each row keeps the messages of one case from satisfying the check of
        // another.
        TDebugCapture capture;
        const TGameConfig& c = Load(std::string("[") + test.section + "]\n" + test.key + "=" + test.value + "\n");
        // The tolerance covers fields stored as float: 0.8f widened to double is not exactly 0.8.
        EXPECT_NEAR(test.field(c), test.expected, 1e-5) << test.key << "=" << test.value;
        if (!test.problem) {
            EXPECT_EQ(capture.Text().find("Error in"), std::string::npos) << capture.Text();
            continue;
        }
        // The message has to quote the section, the key and the raw value, for example [State]
        // StartupState="7" is outside 0 to 4. The file name and the note about the default are
        // looked for separately, so their exact place in the text is left open.
        std::string expected =
            std::string("[") + test.section + "] " + test.key + "=\"" + test.value + "\" " + test.problem;
        EXPECT_NE(capture.Text().find(expected), std::string::npos) << capture.Text();
        EXPECT_NE(capture.Text().find("concept.cfg"), std::string::npos);
        EXPECT_NE(capture.Text().find("; the default"), std::string::npos);
    }
}

// A console command that notes the arguments it is run with.
class TNotingCommand : public TCCmd {
public:
    TNotingCommand() : TCCmd("DF_TestCommand", "") {}
    // Keeps each call in order, so a test can tell a set from a clear by the argument it received.
    void Execute(const TText& arguments) override { mArguments.push_back(arguments.GetData()); }
    std::vector<std::string> mArguments;
};

TEST_F(GameConfigTest, DebugFlagsRunConsoleEntriesAndLevelDesignWinsOverAClear) {
    // The game's own level-design switch: a second one would take its name.
    TCVar<bool>& levelDesign = DF_LevelDesign;
    // These switches are global and may have been changed by an earlier test, so each one starts
    // from false.
    levelDesign = false;
    TCVar<bool>& buildInstant = DF_BuildInstant;
    buildInstant = false;
    TCVar<bool>& buildInstantObjects = DF_BuildInstantObjects;
    buildInstantObjects = false;
    TEntSceneryDescription ordinary;
    TCVar<bool> other("DF_TestOther", "", true);
    TNotingCommand command;
    // The names cover the different outcomes: one in other letter case, one that does not exist
    // and must be passed over, one variable to clear, and a command. The command stands in both
    // lists and is therefore run twice, first with "true" from the set list and then with "false"
    // from the clear list.
    Load("[Debug]\nSetDebugFlags=df_leveldesign,DF_NoSuchFlag,DF_TestCommand\n"
         "ClearDebugFlags=DF_BuildInstant,DF_TestOther,DF_TestCommand\n");
    EXPECT_TRUE(levelDesign.Value());
    // DF_BuildInstant is in the clear list, yet ends up true because level design switches it on.
    EXPECT_TRUE(buildInstant.Value());
    EXPECT_TRUE(buildInstantObjects.Value());
    EXPECT_TRUE(ordinary.IsBuiltInstantly()) << "level design builds ordinary objects at once";
    EXPECT_FALSE(other.Value());
    EXPECT_EQ(command.mArguments, (std::vector<std::string>{"true", "false"}));

    // Level design has to be off before the second load, or it would switch DF_BuildInstant on
    // again and hide what the single flag does.
    levelDesign = false;
    buildInstant = false;
    Load("[Debug]\nSetDebugFlags=DF_BuildInstantObjects\n");
    EXPECT_FALSE(buildInstant.Value()) << "without level design nothing else is switched";
    levelDesign = false;
    buildInstant = false;
    buildInstantObjects = false;
}

TEST_F(GameConfigTest, LocaleListStopsAtTheFirstMissingEntry) {
    TDebugCapture capture;
    TGameConfig& c = Load("[Localisation]\nLocale=en_UK\n"
                          "AvailableLocale1=\"LANGUAGE_ENGLISH\" \"en_UK\"\n"
                          "AvailableLocale3=\"LANGUAGE_FRENCH\" \"fr_FR\"\n");
    // Entries are read by number from 1. Number 2 is absent, so the reading ends there and number
    // 3 is not reached, although it is well formed.
    ASSERT_EQ(c.AvailableLocales.size(), 1u);
    EXPECT_EQ(c.AvailableLocales[0].DisplayNameID, TResource::StrToID("LANGUAGE_ENGLISH"));
    EXPECT_STREQ(c.AvailableLocales[0].Code, "en_UK");

    // A malformed entry differs from an absent one: entry 1 is present but lacks its quotes, so it
    // is reported and entry 2 is still read. The configuration behind c is destroyed by this load.
    TGameConfig& broken = Load("[Localisation]\nLocale=en_UK\nAvailableLocale1=English en_UK\n"
                               "AvailableLocale2=\"LANGUAGE_GERMAN\" \"de_DE\"\n");
    ASSERT_EQ(broken.AvailableLocales.size(), 1u) << "a broken entry is skipped, the list goes on";
    EXPECT_STREQ(broken.AvailableLocales[0].Code, "de_DE");
    EXPECT_NE(capture.Text().find("AvailableLocale1=\"English en_UK\" needs two quoted texts"), std::string::npos)
        << capture.Text();
}

TEST_F(GameConfigTest, EmptyLocaleIsChosenFromOptionsSystemOrMapping) {
    // There is no Locale key here, which is what starts the search. The letter case differs on
    // purpose: FR_fr has to match the system's fr_FR, and the mapping for "french" has to match
    // the language name French.
    const std::string list = "[Localisation]\nAvailableLocale1=\"L_EN\" \"en_UK\"\n"
                             "AvailableLocale2=\"L_FR\" \"FR_fr\"\n"
                             "ISOLocaleMapping1=\"German\" \"de_DE\"\nISOLocaleMapping2=\"french\" \"fr_CA\"\n";
    struct TCase {
        const char* options;
        const char* language;
        const char* country;
        const char* englishName;
        const char* expected;
    };
    // The rows go down the order of preference. Neither it_IT nor fr_CA is in the list of
    // available locales, so a choice from the options or from a mapping does not depend on that
    // list. For fr_BE the list has no match, so the language name leads to fr_CA.
    const TCase cases[] = {
        {"it_IT", "fr", "FR", "French", "it_IT"}, // the player's options first
        {"", "fr", "FR", "French", "fr_FR"},      // the system's code when listed
        {"", "fr", "BE", "French", "fr_CA"},      // else the mapping of its language
        {"", "nl", "NL", "Dutch", "en_UK"},       // else the fallback
    };
    for (const TCase& test : cases) {
        // Static so that the query lambda can reach it without a capture, which lets it be passed
        // as a plain function.
        static std::string options;
        options = test.options;
        TGameConfig::SetOptionsLocaleQuery([] { return TString(options.c_str()); });
        Win32SetUserLocaleOverride(test.language, test.country, test.englishName);
        EXPECT_STREQ(Load(list).Locale, test.expected) << test.language << "_" << test.country;
    }
}

TEST_F(GameConfigTest, PlaceholdersExpandToUserAndHost) {
    char host[256] = {};
    // One byte is held back from the call, so the zeroed buffer stays terminated even if the host
    // name fills the rest.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // A placeholder may be shortened and written in any letter case, so {hO} means Host and {u}
    // means User. {Level} is no known name and {Username} is longer than User, so these two lose
    // their braces and stay as plain text.
    TGameConfig& c = Load("[LevelSetup]\nStartLevel={User}-{hO}-{Level}.lay\n"
                          "[Game Data]\nCampaignLevel={u}{Username}\n");
    EXPECT_EQ(std::string(c.StartLevel.GetData()), std::string("tester-") + host + "-Level.lay");
    EXPECT_STREQ(c.CampaignLevel, "testerUsername") << "only abbreviations of User and Host are names";
    EXPECT_EQ(Win32GetWinsockStartCount(), 0) << "every Winsock start is cleaned up";
}

TEST_F(GameConfigTest, PlaceholdersReachTheLibraryKeysToo) {
    TGameConfig& c = Load("[Resources]\nResource path=/games/{user}/Resource/\n");
    EXPECT_STREQ(c.m_ResourcePath, "/games/tester/Resource/");
}

TEST_F(GameConfigTest, GlobalConfigurationLifetime) {
    TGameConfig& first = Load("");
    EXPECT_EQ(GetGameConfig(), &first);
    EXPECT_EQ(TConfigInfo::Config, &first);
    TSystemInfo& info = first.GetSystemInfo();
    // Asking twice must give the same object, so callers may hold on to the reference for as long
    // as this configuration lives.
    EXPECT_EQ(&first.GetSystemInfo(), &info);
    EXPECT_GT(info.GetTotalPhysicalMemory(), 0u);

    // Load builds the second configuration before the first is destroyed. The destruction of the
    // first must therefore leave TConfigInfo::Config alone once it points to the second.
    TGameConfig& second = Load(""); // the first one is destroyed
    EXPECT_EQ(GetGameConfig(), &second);
    EXPECT_EQ(TConfigInfo::Config, &second) << "destroying the old one must not clear the new one";
    ReleaseGameConfig();
    EXPECT_EQ(GetGameConfig(), nullptr);
    EXPECT_EQ(TConfigInfo::Config, nullptr);
    // Read after the release, so the build number does not depend on a loaded configuration.
    EXPECT_STREQ(GetBuildNumber(), "81929");
}

TEST(SampleGameConfig, ReadsWithoutErrors) {
    const char* source = std::getenv("DRAVEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    std::string file = std::string(source) + "/data/dynamicresources/config/concept.cfg";
    TDebugCapture capture;
    // The sample's log goes to a scratch directory, not into the tree.
    TScratchDir dir;
    // The key contains spaces and is therefore quoted, so that it counts as one argument.
    std::string commandLine = "--cfg Debug \"Debug output path\" " + dir.Path() + "/";
    TGameConfig* config = new TGameConfig(TString(file.c_str()), TString(commandLine.c_str()));
    SetGameConfig(config);
    config->ReadConfig();
    EXPECT_EQ(capture.Text().find("Error in"), std::string::npos) << capture.Text();
    EXPECT_STREQ(config->Locale, "en_UK");
    ASSERT_EQ(config->AvailableLocales.size(), 3u);
    EXPECT_STREQ(config->AvailableLocales[1].Code, "fr_FR");
    // This path differs from the built-in default, so it shows that the file was really read; the
    // locale and the ERB policy would be the same without it.
    EXPECT_STREQ(config->UserLayoutPath, "..\\DynamicResources\\Layouts\\Saves\\");
    EXPECT_EQ(config->ERBPolicy, 2);
    // This test does not use the fixture, so it has to release the global configuration itself.
    ReleaseGameConfig();
}

} // namespace
