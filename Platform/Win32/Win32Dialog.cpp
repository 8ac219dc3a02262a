/*
 * Answers message boxes and file dialogs without showing a window. A call that passes its argument
 * checks picks an answer, prints the exchange and appends a record to a log, all under the lock of
 * one shared script. Scripted answers are used up in the order they were pushed, with separate
 * queues and logs for message boxes and file dialogs.
 */
#include "Platform/Win32/Win32Dialog.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace {

struct DialogScript {
    std::mutex lock;
    std::deque<int> messageBoxAnswers;
    std::vector<Win32MessageBoxCall> messageBoxLog;
    // An entry without a value is a scripted cancel, which differs from an empty queue: that falls
    // through to the environment variable.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<Win32FileDialogCall> fileLog;
    // Shared by all threads and separate from the code GetLastError returns.
    DWORD lastError = 0;
};

DialogScript& Script() {
    // Never freed, so a dialog opened from a static destructor at exit still finds it.
    static DialogScript* script = new DialogScript;
    return *script;
}

struct AnswerName {
    const char* name;
    int value;
};
constexpr AnswerName kAnswerNames[] = {{"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},
                                       {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                                       {"IDNO", IDNO}};

const char* AnswerText(int answer) {
    for (const AnswerName& entry : kAnswerNames)
        if (entry.value == answer) return entry.name;
    // Reachable because a scripted answer may be any number.
    return "?";
}

// The buttons of a message box type, left to right.
std::vector<int> Buttons(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

std::optional<int> EnvironmentAnswer() {
    const char* text = std::getenv("DRAVEX_MESSAGEBOX_ANSWER");
    if (!text || !*text) return std::nullopt;
    // Names match in any letter case. Otherwise the whole text must be a decimal number: "6" gives
    // IDYES, while "6x" gives no answer.
    for (const AnswerName& entry : kAnswerNames)
        if (strcasecmp(entry.name, text) == 0) return entry.value;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end && *end == '\0') return static_cast<int>(value);
    return std::nullopt;
}

int ChooseAnswer(DialogScript& script, UINT type) {
    // A scripted answer is returned without checking that the box has such a button; an
    // environment answer must match one, or the default button is used.
    if (!script.messageBoxAnswers.empty()) {
        int answer = script.messageBoxAnswers.front();
        script.messageBoxAnswers.pop_front();
        return answer;
    }
    std::vector<int> buttons = Buttons(type);
    if (std::optional<int> wanted = EnvironmentAnswer())
        for (int button : buttons)
            if (button == *wanted) return button;
    // MB_YESNO with MB_DEFBUTTON2 gives index 1, so IDNO. With MB_OK the same flag points past the
    // only button, and the first is used instead.
    size_t defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    return buttons[defaultIndex < buttons.size() ? defaultIndex : 0];
}

// A filter list is pairs of zero-terminated texts ended by an empty one.
std::vector<std::pair<std::string, std::string>> FilterPairs(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!filter) return pairs;
    // Each step skips a text and its terminator, so "Text\0*.txt\0\0" gives one pair and then
    // stops at the empty text. An empty pattern is still stored but ends the loop, since reading
    // on could run past the end of the list.
    while (*filter) {
        std::string description = filter;
        filter += description.size() + 1;
        std::string pattern = filter;
        filter += pattern.size() + 1;
        pairs.emplace_back(description, pattern);
        if (pattern.empty()) break;
    }
    return pairs;
}

std::optional<std::string> FileAnswer(DialogScript& script, bool save) {
    // A scripted cancel is returned as it is, without consulting the environment.
    if (!script.fileAnswers.empty()) {
        std::optional<std::string> answer = script.fileAnswers.front();
        script.fileAnswers.pop_front();
        return answer;
    }
    const char* text = std::getenv(save ? "DRAVEX_SAVEFILE_ANSWER" : "DRAVEX_OPENFILE_ANSWER");
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

BOOL RunFileDialog(LPOPENFILENAMEA dialog, bool save) {
    DialogScript& script = Script();
    // Held for the whole call. The helpers take the script by reference and must not lock it
    // again, because the mutex is not recursive.
    std::lock_guard<std::mutex> guard(script.lock);
    // A null dialog reports the same error as a wrong size. Either one returns before a scripted
    // answer is used up or a log entry is made.
    if (!dialog ||
        (dialog->lStructSize != sizeof(OPENFILENAMEA) && dialog->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
        script.lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    Win32FileDialogCall call;
    call.save = save;
    call.title = dialog->lpstrTitle ? dialog->lpstrTitle : (save ? "Save As" : "Open");
    call.filters = FilterPairs(dialog->lpstrFilter);
    call.filterIndex = dialog->nFilterIndex;
    call.initialDir = dialog->lpstrInitialDir ? dialog->lpstrInitialDir : "";
    call.flags = dialog->Flags;
    call.structSize = dialog->lStructSize;
    call.maxFile = dialog->nMaxFile;
    std::optional<std::string> answer = FileAnswer(script, save);
    // Cleared before the fit check, so that a plain cancel reads as 0 and not as an earlier
    // dialog's error.
    script.lastError = 0;
    // The terminator counts: a path of 8 characters needs nMaxFile of at least 9. When it does not
    // fit, the scripted answer is already used up and the call is logged as unconfirmed.
    if (answer && (!dialog->lpstrFile || answer->size() + 1 > dialog->nMaxFile)) {
        script.lastError = FNERR_BUFFERTOOSMALL;
        answer.reset();
    }
    std::fprintf(stderr, "[%s dialog] %s -> %s\n", save ? "Save" : "Open", call.title.c_str(),
                 answer ? answer->c_str() : "(cancelled)");
    if (answer) {
        std::memcpy(dialog->lpstrFile, answer->c_str(), answer->size() + 1);
        // Offsets count from the start of the path: "maps/a.txt" has its slash at 4 and dot at 6,
        // giving file offset 5 and extension offset 7. In "v1.2/map" the dot belongs to the
        // directory, so the extension offset is 0.
        size_t slash = answer->find_last_of("/\\");
        size_t dot = answer->rfind('.');
        dialog->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
        dialog->nFileExtension =
            static_cast<WORD>(dot == std::string::npos || (slash != std::string::npos && dot < slash) ? 0 : dot + 1);
        call.confirmed = true;
        call.answer = *answer;
    }
    script.fileLog.push_back(call);
    return answer ? TRUE : FALSE;
}

} // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    Win32MessageBoxCall call;
    call.caption = caption ? caption : "Error";
    call.text = text ? text : "";
    call.type = type;
    call.answer = ChooseAnswer(script, type);
    std::fprintf(stderr, "[MessageBox] %s: %s -> %s\n", call.caption.c_str(), call.text.c_str(),
                 AnswerText(call.answer));
    script.messageBoxLog.push_back(call);
    return call.answer;
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog) { return RunFileDialog(dialog, false); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog) { return RunFileDialog(dialog, true); }

DWORD CommDlgExtendedError() {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    return script.lastError;
}

void Win32PushMessageBoxAnswer(int answer) {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    script.messageBoxAnswers.push_back(answer);
}

void Win32ClearMessageBoxScript() {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    script.messageBoxAnswers.clear();
    script.messageBoxLog.clear();
}

std::vector<Win32MessageBoxCall> Win32MessageBoxLog() {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    // The copy is made under the lock, so later boxes do not change what the caller holds.
    return script.messageBoxLog;
}

void Win32PushFileDialogAnswer(const char* path) {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    script.fileAnswers.push_back(path ? std::optional<std::string>(path) : std::nullopt);
}

void Win32ClearFileDialogScript() {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    script.fileAnswers.clear();
    script.fileLog.clear();
}

std::vector<Win32FileDialogCall> Win32FileDialogLog() {
    DialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    return script.fileLog;
}
