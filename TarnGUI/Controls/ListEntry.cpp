/*
 * Keeps one row's cells in step with the columns of the list above it and turns clicks on them
 * into row messages. The SetEntries overloads build or reuse cells, PlaceCell sets each at the
 * column start the list reports, and the row height found on the way becomes the height of the
 * cells. The row deletes its cells itself, but the list may hang its edit box among the same
 * children for a while, so column numbers are counted through GetCells and not through mChildren.
 * Code that replaces or removes cells ends an open edit first.
 */
#include "TarnGUI/Controls/ListEntry.h"

#include <algorithm>

#include "Middleware/TarnGraphics/Font.h"
#include "TarnGUI/Controls/HeldResource.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/MouseState.h"

namespace {
// GetString returns a reference, so the answer for a column without a text cell has to be an
// object that outlives the call.
const TControl::TText kNoText;
} // namespace

TListEntry::~TListEntry() {
    if (mFont) mFont->ReleaseRef();
    DeleteEntries();
    ShowControl(false);
}

// Starting from the default constructor gives the assignment a null font and no children, so there
// is nothing stale for it to release or delete.
TListEntry::TListEntry(const TListEntry& other) : TListEntry() { *this = other; }

TListEntry& TListEntry::operator=(const TListEntry& other) {
    // Without this test a self-assignment would delete the very cells it is about to copy.
    if (this == &other) return *this;
    // The row's own cells go first: the base assignment below puts the source's child pointers in
    // mChildren, and the old cells would be lost.
    DeleteEntries();
    TControl::operator=(other);
    mReadOnly = other.mReadOnly;
    HoldResource(mFont, other.mFont);
    mHeader = other.mHeader;
    mRowHeight = other.mRowHeight;
    mUserData = other.mUserData;
    CopyCells(other);
    return *this;
}

// Expects mChildren to hold the source's cells, as the base assignment leaves it. Until the swap
// at the end the row lists cells it does not own, so nothing in between may delete children.
void TListEntry::CopyCells(const TListEntry& other) {
    TChildren copies;
    for (TControl* cell : mChildren) {
        TControl* copy = nullptr;
        if (auto* icon = dynamic_cast<TIcon*>(cell))
            copy = new TIcon(*icon);
        else if (auto* text = dynamic_cast<TStatic*>(cell))
            copy = new TStatic(*text);
        // A row makes only text and icon cells; anything else is left out
        // rather than shared, since the row deletes its cells.
        if (!copy) continue;
        // Only a parent link that names the source row is turned to this row; any other link stays
        // as the cell's copy constructor set it.
        if (copy->GetParent() == &other) copy->SetParent(this);
        copies.push_back(copy);
    }
    mChildren.swap(copies);
}

TListBox* TListEntry::GetParentList() const {
    // A header row hangs directly under its list, while an ordinary row has one element in
    // between, so its list is the grandparent. The result is null for a row without a parent.
    TGuiElement* list = mHeader ? mParent : (mParent ? mParent->GetParent() : nullptr);
    return dynamic_cast<TListBox*>(list);
}

TVector2 TListEntry::GetSize() {
    const float width = mParent ? mParent->GetSize().x : 0.0f;
    const float height =
        mRowHeight ? static_cast<float>(mRowHeight) : (mFont ? static_cast<float>(mFont->GetFontHeight()) : 0.0f);
    return TVector2(width, height);
}

// A column without a flag is ignored, so call this after the cells exist: the code that makes
// cells pushes a true flag for each new one.
void TListEntry::SetReadOnly(int column, bool readOnly) {
    if (column >= 0 && column < static_cast<int>(mReadOnly.size())) mReadOnly[static_cast<size_t>(column)] = readOnly;
}

// Columns outside the flags count as read-only, so a wrong index never opens a cell for editing.
bool TListEntry::IsReadOnly(int column) const {
    return column < 0 || column >= static_cast<int>(mReadOnly.size()) || mReadOnly[static_cast<size_t>(column)];
}

// The row makes only text and icon cells; a text edit among its children is
// the list's in-place edit box.
TControl::TChildren TListEntry::GetCells() const {
    TChildren cells;
    for (TControl* child : mChildren)
        if (!dynamic_cast<TTextEdit*>(child)) cells.push_back(child);
    return cells;
}

int TListEntry::GetNumEntries() const { return static_cast<int>(GetCells().size()); }

// The column counts cells only: with the children text, edit box, icon, column 1 is the icon. A
// column out of range gives null.
TControl* TListEntry::GetEntry(int column) const {
    const TChildren cells = GetCells();
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : nullptr;
}

const TControl::TText& TListEntry::GetString(int column) const {
    auto* text = dynamic_cast<TStatic*>(GetEntry(column));
    return text ? text->GetString() : kNoText;
}

// --- Layout ---

TVector2 TListEntry::GetXExtents(int column) const {
    TListBox* list = GetParentList();
    // With no list there are no columns, and a cell placed now gets position 0 and width 0.
    if (!list) return TVector2(0.0f, 0.0f);
    // The header's first cell reaches back to the left edge. With column starts at 10 and 60, it
    // spans 0 to 60, while the first cell of an ordinary row spans 10 to 60.
    const float start = mHeader && column == 0 ? 0.0f : list->GetColumnStart(column);
    // A cell ends where the next one starts, so for the last column the list is asked for the
    // start of a column one past it.
    return TVector2(start, list->GetColumnStart(column + 1));
}

float TListEntry::ColumnWidth(int column) const {
    const TVector2 extent = GetXExtents(column);
    return extent.y - extent.x;
}

void TListEntry::PlaceCell(TControl* cell, int column) {
    const TVector2 extent = GetXExtents(column);
    cell->SetControlTrans(TVector2(extent.x, 0.0f), TVector2(1.0f, 1.0f), true);
    cell->SetSize(TVector2(extent.y - extent.x, static_cast<float>(mRowHeight)));
}

// The region is worked out from the parent's width and the row height, so this has to run again
// after either changes.
void TListEntry::UpdateClipRegion() {
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), GetSize());
    PerformClip();
}

void TListEntry::UpdateDisplay() {
    const TChildren cells = GetCells();
    for (size_t i = 0; i < cells.size(); ++i) PlaceCell(cells[i], static_cast<int>(i));
    UpdateClipRegion();
}

void TListEntry::AddBufferSpace(float extra) {
    // The space is added to the present height, so calls add up: with no row height set and a font
    // 16 high, an extra of 4 gives 20, and a second call gives 24. Fractions are cut off.
    mRowHeight = static_cast<int>(extra + GetSize().y);
    UpdateDisplay();
}

void TListEntry::SetFont(TFont* font) {
    HoldResource(mFont, font);
    // A font can raise the row but not lower it: a row 20 high stays at 20 with a font 16 high.
    if (mFont) mRowHeight = std::max(mRowHeight, mFont->GetFontHeight());
    // Without a parent the row's width is 0, and the clip region would become empty.
    if (mParent) UpdateClipRegion();
    for (TControl* cell : mChildren)
        if (auto* text = dynamic_cast<TStatic*>(cell)) {
            text->SetFont(mFont);
            // The width is read back from the cell's own clip region, so only the height changes.
            text->SetSize(TVector2(text->GetClipRegion()->GetSize().x, static_cast<float>(mRowHeight)));
        }
}

void TListEntry::SetColour(const TColour& colour) {
    const TPackColour packed = TStatic::OpaqueColour(colour);
    for (TControl* cell : mChildren)
        if (auto* text = dynamic_cast<TStatic*>(cell)) text->SetColour(packed);
}

// --- Cells ---

namespace {

// The in-place edit box of the list's edited cell lives among the row's
// children: whatever changes the row's cells ends the edit first, so the box
// is gone before the cells are counted, replaced or deleted.
void EndEditOf(TListBox* list, const TListEntry* row) {
    TTextEdit* box = list ? list->GetEditBox() : nullptr;
    if (box && box->GetParent() == row) list->EndEditEntry();
}

} // namespace

void TListEntry::DeleteEntries() {
    EndEditOf(GetParentList(), this);
    // The children are moved aside before any is deleted, so the loop does not depend on a list
    // that a cell's destructor might change.
    TChildren cells = mChildren;
    mChildren.clear();
    for (TControl* cell : cells) {
        // The controller is told while the cell still exists; after the delete it would be handed
        // a dead pointer.
        if (mParentGC) mParentGC->ClearControlDependencies(cell);
        delete cell;
    }
}

// Columns are numbered from 0 here, so the row must have no cells yet; SetEntries calls
// DeleteEntries first.
void TListEntry::CreateEntries(int count) {
    for (int i = 0; i < count; ++i) {
        auto* cell = new TStatic;
        cell->Initialize(this, mParentGC, TText(), true);
        PlaceCell(cell, i);
        cell->Create(TText(), mFont, HJ_Left, TColour(1, 1, 1), TVector2(0, 0));
        // Create sized the cell to its (empty) text; it takes its column's
        // width back, or every caption would be laid out a letter a line.
        cell->SetSize(TVector2(ColumnWidth(i), static_cast<float>(mRowHeight)));
        cell->ShowControl(IsVisible());
        cell->SetVerticalJustification(VJ_Centre);
        mReadOnly.push_back(true);
        cell->UpdateControlTrans(true);
    }
}

void TListEntry::SetEntries(int count, const TText* texts) {
    EndEditOf(GetParentList(), this);
    // With an unchanged count the cells are reused and only their captions change. That path needs
    // a row of text cells, since the loop below casts each one without a check.
    if (count != GetNumEntries()) {
        DeleteEntries();
        CreateEntries(count);
    }
    // The height starts again from the font, so a row can shrink when its texts get shorter. With
    // a font 16 high and captions needing 16 and 48, the row ends at 48.
    mRowHeight = mFont ? mFont->GetFontHeight() : 0;
    for (int i = 0; i < count; ++i) {
        auto* cell = static_cast<TStatic*>(GetEntry(i));
        cell->SetCaption(texts[i]);
        const float needed = cell->GetMinHeight(0.0f);
        if (needed > static_cast<float>(mRowHeight)) mRowHeight = static_cast<int>(needed);
    }
    // A second pass is needed because the final height is known only once the last caption has
    // been measured.
    for (TControl* cell : GetCells())
        cell->SetSize(TVector2(cell->GetClipRegion()->GetSize().x, static_cast<float>(mRowHeight)));
    UpdateClipRegion();
}

// Cells already present are left as they are; the row is only extended or cut at its end. A row of
// two cells given three entries reads just the third.
void TListEntry::SetEntries(TLibVector<TAddRowData>& cells) {
    EndEditOf(GetParentList(), this);
    const int wanted = static_cast<int>(cells.size());
    // Initialize with true adds the new cell to the row's children, which raises the count and
    // ends the loop.
    while (GetNumEntries() < wanted) {
        const int i = GetNumEntries();
        const TAddRowData& data = cells[static_cast<size_t>(i)];
        TControl* cell = nullptr;
        if (data.mType == 1) {
            auto* icon = new TIcon;
            icon->Initialize(this, mParentGC, data.mIconName, true);
            PlaceCell(icon, i);
            icon->Create(data.mIconName, data.mVectors[0], data.mVectors[1], data.mVectors[2], data.mVectors[3]);
            if (icon->GetSize().y > static_cast<float>(mRowHeight)) mRowHeight = static_cast<int>(icon->GetSize().y);
            icon->SetSize(TVector2(icon->GetSize().x, static_cast<float>(mRowHeight)));
            cell = icon;
        } else {
            auto* text = new TStatic;
            text->Initialize(this, mParentGC, data.mText, true);
            PlaceCell(text, i);
            text->Create(data.mText, mFont, HJ_Left, TColour(1, 1, 1), TVector2(0, 0));
            text->SetSize(TVector2(ColumnWidth(i), static_cast<float>(mRowHeight)));
            text->SetCaption(data.mText);
            cell = text;
        }
        cell->ShowControl(IsVisible());
        mReadOnly.push_back(true);
        cell->UpdateControlTrans(true);
    }
    while (GetNumEntries() > wanted) {
        TControl* last = GetCells().back();
        // GetCells returns a copy of the list, so the cell has to be found again in mChildren
        // before it can be erased.
        mChildren.erase(std::find(mChildren.begin(), mChildren.end(), last));
        if (mParentGC) mParentGC->ClearControlDependencies(last);
        delete last;
    }
    UpdateClipRegion();
}

// --- Clicks ---

bool TListEntry::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiMouseClickMessage::Type) return TGuiElement::EventHandler(message);
    TMouseState* mouse = GetMouseState();
    // A release or double click is reported to the parent; a press only asks for the key focus.
    // Both then go on to the base handler.
    if (mouse && (mouse->LeftButtonUp() || mouse->LeftButtonDblClick())) {
        const TChildren cells = GetCells();
        auto found = std::find(cells.begin(), cells.end(), message->GetFrom());
        if (found != cells.end() && mParent) {
            // The row does not know its own index and sends -1. The message lives on the stack, so
            // a handler must not keep its address.
            TGuiListRowMessage row(this, GetParentList(), -1, static_cast<int>(found - cells.begin()), true,
                                   !mouse->LeftButtonUp());
            mParent->EventHandler(&row);
        }
    } else if (mouse && (mouse->LeftButtonClick() || mouse->LeftButtonDown())) {
        TListBox* list = GetParentList();
        // In nested lists the outermost one decides whether keys are wanted, though the request
        // names this row.
        TListBox* top = list ? list->GetTopList() : nullptr;
        if (top && top->WantsFocus() && top->GetAcceptKeys()) mouse->mKeyFocusRequest = this;
    }
    return TGuiElement::EventHandler(message);
}
