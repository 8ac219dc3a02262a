/*
 * Pins down how TParameterList parses, finds, converts, hashes and stores its pairs, and how
 * TParameterSubstituter rewrites text. Parsed builds a list from text and Dump joins a list into
 * one string, so a single comparison covers names, values and order.
 */
#include "TarnBase/General/Runtime/ParameterList.h"

#include <gtest/gtest.h>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

TParameterList Parsed(const char* text, int* lines = nullptr) {
    TParameterList list;
    int counted = list.AddParametersFromString(text);
    if (lines) *lines = counted;
    return list;
}

std::string Dump(const TParameterList& list) {
    std::string text;
    for (const auto& pair : list.GetPairs()) text += std::string(pair.first) + "=" + std::string(pair.second) + ";";
    return text;
}
} // namespace

TEST(TParameterList, ParsingLines) {
    int lines = 0;
    // The blank line is not counted. The "# note" and "- x" lines are counted but add no pair,
    // which makes 5 lines and 3 pairs.
    TParameterList list = Parsed("a=1\r\n\r\n# note\r\n- x\r\nb = two words  \r\nflag\r\n", &lines);
    EXPECT_EQ(5, lines);
    EXPECT_EQ("a=1;b=two words;flag=true;", Dump(list));

    struct TCase {
        const char* text;
        const char* pairs;
    };
    // A value ends at the second "=", a name without a value becomes true, and a "#" after a space
    // does not start a comment.
    const TCase cases[] = {
        {"name=", "name=true;"},
        {"=value", "value=true;"},
        {"a=b=c", "a=b;"},
        {"   ", "=true;"},
        {" #not a comment", "#not a comment=true;"},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.pairs, Dump(Parsed(c.text))) << c.text;
}

TEST(TParameterList, TypedGetters) {
    TParameterList list = Parsed("B=TRUE\nOne=1\nYes=yes\nF=12.7\nN=-3\nE=1e5\nS= 5\nT=5-\nZ=\n");
    // AddParameter is needed for an empty value, since a parsed line "Empty=" would store "true".
    list.AddParameter("Empty", "");
    EXPECT_TRUE(list.GetBoolParameter("b", false));
    EXPECT_FALSE(list.GetBoolParameter("one", true));
    EXPECT_FALSE(list.GetBoolParameter("yes", true));
    EXPECT_TRUE(list.GetBoolParameter("missing", true));
    struct TCase {
        const char* name;
        int value;
    };
    // A fraction is cut off (12.7 gives 12), left-over characters as in "1e5" or "5-" give the
    // default, and a value that is present but empty gives 0.
    const TCase cases[] = {{"f", 12}, {"n", -3}, {"e", 99}, {"missing", 99}, {"t", 99}, {"empty", 0}};
    for (const TCase& c : cases) EXPECT_EQ(c.value, list.GetIntegerParameter(c.name, 99)) << c.name;
    EXPECT_FLOAT_EQ(12.7f, list.GetFloatParameter("F", 0));
}

TEST(TParameterList, LookupsByNameIdAndIndex) {
    TParameterList list;
    list.AddParameter("Path", "upper");
    list.AddParameter("a", "1");
    list.AddParameter("b", "2");
    list.AddParameter("a", "3");
    EXPECT_EQ(nullptr, list.GetParameter(TString("path")));
    // The lookup by TString depends on constness: the const form ignores letter case, the other
    // does not.
    const TParameterList& constant = list;
    ASSERT_NE(nullptr, constant.GetParameter(TString("path")));
    EXPECT_STREQ("upper", *constant.GetParameter(TString("path")));
    EXPECT_STREQ("upper", *list.GetParameter(TResource::StrToID("PATH")));

    TString name;
    // Index 3 is the second "a", but the value returned is that of the first, "1".
    EXPECT_STREQ("1", *list.GetParameter(3, name));
    EXPECT_STREQ("a", name);
    EXPECT_STREQ("upper", *list.GetParameter(-1, name));
    name = "kept";
    EXPECT_EQ(nullptr, list.GetParameter(9, name));
    EXPECT_STREQ("kept", name);

    EXPECT_STREQ("dflt", list.GetCheckedParameter("none", "dflt"));
    // Removes only the first "a", so the later pair with the value "3" is found next.
    EXPECT_TRUE(list.RemoveParameter("a"));
    EXPECT_STREQ("3", *list.GetParameter(TString("a")));
    EXPECT_FALSE(list.RemoveParameter("A"));
}

TEST(TParameterList, Hash) {
    EXPECT_EQ(0x811c9dc5u, TParameterList().GetHash());
    TParameterList ab, a;
    ab.AddParameter("ab", "c");
    a.AddParameter("a", "bc");
    // Nothing is hashed between name and value, so both lists feed the same characters "abc".
    EXPECT_EQ(ab.GetHash(), a.GetHash());
    TParameterList high;
    high.AddParameter("\x80", "");
    // The hash multiplies, then XORs in the character, which is widened as a signed value: \x80
    // becomes 0xFFFFFF80.
    EXPECT_EQ((0x811c9dc5u * 16777619u) ^ 0xFFFFFF80u, high.GetHash());
}

TEST(TParameterList, TextFormRoundTrip) {
    TParameterList list;
    list.AddParameter("name", "two words");
    list.AddParameter("x", "1");
    TMemorySink sink;
    TAsciiOutFilter out;
    ASSERT_TRUE(out.Open(sink.Get()));
    list.WriteAscii(out);
    out.CloseLayer();
    TParameterList read;
    TAsciiInFilter in;
    ASSERT_TRUE(in.Open(sink.Reread()));
    read.ReadAscii(in);
    EXPECT_EQ(Dump(list), Dump(read));
}

TEST(TParameterSubstituter, AppliesUntilNothingIsLeft) {
    TParameterSubstituter table;
    table.SetSubstitution("$A", "x$B");
    table.SetSubstitution("$B", "y");
    TString text("[$A]");
    // The result is searched again after a replacement: "[$A]" becomes "[x$B]" and then "[xy]".
    EXPECT_TRUE(table.Apply(text));
    EXPECT_STREQ("[xy]", text);

    TParameterSubstituter order;
    order.SetSubstitution("AB", "1");
    order.SetSubstitution("B", "2");
    TString bab("BAB");
    order.Apply(bab);
    EXPECT_STREQ("21", bab);

    TParameterList list;
    list.AddParameter("file", "$A.txt", &table);
    EXPECT_STREQ("xy.txt", *list.GetParameter(TString("file")));
}

TEST(TParameterSubstituter, CyclesEndWithAnError) {
    TParameterSubstituter table;
    EXPECT_FALSE(table.SetSubstitution("", "x"));
    table.SetSubstitution("$A", "<$B>");
    // The two entries name each other, so the text would grow without end. Apply gives up, returns
    // false and leaves the caller's text as it was.
    table.SetSubstitution("$B", "($A)");
    TString text("go $A");
    EXPECT_FALSE(table.Apply(text));
    EXPECT_STREQ("go $A", text);

    TParameterSubstituter self;
    // This replacement never changes the text, so a limit on its length alone would not end the
    // loop.
    self.SetSubstitution("$S", "$S");
    TString loop("$S");
    EXPECT_FALSE(self.Apply(loop));
}
