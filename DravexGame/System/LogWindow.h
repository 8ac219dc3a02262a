#pragma once
// TLogWindow: the developer's log window, a dialog holding one message list
// ("MessageList") that fills it less a margin. It is shown while an entity
// is watched (SetWatchedEntity); what the list shows for that entity is the
// watcher's business.
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/ListBox.h"

class TLogWindow : public TDialog {
public:
    static constexpr int kLineLimit = 100;

    TLogWindow();
    TLogWindow(const TLogWindow&) = delete;
    TLogWindow& operator=(const TLogWindow&) = delete;
    ~TLogWindow() override;

    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    using TDialog::SetSize;
    void SetSize(const TVector2& size) override;

    TListBox& GetMessageList() { return mList; }
    const TColour& GetTextColour() const { return mColour; }
    int GetLineLimit() const { return mLineLimit; }

private:
    TListBox mList;
    TColour mColour;
    int mLineLimit;
};
