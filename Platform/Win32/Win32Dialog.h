#pragma once
// Message boxes and the common open and save dialogs. Headless, nobody is
// there to answer: each question is printed to standard error and answered
// from a script that tests fill, else from an environment variable, else by
// the default choice, so that nothing ever waits for a person.
#include "Platform/Win32/Win32Types.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// MessageBoxA types: the buttons (low four bits), icons, default button.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Returns the answer: the next scripted one; else DRAVEX_MESSAGEBOX_ANSWER
// ("IDYES", "IDNO", "IDOK", ... or the number) when it names a button of this
// box; else the default button (MB_DEFBUTTONn, the first by default).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPVOID lpfnHook;
    LPCSTR lpTemplateName;
    // Fields of the later, larger record.
    LPVOID pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;

// The record without the later fields (what older callers fill).
#define OPENFILENAME_SIZE_VERSION_400A (offsetof(OPENFILENAMEA, pvReserved))

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_STRUCTSIZE 0x0001

// Return TRUE with the chosen path in lpstrFile when the (scripted) user
// confirms, FALSE when cancelled or the path does not fit (see
// CommDlgExtendedError). Answers: the next scripted one; else the variable
// DRAVEX_OPENFILE_ANSWER or DRAVEX_SAVEFILE_ANSWER (a path; empty cancels);
// else cancel.
BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog);
BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog);
// 0 after a confirmation or a cancel; else why the last dialog failed.
DWORD CommDlgExtendedError();

// Test seams.
void Win32PushMessageBoxAnswer(int answer);
void Win32ClearMessageBoxScript(); // also empties the log
struct Win32MessageBoxCall {
    std::string caption;
    std::string text;
    UINT type = 0;
    int answer = 0;
};
std::vector<Win32MessageBoxCall> Win32MessageBoxLog();

// A path confirms the dialog with it; null cancels.
void Win32PushFileDialogAnswer(const char* path);
void Win32ClearFileDialogScript(); // also empties the log
struct Win32FileDialogCall {
    bool save = false;
    std::string title;
    // (description, pattern) pairs of the filter list, in order.
    std::vector<std::pair<std::string, std::string>> filters;
    DWORD filterIndex = 0;
    std::string initialDir;
    DWORD flags = 0;
    DWORD structSize = 0;
    DWORD maxFile = 0;
    bool confirmed = false;
    std::string answer;
};
std::vector<Win32FileDialogCall> Win32FileDialogLog();
