// tngui static text and its layout, the text edit, the dialog and the
// console.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/tngui/Controller.h"
#include "TarnGUI/tngui/Dialog.h"
#include "TarnGUI/tngui/MouseState.h"
#include "TarnGUI/tngui/Scroll.h"
#include "TarnGUI/tngui/Settings.h"
#include "TarnGUI/tngui/TextEdit.h"
#include "TarnGUI/tngui/TextLayout.h"

namespace {

using namespace tngui;
using old::TGuiMessage;

// Lays out, draws and edits text with a font of known letter widths, so that sizes and caret
// positions can be worked out by hand, then drives a console built from settings. The font is
// registered by name before any control asks for it, and the controls are destroyed before it is
// released. Key, mouse and focus messages are handed straight to the text edit, and the root
// records what is passed up to it. The console fixture builds on the text one and types lines
// through the same edit control.
std::string Narrow(const TUnicodeString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text.GetCharacter(i)));
    return out;
}

class TRecorder : public TContainer {
public:
    bool EventHandler(TGuiMessage* message) override {
        // Recorded before the base class handles it, so the count doesn't depend on that result.
        codes.push_back(message->GetMessageID());
        return TContainer::EventHandler(message);
    }
    int Count(uint32_t code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<uint32_t> codes;
};

// "Book.fnt": height 10, tracking 1 (which the tngui layout ignores),
// lower-case letters 5 wide and a space of 3; no capitals.
class TnguiText : public testing::Test {
protected:
    void SetUp() override {
        font = new TFont;
        font->SetMetrics(10, 2, 1);
        for (char16_t c = u'a'; c <= u'z'; ++c) font->SetLetter(c, 5, TRectangle(0, 1, 0, 1));
        font->SetLetter(u' ', 3, TRectangle(0, 1, 0, 1));
        TFont::RegisterFont("Book.fnt", font);
        root.Show(true);
        root.SetSize(640, 480, false);
    }
    void TearDown() override {
        // The controls go first, while the font and the root they were attached to still exist.
        for (TControl* c : owned) {
            c->Terminate();
            delete c;
        }
        TFont::UnregisterAll();
        font->ReleaseRef();
    }
    template <class T>
    T* Make(const char* name) {
        T* control = new T;
        // Noted in owned at once, so TearDown ends and deletes every control made here.
        owned.push_back(control);
        control->Initialise(name, &root);
        return control;
    }

    TFont* font = nullptr;
    TRecorder root;
    std::vector<TControl*> owned;
};

TEST_F(TnguiText, AWordThatDoesNotFitOnAStartedLineIsSplit) {
    // At 5 per letter, "ab" takes 10 of the 20 available. "cdefgh" needs 30, so "cd" fills the
    // first line and "efgh" exactly fills the second. Moving the word whole to a new line would
    // have ended in three lines.
    tngui::TTextLayout layout(TRectangle(0, 20, 0, 0), font, tngui::TTextLayout::LF_GrowHeight);
    layout.AddText("ab", "ab" + 2, 0);
    const char* word = "cdefgh";
    layout.AddText(word, word + 6, 1);
    EXPECT_EQ(layout.GetLinesUsed(), 2);
    EXPECT_EQ(layout.GetTotalCharsUsed(), 8);
    EXPECT_EQ(layout.GetBounds().YMax, 20.0f); // no leading between lines
}

TEST_F(TnguiText, ClampedStaticsFollowTheirText) {
    TStatic* s = Make<TStatic>("s");
    s->SetFont(TText("Book.fnt"));
    s->SetSize(0, 12, false);
    s->SetCaption(TUnicodeString(TText("abc")));
    // Clamping works per axis: the width becomes 3 * 5 = 15 while the height stays at 12 until the
    // vertical justification is clamped too.
    s->SetJustification(HJ_Clamped);
    EXPECT_EQ(s->Size(), TVector2(15, 12)); // letter widths alone
    s->SetVerticalJustification(VJ_Clamped);
    EXPECT_EQ(s->Size(), TVector2(15, 10));

    TStatic* lines = Make<TStatic>("lines");
    lines->SetFont(TText("Book.fnt"));
    lines->SetSize(20, 0, false);
    lines->SetCaption(TUnicodeString(TText("ab\ncd\nef")));
    lines->SetLineSpacing(2);
    // Three lines of 10 and the two gaps of 2 between them make 34; no spacing follows the last
    // line.
    EXPECT_EQ(lines->GetMinHeight(0), 34.0f);
}

TEST_F(TnguiText, CreateSizesAndColoursOnlyWhatIsUnset) {
    TStatic* fresh = Make<TStatic>("f");
    // A zero size is taken from the text: 3 * 5 plus tracking in the two gaps gives 17, where the
    // layout would say 15. The font is found by "Book" without its extension.
    fresh->Create(TText("abc"), TText("Book"), HJ_Left, TColour(1, 0.5f, 0), TVector2(0, 0));
    EXPECT_EQ(fresh->Size(), TVector2(17, 10)); // the font's own text width
    EXPECT_EQ(fresh->BlendColour().GetWord(), 0xFFFF8000u);
    TStatic* sized = Make<TStatic>("s");
    // A size that is already set must survive Create.
    sized->SetSize(50, 20, false);
    sized->Create(TText("abc"), font, HJ_Left, TColour(1, 1, 1), TVector2(0, 0));
    EXPECT_EQ(sized->Size(), TVector2(50, 20));
    TStatic* none = Make<TStatic>("n");
    // With a font that can't be found, Create leaves the caption empty as well.
    none->Create(TText("abc"), TText("Missing"), HJ_Left, TColour(1, 1, 1), TVector2(0, 0));
    EXPECT_EQ(none->Font(), nullptr);
    EXPECT_EQ(none->GetString().GetLength(), 0);
}

TEST_F(TnguiText, RenderingRebuildsTheSpriteOnce) {
    TStatic* s = Make<TStatic>("s");
    TSettings settings;
    settings.AddSettingsFromString("Caption=ab c\nFont=Book\nSize=100,20\n");
    s->ApplySettings(settings);
    // Building the sprite needs none of the three arguments. The space counts as a letter here, so
    // "ab c" gives four quads.
    s->RenderControl(nullptr, nullptr, nullptr);
    EXPECT_EQ(s->Sprite()->GetQuadCount(), 4);
    EXPECT_FALSE(s->Sprite()->NeedsRebuild());
}

TEST_F(TnguiText, TheTextEditTypesDeletesAndPlacesItsCaret) {
    TTextEdit* edit = Make<TTextEdit>("e");
    TSettings settings;
    settings.AddSettingsFromString("Size=100,20\nTextOffset=5,3\nFont=Book\n");
    edit->ApplySettings(settings);
    EXPECT_EQ(edit->TextControl()->Position2D(), TVector2(5, 3));
    // The text control gets what the offset leaves: 100 - 5 by 20 - 3.
    EXPECT_EQ(edit->TextControl()->Size(), TVector2(95, 17));
    EXPECT_EQ(edit->Cursor()->Position2D(), TVector2(5, 3));

    // The flag separates typed characters (false) from editing keys such as Home and Delete
    // (true).
    auto type = [&](int key, bool vkey) {
        old::TGuiTextKeyMessage m(edit, key, vkey);
        edit->EventHandler(&m);
    };
    type('a', false);
    type('B', false); // the font has no capitals
    type(' ', false);
    type('c', false);
    TUnicodeString text;
    EXPECT_EQ(edit->Text(text), 3);
    EXPECT_EQ(Narrow(text), "a c");
    EXPECT_EQ(edit->CursorPosition(), 3u);
    // Offset 5, letters 5 + 3 + 5, and tracking of 1 in two gaps: 20.
    EXPECT_EQ(edit->Cursor()->Position2D(), TVector2(20, 3)); // the font's width, tracking included
    // Back at the start and Delete at the end have nothing to remove, so the text must come
    // through unchanged.
    type(TTextEdit::VK_Home, true);
    type(TTextEdit::VK_Back, true);
    type(TTextEdit::VK_End, true);
    type(TTextEdit::VK_Delete, true);
    edit->Text(text);
    EXPECT_EQ(Narrow(text), "a c");
    // Four characters, the refused capital among them, and four editing keys.
    EXPECT_EQ(root.Count(TGuiMessage::TextKey), 8); // every key reaches the parent
    // Left moves the caret from 3 to 2, and Back then removes the space before it, leaving the
    // caret at 1.
    type(TTextEdit::VK_Left, true);
    type(TTextEdit::VK_Back, true);
    edit->Text(text);
    EXPECT_EQ(Narrow(text), "ac");
    EXPECT_EQ(edit->CursorPosition(), 1u);

    edit->SetCursorToEnd();
    // The caret stood at 2; the new text has one letter, so the caret is pulled back to its end.
    edit->SetText(TUnicodeString(TText("x")));
    EXPECT_EQ(edit->CursorPosition(), 1u);

    old::TMouseState state;
    TMouse mouse;
    mouse.ScriptButton(0, true);
    mouse.Poll();
    state.StartFrame(&mouse);
    old::TGuiMouseClickMessage click(edit, &state);
    // The click only asks for the focus. The root records the claim but grants nothing, so the
    // caret stays hidden until the FocusGained message below is delivered by hand.
    EXPECT_FALSE(edit->EventHandler(&click));
    EXPECT_EQ(root.Count(TGuiMessage::ClaimFocus), 1);
    EXPECT_TRUE(edit->Cursor()->IsHidden());
    old::TGuiFocusMessage gained(TGuiMessage::FocusGained, edit, old::TGuiFocusMessage::Keyboard, nullptr, edit);
    edit->EventHandler(&gained);
    EXPECT_TRUE(edit->Cursor()->CheckFlag(CF_Visible));
}

// A console whose children come from its settings.
class TEchoConsole : public TConsole {
public:
    // Every line is recorded; with echo off the base class doesn't see it, which keeps long runs
    // out of the message text.
    void HandleInput(TText& line) override {
        lines.push_back(line.GetData());
        if (echo) TConsole::HandleInput(line);
    }
    std::vector<std::string> lines;
    bool echo = true;
};

class TnguiConsole : public TnguiText {
protected:
    void SetUp() override {
        TnguiText::SetUp();
        console = Make<TEchoConsole>("Console");
        // Added after the console, so that the console isn't the last child to begin with and
        // moving to the front can be noticed.
        other = Make<TControl>("Other");
        TSettingsFile file;
        file.LoadText("Type=Dialog\nName=Console\nSize=300,200\n"
                      "Type=TextEdit\nName=Input\nParent=Console\nAutoCreate\nSize=280,20\nFont=Book\n"
                      "Type=ScrollPane\nName=BackPane\nParent=Console\nAutoCreate\nSize=280,150\n"
                      "Type=Static\nName=TempLastMsg\nParent=BackPane\nAutoCreate\nCaption=\nFont=Book\n"
                      "Size=280,0\nVerticalJustification=4\n");
        // ApplySettings creates the AutoCreate children, so ChildControl can find the input only
        // after this call. The cast relies on its block being of type TextEdit.
        console->ApplySettings(*file.TopLevelSettings());
        input = static_cast<TTextEdit*>(console->ChildControl("Input"));
    }
    void Enter(const char* line) {
        // Replaces whatever the input shows, then sends Return to it directly, without a
        // controller.
        input->SetText(TUnicodeString(TText(line)));
        Key(KEY_RETURN);
    }
    void Key(int key) {
        old::TGuiKeyMessage m(input, nullptr, key);
        input->EventHandler(&m);
    }
    std::string Shown() {
        TUnicodeString text;
        input->Text(text);
        return Narrow(text);
    }

    TEchoConsole* console = nullptr;
    TControl* other = nullptr;
    TTextEdit* input = nullptr;
};

TEST_F(TnguiConsole, ShowingItTakesTheKeyFocusAndTheFront) {
    // A real controller is needed here because the focus is kept there, not in the root.
    TController controller;
    controller.Initialise(nullptr, nullptr, nullptr, "gc", nullptr);
    controller.Show(true);
    root.Initialise("root", &controller);
    // Hidden first, so that the next call is a true change from hidden to shown.
    console->Show(false);
    console->Show(true);
    EXPECT_EQ(controller.GetFocus(0), input);
    // The last child is the front one.
    EXPECT_EQ(root.ChildControl(root.ChildCount() - 1), console);
    EXPECT_TRUE(input->Cursor()->CheckFlag(CF_Visible));
    console->Show(false);
    EXPECT_EQ(controller.GetFocus(0), nullptr);
    EXPECT_FALSE(input->Cursor()->CheckFlag(CF_Visible));
    root.Terminate();
    controller.Terminate();
    root.Initialise("root", nullptr); // off the controller before it goes
    root.Show(true);
}

TEST_F(TnguiConsole, HistoryWalksBackAndForth) {
    ASSERT_NE(input, nullptr);
    console->SetSize(300, 200, false); // the input now exists to be placed
    // The input's lower edge rests 7 above the console's: 200 - 20 - 7 = 173.
    EXPECT_EQ(input->Position2D().y, 200.0f - 20.0f - 7.0f);
    Enter("a");
    Enter("b");
    Enter("c");
    // An empty line is neither kept in the history nor passed to HandleInput.
    Enter("");
    EXPECT_EQ(console->History().size(), 3u);
    EXPECT_EQ(console->lines, (std::vector<std::string>{"a", "b", "c"}));
    std::vector<std::string> seen;
    // One step more than there are entries, to show that Up stays on the oldest line instead of
    // wrapping round.
    for (int i = 0; i < 4; ++i) {
        Key(KEY_UP);
        seen.push_back(Shown());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a", "a"}));
    Key(KEY_DOWN);
    EXPECT_EQ(Shown(), "b");
    Key(KEY_DOWN);
    EXPECT_EQ(Shown(), "c");
    // Stepping down past the newest entry empties the input.
    Key(KEY_DOWN);
    EXPECT_EQ(Shown(), "");
    input->SetText(TUnicodeString(TText("ab")));
    // Tab must leave the typed text as it is.
    Key(KEY_TAB);
    EXPECT_EQ(Shown(), "ab");
}

TEST_F(TnguiConsole, MessagesAccumulateAndTheHistoryIsCapped) {
    console->Msg(TText("x"));
    console->Msg(TText("y"));
    EXPECT_EQ(std::string(console->MessageText().GetData()), "x\ny\n");
    auto* pane = static_cast<TScrollPane*>(console->ChildControl("BackPane"));
    TControl* last = pane->ChildControl("TempLastMsg");
    // Two messages make two lines of 10; the newline that ends the text doesn't open a third.
    EXPECT_EQ(last->Size().y, 20.0f); // the static grows with the text
    EXPECT_EQ(pane->Extent(), last->Size());
    console->echo = false;
    // Enters "0" to "1024", one more than the 1024 lines kept, so the oldest, "0", is dropped. The
    // history fills although echo is off, so it doesn't depend on the base HandleInput.
    for (int i = 0; i < 1025; ++i) Enter(std::to_string(i).c_str());
    EXPECT_EQ(console->History().size(), 1024u);
    EXPECT_EQ(Narrow(console->History().front()), "1");
}

} // namespace
