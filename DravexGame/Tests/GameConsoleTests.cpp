#include "DravexGame/System/GameConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string g_Arguments;
void Remember(const TCCmd::TText& arguments) { g_Arguments = arguments.GetData() ? arguments.GetData() : ""; }

class GameConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        CreateConsole();
        GetConsole()->ClearMessages();
    }
    void TearDown() override {
        ExecuteConsoleLine("Cons_TabWidth 25");
        ExecuteConsoleLine("Cons_Width 100");
        DestroyConsole();
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const auto& message : GetConsole()->GetMessages()) lines.push_back(message.Text.GetData());
        return lines;
    }

    // Names that only this test uses: "Zq" and a letter, 10 and 25 long.
    TGameCommand mShort{"ZqShortCmd", "", Remember};
    TGameCommand mLong{"ZqLongCommandNameOf25Char", "Long help.", Remember};
};

TEST_F(GameConsoleTest, CommandsGetTheRestOfTheLine) {
    ExecuteConsoleLine("  zqshortcmd   one two");
    EXPECT_EQ(g_Arguments, "one two");
    ExecuteConsoleLine("   ");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(GameConsoleTest, UnknownWordsListWhatBeginsLikeThem) {
    ExecuteConsoleLine("Zq");
    std::string fill(15, ' ');
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Command not found. The following commands begin like that:",
                                        "ZqLongCommandNameOf25Char" + std::string(25, ' ') + "ZqShortCmd" + fill}));
    GetConsole()->ClearMessages();
    ExecuteConsoleLine("Zq nothing");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Command not found. The following commands begin like that:",
                                                 "<No matching commands>"}));
}

TEST_F(GameConsoleTest, ListingBreaksBeforeTheWidth) {
    ExecuteConsoleLine("Cons_Width 40");
    GetConsole()->ClearMessages();
    EXPECT_EQ(ListCommands("zq"), 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ZqLongCommandNameOf25Char" + std::string(25, ' '),
                                                 "ZqShortCmd" + std::string(15, ' ')}));
}

TEST_F(GameConsoleTest, HelpDescribesANameOrListsThemAll) {
    ExecuteConsoleLine("help ZqLongCommandNameOf25Char");
    ExecuteConsoleLine("Help ZqShortCmd");
    ExecuteConsoleLine("Help ZqNone");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Long help.", "No help available. Sorry.", "No such command or variable."}));
    GetConsole()->ClearMessages();
    ExecuteConsoleLine("Help");
    ASSERT_GE(Lines().size(), 2u);
    EXPECT_EQ(Lines()[0], "Available commands and variables:");
}

TEST_F(GameConsoleTest, VariablesPrintAndSetTheirValue) {
    ExecuteConsoleLine("Cons_TabWidth");
    ExecuteConsoleLine("Cons_TabWidth 12");
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_NE(Lines()[0].find("25"), std::string::npos);
    EXPECT_NE(Lines()[1].find("12"), std::string::npos);
}

TEST_F(GameConsoleTest, OutputWithoutAConsoleIsDropped) {
    DestroyConsole();
    ConsolePrint("nobody sees this");
    ExecuteConsoleLine("ZqShortCmd quiet");
    EXPECT_EQ(g_Arguments, "quiet");
    CreateConsole();
    EXPECT_TRUE(Lines().empty());
    GetConsole()->HandleInput("ZqShortCmd typed");
    EXPECT_EQ(g_Arguments, "typed");
    EXPECT_EQ(GetConsole()->GetHistory().size(), 1u);
}

} // namespace
