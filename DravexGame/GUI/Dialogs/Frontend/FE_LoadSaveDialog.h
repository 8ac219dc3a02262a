#pragma once
// FE_LoadSaveDialog: the load and save screen. It lists the saved games
// (the quick save, the automatic saves, an empty separator row, the rest),
// and loads, saves, renames and deletes them; the Save button shows only in
// a level that may be saved. The saved games themselves, and the quick,
// automatic and scripted saves, are SaveGames' work.
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/Static.h"

#include <vector>

// The small "SavingAlertIcon" dialog shown while a requested save runs.
class TSavingAlertDialog : public TDialog {
public:
    TSavingAlertDialog() = default;
    TSavingAlertDialog(const TSavingAlertDialog&) = delete;
    TSavingAlertDialog& operator=(const TSavingAlertDialog&) = delete;
    ~TSavingAlertDialog() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;

private:
    TStatic mStatic;
};

class FE_LoadSaveDialog : public TMovieDialog {
public:
    FE_LoadSaveDialog() = default;
    FE_LoadSaveDialog(const FE_LoadSaveDialog&) = delete;
    FE_LoadSaveDialog& operator=(const FE_LoadSaveDialog&) = delete;
    ~FE_LoadSaveDialog() override;
    using TMovieDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    void Update() override;
    // A click on the background clears the selection.
    bool EventHandler(TGuiMessage* message) override;
    // While shown and not fading out: the control under the point, or the
    // screen itself, so that no click falls through it.
    TControl* GetPointOver(TVector2& point) override;

    // The rows as listed now and the selected one (-1 none).
    const std::vector<TSaveRow>& GetRows() const { return mRows; }
    int GetSelectedRow() const { return mSelected; }
    // A click on a row; a double click loads it.
    void ClickRow(int row, bool doubleClick);
    // Ends a name edit silently: false when one was going on.
    bool EndNameEditing();
    // A name opened for typing by the screen, or by the list itself on a
    // second click on the selected row.
    bool IsEditingName() const { return mEditing || m_SaveList.HasEditEntry(); }
    // Opens the selected row's name for typing.
    void BeginNameEdit();
    // The typed name of the edited row (a rename when it differs); false
    // when the row keeps its old name.
    bool FinishNameEdit(const char* newName);
    void FillList();
    // No row selected, none chosen last.
    void ClearSelection();
    // Loads the selected row's save, asking first when a level has been in
    // play for more than 15 seconds.
    void LoadSelected();
    void SaveGame();
    void DeleteSelected();
    // Hands the named save to the loader (the start level, then the game state).
    static void LoadNamed(const char* name);
    // The quick-load shortcut: while the session allows saving, asks
    // whether to load the newest save of the folder (by file time).
    static void QuickLoad();

    // At most this many characters are typed into a name.
    static constexpr int kMaxNameCharacters = 22;

    TStatic m_ScreenTitle;
    // Two columns: the save's name (typed into) and its date.
    TListBox m_SaveList;
    TButton m_Delete, m_Save, m_Load, m_Back;

private:
    std::vector<TSaveRow> mRows;
    int mSelected = -1;
    int mLastChosen = -1;
    bool mEditing = false;
    bool mSilentEnd = false;
    TSavingAlertDialog* mSavingAlert = nullptr;
};
