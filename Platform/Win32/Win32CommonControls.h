#pragma once
// Common controls of dialog templates: check boxes, track bars, progress
// bars, list boxes and combo boxes, and window timers. Headless: every
// control keeps its state in memory and answers its messages; a timer only
// records its interval, and a test sends WM_TIMER when it wants a tick.
#include "Platform/Win32/Win32Message.h"
#include "Platform/Win32/Win32Types.h"
#include "Platform/Win32/Win32Window.h"

typedef uintptr_t UINT_PTR;

#define WM_TIMER 0x0113
#define WM_VSCROLL 0x0115

// Notification codes (high word of WM_COMMAND's wParam).
#define BN_CLICKED 0
#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300

// Styles used by dialog templates.
#define BS_AUTOCHECKBOX 0x0003L
#define BS_GROUPBOX 0x0007L
#define BS_CENTER 0x0300L
#define BS_MULTILINE 0x2000L
#define BS_FLAT 0x8000L
#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_RIGHT 0x0002L
#define SS_BLACKFRAME 0x0007L
#define ES_AUTOHSCROLL 0x0080L
#define DS_CENTER 0x0800L

// Check boxes.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002

// Track bars.
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_LEFT 0x0004
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)

// Progress bars.
#define PROGRESS_CLASSA "msctls_progress32"
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

// List boxes.
#define LBS_SORT 0x0002L
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A

// Combo boxes.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151

// The open-file dialog's multiple selection.
#ifndef OFN_ALLOWMULTISELECT
#define OFN_ALLOWMULTISELECT 0x00000200
#endif

void InitCommonControls();

// Records the timer; returns its ID (0 for no window).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, void* function);
BOOL KillTimer(HWND window, UINT_PTR id);

HWND SetFocus(HWND window);
HWND GetFocus();

// Test seams: the interval of a window's timer (0 when none is set).
UINT Win32TimerInterval(HWND window, UINT_PTR id);
