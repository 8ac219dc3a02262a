#include "TarnBase/General/WindowsOpenFileDialog.h"

#include "Platform/Win32/windows.h"

#include <cstdio>
#include <cstring>

TString TWindowsOpenFileDialog::InitialFileDir;

namespace {

constexpr int kBufferSize = 256;

// "lay files (*.lay)", "*.lay", "All files (*.*)", "*.*", each ending in a
// zero byte, and one more zero byte to end the list. False when the
// extension is too long for the buffer.
bool BuildFilter(const char* extension, char (&filter)[kBufferSize]) {
    int length = std::snprintf(filter, kBufferSize, "%s files (*.%s)\t*.%s\tAll files (*.*)\t*.*\t", extension,
                               extension, extension);
    if (length < 0 || length >= kBufferSize) return false;
    for (char* p = filter; *p; ++p)
        if (*p == '\t') *p = '\0';
    return true;
}

} // namespace

void TWindowsOpenFileDialog::Open(const TString& extension, const TString& title, TString& result) {
    Run(false, extension, title, result);
}

void TWindowsOpenFileDialog::Save(const TString& extension, const TString& title, TString& result) {
    Run(true, extension, title, result);
}

void TWindowsOpenFileDialog::SetInitialFileDirectory(const TString& directory) { InitialFileDir = directory; }

void TWindowsOpenFileDialog::Run(bool save, const TString& extension, const TString& title, TString& result) {
    char filter[kBufferSize];
    if (!BuildFilter(extension.GetData(), filter)) {
        OutputDebugStringA("TWindowsOpenFileDialog: file extension too long for the filter list\n");
        return;
    }
    char fileName[kBufferSize] = "";
    char initialDir[kBufferSize] = "";

    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileName;
    dialog.nMaxFile = kBufferSize;
    dialog.lpstrTitle = title.GetData();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
    if (InitialFileDir.GetLength() > 0) {
        // A directory that does not fit is not offered rather than cut short.
        if (InitialFileDir.GetLength() < kBufferSize) {
            std::memcpy(initialDir, InitialFileDir.GetData(), InitialFileDir.GetLength() + 1);
            dialog.lpstrInitialDir = initialDir;
        } else {
            OutputDebugStringA("TWindowsOpenFileDialog: initial directory too long, not used\n");
        }
    }
    BOOL confirmed = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (confirmed) result = fileName;
}
