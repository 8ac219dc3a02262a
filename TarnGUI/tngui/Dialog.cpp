/*
 * Runs a command console on top of a plain dialog, which adds nothing here beyond being registered
 * for creation by name. The console finds its parts by child name at each use, so it keeps no
 * pointers to them. Its event handler takes keys that come from the input line and passes them to
 * the key handler, which edits the history and hands an entered line to HandleInput. The default
 * HandleInput sends the line on to Msg, which grows one text and shows it again as a single
 * caption.
 */
#include "TarnGUI/tngui/Dialog.h"

#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/General/Strings/EncodingManager.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/Scroll.h"
#include "TarnGUI/tngui/Settings.h"
#include "TarnGUI/tngui/TextEdit.h"

namespace tngui {

namespace {
TControlCreator<TDialog> sCreator("Dialog");
} // namespace

TDialog::~TDialog() = default;

TConsole::~TConsole() = default;

// Without the pane or its static the text is dropped, not kept for later, because the check comes
// before the append.
void TConsole::Msg(const TText& text, TColour&) {
    auto* pane = static_cast<TScrollPane*>(ChildControl("BackPane"));
    TControl* last = pane ? pane->ChildControl("TempLastMsg") : nullptr;
    if (!last) return;
    mMessageText.Append(text.GetData());
    mMessageText.Append('\n');
    last->ApplySettings(TSettings("Caption", mMessageText.GetData()));
    // The extent is read after the new caption is applied, so the pane is given the size the
    // static has with the added line.
    pane->SetExtent(last->Size());
    if (TControl* debug = pane->ChildControl("Debug1")) {
        TText caption;
        caption.SPrintf("Size of TempLastMsg: %.2f, %.2f\nScroll: %.2f, %.2f", double(last->Size().x),
                        double(last->Size().y), double(pane->Scroll().x), double(pane->Scroll().y));
        debug->ApplySettings(TSettings("Caption", caption.GetData()));
    }
}

void TConsole::ShowHistoryLine(TTextEdit* input) {
    input->SetText(mHistory[static_cast<size_t>(mHistoryCursor)]);
    input->SetCursorToEnd();
}

// Returns true for every key, even those it does nothing with, so a key from the input line never
// reaches TDialog::EventHandler.
bool TConsole::HandleKey(TTextEdit* input, int key) {
    TUnicodeString text;
    input->Text(text);
    switch (key) {
    case KEY_TAB:
        if (text.GetLength() > 0) {
            TText line = GetEncodingManager().FromUnicode(text);
            if (CompleteText(line)) {
                input->SetText(TUnicodeString(line));
                input->SetCursorToEnd();
            }
        }
        break;
    case KEY_RETURN:
        if (text.GetLength() > 0) {
            input->ClearText();
            if (static_cast<int>(mHistory.size()) >= mHistoryCapacity) mHistory.pop_front();
            // The line is stored before HandleInput sees it, so an override that changes its
            // argument leaves the history as typed.
            mHistory.push_back(text);
            TText line = GetEncodingManager().FromUnicode(text);
            HandleInput(line);
            // One past the newest entry means that no entry is being browsed. With 3 entries the
            // cursor is 3, the next Up shows entry 2, and Down from there returns to 3 and clears
            // the input.
            mHistoryCursor = static_cast<int>(mHistory.size());
        }
        break;
    case KEY_UP:
        if (mHistoryCursor > 0) --mHistoryCursor;
        // At the oldest entry the cursor stays at 0 and that line is shown again; with an empty
        // history nothing is shown.
        if (mHistoryCursor < static_cast<int>(mHistory.size())) ShowHistoryLine(input);
        break;
    case KEY_DOWN:
        if (mHistoryCursor < static_cast<int>(mHistory.size())) ++mHistoryCursor;
        if (mHistoryCursor == static_cast<int>(mHistory.size()))
            input->ClearText();
        else
            ShowHistoryLine(input);
        break;
    default: break;
    }
    return true;
}

bool TConsole::EventHandler(TGuiMessage* message) {
    auto* input = static_cast<TTextEdit*>(ChildControl("Input"));
    if (!input) return TDialog::EventHandler(message);
    switch (message->GetMessageID()) {
    case TGuiMessage::Key:
        if (message->GetFrom() == input)
            return HandleKey(input, static_cast<old::TGuiKeyMessage*>(message)->GetKeyPressed());
        break;
    case TGuiMessage::FlagChanged: {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        if (message->GetFrom() == this && flag->SettingThisFlagP(CF_Visible)) {
            // The claim goes through this same handler, which has no case for it and so passes it
            // to TDialog with the input as the control that wants the focus.
            old::TGuiFocusMessage claim(TGuiMessage::ClaimFocus, input, old::TGuiFocusMessage::Keyboard);
            EventHandler(&claim);
            SendSelf(TGuiMessage::BringToFront);
        } else if (message->GetFrom() == this && flag->ClearingThisFlagP(CF_Visible)) {
            old::TGuiFocusMessage release(TGuiMessage::ReleaseFocus, input, old::TGuiFocusMessage::Keyboard);
            EventHandler(&release);
        }
        break;
    }
    case TGuiMessage::SizeChanged:
        // Keeps the input 7 units short of the console's height: at height 200 with an input 20
        // high, y becomes 173.
        if (message->GetFrom() == this)
            input->SetPosition(input->Position().x, Size().y - input->Size().y - 7.0f, input->Position().z);
        break;
    default: break;
    }
    return TDialog::EventHandler(message);
}

} // namespace tngui
