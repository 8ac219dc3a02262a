/*
 * Lists the saved games and lets the player load, save over, delete and rename them, and also
 * offers a quick load of the newest save. Clicks and finished name edits arrive in the event
 * handler and move a selected index into the kept rows; the list control shows the same rows in
 * the same order, so both must change together. Loading, overwriting and deleting can go through a
 * yes/no box that is handed a file-scope command, and the screen's commands reach it through one
 * global pointer, set on initialising and cleared on destruction. A name still being typed must be
 * ended before the rows are refilled, saved or deleted, because finishing it writes to the
 * selected row.
 */
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"

#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Controls/ListEntry.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <ctime>

namespace {

// Game time after a load during which another load starts without asking; at exactly 15 seconds it
// still does not ask.
constexpr float kAskAfterLoadSeconds = 15.0f;

FE_LoadSaveDialog* g_Dialog = nullptr; // the dialog the commands act on

// Checks the screen and the row again when it runs, because a yes/no box may stand between the
// click and this call.
class TLoadSelectedCommand : public TCommand {
public:
    void Execute() override {
        if (!g_Dialog) return;
        const std::vector<TSaveRow>& rows = g_Dialog->GetRows();
        int row = g_Dialog->GetSelectedRow();
        if (row < 0 || row >= int(rows.size()) || rows[row].Name.IsEmpty()) return;
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
        FE_LoadSaveDialog::LoadNamed(rows[row].Name.GetData());
    }
};
class TSaveOverCommand : public TCommand {
public:
    void Execute() override {
        if (g_Dialog) g_Dialog->SaveGame();
    }
};
class TDeleteCommand : public TCommand {
public:
    void Execute() override {
        if (g_Dialog) g_Dialog->DeleteSelected();
    }
};
// Loads the save it names: the yes action of the quick load.
class TLoadNamedCommand : public TCommand {
public:
    void Execute() override { FE_LoadSaveDialog::LoadNamed(mName.GetData()); }
    TString mName;
};
// The boxes receive plain pointers to these commands, so they are file-scope objects that outlive
// any screen or box.
TLoadSelectedCommand g_LoadCommand;
TLoadNamedCommand g_LoadNamedCommand;
TSaveOverCommand g_SaveOverCommand;
TDeleteCommand g_DeleteCommand;

TFrontEndUIState& State() { return GetLoadSaveUIState(); }

// The message lives in this stack frame, so nothing may keep a pointer to it after the call
// returns. Without a controller nothing is sent.
void PostBack(TGuiElement* source, TGuiController* controller) {
    if (!controller) return;
    TGuiUserMessage back(source, UserBack, nullptr);
    controller->ProcessImmediateMessage(&back);
}

} // namespace

// --- The saving alert ---

TSavingAlertDialog::~TSavingAlertDialog() { RemoveControl(&mStatic); }

void TSavingAlertDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mStatic.Initialize(this, controller, TText("Static"), true);
    UseSettings(TText("SavingAlertIcon.csb"), TText("SavingAlertIcon"), TText());
}

// --- The screen ---

FE_LoadSaveDialog::~FE_LoadSaveDialog() {
    // A name still being typed ends here, silently, while the screen is
    // whole: left to the list's own teardown, the edit would end into a
    // screen whose rows have gone.
    EndNameEditing();
    // Cleared only while it still names this screen, so destroying an older screen does not unhook
    // one initialised after it.
    if (g_Dialog == this) g_Dialog = nullptr;
    if (!mSavingAlert) return;
    // The screen owns the alert. The shared pointer and the parent both let go of it before the
    // delete, so neither is left with a dangling pointer.
    if (GetSavingAlertDialog() == mSavingAlert) SetSavingAlertDialog(nullptr);
    if (TGuiElement* parent = mSavingAlert->GetParent()) parent->RemoveControl(mSavingAlert);
    delete mSavingAlert;
}

void FE_LoadSaveDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                   bool addToParent) {
    GetDescription().Load("FE_LoadSave.md");
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    m_ScreenTitle.Initialize(this, controller, TText("m_ScreenTitle"), true);
    m_SaveList.Initialize(this, controller, TText("m_SaveList"), true);
    m_SaveList.SetNumColumns(2);
    m_Delete.Initialize(this, controller, TText("m_Delete"), true);
    m_Save.Initialize(this, controller, TText("m_Save"), true);
    m_Load.Initialize(this, controller, TText("m_Load"), true);
    m_Back.Initialize(this, controller, TText("m_Back"), true);
    UseSettings(TText("FE_LoadSave.csb"), TText("FE_LoadSaveDialog"), TText(""));
    m_SaveList.SetMaxCharacters(kMaxNameCharacters);
    // Made once: initialising the screen again keeps the alert it already has.
    if (!mSavingAlert) {
        // The alert belongs to the dialogs' own controller: the screen is made
        // while that controller opens, before the game knows it as its own.
        mSavingAlert = new TSavingAlertDialog;
        mSavingAlert->Initialize(controller, controller, TText("SavingAlertIcon"), controller != nullptr);
        mSavingAlert->SetHidden(true);
        SetSavingAlertDialog(mSavingAlert);
    }
    mSilentEnd = false;
    g_Dialog = this;
}

// Rebuilds the rows from the saves on disk. Any open edit ends first, since it refers to a row by
// index, and the selection is dropped because the old indices need not fit the new list.
void FE_LoadSaveDialog::FillList() {
    EndNameEditing();
    mRows = ListSaveGames();
    mSelected = mLastChosen = -1;
    m_SaveList.Clear();
    for (const TSaveRow& row : mRows) {
        TText cells[2] = {TText(row.Name.GetData()), TText(row.Date.GetData())};
        // Only a save's name is typed into; the separator takes nothing.
        m_SaveList.AddRow(2, cells)->SetReadOnly(0, row.Name.IsEmpty());
    }
    TracewellDebugPrintf("Saved games:");
    for (const TSaveRow& row : mRows) TracewellDebugPrintf(" [%s]", row.Name.GetData());
    TracewellDebugPrintf("\n");
}

void FE_LoadSaveDialog::SetHidden(bool hidden) {
    // Only the change from hidden to shown reads the saves again; showing a screen that is already
    // open keeps its selection. Whether saving is offered is also decided here, once for each
    // opening.
    if (!hidden && IsHidden()) {
        FillList();
        m_Save.SetHidden(!(IsLevelInPlay() && CanSaveGame(false)));
    }
    TMovieDialog::SetHidden(hidden);
}

void FE_LoadSaveDialog::Update() {
    TMovieDialog::Update();
    if (IsHidden()) return;
    const bool none = mSelected < 0;
    m_Load.SetHidden(none);
    m_Delete.SetHidden(none);
}

// While shown the screen takes every click, its background's too: none
// falls through to the world below. Fading out it takes none.
TControl* FE_LoadSaveDialog::GetPointOver(TVector2& point) {
    if (!TakesInput() || !IsVisible()) return nullptr;
    if (TControl* over = TMovieDialog::GetPointOver(point)) return over;
    return this;
}

// Resets the last chosen row as well, so a later click on the separator has nothing to mirror and
// selects nothing.
void FE_LoadSaveDialog::ClearSelection() {
    mSelected = mLastChosen = -1;
    if (m_SaveList.GetSelectedRow() != -1) m_SaveList.SelectRow(-1);
}

void FE_LoadSaveDialog::ClickRow(int row, bool doubleClick) {
    if (row < 0 || row >= int(mRows.size())) return;
    // Its destructor runs on every return below it and sets the list's highlight to the selection
    // this method settled on, which can differ from the row clicked. That is why the branches only
    // set the indices.
    struct TShowSelection {
        FE_LoadSaveDialog& Dialog;
        ~TShowSelection() {
            if (Dialog.m_SaveList.GetSelectedRow() != Dialog.mSelected) Dialog.m_SaveList.SelectRow(Dialog.mSelected);
        }
    } show{*this};
    if (mRows[row].Group == 2) {
        // The separator: the row mirrored across it, else the last one again.
        if (mLastChosen >= 0) {
            // With the separator at row 3 and row 1 chosen last, the result is 2 * 3 - 1 = 5, and
            // a second click leads back to 6 - 5 = 1. If there are only five rows, 5 is out of
            // range and row 1 is selected again.
            int mirrored = 2 * row - mLastChosen;
            mSelected = mLastChosen = (mirrored >= 0 && mirrored < int(mRows.size())) ? mirrored : mLastChosen;
        }
        return;
    }
    if (doubleClick) {
        mSelected = row;
        LoadSelected();
        return;
    }
    // A second single click on the selected row takes the selection away, which lets the save
    // button make a new save instead of overwriting.
    if (row == mLastChosen && row == mSelected) {
        mSelected = mLastChosen = -1;
        return;
    }
    mSelected = mLastChosen = row;
}

// Answers true when no name was being edited and false when an edit had to be ended. The silent
// flag is up while the edit finishes, so a refused name brings up no message box and does not
// reopen the edit.
bool FE_LoadSaveDialog::EndNameEditing() {
    if (!IsEditingName()) return true;
    mSilentEnd = true;
    if (m_SaveList.HasEditEntry())
        m_SaveList.EndEditEntry();
    else
        FinishNameEdit(nullptr);
    mSilentEnd = false;
    // Cleared here too, in case ending the list's entry did not lead to the finishing call.
    mEditing = false;
    return false;
}

// The separator has no name and is refused. The editing flag goes up before the list opens its
// entry, because finishing does nothing without it.
void FE_LoadSaveDialog::BeginNameEdit() {
    if (mSelected < 0 || mRows[mSelected].Name.IsEmpty()) return;
    mEditing = true;
    if (m_SaveList.GetSelectedRow() != mSelected) m_SaveList.SelectRow(mSelected);
    m_SaveList.BeginEditEntry(0);
}

// Answers true only when the save was really renamed, and only then does the row take the new
// name. A null or unchanged name ends the edit without a rename. The flag drops first, so a second
// call for the same edit does nothing.
bool FE_LoadSaveDialog::FinishNameEdit(const char* newName) {
    if (!mEditing || mSelected < 0) return false;
    mEditing = false;
    TSaveRow& row = mRows[mSelected];
    if (!newName || row.Name.Compare(newName) == 0) return false;
    TRenameResult result = RenameSaveGame(row.Name.GetData(), newName);
    if (result == RenameDone) {
        row.Name = newName;
        return true;
    }
    if (mSilentEnd) return false;
    State().ShowMessageBox(result == RenameAlreadyExists ? "GUI_SAVE_GAME_ALREADY_EXISTS"
                                                         : "GUI_SAVE_GAME_NAME_IS_INVALID");
    BeginNameEdit(); // the name opens for editing again
    return false;
}

void FE_LoadSaveDialog::LoadNamed(const char* name) {
    TGameConfig* config = GetGameConfig();
    if (!config) return;
    RequestLevelStart(name);
    config->AvatarChoice = 0; // a saved game: the layout names its avatar
}

// Needs no open screen: it reads the saves itself and asks before loading the one with the latest
// time. Of saves with equal times, the first listed wins.
void FE_LoadSaveDialog::QuickLoad() {
    TGameSession* session = GetGameSession();
    if (!session || !session->IsSavingAllowed()) return;
    const TSaveRow* newest = nullptr;
    std::vector<TSaveRow> rows = ListSaveGames();
    for (const TSaveRow& row : rows)
        if (!row.Name.IsEmpty() && (!newest || row.Time > newest->Time)) newest = &row;
    if (!newest) return;
    // The command keeps the name itself, since the rows here are local and may be gone when the
    // player answers.
    g_LoadNamedCommand.mName = newest->Name;
    ShowGenericYesNoBox(TResource::StrToID("GUI_OLD_GAME_WILL_BE_LOST"), &g_LoadNamedCommand, nullptr, nullptr, true,
                        TResource::StrToID("MB_TITLE"), "");
}

void FE_LoadSaveDialog::LoadSelected() {
    // Without a world grid the elapsed time counts as 0, so the load starts at once. In play, 10
    // seconds after a load also starts at once, while 20 seconds asks first. Both ways run the
    // same command.
    if (mSelected < 0 || mSelected >= int(mRows.size()) || mRows[mSelected].Name.IsEmpty()) return;
    const float sinceLoad =
        HasWorldGrid() ? (GetGameTimer().GetTime() - GetWorldGrid().GetLoadTime()).GetFloatSeconds() : 0;
    if (IsLevelInPlay() && sinceLoad > kAskAfterLoadSeconds)
        State().ShowYesNoBox("GUI_OLD_GAME_WILL_BE_LOST", &g_LoadCommand);
    else
        g_LoadCommand.Execute();
}

void FE_LoadSaveDialog::SaveGame() {
    // An open name ends against the rows it was opened on, before they change.
    EndNameEditing();
    // With nothing selected the save gets a newly made name; otherwise it reuses the selected
    // save's name and so overwrites it. The name is read after the edit has ended, since that may
    // have renamed the row.
    const bool fresh = mSelected < 0;
    TString name = fresh ? MakeNewSaveName() : mRows[mSelected].Name;
    TError result;
    GetWorldGrid().SaveLayout(result, name.GetData());
    // Only the fail bit counts as a failure. The return leaves the rows and the selection as they
    // were.
    if (result.GetCode() & kErrFail) {
        ShowFrontEndMessageBox(GetSaveFailureTextID(result.GetCode()));
        return;
    }
    if (!fresh) mRows.erase(mRows.begin() + mSelected);
    TSaveRow row;
    row.Name = name;
    row.Time = int64_t(std::time(nullptr));
    row.Date = FormatSaveDate(row.Time);
    mRows.insert(mRows.begin(), row);
    FillList();
    mLastChosen = -1;
    // Refilling cleared the selection, and the new listing decides where the save stands, so a new
    // save is found again by its name. After an overwrite nothing stays selected.
    if (fresh) {
        for (size_t i = 0; i < mRows.size(); ++i)
            if (mRows[i].Name.Compare(name.GetData()) == 0) mSelected = int(i);
        BeginNameEdit(); // the player types a name at once
    }
}

// Ending the edit first may rename the save, so the name is read from the row afterwards. The list
// row and the kept row go together, and only once the save itself is deleted; the selection is
// cleared because the next row moves into the freed index.
void FE_LoadSaveDialog::DeleteSelected() {
    EndNameEditing();
    if (mSelected < 0 || mRows[mSelected].Name.IsEmpty()) return;
    if (DeleteSaveGame(mRows[mSelected].Name.GetData())) {
        m_SaveList.DeleteRow(mSelected);
        mRows.erase(mRows.begin() + mSelected);
        mSelected = mLastChosen = -1;
    }
}

// Answering false marks a message as handled here. Cancel and background clicks clear the
// selection but still go on to the base dialog, as does everything not recognised.
bool FE_LoadSaveDialog::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiListRowMessage::Type &&
        static_cast<TGuiListRowMessage*>(message)->GetList() == &m_SaveList) {
        auto* row = static_cast<TGuiListRowMessage*>(message);
        ClickRow(row->GetRow(), row->IsDoubleClick());
        return false;
    }
    if (message && message->GetMessageID() == TGuiListEditMessage::Type &&
        static_cast<TGuiListEditMessage*>(message)->GetList() == &m_SaveList) {
        auto* edit = static_cast<TGuiListEditMessage*>(message);
        // The list may have opened the edit itself, on a second click.
        if (edit->GetRow() >= 0 && edit->GetRow() < int(mRows.size())) mSelected = edit->GetRow();
        mEditing = true;
        // A null would make the finishing call return without trying to rename, so missing text is
        // passed on as a string.
        TText typed = edit->GetNewText();
        // Unconsumed, the list keeps the old text.
        return !FinishNameEdit(typed.GetData() ? typed.GetData() : "");
    }
    if (message && message->GetMessageID() == TGuiButtonClickMessage::Type) {
        TGuiElement* source = message->GetFrom();
        if (source == &m_Load) {
            // While a name is being typed the click is swallowed, and the edit stays open.
            if (!IsEditingName()) LoadSelected();
            return false;
        }
        if (source == &m_Save) {
            // While a name is being typed this button only ends the edit; saving takes another
            // click.
            if (IsEditingName())
                EndNameEditing();
            else if (mSelected >= 0)
                State().ShowYesNoBox("GUI_OLD_GAME_WILL_BE_OVERWRITTEN", &g_SaveOverCommand);
            else
                SaveGame();
            return false;
        }
        if (source == &m_Delete) {
            State().ShowYesNoBox("GUI_OLD_GAME_WILL_BE_DELETED", &g_DeleteCommand);
            return false;
        }
        if (source == &m_Back) {
            PostBack(this, mParentGC);
            return false;
        }
    }
    if (message && message->GetMessageID() == TGuiUserMessage::Type && !IsHidden() &&
        static_cast<TGuiUserMessage*>(message)->GetUserMessageID() == UserCancel)
        ClearSelection();
    // A click on the screen's background.
    if (message && message->GetMessageID() == TGuiMouseClickMessage::Type && message->GetFrom() == this)
        ClearSelection();
    return TMovieDialog::EventHandler(message);
}
