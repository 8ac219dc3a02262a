#pragma once
// The front-end screens that are not option screens: the credits, which
// scroll a marked-up page and leave by themselves once its end has been
// shown for a while; the key-redefinition screen, which lists every
// shortcut with its key under category headings; and the choose-a-key
// screen, which shows the key the player pressed for one shortcut and the
// shortcut that key is bound to already.
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/ListBox.h"

#include <vector>

extern TCVar<float> CreditScrollSpeed;
extern TCVar<float> CreditWaitAtEnd;
extern TCVar<bool> DF_RedefineDebugShortcuts;

class FE_CreditsDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // Showing builds the page anew, at the top with the full wait.
    void SetHidden(bool hidden) override;
    void Update() override;
    float GetRemainingWait() const { return mRemainingWait; }

    TScrollRegion m_CreditRegion;

private:
    void Rebuild();
    float mRemainingWait = 0.0f;
};

class FE_EditKeysDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    bool EventHandler(TGuiMessage* message) override;
    // Headings and shortcut rows, keeping the scroll and the selected row.
    void FillKeyList();
    // The bindings of "Current.ksb" (else "Default.ksb") again.
    void ReloadKeyList();
    // The shortcut of a row; null for a heading.
    TShortcut* GetRowShortcut(int row) const;
    void Redefine();

    TStatic m_ScreenTitle;
    TListBox m_KeyList;
    TButton m_Back, m_Redefine, m_Default, m_Clear, m_Apply;

private:
    std::vector<TShortcut*> mRowShortcuts;
};

class FE_ChooseNewKeyDialog : public TMovieDialog {
public:
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void SetShortcut(TShortcut* shortcut);
    TShortcut* GetShortcut() const { return mShortcut; }
    // Shows the key and the shortcut it is bound to already, if any other.
    void ShowKey(const TKeyCombination& key);

    TStatic m_ChooseLabel, m_KeyDescription, m_PreviousLabel;
    TButton m_Apply, m_Back;
    TStatic m_CurrentFunction, m_PreviousFunction;

private:
    TShortcut* mShortcut = nullptr;
};
