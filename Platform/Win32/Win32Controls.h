#pragma once
// Dialogs from resource templates, menus and tree-view controls. Headless:
// a dialog is a window of the stand-in's window table whose controls are
// child windows ("SysTreeView32", "Edit", "Button", "Static") with their
// IDs; a tree view keeps its items in memory and answers the TVM_ messages;
// a popup menu opens nowhere and sends the command a test scripted for it.
//
// Resources: the module that owns a dialog or menu template registers it
// with Win32SetDialogResource / Win32SetMenuResource (the stand-in's
// resource compiler); the Load and Create calls find it by module and ID.
#include "Platform/Win32/Win32Dialog.h"
#include "Platform/Win32/Win32Message.h"
#include "Platform/Win32/Win32Types.h"
#include "Platform/Win32/Win32Window.h"

#include <functional>
#include <string>
#include <vector>

typedef intptr_t INT_PTR;
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_INITDIALOG 0x0110

// Menu item flags.
#define MF_BYCOMMAND 0x0000
#define MF_UNCHECKED 0x0000
#define MF_GRAYED 0x0001
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_SEPARATOR 0x0800
#define TPM_LEFTBUTTON 0x0000

// Edit and button styles used by dialog templates.
#define ES_RIGHT 0x0002
#define ES_UPPERCASE 0x0008
#define ES_NUMBER 0x2000
#define BS_DEFPUSHBUTTON 0x0001
#define DS_MODALFRAME 0x80
#define DS_SETFONT 0x40

// --- Tree view ---
struct _TREEITEM;
typedef _TREEITEM* HTREEITEM;

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004

#define TVIF_TEXT 0x0001
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIS_SELECTED 0x0002
#define TVIS_EXPANDED 0x0020

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_CARET 0x0009

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)

typedef struct tagNMHDR {
    HWND hwndFrom;
    uintptr_t idFrom;
    UINT code;
} NMHDR;

typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMA;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
} TVINSERTSTRUCTA;

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA;

// --- Dialogs ---
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
// Modal: runs the next scripted answer (Win32PushDialogScript) on the open
// dialog until EndDialog; without a script, or when the script leaves the
// dialog open, the dialog gets IDCANCEL.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
HWND GetParent(HWND window);
// Minimises the window.
BOOL CloseWindow(HWND window);
BOOL IsIconic(HWND window);

// --- Menus ---
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU GetSubMenu(HMENU menu, int position);
HMENU GetMenu(HWND window);
BOOL DestroyMenu(HMENU menu);
// Returns the item's previous check state, or -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);
// The item's flags (MF_CHECKED, MF_GRAYED, ...), or -1 when there is none.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
// Sends the owner WM_COMMAND of the scripted choice (Win32PushPopupMenuChoice);
// nothing without one. Returns whether a choice was made.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// --- Resource templates (the stand-in's resource compiler) ---
struct Win32MenuItemTemplate {
    std::string text; // empty for a separator
    UINT id = 0;
    UINT flags = 0;                           // MF_CHECKED, MF_GRAYED, MF_SEPARATOR
    std::vector<Win32MenuItemTemplate> items; // a popup's own items
};
struct Win32DialogItemTemplate {
    std::string className;
    std::string text;
    int id = 0;
    RECT rect{}; // left, top, right, bottom
    DWORD style = 0;
};
struct Win32DialogTemplate {
    std::string caption;
    RECT rect{};
    DWORD style = 0;
    int menuID = 0; // 0 for none
    std::vector<Win32DialogItemTemplate> items;
};
void Win32SetDialogResource(HINSTANCE instance, int id, const Win32DialogTemplate& dialog);
void Win32SetMenuResource(HINSTANCE instance, int id, const std::vector<Win32MenuItemTemplate>& items);

// --- Test seams ---
// One answer per modal dialog, first pushed first used; the function works
// the dialog (SetDlgItemTextA, SendMessageA WM_COMMAND IDOK, ...).
void Win32PushDialogScript(std::function<void(HWND dialog)> script);
// A command ID for the next TrackPopupMenu; 0 picks nothing.
void Win32PushPopupMenuChoice(UINT command);
void Win32ClearControlScripts();
// How many popup menus were tracked, and the last one's position.
int Win32PopupMenuCount();
POINT Win32LastPopupMenuPosition();
