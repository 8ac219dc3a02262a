/*
 * Checks the in-game console: how a typed line is split and run, what is listed for unknown names,
 * how help and variables answer, and how the console and log windows move between controllers.
 * Lines go in through ExecuteConsoleLine or HandleInput, and the results are read back from the
 * console's message list or from the arguments a test command has noted. The console is a single
 * global object, so the tests create and destroy it around their work. Commands still run without
 * one, but their output is lost.
 */
#include "DravexGame/System/GameConsole.h"

#include "DravexGame/GUI/ConsoleGuiController.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/LogWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string g_Arguments;
// A command without arguments may pass a null text, which must not be assigned to a std::string;
// it is noted as empty.
void Remember(const TCCmd::TText& arguments) { g_Arguments = arguments.GetData() ? arguments.GetData() : ""; }

class GameConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        CreateConsole();
        GetConsole()->ClearMessages();
    }
    void TearDown() override {
        // The width variables outlive the console, so tests that change them would alter the
        // listings of later ones.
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
    // Leading spaces and those between the name and its arguments are dropped, and the name is
    // matched in any letter case. The arguments keep their own text.
    ExecuteConsoleLine("  zqshortcmd   one two");
    EXPECT_EQ(g_Arguments, "one two");
    ExecuteConsoleLine("   ");
    EXPECT_TRUE(Lines().empty());
}

// What the console shows is its message list, which keeps the newest lines
// up to its limit: a long run leaves no growing copy behind.
TEST_F(GameConsoleTest, ALongRunKeepsOnlyTheNewestLines) {
    for (int i = 0; i < 10000; ++i) ConsoleMsg(TConsoleText().SPrintf("line %d", i));
    const auto lines = Lines();
    // The newest line is number 9999 and counting starts at 0, so with a limit of n the oldest
    // line kept is 10000 - n.
    ASSERT_EQ(int(lines.size()), GetConsole()->GetLineLimit());
    EXPECT_EQ(lines.back(), "line 9999");
    EXPECT_EQ(lines.front(), "line " + std::to_string(10000 - GetConsole()->GetLineLimit()));
}

TEST_F(GameConsoleTest, UnknownWordsListWhatBeginsLikeThem) {
    ExecuteConsoleLine("Zq");
    // Names are padded to columns of 25. The short name takes 10 characters and 15 spaces; the
    // long one fills its column exactly and gets a whole further column, so that it does not run
    // into the next name.
    std::string fill(15, ' ');
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Command not found. The following commands begin like that:",
                                        "ZqLongCommandNameOf25Char" + std::string(25, ' ') + "ZqShortCmd" + fill}));
    GetConsole()->ClearMessages();
    // With a second word on the line nothing matches, although "Zq" alone lists two names.
    ExecuteConsoleLine("Zq nothing");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Command not found. The following commands begin like that:",
                                                 "<No matching commands>"}));
}

TEST_F(GameConsoleTest, ListingBreaksBeforeTheWidth) {
    ExecuteConsoleLine("Cons_Width 40");
    // Setting a variable prints its value, so that line is removed before the listing is compared.
    GetConsole()->ClearMessages();
    // The long entry with its padding is 50 wide, already over the limit of 40. It is still
    // printed whole, and the break comes before the next name. The result is the number of names
    // found.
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
    // Both forms print one line: without an argument the current value, with one the value just
    // set.
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_NE(Lines()[0].find("25"), std::string::npos);
    EXPECT_NE(Lines()[1].find("12"), std::string::npos);
}

TEST_F(GameConsoleTest, OutputWithoutAConsoleIsDropped) {
    // Output made while no console exists is not stored for later, so the console created below
    // starts empty.
    DestroyConsole();
    ConsolePrint("nobody sees this");
    ExecuteConsoleLine("ZqShortCmd quiet");
    EXPECT_EQ(g_Arguments, "quiet");
    CreateConsole();
    EXPECT_TRUE(Lines().empty());
    TConsoleText typed("ZqShortCmd typed");
    GetConsole()->HandleInput(typed);
    EXPECT_EQ(g_Arguments, "typed");
    // The noting command prints nothing itself, so the echo is the only line.
    EXPECT_EQ(Lines(), std::vector<std::string>{"ZqShortCmd typed"}) << "the console echoes the typed line";
}

} // namespace

namespace {

bool HasChild(TGuiController& controller, TControl* control) {
    const auto& children = *controller.GetChildren();
    return std::find(children.begin(), children.end(), control) != children.end();
}

// The console and the log window follow the controller that opens, hidden,
// and the console hears TCCmd output only while a controller holds it.
TEST(ConsoleWindowsTest, FollowTheControllerThatOpens) {
    // An earlier test may have left a console behind; this one needs to see the first Open create
    // it.
    DestroyConsole();
    TConsoleGuiController first;
    TConsoleGuiController second;
    first.Open();
    TGameConsole* console = GetConsole();
    TLogWindow* log = GetLogWindow();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(log, nullptr);
    for (TDialog* window : {static_cast<TDialog*>(console), static_cast<TDialog*>(log)}) {
        EXPECT_EQ(window->GetParentGC(), &first);
        EXPECT_TRUE(HasChild(first, window));
        EXPECT_TRUE(window->IsHidden());
        EXPECT_TRUE(window->IsFlag(0x200)) << "drawn above the other controls";
    }
    EXPECT_EQ(console->GetControlName(), "ConsoleDialog");
    EXPECT_EQ(log->GetControlName(), "LogWindow");
    EXPECT_EQ(log->GetMessageList().GetControlName(), "MessageList");
    EXPECT_TRUE(FindRenderWorld(static_cast<T2DWorld*>(&first)));

    ToggleConsole();
    EXPECT_FALSE(console->IsHidden());
    // Moving to a controller hides the console, so staying visible shows that this call did not
    // attach it again.
    CreateConsole(&first);
    EXPECT_FALSE(console->IsHidden()) << "already on that controller: nothing happens";

    // Closing detaches and hides both windows but does not destroy them, so the pointers taken
    // above stay valid.
    first.Close();
    EXPECT_FALSE(HasChild(first, console));
    EXPECT_FALSE(HasChild(first, log));
    EXPECT_TRUE(console->IsHidden());
    EXPECT_FALSE(FindRenderWorld(static_cast<T2DWorld*>(&first)));
    // Emptied first, so that any message found afterwards could only come from the unknown word,
    // which would normally print a "not found" text.
    console->ClearMessages();
    ExecuteConsoleLine("ZqUnknownWord");
    EXPECT_TRUE(console->GetMessages().empty()) << "nothing routed while detached";

    second.Open();
    EXPECT_EQ(GetConsole(), console) << "moved, not made again";
    EXPECT_EQ(console->GetParentGC(), &second);
    EXPECT_EQ(log->GetParentGC(), &second);
    EXPECT_TRUE(HasChild(second, console));
    ExecuteConsoleLine("ZqUnknownWord");
    EXPECT_FALSE(console->GetMessages().empty());
    second.Close();

    // Takes the log window away together with the console. Printing afterwards must still be
    // harmless.
    DestroyConsole();
    EXPECT_EQ(GetConsole(), nullptr);
    EXPECT_EQ(GetLogWindow(), nullptr);
    ConsolePrint("dropped");
}

} // namespace
