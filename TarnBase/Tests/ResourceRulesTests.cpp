/*
 * Checks how the text of a rule file becomes lists of parameters. Tests write a rule file into a
 * scratch directory, load it into a set for one keyword and match texts against it; MatchText
 * flattens the result into one string, so that order, merging and captured groups are compared
 * together. Matching rules of one priority merge into a single list in which later values replace
 * earlier ones, while another priority gives a list of its own.
 */
#include "TarnBase/Resources/ResourceRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {
typedef TResourceRuleSet::TText TText;

// The values a set gives a text: "key=value" per parameter, lists split by "|".
std::string MatchText(const TResourceRuleSet& set, const char* text, const char* key = nullptr);
std::string MatchText(const std::unique_ptr<TResourceRuleSet>& set, const char* text, const char* key = nullptr) {
    return MatchText(*set, text, key);
}

// Match has to return true even when no rule fits, and the result is then "". One empty list gives
// "" as well, so the two cases look alike here. Expected strings have parameter names in lower
// case and alphabetical order, whatever the order in the file.
std::string MatchText(const TResourceRuleSet& set, const char* text, const char* key) {
    TResourceRuleSet::TResults results;
    EXPECT_TRUE(set.Match(TText(text), &results, key));
    std::string out;
    for (size_t i = 0; i < results.size(); ++i) {
        if (i) out += "|";
        TParameterList& list = results[i];
        for (int p = 0; p < list.GetParameterCount(); ++p) {
            TText name;
            TText* value = list.GetParameter(p, name);
            if (p) out += ",";
            out += std::string(name.begin()) + "=" + value->begin();
        }
    }
    return out;
}

class ResourceRulesTest : public testing::Test {
protected:
    // Each call overwrites the same rules.rre. Sets loaded earlier keep working, since the rules
    // are read during LoadRuleFile.
    std::unique_ptr<TResourceRuleSet> Load(const char* keyword, const std::string& text) {
        auto set = std::make_unique<TResourceRuleSet>(TText(keyword));
        Write(text);
        EXPECT_TRUE(set->LoadRuleFile(TText(mPath.c_str())));
        return set;
    }
    void Write(const std::string& text) { mDir.WriteFile("rules.rre", text); }
    TScratchDir mDir;
    // Built from mDir, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string mPath = mDir / "rules.rre";
};
} // namespace

TEST(TResourceRuleSetWildcard, ConvertsEachCharacterOnce) {
    // "*" stops at a slash, "..." does not, and angle brackets become a group. In "...." the first
    // three dots are taken together and the fourth is an ordinary escaped dot. A backslash turns
    // into a slash, while "?" and "|" pass through unchanged.
    struct Case {
        const char* wildcard;
        const char* expression;
    } cases[] = {
        {"textures/*.tga", "textures/[^/]*\\.tga"},
        {"<...>.pat", "(.*?)\\.pat"},
        {"a$b(c)+[d]^{e}", "a\\$b\\(c\\)\\+\\[d\\]\\^\\{e\\}"},
        {"dir\\file?|x", "dir/file?|x"},
        {"....", ".*?\\."},
    };
    for (const Case& c : cases) EXPECT_STREQ(TResourceRuleSet::ConvertWildcard(c.wildcard), c.expression) << c.wildcard;
}

TEST_F(ResourceRulesTest, WildcardMatchesWholePathWithoutRegardToCase) {
    // The converted pattern has no anchors of its own, so the set must match the whole text;
    // otherwise "xtextures/wall.tga" would fit. The "old/" path fails because "*" does not cross a
    // slash.
    auto set = Load("PATHRULE", "PATHRULE \"textures/*.tga\" Type=\"TTexture\"\n");
    EXPECT_EQ(MatchText(set, "textures/wall.TGA"), "type=TTexture");
    EXPECT_EQ(MatchText(set, "textures/old/wall.tga"), "");
    EXPECT_EQ(MatchText(set, "xtextures/wall.tga"), "");
}

TEST_F(ResourceRulesTest, GroupsFormTheValue) {
    auto set = Load("PATHRULE", "\"<...>.pat\" Tag=\"$1\" Whole=\"[$&]\"\n");
    // $1 is the bracketed part, "Lab", and $& the whole match. Both keep the case of the text,
    // though matching ignores it.
    EXPECT_EQ(MatchText(set, "Lab.PAT"), "tag=Lab,whole=[Lab.PAT]");
}

TEST_F(ResourceRulesTest, EachSetReadsOnlyItsKeyword) {
    const char* text = "TAGRULE \"a*\" tag=\"from tag\"\n"
                       "\"a*\" Type=\"bare\"\n"
                       "pathrule \"a*\" Kind=\"keyword\"\n"
                       "TYPERULE \"a*\" default=\"fallback\"\n";
    // A line without a keyword belongs to PATHRULE alone, and keywords are read without regard to
    // case. So this set takes the second and third lines and merges them.
    EXPECT_EQ(MatchText(Load("PATHRULE", text), "abc"), "kind=keyword,type=bare");
    EXPECT_EQ(MatchText(Load("TAGRULE", text), "abc"), "tag=from tag");
    EXPECT_EQ(MatchText(Load("TYPERULE", text), "abc"), "default=fallback");
}

TEST_F(ResourceRulesTest, PrioritiesOrderTheListsAndTheLastMatchingRuleWins) {
    auto set = Load("TAGRULE", "TAGRULE \"*\" :5 tag=\"late\"\n"
                               "TAGRULE \"*\" tag=\"first\" default=\"d\"\n"
                               "TAGRULE \"a*\" tag=\"second\"\n"
                               "TAGRULE \"zzz\" tag=\"nomatch\"\n");
    // "abc" fits three rules. The two without a number share a list, where "second" replaces
    // "first" and the default stays; the rule with :5 comes after them although it is written
    // first.
    EXPECT_EQ(MatchText(set, "abc"), "default=d,tag=second|tag=late");
    EXPECT_EQ(MatchText(set, "xyz"), "default=d,tag=first|tag=late");
    // A key, in any case, keeps only that parameter. With "default" the list of priority 5 has
    // nothing left and is dropped, so no "|" follows.
    EXPECT_EQ(MatchText(set, "abc", "TAG"), "tag=second|tag=late");
    EXPECT_EQ(MatchText(set, "abc", "default"), "default=d");
}

TEST_F(ResourceRulesTest, RawExpressionsCommentsAndSkippedLines) {
    // This line is 1041 characters long and is skipped whole. The next has 1022: it is still read,
    // but its pattern of 1000 characters ends up empty, so it fits the empty text and not "qq".
    std::string longLine = "TAGRULE \"" + std::string(1020, 'a') + "\" tag=\"long\"";
    std::string emptyPatternLine = "TAGRULE \"" + std::string(1000, 'b') + "\" tag=\"empty\"";
    ASSERT_GE(emptyPatternLine.size(), 1014u);
    ASSERT_LT(emptyPatternLine.size(), 1024u);
    auto set = Load("TAGRULE", "# TAGRULE \"*\" tag=\"comment\"\n"
                               "   \n"
                               "TAGRULE \"\"^(old|new)_([0-9]+)$\"\" tag=\"$2_$1\"\n"
                               "TAGRULE no pattern here\n"
                               "TAGRULE \"q*\" tag=\"q\" novalue= other=\"x\"\n" +
                                   longLine + "\n" + emptyPatternLine + "\n");
    // $2 is "42" and $1 is "OLD". Doubled quotes mark a raw expression, which is used as written,
    // anchors included.
    EXPECT_EQ(MatchText(set, "OLD_42"), "tag=42_OLD");
    EXPECT_EQ(MatchText(set, "old_x"), "");
    // The parameter without a value ends the reading of its line: "tag" before it is kept, "other"
    // after it is lost.
    EXPECT_EQ(MatchText(set, "qq"), "tag=q");
    EXPECT_EQ(MatchText(set, std::string(1020, 'a').c_str()), "");
    EXPECT_EQ(MatchText(set, ""), "tag=empty");
}

TEST_F(ResourceRulesTest, BadExpressionDropsOnlyItsRuleWithAMessage) {
    // Must exist before Load, because the messages are written while the file is being read.
    TDebugCapture capture;
    auto set = Load("TAGRULE", "TAGRULE \"ok\" tag=\"fine\"\n"
                               "TAGRULE \"\"(unclosed\"\" tag=\"bad\" other=\"x\"\n"
                               "TAGRULE \"\"a{2,1}\"\" tag=\"bad\"\n"
                               "TAGRULE \"also\" tag=\"still read\"\n");
    EXPECT_EQ(MatchText(set, "ok"), "tag=fine");
    EXPECT_EQ(MatchText(set, "also"), "tag=still read");
    // The parameters of a dropped rule must not attach themselves to a neighbouring rule or match
    // as plain text.
    EXPECT_EQ(MatchText(set, "(unclosed"), "");
    EXPECT_NE(capture.Text().find(mPath + " at line 2"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find(mPath + " at line 3"), std::string::npos) << capture.Text();
}

TEST_F(ResourceRulesTest, FilesAddUpAndAreNamedAndTimed) {
    TResourceRuleSet set{TText("TAGRULE")};
    EXPECT_FALSE(set.LoadRuleFile(TText((mDir / "missing.rre").c_str())));
    EXPECT_TRUE(set.GetNewestRuleFileTime().IsZero());
    mDir.WriteFile("one.rre", "TAGRULE \"a\" tag=\"1\"\n");
    mDir.WriteFile("two.rre", "TAGRULE \"a\" tag=\"2\"\n");
    ASSERT_TRUE(set.LoadRuleFile(TText((mDir / "one.rre").c_str())));
    ASSERT_TRUE(set.LoadRuleFile(TText((mDir / "two.rre").c_str())));
    // "/" binds tighter than "+", so both paths are built before they are joined. The names appear
    // in the order of loading.
    EXPECT_EQ(std::string(set.GetRuleFileNames().begin()), mDir / "one.rre" + ", " + mDir / "two.rre");
    // Rules from a second file add to those of the first. At equal priority the file loaded later
    // wins, just as a later line does.
    EXPECT_EQ(MatchText(set, "a"), "tag=2");
    TFileTime newest = set.GetNewestRuleFileTime();
    EXPECT_FALSE(newest.IsZero());
    EXPECT_TRUE(newest.IsEqual(TFileTime::Now(), 60000));
}
