/*
 * Checks how difficulty percentages in an ini text become scaling factors for a row and a level.
 * The first fixture writes the text to a scratch directory, reads it through an ASCII filter into
 * a settings object and compares the resulting factors. The second mounts the directory in a
 * resource manager first, so that the settings constructor finds the file itself. Error reports
 * are checked through a debug capture, which has to exist before the read that it watches.
 */
#include "DravexGame/System/DifficultySettings.h"

#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

typedef TDifficultySettings TDS;

// Settings built with nothing mounted (every factor 1.0), then read from a
// "difficulty.ini" on disk.
class DifficultySettingsTest : public testing::Test {
protected:
    // A failed ASSERT leaves this helper and not the test that called it, so the checks after a
    // failed read still run against unchanged settings. Reading again adds to the same settings
    // object.
    void Read(const std::string& text) {
        mPath = mDir.WriteFile("difficulty.ini", text);
        TRealFile file;
        ASSERT_TRUE(file.Open(TFileObj::TFileName(mPath.c_str()), TFileObj::FlagReadable));
        TAsciiInFilter filter;
        ASSERT_TRUE(filter.Open(&file));
        // The expected error messages count lines from the top of the text, so the keyword line
        // state must not carry over from an earlier read.
        ResetKeywordLine();
        mSettings.ReadFrom(&filter);
        // The filter reads from the file, so it is closed first.
        filter.CloseLayer();
        file.Close();
        ResetKeywordLine();
    }
    // A line in the file gives three percentages but a row has four levels. After a complete line,
    // level 3 holds the same factor as level 0: 0,10,25 gives 1.0, 1.1, 1.25 and 1.0.
    void ExpectRow(TDS::TRow row, float l0, float l1, float l2, float l3) {
        EXPECT_FLOAT_EQ(mSettings.FactorAt(row, 0), l0) << "row " << row;
        EXPECT_FLOAT_EQ(mSettings.FactorAt(row, 1), l1) << "row " << row;
        EXPECT_FLOAT_EQ(mSettings.FactorAt(row, 2), l2) << "row " << row;
        EXPECT_FLOAT_EQ(mSettings.FactorAt(row, 3), l3) << "row " << row;
    }

    TScratchDir mDir;
    std::string mPath;
    TDS mSettings;
};

TEST_F(DifficultySettingsTest, PercentagesBecomeFactorsAndEachKeyFeedsItsAccessor) {
    TDebugCapture capture;
    // The lines differ on purpose: commas, spaces, a blank line, leading spaces and a CRLF ending
    // must all read without an error.
    Read("AgentArmourScale=1,2,3\n"
         "MinionArmourScale = 4 5 6\n"
         "\n"
         "  AgentStatsScale=-25, 50, 0\r\n"
         "MinionStatsScale=7,8,9\n"
         "AgentBoredomScale=10,11,12\n"
         "ObjectCostScale=0,10,25\n"
         "DVArmourScale=13,14,15\n"
         "CoverDamageMod=-100,200,16\n");
    EXPECT_EQ(capture.Text(), "");
    ExpectRow(TDS::RowObjectCost, 1.0f, 1.1f, 1.25f, 1.0f);
    // The factor is 1 + percentage / 100, so -25 gives 0.75 and 50 gives 1.5.
    ExpectRow(TDS::RowAgentStats, 0.75f, 1.5f, 1.0f, 0.75f);
    // The range is wide: -100 brings the factor down to 0 and 200 raises it to 3.
    ExpectRow(TDS::RowCoverDamage, 0.0f, 3.0f, 1.16f, 0.0f);

    // The expected factors differ from case to case within a level, so an accessor that reads
    // another row is noticed.
    struct Case {
        float (TDS::*get)() const;
        float level0, level2;
    };
    const Case cases[] = {
        {&TDS::GetAgentArmourScale, 1.01f, 1.03f},  {&TDS::GetMinionArmourScale, 1.04f, 1.06f},
        {&TDS::GetAgentStatsScale, 0.75f, 1.0f},    {&TDS::GetMinionStatsScale, 1.07f, 1.09f},
        {&TDS::GetAgentBoredomScale, 1.10f, 1.12f}, {&TDS::GetObjectCostScale, 1.0f, 1.25f},
        {&TDS::GetDravexArmourScale, 1.13f, 1.15f}, {&TDS::GetCoverDamageMod, 0.0f, 1.16f},
    };
    // Level 3 is the state before a level has been set; its column repeats level 0.
    EXPECT_EQ(mSettings.GetLevel(), 3);
    for (const Case& c : cases) EXPECT_FLOAT_EQ((mSettings.*c.get)(), c.level0) << "no level: the level-0 factor";
    ASSERT_TRUE(mSettings.SetLevel(2));
    for (const Case& c : cases) EXPECT_FLOAT_EQ((mSettings.*c.get)(), c.level2);
}

TEST_F(DifficultySettingsTest, ShortLineKeepsWhatItReadAndIsReported) {
    TDebugCapture capture;
    // The second line stops after two numbers, so 1.1 becomes 0.5 and 1.2 becomes 0.6. Level 3
    // stays at 1.1 although level 0 has changed: it takes over level 0 only when all three
    // percentages were read.
    Read("AgentStatsScale=10,20,30\n"
         "AgentStatsScale=-50 -40\n"
         "ObjectCostScale=abc\n"
         "MinionStatsScale=5,5,5\n");
    // Levels 0 and 1 replaced; levels 2 and 3 keep the first line's factors.
    ExpectRow(TDS::RowAgentStats, 0.5f, 0.6f, 1.3f, 1.1f);
    ExpectRow(TDS::RowObjectCost, 1.0f, 1.0f, 1.0f, 1.0f);
    ExpectRow(TDS::RowMinionStats, 1.05f, 1.05f, 1.05f, 1.05f); // reading goes on after a short line
    EXPECT_NE(capture.Text().find("Error in " + mPath + " at line 2: AgentStatsScale needs three percentages, 2 found"),
              std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("at line 3: ObjectCostScale needs three percentages, 0 found"), std::string::npos)
        << capture.Text();
}

TEST_F(DifficultySettingsTest, UnknownLineEndsReadingWithAnError) {
    TDebugCapture capture;
    // The bracketed line stops the reader, so the 50s below it are not applied, while the row read
    // before it stands.
    Read("CoverDamageMod=10,10,10\n"
         "[Difficulty]\n"
         "ObjectCostScale=50,50,50\n");
    ExpectRow(TDS::RowCoverDamage, 1.1f, 1.1f, 1.1f, 1.1f);
    ExpectRow(TDS::RowObjectCost, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_NE(capture.Text().find("Error in " + mPath + " at line 2: \"[Difficulty]\" is not a difficulty setting"),
              std::string::npos)
        << capture.Text();
}

TEST_F(DifficultySettingsTest, HugePercentageIsRefused) {
    TDebugCapture capture;
    // 1e999 is too large for a floating-point number. The 5 before it is kept as 1.05, and the 7
    // after it is not used.
    Read("DVArmourScale=5,1e999,7\n");
    ExpectRow(TDS::RowDravexArmour, 1.05f, 1.0f, 1.0f, 1.0f);
    EXPECT_NE(capture.Text().find("at line 1: DVArmourScale: percentage 2 is out of range"), std::string::npos)
        << capture.Text();
}

TEST_F(DifficultySettingsTest, LevelOutsideTheTableIsRefused) {
    Read("AgentArmourScale=0,-10,-20\n");
    // Valid levels run from 0 to 3. A refused level leaves the current one as it was.
    for (int level : {-1, 4, 1000}) {
        EXPECT_FALSE(mSettings.SetLevel(level));
        EXPECT_EQ(mSettings.GetLevel(), 3);
    }
    ASSERT_TRUE(mSettings.SetLevel(1));
    EXPECT_FLOAT_EQ(mSettings.GetAgentArmourScale(), 0.9f);
    EXPECT_FALSE(mSettings.SetLevel(-3));
    EXPECT_EQ(mSettings.GetLevel(), 1);
    // Asking for a level beyond the table yields the neutral factor.
    EXPECT_FLOAT_EQ(mSettings.FactorAt(TDS::RowAgentArmour, 7), 1.0f);
}

// "difficulty.ini" found through the resource manager by the constructor.
class DifficultyResourceTest : public mgrtest::TManagerFixture {
protected:
    void MountDir() {
        std::string rules = mPid.WriteFile("rules.rre", "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TNote\"\n");
        ASSERT_NE(mManager.AddBank(0, TName(mPid.Path().c_str()), TName(rules.c_str()), true, TName()), nullptr);
    }
    TScratchDir mPid;
};

TEST_F(DifficultyResourceTest, ConstructorReadsTheMountedFile) {
    // The case of the file name differs from both the rule's pattern and the name looked up, and
    // it must still be found.
    mPid.WriteFile("Difficulty.INI", "MinionArmourScale=20,-20,0\n");
    MountDir();
    TDS settings;
    EXPECT_EQ(settings.GetLevel(), 3);
    EXPECT_FLOAT_EQ(settings.GetMinionArmourScale(), 1.2f);
    EXPECT_FLOAT_EQ(settings.GetAgentArmourScale(), 1.0f) << "a key the file leaves out means no scaling";
    settings.SetLevel(1);
    EXPECT_FLOAT_EQ(settings.GetMinionArmourScale(), 0.8f);
}

TEST_F(DifficultyResourceTest, MissingFileLeavesEveryFactorAtOne) {
    // This file matches the mount rule but has another name, so its percentages must not reach the
    // settings.
    mPid.WriteFile("other.ini", "MinionArmourScale=20,-20,0\n");
    MountDir();
    TDebugCapture capture;
    TDS settings;
    EXPECT_FALSE(settings.Read("difficulty.ini"));
    for (int level = 0; level < TDS::kLevelCount; ++level)
        for (int row = 0; row < TDS::RowCount; ++row)
            EXPECT_FLOAT_EQ(settings.FactorAt(static_cast<TDS::TRow>(row), level), 1.0f);
    // A missing file shows in the return value of Read and is not reported as an error.
    EXPECT_EQ(capture.Text(), "");
}

} // namespace
