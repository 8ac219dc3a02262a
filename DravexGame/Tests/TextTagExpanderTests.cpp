/*
 * Checks that a tag expander copies plain text, offers the text between its delimiters to
 * handlers, and on failure returns false with the output written so far.
 */
#include "DravexGame/Entities/TextTagExpander.h"

#include <gtest/gtest.h>

namespace {

// Expands "{name}" to "<name>"; refuses "{bad}".
TTextTagExpander MakeExpander(int* offered = nullptr) {
    TTextTagExpander expander('{', '}');
    expander.AddHandler([offered](std::string& out, const char* start, const char* end, void*) {
        // Counted before the refusal below, so refused tags count too; the counter must outlive
        // the returned expander.
        if (offered) ++*offered;
        std::string tag(start, end);
        if (tag == "bad") return false;
        out += "<" + tag + ">";
        return true;
    });
    return expander;
}

} // namespace

TEST(TextTagExpanderTest, ExpandsTagsAndCopiesTheRest) {
    // A failed expansion keeps what came before the failing tag: "ab{bad}cd" gives false and "ab",
    // and "cd" is not copied.
    struct Case {
        const char* text;
        bool result;
        const char* output;
    } cases[] = {
        {"plain text", true, "plain text"},
        {"a{x}b{yy}", true, "a<x>b<yy>"},
        {"ab{unclosed", false, "ab"},
        {"ab{bad}cd", false, "ab"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(MakeExpander().Expand(out, c.text, nullptr), c.result) << c.text;
        EXPECT_EQ(out, c.output) << c.text;
    }
}

TEST(TextTagExpanderTest, EmptyTagIsOfferedAndNoHandlerRefuses) {
    int offered = 0;
    std::string out;
    EXPECT_TRUE(MakeExpander(&offered).Expand(out, "x{}y", nullptr));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(out, "x<>y");

    // With no handler added, nothing accepts "b", so expansion stops after "a".
    TTextTagExpander bare('[', ']');
    std::string plain;
    EXPECT_FALSE(bare.Expand(plain, "a[b]", nullptr));
    EXPECT_EQ(plain, "a");
}

TEST(TextTagExpanderTest, HandlersAreAskedInOrderWithTheContext) {
    // One character both opens and closes here, so the second "%" in "Hi %n%!" ends the tag.
    TTextTagExpander expander('%', '%');
    std::string seen;
    expander.AddHandler([&seen](std::string&, const char*, const char*, void*) {
        seen += "1";
        return false;
    });
    expander.AddHandler([&seen](std::string& out, const char*, const char*, void* context) {
        seen += "2";
        // The context is the address of the caller's pointer, hence the extra level of
        // indirection.
        out += *static_cast<const char**>(context);
        return true;
    });
    const char* name = "Dravex";
    std::string out;
    EXPECT_TRUE(expander.Expand(out, "Hi %n%!", &name));
    EXPECT_EQ(out, "Hi Dravex!");
    EXPECT_EQ(seen, "12");
}
