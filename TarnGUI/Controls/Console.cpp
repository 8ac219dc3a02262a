/*
 * Runs a text console in a dialog: a message list above a one-line input field. Return takes the
 * line from the field, stores it in the history and passes it to HandleInput, which here echoes it
 * through Msg into the list. Up and Down move mHistoryPosition through the stored lines, and Tab
 * offers the text to CompleteText. Showing the console moves the key focus to the field, and
 * hiding it gives the focus back. One limit, mLineLimit, bounds both the list and the history.
 */
#include "TarnGUI/Controls/Console.h"

#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

TConsole::~TConsole() {
    // The controller holds the address of this member, so it has to let go before the console's
    // memory does.
    if (mParentGC) mParentGC->UnwatchControlSlot(&mSavedKeyFocus);
    // The parts are members: take them out of the tree before they go.
    RemoveControl(&mList);
    RemoveControl(&mField);
}

TConsole::TConsole(const TConsole& other) : TConsole() { *this = other; }

TConsole& TConsole::operator=(const TConsole& other) {
    if (this == &other) return *this;
    TDialog::operator=(other);
    mList = other.mList;
    mField = other.mField;
    mSubControls.AdoptCopiedPart(other.mSubControls, other.mList, mList);
    mSubControls.AdoptCopiedPart(other.mSubControls, other.mField, mField);
    mEchoColour = other.mEchoColour;
    mLineLimit = other.mLineLimit;
    // The saved focus belongs to the other console's own showing, so the copy starts with none to
    // give back.
    mSavedKeyFocus = nullptr;
    mHistoryPosition = other.mHistoryPosition;
    mHistory = other.mHistory;
    return *this;
}

void TConsole::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mList.Initialize(this, controller, "MessageList", true);
    mField.Initialize(this, controller, "Edit", true);
    // The dialog's settings do not reach its parts: they come up as a
    // one-line field and a list in the default font.
    mField.SetSingleLine(true);
    mList.SetFont(TText(GetDefaultFontName().GetData()));
    mList.SetFlags(TListBox::FlagSelectRow, TListBox::FlagSelectRow);
}

void TConsole::SetSize(const TVector2& size) {
    TDialog::SetSize(size);
    const TVector2 field = mField.GetSize();
    // The field is placed 7 units above the bottom edge: a console 200 high with a field 20 high
    // puts it at 173. The list is sized last because it is fitted against the field's new place.
    mField.SetControlTrans(TVector2(mField.GetControlTrans().x, size.y - field.y - 7.0f), true);
    mField.UpdateControlTrans(true);
    TVector2 inside(-7.0f, 0.0f);
    mField.ResizeRelative(this, inside, 0x22);
    TVector2 above(-7.0f, -3.0f);
    mList.ResizeRelative(&mField, above, 6);
}

void TConsole::SetWorldTrans(const TMatrix4& matrix) {
    TMatrix4 flat = matrix;
    flat.m[14] = 0.0f;
    TDialog::SetWorldTrans(flat);
}

// The saved key focus is watched by the controller while the console is
// shown: a control deleted or removed meanwhile leaves it empty rather than
// dangling.
void TConsole::Show(bool show) {
    if (show) {
        mSavedKeyFocus = mParentGC ? mParentGC->GetKeyboardFocus() : nullptr;
        if (mParentGC) {
            mParentGC->WatchControlSlot(&mSavedKeyFocus);
            mParentGC->SwitchKeyFocus(mSavedKeyFocus, &mField);
        }
        if (mParent) mParent->BringToFront(this);
    } else if (mParentGC) {
        // The focus goes back only if the field still has it; a control that took it meanwhile
        // keeps it. This must come before the slot is unwatched and cleared.
        if (mParentGC->GetKeyboardFocus() == &mField) mParentGC->SwitchKeyFocus(&mField, mSavedKeyFocus);
        mParentGC->UnwatchControlSlot(&mSavedKeyFocus);
        mSavedKeyFocus = nullptr;
    }
    SetHidden(!show);
}

// --- Messages ---

void TConsole::Msg(const TText& text) {
    TColour colour = mList.GetTextColour();
    Msg(text, colour);
}

// Adds one row for each line of the text. "a\n\nb" gives three rows, the middle one empty, while
// "a\n" gives one. An empty text adds nothing.
void TConsole::Msg(const TText& text, TColour& colour) {
    if (text.IsEmpty()) return;
    const char* start = text.GetData();
    for (;;) {
        const char* end = start;
        while (*end && *end != '\n') ++end;
        if (!*end && end == start) break; // a final line break adds no empty line
        // At the limit the oldest row makes way for each new one. A limit of 0 or less lets the
        // list grow without bound.
        if (mLineLimit > 0 && mList.GetNumRows() >= mLineLimit) mList.DeleteRow(0);
        auto* row = new TStatic;
        row->Create(TText(start, static_cast<unsigned int>(end - start)), mList.GetFont(), HJ_Left, colour,
                    TVector2(0.0f, 0.0f));
        mList.RegisterNewedChild(row);
        mList.AddRow(row);
        if (!*end) break;
        start = end + 1;
    }
}

void TConsole::HandleInput(TText& line) { Msg(line, mEchoColour); }

bool TConsole::CompleteText(TText&) { return false; }

// --- Keys ---

TConsole::TText TConsole::FieldText() {
    TText text;
    mField.GetString(text);
    return text;
}

// A position equal to the history size stands for the fresh line after the newest entry, shown as
// an empty field. With three entries, Up goes from 3 to 2 and shows the newest; Down returns to 3
// and clears the field.
void TConsole::ShowHistoryEntry() {
    if (mHistoryPosition < static_cast<int>(mHistory.size())) {
        mField.SetString(mHistory[static_cast<size_t>(mHistoryPosition)], true);
        mField.EndOfLine();
    } else {
        mField.ClearTextBuffer();
    }
}

bool TConsole::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiKeyMessage::Type || !message->IsFrom(&mField))
        return TDialog::EventHandler(message);
    const int entries = static_cast<int>(mHistory.size());
    switch (static_cast<TGuiKeyMessage*>(message)->GetKeyPressed()) {
    case KeyReturn: {
        TText line = FieldText();
        // Return on an empty field stores nothing and leaves the history position where it was.
        if (line.IsEmpty()) break;
        mField.ClearTextBuffer();
        if (mLineLimit > 0 && static_cast<int>(mHistory.size()) >= mLineLimit) mHistory.pop_front();
        mHistory.push_back(line);
        HandleInput(line);
        // Set after HandleInput and from the current size, because entries was counted before this
        // line was added. The next Up then starts at the newest entry.
        mHistoryPosition = static_cast<int>(mHistory.size());
        break;
    }
    case KeyTab: {
        TText line = FieldText();
        if (CompleteText(line)) {
            mField.SetString(line, true);
            mField.EndOfLine();
        }
        break;
    }
    case KeyUp:
        if (mHistoryPosition > 0) --mHistoryPosition;
        // With an empty history this fails, so Up leaves the typed text alone.
        if (mHistoryPosition < entries) ShowHistoryEntry();
        break;
    case KeyDown:
        if (mHistoryPosition < entries) ++mHistoryPosition;
        ShowHistoryEntry();
        break;
    default: break;
    }
    // Every key from the field ends here, handled or not, and the dialog's own handler does not
    // see it.
    return false;
}
