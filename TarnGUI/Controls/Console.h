#pragma once
// TConsole: a dialog with a scrolling message list above a one-line input
// field. Enter submits the line: it is kept in a history and handed to
// HandleInput; the cursor keys walk the history; Tab offers the line to
// CompleteText. Msg appends coloured text, a row a line. The library's
// HandleInput only echoes the line and CompleteText completes nothing: a
// program derives its console and overrides both.
//
// Copies: the dialog is copied as TDialog copies it; the message list and the
// input field, held by value, are copied into the copy's own (see TListBox
// and TTextEdit), which take the copy's sub-controls as their parent and
// replace the source's there. The history, the colours and the limit are
// copied; the key focus saved while the console is shown is not, since only
// the console that took it gives it back.
#include <deque>

#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/TextEdit.h"

class TConsole : public TDialog {
public:
    // Input-library key codes the console acts on.
    enum : int { KeyTab = 15, KeyReturn = 28, KeyUp = 200, KeyDown = 208 };
    static constexpr int kLineLimit = 1024;

    TConsole() = default;
    TConsole(const TConsole& other);
    TConsole& operator=(const TConsole& other);
    ~TConsole() override;

    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    using TDialog::SetSize;
    void SetSize(const TVector2& size) override;
    void SetWorldTrans(const TMatrix4& matrix) override;

    // Operations of the console, in the order programs extend them.
    virtual void HandleInput(TText& line);
    virtual bool CompleteText(TText& line);
    virtual void Msg(const TText& text, TColour& colour);
    virtual void Msg(const TText& text);

    // Showing takes the key focus for the input field; hiding gives it back.
    void Show(bool show);
    void SetMessageColour(TColour& colour) { mList.SetTextColour(colour); }
    void SetCommandEchoColour(TColour& colour) { mEchoColour = colour; }
    TListBox& GetMessageList() { return mList; }
    TTextEdit& GetInputField() { return mField; }
    const std::deque<TText>& GetHistory() const { return mHistory; }
    int GetLineLimit() const { return mLineLimit; }

private:
    void ShowHistoryEntry();
    TText FieldText();

    TListBox mList;
    TTextEdit mField;
    TColour mEchoColour{1.0f, 1.0f, 1.0f};
    int mLineLimit = kLineLimit;
    TControl* mSavedKeyFocus = nullptr;
    int mHistoryPosition = 0;
    std::deque<TText> mHistory;
};
