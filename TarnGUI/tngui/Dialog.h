#pragma once
// tngui::TDialog: a container whose look and children come from its
// settings. tngui::TConsole: a dialog that works as a command console: a
// one-line input ("Input", a text edit) with a history of entered lines and
// Tab completion, and a message area ("TempLastMsg", a static inside the
// scroll pane "BackPane") to which every message is appended. A derived
// console runs and completes commands through HandleInput and CompleteText.
#include <deque>

#include "TarnBase/General/Strings/UnicodeString.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnGUI/tngui/Container.h"

namespace tngui {

class TTextEdit;
class TScrollPane;

class TDialog : public TContainer {
public:
    TDialog() = default;
    ~TDialog() override;
};

class TConsole : public TDialog {
public:
    static constexpr int DefaultHistoryCapacity = 1024;

    TConsole() = default;
    ~TConsole() override;

    void Initialise(const char* name, TControl* parent) override { TDialog::Initialise(name, parent); }
    void Terminate() override { TDialog::Terminate(); }
    bool EventHandler(TGuiMessage* message) override;

    // Runs an entered line; here it is echoed as a message.
    virtual void HandleInput(TText& line) { Msg(line); }
    // Completes a partial line in place; whether it did.
    virtual bool CompleteText(TText&) { return false; }
    virtual void Msg(const TText& text, TColour& colour);
    virtual void Msg(const TText& text) { Msg(text, mMessageColour); }

    void SetMessageColour(TColour&) {}
    const TText& MessageText() const { return mMessageText; }
    const std::deque<TUnicodeString>& History() const { return mHistory; }
    int HistoryCursor() const { return mHistoryCursor; }

private:
    bool HandleKey(TTextEdit* input, int key);
    void ShowHistoryLine(TTextEdit* input);

    TColour mMessageColour{1.0f, 1.0f, 1.0f};
    int mHistoryCapacity = DefaultHistoryCapacity;
    int mHistoryCursor = 0;
    std::deque<TUnicodeString> mHistory;
    TText mMessageText;
};

} // namespace tngui
