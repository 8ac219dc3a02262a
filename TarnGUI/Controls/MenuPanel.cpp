/*
 * Lays rows of texts and icons out in a column, tracks the pointer over them and runs their
 * commands. Settings supply the look and the first rows; each row is appended at the running
 * content height, and a column that outgrows the view first enlarges the panel, if allowed, then
 * turns scrolling on. Rows re-send mouse messages in their own name, so the panel's handler can
 * tell which row was meant. A click only notes the pressed row; the virtual mouse calls then time
 * the hold, run the commands and place the selection image. The panel owns its rows, and a command
 * may destroy either of them.
 */
#include "TarnGUI/Controls/MenuPanel.h"

#include <algorithm>

#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnGUI/Controls/HeldResource.h"
#include "TarnGUI/Controls/MenuBar.h"
#include "TarnGUI/Controls/ResourceFetch.h"
#include "TarnGUI/Framework/Settings/ButtonSettings.h"
#include "TarnGUI/Framework/ControlWatcher.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/MenuSettings.h"
#include "TarnGUI/Framework/MouseState.h"

namespace {

// A row need not have a command; a null one is simply not run.
void Run(TCommand* command) {
    if (command) command->Execute();
}

// The font measures wide text, so the string is converted first; the converted copy is a named
// local because its data must live through the call. Without a font the width is 0.
float TextWidth(TFont* font, const TControl::TText& text) {
    if (!font) return 0.0f;
    const TUnicodeString wide(text);
    return static_cast<float>(font->TextWidth(wide.GetData()));
}

} // namespace

// --- TMenuPanelItem ---

TMenuPanelItem::TMenuPanelItem() { mClipRegion.mRect = TRectangle::Null; }

TMenuPanelItem::~TMenuPanelItem() { Clear(); }

// A row can be filled before it gets its final parent, so the children are initialised again with
// the row's current controller. They are in mChildren already, hence the false.
void TMenuPanelItem::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    for (TControl* child : mChildren) child->Initialize(this, controller, child->GetControlName(), false);
}

void TMenuPanelItem::AddString(const TText& text, TFont* font, const TColour& colour, TVector2 size) {
    // Only x is tested, so a y passed along with an x of 0 is replaced too. With a text 50 wide, a
    // space 5 wide and a font 20 high, the label becomes 60 by 26. Without a font the size stays
    // as passed.
    if (size.x == 0.0f && font)
        size = TVector2(TextWidth(font, text) + 2.0f * static_cast<float>(font->GetLetterWidth(u' ')),
                        static_cast<float>(font->GetFontHeight()) * 1.3f);
    auto* label = new TStatic;
    label->Initialize(this, mParentGC, "newstatic", true);
    label->Create(text, font, HJ_Centre, colour, size);
    AddControlToItem(label);
}

void TMenuPanelItem::AddIcon(const TText& image, const TVector2& corner) {
    auto* icon = new TIcon;
    icon->Initialize(this, mParentGC, "newicon", true);
    icon->Create(image, TVector2(0, 0), corner, TVector2(0, 0), TVector2(1, 1));
    AddControlToItem(icon);
}

// Expects a control that has the row as its parent already; this only places it and widens the
// row. In a row of 32 by 32, a text of 60 by 20 goes to x 32, y 6, and the row becomes 92 by 32.
// Children placed earlier keep their y even if a taller one follows.
void TMenuPanelItem::AddControlToItem(TControl* control) {
    const TVector2 size = mClipRegion.GetSize();
    const TVector2 its = control->GetSize();
    const float height = std::max(size.y, its.y);
    control->SetControlTrans(TVector2(size.x, (height - its.y) * 0.5f), TVector2(1.0f, 1.0f), true);
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), TVector2(size.x + its.x, height));
}

// The row owns its children and deletes them here. The loop runs over a copy and mChildren is
// emptied first, so the row's list holds no pointer to a deleted child.
void TMenuPanelItem::Clear() {
    TChildren children = mChildren;
    mChildren.clear();
    for (TControl* child : children) {
        if (mParentGC) mParentGC->ClearControlDependencies(child);
        delete child;
    }
    // The region's size is where AddControlToItem puts the next control, so a cleared row has to
    // start from an empty one.
    mClipRegion.mRect = TRectangle::Null;
}

// Clicks, enters and leaves on its texts and icons are the row's own.
bool TMenuPanelItem::EventHandler(TGuiMessage* message) {
    // A fresh message with the row as sender replaces the one from the text or icon, since
    // TMenuPanel::EventHandler acts on senders that are rows. It lives on the stack, for the
    // length of the call.
    switch (message->GetMessageID()) {
    case TGuiMouseClickMessage::Type: {
        TGuiMouseClickMessage click(this, static_cast<TGuiMouseClickMessage*>(message)->GetMouseCoord());
        return mParent ? mParent->EventHandler(&click) : true;
    }
    case TGuiMouseEnterMessage::Type: {
        TGuiMouseEnterMessage enter(this);
        return mParent ? mParent->EventHandler(&enter) : true;
    }
    case TGuiMouseLeaveMessage::Type: {
        TGuiMouseLeaveMessage leave(this);
        return mParent ? mParent->EventHandler(&leave) : true;
    }
    default: return TGuiElement::EventHandler(message);
    }
}

// --- TMenuPanel: set-up ---

TMenuPanel::~TMenuPanel() {
    // The container is a member and outlives this body, so each row is taken out of it before
    // being deleted.
    for (TMenuPanelItem* row : mRows) {
        mContainer.RemoveControl(row);
        if (mParentGC) mParentGC->ClearControlDependencies(row);
        delete row;
    }
    mRows.clear();
    if (mTitle) {
        RemoveControl(mTitle);
        delete mTitle;
    }
    HoldResource<TFont>(mFont, nullptr);
    if (mSelectionTexture) mSelectionTexture->ReleaseRef();
    if (mClickedTexture) mClickedTexture->ReleaseRef();
}

void TMenuPanel::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mBackground.Initialize(this, controller, "MenuPaneBackground", true);
    mContainer.Initialize(this, controller, "ScrollableChildren", true);
    mScrollUp.Initialize(this, controller, "ScrollUpArrow", true);
    mScrollDown.Initialize(this, controller, "ScrollDownArrow", true);
    // The selection image is a child of the container, not of the panel, so it shares the rows'
    // coordinates and can be placed with a row's own position.
    mSelection.Initialize(&mContainer, controller, "SelectionIcon", true);
}

// mFont is changed through the holding helpers, here, by name and in the destructor; a plain
// assignment would bypass them.
void TMenuPanel::SetFont(TFont* font) { HoldResource(mFont, font); }
void TMenuPanel::SetFont(const TText& name) { HoldFontNamed(mFont, name.GetData()); }

// Uses mPanelRect, so that must be set beforehand. The size given is that of the whole panel with
// its background; the container gets the inner rectangle. A rectangle from (10, 20) to (110, 220)
// puts the container at (10, 20) with a size of 100 by 200.
void TMenuPanel::SetSize(const TVector2& size) {
    mBackground.SetControlTrans(TVector2(0.0f, 0.0f), TVector2(1.0f, 1.0f), true);
    mBackground.SetSize(size);
    mClipRegion.SetCorners(TVector2(0.0f, 0.0f), size);
    mContainer.SetControlTrans(TVector2(mPanelRect.XMin, mPanelRect.YMin), true);
    mContainer.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), mPanelRect.GetSize());
    UpdateControlTrans(true);
}

void TMenuPanel::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* panel = dynamic_cast<TCSMenuPanel*>(settings);
    // Settings of another type still reach the base class above but change nothing of the panel's
    // own.
    if (!panel) return;
    mPanelRect.XMin = panel->mPanelRectInImage[0];
    mPanelRect.YMin = panel->mPanelRectInImage[1];
    mPanelRect.XMax = panel->mPanelRectInImage[2];
    mPanelRect.YMax = panel->mPanelRectInImage[3];
    mItemSeparation = panel->mItemSeparation;
    mNoSelectionIcon = panel->mNoSelectionIcon;
    mArrowPositioning = panel->mArrowPositioning;
    mCloseOnClick = panel->mCloseMenuOnItemClick;
    mExtraHeightAllowed = panel->mExtraPanelHeightAllowed;
    // The limit up to which AddItem may grow the view: a rectangle 200 high with 60 extra allows
    // 260.
    mMaxRectHeight = mPanelRect.GetSize().y + panel->mExtraPanelHeight;
    if (TControlSettings* block = settings->GetChild(TResource::StrToID("MenuPaneBackground")))
        mBackground.ApplySettings(block);
    else
        mBackground.UseDefaultSettings();
    // Font and colour have to be in place before the title and the rows are made further down,
    // because AddString measures and draws with them.
    SetFont(panel->mFontName);
    mTextColour = panel->mTextColour;
    SetSize(panel->mSize);
    // References from an earlier call are released before the new textures are fetched, and the
    // pointers cleared so that none is released twice.
    for (TTexture** texture : {&mSelectionTexture, &mClickedTexture}) {
        if (*texture) (*texture)->ReleaseRef();
        *texture = nullptr;
    }
    mSelectionTexture = FetchResource<TTexture>(panel->mSelectionImage);
    mClickedTexture = FetchResource<TTexture>(panel->mClickedImage);
    mSelection.Create(mSelectionTexture, TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1));
    mSelection.SetHidden(true);
    // The four scroll images come in pairs of normal and pressed: 0 and 1 for the up arrow, 2 and
    // 3 for the down arrow. Both arrows stay hidden until ActivateScrolling.
    for (int b = 0; b < 2; ++b) {
        TCSButton button;
        button.SetupDefaults(eCSMenuPanel);
        const TText& normal = panel->mScrollImages[2 * b];
        const TText& pressed = panel->mScrollImages[2 * b + 1];
        button.mNormalImage = button.mNormalFocusImage = normal;
        button.mPressedImage = button.mPressedFocusImage = pressed;
        button.mSize = TVector2(32.0f, 32.0f);
        const TRectangle inner(0.02f, 0.98f, 0.02f, 0.98f);
        button.mNormalRect = button.mPressedRect = button.mNormalFocusRect = button.mPressedFocusRect = inner;
        button.mBorderWidth = 0.0f;
        TButton& arrow = b == 0 ? mScrollUp : mScrollDown;
        arrow.ApplySettings(&button);
        arrow.SetHidden(true);
    }
    mScrollSingleItems = panel->mScrollSingleItems;
    mScrollProportion = panel->mScrollProportionOfPage;
    if (!panel->mTitle.IsEmpty()) {
        // The title is made once and reused if settings with a title are applied again.
        if (!mTitle) {
            mTitle = new TStatic;
            mTitle->Initialize(this, mParentGC, "PanelTitle", true);
        }
        const float fontHeight = mFont ? static_cast<float>(mFont->GetFontHeight()) : 0.0f;
        mTitle->Create(panel->mTitle, mFont, HJ_Centre, mTextColour, TVector2(mPanelRect.GetSize().x, fontHeight));
        // The title sits above the rows: with a font 20 high and the rectangle starting at y 50 it
        // goes to y 20 and ends at 40, which leaves a gap of 10.
        mTitle->SetControlTrans(TVector2(mPanelRect.XMin, mPanelRect.YMin - 1.5f * fontHeight), true);
        mTitle->SetHidden(false);
    }
    for (const TCSMenuPanelEntry& entry : panel->mEntries) {
        if (!entry.mText.IsEmpty() && !entry.mIconName.IsEmpty())
            AddItem(entry.mIconName, entry.mText);
        else if (!entry.mText.IsEmpty())
            AddItem(entry.mText);
        else
            AddIconOnlyItem(entry.mIconName);
    }
}

// --- Rows ---

TMenuPanelItem* TMenuPanel::MakeRow() {
    auto* row = new TMenuPanelItem;
    // The controller is needed now, as AddIcon and AddString hand it on to the children they make.
    // The row is not added to the container yet; AddItem does that once it is filled.
    row->Initialize(&mContainer, mParentGC, TText(), false);
    return row;
}

TMenuPanelItem* TMenuPanel::AddItem(const TText& icon, const TText& text) {
    TMenuPanelItem* row = MakeRow();
    // The icon goes first because each control is placed to the right of those before it.
    row->AddIcon(icon, TVector2(0, 0));
    row->AddString(text, mFont, mTextColour, TVector2(0, 0));
    return AddItem(row);
}

TMenuPanelItem* TMenuPanel::AddItem(const TText& text) {
    TMenuPanelItem* row = MakeRow();
    row->AddString(text, mFont, mTextColour, TVector2(0, 0));
    return AddItem(row);
}

TMenuPanelItem* TMenuPanel::AddIconOnlyItem(const TText& icon) {
    TMenuPanelItem* row = MakeRow();
    row->AddIcon(icon, TVector2(0, 0));
    return AddItem(row);
}

// The other overloads end here. The panel takes ownership of the row and deletes it in its
// destructor; a null row is ignored and null returned.
TMenuPanelItem* TMenuPanel::AddItem(TMenuPanelItem* row) {
    if (!row) return nullptr;
    // The separation goes between rows, not before the first. Three rows 30 high with a separation
    // of 5 land at 0, 35 and 70 and give a content height of 100.
    if (!mRows.empty()) mContentHeight += mItemSeparation;
    mRows.push_back(row);
    row->Initialize(&mContainer, mParentGC, TText(), true);
    row->SetControlTrans(TVector2(0.0f, mContentHeight), TVector2(1.0f, 1.0f), true);
    row->SetHidden(false);
    row->ShowIfNecessary();
    mContentHeight += row->GetSize().y;
    if (mContentHeight <= ViewHeight()) return row;
    // Growing comes before scrolling. With a view of 80 and a limit of 120, a content of 100 just
    // resizes the view to 100; with a limit of 90 the view grows to 90 and scrolling starts.
    if (mExtraHeightAllowed && ViewHeight() < mMaxRectHeight) {
        if (mContentHeight <= mMaxRectHeight) {
            ResizePanel(mContentHeight);
            return row;
        }
        ResizePanel(mMaxRectHeight);
    }
    ActivateScrolling();
    return row;
}

// A row that is not in the panel is ignored. With deleteIt false the row is only detached, and the
// caller has to delete it.
void TMenuPanel::RemoveItem(TMenuPanelItem* row, bool deleteIt) {
    auto found = std::find(mRows.begin(), mRows.end(), row);
    if (found == mRows.end()) return;
    mRows.erase(found);
    mContainer.RemoveControl(row);
    // A command may remove the row being pressed; the virtual mouse calls test mPressedRow for
    // null and so do not touch it afterwards.
    if (mPressedRow == row) mPressedRow = nullptr;
    if (deleteIt) {
        if (mParentGC) mParentGC->ClearControlDependencies(row);
        delete row;
    }
    float y = 0.0f;
    for (size_t i = 0; i < mRows.size(); ++i) {
        if (i) y += mItemSeparation;
        mRows[i]->SetControlTrans(TVector2(0.0f, y), *mRows[i]->GetControlScale(), true);
        y += mRows[i]->GetSize().y;
    }
    mContentHeight = y;
    // Compares with mPanelRect and not with the view, because the view may have been cut to make
    // room for the arrows.
    if (mPanelRect.GetSize().y > mContentHeight) DeactivateScrolling();
}

void TMenuPanel::ResizePanel(float height) {
    // The difference is taken before any region changes, since ViewHeight reads one of them. The
    // panel, background, container and mPanelRect then all grow by the same amount, which keeps
    // the margins around the rows.
    const float d = height - ViewHeight();
    TRectangle& panel = mClipRegion.mRect;
    panel.YMax += d;
    mBackground.SetSize(TVector2(mBackground.GetSize().x, mBackground.GetSize().y + d));
    mContainer.GetClipRegion()->mRect.YMax += d;
    mPanelRect.YMax += d;
    UpdateControlTrans(true);
}

// --- Scrolling ---

void TMenuPanel::SetOffset(float offset) {
    TVector2 at(0.0f, offset);
    mContainer.SetScrollOffset(at);
    ShowVisibleRows();
}

// A row is shown only if it fits into the view completely. With an offset of 30 and a view of 100,
// a row from 90 to 120 shows, while one from 110 to 140 is hidden.
void TMenuPanel::ShowVisibleRows() {
    const float offset = mContainer.GetScrollOffset()->y;
    const float view = ViewHeight();
    for (TMenuPanelItem* row : mRows) {
        const float y = row->GetControlTrans().y;
        row->SetHidden(!(offset <= y && y + row->GetSize().y <= offset + view));
    }
}

void TMenuPanel::ActivateScrolling() {
    // The changes below are relative to the current sizes, so running them twice would grow the
    // panel or cut the view a second time.
    if (mScrolling) return;
    mScrolling = true;
    if (mArrowPositioning) {
        // Here the view keeps its height and the panel grows by 25 for arrows at fixed places;
        // DeactivateScrolling takes off the same 25, so the two must agree.
        mClipRegion.mRect.YMax += 25.0f;
        mScrollUp.SetControlTrans(TVector2(75.0f, 365.0f), true);
        mScrollDown.SetControlTrans(TVector2(125.0f, 365.0f), true);
    } else {
        // The arrows take their room from the view. With a view of 200 and arrows 32 high it is
        // cut to 163, and the arrows go 5 below it. mPanelRect keeps the full height, from which
        // DeactivateScrolling restores the view.
        const float cut = ViewHeight() - (mScrollUp.GetSize().y + 5.0f);
        TRectangle& clip = mContainer.GetClipRegion()->mRect;
        clip.YMax = clip.YMin + cut;
        const float width = clip.XMax - clip.XMin;
        // Equal gaps left, between and right of the arrows: a width of 124 and two arrows 32 wide
        // give gaps of 20, so the arrows start at 20 and 72.
        const float gap = (width - mScrollUp.GetSize().x - mScrollDown.GetSize().x) / 3.0f;
        const float y = mPanelRect.YMin + cut + 5.0f;
        mScrollUp.SetControlTrans(TVector2(mPanelRect.XMin + gap, y), true);
        mScrollDown.SetControlTrans(TVector2(mPanelRect.XMin + 2.0f * gap + mScrollUp.GetSize().x, y), true);
    }
    mScrollUp.SetHidden(true);
    mScrollDown.SetHidden(false);
    // Comes last because it decides which rows show from the view height set above.
    SetOffset(0.0f);
}

void TMenuPanel::DeactivateScrolling() {
    if (!mScrolling) return;
    mScrolling = false;
    if (mArrowPositioning)
        mClipRegion.mRect.YMax -= 25.0f;
    else
        mContainer.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), mPanelRect.GetSize());
    mScrollUp.SetHidden(true);
    mScrollDown.SetHidden(true);
    SetOffset(0.0f);
}

void TMenuPanel::ScrollUp() {
    const float view = ViewHeight();
    float offset = mContainer.GetScrollOffset()->y;
    if (mScrollSingleItems) {
        float above = 0.0f;
        for (TMenuPanelItem* row : mRows)
            if (row->GetControlTrans().y + row->GetSize().y < offset) above = row->GetControlTrans().y;
        offset = above;
    } else {
        // Goes back by a share of the view, then aligns to the first row that ends below that
        // point. With a view of 100, a proportion of 0.5 and touching rows 30 high, an offset of
        // 120 becomes 70 and then 60.
        offset -= view * mScrollProportion;
        if (offset < 0.0f) {
            offset = 0.0f;
        } else {
            for (TMenuPanelItem* row : mRows)
                if (row->GetControlTrans().y + row->GetSize().y > offset) {
                    offset = row->GetControlTrans().y;
                    break;
                }
        }
    }
    if (offset <= 0.0f) mScrollUp.SetHidden(true);
    if (offset + view < mContentHeight) mScrollDown.SetHidden(false);
    SetOffset(offset);
}

void TMenuPanel::ScrollDown() {
    const float view = ViewHeight();
    float offset = mContainer.GetScrollOffset()->y;
    if (mScrollSingleItems) {
        // The first row that ends below the offset is the top one in view, and the next row
        // becomes the new top. Rows 30 high with a separation of 5 take an offset of 35 to 70. At
        // the last row the offset stays.
        for (size_t i = 0; i < mRows.size(); ++i)
            if (mRows[i]->GetControlTrans().y + mRows[i]->GetSize().y > offset) {
                if (i + 1 < mRows.size()) offset = mRows[i + 1]->GetControlTrans().y;
                break;
            }
    } else {
        offset += view * mScrollProportion;
        // The last page is not aligned to a row, so that the content ends exactly at the bottom of
        // the view: a content of 300 in a view of 100 stops at 200. A row cut by the top edge is
        // then hidden by ShowVisibleRows.
        if (offset > mContentHeight - view) {
            offset = mContentHeight - view;
        } else {
            for (TMenuPanelItem* row : mRows)
                if (row->GetControlTrans().y + row->GetSize().y > offset) {
                    offset = row->GetControlTrans().y;
                    break;
                }
        }
    }
    if (offset > 0.0f) mScrollUp.SetHidden(false);
    if (offset + view >= mContentHeight) mScrollDown.SetHidden(true);
    SetOffset(offset);
}

// --- Mouse ---

void TMenuPanel::PlaceSelection(TMenuPanelItem* row, TTexture* texture) {
    mSelection.Create(texture, TVector2(0, 0), TVector2(mContainer.GetClipRegion()->GetSize().x, row->GetSize().y),
                      TVector2(0, 0), TVector2(1, 1));
    mSelection.SetControlTrans(row->GetControlTrans2D(), TVector2(1.0f, 1.0f), true);
}

void TMenuPanel::Highlight(TMenuPanelItem* row) {
    mSelection.GetClipRegion()->SetCorners(TVector2(0, 0),
                                           TVector2(mContainer.GetClipRegion()->GetSize().x, row->GetSize().y));
    mSelection.SetControlTrans(row->GetControlTrans2D(), *mSelection.GetControlScale(), true);
    mSelection.SetHidden(false);
}

bool TMenuPanel::EventHandler(TGuiMessage* message) {
    const uint32_t type = message->GetMessageID();
    if (type == TGuiButtonClickMessage::Type) {
        if (message->IsFrom(&mScrollUp)) {
            ScrollUp();
            return false;
        }
        if (message->IsFrom(&mScrollDown)) {
            ScrollDown();
            return false;
        }
        return TGuiElement::EventHandler(message);
    }
    // A sender that is no row, or none at all, gives null here and falls through to the base
    // handler.
    auto* from = dynamic_cast<TMenuPanelItem*>(static_cast<TGuiElement*>(message->GetFrom()));
    const bool fromRow = from && from->GetElementType() == eMenuPanelItem;
    if (!fromRow) return TGuiElement::EventHandler(message);
    TMouseState* mouse = GetMouseState();
    const bool active = from->IsClickable() || from->IsHoldable();
    switch (type) {
    case TGuiMouseClickMessage::Type:
        // Starts no command yet: it makes the panel the virtual mouse's control for the left
        // button and notes the row. VirtualMouseDown begins the press itself.
        if (!mPressing && mouse && mouse->LeftButtonClick() && active) {
            mouse->mVirtualMouseControl = this;
            mouse->mVirtualMouseButton = 0;
            mPressedRow = from;
        }
        return false;
    case TGuiMouseEnterMessage::Type:
        // During a press the selection image belongs to the pressed row, so entering or leaving
        // rows must not move or hide it.
        if (!mNoSelectionIcon && !mPressing && active) Highlight(from);
        return false;
    case TGuiMouseLeaveMessage::Type:
        if (!mPressing) mSelection.SetHidden(true);
        return false;
    default: return TGuiElement::EventHandler(message);
    }
}

bool TMenuPanel::PointerOverPressedRow() {
    TMouseState* mouse = GetMouseState();
    // Without a mouse state, a controller or a pressed row the answer is false, so a release then
    // counts as off the row and runs no click command.
    if (!mouse || !mParentGC || !mPressedRow) return false;
    TVector2 position = mouse->GetPosition();
    TControl* under = mParentGC->GetPointOver(position);
    return under && mPressedRow->Contains(under);
}

namespace {

// Notes whether the panel or its pressed row is destroyed while a row's
// command runs: a command may remove its own row, or close and delete the
// panel.
class TCommandWatch : public TControlWatcher {
public:
    // Watches for as long as the object lives. Without a controller nothing is watched and both
    // flags stay false.
    TCommandWatch(TGuiController* controller, TControl* panel, TControl* row)
        : mController(controller), mPanel(panel), mRow(row) {
        if (mController) mController->AddControlWatcher(this);
    }
    ~TCommandWatch() {
        if (mController) mController->RemoveControlWatcher(this);
    }
    // The controller is given this object's address, so a copy would not be the registered
    // watcher.
    TCommandWatch(const TCommandWatch&) = delete;
    TCommandWatch& operator=(const TCommandWatch&) = delete;
    void ControlDestroyed(TControl* control) override {
        // The pointers are only compared, never followed, so it does not matter how much of the
        // control is already destroyed.
        if (control == mPanel) mPanelGone = true;
        if (control == mRow) mRowGone = true;
    }
    bool mPanelGone = false;
    bool mRowGone = false;

private:
    TGuiController* mController;
    TControl* mPanel;
    TControl* mRow;
};

// Runs the row's command; false when the panel is gone after it. A row
// destroyed by it is set to null.
bool RunWatched(TGuiController* controller, TControl* panel, TCommand* command, TMenuPanelItem*& row) {
    TCommandWatch watch(controller, panel, row);
    Run(command);
    // Must be tested before row is written: row may refer to mPressedRow, which is gone together
    // with the panel.
    if (watch.mPanelGone) return false;
    if (watch.mRowGone) row = nullptr;
    return true;
}

} // namespace

void TMenuPanel::VirtualMouseDown(int) {
    if (!mPressedRow) return;
    // The first call of a press starts the clock and shows the clicked image; later calls only
    // check the hold and the pointer.
    if (!mPressing) {
        mPressing = true;
        mHoldFired = false;
        mPressStart = GetGlobalTime().GetTime();
        PlaceSelection(mPressedRow, mClickedTexture);
        mSelection.SetHidden(false);
    }
    if (!mHoldFired && mPressedRow->IsHoldable() && GetGlobalTime().GetTime() - mPressStart > mHoldTime) {
        // Set before the command runs, so the start command fires once per press and no member is
        // written after a command that may delete the panel. The hold must exceed the limit: at
        // exactly 750 ms it does not fire yet.
        mHoldFired = true;
        TCommand* command = mPressedRow->GetStartHoldCommand();
        if (!RunWatched(mParentGC, this, command, mPressedRow)) return;
        if (!mPressedRow) {
            mSelection.SetHidden(true);
            return;
        }
    }
    mSelection.SetHidden(!PointerOverPressedRow());
}

void TMenuPanel::VirtualMouseUp(int) {
    if (!mPressing) return;
    TMenuPanelItem* row = mPressedRow;
    // Taken before any command runs, because a command may change what lies under the pointer.
    const bool over = PointerOverPressedRow();
    // Once a hold has started, its end command runs wherever the pointer is released. Otherwise
    // the release counts as a click, also on a holdable row let go early, but only while over the
    // row. If the panel is gone, return without touching a member.
    if (row && mHoldFired) {
        if (!RunWatched(mParentGC, this, row->GetEndHoldCommand(), row)) return;
    } else if (row && row->IsClickable() && over) {
        if (!RunWatched(mParentGC, this, row->GetClickCommand(), row)) return;
        if (mCloseOnClick && mParent && mParent->GetElementType() == eMenuBar)
            if (auto* bar = dynamic_cast<TMenuBar*>(mParent)) bar->CloseOpenMenuPanel();
    }
    if (mNoSelectionIcon || !row) {
        mSelection.SetHidden(true);
    } else {
        // Puts the selection texture back in place of the clicked one, so that the next Highlight
        // shows the right image.
        PlaceSelection(row, mSelectionTexture);
        mSelection.SetHidden(!over);
    }
    mPressing = false;
    mHoldFired = false;
    mPressedRow = nullptr;
    mPressStart = TTime(-1000000);
}
