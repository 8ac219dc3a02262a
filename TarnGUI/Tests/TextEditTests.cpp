// Editable text: setting and reading the text, typing within the limits,
// wrapping, cursor moves, keys handed to the parent, focus and clicks; the
// file selector around a text field.
#include "TarnGUI/Tests/ControlTestSupport.h"

#include "Middleware/TarnGraphics/Font.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Controls/FileSelector.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

using namespace controltest;

// Keeps the types and keys of the messages that reach it.
class TKeyRecorder : public TControl {
public:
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
    void TearDown() override {
        font->ReleaseRef();
        ControlTest::TearDown();
    }
    std::string Text() {
        TText text;
        edit.GetString(text);
        return text.GetData() ? text.GetData() : "";
    }
    bool Type(int key, bool virtualKey = false) {
        TGuiTextKeyMessage message(&edit, key, virtualKey);
        return edit.EventHandler(&message);
    }
    void TypeText(const char* text) {
        for (; *text; ++text) Type(*text);
    }

    TFont* font = nullptr;
    TKeyRecorder parent;
    TTextEdit edit;
};

TEST_F(TextEditTest, SetStringKeepsOneSpaceOfARunAndDropsCarriageReturns) {
    edit.SetString("a  b\r\nc", false);
    EXPECT_EQ(Text(), "a b\nc");
    EXPECT_EQ(edit.GetNumLines(), 2);
    EXPECT_EQ(edit.GetCursor(), 0);
    EXPECT_EQ(edit.GetTextBufferLength(), 7); // every character given counts
}

TEST_F(TextEditTest, CursorToEndGoesToTheEndOfTheFirstLine) {
    edit.SetString("abc", true);
    EXPECT_EQ(edit.GetCursor(), 3);
    edit.SetString("ab\ncd", true);
    EXPECT_EQ(edit.GetCursor(), 2);
}

TEST_F(TextEditTest, TheEleventhCharacterOverTheMaximumIsIgnored) {
    edit.SetMaxCharacters(10);
    TypeText("abcdefghijk");
    EXPECT_EQ(Text(), "abcdefghij");
    Type(TTextEdit::VKBack, true);
    Type('z');
    EXPECT_EQ(Text(), "abcdefghiz");
    TTextEdit fresh; // nothing can be typed before a limit is given
    fresh.SetFont(font);
    fresh.HandleTextEditCharacter(u'a');
    EXPECT_EQ(fresh.GetTextBufferLength(), 0);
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
    Type(TTextEdit::VKEnd, true);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(edit.GetCursor(), 3);
    EXPECT_EQ(parent.mKeys.front(), 'x');
}

TEST_F(TextEditTest, AWordPassingTheEdgeMovesWholeAndAWideWordIsSplit) {
    edit.SetString("abcd efgh", false); // 40 + 5 + 40 fits in 100
    EXPECT_EQ(edit.GetNumLines(), 1);
    edit.HandleTextEditCursorMove(TTextEdit::EndOfText);
    TypeText("ij"); // 105 wide: the word moves whole
    ASSERT_EQ(edit.GetNumLines(), 2);
    EXPECT_EQ(edit.GetLine(1).mStart, 5);
    edit.SetString("abcdefghijklmnopqrstuvwxy", false); // 250 wide alone
    EXPECT_EQ(edit.GetNumLines(), 3);
    EXPECT_EQ(Text(), "abcdefghijklmnopqrstuvwxy"); // split over lines, read back whole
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
    TGuiMouseClickMessage onSecondWord(&edit, TVector2(100 + 35 + 2, 100 + 3));
    EXPECT_FALSE(edit.EventHandler(&onSecondWord));
    EXPECT_EQ(edit.GetCursor(), 4); // just before "de"
    EXPECT_EQ(mouse.mKeyFocusRequest, &edit);
    TGuiMouseClickMessage pastSecondLine(&edit, TVector2(100 + 90, 100 + 14));
    edit.EventHandler(&pastSecondLine);
    EXPECT_EQ(edit.GetCursor(), 10); // the end of the second line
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
    EXPECT_EQ(edit.GetCursorIcon().GetControlTrans2D(), TVector2(30, 0));
    gc.Close();
}

} // namespace

// --- File selector ---

namespace {

class FileSelectorTest : public TextEditTest {
protected:
    void SetUp() override {
        TextEditTest::SetUp();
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
    Win32PushFileDialogAnswer(nullptr);
    Browse();
    EXPECT_EQ(Field(), "a.lay");
    EXPECT_EQ(std::count(parent.mTypes.begin(), parent.mTypes.end(), TGuiFileSelectorMessage::Type), 2);
    ASSERT_EQ(Win32FileDialogLog().size(), 2u);
    EXPECT_FALSE(Win32FileDialogLog()[0].save);
}

TEST_F(FileSelectorTest, CancellingWithoutAChoiceEmptiesTheFieldAndOtherMessagesStop) {
    selector.SetFullPath(true);
    selector.SetSaver(true);
    selector.GetField().SetString("typed", false);
    Win32PushFileDialogAnswer(nullptr);
    Browse();
    EXPECT_EQ(Field(), "");
    EXPECT_TRUE(selector.GetFullFileName().IsEmpty());
    EXPECT_TRUE(Win32FileDialogLog()[0].save);
    parent.mTypes.clear();
    TGuiTextEditMessage edited(&selector.GetField());
    EXPECT_TRUE(selector.EventHandler(&edited));
    EXPECT_TRUE(parent.mTypes.empty());
}

} // namespace
