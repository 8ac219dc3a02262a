/*
 * Fills placeholders in a text with values and checks the result, then checks two reference
 * counters. A template is built from its text and optional delimiters, takes values through
 * SetField, AddToField or a whole replacement table, and hands out the filled text through
 * GetResult or WriteFile. Setting a field the text does not have returns false and leaves the
 * others as they were. The counter tests compare an object that deletes itself on its last release
 * with a plain member counter that does not.
 */
#include <unistd.h>
#include "TarnBase/General/RefCount2.h"
#include "TarnBase/General/Strings/SimpleTemplate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

typedef TSimpleTemplate::TText TText;

// The result starts out as "stale", so a GetResult that appended to its argument or left it
// unchanged would show up in the comparisons.
TText Filled(TSimpleTemplate& t) {
    TText result("stale");
    EXPECT_TRUE(t.GetResult(result));
    return result;
}

} // namespace

TEST(TSimpleTemplate, FillsNamedFields) {
    TSimpleTemplate t(TText("Dear ##Name##, you owe ##Sum## (##Name##)."), nullptr, nullptr);
    EXPECT_TRUE(t.SetField(TText("Name"), "Ann"));
    EXPECT_TRUE(t.SetField(TText("Sum"), "5"));
    EXPECT_STREQ(Filled(t), "Dear Ann, you owe 5 (Ann).");
    EXPECT_FALSE(t.SetField(TText("name"), "x")); // names are case-sensitive
    EXPECT_FALSE(t.AddToField(TText("Other"), "x"));
    EXPECT_STREQ(Filled(t), "Dear Ann, you owe 5 (Ann).");
}

TEST(TSimpleTemplate, ValuesRunTogetherAndEmptyFieldsVanish) {
    TSimpleTemplate t(TText("<##Name##|##Rest##>"), nullptr, nullptr);
    // AddToField appends to the value, so X and Y give XY, while SetField below throws both away
    // for Z. Rest is never given a value and comes out as nothing.
    t.AddToField(TText("Name"), "X");
    t.AddToField(TText("Name"), "Y");
    EXPECT_STREQ(Filled(t), "<XY|>");
    t.SetField(TText("Name"), "Z");
    EXPECT_STREQ(Filled(t), "<Z|>");
}

TEST(TSimpleTemplate, OnlyValidNamesArePlaceholders) {
    // A name may not begin with a digit, hold a space or be empty; such text stays as written,
    // delimiters included. In "####A1##" the first two hashes have no name after them and are
    // kept, the next two open A1, and the result is "##v".
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"##1st## ##a b## ##A1##", "##1st## ##a b## v"},
        {"####A1##", "##v"},
        {"##A1", "##A1"}, // no end delimiter
        {"x##", "x##"},
        {"##A1##tail", "vtail"},
        {"", ""},
    };
    for (const Case& c : cases) {
        TSimpleTemplate t{TText(c.text), nullptr, nullptr};
        t.SetField(TText("A1"), "v");
        EXPECT_STREQ(Filled(t), c.result) << c.text;
    }
}

TEST(TSimpleTemplate, OwnDelimiters) {
    TText open("[["), close("]]"), hashes("##");
    // With its own delimiters a template no longer sees the default ones, so ##Name## stays plain
    // text.
    TSimpleTemplate brackets(TText("a [[Name]] b ##Name##"), &open, &close);
    brackets.SetField(TText("Name"), "N");
    EXPECT_STREQ(Filled(brackets), "a N b ##Name##");

    // A start delimiter given alone also serves as the end delimiter.
    TSimpleTemplate startOnly(TText("##Name## [[Name]]"), &hashes, nullptr);
    startOnly.SetField(TText("Name"), "N");
    EXPECT_STREQ(Filled(startOnly), "N [[Name]]");

    TSimpleTemplate endIgnored(TText("##Name##"), nullptr, &close); // no start: both "##"
    EXPECT_TRUE(endIgnored.SetField(TText("Name"), "N"));
    EXPECT_STREQ(Filled(endIgnored), "N");
    EXPECT_STREQ(TSimpleTemplate::DefaultDelim, "##");
}

TEST(TSimpleTemplate, SetFieldsFromATable) {
    TSimpleTemplateReplacements table;
    TText ann("Ann"), bob("Bob"), other("zzz");
    table.Add(TText("Name"), ann, false);
    table.Add(TText("Name"), bob, false); // kept: replace not asked
    TText got;
    EXPECT_TRUE(table.Get(TText("Name"), got));
    EXPECT_STREQ(got, "Ann");
    // With true as the last argument the stored value is replaced, so Ann becomes Bob.
    table.Add(TText("Name"), bob, true);
    table.Add(TText("Nobody"), other, false);
    EXPECT_FALSE(table.Get(TText("Missing"), got));
    EXPECT_STREQ(got, "Ann"); // untouched
    EXPECT_TRUE(table.Get(TText("Name"), got));
    EXPECT_STREQ(got, "Bob");

    TSimpleTemplate t(TText("Hi ##Name##"), nullptr, nullptr);
    // One unknown name makes the whole call return false, but the fields that do exist are still
    // filled, as the next line shows.
    EXPECT_FALSE(t.SetFields(table)); // Nobody is no field
    EXPECT_STREQ(Filled(t), "Hi Bob");
}

TEST(TSimpleTemplate, WritesTheFilledTextToAFile) {
    TSimpleTemplate t(TText("Name: ##Name##\nEnd\n"), nullptr, nullptr);
    t.SetField(TText("Name"), "Ann");
    // The process id in the name keeps test processes running at the same time from writing the
    // same file.
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "-simple_template_out.txt";
    ASSERT_TRUE(t.WriteFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "Name: Ann\nEnd\n");
    std::remove(path.c_str());
    EXPECT_FALSE(t.WriteFile((testing::TempDir() + std::to_string(::getpid()) + "-no_such_dir_x9/out.txt").c_str()));
}

namespace {

// Counts destructor calls in an int owned by the test, which can still be read once the object is
// gone.
struct TCounted : TRefCount2 {
    explicit TCounted(int* deleted) : mDeleted(deleted) {}
    ~TCounted() override { ++*mDeleted; }
    int* mDeleted;
};

} // namespace

TEST(TRefCount2, DeletesOnTheLastRelease) {
    int deleted = 0;
    TCounted* object = new TCounted(&deleted);
    // A new object starts at zero, not one: the first AddRef takes ownership, and a release must
    // match it.
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->AddRef("a"), 1);
    EXPECT_EQ(object->AddRef("b"), 2);
    EXPECT_EQ(object->ReleaseRef("a"), 1);
    EXPECT_EQ(deleted, 0);
    // This release deletes the object, so from here on only the local counter may be read, not the
    // pointer.
    EXPECT_EQ(object->ReleaseRef("b"), 0);
    EXPECT_EQ(deleted, 1);

    TRefCount2Member member;
    EXPECT_EQ(member.AddRef("x"), 1);
    EXPECT_EQ(member.ReleaseRef("x"), 0);
    EXPECT_EQ(member.ReleaseRef("x"), -1); // a plain counter: never deletes
    EXPECT_TRUE(GetUnmatchedRefs(&member).IsEmpty());
}
