/*
 * Drives dialogs, a tree view and popup menus of the Win32 layer through the ordinary API calls,
 * with scripts queued beforehand in place of a user. The tests register their templates under a
 * made-up module handle, open dialogs on them and watch the outcome through RecordingProc, which
 * writes to two globals. Those globals and the script queue outlive a test, so a test that counts
 * messages or depends on the queue clears them first.
 */
#include "Platform/Win32/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An arbitrary non-null value that serves as the key for registering and finding templates; it
// must not be dereferenced.
HINSTANCE TestModule() { return reinterpret_cast<HINSTANCE>(0x7e570000); }

// Dialog 500 names menu 501 as its own, control 10 is the tree view and 11 the edit. Several tests
// call this in one process, so registering the same ids again has to work.
void RegisterTestResources() {
    Win32DialogTemplate dialog;
    dialog.caption = "Test";
    dialog.rect = RECT{0, 0, 100, 50};
    dialog.menuID = 501;
    dialog.items = {{"SysTreeView32", "", 10, RECT{0, 0, 100, 40}, 0}, {"Edit", "start", 11, RECT{}, 0}};
    Win32SetDialogResource(TestModule(), 500, dialog);
    Win32MenuItemTemplate popup{"&Menu", 0, 0, {{"&One", 1001, MF_CHECKED, {}}, {"", 0, MF_SEPARATOR, {}}}};
    Win32SetMenuResource(TestModule(), 501, {popup});
}

// Receives WM_COMMAND messages alone, so its size counts commands and not all the traffic of a
// dialog.
std::vector<std::pair<UINT, WPARAM>> gMessages;
std::string gInitialText;

// Reading edit 11 during WM_INITDIALOG shows that the controls already exist with their text by
// then. A command ends the dialog with its id, the low word of wParam, so the result of
// DialogBoxParamA tells which command arrived.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        char text[32];
        GetDlgItemTextA(dialog, 11, text, sizeof text);
        gInitialText = text;
    }
    if (message == WM_COMMAND) {
        gMessages.emplace_back(message, wParam);
        EndDialog(dialog, static_cast<INT_PTR>(LOWORD(wParam)));
        return 1;
    }
    return 0;
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The zero fill makes the result an empty string if the control writes nothing.
std::string Text(HWND tree, HTREEITEM item) {
    char text[64] = {};
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

HTREEITEM Next(HWND tree, WPARAM flag, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
}

} // namespace

TEST(Win32Controls, ModalDialogWithoutScriptIsCancelledAndCleansUp) {
    RegisterTestResources();
    Win32ClearControlScripts();
    gMessages.clear();
    // Compared as a difference, so windows left open elsewhere do not disturb the check.
    int windows = Win32WindowCount();
    // With no script queued the dialog gets IDCANCEL as a WM_COMMAND, so it still closes through
    // RecordingProc.
    EXPECT_EQ(IDCANCEL, DialogBoxParamA(TestModule(), MAKEINTRESOURCEA(500), nullptr, RecordingProc, 0));
    ASSERT_EQ(1u, gMessages.size());
    EXPECT_EQ(static_cast<WPARAM>(IDCANCEL), LOWORD(gMessages[0].second));
    EXPECT_EQ("start", gInitialText);
    EXPECT_EQ(windows, Win32WindowCount()); // the dialog and its controls are gone

    Win32PushDialogScript([](HWND dialog) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); });
    EXPECT_EQ(IDOK, DialogBoxParamA(TestModule(), MAKEINTRESOURCEA(500), nullptr, RecordingProc, 0));
    // No dialog 999 is registered; -1 reports that none was created.
    EXPECT_EQ(-1, DialogBoxParamA(TestModule(), MAKEINTRESOURCEA(999), nullptr, RecordingProc, 0));
}

TEST(Win32Controls, TreeViewKeepsOrderAndDeletesSubtrees) {
    RegisterTestResources();
    HWND dialog = CreateDialogParamA(TestModule(), MAKEINTRESOURCEA(500), nullptr, RecordingProc, 0);
    HWND tree = GetDlgItem(dialog, 10);
    ASSERT_NE(nullptr, tree);
    // Inserted out of order: a goes before b and c directly after it, which gives a, b, c at the
    // root.
    HTREEITEM b = Insert(tree, TVI_ROOT, TVI_LAST, "b");
    HTREEITEM a = Insert(tree, TVI_ROOT, TVI_FIRST, "a");
    HTREEITEM c = Insert(tree, TVI_ROOT, b, "c");
    HTREEITEM child = Insert(tree, b, TVI_LAST, "child");
    Insert(tree, child, TVI_LAST, "grandchild");
    EXPECT_EQ(5, SendMessageA(tree, TVM_GETCOUNT, 0, 0));
    EXPECT_EQ(a, Next(tree, TVGN_ROOT, nullptr));
    EXPECT_EQ(b, Next(tree, TVGN_NEXT, a));
    EXPECT_EQ(c, Next(tree, TVGN_NEXT, b));
    EXPECT_EQ(b, Next(tree, TVGN_PARENT, child));
    EXPECT_EQ("child", Text(tree, Next(tree, TVGN_CHILD, b)));

    // Takes child and grandchild along with b, so 5 - 3 = 2 items remain and a is now followed by
    // c.
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(2, SendMessageA(tree, TVM_GETCOUNT, 0, 0));
    EXPECT_EQ(c, Next(tree, TVGN_NEXT, a));
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(0, SendMessageA(tree, TVM_GETCOUNT, 0, 0));
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(tree));
}

TEST(Win32Controls, MenusCheckItemsAndPopupsSendTheScriptedCommand) {
    RegisterTestResources();
    Win32ClearControlScripts();
    HMENU menu = LoadMenuA(TestModule(), MAKEINTRESOURCEA(501));
    ASSERT_NE(nullptr, menu);
    HMENU popup = GetSubMenu(menu, 0);
    // The call on the menu bar reaches item 1001 inside the popup and returns its previous state;
    // an unknown id gives -1.
    EXPECT_EQ(static_cast<DWORD>(MF_CHECKED), CheckMenuItem(menu, 1001, MF_UNCHECKED));
    EXPECT_EQ(static_cast<UINT>(MF_UNCHECKED), GetMenuState(popup, 1001, 0));
    EXPECT_EQ(static_cast<DWORD>(-1), CheckMenuItem(menu, 4242, MF_CHECKED));

    HWND dialog = CreateDialogParamA(TestModule(), MAKEINTRESOURCEA(500), nullptr, RecordingProc, 0);
    gMessages.clear();
    // With no choice queued the popup closes without a command, yet it counts as shown in the
    // total of 2 below.
    EXPECT_FALSE(TrackPopupMenu(popup, TPM_LEFTBUTTON, 5, 6, 0, dialog, nullptr));
    Win32PushPopupMenuChoice(1001);
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTBUTTON, 5, 6, 0, dialog, nullptr));
    ASSERT_EQ(1u, gMessages.size());
    EXPECT_EQ(1001u, LOWORD(gMessages[0].second));
    EXPECT_EQ(2, Win32PopupMenuCount());
    DestroyWindow(dialog);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));
}
