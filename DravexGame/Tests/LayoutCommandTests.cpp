// The world layout's console commands: path and sight tests between two
// points, and the game rules listed, started and stopped by hand.
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/LayoutCommands.h"

namespace {

using namespace roomtest;
using consoletest::TConsoleTyping;
// Types layout commands into a test console and compares the printed lines, and for game rules and
// switches also the state behind them. The path and sight tests run on a small grid of 6 by 4
// tiles, painted with walls and rooms as needed. Coordinates are world units, two to a tile, so
// the last tile centre is at 10, 6. Rule tests work on the list of running rules that the world
// grid owns.
typedef std::vector<std::string> TLines;

class LayoutCommandTest : public TRoomFixture {
protected:
    void SetUp() override { MakeGrid(6, 4); }
    TConsoleTyping mConsole;
};

TEST_F(LayoutCommandTest, TestSightNeedsFourNumbersAndStopsAtWalls) {
    for (const char* line : {"TestSight 0 2 10", "TestSight", "TestSight a b c d"})
        EXPECT_EQ(mConsole.Type(line), TLines{"Error parsing coords!"}) << line;
    EXPECT_EQ(mConsole.TypeOne("TestSight 0 2 10 2"), "Success: LOS exists between points");
    // Brackets, commas and fractions are accepted. The points fall in the same tiles as those of
    // the line before, so the answer is the same.
    EXPECT_EQ(mConsole.TypeOne("TestSight (0.4, 2) (10, 2.6)"), "Success: LOS exists between points");
    // The wall fills column 2 over all four rows, leaving no way round it between x 0 and x 10.
    Paint(2, 2, 0, 3, mWall);
    EXPECT_EQ(mConsole.TypeOne("TestSight 0 2 10 2"), "Failure: No LOS exists between points");
    EXPECT_EQ(mConsole.TypeOne("TestSight 0 2 40 2"), "Failure: No LOS exists between points") << "off the grid";
}

TEST_F(LayoutCommandTest, TestPathAnswersInTheSubRoomOrTheGridForm) {
    EXPECT_EQ(mConsole.Type("TestPath 0 0 10"), TLines{"Error parsing coords!"});
    // The room covers the whole grid, so both ends lie in one room and the sub-room form can
    // answer.
    MakeRoom(0, 5, 0, 3);
    EXPECT_EQ(mConsole.TypeOne("TestPath 0 0 10 6"), "Sub Room Path Exists");
    // The word may stand before or after the numbers, in either letter case, and selects the tile
    // search.
    EXPECT_EQ(mConsole.TypeOne("TestPath grid 0 0 10 6"), "Grid Path Exists");
    EXPECT_EQ(mConsole.TypeOne("TestPath 0 0 10 6 GRID"), "Grid Path Exists");
    EXPECT_EQ(mConsole.TypeOne("TestPath 0 0 30 6"), "No Path Exists between points") << "off the grid";
    EXPECT_EQ(mConsole.TypeOne("TestPath grid 0 0 30 6"), "No Path Exists between points");
}

TEST_F(LayoutCommandTest, TestPathFindsNoPathThroughAWall) {
    Paint(2, 2, 0, 3, mWall);
    // Both ends get a room of their own, so the failure comes from the wall between them and not
    // from a missing room.
    MakeRoom(0, 1, 0, 3);
    MakeRoom(3, 5, 0, 3);
    EXPECT_EQ(mConsole.TypeOne("TestPath 0 0 10 6"), "No Path Exists between points");
    EXPECT_EQ(mConsole.TypeOne("TestPath grid 0 0 10 6"), "No Path Exists between points");
    // x 4 is column 2, the wall itself: a path may not end there even though the start is open.
    EXPECT_EQ(mConsole.TypeOne("TestPath grid 0 0 4 0"), "No Path Exists between points") << "a wall tile";
}

TEST_F(LayoutCommandTest, GameRulesAreStartedListedAndStoppedByName) {
    // Both rules wait for events this test does not post, so they keep running until they are
    // stopped by name. The data object has to live as long as they do.
    atntest::TScopedATNData data("Network=AlarmRule\nNode=Wait\nWhen=TATNPerceptWaitForEvent \"EVENT_A\" -> Wait\n"
                                 "Network=TaxRule\nNode=Wait\nWhen=TATNPerceptWaitForEvent \"EVENT_B\" -> Wait\n");
    // A reference to the live list, so the later size checks see what the commands changed.
    std::vector<TATNAgent*>& rules = GetWorldGrid().GetGameRuleAgents();
    EXPECT_EQ(mConsole.Type("GameRules"), TLines{"0 rule ATNs running:"});
    EXPECT_EQ(mConsole.Type("AddGameRule NoSuchRule"), TLines{"No such network as \"NoSuchRule\"."});
    EXPECT_EQ(mConsole.Type("AddGameRule"), TLines{"No such network as \"\"."});
    EXPECT_TRUE(rules.empty());

    mConsole.Type("AddGameRule AlarmRule");
    mConsole.Type("AddGameRule TaxRule");
    // One line for the count, then two for each rule: its name and what it is waiting in.
    EXPECT_EQ(mConsole.Type("GameRules"),
              (TLines{"2 rule ATNs running:", "AlarmRule : ", "BusyWaiter", "TaxRule : ", "BusyWaiter"}));

    // The name is matched without regard to case, and the answer prints it as the network spells
    // it.
    EXPECT_EQ(mConsole.Type("MurderGameRule aLARMrULE"), TLines{"\"AlarmRule\" killed."});
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_STREQ(rules[0]->GetNetworkName().GetData(), "TaxRule");
    EXPECT_EQ(mConsole.Type("MurderGameRule AlarmRule"), TLines{"No rule with that network name is running."});
    mConsole.Type("MurderGameRule TaxRule");
    // Repeating the command checks the empty list, after the earlier case where another rule was
    // still running.
    EXPECT_EQ(mConsole.Type("MurderGameRule TaxRule"), TLines{"No rule with that network name is running."});
}

TEST_F(LayoutCommandTest, DebugSwitchesAreConsoleVariables) {
    EXPECT_EQ(mConsole.TypeOne("DF_LevelDesign"), "  DF_LevelDesign: false");
    // The lower-case name reaches the same variable, which is a global the code can read directly.
    mConsole.Type("df_leveldesign true");
    EXPECT_TRUE(DF_LevelDesign);
    mConsole.Type("DF_CheckValidGrid true");
    EXPECT_TRUE(DF_CheckValidGrid);
    // The switches outlive the test, so they are put back for the tests that follow.
    DF_LevelDesign = false;
    DF_CheckValidGrid = false;
}

} // namespace
