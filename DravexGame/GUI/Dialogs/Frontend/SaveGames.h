#pragma once
// The saved games behind the load and save dialog: the save folder and its
// listing, the names of new and automatic saves, renaming and deleting a
// save, and the requested saves (quick, automatic, scripted) that are
// written a frame after the saving alert shows.
//
// A save is one ".lay" file of the layout directory; its name is the file
// name without ".lay". Game thread only.
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>
#include <vector>

class TDialog;

// A row of the save list. Groups: 0 the quick save, 1 automatic saves, 2
// the empty separator row, 3 every other save.
struct TSaveRow {
    TString Name;
    TString Date;     // "%.2d/%.2d/%.2d %.2d:%.2d" (month, day, year - 2000, hour, minute)
    int64_t Time = 0; // last write time, seconds since the epoch
    int32_t Group = 3;
};

// The layout directory, made when missing.
TString GetSaveFolder();
// Every save, sorted by group, then newest file first; an empty separator
// row follows the quick and automatic saves when there are any.
std::vector<TSaveRow> ListSaveGames();
// The date text of a file time, "???" when it cannot be converted.
TString FormatSaveDate(int64_t time);

// The string-table names of the quick save and of the first automatic save.
TString GetQuickSaveName();
TString GetAutoSaveName(int slot); // slot from 1
// The default save name with the first letter code (A..Z, AA..ZZ, AAA..)
// whose file does not exist, cut at its first full stop.
TString MakeNewSaveName();
// The first automatic-save slot without a file, else the oldest one.
TString ChooseAutoSaveName();

enum TRenameResult : int32_t { RenameDone = 0, RenameAlreadyExists = 1, RenameInvalid = 2 };
// Renames a save and copies its loading check-points and generated trees.
// The new name must be one plain file-name component and name no existing
// save; on any failure nothing the rename made is left behind.
TRenameResult RenameSaveGame(const char* oldName, const char* newName);
bool DeleteSaveGame(const char* name);

// The text ID of a failed save: "GUI_SAVE_NOT_ENOUGH_SPACE" (bit 0x8000),
// "GUI_SAVE_COULD_NOT_OPEN_FILE" (bit 0x4000), else
// "GUI_SAVE_UNKNOWN_REASON".
uint32_t GetSaveFailureTextID(int32_t result);

// Whether the game may be saved now: level design mode, or the session
// allows saving and the local player's avatar is there and not
// incapacitated; and every UI state from the bottom of the stack up allows
// saving. bringToFront first pops the states above the highest that does.
bool CanSaveGame(bool bringToFront);

// The requested save, written by UpdateRequestedSave.
void RequestSave(const char* name);
void QuickSave();
void AutoSave();
void CancelPendingSave();
const TString& GetPendingSaveName();
// Once a frame: with a save pending and allowed, the saving alert is shown;
// on the next frame the save is written (a failure opens a message box and
// its text ID is kept) and the alert hidden.
void UpdateRequestedSave();
bool IsSavingAlertShown();
// The "SavingAlertIcon" dialog the requested saves show (null: none made,
// the alert is then only a flag).
void SetSavingAlertDialog(TDialog* dialog);
TDialog* GetSavingAlertDialog();
// The text ID of the last failed save, 0 when the last one worked.
uint32_t GetLastSaveFailure();
