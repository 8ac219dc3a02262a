#pragma once
// The common colour dialog (ChooseColorA), answered by script: headless
// there is nobody to pick a colour.
#include "Platform/Win32/Win32Types.h"

#include <vector>

typedef DWORD COLORREF;

#define RGB(r, g, b)                                                                                                   \
    (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) |                   \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_SOLIDCOLOR 0x00000080

typedef struct tagCHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    const char* lpTemplateName;
} CHOOSECOLORA, *LPCHOOSECOLORA;

// TRUE with the chosen colour in rgbResult when the (scripted) user
// confirms; FALSE when cancelled, or with no answer scripted. A scripted
// answer may also set custom colours.
BOOL ChooseColorA(LPCHOOSECOLORA choice);

// Test seams.
struct Win32ColourDialogCall {
    COLORREF initial = 0;
    DWORD flags = 0;
    DWORD structSize = 0;
    COLORREF* customColours = nullptr;
    bool confirmed = false;
};
// A colour confirms the next dialog with it; cancel cancels it.
void Win32PushColourDialogAnswer(COLORREF colour);
void Win32PushColourDialogCancel();
// The next confirmed dialog also stores the colour as custom colour index.
void Win32SetColourDialogCustomColour(int index, COLORREF colour);
void Win32ClearColourDialogScript(); // also empties the log
std::vector<Win32ColourDialogCall> Win32ColourDialogLog();
