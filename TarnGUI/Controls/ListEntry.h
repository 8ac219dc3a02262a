#pragma once
// TListEntry: one row of a list box, its cells (static texts or icons) side
// by side at the list's column starts. The same class is the header row. A
// click on a cell becomes the list's row message with the cell's column.
#include "TarnBase/Maths/Colour.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

class TFont;
class TListBox;

// One cell for SetEntries: 0 a text cell, 1 an icon cell (the four vectors
// of TIcon::Create).
struct TAddRowData {
    int mType = 0;
    TControl::TText mText;
    TControl::TText mIconName;
    TVector2 mVectors[4] = {TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1)};
};

class TListEntry : public TControl {
public:
    TListEntry() = default;
    // A copy has cells of its own, copies of the source's, and a reference
    // of its own on the shared font; the read-only flags, the header flag,
    // the row height and the user data are copied, and so are the parent and
    // controller links.
    TListEntry(const TListEntry& other);
    TListEntry& operator=(const TListEntry& other);
    ~TListEntry() override;

    TElementType GetElementType() override { return eListEntry; }
    bool EventHandler(TGuiMessage* message) override;
    // (the parent's width, the row height or the font height while it is 0)
    TVector2 GetSize() override;

    void SetHeader(bool header) { mHeader = header; }
    bool IsHeader() const { return mHeader; }
    void SetUserData(void* data) { mUserData = data; }
    void* GetUserData() const { return mUserData; }
    void SetReadOnly(int column, bool readOnly);
    bool IsReadOnly(int column) const;
    // The row's cells only: the list's in-place edit box, a child of the row
    // while the edit is open, is not a cell.
    TControl* GetEntry(int column) const;
    int GetNumEntries() const;
    // The caption of a text cell; empty for any other cell.
    const TText& GetString(int column) const;

    void SetFont(TFont* font);
    TFont* GetFont() const { return mFont; }
    void SetColour(const TColour& colour);
    void SetEntries(int count, const TText* texts);
    void SetEntries(TLibVector<TAddRowData>& cells);
    void UpdateDisplay();
    void AddBufferSpace(float extra);
    int GetRowHeight() const { return mRowHeight; }

private:
    TListBox* GetParentList() const;
    TVector2 GetXExtents(int column) const;
    TChildren GetCells() const;
    void PlaceCell(TControl* cell, int column);
    float ColumnWidth(int column) const;
    void CreateEntries(int count);
    void DeleteEntries();
    // Replaces the source's cells in the children with copies of them.
    void CopyCells(const TListEntry& other);
    void UpdateClipRegion();

    TLibVector<bool> mReadOnly;
    TFont* mFont = nullptr;
    bool mHeader = false;
    int mRowHeight = 0;
    void* mUserData = nullptr;
};
