#pragma once
// Message queues, window messages, keyboard translation and accelerators.
// Every thread has a queue of its own, made on first use; a window's posted
// messages go to the queue of the thread that created it. WM_QUIT is not
// queued: PostQuitMessage marks the queue, and the quit message is handed out
// once no posted message is left, as on Windows.
#include "Platform/Win32/Win32Types.h"
#include "Platform/Win32/Win32Window.h"

#include <vector>

typedef void* HACCEL;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A
#define WM_POWERBROADCAST 0x0218
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE states (low word of wParam).
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SYSCOMMAND commands (wParam with its low four bits cleared).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90

// keybd_event flags.
#define KEYEVENTF_KEYUP 0x0002

// Key flags in the high word of a key message's lParam: Alt is held.
#define KF_ALTDOWN 0x2000

#define LOWORD(l) (static_cast<WORD>(static_cast<uintptr_t>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF))
#define MAKEWPARAM(l, h)                                                                                               \
    (static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(l) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))
#define MAKELPARAM(l, h)                                                                                               \
    (static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(l) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))

// Looks at the calling thread's queue. A null window takes messages of any
// window and thread messages; first = last = 0 takes every message.
BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT removeFlags);
// Waits for and removes the next message; returns 0 for WM_QUIT, else non-zero.
BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
// WM_KEYDOWN of a key that types a character posts WM_CHAR (WM_SYSKEYDOWN:
// WM_SYSCHAR) ahead of everything else in the queue. Letters type lower case
// unless Shift is down. Returns non-zero for every key message, as Windows
// does, whether or not it typed a character.
BOOL TranslateMessage(const MSG* message);
// Calls the window procedure of the message's window; 0 for thread messages.
LRESULT DispatchMessageA(const MSG* message);
// A null window posts a thread message to the calling thread.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, on the calling thread.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// The key state as the calling thread has taken key messages from its queue:
// the high bit (a negative result) is set while the key is down. The low bit
// is the toggle of Num Lock, Caps Lock and Scroll Lock, which is the same for
// every thread.
short GetKeyState(int virtualKey);
// A synthesised key stroke. Nothing is posted here: a press of a toggle key
// flips its toggle, and every call is kept for the test seam below.
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);

// Accelerator tables are resources of a module (null: the executable). A
// virtual-key entry matches WM_KEYDOWN (WM_SYSKEYDOWN with FALT) when Shift
// and Control are as it asks; a character entry matches WM_CHAR. A match
// sends WM_COMMAND (command, 1) to the window and returns 1.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR tableName);
int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG message);

// Test seams.
// Puts an accelerator table among a module's resources (null: the executable).
void Win32SetAcceleratorResource(HINSTANCE instance, LPCSTR tableName, const ACCEL* entries, int count);
void Win32ClearAcceleratorResources();
// Posted messages waiting in the calling thread's queue (WM_QUIT not counted).
int Win32PendingMessageCount();
// Empties the calling thread's queue, the quit mark and its key state.
void Win32ResetMessageQueue();
// Sets a toggle key's state, as the keyboard had it before the program ran.
void Win32SetKeyToggled(int virtualKey, bool on);
// The keybd_event calls so far, in order, emptied by the call.
struct Win32KeyEvent {
    BYTE virtualKey;
    BYTE scanCode;
    DWORD flags;
};
std::vector<Win32KeyEvent> Win32TakeKeyEvents();
