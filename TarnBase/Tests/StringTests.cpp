// TStringInt storage, editing, extracting, searching and comparing.
#include "TarnBase/General/Strings/FixedString.h"
#include "TarnBase/General/Strings/StaticString.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {
using HeapString = TString;
using Fixed16 = TStringInt<TStaticStringAllocationStrategy<16>>;
using Fixed64 = TStringInt<TStaticStringAllocationStrategy<64>>;

// Gives the allocator's running total, so a test takes one reading first and checks differences.
// Blocks held elsewhere then cancel out.
uint32_t HeapBytes() { return GetAllocatorInstance().GetTotalAlloc(); }

// A fixed-capacity string followed by bytes that must never change.
template <class T>
struct Guarded {
    // The order of these two members matters: the guard lies behind the text in memory, so a write
    // that runs off the end of the string lands in the guard bytes.
    T text;
    char guard[32];
    // 0x5A fits a signed char as well as an unsigned one, so the comparison in GuardIntact works
    // whichever kind plain char is.
    Guarded() { std::memset(guard, 0x5A, sizeof guard); }
    bool GuardIntact() const {
        for (char c : guard)
            if (c != 0x5A) return false;
        return true;
    }
};
} // namespace

// --- Heap storage ---

TEST(TStringIntHeap, EmptyStringsHoldNoBlock) {
    uint32_t before = HeapBytes();
    HeapString byDefault, fromNull(nullptr), fromEmpty(""), assigned("text");
    // This string held a block for "text". Assigning an empty text has to give that block back, or
    // the total below would stay above the first reading.
    assigned = "";
    HeapString copy(byDefault);
    EXPECT_EQ(HeapBytes(), before);
    for (const HeapString* s : {&byDefault, &fromNull, &fromEmpty, &assigned, &copy}) {
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetData(), byDefault.GetData()); // the one shared empty text
        EXPECT_EQ(*s->GetData(), 0);
    }
}

// A block holds an 8-byte capacity header, the text and its terminator. A
// copy takes exactly its length; a string that grows takes half as much room
// again, and later edits that fit stay in the block.
TEST(TStringIntHeap, BlocksAreExactWhenCopiedAndGrowGeometrically) {
    uint32_t before = HeapBytes();
    HeapString s("abcdef");
    // Six characters and the terminator make 7 bytes, and the capacity header adds 8.
    EXPECT_EQ(HeapBytes() - before, 7u + 8u);

    // The address is kept to tell an edit in place from one that moved the text to another block.
    const char* block = s.GetData();
    s.ReplaceSubstring(2, 2, "XY");
    EXPECT_STREQ(s, "abXYef");
    EXPECT_EQ(s.GetData(), block); // same length: in place
    // A count of -1 overwrites as many characters as the new text has, here two, so the length
    // stays at 6 and the block is kept.
    s.ReplaceSubstring(2, -1, "ZW");
    EXPECT_STREQ(s, "abZWef");
    EXPECT_EQ(s.GetData(), block);
    s.LowerCase().UpperCase();
    EXPECT_EQ(s.GetData(), block);

    s = "abcdef";
    s.ReplaceSubstring(2, 1, "XY");
    EXPECT_STREQ(s, "abXYdef");
    // The new length is 7. Half of that again is 3, so the block has room for 10 characters, plus
    // 1 for the terminator and 8 for the header.
    EXPECT_EQ(HeapBytes() - before, 10u + 1u + 8u);
    block = s.GetData();
    // Seven characters and three more fill the room for 10 exactly, so this is the last append
    // that can stay in the block.
    s.Append("abc");
    EXPECT_STREQ(s, "abXYdefabc");
    EXPECT_EQ(s.GetData(), block); // fits the room left by the last growth
    // The eleventh character no longer fits and forces a new block.
    s.Append("!");
    EXPECT_NE(s.GetData(), block);
    s.DeleteSubstring(0, 3);
    EXPECT_STREQ(s, "Ydefabc!");

    s.DeleteSubstring(0, -1); // -1 removes nothing
    EXPECT_STREQ(s, "Ydefabc!");
    s.DeleteSubstring(0, s.GetLength());
    EXPECT_TRUE(s.IsEmpty());
    // The string is still in scope here, so the block was given back by the deletion and not by
    // the destructor.
    EXPECT_EQ(HeapBytes(), before);
}

// In these edits the source text lies inside the string being changed, so the old characters must
// stay readable until they have been copied.
TEST(TStringIntHeap, EditsMayReadTheirOwnText) {
    HeapString s("abcdef");
    s.SetText(s.GetData() + 2); // the old block is freed only after the copy
    EXPECT_STREQ(s, "cdef");
    // Doubling the text needs a larger block while the source still points into the old one.
    s.Append(s.GetData());
    EXPECT_STREQ(s, "cdefcdef");
    s = s;
    s = s.GetData();
    EXPECT_STREQ(s, "cdefcdef");
    // The source is the second "cdef" and the target is the first, so a correct edit leaves the
    // text as it was.
    s.ReplaceSubstring(0, 4, s.GetData() + 4);
    EXPECT_STREQ(s, "cdefcdef");
}

TEST(TStringIntHeap, ReplaceSubstringPastTheEndGrowsInsteadOfOverwriting) {
    HeapString s("abc");
    s.ReplaceSubstring(2, -1, "XY"); // only one character is there to overwrite
    EXPECT_STREQ(s, "abXY");
    s.ReplaceSubstring(-1, 0, "!"); // -1 is the end
    EXPECT_STREQ(s, "abXY!");
    // Insert on the heap string takes -1 as the end, whereas InsertDataIntoBuffer on a fixed
    // string, tested further down, clamps -1 to the front.
    s.Insert(-1, 'z');
    EXPECT_STREQ(s, "abXY!z");
}

TEST(TStringInt, ConstructionFromCount) {
    EXPECT_STREQ(HeapString("abcdef", 3), "abc");
    // The count is only an upper limit, and copying stops at the terminator. The largest unsigned
    // value also shows up any sum such as count + 1 that would wrap to 0.
    EXPECT_STREQ(HeapString("abcdef", UINT_MAX), "abcdef");
    EXPECT_STREQ(HeapString(nullptr, 3), "");
    // There is no terminator in this array, so a constructor that measured the text first would
    // read beyond it. The count has to bound the reading too.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_STREQ(HeapString(unterminated, 2), "xy");
    EXPECT_STREQ(Fixed16(unterminated, 2), "xy");
}

TEST(TStringInt, CreateFilled) {
    HeapString s("old");
    EXPECT_STREQ(s.CreateFilled(3, 'x'), "xxx");
    EXPECT_STREQ(s.CreateFilled(0, 'x'), "");
    // Filling with the zero character gives an empty string, because the text ends at its first
    // character.
    EXPECT_STREQ(s.CreateFilled(4, 0), "");
    Guarded<Fixed16> f;
    // Of the 16 bytes one is kept for the terminator, so 40 requested characters are cut to 15.
    EXPECT_EQ(f.text.CreateFilled(40, 'y').GetLength(), 15);
    EXPECT_TRUE(f.GuardIntact());
}

// --- Fixed capacity ---

TEST(TStringIntFixed, InsertClampsThePosition) {
    struct Case {
        int position;
        const char* expected;
    } cases[] = {
        {2, "ABxyCDEFGH"},
        {50, "ABCDEFGHxy"},
        {-3, "xyABCDEFGH"},
        {-1, "xyABCDEFGH"},
    };
    // Position 50 lies past the 8 characters and becomes the end, while negative positions become
    // 0.
    for (const Case& c : cases) {
        Fixed64 s("ABCDEFGH");
        s.InsertDataIntoBuffer(c.position, "xy");
        EXPECT_STREQ(s, c.expected) << c.position;
    }
}

// The two kinds of storage differ here: with a count of 0 the heap string inserts the new text at
// the position, and the fixed string stays unchanged. Code written for both cannot use a zero
// count as an insertion.
TEST(TStringIntFixed, CountZeroNeverInserts) {
    Fixed64 fixed("abc");
    fixed.ReplaceSubstring(1, 0, "XY");
    EXPECT_STREQ(fixed, "abc");
    fixed.DeleteSubstring(1, 0);
    EXPECT_STREQ(fixed, "abc");
    HeapString heap("abc");
    heap.ReplaceSubstring(1, 0, "XY");
    EXPECT_STREQ(heap, "aXYbc");
}

TEST(TStringIntFixed, NullTextsAddNothing) {
    Fixed64 s("ab");
    s.Append(static_cast<const char*>(nullptr)).Prepend(nullptr).Insert(1, static_cast<const char*>(nullptr));
    EXPECT_STREQ(s, "ab");
    EXPECT_STREQ(s.Plus(nullptr), "ab");
    // A null separator joins the parts directly, as an empty one would.
    EXPECT_STREQ(Fixed64::Join(nullptr, {Fixed64("a"), Fixed64("b")}), "ab");
}

TEST(TStringIntFixed, NeverWritesPastItsArray) {
    const std::string longText(100, 'z');
    Guarded<Fixed16> g;
    Fixed16& s = g.text;

    s = longText.c_str();
    EXPECT_EQ(s.GetLength(), 15);
    // Starting from 15 times 'z', Append adds nothing, Prepend gives "front" and ten 'z', and
    // Insert gives "fromiddlentzzzz". Replacing the one character at 1 with the long text then
    // leaves 'f' and fourteen 'z', which is why the check below expects "fzzzz".
    s.Append("more").Prepend("front").Insert(3, "middle").ReplaceSubstring(1, 1, longText.c_str());
    EXPECT_EQ(s.GetLength(), 15);
    EXPECT_EQ(std::string(s).substr(0, 5), "fzzzz");

    s = "0123456789";
    // Two characters stay in front and ten are inserted, so 15 - 12 = 3 characters of the old tail
    // survive: "234".
    s.Insert(2, "abcdefghij"); // the tail that no longer fits is dropped
    EXPECT_STREQ(s, "01abcdefghij234");
    s = "ab";
    // The replacement is counted as 1 even though its text is cut: 'a' stays and only 14 of the
    // 100 characters fit.
    EXPECT_EQ(s.Replace("b", longText.c_str()), 1);
    EXPECT_EQ(s.GetLength(), 15);
    // The string is filled to capacity first, so the character and the formatted numbers appended
    // next find no room at all.
    s.CreateFilled(15, 'q');
    s.Append('!').Append(12345).AppendHex(0xFFFFFFFFu).Append(1.25f, 6);
    EXPECT_EQ(s.GetLength(), 15);
    // Checked last, so that one look at the guard covers the edits above it.
    EXPECT_TRUE(g.GuardIntact());

    Fixed16 copy(longText.c_str(), 90);
    EXPECT_EQ(copy.GetLength(), 15);
}

// --- Operations, the same on the heap string and on a fixed one ---

template <class T>
class TStringIntOps : public ::testing::Test {};
using StringTypes = ::testing::Types<HeapString, Fixed64>;
// Each TYPED_TEST below runs once per listed type, with TypeParam naming the type, so its
// expectations must hold for heap and fixed storage alike.
TYPED_TEST_SUITE(TStringIntOps, StringTypes);

TYPED_TEST(TStringIntOps, Extracting) {
    TypeParam abc("abc"), s("abcdef");
    // A count of -1 means the whole text, and a count beyond the length is cut to it.
    EXPECT_STREQ(abc.Left(-1), "abc");
    EXPECT_STREQ(abc.Left(100), "abc");
    EXPECT_STREQ(abc.Left(0), "");
    EXPECT_STREQ(abc.Left(2), "ab");
    EXPECT_STREQ(s.Right(2), "ef");
    EXPECT_STREQ(s.Right(10), "abcdef");
    EXPECT_STREQ(s.Middle(1, -1), "bcdef");
    EXPECT_STREQ(s.Middle(1, 2), "bc");
    EXPECT_STREQ(s.Middle(4, 10), "ef");
    // Both arguments are positions and the last one is included, unlike Middle, whose second
    // argument is a count.
    EXPECT_STREQ(s.MiddleRange(1, 3), "bcd");
    // An end just before the start gives nothing, but an end further back gives the rest of the
    // text. That fits a count of last - first + 1: 0 for the range 3 to 2, and -2 for the range 3
    // to 0.
    EXPECT_STREQ(s.MiddleRange(3, 2), "");
    EXPECT_STREQ(s.MiddleRange(3, 0), "def");
    EXPECT_STREQ(s.MiddleRange(3, 50), "def");
    // A negative position counts back from the end, so -2 is position 4. One that falls before the
    // start, such as -7 here, gives an empty string and is not clamped.
    EXPECT_STREQ(s.From(-2), "ef");
    EXPECT_STREQ(s.From(2), "cdef");
    EXPECT_STREQ(s.From(6), "");
    EXPECT_STREQ(s.From(-7), "");
    EXPECT_STREQ(s.Plus("gh"), "abcdefgh");
    // The extracting calls and Plus return new strings, so the source must come out unchanged.
    EXPECT_STREQ(s, "abcdef");
}

// Matches do not overlap, and the search goes on behind each one: in "aaa" the pair at 0 is
// replaced and the last 'a' stays. For "ababc" in "abababc", four characters match before 'a'
// meets 'c'. The search must then keep the last "ab" as a new beginning to find the match at 2.
TYPED_TEST(TStringIntOps, ReplaceText) {
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        const char* expected;
        int count;
    } cases[] = {
        {"aaaa", "aa", "b", "bb", 2},
        {"aaa", "aa", "b", "ba", 1},
        {"ababbabbb", "ababbb", "X", "ababbabbb", 0},
        {"abababc", "ababc", "X", "abX", 1}, // the table restarts inside a partial match
        {"a-b-c", "-", "", "abc", 2},
        {"x", "x", "", "", 1},
        {"abc", "", "Z", "abc", 0},
        {"one two", "two", "three", "one three", 1},
    };
    for (const Case& c : cases) {
        TypeParam s(c.text);
        EXPECT_EQ(s.Replace(c.find, c.with), c.count) << c.text << " " << c.find;
        EXPECT_STREQ(s, c.expected) << c.text << " " << c.find;
    }
}

TYPED_TEST(TStringIntOps, ReplaceCharacter) {
    TypeParam s("a-b-c");
    EXPECT_EQ(s.Replace('-', '+'), 2);
    EXPECT_STREQ(s, "a+b+c");
    EXPECT_EQ(s.Replace('+', 0), 2); // every one counted, the text cut at the first
    EXPECT_STREQ(s, "a");
    EXPECT_EQ(s.Replace('q', 'r'), 0);
}

TYPED_TEST(TStringIntOps, Trimming) {
    TypeParam blanks(" \t \t"), inner(" a b "), left("xxaxx"), keep("abc");
    EXPECT_STREQ(blanks.Trim(" \t"), "");
    EXPECT_STREQ(inner.Trim(" \t"), "a b");
    // The trimming calls change the string itself, so TrimRight on the next line starts from "axx"
    // and not from "xxaxx".
    EXPECT_STREQ(left.TrimLeft("x"), "axx");
    EXPECT_STREQ(left.TrimRight("x"), "a");
    EXPECT_STREQ(keep.Trim(""), "abc");
    TypeParam right("ab  ");
    // The argument is the set of characters to remove, not only blanks: "ab  " becomes "ab", and
    // then the leading 'a' goes too.
    EXPECT_STREQ(right.RemoveTrailingWhiteSpace(" ").RemoveLeadingWhiteSpace("a"), "b");
}

TYPED_TEST(TStringIntOps, Editing) {
    TypeParam s("cd");
    // Appending the zero character adds nothing, so the text is "abcdefg" before '>' goes in
    // front.
    s.Prepend("ab").Append("ef").Append('g').Append(static_cast<char>(0)).Insert(0, '>');
    EXPECT_STREQ(s, ">abcdefg");
    // One character replaces two, giving ">Xcdefg", and the deletion then drops the '>'.
    s.ReplaceSubstring(1, 2, 'X').DeleteSubstring(0, 1);
    EXPECT_STREQ(s, "Xcdefg");
    EXPECT_STREQ(s.UpperCase(), "XCDEFG");
    EXPECT_STREQ(s.LowerCase(), "xcdefg");
}

TYPED_TEST(TStringIntOps, Words) {
    EXPECT_STREQ(TypeParam("hello world").GetFirstWord(' '), "hello");
    // Leading separators are kept as part of the first word instead of ending it at once.
    EXPECT_STREQ(TypeParam("  hello world").GetFirstWord(" "), "  hello");
    // A newline ends the word even when it is not the separator asked for.
    EXPECT_STREQ(TypeParam("one\ntwo").GetFirstWord(static_cast<char>(0)), "one");
    // A text argument is a set of separators, so the comma alone ends the word here.
    EXPECT_STREQ(TypeParam("a,b c").GetFirstWord(", "), "a");

    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"hello world", "world"},          {"hello", ""}, {"hello ", ""},
        {"  hello world", " hello world"}, {"a\nb", "b"}, {"\nb c", "c"},
    };
    // A separator at the very front ends an empty word, so "  hello world" loses a single blank. A
    // newline at the front does not: "\nb c" loses everything up to and including the blank.
    // Without a separator the whole text goes.
    for (const Case& c : cases) {
        TypeParam s(c.text);
        s.RemoveFirstWord(' ');
        EXPECT_STREQ(s, c.expected) << c.text;
    }
}

TYPED_TEST(TStringIntOps, SplitAndJoin) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"a"}},
        {",,a", {"", "a"}},
        {",", {""}},
        {"", {}},
        {"a;b", {"a;b"}},
    };
    // One separator at the front is skipped without giving a field, and after that each further
    // one ends a field, which may be empty. So ",a" gives one field, ",,a" gives an empty one and
    // "a", and "a," ends with an empty one.
    for (const Case& c : cases) {
        auto parts = TypeParam(c.text).Split(",");
        // Converted to std::string so that the whole list is compared in one check and printed
        // when it differs.
        std::vector<std::string> got(parts.begin(), parts.end());
        EXPECT_EQ(got, c.fields) << c.text;
    }
    TLibVector<TypeParam> parts{TypeParam("a"), TypeParam("b"), TypeParam("c")};
    auto mixed = TypeParam("a;b,c").Split(",;");
    EXPECT_EQ(std::vector<std::string>(mixed.begin(), mixed.end()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_STREQ(TypeParam::Join(", ", parts), "a, b, c");
    EXPECT_STREQ(TypeParam::Join(", ", {TypeParam("solo")}), "solo");
    EXPECT_STREQ(TypeParam::Join(", ", {}), "");
}

TYPED_TEST(TStringIntOps, Searching) {
    TypeParam abc("abc"), path("a/b/c"), mixed("Hello World");
    EXPECT_EQ(abc.FindSubstring("B", 0, false), 1);
    EXPECT_EQ(abc.FindSubstring("B", 0, true), -1);
    // An empty text is found at the position where the search starts.
    EXPECT_EQ(abc.FindSubstring("", 2, true), 2);
    EXPECT_EQ(abc.FindSubstring(TypeParam("c"), 1, true), 2);
    EXPECT_EQ(mixed.FindSubstring("WORLD", 0, false), 6);
    // The search starts behind the first 'o' at 4, and the result still counts from the beginning
    // of the string.
    EXPECT_EQ(mixed.FindSubstring("o", 5, true), 7);
    EXPECT_EQ(mixed.FindSubstring("worlds", 0, false), -1);
    // With case respected only the 'd' at 10 matches. Without it the 'W' at 6 comes first.
    EXPECT_EQ(mixed.FindAny("wd", 0, true), 10);
    EXPECT_EQ(mixed.FindAny("wd", 0, false), 6);
    EXPECT_EQ(mixed.FindAny("", 0, true), -1);
    EXPECT_EQ(mixed.FindAny(static_cast<const char*>(nullptr), 0, true), -1);
    EXPECT_EQ(path.FindLastOccurence('/'), 3);
    // Searching for the zero character finds the terminator, whose position is the length.
    EXPECT_EQ(path.FindLastOccurence(0), 5);
    EXPECT_EQ(path.FindLastOccurence('x'), -1);
    EXPECT_TRUE(abc.TestChar(-1, 'c'));
    EXPECT_FALSE(abc.TestChar(3, 'c'));
    EXPECT_FALSE(abc.TestChar(-4, 'a'));
    EXPECT_TRUE(abc.TestChar(0, "xa"));
    EXPECT_FALSE(abc.TestChar(0, ""));
}

TYPED_TEST(TStringIntOps, Comparing) {
    TypeParam abc("abc");
    EXPECT_EQ(abc.Compare("abd", true), -1);
    EXPECT_EQ(abc.Compare("abb", true), 1);
    EXPECT_EQ(abc.Compare("abc", true), 0);
    EXPECT_EQ(abc.Compare("ABC", false), 0);
    EXPECT_GT(abc.Compare("ABB", false), 0);
    // Compare ranks null like an empty text, below "abc" and equal to an empty string. The ==
    // operator further down differs: null equals no string there, not even an empty one.
    EXPECT_EQ(abc.Compare(nullptr, true), 1);
    EXPECT_EQ(TypeParam().Compare(nullptr, true), 0);
    // The last argument limits how many characters are compared. With 2 the differing third one is
    // ignored, with 3 it counts.
    EXPECT_EQ(abc.Compare("abX", true, 2), 0);
    EXPECT_EQ(abc.Compare("ABX", false, 2), 0);
    EXPECT_NE(abc.Compare("abX", true, 3), 0);
    EXPECT_EQ(TypeParam("\xe9").Compare("a", true), 1); // bytes compare unsigned

    EXPECT_FALSE(abc == static_cast<const char*>(nullptr));
    EXPECT_FALSE(TypeParam() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc == TypeParam("abc"));
    EXPECT_TRUE(abc < TypeParam("abd"));
    EXPECT_TRUE(abc > TypeParam("ab"));
    EXPECT_TRUE(abc != TypeParam("ABC"));
}

// --- Text holders ---

TEST(TStaticString, ViewsAndCompares) {
    const char* text = "Hello";
    TStaticString a(text), b("World"), none;
    // The holder keeps the caller's pointer instead of copying, so the text must outlive it.
    EXPECT_EQ(a.GetData(), text);
    EXPECT_EQ(a.GetLength(), 5);
    EXPECT_EQ(none.GetLength(), 0);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a == TStaticString("Hello"));
    EXPECT_EQ(a.FindSubstring("LL", 0, false), 2);
    EXPECT_EQ(a.FindSubstring("LL", 0, true), -1);
}

TEST(TFixedString, CopiesAndCutsAt1023) {
    TFixedString a("abc"), b;
    b = a;
    EXPECT_STREQ(b.GetData(), "abc");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a < TFixedString("abd"));
    const std::string longText(3000, 'k');
    b = longText.c_str();
    // The 3000 characters are cut to 1023, which with the terminator makes 1024 bytes.
    EXPECT_EQ(std::strlen(b.GetData()), 1023u);
    TFixedString copy(b);
    EXPECT_TRUE(copy == b);
}
