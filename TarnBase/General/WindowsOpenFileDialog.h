#pragma once
// The system's open and save file dialogs, offering files of one extension
// and all files.
#include "TarnBase/General/Strings/StringInt.h"

class TWindowsOpenFileDialog {
public:
    // The directory the dialogs open in; empty: the system's choice.
    static TString InitialFileDir;

    // When the user confirms, result receives the chosen path; otherwise it
    // is left as it was.
    static void Open(const TString& extension, const TString& title, TString& result);
    static void Save(const TString& extension, const TString& title, TString& result);
    static void SetInitialFileDirectory(const TString& directory);

private:
    static void Run(bool save, const TString& extension, const TString& title, TString& result);
};
