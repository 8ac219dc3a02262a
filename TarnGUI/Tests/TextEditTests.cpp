// Editable text: setting and reading the text, typing within the limits,
// wrapping, cursor moves, keys handed to the parent, focus and clicks; the
// file selector around a text field.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Controls/FileSelector.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Framework/GuiMesh.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

namespace {

using namespace controltest;

// Keeps the types and keys of the messages that reach it.
class TKeyRecorder : public TControl {
public:
    // Returning true for every message ends its way up here, so the parent passed to the tests'
    // controls sees what they hand on and nothing above it does. The cast to the key message is
    // valid only because the type was compared first.
    bool EventHandler(TGuiMessage* message) override {
        mTypes.push_back(message->GetMessageID());
        if (message->GetMessageID() == TGuiTextKeyMessage::Type)
            mKeys.push_back(static_cast<TGuiTextKeyMessage*>(message)->GetKeyPressed());
        return true;
    }
    std::vector<uint32_t> mTypes;
    std::vector<int> mKeys;
};

// Font: every letter 10 wide, tracking 0, height 10, leading 12, space 5.
class TextEditTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        font = new TFont;
        font->SetMetrics(10, 12, 0);
        for (char16_t c = u'a'; c <= u'z'; ++c) font->SetLetter(c, 10, TRectangle(0, 1, 0, 1));
        font->SetLetter(u' ', 5, TRectangle::Null);
        parent.Initialize(&gc, &gc, "Parent", true);
        edit.Initialize(&parent, &gc, "Edit", true);
        edit.SetSize(TVector2(100, 60)); // a text area 100 wide: 9 letters and a space fit, 10 do not
        edit.SetFont(font);
        edit.SetMaxCharacters(1000);
    }
    // Drops the reference that new gave in SetUp. The controls are members of the fixture, so they
    // are destroyed later than this, after the base class has been torn down too.
    void TearDown() override {
        font->ReleaseRef();
        ControlTest::TearDown();
    }
    // GetData may be null for a text with nothing in it, and a std::string must not be built from
    // null, so null is read as "".
    std::string Text() {
        TText text;
        edit.GetString(text);
        return text.GetData() ? text.GetData() : "";
    }
    // Calls the control's handler directly and returns its answer. With virtualKey false the key
    // is a character such as 'x'; with true it is one of the VK codes, so the two kinds must not
    // be mixed up by the caller.
    bool Type(int key, bool virtualKey = false) {
        TGuiTextKeyMessage message(&edit, key, virtualKey);
        return edit.EventHandler(&message);
    }
    void TypeText(const char* text) {
        for (; *text; ++text) Type(*text);
    }

    // Stays null until SetUp makes the font. Members are destroyed in reverse order, so edit goes
    // before the parent it was initialized with.
    TFont* font = nullptr;
    TKeyRecorder parent;
    TTextEdit edit;
};

// The text model's cases: each builds a text, acts, and checks the lines
// read back (a line break as \n) and where the cursor is.
struct TModelCase {
    const char* name;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    // Each must do all its work through the control it is given.
    void (*act)(TTextEdit& edit);
    std::vector<std::string> lines;
    int cursorLine;
    int cursorPosition;
};

// Cuts each 16-bit character down to a char, which keeps its value only for plain ASCII, as in the
// texts used here.
std::string Narrow(const TUnicodeString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text.GetCharacter(i)));
    return out;
}

// Goes straight to the editing method, past EventHandler, so no key message is involved.
void TypeInto(TTextEdit& edit, const char* text) {
    for (; *text; ++text) edit.HandleTextEditCharacter(static_cast<char16_t>(*text));
}

const TModelCase kModelCases[] = {
    {"two spaces between words store one", [](TTextEdit& e) { e.SetString("a  b\r\nc", false); }, {"a b\n", "c"}, 0, 0},
    {"cursor to end on one line", [](TTextEdit& e) { e.SetString("abc", true); }, {"abc"}, 0, 3},
    {"cursor to end on two lines", [](TTextEdit& e) { e.SetString("ab\ncd", true); }, {"ab\n", "cd"}, 0, 2},
    {"one line feed per break, no carriage return",
     [](TTextEdit& e) { e.SetString("a\r\n\r\nb\n", false); },
     {"a\n", "\n", "b\n", ""},
     0,
     0},
    {"a word passing the right edge moves whole",
     [](TTextEdit& e) {
         e.SetString("abcd efgh", false); // 40 + 5 + 40 fits in 100
         e.HandleTextEditCursorMove(TTextEdit::EndOfText);
         TypeInto(e, "ij"); // 105 wide
     },
     {"abcd ", "efghij"},
     1,
     6},
    {"a word wider than the area is split over lines",
     [](TTextEdit& e) { e.SetString("abcdefghijklmnopqrstuvwxy", false); },
     {"abcdefghi", "jklmnopqr", "stuvwxy"},
     0,
     0},
    {"a split word is joined again and split anew when it changes",
     [](TTextEdit& e) {
         e.SetString("abcdefghijklmnopqrstuvwxy", false);
         // The cursor is still at the start, so the z goes in front and pushes a letter over each
         // line end. The 26 letters then fill lines of 9, 9 and 8.
         e.HandleTextEditCharacter(u'z');
     },
     {"zabcdefgh", "ijklmnopq", "rstuvwxy"},
     0,
     1},
    {"deleting in a split word joins it across lines",
     [](TTextEdit& e) {
         e.SetString("abcdefghijklmnopqrstuvwxy", false);
         // Ten forward deletes from the start take a to j: the nine letters of the first line and
         // one from the second. The 15 letters left fill lines of 9 and 6, which works only if the
         // pieces are treated as one word.
         for (int i = 0; i < 10; ++i) e.HandleTextEditDelete(false, false);
     },
     {"klmnopqrs", "tuvwxy"},
     0,
     0},
    {"a typed space stays in the word to its left",
     [](TTextEdit& e) {
         e.SetString("ab", true);
         TypeInto(e, " c");
     },
     {"ab c"},
     0,
     4},
    {"the end of the last line stops before its space run",
     [](TTextEdit& e) {
         // The two spaces are stored as one, so the line reads "ab " and its end counts as
         // position 2, before that space.
         e.SetString("ab  ", false);
         e.HandleTextEditCursorMove(TTextEdit::EndOfText);
     },
     {"ab "},
     0,
     2},
    {"the end of a wrapped line stops before its space run",
     [](TTextEdit& e) {
         // The first word and the space take 85, and the 30 of "ijk" would make 115, so it wraps.
         // The cursor then stops at 8, before the space that stays on the first line.
         e.SetString("abcdefgh ijk", false);
         e.EndOfLine();
     },
     {"abcdefgh ", "ijk"},
     0,
     8},
    {"left and right step through words and space runs",
     [](TTextEdit& e) {
         e.SetString("ab cd", false);
         // Four steps pass a, b, the space and c, reaching position 4; the step back leaves the
         // cursor at 3, just before the c.
         for (int i = 0; i < 4; ++i) e.HandleTextEditCursorMove(TTextEdit::Right);
         e.HandleTextEditCursorMove(TTextEdit::Left);
     },
     {"ab cd"},
     0,
     3},
    {"a new line inside a word splits it",
     [](TTextEdit& e) {
         e.SetString("abcd", false);
         e.HandleTextEditCursorMove(TTextEdit::Right);
         e.HandleTextEditCursorMove(TTextEdit::Right);
         e.HandleTextEditNewLine();
     },
     {"ab\n", "cd"},
     1,
     0},
    {"backspace over a line break joins the lines",
     [](TTextEdit& e) {
         e.SetString("ab\ncd", false);
         e.HandleTextEditCursorMove(TTextEdit::Down);
         e.HandleTextEditDelete(true, false);
     },
     {"abcd"},
     0,
     2},
};

TEST_F(TextEditTest, TheTextModelFollowsItsTokens) {
    for (const TModelCase& c : kModelCases) {
        // All cases share one control, so the text of the case before must be gone before the next
        // one acts.
        edit.ClearTextBuffer();
        c.act(edit);
        std::vector<std::string> lines;
        for (int i = 0; i < edit.GetNumLines(); ++i) lines.push_back(Narrow(edit.GetLineText(i)));
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(edit.GetCursorLine(), c.cursorLine) << c.name;
        EXPECT_EQ(edit.GetCurrentPosInLine(), c.cursorPosition) << c.name;
        // The expected lines put end to end must equal the text read back, which shows that
        // wrapping adds no characters: only real breaks carry a \n.
        std::string whole;
        for (const std::string& line : c.lines) whole += line;
        EXPECT_EQ(Text(), whole) << c.name;
    }
}

TEST_F(TextEditTest, SetStringCountsEveryCharacterGiven) {
    // The length counts what was passed in: a, two spaces, b, carriage return, line feed and c
    // make 7, though the text read back, "a b\nc", has only 5.
    edit.SetString("a  b\r\nc", false);
    EXPECT_EQ(edit.GetTextBufferLength(), 7);
}

TEST_F(TextEditTest, TheEleventhCharacterOverTheMaximumIsIgnored) {
    edit.SetMaxCharacters(10);
    TypeText("abcdefghijk");
    EXPECT_EQ(Text(), "abcdefghij");
    // Backspace gives back one place of the ten, so the z after it is accepted where the k was
    // refused.
    Type(TTextEdit::VKBack, true);
    Type('z');
    EXPECT_EQ(Text(), "abcdefghiz");
    TTextEdit fresh; // no settings: the limit a settings record starts from
    fresh.SetFont(font);
    // The loop runs once more than the limit because of <=, so the last letter has to be refused
    // for the length to match.
    for (int i = 0; i <= TCSTextEdit::kMaxCharacters; ++i) fresh.HandleTextEditCharacter(u'a');
    EXPECT_EQ(fresh.GetTextBufferLength(), TCSTextEdit::kMaxCharacters);
}

TEST_F(TextEditTest, BackspaceReflowsLaterParagraphsOnlyWhenAsked) {
    // The second paragraph is 60 + 5 + 60 = 125 wide, so it takes two lines at 100 and would fit
    // on one at 200. It stays on two after the resize and after the first backspace; the second
    // backspace passes true as its last argument, and only then does it come down to one.
    edit.SetString("ab\ncdefgh ijklmn", false); // the second paragraph wraps at 100
    ASSERT_EQ(edit.GetNumLines(), 3);
    edit.SetSize(TVector2(200, 60)); // re-wraps the first paragraph only
    EXPECT_EQ(edit.GetNumLines(), 3);
    edit.EndOfLine();
    edit.HandleTextEditDelete(true, false);
    EXPECT_EQ(edit.GetNumLines(), 3);
    edit.HandleTextEditDelete(true, true);
    EXPECT_EQ(edit.GetNumLines(), 2);
    EXPECT_EQ(Text(), "\ncdefgh ijklmn");
}

TEST_F(TextEditTest, EachWordKeepsItsOwnMesh) {
    edit.SetString("ab cde", false);
    const TTextEditLine& line = edit.GetLine(0);
    ASSERT_EQ(line.GetCount(), 5); // start marker, word, spaces, word, end marker
    EXPECT_FLOAT_EQ(line.GetToken(3)->mWidth, 30.0f);
    ASSERT_NE(line.GetToken(3)->mMesh, nullptr);
    // Two triangles for each of the three letters of "cde".
    EXPECT_EQ(line.GetToken(3)->mMesh->GetNumTri(), 6);
    TColour red(1, 0, 0);
    // The meshes already exist at this point, so the new colour has to reach them as well as text
    // added later.
    edit.SetTextColour(red);
    EXPECT_EQ(edit.GetLine(0).GetToken(1)->mMesh->GetColour().GetWord(), 0xFFFF0000u);
}

TEST_F(TextEditTest, TheLineLimitTakesBackWhatWouldMakeAnotherLine) {
    edit.SetMaxLines(2);
    edit.SetString("ab", true);
    edit.HandleTextEditNewLine();
    TypeText("cd");
    // This would start a third line. The break is taken back from the text and from the count,
    // which ends at 5: four letters and one line feed.
    edit.HandleTextEditNewLine();
    EXPECT_EQ(edit.GetNumLines(), 2);
    EXPECT_EQ(Text(), "ab\ncd");
    EXPECT_EQ(edit.GetTextBufferLength(), 5);
}

TEST_F(TextEditTest, ASingleLineFieldScrollsToTheCursorAndACopyKeepsIt) {
    edit.SetSingleLine(true);
    edit.SetString("abcdefghij klmnopqrst", true); // 205 wide in a 100 wide area
    EXPECT_EQ(edit.GetNumLines(), 1);
    TGuiGainKeyFocusMessage gain(&edit);
    edit.EventHandler(&gain);
    gc.Open();
    gc.UpdateControlTrans(true);
    edit.Render(nullptr); // the words cut at the window's edges are drawn from copies
    // The cursor stands at 205, and a scroll of 106 shows it at 99, one unit inside the right edge
    // of the 100 wide area. At the start of the text the scroll is -1, which leaves the same one
    // unit on the left.
    EXPECT_FLOAT_EQ(edit.GetScroll(), 106.0f);
    edit.HandleTextEditCursorMove(TTextEdit::StartOfText);
    edit.Render(nullptr);
    EXPECT_FLOAT_EQ(edit.GetScroll(), -1.0f);
    gc.Close();
    edit.HandleTextEditCursorMove(TTextEdit::Right);
    // The copy takes over the text and the cursor at position 1, so its z lands between a and b.
    // The original's text must stay as it was, so the two cannot share their text.
    TTextEdit copy(edit);
    EXPECT_EQ(copy.GetCurrentPosInLine(), 1);
    copy.HandleTextEditCharacter(u'z');
    TText text;
    copy.GetString(text);
    EXPECT_STREQ(text.GetData(), "azbcdefghij klmnopqrst");
    EXPECT_EQ(Text(), "abcdefghij klmnopqrst");
}

TEST_F(TextEditTest, SingleLineHandsEnterUpAndDownToTheParent) {
    edit.SetSingleLine(true);
    edit.SetString("ab", true);
    EXPECT_FALSE(Type(TTextEdit::VKReturn, true));
    Type(TTextEdit::VKUp, true);
    Type(TTextEdit::VKDown, true);
    EXPECT_EQ(parent.mKeys, (std::vector<int>{TTextEdit::VKReturn, TTextEdit::VKUp, TTextEdit::VKDown}));
    EXPECT_EQ(Text(), "ab");
    // A multi-line control keeps them: a new line, then the cursor moves.
    edit.SetSingleLine(false);
    // Only the keys are cleared, not the types. The single edit message counted below is therefore
    // for the whole test: setting the text and the three keys handed on sent none, and the new
    // line sent one.
    parent.mKeys.clear();
    Type(TTextEdit::VKReturn, true);
    EXPECT_EQ(Text(), "ab\n");
    EXPECT_EQ(std::count(parent.mTypes.begin(), parent.mTypes.end(), TGuiTextEditMessage::Type), 1);
}

TEST_F(TextEditTest, ReadOnlyPassesCharactersOnAndStillMovesTheCursor) {
    edit.SetString("abc", false);
    edit.SetReadOnly(true);
    Type('x');
    Type(TTextEdit::VKDelete, true);
    Type(TTextEdit::VKBack, true);
    // The cursor starts at 0, so reaching 3 shows that End still works while the character, Delete
    // and Backspace left the text alone.
    Type(TTextEdit::VKEnd, true);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(edit.GetCurrentPosInLine(), 3);
    EXPECT_EQ(parent.mKeys.front(), 'x');
}

TEST_F(TextEditTest, UpAndDownKeepTheColumn) {
    edit.SetString("abcdef\nab\nabcdef", false);
    edit.HandleTextEditCursorMove(TTextEdit::Right);
    edit.HandleTextEditCursorMove(TTextEdit::Right);
    edit.HandleTextEditCursorMove(TTextEdit::Right);
    edit.HandleTextEditCursorMove(TTextEdit::Right);
    edit.HandleTextEditCursorMove(TTextEdit::Down);
    EXPECT_EQ(edit.GetCurrentPosInLine(), 2); // the short line's end
    edit.HandleTextEditCursorMove(TTextEdit::Down);
    EXPECT_EQ(edit.GetCurrentPosInLine(), 4); // the column remembered
    edit.HandleTextEditCursorMove(TTextEdit::Down);
    EXPECT_EQ(edit.GetCursorLine(), 2);
}

TEST_F(TextEditTest, SizeHasAMinimumAndVisibleLinesSetTheScrollStep) {
    // A size below the minimum is raised to 40 by 20 rather than refused.
    edit.SetSize(TVector2(10, 10));
    EXPECT_EQ(edit.GetClipRegion()->GetSize(), TVector2(40, 20));
    edit.SetSize(TVector2(100, 72)); // six lines of 12
    edit.SetFont(font);
    EXPECT_EQ(edit.GetVisibleLines(), 6);
    EXPECT_EQ(edit.GetScrollStep(), 3);
}

TEST_F(TextEditTest, FocusShowsTheCursorAndAClickPlacesIt) {
    edit.SetString("abc de\nfgh", false);
    edit.SetControlTrans(TVector2(100, 100), true);
    TGuiGainKeyFocusMessage gain(&edit);
    edit.EventHandler(&gain);
    EXPECT_TRUE(edit.HasFocus());
    EXPECT_EQ(gc.GetKeyboardFocus(), &edit);
    TMouseState& mouse = gc.GetMouseState();
    mouse.SetFlags(TMouseState::BitDown);
    // The control sits at (100, 100) and the click is given in the same space. "abc" and the space
    // take 35, so 2 more falls in the left part of the d, and a height of 3 is within the first
    // line.
    TGuiMouseClickMessage onSecondWord(&edit, TVector2(100 + 35 + 2, 100 + 3));
    EXPECT_FALSE(edit.EventHandler(&onSecondWord));
    EXPECT_EQ(edit.GetCursorLine(), 0);
    EXPECT_EQ(edit.GetCurrentPosInLine(), 4); // just before "de"
    EXPECT_TRUE(edit.GetInsertionPoint().mBetween);
    // The click does not move the focus itself: it leaves a request in the mouse state, naming the
    // control.
    EXPECT_EQ(mouse.mKeyFocusRequest, &edit);
    // A height of 14 falls in the second line, which starts at 12. At 90 the click is well past
    // the 30 of "fgh", so the cursor goes to that line's end.
    TGuiMouseClickMessage pastSecondLine(&edit, TVector2(100 + 90, 100 + 14));
    edit.EventHandler(&pastSecondLine);
    EXPECT_EQ(edit.GetCursorLine(), 1);
    EXPECT_EQ(edit.GetCurrentPosInLine(), 3); // the end of the second line
    TGuiLoseKeyFocusMessage lose(&edit, nullptr);
    EXPECT_FALSE(edit.EventHandler(&lose));
    EXPECT_FALSE(edit.HasFocus());
    EXPECT_TRUE(edit.GetCursorIcon().IsHidden());
}

TEST_F(TextEditTest, DrawingWithTheFocusBlinksTheCursorAtTheInsertionPoint) {
    edit.SetString("abc", true);
    TGuiGainKeyFocusMessage gain(&edit);
    edit.EventHandler(&gain);
    gc.Open();
    gc.UpdateControlTrans(true);
    edit.Render(nullptr);
    EXPECT_FALSE(edit.GetCursorIcon().IsHidden());
    // Three letters of 10 put the cursor at 30, on the first line.
    EXPECT_EQ(edit.GetCursorIcon().GetControlTrans2D(), TVector2(30, 0));
    gc.Close();
}

// Words are drawn from the font's page: every draw of a word follows the
// binding of the font's texture to stage 0.
TEST_F(TextEditTest, EachWordDrawsWithItsFontsTexture) {
    TTexture* page = TTextureUtils::CreateBlank(64, 64);
    font->SetTexture(page);
    page->ReleaseRef(); // the font holds it
    edit.SetString("ab cd", false);
    TGraphicsLog& log = TGraphicsLog::Get();
    gc.Open();
    gc.UpdateControlTrans(true);
    // Cleared just before drawing, so that only the calls made by Render are looked at.
    log.Clear();
    TLightData lighting;
    edit.Render(&lighting);
    gc.Close();
    // Walks the calls in order and remembers the texture last bound to stage 0, the first argument
    // of SetTexture. A draw counts only while that texture is the font's page, so a draw made
    // under another texture is left out.
    const void* bound = nullptr;
    int fromPage = 0;
    for (const TGraphicsCall& call : log.GetCalls()) {
        if (call.mName == "TRenderStateManager::SetTexture" && call.mArgs[0] == 0.0f) bound = call.mObject;
        if (call.mName == "THWTriangle_DrawIndexStrip_TTransVertex" && bound == page) ++fromPage;
    }
    EXPECT_EQ(fromPage, 4); // two letters in each of the two words
}

} // namespace

// --- File selector ---

namespace {

// Builds on the text edit fixture for its font and for the parent that records messages.
class FileSelectorTest : public TextEditTest {
protected:
    void SetUp() override {
        TextEditTest::SetUp();
        // The scripted dialog answers and their log are shared by the whole program, so they are
        // cleared before and after each test to keep one from feeding the next.
        Win32ClearFileDialogScript();
        selector.Initialize(&parent, &gc, "Selector", true);
    }
    void TearDown() override {
        Win32ClearFileDialogScript();
        TextEditTest::TearDown();
    }
    std::string Field() {
        TText text;
        selector.GetField().GetString(text);
        return text.GetData() ? text.GetData() : "";
    }
    // Hands the selector a click that names its own browse button. The dialog's answer must have
    // been pushed before this is called.
    bool Browse() {
        TGuiButtonClickMessage click(&selector.GetBrowseButton());
        return selector.EventHandler(&click);
    }
    TFileSelector selector;
};

TEST_F(FileSelectorTest, ShowsTheFileNameAndCancellingKeepsTheEarlierChoice) {
    selector.GetField().SetFont(font);
    Win32PushFileDialogAnswer("C:\\data\\maps\\a.lay");
    EXPECT_FALSE(Browse());
    EXPECT_EQ(Field(), "a.lay");
    EXPECT_EQ(std::string(selector.GetFullFileName().GetData()), "C:\\data\\maps\\a.lay");
    // A null answer stands for a cancelled dialog. The parent is still told, which is why two
    // selector messages are counted below.
    Win32PushFileDialogAnswer(nullptr);
    Browse();
    EXPECT_EQ(Field(), "a.lay");
    EXPECT_EQ(std::count(parent.mTypes.begin(), parent.mTypes.end(), TGuiFileSelectorMessage::Type), 2);
    // Stops the test if the log is short, since the next line indexes into it.
    ASSERT_EQ(Win32FileDialogLog().size(), 2u);
    EXPECT_FALSE(Win32FileDialogLog()[0].save);
}

TEST_F(FileSelectorTest, CancellingWithoutAChoiceEmptiesTheFieldAndOtherMessagesStop) {
    selector.SetFullPath(true);
    selector.SetSaver(true);
    // Typed text is not a choice made in the dialog, so cancelling does not keep it: the field
    // ends up empty.
    selector.GetField().SetString("typed", false);
    Win32PushFileDialogAnswer(nullptr);
    Browse();
    EXPECT_EQ(Field(), "");
    EXPECT_TRUE(selector.GetFullFileName().IsEmpty());
    EXPECT_TRUE(Win32FileDialogLog()[0].save);
    // Forgets what Browse sent, so that the check for no messages covers only the edit message
    // below, which the selector handles without passing it on.
    parent.mTypes.clear();
    TGuiTextEditMessage edited(&selector.GetField());
    EXPECT_TRUE(selector.EventHandler(&edited));
    EXPECT_TRUE(parent.mTypes.empty());
}

} // namespace
