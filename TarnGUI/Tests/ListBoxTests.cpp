// List boxes: rows and columns, row scrolling by the bar, selection by keys
// and clicks, in-place editing accepted by the owner, sorting and filling
// from a directory; the combo box and the console built on it.
#include "TarnGUI/Tests/ControlTestSupport.h"
#include "TarnGUI/Tests/SettingsTestSupport.h"

#include <algorithm>
#include <functional>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/Files/Directory.h"
#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/ComboBox.h"
#include "TarnGUI/Controls/Console.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Framework/Settings/ListBoxSettings.h"

namespace {

using namespace controltest;

// Keeps the row and edit messages; consumes edits when told to.
class TListOwner : public TControl {
public:
    // Returning false tells the sender that the message was consumed, true that it was not. An
    // edit is recorded before the answer is given, so mEdits also holds edits that were refused.
    bool EventHandler(TGuiMessage* message) override {
        if (message->GetMessageID() == TGuiListRowMessage::Type)
            mRows.push_back(static_cast<TGuiListRowMessage*>(message)->GetRow());
        if (message->GetMessageID() == TGuiListEditMessage::Type) {
            mEdits.push_back(static_cast<TGuiListEditMessage*>(message)->GetNewText().GetData());
            return !mAccept;
        }
        return true;
    }
    std::vector<int> mRows;
    std::vector<std::string> mEdits;
    // The answer to every edit message: false, the default, refuses the new text and true takes
    // it.
    bool mAccept = false;
};

// The owner sits between the controller and the list, so messages the list sends up reach
// TListOwner, where a test can read them. The list is empty and has one column after SetUp; tests
// that need rows call Fill or add their own.
class ListBoxTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        font = new TFont;
        // With these metrics a one-line row is 20 high. The row positions, list heights and scroll
        // offsets expected below are multiples of that 20.
        font->SetMetrics(20, 20, 0);
        // Letters are set for lower-case a to z and nothing else, so a test that depends on the
        // measured size of a text should keep to these letters.
        for (char16_t c = u'a'; c <= u'z'; ++c) font->SetLetter(c, 8, TRectangle(0, 1, 0, 1));
        owner.Initialize(&gc, &gc, "Owner", true);
        list.Initialize(&owner, &gc, "List", true);
        list.SetFont(font);
        list.SetNumColumns(1);
    }
    void TearDown() override {
        // The members are destroyed after TearDown, so the rows are dropped here, while the font
        // they were laid out with is still held. ReleaseRef then gives up the reference that came
        // from new.
        list.Clear();
        font->ReleaseRef();
        ControlTest::TearDown();
    }
    // Rows "a", "b", ... of 20 in a list showing five of them.
    void Fill(int rows) {
        // The size must be fixed before the rows go in: otherwise the list would grow with them,
        // as eight rows need 160, and there would be nothing to scroll in a height of 100.
        list.SetFixedSize(true);
        list.SetAcceptKeys(true);
        list.SetSize(TVector2(300, 100));
        for (int i = 0; i < rows; ++i) {
            // The texts run from "a" by adding the row index, so they stay letters for up to 26
            // rows.
            TText text(std::string(1, static_cast<char>('a' + i)).c_str());
            list.AddRow(1, &text);
        }
    }
    // Hands the key straight to the list, past the controller's focus and keyboard pass. With no
    // buffer the message carries no modifier state, so the key acts as if pressed alone.
    void Key(int code, TKeyboardBuffer* buffer = nullptr) {
        TGuiKeyMessage key(&list, buffer, code);
        list.EventHandler(&key);
    }
    // The controller's mouse pass of a frame with no button pressed.
    void MouseFrame() {
        TMouseState& state = gc.GetMouseState();
        state.StartFrame(nullptr);
        gc.ProcessGuiMouse();
        state.EndFrame();
    }

    TFont* font = nullptr;
    TListOwner owner;
    TListBox list;
};

TEST_F(ListBoxTest, EqualColumnsWithoutStarts) {
    // Without explicit starts, 300 is split by three into columns of 100. The start one past the
    // last column is the right edge, 300.
    list.SetNumColumns(3);
    list.SetSize(TVector2(300, 100));
    EXPECT_EQ(list.GetColumnStart(0), 0.0f);
    EXPECT_EQ(list.GetColumnStart(1), 100.0f);
    EXPECT_EQ(list.GetColumnStart(2), 200.0f);
    EXPECT_EQ(list.GetColumnStart(3), 300.0f);
    const float widths[3] = {50, 70, 80};
    // Widths replace the equal split and are summed from the left: column 2 starts at 50 + 70 =
    // 120.
    list.SetColumnWidths(widths);
    EXPECT_EQ(list.GetColumnStart(2), 120.0f);
}

TEST_F(ListBoxTest, RowsStackAndAListThatIsNotFixedGrowsButNeverShrinks) {
    // The height of 30 is less than three rows of 20 need, so adding them has to grow the list to
    // 60. The width stays at 300.
    list.SetSize(TVector2(300, 30));
    for (const char* text : {"a", "b", "c"}) {
        TText t(text);
        list.AddRow(1, &t);
    }
    EXPECT_EQ(list.GetRow(2)->GetControlTrans2D(), TVector2(0, 40));
    EXPECT_EQ(list.GetSize(), TVector2(300, 60));
    EXPECT_EQ(list.GetRowNumber(TText("b")), 1);
    // The lookup by text is case-sensitive and gives -1 when no row matches.
    EXPECT_EQ(list.GetRowNumber(TText("B")), -1);
    // The selected row is not the one deleted, yet the selection is cleared all the same: after
    // DeleteRow a caller must select again.
    list.SelectRow(1);
    list.DeleteRow(0);
    EXPECT_EQ(list.GetSelectedRow(), -1);
    EXPECT_EQ(list.GetRow(0)->GetControlTrans2D(), TVector2(0, 20)); // until the next UpdateDisplay
    EXPECT_EQ(list.GetSize(), TVector2(300, 60));
    // Deleting closes no gap by itself. UpdateDisplay stacks the remaining rows again from 0 but
    // leaves the height at 60, since the list does not shrink.
    list.UpdateDisplay();
    EXPECT_EQ(list.GetRow(0)->GetControlTrans2D(), TVector2(0, 0));
}

TEST_F(ListBoxTest, CaptionsLongerThanALetterKeepARowOneLineHigh) {
    list.SetNumColumns(2);
    list.SetSize(TVector2(300, 100));
    TText texts[2] = {TText("alpha"), TText("beta")};
    list.AddRow(2, texts);
    auto* row = static_cast<TListEntry*>(list.GetRow(0));
    // A caption broken over several lines would make the row higher than the 20 of one line. Each
    // cell gets its column's full width, 300 / 2 = 150.
    EXPECT_EQ(row->GetSize().y, 20.0f);
    EXPECT_EQ(row->GetEntry(1)->GetSize(), TVector2(150, 20));
    // Cells from row data are sized to their columns too.
    TLibVector<TAddRowData> cells(2);
    cells[0].mText = "gamma";
    cells[1].mText = "delta";
    list.AddRow(cells);
    EXPECT_EQ(list.GetRow(1)->GetSize().y, 20.0f);
    EXPECT_EQ(static_cast<TListEntry*>(list.GetRow(1))->GetEntry(0)->GetSize(), TVector2(150, 20));
}

TEST_F(ListBoxTest, DownArrowOfTheBarShowsTheNextRowAndUpBringsItBack) {
    Fill(8);
    // Eight rows take 160 in a view of 100, so there is room to scroll. One arrow message moves by
    // a whole row, 20, whatever the message's own value of 0, and the list consumes it.
    TGuiScrollBarMessage down(&list, TScrollBar::MessageDown, 0.0f);
    EXPECT_FALSE(list.EventHandler(&down));
    EXPECT_EQ(list.GetScrollPosition()->y, 20.0f);
    TGuiScrollBarMessage up(&list, TScrollBar::MessageUp, 0.0f);
    list.EventHandler(&up);
    EXPECT_EQ(list.GetScrollPosition()->y, 0.0f);
    // A drag snaps to the row top at or after the accumulated position.
    TGuiScrollBarMessage drag(&list, TScrollBar::MessageDrag, 5.0f);
    // The bar was back at 0, so the drag accumulates to 5. The first row top at or after 5 is 20,
    // which makes even a small drag show the next row.
    list.EventHandler(&drag);
    EXPECT_EQ(list.GetScrollPosition()->y, 20.0f);
}

TEST_F(ListBoxTest, ShiftDownMovesTheSelectionFiveRowsOrToTheLast) {
    Fill(8);
    list.SetFlags(TListBox::FlagSelectRow, TListBox::FlagSelectRow);
    list.SelectRow(0);
    TKeyboard keyboard;
    keyboard.KeyDown(42); // left shift
    TKeyboardBuffer buffer(&keyboard);
    // Takes the modifier state from the keyboard into the buffer that goes with the key message,
    // so shift must already be down at this point.
    buffer.SetModifierState();
    Key(TListBox::KeyDown, &buffer);
    // Five rows on from row 0 is row 5. The owner has heard of that one move alone: the direct
    // SelectRow(0) above sent it no row message.
    EXPECT_EQ(list.GetSelectedControl(), list.GetRow(5));
    EXPECT_EQ(owner.mRows, std::vector<int>{5});
    Key(TListBox::KeyDown, &buffer);
    // Five more would be row 10, past the end, so the selection stops at the last row, 7. The Up
    // that follows has no buffer and so no shift, and moves by one row to 6.
    EXPECT_EQ(list.GetSelectedControl(), list.GetRow(7));
    Key(TListBox::KeyUp);
    EXPECT_EQ(list.GetSelectedControl(), list.GetRow(6));
}

TEST_F(ListBoxTest, AnEditedCellChangesOnlyWhenTheOwnerConsumesTheEdit) {
    Fill(3);
    list.SetFlags(TListBox::FlagSelectRow, TListBox::FlagSelectRow);
    auto* row = static_cast<TListEntry*>(list.GetRow(1));
    EXPECT_FALSE(list.BeginEditEntry(0)); // nothing selected
    list.SelectRow(1);
    EXPECT_FALSE(list.BeginEditEntry(0)); // read-only cell
    // Cells start out read-only, so each one has to be opened for editing before BeginEditEntry
    // accepts it.
    row->SetReadOnly(0, false);
    ASSERT_TRUE(list.BeginEditEntry(0));
    list.GetEditBox()->SetString("x", true);
    // Ending the edit sends the new text to the owner and looks at the answer. The owner returns
    // true here, so the message arrives but the cell keeps "b".
    list.EndEditEntry();
    EXPECT_EQ(owner.mEdits, std::vector<std::string>{"x"});
    EXPECT_STREQ(row->GetString(0).GetData(), "b");
    owner.mAccept = true;
    // A refused edit is still finished, so a new one can begin on the same cell without selecting
    // the row again.
    ASSERT_TRUE(list.BeginEditEntry(0));
    list.GetEditBox()->SetString("y", true);
    // The message names the edit box as its sender, as it would when the key comes up from the
    // box. The list then ends the edit itself, without a call to EndEditEntry, and consumes the
    // key.
    TGuiKeyMessage enter(list.GetEditBox(), nullptr, TListBox::KeyReturn);
    EXPECT_FALSE(list.EventHandler(&enter));
    EXPECT_FALSE(list.HasEditEntry());
    EXPECT_STREQ(row->GetString(0).GetData(), "y");
    gc.Update();
}

// Enter pressed in the edit box, through the controller's keyboard pass:
// the key goes up from the box to the list, which ends the edit and lets
// the box go with its row's update while the box's own handler is still
// on the stack; nothing reads the box after, and the list keeps the keys.
TEST_F(ListBoxTest, EnterThroughTheKeyboardPassEndsTheEditAndTheBoxGoes) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    // Connects the controller to the buffer, from which ProcessGuiKeyboard reads. The other tests
    // of editing send their key messages by hand and do without it.
    gc.Initialize(nullptr, nullptr, &buffer);
    Fill(3);
    list.SetFlags(TListBox::FlagSelectRow, TListBox::FlagSelectRow);
    list.SelectRow(1);
    auto* row = static_cast<TListEntry*>(list.GetRow(1));
    row->SetReadOnly(0, false);
    owner.mAccept = true;
    ASSERT_TRUE(list.BeginEditEntry(0));
    // Beginning the edit moves the keyboard focus to the box at once, with no mouse or update pass
    // in between. The key below depends on that to start its way at the box.
    ASSERT_EQ(gc.GetKeyboardFocus(), list.GetEditBox());
    list.GetEditBox()->SetString("y", true);
    // Counted while the edit is open, so the number includes the box, which is a child of the row.
    // One less afterwards means that the box alone has gone.
    const size_t before = row->GetChildren()->size();
    keyboard.KeyDown(TListBox::KeyReturn);
    keyboard.KeyUp(TListBox::KeyReturn);
    gc.ProcessGuiKeyboard();
    EXPECT_FALSE(list.HasEditEntry());
    EXPECT_STREQ(row->GetString(0).GetData(), "y");
    EXPECT_EQ(row->GetChildren()->size(), before - 1) << "the box is gone";
    EXPECT_EQ(gc.GetKeyboardFocus(), &list);
    // A second Return now goes to the list, which has the focus again and no edit open. It must
    // not lead back to the box that was let go.
    keyboard.KeyDown(TListBox::KeyReturn);
    gc.ProcessGuiKeyboard();
    gc.Update();
    // The keyboard and its buffer are locals and end with this test, before TearDown runs, so the
    // controller has to let go of them here.
    gc.SetKeyboardFocus(nullptr);
    gc.Initialize(nullptr, nullptr, nullptr);
}

// Whatever replaces the edited row or its cells ends the edit first: the
// edit box is not taken for a cell, and no later end of the edit reaches a
// deleted box.
TEST_F(ListBoxTest, ReplacingTheEditedRowOrItsCellsEndsTheEditFirst) {
    struct TCase {
        const char* what;
        std::function<void()> replace;
    };
    const TText texts[2] = {TText("p"), TText("q")};
    TListEntry other; // the caller's row, taken out again below
    // Each case replaces row 1 in a different way. The one with the caller's row has to stay last:
    // that row is given no cells, so a further pass would find no cell 0 to edit.
    const TCase cases[] = {
        {"same cell count", [&] { list.ReplaceRow(1, 1, texts); }},
        {"one cell more", [&] { list.ReplaceRow(1, 2, texts); }},
        {"another row", [&] { list.ReplaceRow(1, &other); }},
    };
    Fill(3);
    list.SetFlags(TListBox::FlagSelectRow, TListBox::FlagSelectRow);
    for (const TCase& test : cases) {
        list.SelectRow(1);
        static_cast<TListEntry*>(list.GetRow(1))->SetReadOnly(0, false);
        ASSERT_TRUE(list.BeginEditEntry(0)) << test.what;
        list.GetEditBox()->SetString("x", true);
        // Emptied just before the replacement, so the single "x" found below can come from nothing
        // but the replacement ending the edit.
        owner.mEdits.clear();
        test.replace();
        EXPECT_FALSE(list.HasEditEntry()) << test.what;
        EXPECT_EQ(owner.mEdits, std::vector<std::string>{"x"}) << test.what;
        // The edit is already over, so this extra call must do nothing. It would reach the deleted
        // box if the list still kept a pointer to it.
        list.EndEditEntry();
        if (auto* row = dynamic_cast<TListEntry*>(list.GetRow(1))) {
            // Text cells are TStatic controls, so a box that had been taken over as a cell would
            // show up here.
            for (int i = 0; i < row->GetNumEntries(); ++i)
                EXPECT_NE(dynamic_cast<TStatic*>(row->GetEntry(i)), nullptr) << test.what;
        }
        gc.Update();
    }
    // Row 1 is now the caller's row, a local of this test. It must leave the list before it is
    // destroyed, or the Clear in TearDown would still find it there.
    list.DeleteRow(1);
}

// The in-place edit box is a child of the row but never one of its cells:
// laying the row out while the edit is open leaves the box over its cell.
TEST_F(ListBoxTest, TheEditBoxIsNotCountedAmongTheRowsCells) {
    const TText texts[2] = {TText("a"), TText("b")};
    list.SetNumColumns(2);
    list.SetFixedSize(true);
    list.SetSize(TVector2(300, 100));
    list.AddRow(2, texts);
    list.SetFlags(TListBox::FlagSelectRow, TListBox::FlagSelectRow);
    list.SelectRow(0);
    auto* row = static_cast<TListEntry*>(list.GetRow(0));
    row->SetReadOnly(0, false);
    ASSERT_TRUE(list.BeginEditEntry(0));
    TTextEdit* box = list.GetEditBox();
    // Place and width are noted before the layout runs. A box counted as a third cell would be
    // moved off column 0, where the edited cell starts, to the start after the last column, 300.
    const TVector2 place = box->GetControlTrans2D();
    const float width = box->GetClipRegion()->GetSize().x;
    list.UpdateDisplay();
    EXPECT_EQ(row->GetNumEntries(), 2);
    EXPECT_EQ(box->GetControlTrans2D().x, place.x);
    EXPECT_EQ(box->GetClipRegion()->GetSize().x, width);
}

// --- Parts by position ---

class TOpenList : public TListBox {
public:
    using TListBox::InsertControl;
    using TListBox::InsertSubControl;
    using TListBox::SetSomeColumnStarts;
    using TListBox::SetSomeColumnWidths;
    using TListBox::SetSubControlChild;
};

// Adds a second list whose protected insertion methods are open to the tests. It has two sets of
// positions: the parts among the list's own children, and the rows and selection box inside the
// rows container.
class ListPartsTest : public ListBoxTest {
protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        parts.Initialize(&owner, &gc, "Parts", true);
        parts.SetFont(font);
        parts.SetHeaderFont(font);
        parts.SetNumColumns(1);
        parts.SetSize(TVector2(300, 100));
    }
    void TearDown() override {
        // Has to come before the base TearDown, which releases the font that these rows use as
        // well.
        parts.Clear();
        ListBoxTest::TearDown();
    }
    // Position is a raw index into the children and is not checked. Positions of missing parts are
    // -1, so a test should know that the part exists before it asks for it.
    TControl* Child(int position) { return (*parts.GetChildren())[static_cast<size_t>(position)]; }
    // Position counts every child of the rows container, the selection box and other controls
    // included, so it is not a row number. GetRowPosition turns a row number into such a position.
    TControl* SubChild(int position) {
        return (*parts.GetRowsContainer().GetChildren())[static_cast<size_t>(position)];
    }
    TOpenList parts;
};

TEST_F(ListPartsTest, ABorderGoesInFrontAndMovesTheOtherPartsUp) {
    EXPECT_FALSE(parts.HasHeaderControl() || parts.HasBorderControl() || parts.HasSelectionControl() ||
                 parts.HasVertScrollControl());
    // A part that the list does not have reports position -1.
    EXPECT_EQ(parts.GetHeaderIndex(), -1);
    TText title("title");
    parts.AddHeader(1, &title);
    parts.AddVertScroll(nullptr);
    EXPECT_EQ(parts.GetHeaderIndex(), 1); // after the rows container
    EXPECT_EQ(parts.GetVertScrollIndex(), 2);
    auto* border = new TBorder;
    // The border comes from new and is registered as such before it is added; the test does not
    // delete it. The same holds for the other controls made with new below.
    parts.RegisterNewedChild(border);
    parts.AddBorder(border);
    EXPECT_TRUE(parts.HasHeaderControl() && parts.HasBorderControl() && parts.HasVertScrollControl());
    EXPECT_FALSE(parts.HasSelectionControl());
    // Before the border the order was rows container 0, header 1, scroll bar 2. The border takes 0
    // and every other part moves up by one, so the header is at 2 and the bar at 3.
    EXPECT_EQ(parts.GetBorderIndex(), 0);
    EXPECT_EQ(parts.GetHeaderIndex(), 2);
    EXPECT_EQ(parts.GetVertScrollIndex(), 3);
    EXPECT_EQ(Child(0), parts.GetBorder());
    EXPECT_EQ(Child(2), parts.GetHeader());
    EXPECT_EQ(Child(3), parts.GetVertScrollBar());
    // A second border takes the first one's slot.
    auto* second = new TBorder;
    parts.RegisterNewedChild(second);
    parts.AddBorder(second);
    EXPECT_EQ(parts.GetBorderIndex(), 0);
    EXPECT_EQ(parts.GetHeaderIndex(), 2);
    EXPECT_EQ(parts.GetBorder(), second);
    auto* front = new TControl;
    parts.RegisterNewedChild(front);
    // Inserting at 1 moves the parts at or after 1 and no others: the border stays at 0, the
    // header goes from 2 to 3 and the bar from 3 to 4.
    parts.InsertControl(1, front);
    EXPECT_EQ(parts.GetBorderIndex(), 0);
    EXPECT_EQ(parts.GetHeaderIndex(), 3);
    EXPECT_EQ(parts.GetVertScrollIndex(), 4);
}

TEST_F(ListPartsTest, SubControlsShiftTheRowOrderAndTheSelectionBox) {
    AddTexture("box.tga", 8, 8);
    for (const char* text : {"a", "b"}) {
        TText t(text);
        parts.AddRow(1, &t);
    }
    TControl* a = parts.GetRow(0);
    TControl* b = parts.GetRow(1);
    // The selection box goes in before the rows although they were added first, so the rows move
    // from positions 0 and 1 to 1 and 2.
    parts.AddSelectionBox("box.tga");
    EXPECT_EQ(parts.GetSelectionIndex(), 0);
    EXPECT_EQ(parts.GetRowPosition(0), 1);
    EXPECT_EQ(parts.GetRowPosition(1), 2);
    auto* first = new TControl;
    auto* other = new TControl;
    parts.RegisterNewedChild(first);
    parts.RegisterNewedChild(other);
    // Every stored position moves up by one, but the row numbers do not change: row 0 is still the
    // same control, now at position 2.
    parts.InsertSubControl(0, first);
    EXPECT_EQ(parts.GetSelectionIndex(), 1);
    EXPECT_EQ(parts.GetRowPosition(0), 2);
    EXPECT_EQ(parts.GetRow(0), a);
    EXPECT_EQ(parts.GetRow(1), b);
    EXPECT_EQ(SubChild(parts.GetSelectionIndex()), parts.GetSelectionBox());
    // This puts a control in an occupied slot instead of inserting one, so no position after it
    // moves.
    parts.SetSubControlChild(0, other);
    EXPECT_EQ(SubChild(0), other);
    EXPECT_EQ(parts.GetSelectionIndex(), 1);
    EXPECT_EQ(parts.GetRow(0), a);
    // Deleting a row moves the later positions back down.
    parts.DeleteRow(0);
    // The second row was at position 3. With the first one gone it becomes row 0 at position 2,
    // while the selection box, which lies before the deleted row, stays at 1.
    EXPECT_EQ(parts.GetRow(0), b);
    EXPECT_EQ(parts.GetRowPosition(0), 2);
    EXPECT_EQ(parts.GetSelectionIndex(), 1);
}

TEST_F(ListPartsTest, FlagsAndSomeColumns) {
    struct TCase {
        uint32_t flags;
        bool collapsable, collapsed;
    };
    for (const TCase& c :
         {TCase{0, false, false}, TCase{0x080, true, false}, TCase{0x100, false, true}, TCase{0x180, true, true}}) {
        // The first argument is the mask of bits to change and the second their new values, so
        // each case also clears what the one before it set. The cases show the two bits to be
        // independent of each other.
        parts.SetFlags(0x180, c.flags);
        EXPECT_EQ(parts.IsCollapsable(), c.collapsable) << c.flags;
        EXPECT_EQ(parts.IsCollapsed(), c.collapsed) << c.flags;
    }
    parts.SetNumColumns(4);
    const float widths[4] = {10, 20, 30, 40};
    // The arguments are the first column and the count, and the array is indexed by column number.
    // The sum begins at 0 with the first column set, not at that column's old start, so start 2 is
    // widths[1] = 20 and widths[0] is not used.
    parts.SetSomeColumnWidths(widths, 1, 2);  // starts 1 and 2: 0 and 20
    EXPECT_EQ(parts.GetColumnStart(0), 0.0f); // the equal split until set
    EXPECT_EQ(parts.GetColumnStart(1), 0.0f);
    EXPECT_EQ(parts.GetColumnStart(2), 20.0f);
    // Untouched columns keep the equal split of 300 / 4 = 75, so column 3 starts at 225.
    EXPECT_EQ(parts.GetColumnStart(3), 225.0f);
    const float starts[4] = {5, 6, 7, 8};
    parts.SetSomeColumnStarts(starts, 2, 2);
    EXPECT_EQ(parts.GetColumnStart(1), 0.0f);
    // The starts are taken by column number too: columns 2 and 3 get starts[2] = 7 and starts[3] =
    // 8. The right edge stays at 300.
    EXPECT_EQ(parts.GetColumnStart(2), 7.0f);
    EXPECT_EQ(parts.GetColumnStart(3), 8.0f);
    EXPECT_EQ(parts.GetColumnStart(4), 300.0f);
}

struct TDescending : public TListBoxSortingFunctor {
    bool operator()(TListEntry* a, TListEntry* b) override {
        // A positive result means that a's text sorts after b's, so a goes first. Equal texts give
        // false in both orders, as a sorting comparison must.
        return a->GetString(0).Compare(b->GetString(0).GetData()) > 0;
    }
};

TEST_F(ListBoxTest, SortingReordersTheEntries) {
    Fill(3);
    TDescending descending;
    list.SortTextEntries(&descending);
    EXPECT_STREQ(static_cast<TListEntry*>(list.GetRow(0))->GetString(0).GetData(), "c");
    // Sorting also places the rows again: "c" was at 40 and is at 0 without an UpdateDisplay,
    // unlike the rows left after DeleteRow.
    EXPECT_EQ(list.GetRow(0)->GetControlTrans2D(), TVector2(0, 0));
}

TEST_F(ListBoxTest, FillFromDirectoryListsMatchesOnlyInThatFolder) {
    mDir.WriteFile("maps/one.lay", "1");
    mDir.WriteFile("maps/two.lay", "2");
    mDir.WriteFile("other.lay", "3");
    TDirectory directory(TDirectory::TPath((mDir / "maps").c_str()));
    TLibVector<TText> names;
    list.FillFromDirectory(directory, "*.lay", names);
    // Ends this search through the directory object before the same object is used for the next
    // one.
    directory.EndGetFile();
    EXPECT_EQ(list.GetNumRows(), 2);
    EXPECT_EQ(names.size(), 2u);
    // Filling replaces the rows that were there, so a pattern without a match leaves an empty list
    // with no selection. The names argument can be left out.
    list.FillFromDirectory(directory, "*.none");
    directory.EndGetFile();
    EXPECT_EQ(list.GetNumRows(), 0);
    EXPECT_EQ(list.GetSelectedRow(), -1);
    // Seen from maps, this pattern would lead to other.lay in the folder above, which does exist.
    // The empty result shows that a pattern cannot reach outside the directory.
    list.FillFromDirectory(directory, "../*.lay");
    directory.EndGetFile();
    EXPECT_EQ(list.GetNumRows(), 0);
}

// --- Combo box ---

// A "Headers" line naming fewer columns than the list has (read before a
// larger "Columns") heads the first columns and leaves the rest empty; the
// header is never read past the texts the line gave.
TEST_F(ListBoxTest, HeadersShorterThanTheColumnsLeaveTheLastOnesEmpty) {
    struct TCase {
        const char* mLines;
        std::vector<std::string> mHeaders;
    };
    const TCase cases[] = {
        {"Headers=Name\nColumns=3\n", {"Name", "", ""}},
        {"Columns=2\nHeaders=Name,Size\n", {"Name", "Size"}},
    };
    for (const TCase& c : cases) {
        auto settings = settingstest::Fresh<TCSListBox>();
        ASSERT_TRUE(settingstest::ReadText(*settings, std::string(settingstest::kCommon) + c.mLines + "---\n"));
        TListBox headed;
        headed.Initialize(&owner, &gc, "Headed", true);
        headed.ApplySettings(settings.get());
        auto* header = dynamic_cast<TListEntry*>(headed.GetHeader());
        ASSERT_NE(header, nullptr) << c.mLines;
        std::vector<std::string> texts;
        for (int column = 0; column < header->GetNumEntries(); ++column)
            texts.push_back(static_cast<const char*>(header->GetString(column)));
        EXPECT_EQ(texts, c.mHeaders) << c.mLines;
        // The list is a local of the loop body, so it is taken out of the owner before it is
        // destroyed at the end of the pass.
        owner.RemoveControl(&headed);
    }
}

class ComboTest : public ListBoxTest {
protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        combo.Initialize(&owner, &gc, "Combo", true);
        combo.ShowControl(true);
        combo.GetList().SetFont(font);
        combo.GetList().SetNumColumns(1);
        combo.GetTextEdit()->SetFont(font);
        combo.GetTextEdit()->SetMaxCharacters(100);
        for (const char* text : {"alpha", "beta", "gamma", "delta"}) {
            TText t(text);
            combo.GetList().AddRow(1, &t);
        }
        // The tests start from a closed list. Opening it is what picks the selected row, so each
        // test can set the field first.
        combo.ShowList(false);
    }
    void TearDown() override {
        // As with the plain list, the rows go before the base TearDown releases their font.
        combo.ClearList();
        ListBoxTest::TearDown();
    }
    TComboBox combo;
};

TEST_F(ComboTest, ACopyHasItsOwnListFieldAndButton) {
    combo.GetTextEdit()->SetString("beta", false);
    {
        // The inner scope destroys the copy before the checks at the end. If it shared rows or
        // parts with its source, the source would lose them there.
        TComboBox copy(combo);
        for (TControl* part : {static_cast<TControl*>(&copy.GetList()), static_cast<TControl*>(copy.GetTextEdit()),
                               static_cast<TControl*>(&copy.GetButton())}) {
            EXPECT_EQ(part->GetParent(), &copy);
            const TControl::TChildren& children = *copy.GetChildren();
            EXPECT_NE(std::find(children.begin(), children.end(), part), children.end());
        }
        ASSERT_EQ(copy.GetList().GetNumRows(), 4);
        // The rows are copied as well: the counts are equal, but the controls are different ones.
        EXPECT_NE(copy.GetList().GetRow(0), combo.GetList().GetRow(0));
        TText field;
        copy.GetTextEdit()->GetString(field);
        EXPECT_STREQ(field.GetData(), "beta");
    }
    EXPECT_EQ(combo.GetList().GetNumRows(), 4); // the source keeps its rows
    combo.ShowList(true);
    EXPECT_TRUE(combo.IsListOpen());
}

TEST_F(ListBoxTest, AddRowTakesItsCellsAsArguments) {
    list.SetNumColumns(3);
    // Cells may be TText or plain strings, mixed in one call; the leading number says how many of
    // them to use.
    TListEntry* row = list.AddRow(3, TText("one"), "two", TText("three"));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetString(0).GetData(), "one");
    EXPECT_STREQ(row->GetString(1).GetData(), "two");
    EXPECT_STREQ(row->GetString(2).GetData(), "three");
    TListEntry* shorter = list.AddRow(2, TText("a"), "b", "c"); // the count rules
    EXPECT_STREQ(shorter->GetString(1).GetData(), "b");
    EXPECT_EQ(list.GetNumRows(), 2);
}

TEST_F(ComboTest, OpeningSelectsTheRowOfTheFieldIgnoringCaseElseTheFirst) {
    combo.GetTextEdit()->SetString("DELTA", false);
    combo.ShowList(true);
    EXPECT_TRUE(combo.IsListOpen());
    EXPECT_EQ(combo.GetList().GetSelectedRow(), 3);
    // Opening leaves a request for the keyboard focus in the mouse state and does not set the
    // focus itself.
    EXPECT_EQ(gc.GetMouseState().mKeyFocusRequest, &combo.GetList());
    combo.ShowList(false);
    // No row has this text, so opening falls back to row 0 and does not keep row 3 from the
    // opening before.
    combo.GetTextEdit()->SetString("none", false);
    combo.ShowList(true);
    EXPECT_EQ(combo.GetList().GetSelectedRow(), 0);
}

// Return and Escape come in the key pass, after the mouse pass that carries
// out the mouse state's modal requests: closing with them still gives the
// modal focus back, so the next clicks reach the rest of the screen.
TEST_F(ComboTest, ClosedWithReturnOrEscapeTheComboGivesBackTheModalFocus) {
    for (int key : {TComboBox::KeyReturn, TComboBox::KeyEscape}) {
        TGuiButtonClickMessage open(&combo.GetButton());
        combo.EventHandler(&open);
        // The click files a request for the modal focus and this pass carries it out. Without the
        // pass the controller would not yet have the combo as its modal focus.
        MouseFrame();
        ASSERT_EQ(gc.GetModalFocus(), &combo) << key;
        TGuiKeyMessage press(&combo.GetList(), nullptr, key);
        combo.EventHandler(&press);
        MouseFrame();
        EXPECT_FALSE(combo.IsListOpen()) << key;
        EXPECT_EQ(gc.GetModalFocus(), nullptr) << key;
    }
}

TEST_F(ComboTest, RowsOfWordsAreOneLineHigh) {
    combo.ShowList(true);
    for (int i = 0; i < combo.GetList().GetNumRows(); ++i) EXPECT_EQ(combo.GetList().GetRow(i)->GetSize().y, 20.0f);
    // Row 3 lies below three rows of 20, so it starts at 60.
    EXPECT_EQ(combo.GetList().GetRow(3)->GetControlTrans2D().y, 60.0f);
}

TEST_F(ComboTest, ClickingARowCopiesItAndReportsTheChoice) {
    TGuiButtonClickMessage open(&combo.GetButton());
    EXPECT_FALSE(combo.EventHandler(&open));
    EXPECT_TRUE(combo.IsListOpen());
    // This reads the mouse state, where the request is held. No mouse pass has run in this test,
    // so the controller's own modal focus is not what is checked.
    EXPECT_EQ(gc.GetMouseState().GetModal(), &combo);
    TGuiListRowMessage clicked(combo.GetList().GetRow(2), &combo.GetList(), 2, 0, true, false);
    EXPECT_FALSE(combo.EventHandler(&clicked));
    EXPECT_FALSE(combo.IsListOpen());
    TText text;
    combo.GetTextEdit()->GetString(text);
    EXPECT_STREQ(text.GetData(), "gamma");
    EXPECT_EQ(combo.GetList().GetSelectedRow(), 2);
    // Selecting -1 means no row, and it empties the field as well, so no old choice is left
    // showing.
    combo.SelectRow(-1);
    combo.GetTextEdit()->GetString(text);
    EXPECT_TRUE(text.IsEmpty());
}

// --- Console ---

class ConsoleTest : public ListBoxTest {
protected:
    void SetUp() override {
        ListBoxTest::SetUp();
        console.Initialize(&gc, &gc, "Console", true);
        console.GetMessageList().SetFont(font);
        console.GetInputField().SetFont(font);
        console.GetInputField().SetMaxCharacters(100);
    }
    void Submit(const char* line) {
        console.GetInputField().SetString(line, true);
        Press(TConsole::KeyReturn);
    }
    void Press(int code) {
        TGuiKeyMessage key(&console.GetInputField(), nullptr, code);
        // The message names the input field as its sender, and every key sent this way must be
        // consumed by the console.
        EXPECT_FALSE(console.EventHandler(&key));
    }
    std::string Field() {
        TText text;
        console.GetInputField().GetString(text);
        // An empty text may give a null pointer, from which a std::string must not be built.
        return text.GetData() ? text.GetData() : "";
    }
    TConsole console;
};

TEST_F(ConsoleTest, HistoryWalksUpAndDownAndClearsPastTheNewest) {
    for (const char* line : {"a", "b", "c"}) Submit(line);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        Press(TConsole::KeyUp);
        seen.push_back(Field());
    }
    // The first Up gives the newest line. At the oldest the walk stops, so the fourth Up gives "a"
    // again.
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a", "a"}));
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        Press(TConsole::KeyDown);
        seen.push_back(Field());
    }
    // Going down continues from "a", so the first step gives "b". One step past the newest line
    // clears the field.
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c", ""}));
    EXPECT_EQ(console.GetMessageList().GetNumRows(), 3); // each line echoed
}

TEST_F(ConsoleTest, TheLineLimitDropsTheOldestLineAndRow) {
    // One line more than the limit, numbered from "0". Submitting the last one pushes out "0", so
    // "1" is the oldest left in the history and in the message list, which are held to the same
    // limit.
    for (int i = 0; i < TConsole::kLineLimit + 1; ++i) {
        TText line;
        line.Append(i);
        Submit(line.GetData());
    }
    EXPECT_EQ(console.GetHistory().size(), static_cast<size_t>(TConsole::kLineLimit));
    EXPECT_STREQ(console.GetHistory().front().GetData(), "1");
    EXPECT_EQ(console.GetMessageList().GetNumRows(), TConsole::kLineLimit);
    EXPECT_STREQ(static_cast<TStatic*>(console.GetMessageList().GetRow(0))->GetString().GetData(), "1");
}

TEST_F(ConsoleTest, MsgAddsARowALine) {
    console.Msg("one\n\ntwo");
    // An empty line in the middle gets a row of its own: "one", "" and "two" make three.
    EXPECT_EQ(console.GetMessageList().GetNumRows(), 3);
    console.Msg("three\n");
    // A newline at the end closes the line and starts no further row, so the count goes from 3 to
    // 4. An empty message adds nothing.
    EXPECT_EQ(console.GetMessageList().GetNumRows(), 4);
    console.Msg("");
    EXPECT_EQ(console.GetMessageList().GetNumRows(), 4);
}

} // namespace
