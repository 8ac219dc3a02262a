#include <gtest/gtest.h>

#include "TarnGUI/Controls/TextLayout.h"

#include <cmath>
#include <list>
#include <string>
#include <vector>

namespace {

// Test font: height 10, leading 2, tracking 1; letters 5 wide except 'W'
// (20), space 3 and line feed 0. A letter's texture rectangle is (code,
// code + 1) across and (0, 1) down, so a quad's u names its character.
class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        font = new TFont;
        font->SetMetrics(10, 2, 1);
        for (char16_t c = u'a'; c <= u'z'; ++c) SetLetter(c, 5);
        for (char16_t c = u'A'; c <= u'Z'; ++c) SetLetter(c, 5);
        SetLetter(u'W', 20);
        SetLetter(u' ', 3);
        SetLetter(u'\n', 0);
    }
    void TearDown() override { font->ReleaseRef(); }

    void SetLetter(char16_t c, int width) {
        float code = static_cast<float>(c);
        font->SetLetter(c, width, TRectangle(code, code + 1.0f, 0.0f, 1.0f));
    }

    // The layout keeps pointers into 16-bit text: the fixture keeps it alive.
    void Add(TTextLayout& layout, const std::u16string& text, uint32_t tag) {
        const std::u16string& kept = texts.emplace_back(text);
        layout.AddText(kept.data(), kept.data() + kept.size(), tag);
    }

    struct TEvent {
        TTextDrawContext::TFlags flag;
        uint32_t tag;
        TRectangle glyph;
        size_t vertex; // vertices written before the call
    };
    struct TRecord {
        std::string text; // "tag:chars|tag:chars/tag:chars": '|' between spans, '/' between lines
        std::vector<TEvent> events;
        std::vector<TLitVertex> vertices;
        int drawn = 0;
    };
    struct TCallbackState {
        std::vector<TLitVertex>* storage;
        std::vector<TEvent>* events;
        const std::vector<uint32_t>* redTags;
    };

    // Vertices Draw has not written keep z = -1, so the callback can tell how
    // far the cursor has gone.
    static size_t Written(const std::vector<TLitVertex>& storage) {
        size_t i = 0;
        while (i < storage.size() && storage[i].z != -1.0f) ++i;
        return i;
    }

    static void Callback(void* data, TTextDrawContext& context, uint32_t tag) {
        auto& state = *static_cast<TCallbackState*>(data);
        state.events->push_back({context.GetFlags(), tag, context.GetGlyphRect(), Written(*state.storage)});
        if (context.GetFlags() != TTextDrawContext::F_SpanBegin) return;
        for (uint32_t red : *state.redTags)
            if (red == tag) context.SetTextColour(TPackColour(0xFFFF0000u));
    }

    // Draws the layout and reads its lines and spans back from the callbacks
    // and the quads' texture left edges (a new line is a new pen top).
    static TRecord Render(const TTextLayout& layout, TTextDrawContext& context, std::vector<TLitVertex>& storage,
                          const std::vector<uint32_t>& redTags = {}) {
        TRecord record;
        TCallbackState state{&storage, &record.events, &redTags};
        context.SetSpanCallback(&state, &Callback);
        record.drawn = layout.Draw(context);
        record.vertices.assign(storage.begin(), storage.begin() + 4 * record.drawn);
        float lineTop = NAN;
        for (size_t i = 0; i < record.events.size(); ++i) {
            const TEvent& begin = record.events[i];
            if (begin.flag != TTextDrawContext::F_SpanBegin) continue;
            if (!record.text.empty()) record.text += begin.glyph.YMin != lineTop ? "/" : "|";
            lineTop = begin.glyph.YMin;
            record.text += std::to_string(begin.tag) + ":";
            size_t endVertex = i + 1 < record.events.size() ? record.events[i + 1].vertex : begin.vertex;
            for (size_t v = begin.vertex; v < endVertex; v += 4)
                record.text += static_cast<char>(std::lround(storage[v].u));
        }
        return record;
    }

    struct TDrawn {
        std::vector<TLitVertex> storage;
        TRecord record;
    };
    TDrawn DrawAll(const TTextLayout& layout, THorizJustification h = HJ_Left, TVertJustification v = VJ_Top,
                   TRectangle clip = TRectangle(-1000, 1000, -1000, 1000)) {
        TDrawn out;
        out.storage.assign(4 * layout.GetTotalCharsUsed() + 4, TLitVertex{0, 0, -1.0f, 0, 0, 0});
        TTextDrawContext context(h, v, clip, TPackColour(0xFF00FF00u), out.storage.data());
        out.record = Render(layout, context, out.storage);
        return out;
    }

    TFont* font = nullptr;
    std::list<std::u16string> texts;
};

} // namespace

namespace {

struct TBreakCase {
    const char* name;
    float width;
    TTextLayout::TLayoutFlags flags;
    std::vector<std::u16string> texts; // added in turn, tags 1, 2, ...
    std::string expected;
    int lines;
    int charsUsed;
};

// Advances: letter 5 + tracking 1 = 6, space 3 + 1 = 4.
const TBreakCase BreakCases[] = {
    {"TwoCallsShareALine", 100, TTextLayout::LF_None, {u"abc", u"def"}, "1:abc|2:def", 1, 6},
    {"BreaksAtSpaceAndDropsIt", 20, TTextLayout::LF_None, {u"ab cd"}, "1:ab/1:cd", 2, 4},
    {"BreaksAtTheFirstOfSeveralSpaces", 22, TTextLayout::LF_None, {u"ab   cd"}, "1:ab/1:cd", 2, 4},
    {"SplitsAWordWiderThanTheRoom", 20, TTextLayout::LF_None, {u"abcdefgh"}, "1:abc/1:def/1:gh", 3, 8},
    {"PlacesATooWideLetterAlone", 10, TTextLayout::LF_None, {u"Wa"}, "1:W/1:a", 2, 2},
    {"MovesAWordWholeOffAUsedLine", 30, TTextLayout::LF_None, {u"ab", u"cdefg"}, "1:ab/2:cdefg", 2, 7},
    {"KeepsSpacesAtTheStartOfACall", 100, TTextLayout::LF_None, {u"ab", u" cd"}, "1:ab|2: cd", 1, 5},
    {"LineFeedEndsALineAndAddsNoEmptyOne", 100, TTextLayout::LF_None, {u"ab\ncd\n"}, "1:ab\n/1:cd\n", 2, 6},
    {"SpacesAfterALineFeedAreSkipped", 100, TTextLayout::LF_None, {u"ab\n  cd"}, "1:ab\n/1:cd", 2, 5},
    {"TabAndReturnTakeNoRoomAndAreNotDrawn", 12, TTextLayout::LF_None, {u"a\tb\r"}, "1:ab", 1, 4},
    {"UnlimitedWidthBreaksOnlyAtLineFeeds",
     10,
     TTextLayout::LF_UnlimitedWidth,
     {u"ab cdef\nab"},
     "1:ab cdef\n/1:ab",
     2,
     10},
    {"EmptyTextAddsNothing", 100, TTextLayout::LF_None, {u""}, "", 0, 0},
};

void PrintTo(const TBreakCase& c, std::ostream* os) { *os << c.name; }

class TextLayoutBreaking : public TextLayoutTest, public testing::WithParamInterface<TBreakCase> {};

TEST_P(TextLayoutBreaking, LinesAndSpans) {
    const TBreakCase& c = GetParam();
    TTextLayout layout(TRectangle(0, c.width, 0, 0), font, c.flags);
    uint32_t tag = 1;
    for (const auto& text : c.texts) Add(layout, text, tag++);
    EXPECT_EQ(DrawAll(layout).record.text, c.expected);
    EXPECT_EQ(layout.GetLinesUsed(), c.lines);
    EXPECT_EQ(layout.GetTotalCharsUsed(), c.charsUsed);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLayoutBreaking, testing::ValuesIn(BreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextLayoutTest, LayoutFlagsGrowTheBounds) {
    // Widest line "ab cdef\n": 6 + 6 + 4 + 4 x 6 = 40; three lines: 3 x 10 + 2 x 2 = 34.
    TTextLayout layout(TRectangle(5, 15, 7, 9), font,
                       TTextLayout::TLayoutFlags(TTextLayout::LF_UnlimitedWidth | TTextLayout::LF_GrowHeight));
    Add(layout, u"ab cdef\nab\nx", 0);
    EXPECT_EQ(layout.GetBounds().XMin, 5.0f);
    EXPECT_EQ(layout.GetBounds().XMax, 5.0f + 40.0f);
    EXPECT_EQ(layout.GetBounds().YMin, 7.0f);
    EXPECT_EQ(layout.GetBounds().YMax, 7.0f + 34.0f);

    // Without the flags the bounds stay as given.
    TTextLayout fixed(TRectangle(5, 15, 7, 9), font, TTextLayout::LF_None);
    Add(fixed, u"ab cdef\nab\nx", 0);
    EXPECT_EQ(fixed.GetBounds().XMax, 15.0f);
    EXPECT_EQ(fixed.GetBounds().YMax, 9.0f);
    EXPECT_EQ(fixed.GetFont(), font);
}

TEST_F(TextLayoutTest, NarrowTextIsConvertedIntoAnOwnedCopy) {
    TTextLayout layout(TRectangle(0, 20, 0, 0), font, TTextLayout::LF_None);
    {
        std::string text = "ab cd";
        layout.AddText(text.data(), text.data() + text.size(), 7);
        text.assign(text.size(), 'z'); // the layout must not read the caller's text again
    }
    EXPECT_EQ(DrawAll(layout).record.text, "7:ab/7:cd");
    EXPECT_EQ(layout.GetTotalCharsUsed(), 4);
}

TEST_F(TextLayoutTest, QuadsCarryPositionTextureAndColourInOrder) {
    TTextLayout layout(TRectangle(10, 110, 20, 70), font, TTextLayout::LF_None);
    Add(layout, u"ab", 0);
    TDrawn d = DrawAll(layout);
    ASSERT_EQ(d.record.drawn, 2);
    const TLitVertex expected[8] = {
        {10, 30, 0, 0xFF00FF00u, 'a', 1}, {15, 30, 0, 0xFF00FF00u, 'a' + 1, 1},
        {10, 20, 0, 0xFF00FF00u, 'a', 0}, {15, 20, 0, 0xFF00FF00u, 'a' + 1, 0},
        {16, 30, 0, 0xFF00FF00u, 'b', 1}, {21, 30, 0, 0xFF00FF00u, 'b' + 1, 1},
        {16, 20, 0, 0xFF00FF00u, 'b', 0}, {21, 20, 0, 0xFF00FF00u, 'b' + 1, 0},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.storage[i].x, expected[i].x);
        EXPECT_EQ(d.storage[i].y, expected[i].y);
        EXPECT_EQ(d.storage[i].z, 0.0f);
        EXPECT_EQ(d.storage[i].colour, expected[i].colour);
        EXPECT_EQ(d.storage[i].u, expected[i].u);
        EXPECT_EQ(d.storage[i].v, expected[i].v);
    }
    EXPECT_EQ(d.storage[8].z, -1.0f) << "wrote past the characters drawn";
}

struct TJustifyCase {
    int horiz, vert;
    float left, top; // of the first glyph
};

TEST_F(TextLayoutTest, JustificationPlacesLinesAndBlock) {
    // Bounds 100 x 50 at (0, 0); "ab" is 12 wide with its tracking; H = 10.
    const TJustifyCase cases[] = {
        {HJ_Left, VJ_Top, 0, 0},        {HJ_Centre, VJ_Top, 44, 0},
        {HJ_Right, VJ_Top, 88, 0},      {HJ_Clamped, VJ_Clamped, 0, 0},
        {HJ_Left, VJ_CentreLow, 0, 23}, {HJ_Left, VJ_Centre, 0, 20},
        {HJ_Left, VJ_Bottom, 0, 40},    {7, 9, 0, 0}, // no defined offset: as left and top
    };
    TTextLayout layout(TRectangle(0, 100, 0, 50), font, TTextLayout::LF_None);
    Add(layout, u"ab", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horiz << "," << c.vert);
        TDrawn d = DrawAll(layout, THorizJustification(c.horiz), TVertJustification(c.vert));
        ASSERT_EQ(d.record.drawn, 2);
        EXPECT_EQ(d.storage[2].x, c.left);
        EXPECT_EQ(d.storage[2].y, c.top);
    }
}

TEST_F(TextLayoutTest, ScaleStretchesGlyphsLinesAndOffsets) {
    TTextLayout layout(TRectangle(0, 100, 0, 50), font, TTextLayout::LF_None);
    Add(layout, u"a\nb", 0);
    std::vector<TLitVertex> storage(12, TLitVertex{0, 0, -1.0f, 0, 0, 0});
    TTextDrawContext context(HJ_Right, VJ_Bottom, TRectangle(-1000, 1000, -1000, 1000), TPackColour(0xFFFFFFFFu),
                             storage.data());
    context.SetTextScale(TVector2(2.0f, 0.5f));
    ASSERT_EQ(layout.Draw(context), 3);
    // Line "a\n": width 6, offset 94 x 2; H = 22, offset 28 x 0.5 = 14.
    EXPECT_EQ(storage[2].x, 188.0f);
    EXPECT_EQ(storage[1].x, 198.0f);
    EXPECT_EQ(storage[2].y, 14.0f);
    EXPECT_EQ(storage[0].y, 19.0f);
    // Second line: below the first by (10 + 2) x 0.5.
    EXPECT_EQ(storage[10].y, 20.0f);
}

TEST_F(TextLayoutTest, FullJustificationStretchesSpacingUntilItIsTooWide) {
    // "ab cd" is 28 wide; 4 letters and 1 space share the slack over 4 + 3 - 1 = 6 gaps.
    auto lefts = [&](float width, const std::u16string& text) {
        TTextLayout layout(TRectangle(0, width, 0, 0), font, TTextLayout::LF_None);
        Add(layout, text, 0);
        TDrawn d = DrawAll(layout, HJ_Full);
        std::vector<float> out;
        for (int i = 0; i < d.record.drawn; ++i) out.push_back(d.storage[4 * i].x);
        return out;
    };
    // Slack 12: 2 after a letter, 6 after the space (2 is exactly 0.4 x M).
    EXPECT_EQ(lefts(40, u"ab cd"), (std::vector<float>{0, 7, 14, 23, 30}));
    // Slack 13 would give more than 0.4 x M: no stretch and no tracking.
    EXPECT_EQ(lefts(41, u"ab cd"), (std::vector<float>{0, 5, 10, 13, 18}));
    // One letter has no gap to stretch.
    EXPECT_EQ(lefts(40, u"a"), (std::vector<float>{0}));
}

TEST_F(TextLayoutTest, ClippingCutsQuadsAndTheirTexture) {
    // Lines at y 0-10, 12-22 and 24-34; letters every 6 from x 0.
    TTextLayout layout(TRectangle(0, 100, 0, 0), font, TTextLayout::LF_None);
    Add(layout, u"abcdefgh\nijklmnop\nqrst", 0);
    TDrawn d = DrawAll(layout, HJ_Left, VJ_Top, TRectangle(8, 20, 15, 23));
    // Line 0 ends above the clip (10 < 15) and is skipped; line 2 starts below it (24 > 23): drawing stops.
    // Line 1: 'i' (0-5) wholly left is skipped, 'j' 6-11 cut to 8, 'k' whole, 'l' 18-23 cut to 20, 'm' stops.
    EXPECT_EQ(d.record.text, "0:jkl");
    ASSERT_EQ(d.record.drawn, 3);
    const TLitVertex* j = &d.storage[0];
    EXPECT_EQ(j[2].x, 8.0f);
    EXPECT_FLOAT_EQ(j[2].u, 'j' + 0.4f);
    EXPECT_FLOAT_EQ(j[3].u, 'j' + 1.0f);
    EXPECT_EQ(j[2].y, 15.0f); // top cut from 12: texture top grows by 3 x 0.1
    EXPECT_FLOAT_EQ(j[2].v, 0.3f);
    EXPECT_EQ(j[0].y, 22.0f);
    EXPECT_FLOAT_EQ(j[0].v, 1.0f);
    const TLitVertex* l = &d.storage[8];
    EXPECT_EQ(l[1].x, 20.0f);
    EXPECT_FLOAT_EQ(l[1].u, 'l' + 0.4f);
    // The line stopped at 'm': its span ends at the clip's right edge.
    ASSERT_EQ(d.record.events.size(), 2u);
    EXPECT_EQ(d.record.events[1].flag, TTextDrawContext::F_SpanEnd);
    EXPECT_EQ(d.record.events[1].glyph.XMax, 20.0f);
}

TEST_F(TextLayoutTest, SpanCallbacksSeeTagsPenAndMayRecolour) {
    TTextLayout layout(TRectangle(0, 100, 0, 0), font, TTextLayout::LF_None);
    Add(layout, u"ab", 1);
    Add(layout, u"cd", 2);
    std::vector<TLitVertex> storage(16, TLitVertex{0, 0, -1.0f, 0, 0, 0});
    TTextDrawContext context(HJ_Left, VJ_Top, TRectangle(-1000, 1000, -1000, 1000), TPackColour(0xFF00FF00u),
                             storage.data());
    TRecord record = Render(layout, context, storage, {2});
    EXPECT_EQ(record.text, "1:ab|2:cd");
    ASSERT_EQ(record.events.size(), 4u);
    EXPECT_EQ(record.events[1].glyph.XMax, 11.0f); // where 'b' ended
    EXPECT_EQ(record.events[3].glyph.XMax, 23.0f); // where 'd' ended
    EXPECT_EQ(storage[4].colour, 0xFF00FF00u);
    EXPECT_EQ(storage[8].colour, 0xFFFF0000u);
    EXPECT_EQ(storage[12].colour, 0xFFFF0000u);
    EXPECT_EQ(context.GetTextColour().GetWord(), 0xFFFF0000u);
}

TEST_F(TextLayoutTest, CallbackIsSkippedWithoutDataAndEmptyLayoutDrawsNothing) {
    int calls = 0;
    TTextLayout layout(TRectangle(0, 100, 0, 0), font, TTextLayout::LF_None);
    Add(layout, u"ab", 1);
    std::vector<TLitVertex> storage(8, TLitVertex{0, 0, -1.0f, 0, 0, 0});
    TTextDrawContext context(HJ_Left, VJ_Top, TRectangle(-1000, 1000, -1000, 1000), TPackColour(0u), storage.data());
    context.SetSpanCallback(nullptr, [](void* data, TTextDrawContext&, uint32_t) { ++*static_cast<int*>(data); });
    EXPECT_EQ(layout.Draw(context), 2);
    EXPECT_EQ(calls, 0);

    TTextLayout empty(TRectangle(0, 100, 0, 0), font, TTextLayout::LF_GrowHeight);
    std::vector<TLitVertex> untouched(4, TLitVertex{0, 0, -1.0f, 0, 0, 0});
    TTextDrawContext second(HJ_Centre, VJ_Bottom, TRectangle(-1000, 1000, -1000, 1000), TPackColour(0u),
                            untouched.data());
    EXPECT_EQ(empty.Draw(second), 0);
    EXPECT_EQ(untouched[0].z, -1.0f);
    EXPECT_EQ(empty.GetLinesUsed(), 0);
    EXPECT_EQ(empty.GetBounds().YMax, 0.0f);
}

} // namespace
