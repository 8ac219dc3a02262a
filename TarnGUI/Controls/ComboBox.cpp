/*
 * Joins a list, a text field and a button into a drop-down chooser. The parts send their messages
 * to EventHandler, which copies the chosen row into the field and switches the list through
 * ToggleState. Whether the combo is open is not stored separately: it is read from the visibility
 * of the list. Opening and closing must therefore keep the list and the modal focus in step, both
 * in the mouse state and in the controller.
 */
#include "TarnGUI/Controls/ComboBox.h"

#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/MouseState.h"

TComboBox::TComboBox(const TComboBox& other)
    : TControl(other), mList(other.mList), mField(other.mField), mButton(other.mButton) {
    // Copying the members is not enough: the child list taken from other has to be matched to this
    // object's own parts, once they exist.
    AdoptParts(other);
}

TComboBox& TComboBox::operator=(const TComboBox& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mList = other.mList;
    mField = other.mField;
    mButton = other.mButton;
    AdoptParts(other);
    return *this;
}

void TComboBox::AdoptParts(const TComboBox& other) {
    AdoptCopiedPart(other, other.mList, mList);
    AdoptCopiedPart(other, other.mField, mField);
    AdoptCopiedPart(other, other.mButton, mButton);
}

// An open combo holds the controller's modal focus, which drawing and the
// hit test read: it is given up before the combo goes.
TComboBox::~TComboBox() {
    if (mParentGC) mParentGC->ReleaseModalFocus(this);
    ShowControl(false);
    mList.ShowControl(false);
    mField.ShowControl(false);
    mButton.ShowControl(false);
}

void TComboBox::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mList.Initialize(this, controller, "ListBox", true);
    mField.Initialize(this, controller, "TextEdit", true);
    mButton.Initialize(this, controller, "Button", true);
}

void TComboBox::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    ApplyChildSettings(settings);
    UpdateControlTrans(true);
    ShowList(false);
    mList.SelectRow(-1);
    mList.SetClipped(false);
}

// Hidden with its screen, an open combo closes and gives up the modal focus
// it took when it opened: the rest of the screen takes clicks again.
void TComboBox::ShowControl(bool show) {
    // Read before the base call, which might change the visibility of the list; only a combo that
    // was open has modal focus to give up.
    const bool wasOpen = !mList.IsHidden();
    TControl::ShowControl(show);
    if (show) return;
    mList.SetHidden(true);
    if (wasOpen && mParentGC) mParentGC->ReleaseModalFocus(this);
}

TControl* TComboBox::GetPointOver(TVector2& point) {
    if (IsVisible() && GetTangible()) {
        // Children are tried from last to first, so a later child wins where two overlap.
        for (auto child = mChildren.rbegin(); child != mChildren.rend(); ++child)
            if (TControl* found = (*child)->GetPointOver(point)) return found;
    }
    // With the list open, a point over no part still counts as a hit on the combo. That is how a
    // click elsewhere reaches MouseButton and closes the list.
    return IsListOpen() ? this : nullptr;
}

bool TComboBox::MouseButton(TVector2& point) {
    TMouseState* mouse = GetMouseState();
    if (mouse && mouse->LeftButtonClick() && IsListOpen()) {
        ShowList(false);
        mouse->ClaimModalFocus(false, this);
    }
    return TControl::MouseButton(point);
}

void TComboBox::SelectRow(int row) {
    mList.SelectRow(row);
    TText text;
    // With no selected row, as after SelectRow(-1), the field is emptied. The parent is not told
    // of a selection made this way.
    if (!mList.GetSelectedString(text, 0)) text = TText();
    mField.SetString(text, false);
}

void TComboBox::ShowList(bool show) {
    mList.SetHidden(!show);
    TMouseState* mouse = GetMouseState();
    if (show) {
        TText text;
        mField.GetString(text);
        // The field decides the selection on opening: text that matches no row falls back to row
        // 0.
        if (!mList.SelectItem(0, text)) mList.SelectRow(0);
        if (mouse) mouse->mKeyFocusRequest = mouse->mScrollFocusRequest = &mList;
    } else if (mouse) {
        mouse->mKeyFocusRequest = &mField;
        mouse->mScrollFocusRequest = &mList;
    }
}

void TComboBox::SelectEntry(TControl* row) {
    // A null row, or one that is not a TListEntry, leaves the field unchanged.
    if (auto* entry = dynamic_cast<TListEntry*>(row)) mField.SetString(entry->GetString(0), false);
}

// The modal focus is also taken or given up at once: Return and Escape
// arrive in the key pass, after the mouse pass that carries out the mouse
// state's request, and the next frame's mouse pass starts by dropping it.
void TComboBox::ToggleState() {
    ShowList(!IsListOpen());
    // IsListOpen is read after ShowList, so it gives the new state: true claims the focus and
    // false gives it up.
    if (TMouseState* mouse = GetMouseState()) mouse->ClaimModalFocus(IsListOpen(), this);
    if (!mParentGC) return;
    if (IsListOpen())
        mParentGC->ClaimModalFocus(this);
    else
        mParentGC->ReleaseModalFocus(this);
}

bool TComboBox::EventHandler(TGuiMessage* message) {
    switch (message->GetMessageID()) {
    case TGuiListRowMessage::Type: {
        auto* row = static_cast<TGuiListRowMessage*>(message);
        if (!row->IsCellClicked()) {
            // A row message without a cell click opens a closed list but never closes an open one.
            if (!IsListOpen()) ToggleState();
            break;
        }
        SelectEntry(static_cast<TControl*>(row->GetFrom()));
        ToggleState();
        // The row is selected after the toggle because a toggle that opens the list selects by
        // text, which could land on another row with the same text. The message then reports the
        // row now selected.
        mList.SelectRow(row->GetRow());
        TGuiComboListMessage chosen(this, mList.GetSelectedRow());
        if (mParent) mParent->EventHandler(&chosen);
        return false;
    }
    case TGuiButtonClickMessage::Type: {
        if (!message->IsFrom(&mButton)) break;
        // Sent before the toggle, so the flag tells the state to come: true when the list is about
        // to open. The parent can still fill the list before ShowList looks for a match.
        TGuiComboButtonMessage pressed(this, !IsListOpen());
        if (mParent) mParent->EventHandler(&pressed);
        ToggleState();
        return false;
    }
    case TGuiKeyMessage::Type: {
        const int key = static_cast<TGuiKeyMessage*>(message)->GetKeyPressed();
        if (key == KeyReturn) {
            // Return works in both states: it copies the selected row into the field, then closes
            // an open list or opens a closed one. Unlike a click on a cell, it sends no
            // TGuiComboListMessage.
            SelectEntry(mList.GetSelectedControl());
            ToggleState();
            return false;
        }
        if (key == KeyEscape) {
            ToggleState();
            return false;
        }
        break;
    }
    case TGuiGainKeyFocusMessage::Type:
        if (message->IsFrom(&mField))
            if (TMouseState* mouse = GetMouseState()) mouse->mScrollFocusRequest = &mList;
        break;
    default: break;
    }
    return TGuiElement::EventHandler(message);
}
