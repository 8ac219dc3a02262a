/*
 * Carries list events up through EventHandler calls. Receivers compare GetMessageID with a class's
 * Type and then cast statically, so a Type value must not be shared with another message class
 * that reaches the same handler. The list pointers are borrowed, and rows and columns are plain
 * indexes.
 */
#pragma once
// The list box family's own messages: a row clicked or moved to (type 1), a
// cell edit ended (type 2) and a click in a nested list travelling up as a
// list tree message (type 3).
#include <utility>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnGUI/Framework/GuiMessage.h"

class TControl;
class TListBox;

class TGuiListRowMessage : public TGuiPropagatingMessage {
public:
    static constexpr GuiMessageID Type = 1;
    TGuiListRowMessage(TGuiElement* source, TListBox* list, int row, int column, bool cellClicked, bool doubleClick)
        : TGuiPropagatingMessage(Type, source), mList(list), mRow(row), mColumn(column), mCellClicked(cellClicked),
          mDoubleClick(doubleClick) {}

    TListBox* GetList() const { return mList; }
    int GetRow() const { return mRow; }
    // The row can be filled in later because TListEntry sends its clicks with -1.
    void SetRow(int row) { mRow = row; }
    int GetColumn() const { return mColumn; }
    bool IsCellClicked() const { return mCellClicked; }
    bool IsDoubleClick() const { return mDoubleClick; }

private:
    TListBox* mList;
    int mRow;
    int mColumn;
    bool mCellClicked;
    bool mDoubleClick;
};

class TGuiListEditMessage : public TGuiPropagatingMessage {
public:
    typedef TString TText;
    static constexpr GuiMessageID Type = 2;
    TGuiListEditMessage(TGuiElement* source, TListBox* list, int row, int column, const TText& oldText,
                        const TText& newText)
        : TGuiPropagatingMessage(Type, source), mList(list), mRow(row), mColumn(column), mOldText(oldText),
          mNewText(newText) {}

    TListBox* GetList() const { return mList; }
    int GetRow() const { return mRow; }
    int GetColumn() const { return mColumn; }
    const TText& GetOldText() const { return mOldText; }
    const TText& GetNewText() const { return mNewText; }

private:
    TListBox* mList;
    int mRow;
    int mColumn;
    // Both texts are held by value, so they stay valid when the cell's caption changes while the
    // message is being handled.
    TText mOldText;
    TText mNewText;
};

// Levels innermost first: each the list box and the row clicked in it.
class TGuiListTreeMessage : public TGuiMessage {
public:
    typedef std::pair<TListBox*, int> TLevel;
    static constexpr GuiMessageID Type = 3;
    // Starts with no source, no levels and column -1; GetTopList gives null until a level is
    // added.
    TGuiListTreeMessage() : TGuiMessage(Type, nullptr) {}
    TGuiListTreeMessage(TListBox* list, TControl* source, int row, int column);

    // Call this from the inner list outwards. After (inner, 2) and (outer, 5), level 0 is the
    // inner list and GetTopList returns the outer one.
    void AddLevel(TListBox* list, int row) { mLevels.push_back(TLevel(list, row)); }
    TListBox* GetTopList() const { return mLevels.empty() ? nullptr : mLevels.back().first; }
    int GetSize() const { return static_cast<int>(mLevels.size()); }
    // The index must lie between 0 and GetSize() - 1; it is not checked here.
    const TLevel& GetLevel(int index) const { return mLevels[static_cast<size_t>(index)]; }
    TControl* GetRow() const;
    int GetColumnNum() const { return mColumn; }

private:
    TLibVector<TLevel> mLevels;
    int mColumn = -1;
};
