/*
 * Checks for a running instance through a named mutex, keeps a handle on that mutex for the
 * program, and turns the command line into a configuration path. AllowThisInstance has to run
 * before AcquireInstanceMutex, since a handle already kept by this process would make the check
 * report another instance. JoinCommandLine quotes words so that GetConfigFileName can split them
 * again.
 */
#include "DravexGame/Game/Startup.h"

#include "Platform/Win32/windows.h"

#include <cstring>

namespace DravexStartup {

const char* const kInstanceMutexName = "RunDravex";
const char* const kDefaultConfigFile = "../dynamicresources/config/concept.cfg";
const char* const kAlreadyRunningText = "Warning: Already running Dravex - allow another instance?";
const char* const kErrorCaption = "Dravex Error";

namespace {

HANDLE g_instanceMutex = nullptr;

// Words separated by blanks; double quotes keep blanks inside a word. Unlike
// the switch parsing of TCommandLine, a word starting with '/' is an
// ordinary word here, so an absolute path can follow "-config".
TLibVector<TString> SplitWords(const char* text) {
    TLibVector<TString> words;
    if (!text) return words;
    while (*text) {
        while (*text == ' ') ++text;
        if (!*text) break;
        TString word;
        bool quoted = false;
        for (; *text && (quoted || *text != ' '); ++text) {
            if (*text == '"')
                quoted = !quoted;
            else
                word.Append(*text);
        }
        // A pair of quotes with nothing between them yields no word.
        if (!word.IsEmpty()) words.push_back(word);
    }
    return words;
}

} // namespace

bool AllowThisInstance() {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    // If the mutex cannot be made, the check cannot tell, and the start is allowed.
    if (!mutex) return true;
    // Read straight after CreateMutexA, before another call can replace the error code.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    if (!existed) return true;
    return MessageBoxA(nullptr, kAlreadyRunningText, kErrorCaption, MB_ICONWARNING | MB_YESNO) == IDYES;
}

void AcquireInstanceMutex() {
    if (!g_instanceMutex) g_instanceMutex = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
}

void ReleaseInstanceMutex() {
    if (!g_instanceMutex) return;
    ReleaseMutex(g_instanceMutex);
    CloseHandle(g_instanceMutex);
    g_instanceMutex = nullptr;
}

HANDLE GetInstanceMutex() { return g_instanceMutex; }

TString JoinCommandLine(int argc, char** argv) {
    TString line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line.Append(' ');
        // The argument C:\My Files\a.cfg is written in quotes and so stays one word for
        // SplitWords.
        bool quote = !argv[i][0] || std::strchr(argv[i], ' ');
        if (quote) line.Append('"');
        line.Append(argv[i]);
        if (quote) line.Append('"');
    }
    return line;
}

TString GetConfigFileName(const char* commandLine) {
    TString name(kDefaultConfigFile);
    TLibVector<TString> words = SplitWords(commandLine);
    // Stops one short of the end, so "-config" as the last word is ignored and the default stays.
    // The first "-config" with a word after it wins.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "-config") {
            name = words[i + 1];
            break;
        }
    }
    char absolute[MAX_PATH * 4];
    // If no absolute path can be made, the name is kept as it was.
    if (_fullpath(absolute, name, sizeof(absolute))) name = absolute;
    return name;
}

} // namespace DravexStartup
