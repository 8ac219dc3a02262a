#pragma once
// TListBox: a vertical list of rows in a clipped, scrollable window, with
// columns, an optional header row, background border, selection box drawn
// over the selected row, and vertical scroll bar. Rows are usually list
// entries made from strings or row data, but any control can be a row, and
// a row that is itself a list box makes a list tree.
//
// The list scrolls in whole rows: its own scroll bar offers every movement
// to the list, which moves the view a row at a time and snaps dragged
// positions to row tops. One row at a time can be selected. A cell of the
// selected row can be edited in place; the owner accepts the new text by
// consuming the edit message.
//
// The list knows its parts by position: the header, border and bar among its
// own children, the rows (through the row order) and the selection box among
// the rows container's children; -1 marks a part that is absent. Inserting
// into either children list moves the positions at or after the insertion
// point up by one. The list deletes the controls it made itself.
//
// Copies: the settings, columns, flags, sizes, row order and part positions
// are copied. Every control the list owns (the rows and header it made from
// strings or row data, the border, the selection box, the scroll bar, and the
// registered controls of those kinds) is copied into a control of the copy's
// own, in the same place, owned by the copy; a registered control of another
// kind is stood in for by an empty control, so that no control has two
// owners. Rows the list does not own are shared, as they are the caller's.
// The rows container is the copy's own, and the copy's scroll info moves it
// and talks to the copy's bar. Both fonts are shared with references of the
// copy's own. The selection is copied when it is one of the list's own rows
// and cleared otherwise; an in-place edit is not. Parent and controller links
// are copied as they are.
#include <cstdint>

#include "TarnBase/Maths/Colour.h"
#include "TarnGUI/Controls/ListEntry.h"
#include "TarnGUI/Controls/ScrollBar.h"

class TBorder;
class TDirectory;
class TFont;
class TGuiKeyMessage;
class TTextEdit;

// The order of SortTextEntries: true when a comes before b.
class TListBoxSortingFunctor {
public:
    virtual ~TListBoxSortingFunctor() = default;
    virtual bool operator()(TListEntry* a, TListEntry* b) = 0;
};

class TListBox : public TControl {
public:
    enum : uint32_t {
        FlagVertScroll = 0x001,
        FlagHorizScroll = 0x002,
        FlagScrollOnLeft = 0x004,
        FlagSelectRow = 0x008,
        FlagSelectEntry = 0x010,
        FlagHeaders = 0x020,
        FlagBorder = 0x040,
        FlagCollapsable = 0x080,
        FlagCollapsed = 0x100,
        FlagHeaderAbove = 0x200,
        FlagScrollToBottomOnAdd = 0x400,
        FlagCentreScrollbarOnBorderEdge = 0x800,
    };
    // Input-library key codes the list acts on.
    enum : int { KeyReturn = 28, KeyUp = 200, KeyDown = 208 };

    TListBox();
    TListBox(const TListBox& other);
    TListBox& operator=(const TListBox& other);
    ~TListBox() override;

    TElementType GetElementType() override { return eListBox; }
    TCSType GetSettingsType() override { return eCSListBox; }
    bool EventHandler(TGuiMessage* message) override;
    // Controls added go into the rows container.
    void AddControl(TControl* control) override;
    TVector2 GetSize() override { return mSize; }
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ShowControl(bool show) override;
    void ApplySettings(TControlSettings* settings) override;
    void GenerateSettingsHierarchy(TSettingsList& records) override { GenerateSettings(records); }
    using TControl::SetSize;
    void SetSize(const TVector2& size) override;
    TVector2 GetResizeAdjust(int bits) override;

    // The list deletes it with itself.
    void RegisterNewedChild(TControl* control) { mOwned.push_back(control); }
    void SetFlags(uint32_t mask, uint32_t values) { mFlags = (mFlags & ~mask) ^ values; }
    uint32_t GetFlags() const { return mFlags; }
    bool HasVertScroll() const { return mFlags & FlagVertScroll; }
    bool HasSelectRow() const { return mFlags & FlagSelectRow; }
    bool HasHeaders() const { return mFlags & FlagHeaders; }
    bool HasBorder() const { return mFlags & FlagBorder; }
    bool HasScrollToBottomOnAdd() const { return mFlags & FlagScrollToBottomOnAdd; }
    bool IsCollapsable() const { return mFlags & FlagCollapsable; }
    bool IsCollapsed() const { return mFlags & FlagCollapsed; }
    bool HasHeaderControl() const { return mHeaderIndex != -1; }
    bool HasBorderControl() const { return mBorderIndex != -1; }
    bool HasSelectionControl() const { return mSelectionIndex != -1; }
    bool HasVertScrollControl() const { return mScrollIndex != -1; }
    // Positions of the parts: the header, border and bar among the list's
    // own children, the selection box among the rows container's; -1 when
    // absent.
    int GetHeaderIndex() const { return mHeaderIndex; }
    int GetBorderIndex() const { return mBorderIndex; }
    int GetSelectionIndex() const { return mSelectionIndex; }
    int GetVertScrollIndex() const { return mScrollIndex; }
    // The position of a row among the rows container's children.
    int GetRowPosition(int row) const { return mRowOrder[static_cast<size_t>(row)]; }

    // Rows.
    void AddRow(TControl* row);
    TListEntry* AddRow(int count, const TText* texts);
    // The same with the cells' texts as arguments; count names how many of
    // them the row takes.
    template <class... TMore>
    TListEntry* AddRow(int count, const TText& first, const TMore&... more) {
        const TText texts[] = {first, TText(more)...};
        const int given = static_cast<int>(1 + sizeof...(more));
        return AddRow(count < given ? count : given, texts);
    }
    TListEntry* AddRow(TLibVector<TAddRowData>& cells);
    void ReplaceRow(int row, TControl* control);
    void ReplaceRow(int row, int count, const TText* texts);
    void DeleteRow(int row);
    void Clear();
    TControl* GetRow(int row) const;
    int GetNumRows() const { return static_cast<int>(mRowOrder.size()); }
    int GetRowNumber(TControl* control) const;
    int GetRowNumber(const TText& text) const;
    float GetRowCoord(int row);
    bool IsListEntry(TControl* control) const;
    void SetRowColour(int row, const TColour& colour);
    void UpdateDisplay();

    // Columns: equal while no starts were given.
    void SetColumnStarts(const float* starts);
    void SetColumnWidths(const float* widths);
    float GetColumnStart(int column) const;
    int GetNumColumns() const { return mColumns; }
    void SetNumColumns(int columns) { mColumns = columns; }

    // Parts.
    void AddHeader(TControl* header);
    void AddHeader(int count, const TText* texts);
    TControl* GetHeader() const { return HasHeaders() ? HeaderPart() : nullptr; }
    void AddBorder(TBorder* border);
    void AddBorder(const TText& image, TRectangle& rect, float width);
    void AddBorder(const TText& image, const TText& borderImage, TRectangle& rect, float width);
    TControl* GetBorder() const;
    void AddSelectionBox(const TText& image);
    TControl* GetSelectionBox() const { return SelectionPart(); }
    void AddVertScroll(TControlSettings* settings);
    TVertScroll* GetVertScrollBar() const { return ScrollPart(); }
    TScrollInfo& GetScrollInfo() { return mScrollInfo; }
    TControl& GetRowsContainer() { return mContainer; }

    void SetFont(const TText& name);
    void SetFont(TFont* font);
    TFont* GetFont() const { return mFont; }
    void SetHeaderFont(const TText& name);
    void SetHeaderFont(TFont* font);
    TFont* GetHeaderFont() const { return mHeaderFont; }
    void SetTextColour(const TColour& colour) { mTextColour = colour; }
    const TColour& GetTextColour() const { return mTextColour; }
    void SetMaxCharacters(int count) { mMaxCharacters = count; }
    void SetRowSpacing(float spacing) { mRowSpacing = spacing; }
    // A list of fixed size keeps its height; otherwise it grows with its rows.
    void SetFixedSize(bool fixed) { mFixedSize = fixed; }

    // Selection.
    void SelectRow(int row);
    void SelectControl(TControl* control);
    bool SelectItem(int column, const TText& text);
    int GetSelectedRow() const { return mSelectedRow; }
    TControl* GetSelectedControl() const { return mSelectedControl; }
    bool IsAnythingSelected() const { return mSelectedRow != -1; }
    bool GetSelectedString(TText& out, int column) const;

    // Scrolling, in whole rows.
    void SetScrollPosition(TVector2& position) { mScrollInfo.SetScroll(position, true); }
    TVector2* GetScrollPosition() { return mContainer.GetScrollOffset(); }
    void ScrollDownOneControl();
    void ScrollUpOneControl();
    void ScrollToRow(int row);
    void HandleScrollBarDragged(float distance);
    bool IsAtTop();
    bool IsAtBottom();
    TListBox* GetTopList();

    // Editing, sorting, filling.
    bool BeginEditEntry(int column);
    bool HasEditEntry() const { return mEditBox != nullptr; }
    void EndEditEntry();
    TTextEdit* GetEditBox() const { return mEditBox; }
    void SortTextEntries(TListBoxSortingFunctor* functor);
    void FillFromDirectory(TDirectory& directory, const char* pattern);
    void FillFromDirectory(TDirectory& directory, const char* pattern, TLibVector<TText>& names);

protected:
    TVector2 GetPositionAdjust(int bits, bool reverse) override;
    void HandleChildOverwrite(TControl* control);
    void UpdateSize();
    // Into the list's own children, moving the header, border and bar
    // positions at or after it.
    void InsertControl(int position, TControl* control);
    // Into the rows container's children, moving the row order and the
    // selection box position at or after it.
    void InsertSubControl(int position, TControl* control);
    // Replaces the container's child at the position; nothing moves.
    void SetSubControlChild(int position, TControl* control);
    // Starts first to first + count - 1 from the same entries of values.
    void SetSomeColumnStarts(const float* values, int first, int count);
    // Start i, for i from first to first + count - 1, becomes the sum of
    // widths first to i - 1, so start first becomes 0.
    void SetSomeColumnWidths(const float* widths, int first, int count);
    void UpdateSelection();
    int MoveSelection(int delta);
    int StepOn(int direction, int remaining, int first, TControl** current);
    bool HandleKeypress(TGuiKeyMessage* key);
    bool HandleLeftUp(TGuiMessage* message);
    bool HandleListMessage(TGuiMessage* message);
    void SnapScrollBar();
    int GetTopRowIndex();

private:
    float HeaderOffset();
    static TControl* ChildAt(const TChildren& children, int position);
    TControl* HeaderPart() const;
    TBorder* BorderPart() const;
    TIcon* SelectionPart() const;
    TVertScroll* ScrollPart() const;
    // The starts, at the equal split, before the first one is set.
    void AllocateColumnStarts();
    // The row that is or holds the control; -1 when none does.
    int RowOf(TControl* control) const;
    // The selected row becomes the row of the selected control, when it has one.
    void FollowSelectedControl();
    float RowHeight(int row);
    float ViewTop() { return mContainer.GetScrollOffset()->y; }
    // The view top written directly (x 0 unless kept).
    void SetViewTop(float top, bool keepX = false);
    void ClearSelection();
    void SendRowMessage(int column);
    bool HandleTreeMessage(TGuiMessage* message);
    void Attach(TControl* part, bool show = true);
    TBorder* MakeBorder(const TText& image, const TText* borderImage, TRectangle& rect, float width);
    bool IsOwned(TControl* control) const;
    // What the destructor frees, leaving an empty list with no parts.
    void DiscardContents();
    // The copy's own copies of the source's owned controls, in their places.
    void CopyOwned(const TListBox& other);
    static TControl* CopyControl(TControl* control);

    int mColumns = 0;
    TLibVector<float> mColumnStarts;
    uint32_t mFlags = 0;
    TVector2 mSize{200.0f, 200.0f};
    bool mFixedSize = false;
    TControl mContainer;
    TLibVector<int> mRowOrder;
    int mHeaderIndex = -1;
    int mBorderIndex = -1;
    int mSelectionIndex = -1;
    int mScrollIndex = -1;
    int mSelectedRow = -1;
    TControl* mSelectedControl = nullptr;
    TTextEdit* mEditBox = nullptr;
    int mEditColumn = 0;
    TListEntry* mEditedRow = nullptr;
    TFont* mHeaderFont = nullptr;
    TFont* mFont = nullptr;
    TColour mTextColour{1.0f, 1.0f, 1.0f};
    int mMaxCharacters = 200;
    TScrollInfo mScrollInfo;
    float mSnap = 0.0f;
    float mRowSpacing = 0.0f;
    TLibVector<TControl*> mOwned;
};
