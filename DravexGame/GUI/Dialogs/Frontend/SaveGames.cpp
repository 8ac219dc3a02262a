/*
 * Lists, names, renames and deletes the save files, and carries out saves in two steps. Each save
 * is a ".lay" file in the folder from GetSaveFolder, and SaveFile turns a name into its host path.
 * QuickSave and AutoSave only record a name in the shared request. UpdateRequestedSave must then
 * be called repeatedly: one call raises the alert, a later one writes the layout and takes the
 * alert down. CanSaveGame is asked at the request and again at both steps, since the game may
 * change in between.
 */
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"

#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "TarnGUI/Controls/Dialog.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Forest.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/LayoutFile.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The host path of a save's file.
fs::path SaveFile(const char* name) {
    std::string path = GetSaveFolder().GetData();
    path += name;
    path += ".lay";
    return fs::path(Win32ResolvePath(path.c_str()));
}

bool SaveExists(const char* name) {
    // With an error code exists() does not throw; a path that cannot be examined counts as not
    // there.
    std::error_code ignored;
    return fs::exists(SaveFile(name), ignored);
}

int64_t FileTime(const fs::path& path) {
    std::error_code failed;
    auto written = fs::last_write_time(path, failed);
    // A file whose time cannot be read gets 0, so it sorts as the oldest of its group and is the
    // first autosave to be overwritten.
    if (failed) return 0;
    auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

bool BeginsNoCase(const char* text, const TString& prefix) {
    // An empty prefix must match nothing: comparing zero characters reports equality, which would
    // put every save among the autosaves.
    return !prefix.IsEmpty() && strncasecmp(text, prefix.GetData(), std::strlen(prefix.GetData())) == 0;
}

struct TRequestedSave {
    // Empty means that no save is requested.
    TString Pending;
    // Stands in for the dialog's visibility while no alert dialog is set.
    bool AlertShown = false;
    uint32_t LastFailure = 0;
};

TRequestedSave& Requested() {
    static TRequestedSave requested;
    return requested;
}

} // namespace

TString GetSaveFolder() {
    TString folder = GetLayoutDirectory();
    std::error_code ignored;
    fs::create_directories(Win32ResolvePath(folder.GetData()), ignored);
    return folder;
}

TString FormatSaveDate(int64_t time) {
    std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    TString text;
    if (!localtime_r(&seconds, &local)) return TString("???");
    // Months count from 0 and years from 1900, so 5 March 2024 at 14:07 gives "03/05/24 14:07".
    text.SPrintf("%.2d/%.2d/%.2d %.2d:%.2d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900 - 2000,
                 local.tm_hour, local.tm_min);
    return text;
}

TString GetQuickSaveName() { return LookupString("GUI_QUICK_SAVE_NAME"); }

TString GetAutoSaveName(int slot) {
    TString name = LookupString("GUI_AUTO_SAVE_NAME");
    // The first slot has the bare name and later ones add their number, as in " 2"; the bare name
    // is thus a prefix of them all, which ListSaveGames relies on.
    if (slot > 1) {
        TString number;
        name.Append(number.SPrintf(" %d", slot).GetData());
    }
    return name;
}

std::vector<TSaveRow> ListSaveGames() {
    std::vector<TSaveRow> rows;
    std::error_code failed;
    const TString quick = GetQuickSaveName(), automatic = GetAutoSaveName(1);
    for (const fs::directory_entry& entry :
         fs::directory_iterator(Win32ResolvePath(GetSaveFolder().GetData()), failed)) {
        std::string file = entry.path().filename().string();
        // The length is checked first so that the suffix pointer cannot start before the text.
        if (!entry.is_regular_file() || file.size() < 4 || strcasecmp(file.c_str() + file.size() - 4, ".lay") != 0)
            continue;
        TSaveRow row;
        row.Name = file.substr(0, file.size() - 4).c_str();
        row.Time = FileTime(entry.path());
        row.Date = FormatSaveDate(row.Time);
        // Groups give the order of the rows: 0 quick save, 1 autosaves, 2 separator, 3 all other
        // saves.
        row.Group = row.Name.Compare(quick.GetData()) == 0 ? 0 : BeginsNoCase(row.Name.GetData(), automatic) ? 1 : 3;
        rows.push_back(row);
    }
    // The separator is added only when a quick save or autosave exists; the sort then moves it
    // below them by its group.
    if (std::any_of(rows.begin(), rows.end(), [](const TSaveRow& row) { return row.Group < 2; })) {
        TSaveRow separator;
        separator.Group = 2;
        rows.push_back(separator);
    }
    // Newest first by the file's time: the date text does not sort by year.
    std::stable_sort(rows.begin(), rows.end(), [](const TSaveRow& a, const TSaveRow& b) {
        return a.Group != b.Group ? a.Group < b.Group : a.Time > b.Time;
    });
    return rows;
}

TString MakeNewSaveName() {
    // The name is cut at its first full stop before the code goes on: cut
    // after, a default name with a full stop would lose every code.
    TString base = LookupString("GUI_DEFAULT_SAVE_NAME");
    if (const char* dot = std::strchr(base.GetData(), '.')) base = base.Left(int(dot - base.GetData()));
    // Tries " A" to " Z", then " AA", " BB" and so on, repeating one letter and growing by one
    // each round, until a name is free.
    for (int length = 1;; ++length) {
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            TString name = base;
            name.Append(" ");
            name.Append(std::string(size_t(length), letter).c_str());
            if (!SaveExists(name.GetData())) return name;
        }
    }
}

TString ChooseAutoSaveName() {
    TGameConfig* config = GetGameConfig();
    // At least one slot is used whatever the configuration says, so the loop always yields a name.
    int slots = std::max(1, config ? config->NumberOfAutoSaves : 3);
    TString oldest;
    int64_t oldestTime = 0;
    for (int slot = 1; slot <= slots; ++slot) {
        TString name = GetAutoSaveName(slot);
        if (!SaveExists(name.GetData())) return name;
        int64_t time = FileTime(SaveFile(name.GetData()));
        // Reached only while every slot so far is taken. On equal times the lower slot is kept.
        if (oldest.IsEmpty() || time < oldestTime) {
            oldest = name;
            oldestTime = time;
        }
    }
    return oldest;
}

TRenameResult RenameSaveGame(const char* oldName, const char* newName) {
    if (!oldName || !IsPlainFileName(oldName) || !newName || !IsPlainFileName(newName)) return RenameInvalid;
    if (!SaveExists(oldName)) return RenameInvalid;
    fs::path from = SaveFile(oldName), to = SaveFile(newName);
    std::error_code failed;
    // Checked here because fs::rename would silently replace an existing file.
    if (fs::exists(to, failed)) return RenameAlreadyExists;
    // The companions first, noting what this rename made, so that a failed
    // rename takes them away again.
    std::string checkPoints = Win32ResolvePath(GetCheckPointFileName(newName).GetData());
    std::string trees = Win32ResolvePath(TEntForest::GetTreeCachePath(newName).c_str());
    // Must be noted before the copies below, or the cleanup could not tell files that were already
    // there from new ones.
    bool hadCheckPoints = fs::exists(checkPoints, failed), hadTrees = !trees.empty() && fs::exists(trees, failed);
    CopyCheckPointFile(oldName, newName);
    TEntForest::CopyGeneratedTrees(oldName, newName);
    fs::rename(from, to, failed);
    if (!failed) return RenameDone;
    if (!hadCheckPoints) fs::remove(checkPoints, failed);
    if (!hadTrees && !trees.empty()) fs::remove(trees, failed);
    return RenameInvalid;
}

bool DeleteSaveGame(const char* name) {
    if (!name || !IsPlainFileName(name)) return false;
    std::error_code failed;
    // Also false when there was no such file to remove.
    return fs::remove(SaveFile(name), failed) && !failed;
}

uint32_t GetSaveFailureTextID(int32_t result) {
    // When both bits are set, the lack of space is the reason given.
    if (result & 0x8000) return TResource::StrToID("GUI_SAVE_NOT_ENOUGH_SPACE");
    if (result & 0x4000) return TResource::StrToID("GUI_SAVE_COULD_NOT_OPEN_FILE");
    return TResource::StrToID("GUI_SAVE_UNKNOWN_REASON");
}

bool CanSaveGame(bool bringToFront) {
    if (!DF_LevelDesign) {
        TGameSession* session = GetGameSession();
        TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
        // The cast gives null for a missing entity as well as for one of another type, and either
        // forbids saving.
        auto* avatar = player ? dynamic_cast<TEntCharacter*>(FindEntity(player->GetDravexEntityID())) : nullptr;
        if (!session || !session->IsSavingAllowed() || !avatar || avatar->IsIncapacitated()) return false;
    }
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return true;
    // Finds the end of the unbroken run of states, from the bottom up, that allow saving. With top
    // 3 and only state 2 refusing, allowed ends at 1; bringToFront then pops back to state 1, and
    // without it the answer is false.
    int top = controller->GetTopUIStateIndex(), allowed = -1;
    while (allowed < top && controller->GetUIState(allowed + 1)->AllowsSaving()) ++allowed;
    if (allowed == top) return true;
    if (!bringToFront || allowed < 0) return false;
    controller->PopToUIState(controller->GetUIState(allowed));
    return true;
}

// A newer request replaces one still pending, and null clears it.
void RequestSave(const char* name) { Requested().Pending = name ? name : ""; }

void QuickSave() {
    // A quick save may close screens that forbid saving; an autosave leaves them open and is
    // skipped.
    if (CanSaveGame(true)) RequestSave(GetQuickSaveName().GetData());
}

void AutoSave() {
    if (CanSaveGame(false)) RequestSave(ChooseAutoSaveName().GetData());
}

namespace {

TDialog* g_SavingAlert = nullptr;

bool IsAlertUp() { return g_SavingAlert ? !g_SavingAlert->IsHidden() : Requested().AlertShown; }

void SetAlertUp(bool shown) {
    Requested().AlertShown = shown;
    if (!g_SavingAlert) return;
    if (shown)
        if (TGuiElement* parent = g_SavingAlert->GetParent()) parent->BringToFront(g_SavingAlert);
    g_SavingAlert->SetHidden(!shown);
}

} // namespace

void SetSavingAlertDialog(TDialog* dialog) { g_SavingAlert = dialog; }

TDialog* GetSavingAlertDialog() { return g_SavingAlert; }

void CancelPendingSave() {
    Requested().Pending = TString();
    SetAlertUp(false);
}

const TString& GetPendingSaveName() { return Requested().Pending; }

void UpdateRequestedSave() {
    TRequestedSave& requested = Requested();
    if (!IsAlertUp()) {
        // Only the alert is raised in this call, so that it is already up when a later call starts
        // writing.
        if (!requested.Pending.IsEmpty() && CanSaveGame(false)) SetAlertUp(true);
        return;
    }
    // If saving is no longer allowed, the name stays pending and a later call can raise the alert
    // again.
    if (CanSaveGame(false)) {
        GetSaveFolder(); // made when missing, as for every save
        TError result;
        GetWorldGrid().SaveLayout(result, requested.Pending.GetData());
        const bool failed = (result.GetCode() & kErrFail) != 0;
        requested.LastFailure = failed ? GetSaveFailureTextID(result.GetCode()) : 0;
        // Cleared after a failure too, so that a failing save is not repeated on each update.
        requested.Pending = TString();
        if (failed)
            ShowGenericYesNoBox(requested.LastFailure, nullptr, nullptr, nullptr, true, TResource::StrToID("MB_TITLE"),
                                "");
    }
    SetAlertUp(false);
}

bool IsSavingAlertShown() { return IsAlertUp(); }

uint32_t GetLastSaveFailure() { return Requested().LastFailure; }
