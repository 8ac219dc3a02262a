/*
 * Runs a drop-down from a header, a list and a vector of items, where row i of the list belongs to
 * mItems[i]. A header click flips the list's hidden flag, which is the only record of whether the
 * menu is open, and the modal focus and header colour change with it. A row message from the list
 * closes the menu and sends the choice to the parent, while the pointer entering or leaving a row
 * moves the selection.
 */
#include "TarnGUI/Controls/Menu.h"

#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/Settings/MenuSettings.h"
#include "TarnGUI/Framework/MouseState.h"

const TColour TMenu::kDisabledColour(0.8f, 0.8f, 0.8f);
const TColour TMenu::kActiveColour(1.0f, 0.0f, 0.0f);

TMenu::TMenu(const TMenu& other) : TControl(other), mHeader(other.mHeader), mList(other.mList), mItems(other.mItems) {
    // The child list copied by the base still names the source's parts, so both are adopted once
    // the members themselves have been copied.
    AdoptCopiedPart(other, other.mHeader, mHeader);
    AdoptCopiedPart(other, other.mList, mList);
}

TMenu& TMenu::operator=(const TMenu& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mHeader = other.mHeader;
    mList = other.mList;
    mItems = other.mItems;
    AdoptCopiedPart(other, other.mHeader, mHeader);
    AdoptCopiedPart(other, other.mList, mList);
    return *this;
}

TMenu::~TMenu() {
    if (mParentGC) mParentGC->ReleaseModalFocus(this);
}

void TMenu::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    // The list is added before the header, so GetPointOver, which walks the children backwards,
    // tries the header first.
    mList.Initialize(this, controller, "ListBox", true);
    mHeader.Initialize(this, controller, "Header", true);
}

void TMenu::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    ApplyChildSettings(settings);
    // Comes after the child settings because the inactive header takes the list's text colour.
    SetHeaderActive(false);
    if (auto* menu = dynamic_cast<TCSMenu*>(settings)) {
        for (size_t i = 0; i < menu->mItems.size(); ++i) {
            TText text = menu->mItems[i];
            mList.AddRow(1, &text);
            // An item without a flag of its own is disabled: with three texts and two flags, the
            // third cannot be chosen.
            mItems.push_back(TMenuItem(0, i < menu->mItemEnabled.size() && menu->mItemEnabled[i]));
        }
    }
    mList.SetClipped(false);
    UpdateDisplay();
}

void TMenu::AddItem(const TText& text, const TMenuItem& item) {
    // Row and item are added together; adding only one would shift every later pairing.
    mList.AddRow(1, &text);
    mItems.push_back(item);
}

void TMenu::Clear() {
    mItems.clear();
    mList.Clear();
}

bool TMenu::IsEnabled(int row) const {
    return row >= 0 && row < GetNumItems() && mItems[static_cast<size_t>(row)].mEnabled;
}

void TMenu::UpdateDisplay() {
    for (int i = 0; i < GetNumItems(); ++i)
        mList.SetRowColour(i, IsEnabled(i) ? mList.GetTextColour() : kDisabledColour);
}

// Hidden with its screen, an open menu closes and gives back the modal focus
// it took, so the rest of the screen takes clicks again.
void TMenu::ShowControl(bool show) {
    // Read before the base call, which may change the state of the children.
    const bool wasOpen = !mList.IsHidden();
    TControl::ShowControl(show);
    mHeader.ShowControl(show);
    mList.ShowControl(false);
    if (show || !wasOpen) return;
    mList.SetHidden(true);
    SetHeaderActive(false);
    if (mParentGC) mParentGC->ReleaseModalFocus(this);
}

void TMenu::SetHeaderActive(bool active) {
    mHeader.SetColour(TStatic::OpaqueColour(active ? kActiveColour : mList.GetTextColour()));
}

TControl* TMenu::GetPointOver(TVector2& point) {
    if (!IsVisible() || !GetTangible()) return nullptr;
    for (auto child = mChildren.rbegin(); child != mChildren.rend(); ++child)
        if (TControl* found = (*child)->GetPointOver(point)) return found;
    return nullptr;
}

bool TMenu::EventHandler(TGuiMessage* message) {
    TMouseState* mouse = GetMouseState();
    const uint32_t type = message->GetMessageID();
    if (type == TGuiMouseClickMessage::Type && message->IsFrom(&mHeader) && mouse && mouse->LeftButtonClick()) {
        // One flag drives all three changes. If the list was hidden, the focus is claimed, the
        // header turns active and the list appears; if it was open, each is undone.
        const bool hidden = mList.IsHidden();
        mouse->ClaimModalFocus(hidden, this);
        SetHeaderActive(hidden);
        mList.SetHidden(!hidden);
        return false;
    }
    // The list test keeps out row messages from other lists. A disabled row falls through to the
    // base handler, and the menu stays open.
    if (type == TGuiListRowMessage::Type && static_cast<TGuiListRowMessage*>(message)->GetList() == &mList &&
        IsEnabled(mList.GetSelectedRow())) {
        SetHeaderActive(false);
        mList.SetHidden(true);
        // Given up at once as well: a row chosen with Return arrives in the
        // key pass, after the mouse pass that carries out the request.
        if (mouse) mouse->ClaimModalFocus(false, this);
        if (mParentGC) mParentGC->ReleaseModalFocus(this);
        // Sent last, when the menu is already closed and the focus released, so the parent can
        // open something else from its handler.
        TGuiMenuMessage chosen(this, GetMenuID(), mList.GetSelectedRow());
        if (mParent) mParent->EventHandler(&chosen);
        return false;
    }
    if (type == TGuiMouseLeaveMessage::Type || type == TGuiMouseEnterMessage::Type) {
        auto* moved = static_cast<TGuiPropagatingMessage*>(message);
        auto* source = static_cast<TControl*>(message->GetFrom());
        if (moved->IsVia(&mList) && mList.IsListEntry(source)) {
            if (type == TGuiMouseLeaveMessage::Type) {
                mList.SelectRow(-1);
            } else {
                mList.SelectControl(source);
                // Disabled rows are reported here too, since only choosing checks IsEnabled.
                TGuiMenuMoveMessage onto(this, GetMenuID(), mList.GetSelectedRow());
                if (mParent) mParent->EventHandler(&onto);
            }
            return false;
        }
    }
    return TControl::EventHandler(message);
}
