/*
 * Exercises the console's command registry, its line completion and the typed variables that are
 * set from text. Commands enter the registry when constructed and leave it when destroyed, so each
 * test builds its own on the stack or heap and finds them through the static TCCmd functions.
 * Console output goes through one global callback, which the fixture points at its own vector of
 * lines for the length of a test.
 */
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef TCCmd::TText TText;

// The output callback is a plain function with no object behind it, so it reaches the running
// fixture's lines through this pointer. It is null outside a test.
std::vector<std::string>* gLines = nullptr;
void Capture(const TText& text) { gLines->push_back(std::string(text)); }

struct TTestCmd : TCCmd {
    using TCCmd::TCCmd;
    // Mutable because CompleteString is const; -1 means completion never reached this command.
    mutable int completedAt = -1;
    int executed = 0;
    void Execute(const TText&) override { ++executed; }
    bool CompleteString(TText& line, int argumentIndex) const override {
        completedAt = argumentIndex;
        line.Append("!");
        return true;
    }
};

// Captures console output for one test and switches it off afterwards.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        // The pointer is set before the callback is installed, and TearDown undoes the two in
        // reverse, so Capture does not run with a null gLines.
        gLines = &lines;
        TCCmd::SetOutput(Capture);
    }
    void TearDown() override {
        TCCmd::SetOutput(nullptr);
        gLines = nullptr;
    }
    std::vector<std::string> lines;
};

// Completion edits its argument in place, so this works on a fresh TText and returns the edited
// line. The result flag is passed out only if asked for.
TText Completed(const char* typed, bool* changed = nullptr) {
    TText line(typed);
    bool result = TCCmd::CompleteString(line);
    if (changed) *changed = result;
    return line;
}

} // namespace

TEST_F(ConsoleTest, EmptyRegistry) {
    ASSERT_TRUE(TCCmd::GetRegisteredCommands().empty()); // no command of the library's own
    EXPECT_EQ(TCCmd::Get("anything"), nullptr);
    TText line("fo");
    EXPECT_FALSE(TCCmd::CompleteString(line));
    TCCmd::Output(TText("dropped"));
    TCCmd::SetOutput(nullptr);
    TCCmd::Output(TText("dropped")); // no callback: nothing happens
    EXPECT_EQ(lines, std::vector<std::string>{"dropped"});
}

TEST_F(ConsoleTest, LookUpByNameAndIdIgnoresCase) {
    TTestCmd cmd("DF_ShowInfo", "help text");
    EXPECT_EQ(TCCmd::Get("df_showinfo"), &cmd);
    EXPECT_EQ(TCCmd::Get(TResource::StrToID("DF_SHOWINFO")), &cmd);
    // A mere prefix is enough for completion but not for a lookup.
    EXPECT_EQ(TCCmd::Get("DF_Show"), nullptr);
    EXPECT_STREQ(cmd.GetHelp(), "help text");
    EXPECT_EQ(cmd.GetID(), TResource::StrToID("df_showinfo"));
}

TEST_F(ConsoleTest, RegistryOrderFollowsStricmp) {
    // Built out of order on purpose. The underscore sorts before letters only if case is folded to
    // lower: '_' is 0x5F, between 'B' (0x42) and 'b' (0x62).
    TTestCmd a("A_b", ""), b("A1", ""), c("Ab", "");
    TLibVector<const TCCmd*> all = TCCmd::GetRegisteredCommands();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], &b); // digits, then the underscore, then letters
    EXPECT_EQ(all[1], &a);
    EXPECT_EQ(all[2], &c);
}

TEST_F(ConsoleTest, CompletesNamesAndWrapsAround) {
    TTestCmd bar("Bar", ""), foo("Foo", ""), fooBar("FooBar", "");
    bool changed = false;
    EXPECT_STREQ(Completed("fo", &changed), "Foo");
    EXPECT_TRUE(changed);
    EXPECT_STREQ(Completed("Foo"), "FooBar");
    EXPECT_STREQ(Completed("foobar"), "Bar"); // an exact name steps on, after the last to the first
    EXPECT_STREQ(Completed("BAR"), "Foo");
    EXPECT_STREQ(Completed("z", &changed), "z");
    EXPECT_FALSE(changed);
    // "Bax" would sort between Bar and Foo, but no name starts with it, so the line stays as
    // typed.
    EXPECT_STREQ(Completed("Bax", &changed), "Bax");
    EXPECT_FALSE(changed);
}

TEST_F(ConsoleTest, CompletesArgumentsThroughTheCommand) {
    TTestCmd foo("Foo", "");
    bool changed = false;
    EXPECT_STREQ(Completed("Foo  x", &changed), "Foo  x!");
    EXPECT_TRUE(changed);
    // The index is the offset of the argument's first character: three letters and two blanks put
    // the x at 5.
    EXPECT_EQ(foo.completedAt, 5);
    EXPECT_STREQ(Completed("foo "), "foo !");
    EXPECT_EQ(foo.completedAt, 4); // nothing typed yet: the length of the line
    EXPECT_STREQ(Completed("Nope x", &changed), "Nope x");
    EXPECT_FALSE(changed);
    EXPECT_STREQ(Completed(" Foo", &changed), " Foo"); // no name before the blank
    EXPECT_FALSE(changed);
}

TEST_F(ConsoleTest, SameNameTwice) {
    // On the heap so that the test can choose the order of destruction.
    auto* first = new TTestCmd("Test", "");
    auto* second = new TTestCmd("TEST", "");
    EXPECT_EQ(TCCmd::Get("test"), second);
    EXPECT_EQ(TCCmd::Get(TResource::StrToID("test")), second);
    ASSERT_EQ(TCCmd::GetRegisteredCommands().size(), 1u);
    EXPECT_EQ(TCCmd::GetRegisteredCommands()[0], second);
    EXPECT_STREQ(Completed("te"), "Test"); // the first registration's letter case
    // Destroying the earlier command leaves the later one registered.
    delete first;
    EXPECT_EQ(TCCmd::Get("test"), second);
    delete second;
    EXPECT_EQ(TCCmd::Get("test"), nullptr);
    EXPECT_EQ(TCCmd::Get(TResource::StrToID("test")), nullptr);
    EXPECT_TRUE(TCCmd::GetRegisteredCommands().empty());
}

TEST_F(ConsoleTest, VariablesPrintAndSetThroughExecute) {
    // Empty text only prints the value. "abc" holds no number, so it gives the complaint and then
    // the unchanged 3; "x12y" yields the 12 inside it. Three calls thus make four lines.
    TCVar<int> x("x", "", 3);
    x.Execute(TText(""));
    x.Execute(TText("abc"));
    x.Execute(TText("x12y"));
    EXPECT_EQ(x.Value(), 12);
    EXPECT_EQ(lines, (std::vector<std::string>{"  x: 3", "Nein!", "  x is now 3", "  x is now 12"}));

    lines.clear();
    TCVar<bool> b("x", "", false);
    b.Execute(TText("2"));
    EXPECT_EQ(lines, (std::vector<std::string>{"It's only binary, damn you!", "  x is now false"}));
}

TEST_F(ConsoleTest, ParsesEachValueType) {
    TCVar<int> i("i", "", 0);
    TCVar<float> f("f", "", 1.5f);
    TCVar<char> c("c", "", 'q');
    TCVar<bool> b("b", "", false);
    // The cases run in order on shared variables, so a rejected text expects the value left by the
    // last accepted one: "256" still reads "A" because "65" set it. A null message means nothing
    // may be printed. The char 0 reads as "" because it ends the string at once.
    struct Case {
        TCVarBase* var;
        const char* text;
        const char* value;
        const char* message;
    } cases[] = {
        {&i, "-42", "-42", nullptr},      {&i, "pos 10,20", "10", nullptr},
        {&f, "0.25", "0.25", nullptr},    {&f, "none", "0.25", "Ooops."},
        {&c, "'a'", "a", nullptr},        {&c, "65", "A", nullptr},
        {&c, "256", "A", "Ooops."},       {&c, "-1", "A", "Ooops."},
        {&c, "'ab'", "A", "Ooops."},      {&c, "'", "A", "Ooops."},
        {&c, "''", "A", "Ooops."},        {&c, "0", "", nullptr},
        {&b, "1", "true", nullptr},       {&b, "0", "false", nullptr},
        {&b, "TRUE", "true", nullptr},    {&b, "-1", "true", "It's only binary, damn you!"},
        {&b, "yes", "true", "WTF?!"},     {&b, "False", "false", nullptr},
        {&b, "false 1", "true", nullptr}, // a number anywhere wins
    };
    for (const Case& k : cases) {
        lines.clear();
        k.var->SetValue(TText(k.text));
        EXPECT_STREQ(k.var->GetValue(), k.value) << k.text;
        EXPECT_EQ(lines, k.message ? std::vector<std::string>{k.message} : std::vector<std::string>{}) << k.text;
    }
}

TEST_F(ConsoleTest, ColourVariablesReadTheirOwnText) {
    TCVar<TPackColour> colour("DF_Colour", "", TPackColour(0x01020304u));
    // The four numbers are alpha, red, green and blue from the top byte down: 255, 10, 20, 30 are
    // FF, 0A, 14, 1E.
    colour.SetValue(TText("255 10 20 30"));
    EXPECT_EQ(colour.Value().GetWord(), 0xFF0A141Eu);
    EXPECT_STREQ(colour.GetValue(), "A:255 R:10 G:20 B:30");
    EXPECT_TRUE(lines.empty());

    // Too few numbers, one above 255, a negative one and no numbers at all are each refused whole,
    // and the earlier colour stays.
    for (const char* bad : {"1 2 3", "1 2 3 256", "-1 2 3 4", "", "colour"}) {
        lines.clear();
        colour.SetValue(TText(bad));
        EXPECT_EQ(lines, std::vector<std::string>{"Nope."}) << bad;
        EXPECT_EQ(colour.Value().GetWord(), 0xFF0A141Eu) << bad;
    }

    TCVar<TPackColour> copy("DF_Copy", "", TPackColour(0u));
    copy.SetValue(TText("A:7 R:8 G:9 B:10"));
    copy.SetValue(colour.GetValue()); // the printed text reads back
    EXPECT_EQ(copy.Value().GetWord(), colour.Value().GetWord());
    // Commas separate as well as blanks do, and a fifth number is ignored.
    copy.SetValue(TText("1,2,3,4 and 5"));
    EXPECT_EQ(copy.Value().GetWord(), 0x01020304u);
}
