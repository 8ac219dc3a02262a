#pragma once
// TMenuPanel: the pop-up panel a menu bar entry opens (or a panel on its
// own): a column of TMenuPanelItem rows over a bordered background. Rows
// are highlighted under the pointer; a row runs a command when clicked, and
// a holdable row runs one command once the button has been held on it for
// 750 ms and another when it is released. Rows that do not fit grow the
// panel up to a maximum, then scroll with two arrow buttons.
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Static.h"

class TCommand;
class TFont;
class TTexture;

class TMenuPanelItem : public TControl {
public:
    TMenuPanelItem();
    TMenuPanelItem(const TMenuPanelItem&) = delete;
    TMenuPanelItem& operator=(const TMenuPanelItem&) = delete;
    ~TMenuPanelItem() override;

    TElementType GetElementType() override { return eMenuPanelItem; }
    bool EventHandler(TGuiMessage* message) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    virtual bool IsClickable() { return true; }
    virtual bool IsHoldable() { return false; }

    // A size x of 0: the text's width and two spaces, 1.3 font heights.
    void AddString(const TText& text, TFont* font, const TColour& colour, TVector2 size);
    void AddIcon(const TText& image, const TVector2& corner);
    // Places a child made already to the right of what the row holds.
    void AddControlToItem(TControl* control);
    void Clear();

    void SetClickCommand(TCommand* command) { mClick = command; }
    void SetStartHoldCommand(TCommand* command) { mStartHold = command; }
    void SetEndHoldCommand(TCommand* command) { mEndHold = command; }
    TCommand* GetClickCommand() const { return mClick; }
    TCommand* GetStartHoldCommand() const { return mStartHold; }
    TCommand* GetEndHoldCommand() const { return mEndHold; }

private:
    TCommand* mClick = nullptr;
    TCommand* mStartHold = nullptr;
    TCommand* mEndHold = nullptr;
};

class TMenuPanel : public TControl {
public:
    static constexpr int kHoldMillis = 750;

    TMenuPanel() = default;
    TMenuPanel(const TMenuPanel&) = delete;
    TMenuPanel& operator=(const TMenuPanel&) = delete;
    ~TMenuPanel() override;

    TElementType GetElementType() override { return eMenuPanel; }
    TCSType GetSettingsType() override { return eCSMenuPanel; }
    void VirtualMouseDown(int button) override;
    void VirtualMouseUp(int button) override;
    bool EventHandler(TGuiMessage* message) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;
    using TControl::SetSize;
    void SetSize(const TVector2& size) override;

    // Operations of the panel, in the order programs extend them.
    virtual void AboutToBeDisplayed() {}
    virtual bool DeleteWhenMenuBarDeleted() { return true; }
    virtual TMenuPanelItem* AddItem(const TText& icon, const TText& text);
    virtual TMenuPanelItem* AddItem(const TText& text);
    virtual TMenuPanelItem* AddItem(TMenuPanelItem* row);
    virtual TMenuPanelItem* AddIconOnlyItem(const TText& icon);
    virtual void RemoveItem(TMenuPanelItem* row, bool deleteIt);

    void SetFont(const TText& name);
    void SetFont(TFont* font);
    TFont* GetFont() const { return mFont; }
    void SetTextColour(const TColour& colour) { mTextColour = colour; }
    const TColour& GetTextColour() const { return mTextColour; }
    const TRectangle& GetPanelRect() const { return mPanelRect; }
    void SetPanelRect(const TRectangle& rect) { mPanelRect = rect; }
    void SetItemSeparation(float separation) { mItemSeparation = separation; }
    void SetCloseMenuOnItemClick(bool on) { mCloseOnClick = on; }
    int GetNumItems() const { return static_cast<int>(mRows.size()); }
    TMenuPanelItem* GetItem(int index) const { return mRows[static_cast<size_t>(index)]; }
    bool IsScrolling() const { return mScrolling; }
    float GetContentHeight() const { return mContentHeight; }
    TControl& GetRowContainer() { return mContainer; }
    TIcon& GetSelectionIcon() { return mSelection; }
    TButton& GetScrollUpButton() { return mScrollUp; }
    TButton& GetScrollDownButton() { return mScrollDown; }
    void ScrollUp();
    void ScrollDown();

private:
    void ActivateScrolling();
    void DeactivateScrolling();
    void ShowVisibleRows();
    void ResizePanel(float height);
    float ViewHeight() { return mContainer.GetClipRegion()->GetSize().y; }
    void SetOffset(float offset);
    // The pressed row is under the pointer, or holds what is.
    bool PointerOverPressedRow();
    void PlaceSelection(TMenuPanelItem* row, TTexture* texture);
    void Highlight(TMenuPanelItem* row);
    TMenuPanelItem* MakeRow();

    TRectangle mPanelRect{0.0f, 0.0f, 0.0f, 0.0f};
    TStatic* mTitle = nullptr;
    TFont* mFont = nullptr;
    TColour mTextColour{1.0f, 1.0f, 1.0f};
    TTexture* mSelectionTexture = nullptr;
    TTexture* mClickedTexture = nullptr;
    float mContentHeight = 0.0f;
    bool mScrolling = false;
    bool mScrollSingleItems = false;
    float mScrollProportion = 0.5f;
    float mItemSeparation = 0.0f;
    bool mNoSelectionIcon = false;
    bool mArrowPositioning = false;
    bool mCloseOnClick = false;
    bool mExtraHeightAllowed = false;
    float mMaxRectHeight = 0.0f;
    bool mPressing = false;
    bool mHoldFired = false;
    TMenuPanelItem* mPressedRow = nullptr;
    TTime mPressStart = TTime::Zero;
    TTime mHoldTime = TTime::MakeMilliSecondsFromInt(kHoldMillis);
    TBorder mBackground;
    TIcon mSelection;
    TControl mContainer;
    TButton mScrollUp;
    TButton mScrollDown;
    TLibVector<TMenuPanelItem*> mRows;
};
