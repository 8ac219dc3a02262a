/*
 * Sets up the log dialog with its message list and fits the list to the dialog whenever the size
 * is set.
 */
#include "DravexGame/System/LogWindow.h"

TLogWindow::TLogWindow() : mColour(1.0f, 1.0f, 1.0f), mLineLimit(kLineLimit) { mList.SetTextColour(mColour); }

TLogWindow::~TLogWindow() {
    // The list is a member: it leaves the tree before it goes.
    RemoveControl(&mList);
}

void TLogWindow::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mList.Initialize(this, controller, "MessageList", true);
    mList.SetFlag(FlagWantsFocus, true);
}

void TLogWindow::SetSize(const TVector2& size) {
    // The dialog takes its new size first, because the list is then sized relative to it.
    TDialog::SetSize(size);
    TVector2 margin(-7.0f, -3.0f);
    mList.ResizeRelative(this, margin, PlaceBelow | PlaceRight);
}
