/*
 * Uses a file's last-write time as its build time. A path is taken from the caller or asked of
 * Windows for a loaded module, then turned into text through TFileTime. Failures come back as
 * fixed texts, with a false result where the function returns bool.
 */
#include "TarnBase/General/BuildTime.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileTime.h"

namespace {

const char* const kBuildTimeUnavailable = "<Buildtime Unavailable>";
const char* const kNoBuildTime = "No build time";
const char* const kExeNameError = "<ERROR GETTING EXENAME>";

// The file's last-write time in the build-time form; false when unreadable.
bool FileBuildTime(const char* path, TString& out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    return TFileTime(data.ftLastWriteTime).GetBuildTimeAsciiString(out);
}

// The module's full path; false when it cannot be had or did not fit.
bool ModulePath(HMODULE module, TString& out) {
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, buffer, MAX_PATH);
    // GetModuleFileNameA returns the buffer size when it had to cut the path, so a length of
    // MAX_PATH counts as failure.
    if (length == 0 || length >= MAX_PATH) return false;
    out = buffer;
    return true;
}

} // namespace

TString GetBuildTimeString(const TString* path) {
    TString file;
    if (path)
        file = *path;
    else if (!ModulePath(nullptr, file))
        return TString(kBuildTimeUnavailable);
    TString time;
    if (!FileBuildTime(file.GetData(), time)) return TString(kBuildTimeUnavailable);
    return time;
}

bool GetModuleTimeString(const char* moduleName, TString& out) {
    // Set first, so each early return below leaves this text in place.
    out = kNoBuildTime;
    // Finds a module already loaded; it neither loads one nor adds a reference to be released.
    HMODULE module = GetModuleHandleA(moduleName);
    if (!module) return false;
    TString path;
    if (!ModulePath(module, path)) return false;
    TString time;
    if (!FileBuildTime(path.GetData(), time)) return false;
    out = time;
    return true;
}

bool GetExePath(TString& out) {
    if (ModulePath(nullptr, out)) return true;
    out = kExeNameError;
    return false;
}
