// Marked-up pages: paragraphs, links and their rectangles, clicks on links,
// headings, fonts and table rows.
#include "DravexGame/GUI/Dialogs/HyperlinkText.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnBase/Files/XMLParser.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "TarnBase/General/ConsoleVar.h"

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the hyperlink targets that reach it.
class TLinkController : public TGuiController {
public:
    bool EventHandler(TGuiMessage* message) override {
        if (const TString* target = HyperlinkTarget(message)) {
            mTargets.push_back(target->GetData());
            if (mOnLink) mOnLink();
            return false;
        }
        return TGuiController::EventHandler(message);
    }
    std::vector<std::string> mTargets;
    // What the page's owner does on a link (the glossary shows the target).
    std::function<void()> mOnLink;
};

class HyperlinkTextTest : public testing::Test {
protected:
    void SetUp() override {
        // Letters 5 wide with 1 between them, lines 10 high; the heading
        // font is 20 high.
        for (auto [name, height] : {std::pair{"sansserif_small.fnt", 10}, {"sansserif_largest.fnt", 20}}) {
            TFont* font = new TFont;
            mFonts.push_back(font);
            font->SetMetrics(height, 2, 1);
            for (char16_t c = 32; c < 127; ++c) font->SetLetter(c, 5, TRectangle(0.0f, 1.0f, 0.0f, 1.0f));
            TFont::RegisterFont(name, font);
        }
        mPage.Initialize(&mController, &mController, "Page", true);
    }
    void TearDown() override {
        mController.RemoveControl(&mPage);
        TFont::UnregisterAll();
        for (TFont* font : mFonts) font->ReleaseRef();
    }
    void Show(const std::string& xml, float width = 300.0f) {
        TXMLParser parser;
        parser.SetStripWhitespace(false);
        mRoot.reset(parser.Parse("page.xml", TString(xml.c_str()), &mPool, nullptr));
        ASSERT_TRUE(mRoot) << parser.GetLastError().GetData();
        mPage.SetArea(TRectangle(0.0f, width, 0.0f, 1000.0f));
        mPage.SetPage(nullptr, mRoot.get());
    }
    std::vector<THyperlinkText*> Paragraphs() {
        std::vector<THyperlinkText*> out;
        for (TControl* child : *mPage.GetChildren())
            if (auto* text = dynamic_cast<THyperlinkText*>(child)) out.push_back(text);
        return out;
    }
    void Click(THyperlinkText* text, TVector2 local) {
        mMouse.ScriptButton(0, true);
        mMouse.Poll();
        mController.GetMouseState().StartFrame(&mMouse);
        const TVector3& at = text->GetControlTrans();
        TGuiMouseClickMessage click(text, TVector2(at.x + local.x, at.y + local.y));
        text->EventHandler(&click);
        text->VirtualMouseUp(0);
        mMouse.ScriptButton(0, false);
        mMouse.Poll();
    }

    std::vector<TFont*> mFonts;
    TLinkController mController;
    TMouse mMouse;
    THyperlinkPage mPage;
    TXMLStringPool mPool;
    std::unique_ptr<TXMLTag> mRoot;
};

TEST_F(HyperlinkTextTest, ALinkIsOneTargetAndOnlyItsWordsAreClickable) {
    Show("<p>  Hello <a href=\"X\">world</a> again</p>");
    auto paragraphs = Paragraphs();
    ASSERT_EQ(paragraphs.size(), 1u);
    THyperlinkTextRenderer* renderer = paragraphs[0]->GetRenderer();
    ASSERT_EQ(renderer->GetLinks().size(), 1u);
    EXPECT_STREQ(renderer->GetLinks()[0].first->GetData(), "X");
    EXPECT_EQ(renderer->HitTest(TVector2(2.0f, 5.0f)), -1) << "Hello";
    // "Hello " (leading blanks dropped) is 36 wide: world starts there.
    EXPECT_EQ(renderer->HitTest(TVector2(40.0f, 5.0f)), 0);
    ASSERT_EQ(renderer->GetLinkRects().size(), 1u);
    EXPECT_FLOAT_EQ(renderer->GetLinkRects()[0].XMin, 36.0f);

    Click(paragraphs[0], TVector2(2.0f, 5.0f));
    EXPECT_TRUE(mController.mTargets.empty());
    Click(paragraphs[0], TVector2(40.0f, 5.0f));
    EXPECT_EQ(mController.mTargets, std::vector<std::string>{"X"});
    EXPECT_EQ(paragraphs[0]->GetPressedLink(), -1);
}

TEST_F(HyperlinkTextTest, AWrappedLinkHasARectangleALineAndBothFindIt) {
    Show("<p>Go to <a href=\"Far\">the far away place</a></p>", 80.0f);
    THyperlinkTextRenderer* renderer = Paragraphs()[0]->GetRenderer();
    EXPECT_EQ(renderer->HitTest(TVector2(-100.0f, -100.0f)), -1);
    const auto& rects = renderer->GetLinkRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_LT(rects[0].YMax, rects[1].YMax);
    for (const TRectangle& rect : rects)
        EXPECT_EQ(renderer->HitTest(TVector2((rect.XMin + rect.XMax) / 2, (rect.YMin + rect.YMax) / 2)), 0);
}

TEST_F(HyperlinkTextTest, HeadingsFontsAndRowsMakeTheirOwnParagraphs) {
    Show("<p><h1>Title</h1>Body<font colour=\"ff00ff00\">Green</font>After</p>");
    auto paragraphs = Paragraphs();
    ASSERT_EQ(paragraphs.size(), 4u);
    EXPECT_EQ(paragraphs[0]->GetRenderer()->GetFont(), mFonts[1]);
    const float heading = paragraphs[0]->GetSize().x;
    EXPECT_GT(heading, 25.0f);
    EXPECT_LT(heading, 35.0f) << "the heading takes its text's width";
    EXPECT_FLOAT_EQ(paragraphs[0]->GetControlTrans().y, 20.0f);
    EXPECT_FLOAT_EQ(paragraphs[1]->GetControlTrans().y, 20.0f + 20.0f + 8.0f);
    EXPECT_EQ(paragraphs[1]->GetRenderer()->GetTextColour().GetWord(), 0xFF000000u);
    EXPECT_EQ(paragraphs[2]->GetRenderer()->GetTextColour().GetWord(), 0xFF00FF00u);
    EXPECT_EQ(paragraphs[3]->GetRenderer()->GetTextColour().GetWord(), 0xFF000000u);

    // A row without a height shows nothing and leaves the rows after it
    // no room: they start at the table's bottom.
    Show("<table><tr><td width=\"50\">Skipped</td></tr><tr absheight=\"30\"><td width=\"50\">A</td>"
         "<td abswidth=\"40\">B</td></tr></table>");
    paragraphs = Paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_FLOAT_EQ(paragraphs[0]->GetControlTrans().x, 0.0f);
    EXPECT_FLOAT_EQ(paragraphs[1]->GetControlTrans().x, 150.0f);
    EXPECT_FLOAT_EQ(paragraphs[1]->GetControlTrans().y, 1000.0f);
}

// A pressed link: every link rectangle gets its underline in the link
// colour, the pressed link's rectangles the highlight, drawn right after
// the text in the control's own turn; they are cut to the control's clip
// rectangle as the text is, and an empty one draws nothing at all.
// The controller's mouse pass, from the mouse states alone: the press on a
// link finds the paragraph under the pointer, which takes the press as the
// mouse state's press owner (not the left button's focus); the release
// follows the link, and the page's owner shows the target there, which
// deletes the paragraph whose release runs. Nothing holds the mouse
// afterwards: a later click beside the page reaches no paragraph.
TEST_F(HyperlinkTextTest, APressAndReleaseThroughTheMousePassFollowTheLinkAlsoWhenThePageIsReplaced) {
    mController.Open();
    Show("<p>Hello <a href=\"Next\">world</a></p>");
    mController.UpdateControlTrans(true);
    THyperlinkText* text = Paragraphs()[0];
    text->GetRenderer()->HitTest(TVector2(-1.0f, -1.0f)); // lays the text out
    ASSERT_EQ(text->GetRenderer()->GetLinkRects().size(), 1u);
    const TRectangle link = text->GetRenderer()->GetLinkRects()[0];
    const TVector3& at = text->GetControlTrans();
    const TVector2 onLink(at.x + (link.XMin + link.XMax) / 2, at.y + (link.YMin + link.YMax) / 2);
    TVector2 probe = onLink;
    ASSERT_EQ(mPage.GetPointOver(probe), text) << "the page finds the paragraph under the pointer";
    probe = TVector2(at.x + 2.0f, at.y + 300.0f);
    EXPECT_EQ(mPage.GetPointOver(probe), nullptr) << "below the text the clicks go through";

    mController.mOnLink = [this] { Show("<p>The next page</p>"); };
    TMouseState& state = mController.GetMouseState();
    auto frame = [&](bool down, TVector2 where) {
        mMouse.ScriptButton(0, down);
        mMouse.Poll();
        state.StartFrame(&mMouse);
        state.SetPosition(where);
        mController.ProcessGuiMouse();
        state.EndFrame();
    };
    frame(false, onLink);
    frame(true, onLink);
    EXPECT_EQ(state.mVirtualMouseControl, text);
    EXPECT_EQ(text->GetPressedLink(), 0);
    EXPECT_EQ(mController.GetMouseButtonFocus(0), nullptr);
    EXPECT_TRUE(mController.mTargets.empty()) << "followed on the release";
    frame(false, onLink);
    EXPECT_EQ(mController.mTargets, std::vector<std::string>{"Next"});
    EXPECT_EQ(state.mVirtualMouseControl, nullptr);
    EXPECT_EQ(mController.GetMouseButtonFocus(0), nullptr);
    ASSERT_EQ(Paragraphs().size(), 1u);
    // The new page's paragraph may stand where the old one stood: what it
    // shows tells them apart (the new page has no link).
    THyperlinkText* shown = Paragraphs()[0];
    shown->GetRenderer()->HitTest(TVector2(-1.0f, -1.0f));
    EXPECT_TRUE(shown->GetRenderer()->GetLinkRects().empty()) << "the page was replaced";
    mController.mOnLink = nullptr;

    mController.UpdateControlTrans(true);
    frame(true, onLink);
    frame(false, onLink);
    EXPECT_EQ(state.mVirtualMouseControl, nullptr);
    EXPECT_EQ(mController.mTargets.size(), 1u) << "no link under the pointer any more";
    mController.Close();
}

TEST_F(HyperlinkTextTest, APressedLinkDrawsItsUnderlinesAndHighlightWithinItsClip) {
    Show("<p>Go to <a href=\"Far\">the far away place</a></p>", 80.0f);
    THyperlinkText* text = Paragraphs()[0];
    text->GetRenderer()->HitTest(TVector2(-1.0f, -1.0f)); // lays the text out
    const auto rects = text->GetRenderer()->GetLinkRects();
    ASSERT_EQ(rects.size(), 2u);
    mMouse.ScriptButton(0, true);
    mMouse.Poll();
    mController.GetMouseState().StartFrame(&mMouse);
    const TVector3& at = text->GetControlTrans();
    TGuiMouseClickMessage press(text, TVector2(at.x + rects[1].XMin + 1.0f, at.y + rects[1].YMin + 1.0f));
    text->EventHandler(&press);
    ASSERT_EQ(text->GetPressedLink(), 0);

    mController.Open();
    mController.UpdateControlTrans(true);
    TSpriteFactory* factory = mController.GetSpriteFactory();
    const TMatrix4& world = *text->GetWorldTrans();
    // What the frame drew: the text, then its quads at once; the factory's
    // block still holds the quads just drawn.
    auto draw = [&](int& quads) {
        TGraphicsLog::Get().Clear();
        text->Render(nullptr);
        quads = 0;
        bool textFirst = false;
        for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls()) {
            if (call.mName == "TBaseText::Render") textFirst = quads == 0;
            if (call.mName == "TSimpleVertexBuffer::Render" && call.mArgs.size() >= 5) quads += int(call.mArgs[2]) / 4;
        }
        EXPECT_EQ(factory->GetCount(), 0) << "nothing left for the end of the controller's frame";
        return textFirst;
    };
    int quads = 0;
    EXPECT_TRUE(draw(quads)) << "the text lies under its underlines";
    ASSERT_EQ(quads, 4) << "two underlines, two highlights";
    const TSpriteVertex* drawn = factory->GetVertexWritePosition();
    const TPackColour highlight = HyperlinkHighlight;
    for (int q = 0; q < 4; ++q) EXPECT_EQ(drawn[4 * q].diffuse, q < 2 ? 0xFFFF0000u : highlight.GetWord()) << q;
    // The first underline: one unit high along the bottom of the first
    // rectangle, on the screen.
    EXPECT_FLOAT_EQ(drawn[0].x, rects[0].XMin + world.m[12]);
    EXPECT_FLOAT_EQ(drawn[1].x, rects[0].XMax + world.m[12]);
    EXPECT_FLOAT_EQ(drawn[0].y, rects[0].YMax - 1.0f + world.m[13]);
    EXPECT_FLOAT_EQ(drawn[2].y, rects[0].YMax + world.m[13]);

    // A page cut short through the first line's link: its underline and
    // highlight end at the cut, the second line's are gone.
    const float cut = rects[0].XMin + 10.0f + world.m[12];
    const TVector3& page = mPage.GetControlTrans();
    mPage.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f),
                                      TVector2(cut - page.x, rects[0].YMax + world.m[13] - page.y));
    mController.UpdateControlTrans(true);
    EXPECT_TRUE(draw(quads));
    ASSERT_EQ(quads, 2);
    drawn = factory->GetVertexWritePosition();
    EXPECT_FLOAT_EQ(drawn[1].x, cut);
    EXPECT_FLOAT_EQ(drawn[5].x, cut);

    // Nothing of the paragraph shows: nothing is drawn.
    mPage.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(0.0f, 0.0f));
    mController.UpdateControlTrans(true);
    draw(quads);
    EXPECT_EQ(quads, 0);
    EXPECT_EQ(TGraphicsLog::Get().Count("TBaseText::Render"), 0);
    TGraphicsLog::Get().Clear();
    mController.Close();
}

} // namespace
