// The static text control: sizing to the caption, clamping, clipping and the
// hit test, drawing with shadow and tint, settings and localisation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/Settings/CSClassifier.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

namespace {

typedef TControl::TText TText;

// Test font: height 10, leading 2, tracking 1; letters 5 wide, space 3.
class StaticTest : public testing::Test {
protected:
    // Registering the font by name lets tests find it through a caption's font name as well as by
    // pointer. The controller gets a 1024 by 768 clip region, which the positions in the drawing
    // tests are divided by.
    void SetUp() override {
        font = new TFont;
        font->SetMetrics(10, 2, 1);
        for (char16_t c = u'a'; c <= u'z'; ++c) SetLetter(c, 5);
        for (char16_t c = u'A'; c <= u'Z'; ++c) SetLetter(c, 5);
        SetLetter(u' ', 3);
        SetLetter(u'\n', 0);
        TFont::RegisterFont("Plain.fnt", font);
        gc.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(1024, 768));
        gc.UpdateControlTrans(true);
        TGraphicsLog::Get().Clear();
    }
    // The hook and the blend colour are static and would leak into later tests. The registry drops
    // the font before the fixture gives up its own reference.
    void TearDown() override {
        TStatic::s_pfnLocaliseTextCallback = nullptr;
        TControl::CurrentBlendColour = TPackColour(0xFFFFFFFFu);
        TFont::UnregisterAll();
        font->ReleaseRef();
    }
    void SetLetter(char16_t c, int width) {
        float code = static_cast<float>(c);
        // Each letter's texture rectangle starts at its character code, so no two letters share
        // texture coordinates.
        font->SetLetter(c, width, TRectangle(code, code + 1.0f, 0.0f, 1.0f));
    }
    // Puts the static in the tree at (x, y), shown.
    void Place(TStatic& s, float x, float y) {
        s.Initialize(&gc, &gc, "Static", true);
        s.ShowControl(true);
        s.SetTangible(true);
        s.SetControlTrans(TVector2(x, y), true);
    }
    // A control's size is read from its clip region, which is what sizing and clamping change.
    static TVector2 Size(TStatic& s) { return s.GetClipRegion()->GetSize(); }

    TFont* font = nullptr;
    TGuiController gc;
};

TEST_F(StaticTest, NewStaticIsEmptyAndHundredSquare) {
    TStatic s;
    EXPECT_EQ(s.GetElementType(), TGuiElement::eStatic);
    EXPECT_EQ(s.GetSettingsType(), eCSStatic);
    EXPECT_EQ(s.GetString().GetLength(), 0);
    EXPECT_EQ(Size(s), TVector2(100, 100));
    EXPECT_EQ(s.GetTextObject()->mShadowDisplacement, TVector2(-3, -3));
    EXPECT_EQ(s.GetTextObject()->mShadowColour.GetWord(), 0xDD000000u);
}

TEST_F(StaticTest, CreateWithZeroWidthFitsTheCaptionInOneFontHeight) {
    TStatic s;
    s.Create("abc", font, HJ_Left, TColour(1, 1, 1), TVector2(0, 0));
    EXPECT_EQ(Size(s), TVector2(17, 10)); // 3 letters of 5, 2 trackings of 1
    EXPECT_EQ(s.GetFont(), font);

    // The registered name is Plain.fnt, so the lookup ignores case. A size other than zero is
    // taken as given, not fitted to the caption.
    s.Create("abc", TText("PLAIN.FNT"), HJ_Left, TColour(1, 1, 1), TVector2(40, 20));
    EXPECT_EQ(Size(s), TVector2(40, 20));
    EXPECT_EQ(s.GetFont(), font);
}

TEST_F(StaticTest, ColoursArePackedOpaqueWithRounding) {
    struct {
        TColour in;
        uint32_t out;
    } cases[] = {
        {TColour(1, 1, 1), 0xFFFFFFFFu},
        {TColour(0, 0, 0), 0xFF000000u},
        {TColour(0.5f, 0.25f, 0.0f), 0xFF804000u},
    };
    for (const auto& c : cases) {
        TStatic s;
        s.Create("a", font, HJ_Left, c.in, TVector2(0, 0));
        // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and so 0x80, 0.25 gives 63.75
        // and so 0x40. Cutting off the fraction would give 7F and 3F.
        EXPECT_EQ(s.GetColour().GetWord(), c.out);
    }
}

TEST_F(StaticTest, HorizontalClampWidensToTheWidestLine) {
    TStatic s;
    s.Create("ab", font, HJ_Clamped, TColour(1, 1, 1), TVector2(50, 30));
    EXPECT_EQ(Size(s).x, 12.0f); // the layout counts the tracking after every letter
    EXPECT_EQ(Size(s).y, 30.0f); // the other direction keeps its size
    s.SetCaption("ab\ncdefg");
    // The lines are measured apart: "ab" needs 12 and "cdefg" 5 * (5 + 1) = 30, so the longer one
    // decides.
    EXPECT_EQ(Size(s).x, 30.0f);
}

TEST_F(StaticTest, VerticalClampWrapsAtTheWidthAndGrowsToTheTextHeight) {
    TStatic s;
    s.Create("aaaa", font, HJ_Left, TColour(1, 1, 1), TVector2(30, 5));
    s.SetVerticalJustification(VJ_Clamped);
    // The height of 5 was too small for even one line, so clamping raises it to the font height;
    // the width stays.
    EXPECT_EQ(Size(s), TVector2(30, 10));
    s.SetCaption("aaaa bbbb cccc"); // three lines at width 30
    // A word takes 4 * 6 = 24, and two with a space 24 + 4 + 24 = 52, too wide for 30. Three lines
    // of 10 with two leadings of 2 between them make 34.
    EXPECT_EQ(Size(s), TVector2(30, 34));
    // Passing 0 gives the same height as the control's present width; at 1000 the whole caption
    // fits on one line.
    EXPECT_EQ(s.GetMinHeight(0), 34.0f);
    EXPECT_EQ(s.GetMinHeight(1000), 10.0f);
}

TEST_F(StaticTest, SetSizeKeepsClampedDirections) {
    TStatic s;
    s.Create("abc", font, HJ_Left, TColour(1, 1, 1), TVector2(40, 20));
    s.SetSize(TVector2(60, 25));
    EXPECT_EQ(Size(s), TVector2(60, 25));

    s.SetJustification(HJ_Clamped);
    s.SetSize(TVector2(80, 45));
    // The width of 80 is ignored, since "abc" clamps it to 3 * 6 = 18. The height is not clamped
    // yet, so 45 is taken.
    EXPECT_EQ(Size(s), TVector2(18, 45));

    s.SetVerticalJustification(VJ_Clamped);
    const TVector2 clamped = Size(s);
    EXPECT_EQ(clamped, TVector2(18, 10));
    s.SetSize(TVector2(200, 200));
    EXPECT_EQ(Size(s), clamped);
}

TEST_F(StaticTest, MinHeightOfAnEmptyCaptionIsMinusTheLeading) {
    TStatic s;
    s.Create("", font, HJ_Left, TColour(1, 1, 1), TVector2(40, 20));
    // A text of n lines is 10n + 2(n - 1) high, which for no lines at all is -2. Callers can
    // therefore get a negative height.
    EXPECT_EQ(s.GetMinHeight(0), -2.0f);
}

TEST_F(StaticTest, EmptyCaptionIsNeitherDrawnNorHit) {
    TStatic s;
    s.Create("", font, HJ_Left, TColour(1, 1, 1), TVector2(40, 20));
    Place(s, 100, 100);
    // An empty caption leaves the world clip region null even though the control has a size of 40
    // by 20, and no point can hit it.
    EXPECT_TRUE(s.GetWorldClipRegion()->IsNull());
    TVector2 inside(110, 110);
    EXPECT_EQ(s.GetPointOver(inside), nullptr);
    s.Render(nullptr);
    EXPECT_EQ(TGraphicsLog::Get().Count("TBaseText::Render"), 0);

    s.SetCaption("ab");
    // The new caption needs a clipping pass to give the control a world clip region again before
    // it can be hit.
    s.PerformClip();
    EXPECT_EQ(s.GetPointOver(inside), &s);
    // The control covers (100, 100) to (140, 120), so the first point is its far corner and the
    // second one unit outside.
    TVector2 corner(140, 120), outside(141, 110);
    EXPECT_EQ(s.GetPointOver(corner), &s); // edges count
    EXPECT_EQ(s.GetPointOver(outside), nullptr);
    s.SetTangible(false);
    EXPECT_EQ(s.GetPointOver(inside), nullptr);
}

TEST_F(StaticTest, DrawsOneQuadPerGlyphInTheTintedColour) {
    TStatic s;
    s.Create("ab c", font, HJ_Left, TColour(1, 0, 0), TVector2(0, 0));
    Place(s, 100, 50);
    // The blend colour is multiplied into the text colour while drawing; a grey other than white
    // makes that visible.
    TControl::CurrentBlendColour = TPackColour(0xFF808080u);
    s.Render(nullptr);
    EXPECT_EQ(TControl::CurrentBlendColour.GetWord(), 0xFF808080u); // restored
    const TGraphicsCall* call = TGraphicsLog::Get().Last("TBaseText::Render");
    ASSERT_NE(call, nullptr);
    // The logged position is a fraction of the 1024 by 768 screen, not pixels.
    EXPECT_EQ(call->mArgs[0], 100.0f / 1024.0f);
    EXPECT_EQ(call->mArgs[1], 50.0f / 768.0f);
    EXPECT_EQ(call->mArgs[2], 4.0f); // spaces are drawn too
    TStaticText* text = s.GetTextObject();
    const auto& vertices = text->GetVertexBuffer().GetVertices();
    TPackColour tint(0xFF808080u);
    tint.Mul(TPackColour(0xFFFF0000u));
    // Four glyphs of four vertices each, all in the same tinted colour.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(vertices[i].colour, tint.GetWord());
    const auto& indices = text->GetVertexBuffer().GetIndices();
    // The second glyph uses vertices 4 to 7, in the same two-triangle pattern as the first.
    const uint16_t second[6] = {4, 5, 6, 6, 5, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[6 + i], second[i]);
}

TEST_F(StaticTest, ShadowedStaticDrawsEachGlyphTwiceTextOnTop) {
    TStatic s;
    s.Create("ab", font, HJ_Left, TColour(1, 1, 1), TVector2(0, 0));
    s.SetShadowed(TVector2(3, -3), TPackColour(0xFF000000u));
    // The x offset is stored with its sign turned, while y is kept: (3, -3) becomes (-3, -3).
    EXPECT_EQ(s.GetTextObject()->mShadowDisplacement, TVector2(-3, -3));
    Place(s, 10, 10);
    s.Render(nullptr);
    TStaticText* text = s.GetTextObject();
    ASSERT_EQ(text->GetQuadCount(), 4);
    const auto& v = text->GetVertexBuffer().GetVertices();
    // The first eight vertices are the two shadow glyphs and the next eight the text. Later quads
    // cover earlier ones, so the order keeps the text on top. The text is the shadow moved by the
    // stored displacement.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].colour, 0xFF000000u) << i;
        EXPECT_EQ(v[8 + i].colour, 0xFFFFFFFFu) << i;
        EXPECT_EQ(v[8 + i].x, v[i].x - 3.0f) << i;
        EXPECT_EQ(v[8 + i].y, v[i].y - 3.0f) << i;
        EXPECT_EQ(v[8 + i].u, v[i].u) << i;
    }
}

const TText& Localise(const TText& text) {
    // Static because the hook returns a reference that must outlive the call. Each call overwrites
    // it, so a caller has to copy the text before localising another.
    static TText result;
    result = TText("loc ").Plus(text);
    return result;
}

TEST_F(StaticTest, LocalisationHookResultIsStoredAndMeasured) {
    TStatic::s_pfnLocaliseTextCallback = &Localise;
    TStatic s;
    s.Create("a", font, HJ_Clamped, TColour(1, 1, 1), TVector2(50, 20));
    EXPECT_STREQ(s.GetString(), "loc a");
    s.SetCaption("ab");
    // The hook gets the new caption, not the stored one, so the prefix does not pile up.
    EXPECT_STREQ(s.GetString(), "loc ab");
    EXPECT_EQ(Size(s).x, 34.0f); // "loc ab": five letters and a space, each with its tracking
}

TEST_F(StaticTest, SettingsGiveFontCaptionSizeJustificationShadowAndColour) {
    TCSStatic cs;
    cs.SetupDefaults(eCSUnknown);
    cs.mFontName = "plain.fnt";
    cs.mCaption = "abc";
    cs.mSizeGiven = true;
    cs.mSize = TVector2(60, 40);
    cs.mVerticalJustification = VJ_Clamped;
    cs.mTextStyle = TCSStatic::eShadowed;
    cs.mShadowOffset = TVector2(2, 4);
    cs.mShadowColour = TPackColour(0xFF112233u);
    cs.mTextColour = TColour(0, 1, 0);

    TCSClassifier classifier;
    std::unique_ptr<TControl> control(classifier.CreateControl(eCSStatic));
    // The classifier hands back a new control, which the unique_ptr owns; the cast below relies on
    // the element type having been checked.
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->GetElementType(), TGuiElement::eStatic);
    auto* s = static_cast<TStatic*>(control.get());
    s->ApplySettings(&cs);
    EXPECT_EQ(s->GetFont(), font);
    EXPECT_STREQ(s->GetString(), "abc");
    // The width comes from the given size, but the vertical clamp replaces 40 with one line of 10.
    EXPECT_EQ(Size(*s), TVector2(60, 10));
    EXPECT_EQ(s->GetTextObject()->mShadowed, 1);
    // Settings go through the same sign turn as SetShadowed: x = 2 is stored as -2.
    EXPECT_EQ(s->GetTextObject()->mShadowDisplacement, TVector2(-2, 4));
    EXPECT_EQ(s->GetShadowColour().GetWord(), 0xFF112233u);
    EXPECT_EQ(s->GetColour().GetWord(), 0xFF00FF00u);
}

TEST_F(StaticTest, CopiesOwnTheirTextObjects) {
    auto* source = new TStatic;
    source->Create("ab", font, HJ_Clamped, TColour(1, 1, 1), TVector2(0, 0));
    source->SetShadowed(TVector2(1, 1), TPackColour(0xFF000000u));
    TStatic copy(*source);
    TStatic assigned;
    assigned = *source;
    // The source goes away before the checks, so a copy that still used its text object would read
    // freed memory.
    delete source;
    for (TStatic* s : {&copy, &assigned}) {
        EXPECT_STREQ(s->GetString(), "ab");
        EXPECT_EQ(s->GetFont(), font);
        EXPECT_EQ(s->GetJustification(), HJ_Clamped);
        EXPECT_EQ(s->GetTextObject()->mShadowed, 1);
        // Each text object has to point back at its own static, not at the one it was copied from.
        EXPECT_EQ(s->GetTextObject()->mOwner, s);
    }
}

} // namespace
