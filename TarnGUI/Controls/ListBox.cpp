/*
 * Keeps rows of controls in a scrolled, clipped container and handles their layout, selection,
 * in-place editing and sorting. Rows and the selection box are children of mContainer, while
 * header, border and scroll bar are children of the list itself; all are found through stored
 * positions, so insertions and removals must shift those numbers. Adding or deleting a row updates
 * the scroll extent, and UpdateDisplay places the rows again. Events enter at EventHandler, which
 * turns clicks, keys and the wheel into selection changes and messages to the parent. With nested
 * lists, a click is passed outwards and the outermost list selects.
 */
#include "TarnGUI/Controls/ListBox.h"

#include <algorithm>
#include <cstdarg>

#include "Middleware/TarnGraphics/Font.h"
#include "TarnBase/Files/Directory.h"
#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/HeldResource.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Controls/VectorOps.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/Settings/ListBoxSettings.h"
#include "TarnGUI/Framework/MouseState.h"

// --- List tree message ---

TGuiListTreeMessage::TGuiListTreeMessage(TListBox* list, TControl* source, int row, int column)
    : TGuiMessage(Type, source), mColumn(column) {
    // The innermost list and its row form the first level; HandleTreeMessage adds one more for
    // each enclosing list the message passes.
    AddLevel(list, row);
}

// The constructor takes the sender as a TControl, which is what makes this downcast valid.
TControl* TGuiListTreeMessage::GetRow() const { return static_cast<TControl*>(GetFrom()); }

namespace {

bool IsList(TGuiElement* element) { return element && element->GetElementType() == TGuiElement::eListBox; }

} // namespace

// --- Construction ---

TListBox::TListBox() { mScrollInfo.SetTarget(&mContainer); }

TListBox::~TListBox() {
    UpdateSelection();
    ShowControl(false);
    DiscardContents();
}

// Empties the list for the destructor and for assignment. The edit ends first because its box is a
// child of a row, then the rows go, and last the parts the list owns. Controls not in mOwned are
// unlinked but not deleted.
void TListBox::DiscardContents() {
    EndEditEntry();
    while (!mRowOrder.empty()) DeleteRow(GetNumRows() - 1);
    ClearSelection();
    TLibVector<TControl*> owned;
    // mOwned is emptied before the deletes, so a call back into HandleChildOverwrite meanwhile
    // finds nothing to delete a second time.
    owned.swap(mOwned);
    for (TControl* control : owned) {
        if (mParentGC) mParentGC->ClearControlDependencies(control);
        // A part can sit in either child list: header, border and scroll bar are here, the
        // selection box among the container's children, so both are searched before the delete.
        mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), control), mChildren.end());
        TChildren& rows = *mContainer.GetChildren();
        rows.erase(std::remove(rows.begin(), rows.end(), control), rows.end());
        delete control;
    }
    mHeaderIndex = mBorderIndex = mSelectionIndex = mScrollIndex = -1;
    HoldResource<TFont>(mFont, nullptr);
    HoldResource<TFont>(mHeaderFont, nullptr);
}

// Runs the default constructor first, so that the assignment finds an empty list to discard rather
// than unset members.
TListBox::TListBox(const TListBox& other) : TListBox() { *this = other; }

// Copies the members as they are, then has CopyOwned swap the source's controls for copies. Row
// order and part indexes are positions, not pointers, so they hold unchanged once each copy stands
// where its original stood. What remains is to turn the pointers that still lead into the source
// towards this list.
TListBox& TListBox::operator=(const TListBox& other) {
    if (this == &other) return *this;
    DiscardContents();
    TControl::operator=(other);
    mColumns = other.mColumns;
    mColumnStarts = other.mColumnStarts;
    mFlags = other.mFlags;
    mSize = other.mSize;
    mFixedSize = other.mFixedSize;
    mContainer = other.mContainer;
    AdoptCopiedPart(other, other.mContainer, mContainer);
    mRowOrder = other.mRowOrder;
    mHeaderIndex = other.mHeaderIndex;
    mBorderIndex = other.mBorderIndex;
    mSelectionIndex = other.mSelectionIndex;
    mScrollIndex = other.mScrollIndex;
    HoldResource(mHeaderFont, other.mHeaderFont);
    HoldResource(mFont, other.mFont);
    mTextColour = other.mTextColour;
    mMaxCharacters = other.mMaxCharacters;
    mScrollInfo = other.mScrollInfo;
    // The copied scroll info still points at the source's container; left so, scrolling this list
    // would move the other one.
    if (mScrollInfo.GetTarget() == &other.mContainer) mScrollInfo.SetTarget(&mContainer);
    mSnap = other.mSnap;
    mRowSpacing = other.mRowSpacing;
    CopyOwned(other);
    // Scroll bar and scroll info point at each other, so both directions are relinked. This has to
    // follow CopyOwned, since before it ScrollPart would return the source's bar.
    if (TVertScroll* bar = ScrollPart()) {
        if (bar->GetScrollInfo() == &other.mScrollInfo) bar->SetScrollInfo(&mScrollInfo);
        if (mScrollInfo.GetVertScroll() == other.ScrollPart()) mScrollInfo.SetVertScroll(bar);
    }
    // The selection carries over when it is a row of the source itself. A control selected inside
    // a nested list has no row here to stand for it, so the copy then starts with no selection.
    const bool ownRow = other.mSelectedControl && other.mSelectedControl == other.GetRow(other.mSelectedRow);
    mSelectedRow = ownRow ? other.mSelectedRow : -1;
    mSelectedControl = ownRow ? GetRow(mSelectedRow) : nullptr;
    // An edit in progress belongs to the source: its box and row pointers must not be shared, or
    // both lists would end the same edit.
    mEditBox = nullptr;
    mEditColumn = other.mEditColumn;
    mEditedRow = nullptr;
    return *this;
}

// The first matching cast decides the type of the copy, so derived types must be tested before
// their bases: a TIcon is also a TSimpleIcon and would lose its own type if the two lines changed
// places. An unlisted type gives null, which CopyOwned handles.
TControl* TListBox::CopyControl(TControl* control) {
    if (auto* list = dynamic_cast<TListBox*>(control)) return new TListBox(*list);
    if (auto* entry = dynamic_cast<TListEntry*>(control)) return new TListEntry(*entry);
    if (auto* bar = dynamic_cast<TVertScroll*>(control)) return new TVertScroll(*bar);
    if (auto* border = dynamic_cast<TBorder*>(control)) return new TBorder(*border);
    if (auto* icon = dynamic_cast<TIcon*>(control)) return new TIcon(*icon);
    if (auto* icon = dynamic_cast<TSimpleIcon*>(control)) return new TSimpleIcon(*icon);
    if (auto* text = dynamic_cast<TStatic*>(control)) return new TStatic(*text);
    return nullptr;
}

void TListBox::CopyOwned(const TListBox& other) {
    TChildren& rows = *mContainer.GetChildren();
    for (TControl* control : other.mOwned) {
        TControl* copy = CopyControl(control);
        if (!copy) {
            // A type that cannot be copied gets a hidden plain control in its position, so that
            // the copied row order and part indexes still count correctly.
            copy = new TControl;
            copy->SetHidden(true);
        }
        std::replace(mChildren.begin(), mChildren.end(), control, copy);
        std::replace(rows.begin(), rows.end(), control, copy);
        // The copy may still name the source list or the source's container as its parent; either
        // is changed to the counterpart here. Other parents are left alone.
        if (copy->GetParent() == &other)
            copy->SetParent(this);
        else if (copy->GetParent() == &other.mContainer)
            copy->SetParent(&mContainer);
        mOwned.push_back(copy);
    }
}

void TListBox::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mContainer.Initialize(this, controller, "SubControls", false);
    // The base version is called by name because TListBox::AddControl would put the container
    // inside itself.
    TGuiElement::AddControl(&mContainer);
}

// Children added to the list go to the container, so they scroll and are clipped with the rows.
// The grandparent of a row is therefore its list, which the nested-list code relies on. This does
// not make the control a row; AddRow also records its position in mRowOrder.
void TListBox::AddControl(TControl* control) {
    if (!control) return;
    mContainer.AddControl(control);
    control->SetParent(&mContainer);
}

void TListBox::ShowControl(bool show) {
    UpdateSelection();
    TControl::ShowControl(show);
}

// Leaves the child lists alone: the caller has to put the part in its position itself.
void TListBox::Attach(TControl* part, bool show) {
    part->Initialize(this, mParentGC, TText(), false);
    if (show) part->ShowControl(IsVisible());
}

bool TListBox::IsOwned(TControl* control) const {
    return std::find(mOwned.begin(), mOwned.end(), control) != mOwned.end();
}

// Deletes a control that has lost its place, provided the list owns it; one supplied from outside
// and not in mOwned is left to its owner. Callers take it out of the child list first, so that no
// position points at a deleted control.
void TListBox::HandleChildOverwrite(TControl* control) {
    auto found = std::find(mOwned.begin(), mOwned.end(), control);
    if (found == mOwned.end()) return;
    mOwned.erase(found);
    if (mParentGC) mParentGC->ClearControlDependencies(control);
    delete control;
}

// --- Fonts ---

void TListBox::SetFont(TFont* font) { HoldResource(mFont, font); }
void TListBox::SetHeaderFont(TFont* font) { HoldResource(mHeaderFont, font); }
void TListBox::SetFont(const TText& name) { HoldFontNamed(mFont, name.GetData()); }
void TListBox::SetHeaderFont(const TText& name) { HoldFontNamed(mHeaderFont, name.GetData()); }

// --- Settings ---

void TListBox::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    // The container is set as scroll target again before the extent and offset below are applied
    // through the scroll info.
    mScrollInfo.SetTarget(&mContainer);
    auto* list = dynamic_cast<TCSListBox*>(settings);
    if (!list) return;
    // The row font has to be set before the header font, which falls back to mFont when the
    // settings name none.
    SetFont(list->mFontName);
    if (!list->mHeaderFontName.IsEmpty())
        SetHeaderFont(list->mHeaderFontName);
    else
        SetHeaderFont(mFont);
    // The flags come before the parts, since HasVertScroll and the header placement depend on
    // them.
    mFlags = list->mListFlags;
    mFixedSize = list->mSizeGiven;
    mColumns = list->mColumns;
    mRowSpacing = list->mRowSpacing;
    if (list->mBackImageGiven && list->mBackRectGiven) {
        TRectangle rect;
        rect.XMin = list->mBackRect[0];
        rect.YMin = list->mBackRect[1];
        rect.XMax = list->mBackRect[2];
        rect.YMax = list->mBackRect[3];
        const TText* borderImage = list->mBorderImageGiven ? &list->mBorderImage : nullptr;
        AddBorder(MakeBorder(list->mBackImage, borderImage, rect, list->mBorderWidth));
    }
    if (list->mSelectionBoxGiven) AddSelectionBox(list->mSelectionBoxImage);
    if (HasVertScroll()) AddVertScroll(settings);
    // Follows the creation of border and scroll bar because SetSize also lays those out; the
    // border was made with whatever size the list had before.
    SetSize(list->mSize);
    TVector2 lower(0.0f, 0.0f);
    mScrollInfo.SetExtent(lower, mSize, false);
    TVector2 offset = mScrollOffset;
    mScrollInfo.SetScroll(offset, false);
    mScrollInfo.SetExtent(lower, mSize, true);
    mTextColour = list->mTextColour;
    if (list->mListFlags & TCSListBox::eHeaders) {
        // A "Headers" line may name fewer columns than "Columns" gives (read
        // before it, or brought in by a style): the rest are empty.
        TLibVector<TText> headers(list->mHeaders);
        headers.resize(static_cast<size_t>(std::max(mColumns, 0)));
        AddHeader(mColumns, headers.data());
    }
    if (!list->mColumnWidths.empty())
        SetSomeColumnWidths(list->mColumnWidths.data(), 0,
                            std::min(mColumns, static_cast<int>(list->mColumnWidths.size())));
    // Applying settings again replaces the rows instead of adding to them.
    Clear();
    for (const TCSListBox::TRow& row : list->mEntries) {
        // Each row holds the column count of texts it was read with.
        TLibVector<TText> texts(row);
        texts.resize(static_cast<size_t>(std::max(mColumns, 0)));
        AddRow(mColumns, texts.data());
    }
    // Rows are placed before one is selected, because UpdateSelection reads the selected control's
    // world transform to position the box.
    UpdateDisplay();
    if (list->mRowToSelectGiven && !mRowOrder.empty()) SelectRow(list->mRowToSelect);
    TGuiElement::SetControlTrans(mControlTrans, mControlScale, true);
}

// --- Rows ---

float TListBox::HeaderOffset() {
    // A header inside the list pushes the rows down by its height, so with a header 20 high row 0
    // starts at y = 20. A header above the list, or none, gives 0.
    TControl* header = HeaderPart();
    return !(mFlags & FlagHeaderAbove) && header ? header->GetSize().y : 0.0f;
}

// --- Parts by position ---

TControl* TListBox::ChildAt(const TChildren& children, int position) {
    // Out-of-range positions give null, and so does the -1 of a part that is absent. The part
    // getters below can thus be called without a check beforehand.
    return position >= 0 && position < static_cast<int>(children.size()) ? children[static_cast<size_t>(position)]
                                                                         : nullptr;
}

TControl* TListBox::HeaderPart() const { return ChildAt(mChildren, mHeaderIndex); }
TBorder* TListBox::BorderPart() const { return static_cast<TBorder*>(ChildAt(mChildren, mBorderIndex)); }
TVertScroll* TListBox::ScrollPart() const { return static_cast<TVertScroll*>(ChildAt(mChildren, mScrollIndex)); }
// This index counts among the container's children, unlike those of header, border and scroll bar,
// because the box has to scroll with the rows.
TIcon* TListBox::SelectionPart() const {
    return static_cast<TIcon*>(ChildAt(*const_cast<TControl&>(mContainer).GetChildren(), mSelectionIndex));
}

// Moves the stored part positions at or behind the new control up by one: with a header at 1, an
// insertion at 0 leaves it at 2. An absent part stays at -1, as position is not negative. The
// caller sets the new control's own index afterwards.
void TListBox::InsertControl(int position, TControl* control) {
    for (int* index : {&mHeaderIndex, &mBorderIndex, &mScrollIndex})
        if (*index >= position) ++*index;
    mChildren.insert(mChildren.begin() + position, control);
}

// The same for the container, where the row order has to shift too: rows at 0, 1, 2 become 1, 2, 3
// after an insertion at 0. Without this, row numbers would lead to the wrong controls.
void TListBox::InsertSubControl(int position, TControl* control) {
    for (int& slot : mRowOrder)
        if (slot >= position) ++slot;
    if (mSelectionIndex >= position) ++mSelectionIndex;
    TChildren& children = *mContainer.GetChildren();
    children.insert(children.begin() + position, control);
}

// Overwrites in place, so no stored position changes. The previous control is not deleted here.
void TListBox::SetSubControlChild(int position, TControl* control) {
    (*mContainer.GetChildren())[static_cast<size_t>(position)] = control;
}

// The row must exist: GetRow gives null outside 0 to GetNumRows() - 1, and the result is not
// checked.
float TListBox::RowHeight(int row) { return GetRow(row)->GetSize().y; }

// Adds up the heights of the rows above, so rows may differ in height. With a header of 20 and
// rows of 16, row 2 starts at 52. A row number past the end gives the bottom of the last row. The
// cost grows with the row number, which matters to callers that loop over the rows.
float TListBox::GetRowCoord(int row) {
    float y = HeaderOffset();
    for (int i = 0; i < row && i < GetNumRows(); ++i) y += RowHeight(i);
    return y;
}

// A row number is an index into mRowOrder, which gives the position among the container's
// children; the two differ as soon as a selection box sits in front of the rows.
TControl* TListBox::GetRow(int row) const {
    if (row < 0 || row >= GetNumRows()) return nullptr;
    return ChildAt(*const_cast<TControl&>(mContainer).GetChildren(), mRowOrder[static_cast<size_t>(row)]);
}

// Finds direct rows of this list, and gives -1 for null or a control inside a nested list; RowOf
// also looks inside the rows.
int TListBox::GetRowNumber(TControl* control) const {
    for (int i = 0; control && i < GetNumRows(); ++i)
        if (GetRow(i) == control) return i;
    return -1;
}

// Compares the text in column 0. Rows that are not a TListEntry are passed over, and of duplicates
// the first wins.
int TListBox::GetRowNumber(const TText& text) const {
    for (int i = 0; i < GetNumRows(); ++i)
        if (auto* entry = dynamic_cast<TListEntry*>(GetRow(i)))
            if (entry->GetString(0) == text.GetData()) return i;
    return -1;
}

bool TListBox::IsListEntry(TControl* control) const {
    for (int i = 0; i < GetNumRows(); ++i)
        if (GetRow(i)->Contains(control)) return true;
    return false;
}

// An invalid row number does nothing, since casting the null from GetRow gives null again.
void TListBox::SetRowColour(int row, const TColour& colour) {
    if (auto* entry = dynamic_cast<TListEntry*>(GetRow(row))) entry->SetColour(colour);
}

// The row is not registered as newed here, unlike the entries the text overloads create, so a
// control handed in stays with whoever made it.
void TListBox::AddRow(TControl* row) {
    if (!row) return;
    // Initialising with this list as parent appends the row to the rows
    // container (AddControl).
    row->Initialize(this, mParentGC, TText(), true);
    mRowOrder.push_back(static_cast<int>(mContainer.GetChildren()->size()) - 1);
    // The row is already counted, so its number is GetNumRows() - 1 and its coordinate is the
    // bottom of the row before it.
    row->SetControlTrans(TVector2(0.0f, GetRowCoord(GetNumRows() - 1)), TVector2(1.0f, 1.0f), true);
    // The scroll extent has to include the new row before the list tries to scroll to it.
    UpdateSize();
    row->ShowControl(IsVisible());
    if (HasScrollToBottomOnAdd()) {
        // Scrolls by the least amount that shows the row. With a view 100 high at the top and a
        // new row from 100 to 116, the step is 16.
        const float top = ViewTop();
        const float bottom = top + mSize.y;
        const float rowTop = row->GetControlTrans().y;
        const float rowBottom = rowTop + row->GetSize().y;
        TVector2 delta(0.0f, 0.0f);
        if (rowBottom > bottom)
            delta.y = rowBottom - bottom;
        else if (rowTop < top)
            delta.y = rowTop - top;
        if (delta.y != 0.0f) mScrollInfo.ScrollRelative(delta);
        // mSnap follows the view, so that a later drag starts from what is shown.
        mSnap = ViewTop();
    }
    row->UpdateControlTrans(true);
}

TListEntry* TListBox::AddRow(int count, const TText* texts) {
    auto* entry = new TListEntry;
    entry->SetFont(mFont);
    AddRow(entry);
    entry->SetEntries(count, texts);
    entry->AddBufferSpace(mRowSpacing);
    entry->SetColour(mTextColour);
    RegisterNewedChild(entry);
    return entry;
}

TListEntry* TListBox::AddRow(TLibVector<TAddRowData>& cells) {
    auto* entry = new TListEntry;
    entry->SetFont(mFont);
    AddRow(entry);
    entry->AddBufferSpace(mRowSpacing);
    entry->SetEntries(cells);
    entry->SetColour(mTextColour);
    RegisterNewedChild(entry);
    return entry;
}

// Puts the control into the old row's position, so the row order stays as it is. The old row must
// be free of edit, selection and controller links before HandleChildOverwrite may delete it.
void TListBox::ReplaceRow(int row, TControl* control) {
    TControl* old = GetRow(row);
    if (!old || !control) return;
    // The edit box is the old row's child: the edit ends before the row goes.
    if (mEditBox && old == mEditedRow) EndEditEntry();
    if (mSelectedControl == old) ClearSelection();
    if (mParentGC) mParentGC->ClearControlDependencies(old);
    // Initialised without being added to the parent, because adding would append it at the end
    // rather than put it in the old row's place.
    control->Initialize(&mContainer, mParentGC, TText(), false);
    SetSubControlChild(mRowOrder[static_cast<size_t>(row)], control);
    HandleChildOverwrite(old);
    control->SetControlTrans(TVector2(0.0f, GetRowCoord(row)), TVector2(1.0f, 1.0f), true);
    control->ShowControl(IsVisible());
    UpdateSize();
}

// Changes the texts of the existing entry, so its selection and position remain. Rows of another
// type and invalid row numbers are ignored.
void TListBox::ReplaceRow(int row, int count, const TText* texts) {
    if (auto* entry = dynamic_cast<TListEntry*>(GetRow(row))) entry->SetEntries(count, texts);
}

// Resets the fields alone; the box stays on screen until UpdateSelection runs.
void TListBox::ClearSelection() {
    mSelectedRow = -1;
    mSelectedControl = nullptr;
}

// Removing a row drops the selection whichever row was selected. The edit ends and the selection
// box is hidden while the row still exists, since both steps may touch it.
void TListBox::DeleteRow(int row) {
    TControl* control = GetRow(row);
    if (!control) return;
    if (mSelectedRow != -1) EndEditEntry();
    ClearSelection();
    UpdateSelection();
    if (mParentGC) mParentGC->ClearControlDependencies(control);
    const int position = mRowOrder[static_cast<size_t>(row)];
    mRowOrder.erase(mRowOrder.begin() + row);
    // Closes the gap in the stored positions: with rows at 1, 2, 3, deleting row 0 frees position
    // 1 and leaves 1, 2.
    for (int& slot : mRowOrder)
        if (slot > position) --slot;
    if (mSelectionIndex > position) --mSelectionIndex;
    TChildren& children = *mContainer.GetChildren();
    children.erase(children.begin() + position);
    // Comes after the erase, as the control may be deleted here and must no longer be reachable as
    // a child.
    HandleChildOverwrite(control);
    UpdateSize();
}

// Removes the rows and keeps header, border, scroll bar and selection box. Going from the last row
// to the first means no remaining row has to change its place.
void TListBox::Clear() {
    EndEditEntry();
    while (!mRowOrder.empty()) DeleteRow(GetNumRows() - 1);
    ClearSelection();
}

// Sets the scroll extent to the height of header and rows, but at least to the view: 60 of content
// in a view of 100 gives 100, and 180 gives 180. No row is moved here; UpdateDisplay does that.
void TListBox::UpdateSize() {
    float total = HeaderOffset();
    for (int i = 0; i < GetNumRows(); ++i) total += RowHeight(i);
    const float content = std::max(total, mSize.y);
    TVector2 lower(0.0f, 0.0f), upper(mSize.x, content);
    mScrollInfo.SetExtent(lower, upper, true);
    // Without a fixed size the list itself grows to its content. As content is at least mSize.y,
    // this step does not shrink it.
    if (!mFixedSize) SetSize(TVector2(mSize.x, content));
}

// Places the rows from their present heights, going down into nested lists. The selection comes
// last because its box follows the placed rows.
void TListBox::UpdateDisplay() {
    if (auto* header = dynamic_cast<TListEntry*>(HeaderPart())) header->UpdateDisplay();
    for (int i = 0; i < GetNumRows(); ++i) {
        TControl* row = GetRow(i);
        row->SetControlTrans(TVector2(0.0f, GetRowCoord(i)), TVector2(1.0f, 1.0f), true);
        if (auto* list = dynamic_cast<TListBox*>(row))
            list->UpdateDisplay();
        else if (auto* entry = dynamic_cast<TListEntry*>(row))
            entry->UpdateDisplay();
    }
    UpdateSelection();
}

// --- Columns ---

void TListBox::SetColumnStarts(const float* starts) { SetSomeColumnStarts(starts, 0, mColumns); }

// The array must hold mColumns widths.
void TListBox::SetColumnWidths(const float* widths) { SetSomeColumnWidths(widths, 0, mColumns); }

// Brings the stored starts to the current column count, and does nothing when the count already
// matches.
void TListBox::AllocateColumnStarts() {
    if (mColumnStarts.size() == static_cast<size_t>(std::max(mColumns, 0))) return;
    // Starts not given yet keep the equal split.
    TLibVector<float> starts(static_cast<size_t>(std::max(mColumns, 0)));
    // GetColumnStart reads mColumnStarts while this loop runs, so the values are gathered in a
    // second vector and swapped in afterwards. Resizing in place would make it return the new
    // zeros instead of the equal split, which for a width of 300 and three columns is 0, 100, 200.
    for (int i = 0; i < mColumns; ++i) starts[static_cast<size_t>(i)] = GetColumnStart(i);
    mColumnStarts.swap(starts);
}

// Columns past the list's column count are ignored.
void TListBox::SetSomeColumnStarts(const float* values, int first, int count) {
    AllocateColumnStarts();
    // The array is indexed by column number, not from first.
    for (int i = std::max(first, 0); i < first + count && i < mColumns; ++i)
        mColumnStarts[static_cast<size_t>(i)] = values[i];
}

// Turns widths into starts by a running sum: 120, 60, 40 from column 0 give starts 0, 120, 180.
// The last width sets no start, as the last column reaches to the list's right edge.
void TListBox::SetSomeColumnWidths(const float* widths, int first, int count) {
    AllocateColumnStarts();
    float start = 0.0f;
    for (int i = first; i < first + count; ++i) {
        if (i >= 0 && i < mColumns) mColumnStarts[static_cast<size_t>(i)] = start;
        start += widths[i];
    }
}

// A column past the last gives the right edge, so the next column's start can serve as the end of
// any valid column. Columns without a stored start get an equal share of the width.
float TListBox::GetColumnStart(int column) const {
    if (column >= mColumns) return mSize.x;
    if (column >= 0 && column < static_cast<int>(mColumnStarts.size()))
        return mColumnStarts[static_cast<size_t>(column)];
    return mColumns > 0 ? static_cast<float>(column) * mSize.x / static_cast<float>(mColumns) : 0.0f;
}

// --- Parts ---

void TListBox::AddHeader(TControl* header) {
    if (!header) return;
    mFlags |= FlagHeaders;
    const bool first = !HasHeaderControl();
    if (first) {
        // A first header is appended and its position noted; a later one takes over that position,
        // and the old one is deleted if the list owns it.
        mChildren.push_back(header);
        mHeaderIndex = static_cast<int>(mChildren.size()) - 1;
    } else {
        TControl* old = HeaderPart();
        mChildren[static_cast<size_t>(mHeaderIndex)] = header;
        HandleChildOverwrite(old);
    }
    header->Initialize(this, mParentGC, TText(), false);
    // With a first header inside the list the rows have to move down by its height.
    if (first) UpdateDisplay();
    // A header above the list sits at a negative y, with 8 units between it and the rows: a height
    // of 20 gives -28.
    const float y = (mFlags & FlagHeaderAbove) ? -header->GetSize().y - 8.0f : 0.0f;
    header->SetControlTrans(TVector2(0.0f, y), TVector2(1.0f, 1.0f), true);
    UpdateSize();
    header->ShowControl(IsVisible());
}

void TListBox::AddHeader(int count, const TText* texts) {
    auto* header = new TListEntry;
    header->SetFont(mHeaderFont);
    header->SetHeader(true);
    RegisterNewedChild(header);
    AddHeader(header);
    header->SetEntries(count, texts);
    header->SetColour(mTextColour);
}

TControl* TListBox::GetBorder() const { return HasBorder() ? BorderPart() : nullptr; }

// Builds a border of the list's present size without putting it among the children; AddBorder does
// that and sets the final place and size.
TBorder* TListBox::MakeBorder(const TText& image, const TText* borderImage, TRectangle& rect, float width) {
    auto* border = new TBorder;
    RegisterNewedChild(border);
    border->Initialize(this, mParentGC, TText(), false);
    border->SetBorderWidth(TVector2(width, width));
    TVector2 corner = mSize;
    if (borderImage)
        border->Create(image, *borderImage, rect, corner);
    else
        border->Create(image, rect, corner);
    return border;
}

void TListBox::AddBorder(const TText& image, TRectangle& rect, float width) {
    AddBorder(MakeBorder(image, nullptr, rect, width));
}

void TListBox::AddBorder(const TText& image, const TText& borderImage, TRectangle& rect, float width) {
    AddBorder(MakeBorder(image, &borderImage, rect, width));
}

void TListBox::AddBorder(TBorder* border) {
    if (!border) return;
    if (!HasBorderControl()) {
        // At the front, so that it draws behind everything.
        InsertControl(0, border);
        // InsertControl has already moved the other part positions up. The border's own was -1 and
        // so not moved, and is set here.
        mBorderIndex = 0;
    } else {
        TControl* old = BorderPart();
        mChildren[static_cast<size_t>(mBorderIndex)] = border;
        HandleChildOverwrite(old);
    }
    mFlags |= FlagBorder;
    border->Initialize(this, mParentGC, TText(), false);
    const TVector2 bw = border->BorderWidth();
    // The border surrounds the list from outside: for a list of 200 by 100 and a border width of 4
    // it starts at (-4, -4) and measures 208 by 108. SetSize uses the same sum.
    border->SetControlTrans(TVector2(-bw.x, -bw.y), TVector2(1.0f, 1.0f), true);
    border->SetSize(TVector2(mSize.x + 2 * bw.x, mSize.y + 2 * bw.y));
    border->SetControlName("Border");
    border->ShowControl(IsVisible());
}

void TListBox::AddSelectionBox(const TText& image) {
    auto* box = new TIcon;
    RegisterNewedChild(box);
    if (!HasSelectionControl()) {
        // In front of the rows, so that the box draws behind them; InsertSubControl corrects the
        // row order for it.
        InsertSubControl(0, box);
        mSelectionIndex = 0;
    } else {
        TControl* old = SelectionPart();
        SetSubControlChild(mSelectionIndex, box);
        HandleChildOverwrite(old);
    }
    box->Initialize(this, mParentGC, TText(), false);
    // Initialise has made the list the parent. The box must hang under the container instead,
    // because UpdateSelection places it in the container's coordinates and it has to scroll with
    // the rows.
    box->SetParent(&mContainer);
    box->Create(image, TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1));
    // Stretches the box over the selected control, or hides it when nothing is selected.
    UpdateSelection();
    box->ShowControl(IsVisible());
}

void TListBox::AddVertScroll(TControlSettings* settings) {
    auto* bar = new TVertScroll;
    RegisterNewedChild(bar);
    if (!HasVertScrollControl()) {
        mChildren.push_back(bar);
        mScrollIndex = static_cast<int>(mChildren.size()) - 1;
    } else {
        TControl* old = ScrollPart();
        mChildren[static_cast<size_t>(mScrollIndex)] = bar;
        HandleChildOverwrite(old);
    }
    bar->Initialize(this, mParentGC, "Vertscroll", false);
    // Linked in both directions before the bar's settings are applied.
    bar->SetScrollInfo(&mScrollInfo);
    mScrollInfo.SetVertScroll(bar);
    // Null settings, or settings without a block of this name, leave the bar with its defaults.
    TControlSettings* block = settings ? settings->GetChild(TResource::StrToID("Vertscroll")) : nullptr;
    if (block)
        bar->ApplySettings(block);
    else
        bar->UseDefaultSettings();
    bar->SetGenerateGuiMessages(true);
    bar->ShowControl(IsVisible());
}

// The size is that of the view on the rows; border and scroll bar lie outside it. Called again
// after a border or bar is added, it lays them out as well.
void TListBox::SetSize(const TVector2& size) {
    mSize = size;
    mScrollInfo.SetSize(size, true);
    TVector2 bw(0.0f, 0.0f);
    if (TBorder* border = BorderPart()) {
        bw = border->BorderWidth();
        border->SetSize(TVector2(size.x + 2 * bw.x, size.y + 2 * bw.y));
    }
    TVertScroll* bar = ScrollPart();
    if (HasVertScroll() && bar) {
        const float width = bar->GetSize().x;
        // For a width of 200, a border of 4 and a bar 16 wide, the bar starts at 204, just past
        // the view and one border width; centred on the border's edge it starts at 196. Its height
        // covers the border at top and bottom.
        const float x = (mFlags & FlagCentreScrollbarOnBorderEdge) ? bw.x + size.x - width * 0.5f : bw.x + size.x;
        bar->SetControlTrans(TVector2(x, -bw.y), TVector2(1.0f, 1.0f), true);
        bar->SetSize(TVector2(width, size.y + 2 * bw.y));
    }
    // The rows are clipped to the view, since the container's content may be taller than the list.
    mContainer.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), size);
}

TVector2 TListBox::GetResizeAdjust(int bits) {
    TVector2 adjust(0.0f, 0.0f);
    if (HasBorder() && HasBorderControl()) adjust = BorderPart()->GetResizeAdjust(bits);
    const bool onLeft = mFlags & FlagScrollOnLeft;
    TVertScroll* bar = ScrollPart();
    // The bar takes up room on one side, so its width counts only for a placement on that side,
    // and not at all when the width is to be kept.
    if (HasVertScroll() && bar && !(bits & KeepWidth)) {
        if ((bits & PlaceRight) && !onLeft)
            adjust.x += bar->GetSize().x;
        else if ((bits & PlaceLeft) && onLeft)
            adjust.x -= bar->GetSize().x;
    }
    if ((bits & PlaceAbove) && !(bits & KeepHeight) && (mFlags & FlagHeaderAbove)) {
        if (HasHeaders() && HasHeaderControl()) {
            adjust.y += HeaderPart()->GetControlTrans().y;
            return adjust;
        }
        adjust.y += (mFont ? static_cast<float>(mFont->GetFontHeight()) : 0.0f) - 8.0f;
    }
    return adjust;
}

// Makes room for a header above the list when something is placed below another control, or above
// it in the reverse case, where the offset is negated. Without a header control the font height
// and 8 units are used, a missing font counting as 0.
TVector2 TListBox::GetPositionAdjust(int bits, bool reverse) {
    const bool applies = ((bits & PlaceBelow) && !reverse) || ((bits & PlaceAbove) && reverse);
    if (!applies || !(mFlags & FlagHeaderAbove)) return TVector2(0.0f, 0.0f);
    float y = HasHeaders() && HasHeaderControl() ? HeaderPart()->GetSize().y
                                                 : (mFont ? static_cast<float>(mFont->GetFontHeight()) : 0.0f) + 8.0f;
    return TVector2(0.0f, reverse ? -y : y);
}

// --- Scrolling ---

void TListBox::SetViewTop(float top, bool keepX) {
    TVector2* offset = mContainer.GetScrollOffset();
    offset->y = top;
    // Unless told to keep it, the view also returns to the left edge.
    if (!keepX) offset->x = 0.0f;
    mContainer.UpdateControlTrans(true);
}

// Finds the first row that reaches past the bottom of the view and lines up its bottom with the
// view's. With rows 20 high and a view of 50 at the top, the row ending at 60 is the first, so the
// view moves to 10 and on the next call to 30. When the last row is in view nothing moves.
void TListBox::ScrollDownOneControl() {
    const float bottom = ViewTop() + mContainer.GetSize().y;
    const float view = mContainer.GetSize().y;
    for (int i = 0; i < GetNumRows(); ++i) {
        const float rowBottom = GetRowCoord(i) + RowHeight(i);
        if (rowBottom > bottom) {
            SetViewTop(std::max(0.0f, rowBottom - view));
            mSnap = ViewTop();
            return;
        }
    }
}

// Moves to the last row boundary strictly above the view's top: with rows of 20 and the top at 30
// that is 20, then 0.
void TListBox::ScrollUpOneControl() {
    const float top = ViewTop();
    float y = 0.0f;
    float boundary = HeaderOffset();
    // Starting at -1 makes the lower edge of the header a boundary of its own. When the view
    // stands on that edge, y keeps its 0 and the header comes into view.
    for (int i = -1; i < GetNumRows(); ++i) {
        if (i >= 0) boundary += RowHeight(i);
        if (boundary >= top) break;
        y = boundary;
    }
    SetViewTop(y);
    mSnap = ViewTop();
}

// Moves the view the least distance that shows the row and leaves the sideways scroll as it is. A
// row already in full view causes no scroll, and an unknown row is ignored.
void TListBox::ScrollToRow(int row) {
    if (!GetRow(row)) return;
    const float y = GetRowCoord(row);
    const float bottom = y + RowHeight(row);
    const float top = ViewTop();
    const float view = mContainer.GetSize().y;
    if (y < top)
        SetViewTop(y, true);
    else if (bottom > top + view)
        SetViewTop(bottom - view, true);
    mSnap = ViewTop();
}

// mSnap is the position asked for, while the view goes to the first row top at or below it. With
// rows of 20, a drag to 25 shows the list from 40. mSnap stays at 25, so that small drags add up
// instead of being rounded away one by one.
void TListBox::SnapScrollBar() {
    if (mRowOrder.empty()) return;
    if (mSnap < 0.0f) mSnap = 0.0f;
    const int last = GetNumRows() - 1;
    const float lastBottom = GetRowCoord(last) + RowHeight(last);
    // The furthest useful position puts the last row's bottom at the view's bottom, cut to a whole
    // number: ten rows of 20 in a view of 50 allow up to 150.
    const float maximum = static_cast<float>(static_cast<int>(lastBottom - mContainer.GetSize().y));
    if (maximum < mSnap) mSnap = maximum;
    for (int i = 0; i < GetNumRows(); ++i) {
        const float top = GetRowCoord(i);
        if (top >= mSnap) {
            SetViewTop(top);
            return;
        }
    }
    // Reached when no row starts at or after mSnap, for instance within a last row taller than the
    // view; the list is then shown down to its end.
    SetViewTop(lastBottom - mContainer.GetSize().y);
}

void TListBox::HandleScrollBarDragged(float distance) {
    if (mRowOrder.empty()) return;
    mSnap += distance;
    SnapScrollBar();
}

// Applies the same test to mSnap as SnapScrollBar, so both agree on the top row. With no such row
// the answer is 0.
int TListBox::GetTopRowIndex() {
    for (int i = 0; i < GetNumRows(); ++i)
        if (GetRowCoord(i) >= mSnap) return i;
    return 0;
}

// The tolerance of 0.01 absorbs rounding in the scroll offset.
bool TListBox::IsAtTop() { return ViewTop() < 0.01f; }

// Compares the bottom of the view with the bottom of the last row, both in the container's
// coordinates. An empty list counts as being at its end.
bool TListBox::IsAtBottom() {
    if (mRowOrder.empty()) return true;
    const int last = GetNumRows() - 1;
    TControl* row = GetRow(last);
    return (ViewTop() + mSize.y) - (row->GetControlTrans().y + RowHeight(last)) > -0.01f;
}

TListBox* TListBox::GetTopList() {
    TListBox* list = this;
    for (;;) {
        // A nested list is a row of the outer one, so its parent is the outer container and its
        // grandparent the outer list. The loop climbs two levels at a time until that is no longer
        // a list.
        TGuiElement* above = list->GetParent() ? list->GetParent()->GetParent() : nullptr;
        auto* outer = IsList(above) ? dynamic_cast<TListBox*>(above) : nullptr;
        if (!outer || outer == list) return list;
        list = outer;
    }
}

// --- Selection ---

void TListBox::UpdateSelection() {
    // Without a selection box this does nothing, not even scroll; callers that need the row index
    // kept up to date call FollowSelectedControl themselves.
    TIcon* box = SelectionPart();
    if (!box) return;
    if (!mSelectedControl) {
        box->SetHidden(true);
        return;
    }
    box->SetHidden(false);
    // Working from world transforms also places the box over a control deep inside nested lists,
    // whose local position would be relative to another container. Both transforms must be
    // current.
    const TMatrix4& mine = mWorldTrans;
    const TMatrix4& its = *mSelectedControl->GetWorldTrans();
    // Elements 0 and 5 hold the scale and 12 and 13 the translation. A zero scale counts as 1 to
    // avoid dividing by it.
    const float sx = mine.m[0] != 0.0f ? mine.m[0] : 1.0f;
    const float sy = mine.m[5] != 0.0f ? mine.m[5] : 1.0f;
    // Adding the scroll offset turns a position on screen into one in the container. With the list
    // at y = 50, the control at 90, a scale of 2 and a scroll of 30, the result is 40 / 2 + 30 =
    // 50.
    const TVector2 topLeft((its.m[12] - mine.m[12]) / sx + mContainer.GetScrollOffset()->x,
                           (its.m[13] - mine.m[13]) / sy + ViewTop());
    const TVector2 bottomRight = Plus(topLeft, mSelectedControl->GetSize());
    TVector2 delta(0.0f, 0.0f);
    if (bottomRight.y > ViewTop() + mSize.y)
        delta.y = bottomRight.y - (ViewTop() + mSize.y);
    else if (topLeft.y < ViewTop())
        delta.y = topLeft.y - ViewTop();
    // Brings the selected control into view by the least distance, after which SnapScrollBar lines
    // the view up with a row.
    if (delta.y != 0.0f) mScrollInfo.ScrollRelative(delta);
    mSnap = ViewTop();
    SnapScrollBar();
    // The corners are container coordinates, so the scrolling just done does not make them stale.
    box->SetAbsoluteSize(topLeft, bottomRight);
    FollowSelectedControl();
}

// Accepts a control inside a row as well, so a selection in a nested list maps to the row of this
// list that holds it.
int TListBox::RowOf(TControl* control) const {
    for (int i = 0; control && i < GetNumRows(); ++i) {
        TControl* row = GetRow(i);
        if (row == control || row->Contains(control)) return i;
    }
    return -1;
}

// A control that lies in no row leaves the index at its old value.
void TListBox::FollowSelectedControl() {
    const int row = RowOf(mSelectedControl);
    if (row != -1) mSelectedRow = row;
}

// Row -1 takes the selection away, since GetRow then gives null and the box is hidden. An empty
// list ignores the call. Moving to another row ends an edit first.
void TListBox::SelectRow(int row) {
    if (mRowOrder.empty()) return;
    if (row != mSelectedRow) EndEditEntry();
    mSelectedRow = row;
    mSelectedControl = GetRow(row);
    UpdateSelection();
}

// The row index follows the control even without a selection box.
void TListBox::SelectControl(TControl* control) {
    mSelectedControl = control;
    FollowSelectedControl();
    UpdateSelection();
}

// Selects the first match in the column; without one the selection stays as it was and the result
// is false.
bool TListBox::SelectItem(int column, const TText& text) {
    for (int i = 0; i < GetNumRows(); ++i)
        if (auto* entry = dynamic_cast<TListEntry*>(GetRow(i)))
            if (entry->GetString(column).Compare(text.GetData(), false) == 0) {
                SelectRow(i);
                return true;
            }
    return false;
}

// On failure, with no selected entry or a cell that is not a text, out keeps its content.
bool TListBox::GetSelectedString(TText& out, int column) const {
    auto* entry = dynamic_cast<TListEntry*>(GetRow(mSelectedRow));
    if (!entry || !dynamic_cast<TStatic*>(entry->GetEntry(column))) return false;
    out = entry->GetString(column);
    return true;
}

// Walks the rows from first, using up one step per plain row, and enters nested lists from the end
// that is nearer in the walking direction. It returns the steps left over, so the caller can go on
// in the enclosing list. For rows A, a list of b1 and b2, then C, three steps down from A reach
// b1, b2 and C. remaining has the sign of direction and counts towards 0; current keeps the last
// row reached.
int TListBox::StepOn(int direction, int remaining, int first, TControl** current) {
    if (mRowOrder.empty()) return remaining;
    for (int i = first; i >= 0 && i < GetNumRows() && remaining != 0; i += direction) {
        TControl* row = GetRow(i);
        if (auto* nested = dynamic_cast<TListBox*>(row)) {
            remaining = nested->StepOn(direction, remaining, direction > 0 ? 0 : nested->GetNumRows() - 1, current);
            continue;
        }
        *current = row;
        remaining -= direction;
    }
    return remaining;
}

// Moves by delta plain rows, treating nested lists as if their rows were written out in one
// column. Running out of rows stops at the last one reached. The result is 0 for an empty list and
// otherwise the direction, so a nonzero value does not prove that the selection changed.
int TListBox::MoveSelection(int delta) {
    if (mRowOrder.empty()) return 0;
    const int direction = delta > 0 ? 1 : -1;
    TControl* candidate = mSelectedControl;
    if (mSelectedControl) {
        TControl* current = mSelectedControl;
        // Starts in the list that directly holds the selected control and uses up the steps there.
        // What is left continues in the list around it, from the neighbour of the row just left.
        TGuiElement* holder = current->GetParent() ? current->GetParent()->GetParent() : nullptr;
        while (delta != 0 && IsList(holder)) {
            auto* box = static_cast<TListBox*>(holder);
            const int index = box->GetRowNumber(current);
            delta = box->StepOn(direction, delta, index + direction, &candidate);
            current = box;
            holder = box->GetParent() ? box->GetParent()->GetParent() : nullptr;
            if (holder == box) break;
        }
    } else {
        // With nothing selected, moving down starts at the first row and moving up at the last.
        StepOn(direction, delta, direction > 0 ? 0 : GetNumRows() - 1, &candidate);
    }
    if (candidate != mSelectedControl) {
        mSelectedControl = candidate;
        // The row index follows the move even without a selection box, so
        // the row message tells the row now selected.
        FollowSelectedControl();
        UpdateSelection();
    }
    return direction;
}

// Goes straight to the parent rather than through this list's own EventHandler, which would treat
// it as a click and could start an edit.
void TListBox::SendRowMessage(int column) {
    if (mSelectedRow == -1 || !mParent) return;
    TGuiListRowMessage moved(GetRow(mSelectedRow), this, mSelectedRow, column, false, false);
    mParent->EventHandler(&moved);
}

// Returns false for keys it does not use, so that EventHandler can pass them to the base class.
bool TListBox::HandleKeypress(TGuiKeyMessage* key) {
    if (!HasSelectRow()) return false;
    int delta = 0;
    if (key->GetKeyPressed() == KeyUp)
        delta = -1;
    else if (key->GetKeyPressed() == KeyDown)
        delta = 1;
    else
        return false;
    if (key->CheckModifier(2, false)) delta *= 5;
    MoveSelection(delta);
    SendRowMessage(0);
    return true;
}

// Handles releases that arrive through the border, working out row and column from the mouse
// position because no row has reported itself. Releases on the header are dropped, and others go
// to the base class.
bool TListBox::HandleLeftUp(TGuiMessage* message) {
    auto* click = static_cast<TGuiMouseClickMessage*>(message);
    TControl* header = HeaderPart();
    TBorder* border = BorderPart();
    if (header && click->IsVia(header)) return false;
    if (!border || !click->IsVia(border)) return TGuiElement::EventHandler(message);
    const TVector2 p = click->GetMouseCoord(border);
    float bound = HeaderOffset();
    int n = 0;
    // n is 0 within the header and otherwise counts rows from the top of the view, starting at 1.
    // With a header of 20 and rows of 16, a click at y = 40 passes the bounds 20 and 36 and stops
    // at 52 with n = 2, the row after the top one.
    for (; n <= GetNumRows(); ++n) {
        if (n > 0) bound += RowHeight(n - 1);
        if (p.y < bound) break;
    }
    if (n > GetNumRows()) return TGuiElement::EventHandler(message);
    if (n == 0) return false;
    const int row = GetTopRowIndex() + n - 1;
    if (row >= GetNumRows()) return false;
    int column = 0;
    // The last column that starts at or left of the click wins: with starts 0, 120 and 180, x =
    // 130 falls into column 1.
    for (int c = 1; c < mColumns; ++c)
        if (GetColumnStart(c) <= p.x) column = c;
    TGuiListRowMessage clicked(GetRow(row), this, row, column, false, false);
    bool editing = false;
    if (HasSelectRow()) {
        // A click on the row already selected tries to edit the cell; a click on another row ends
        // the current edit and selects.
        editing = row == mSelectedRow && BeginEditEntry(column);
        if (!editing) {
            if (row != mSelectedRow) EndEditEntry();
            mSelectedRow = row;
            mSelectedControl = GetRow(row);
            UpdateSelection();
        }
    }
    if (mParent) mParent->EventHandler(&clicked);
    return false;
}

// Handles a click reported by a row. Inside another list it is passed outwards as a tree message
// and nothing is selected here; otherwise this list edits or selects, asks for the scroll focus
// and informs its parent.
bool TListBox::HandleListMessage(TGuiMessage* message) {
    auto* rowMessage = static_cast<TGuiListRowMessage*>(message);
    auto* source = static_cast<TControl*>(rowMessage->GetFrom());
    // A row need not know its own number: -1 asks the list to look it up.
    if (rowMessage->GetRow() == -1) rowMessage->SetRow(GetRowNumber(source));
    const int row = rowMessage->GetRow();
    // Clicks from the row being edited must not end the edit or change the selection.
    if (mEditBox && source == mEditedRow) return false;
    TGuiElement* holder = mParent ? mParent->GetParent() : nullptr;
    if (IsList(holder) && holder != this) {
        TGuiListTreeMessage tree(this, source, row, rowMessage->GetColumn());
        if (mParent) mParent->EventHandler(&tree);
        return false;
    }
    if (HasSelectRow()) {
        // A single click on the selected row starts an edit, and the parent then gets no row
        // message. A double click skips this and is passed on.
        if (row == mSelectedRow && row != -1 && !rowMessage->IsDoubleClick() && BeginEditEntry(rowMessage->GetColumn()))
            return false;
        if (!mRowOrder.empty()) {
            if (row != mSelectedRow) EndEditEntry();
            mSelectedRow = row;
            mSelectedControl = GetRow(row);
            UpdateSelection();
        }
        if (TMouseState* mouse = GetMouseState()) mouse->mScrollFocusRequest = this;
    }
    if (mParent) mParent->EventHandler(message);
    return false;
}

bool TListBox::HandleTreeMessage(TGuiMessage* message) {
    auto* tree = static_cast<TGuiListTreeMessage*>(message);
    // The list added last is a row of this one, so its row number gives the next level. GetTopList
    // is read before AddLevel changes it.
    tree->AddLevel(this, GetRowNumber(tree->GetTopList()));
    TGuiElement* holder = mParent ? mParent->GetParent() : nullptr;
    // The outermost list alone takes the selection, so that one box marks the choice across the
    // whole tree; inner lists merely add their level.
    if (!IsList(holder) || holder == this) {
        if (TMouseState* mouse = GetMouseState()) mouse->mScrollFocusRequest = this;
        mSelectedControl = tree->GetRow();
        UpdateSelection();
    }
    if (mParent) mParent->EventHandler(message);
    return false;
}

bool TListBox::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiListRowMessage::Type: return HandleListMessage(message);
    case TGuiListTreeMessage::Type: return HandleTreeMessage(message);
    case TGuiScrollBarMessage::Type: {
        auto* bar = static_cast<TGuiScrollBarMessage*>(message);
        if (bar->GetFlags() == TScrollBar::MessageDown)
            ScrollDownOneControl();
        else if (bar->GetFlags() == TScrollBar::MessageUp)
            ScrollUpOneControl();
        else if (bar->GetFlags() == TScrollBar::MessageDrag && !mRowOrder.empty()) {
            // Drags add to mSnap rather than to the view, which jumps from row to row.
            mSnap += bar->GetDragDistance();
            SnapScrollBar();
        }
        return false;
    }
    case TGuiKeyMessage::Type: {
        auto* key = static_cast<TGuiKeyMessage*>(message);
        // While a cell is edited, its keys must not move the selection: Return ends the edit, and
        // other keys go to the base class.
        if (mEditBox && key->IsFrom(mEditBox)) {
            if (key->GetKeyPressed() != KeyReturn) return TGuiElement::EventHandler(message);
            EndEditEntry();
            return false;
        }
        if (GetAcceptKeys() && HandleKeypress(key)) return false;
        return TGuiElement::EventHandler(message);
    }
    case TGuiLoseKeyFocusMessage::Type:
        // An edit box that loses the key focus ends its edit; a loss by another control is treated
        // as the list's own.
        if (mEditBox && message->IsFrom(mEditBox))
            EndEditEntry();
        else
            HandleLoseFocus(static_cast<TGuiLoseKeyFocusMessage*>(message));
        return false;
    case TGuiGainKeyFocusMessage::Type:
        if (mParentGC) mParentGC->SetKeyboardFocus(static_cast<TControl*>(message->GetFrom()));
        return TGuiElement::EventHandler(message);
    case TGuiLoseScrollFocusMessage::Type:
        EndEditEntry();
        HandleLoseScrollFocus(static_cast<TGuiLoseScrollFocusMessage*>(message));
        return false;
    case TGuiGainScrollFocusMessage::Type:
        if (mParentGC) mParentGC->SetScrollFocus(static_cast<TControl*>(message->GetFrom()));
        return TGuiElement::EventHandler(message);
    case TGuiWheelScrollMessage::Type: {
        const int units = static_cast<TGuiWheelScrollMessage*>(message)->GetUnits();
        if (HasSelectRow()) {
            // Positive units move up, hence the minus. A list with selectable rows moves its
            // selection, and one without scrolls by its step: one unit at a step of 20 gives -20.
            if (MoveSelection(-units)) SendRowMessage(0);
        } else if (HasVertScroll()) {
            TVector2 delta(0.0f, -mScrollInfo.GetVStep() * static_cast<float>(units));
            mScrollInfo.ScrollRelative(delta);
        }
        return false;
    }
    case TGuiMouseClickMessage::Type: {
        TMouseState* mouse = GetMouseState();
        // Selection happens when the button is released; a press just requests the key focus, if
        // the list wants it.
        if (mouse && mouse->LeftButtonUp()) return HandleLeftUp(message);
        if (mouse && WantsFocus() && (mouse->LeftButtonClick() || mouse->LeftButtonDown()))
            mouse->mKeyFocusRequest = this;
        return TGuiElement::EventHandler(message);
    }
    default: return TGuiElement::EventHandler(message);
    }
}

// --- Editing ---

bool TListBox::BeginEditEntry(int column) {
    // One edit runs at a time, and it needs a selected TListEntry with a text cell in a column
    // that is not read-only. On false nothing has changed, and the callers go on to select
    // normally.
    if (mEditBox || !mSelectedControl) return false;
    auto* row = dynamic_cast<TListEntry*>(mSelectedControl);
    if (!row || row->IsReadOnly(column)) return false;
    auto* cell = dynamic_cast<TStatic*>(row->GetEntry(column));
    if (!cell) return false;
    mEditColumn = column;
    // Row and column are kept apart from the selection, because EndEditEntry may run after the
    // selection has been cleared.
    mEditedRow = row;
    mEditBox = new TTextEdit;
    mEditBox->Initialize(row, mParentGC, "EditEntryBox", true);
    mEditBox->UseDefaultSettings();
    // The cell is hidden, not removed: the box lies over its place, and EndEditEntry needs the
    // cell again for the old text.
    cell->SetHidden(true);
    mEditBox->SetHidden(false);
    mEditBox->SetControlTrans(cell->GetControlTrans2D(), true);
    mEditBox->SetSize(cell->GetClipRegion()->GetSize());
    mEditBox->SetFont(cell->GetFont());
    mEditBox->SetSize(cell->GetClipRegion()->GetSize());
    mEditBox->SetMaxCharacters(mMaxCharacters);
    mEditBox->UpdateControlTrans(true);
    mEditBox->SetString(cell->GetString(), true);
    mEditBox->EndOfLine();
    if (mParentGC) mParentGC->SwitchFocus(mEditBox, this);
    row->BringToFront(mEditBox);
    return true;
}

// Closes the edit box and offers the new text to the parent. Without an edit in progress it does
// nothing, so callers need not check.
void TListBox::EndEditEntry() {
    if (!mEditBox) return;
    TListEntry* row = mEditedRow;
    auto* cell = dynamic_cast<TStatic*>(row->GetEntry(mEditColumn));
    TText newText;
    // The text is fetched while the box still exists.
    mEditBox->GetString(newText);
    TTextEdit* box = mEditBox;
    // Cleared before the focus changes below, because a lost-focus message from the box would
    // otherwise lead back into this method for the same edit.
    mEditBox = nullptr;
    TControl* previous = mParentGC ? mParentGC->GetKeyboardFocus() : nullptr;
    TGuiGainKeyFocusMessage gain(this);
    EventHandler(&gain);
    // The focus the list held before goes back, also none: an edit ended
    // because its box lost the key focus leaves the list without it.
    if (previous != box && mParentGC) mParentGC->SetKeyboardFocus(previous);
    box->Delete();
    row->Update();
    if (!cell) return;
    cell->SetHidden(false);
    TGuiListEditMessage edited(row, this, GetRowNumber(row), mEditColumn, cell->GetString(), newText);
    // The message carries both texts, and the cell still shows the old one while the parent
    // decides. A result of false lets the new text in, and true keeps the old. With no parent the
    // cell is not changed.
    if (mParent && !mParent->EventHandler(&edited)) cell->SetCaption(newText);
}

// --- Sorting and filling ---

void TListBox::SortTextEntries(TListBoxSortingFunctor* functor) {
    // Sorts the TListEntry rows among the places they hold; other rows, such as nested lists, do
    // not move. Rows c, a nested list and a become a, the nested list and c.
    if (!functor) return;
    TLibVector<int> slots;
    TLibVector<TListEntry*> entries;
    for (int i = 0; i < GetNumRows(); ++i)
        if (GetRow(i)->GetElementType() == eListEntry) {
            slots.push_back(mRowOrder[static_cast<size_t>(i)]);
            entries.push_back(static_cast<TListEntry*>(GetRow(i)));
        }
    // std::sort needs a strict ordering, so the functor must return false for equal entries. Their
    // order among themselves is not kept.
    std::sort(entries.begin(), entries.end(), [functor](TListEntry* a, TListEntry* b) { return (*functor)(a, b); });
    // The entries change places among the container's children; the row
    // order stays.
    for (size_t k = 0; k < slots.size(); ++k) SetSubControlChild(slots[k], entries[k]);
    UpdateDisplay();
}

void TListBox::FillFromDirectory(TDirectory& directory, const char* pattern) {
    TLibVector<TText> names;
    FillFromDirectory(directory, pattern, names);
}

// A pattern names files in the directory itself: one that would reach
// another folder (a separator or a parent step) lists nothing.
void TListBox::FillFromDirectory(TDirectory& directory, const char* pattern, TLibVector<TText>& names) {
    // The old rows go even when the pattern is then turned down, so a rejected or null pattern
    // leaves an empty list.
    Clear();
    const TText wanted(pattern ? pattern : "");
    const bool inside = wanted.FindAny("/\\:") < 0 && wanted.FindSubstring("..") < 0;
    if (inside && !wanted.IsEmpty() && directory.GetFirstFile(wanted)) {
        do {
            TText name = directory.GetFileName();
            // Names are appended in the order of the rows; what the caller's vector already held
            // stays in front.
            names.push_back(name);
            AddRow(1, &name);
        } while (directory.GetNextFile());
    }
    UpdateDisplay();
}
