/*
 * Implements dialogs, menus and tree views on tables in one shared Controls record, on top of the
 * window calls declared elsewhere. Templates are registered first; CreateDialogParamA then looks
 * one up, builds the dialog window and its child controls, and records them so that GetDlgItem and
 * DialogProc can find them. DialogBoxParamA plays a queued script where a user would act, and
 * TrackPopupMenu does the same with queued commands. One non-recursive mutex guards all the
 * tables, so the code releases it before it calls a dialog procedure, sends a message or creates
 * or destroys a window, since any of these can come back in here.
 */
#include "Platform/Win32/Win32Controls.h"

#include "Platform/Win32/Win32CommonControlsInternal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

const char* const kDialogClass = "#32770";
const char* const kTreeClass = "SysTreeView32";

// The tree links items by handle, not by pointer: parent is null for a top-level item, and
// children holds the display order.
struct TreeItem {
    HTREEITEM parent = nullptr;
    std::vector<HTREEITEM> children;
    std::string text;
    LPARAM param = 0;
    UINT state = 0;
};

struct Tree {
    std::map<HTREEITEM, TreeItem> items;
    std::vector<HTREEITEM> roots;
    HTREEITEM selected = nullptr;
    // Counter for new handles. It only grows, even when the tree is cleared, so a handle of a
    // deleted item never names a later one in the same tree.
    uintptr_t next = 1;
};

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    // Set for a popup item; the submenu is a record of its own in Controls::menus and is destroyed
    // together with the menu that holds this item.
    HMENU sub = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
};

struct Dialog {
    DLGPROC proc = nullptr;
    // EndDialog sets ended and result but leaves the window alive; DialogBoxParamA reads both
    // before it destroys the window.
    bool ended = false;
    INT_PTR result = 0;
    // Owned by the dialog: DialogProc destroys it with the window.
    HMENU menu = nullptr;
    std::map<int, HWND> controls;
};

typedef std::pair<HINSTANCE, int> ResourceKey;

// The helpers that take a Controls or Tree reference do not lock; their callers must already hold
// this mutex. Taking it a second time on the same thread is not allowed for std::mutex, so none of
// them may call a public function of this group.
struct Controls {
    std::mutex lock;
    std::map<HWND, Tree> trees;
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    std::map<HWND, Dialog> dialogs;
    std::map<HWND, int> controlIDs;
    std::map<HWND, bool> iconic;
    std::map<ResourceKey, Win32DialogTemplate> dialogResources;
    std::map<ResourceKey, std::vector<Win32MenuItemTemplate>> menuResources;
    std::deque<std::function<void(HWND)>> dialogScripts;
    std::deque<UINT> popupChoices;
    int popupCount = 0;
    POINT lastPopup{};
};

Controls& TheControls() {
    static Controls* controls = new Controls; // outlives statics that close windows at exit
    return *controls;
}

// A name made with MAKEINTRESOURCEA carries its number in the pointer value. A real string name
// maps to -1 and so finds only a resource registered under -1.
int ResourceID(LPCSTR name) { return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : -1; }

// --- Window procedures of the control classes ---

void ForgetControl(HWND window) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    c.controlIDs.erase(window);
    c.iconic.erase(window);
}

LRESULT CALLBACK PlainControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) ForgetControl(window);
    // Swallowed because the default handling of WM_CLOSE destroys the window, and a control should
    // live as long as its dialog.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void DestroyMenuRecord(Controls& c, HMENU menu) {
    auto found = c.menus.find(menu);
    if (found == c.menus.end()) return;
    // The record leaves the table before its submenus are visited, because the recursive calls
    // erase from the same table. The local pointer keeps the item list alive until the loop ends.
    std::unique_ptr<Menu> record = std::move(found->second);
    c.menus.erase(found);
    for (MenuItem& item : record->items)
        if (item.sub) DestroyMenuRecord(c, item.sub);
}

// Looks up the dialog's own procedure, gives it the message first, and falls back to default
// handling when it returns 0. Messages that arrive before CreateDialogParamA has stored the record
// find no procedure and go straight to the default.
LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = nullptr;
    {
        Controls& c = TheControls();
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.dialogs.find(window);
        if (found != c.dialogs.end()) proc = found->second.proc;
    }
    // Runs without the lock, since the procedure will typically call GetDlgItem, EndDialog and the
    // like. On WM_NCDESTROY it runs before the cleanup below, so the dialog's record can still be
    // looked up at that point.
    INT_PTR handled = proc ? proc(window, message, wParam, lParam) : 0;
    if (message == WM_NCDESTROY) {
        std::map<int, HWND> controls;
        {
            Controls& c = TheControls();
            std::lock_guard<std::mutex> guard(c.lock);
            auto found = c.dialogs.find(window);
            if (found != c.dialogs.end()) {
                // The control list is copied out so that the windows can be destroyed after the
                // lock is released; destroying one leads to ForgetControl, which takes the lock
                // itself.
                controls = found->second.controls;
                if (found->second.menu) DestroyMenuRecord(c, found->second.menu);
                c.dialogs.erase(found);
            }
            c.iconic.erase(window);
        }
        for (auto& entry : controls) DestroyWindow(entry.second);
    }
    if (handled) return handled;
    // A dialog closes through its own procedure only.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// --- Tree view ---

void EraseSubtree(Tree& tree, HTREEITEM item) {
    auto found = tree.items.find(item);
    if (found == tree.items.end()) return;
    std::vector<HTREEITEM> children = found->second.children;
    for (HTREEITEM child : children) EraseSubtree(tree, child);
    if (tree.selected == item) tree.selected = nullptr;
    tree.items.erase(item);
}

// Returns the list that holds the children of parent, with null and TVI_ROOT both meaning the top
// level, or null for an unknown handle. The pointer stays valid while other items are inserted,
// because std::map does not move its elements.
std::vector<HTREEITEM>* Siblings(Tree& tree, HTREEITEM parent) {
    if (!parent || parent == TVI_ROOT) return &tree.roots;
    auto found = tree.items.find(parent);
    return found == tree.items.end() ? nullptr : &found->second.children;
}

LRESULT InsertItem(Tree& tree, const TVINSERTSTRUCTA* insert) {
    if (!insert) return 0;
    // Stored as null so that a top-level item has a single form of parent, and TVGN_PARENT answers
    // 0 for it.
    HTREEITEM parent = insert->hParent == TVI_ROOT ? nullptr : insert->hParent;
    std::vector<HTREEITEM>* siblings = Siblings(tree, parent);
    if (!siblings) return 0;
    // Handles are made-up keys, not addresses: the first item gets 16, the second 32. Starting at
    // 1 keeps null free to mean no item.
    HTREEITEM handle = reinterpret_cast<HTREEITEM>(tree.next++ * 16);
    TreeItem item;
    item.parent = parent;
    const TVITEMA& data = insert->item;
    if ((data.mask & TVIF_TEXT) && data.pszText) item.text = data.pszText;
    if (data.mask & TVIF_PARAM) item.param = data.lParam;
    if (data.mask & TVIF_STATE) item.state = data.state & data.stateMask;
    tree.items[handle] = item;
    // Appending is the default, used for TVI_LAST, for null and for a handle that is not among the
    // siblings. With siblings 16 and 32, inserting 48 after 16 gives 16, 48, 32.
    auto position = siblings->end();
    if (insert->hInsertAfter == TVI_FIRST) {
        position = siblings->begin();
    } else if (insert->hInsertAfter != TVI_LAST && insert->hInsertAfter) {
        auto after = std::find(siblings->begin(), siblings->end(), insert->hInsertAfter);
        if (after != siblings->end()) position = after + 1;
    }
    siblings->insert(position, handle);
    return reinterpret_cast<LRESULT>(handle);
}

LRESULT DeleteItem(Tree& tree, HTREEITEM item) {
    if (!item || item == TVI_ROOT) {
        tree.items.clear();
        tree.roots.clear();
        tree.selected = nullptr;
        return TRUE;
    }
    auto found = tree.items.find(item);
    if (found == tree.items.end()) return FALSE;
    // The item must leave its parent's list while its record still exists, because the parent
    // handle is read from that record.
    if (std::vector<HTREEITEM>* siblings = Siblings(tree, found->second.parent))
        siblings->erase(std::remove(siblings->begin(), siblings->end(), item), siblings->end());
    EraseSubtree(tree, item);
    return TRUE;
}

// Answers one step of a walk through the tree; 0 means there is nothing in that direction, the
// handle is unknown or the flag is not handled. The root and caret queries ignore item, and a
// child query on null or TVI_ROOT gives the first top-level item.
LRESULT NextItem(Tree& tree, WPARAM flag, HTREEITEM item) {
    auto handle = [](HTREEITEM h) { return reinterpret_cast<LRESULT>(h); };
    if (flag == TVGN_ROOT) return tree.roots.empty() ? 0 : handle(tree.roots.front());
    if (flag == TVGN_CARET) return handle(tree.selected);
    if (flag == TVGN_CHILD) {
        std::vector<HTREEITEM>* children = Siblings(tree, item);
        return children && !children->empty() ? handle(children->front()) : 0;
    }
    auto found = tree.items.find(item);
    if (found == tree.items.end()) return 0;
    if (flag == TVGN_PARENT) return handle(found->second.parent);
    if (flag == TVGN_NEXT) {
        // The list is there for any stored item: deleting a parent also deletes everything below
        // it, so no item outlives its parent.
        std::vector<HTREEITEM>* siblings = Siblings(tree, found->second.parent);
        auto at = std::find(siblings->begin(), siblings->end(), item);
        return at != siblings->end() && at + 1 != siblings->end() ? handle(*(at + 1)) : 0;
    }
    return 0;
}

LRESULT GetItem(Tree& tree, TVITEMA* data) {
    if (!data) return FALSE;
    auto found = tree.items.find(data->hItem);
    if (found == tree.items.end()) return FALSE;
    const TreeItem& item = found->second;
    if ((data->mask & TVIF_TEXT) && data->pszText && data->cchTextMax > 0) {
        // One place is kept for the terminating zero: with cchTextMax 4, the text "Hello" comes
        // back as "Hel".
        size_t count = std::min(item.text.size(), static_cast<size_t>(data->cchTextMax - 1));
        std::memcpy(data->pszText, item.text.data(), count);
        data->pszText[count] = 0;
    }
    if (data->mask & TVIF_PARAM) data->lParam = item.param;
    // A zero stateMask asks for all state bits here, whereas InsertItem stores no state bits when
    // the mask is zero.
    if (data->mask & TVIF_STATE) data->state = item.state & (data->stateMask ? data->stateMask : ~0u);
    // Filled in whatever the mask says, and it is the number of direct children, not just a yes or
    // no.
    data->cChildren = static_cast<int>(item.children.size());
    return TRUE;
}

// Answers the TVM_ messages from the Tree of this window, which is created on first use. Selection
// is handled apart from the rest because it has to notify the parent after the lock is released.
LRESULT CALLBACK TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Controls& c = TheControls();
    if (message == TVM_SELECTITEM) {
        NMTREEVIEWA notice{};
        {
            std::lock_guard<std::mutex> guard(c.lock);
            Tree& tree = c.trees[window];
            HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
            // A null item is allowed and clears the selection; an unknown handle leaves it as it
            // was and sends no notice.
            if (item && !tree.items.count(item)) return FALSE;
            notice.itemOld.hItem = tree.selected;
            tree.selected = item;
            notice.itemNew.hItem = item;
            if (item) notice.itemNew.lParam = tree.items[item].param;
            notice.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
            // Read under the lock, since the notice itself is completed and sent outside it.
            notice.hdr.idFrom = static_cast<uintptr_t>(c.controlIDs[window]);
        }
        notice.hdr.hwndFrom = window;
        notice.hdr.code = TVN_SELCHANGEDA;
        // Sent synchronously, so the notice can live on the stack. The parent may query this tree
        // from its handler, which would lock again if the mutex were still held. Selecting the
        // current item again also sends a notice.
        if (HWND parent = GetParent(window))
            SendMessageA(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        return TRUE;
    }
    {
        std::lock_guard<std::mutex> guard(c.lock);
        Tree& tree = c.trees[window];
        switch (message) {
        case TVM_INSERTITEMA: return InsertItem(tree, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
        case TVM_DELETEITEM: return DeleteItem(tree, reinterpret_cast<HTREEITEM>(lParam));
        case TVM_GETCOUNT: return static_cast<LRESULT>(tree.items.size());
        case TVM_GETNEXTITEM: return NextItem(tree, wParam, reinterpret_cast<HTREEITEM>(lParam));
        case TVM_GETITEMA: return GetItem(tree, reinterpret_cast<TVITEMA*>(lParam));
        case TVM_EXPAND: {
            auto found = tree.items.find(reinterpret_cast<HTREEITEM>(lParam));
            if (found == tree.items.end()) return FALSE;
            if (wParam & TVE_EXPAND)
                found->second.state |= TVIS_EXPANDED;
            else if (wParam & TVE_COLLAPSE)
                found->second.state &= ~static_cast<UINT>(TVIS_EXPANDED);
            return TRUE;
        }
        // Drops the items, then leaves the switch so that PlainControlProc can forget the control
        // ID once this block has released the lock.
        case WM_NCDESTROY: c.trees.erase(window); break;
        default: break;
        }
    }
    return PlainControlProc(window, message, wParam, lParam);
}

// Runs its body once per process, however many dialogs are created. The classes have to exist
// before CreateWindowExA is called with their names.
void RegisterControlClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::pair<const char*, WNDPROC> classes[] = {{kDialogClass, DialogProc},
                                                           {kTreeClass, TreeProc},
                                                           {"Edit", PlainControlProc},
                                                           {"Static", PlainControlProc}};
        for (const auto& entry : classes) {
            WNDCLASSA info{};
            info.lpfnWndProc = entry.second;
            info.lpszClassName = entry.first;
            RegisterClassA(&info);
        }
        Win32RegisterCommonControlClasses();
    });
}

// Turns a template into menu records, innermost first: a submenu is stored before the item that
// refers to it. An item with items of its own gets MF_POPUP even if the template does not set it.
HMENU BuildMenu(Controls& c, const std::vector<Win32MenuItemTemplate>& items) {
    auto record = std::make_unique<Menu>();
    for (const Win32MenuItemTemplate& source : items) {
        MenuItem item;
        item.text = source.text;
        item.id = source.id;
        item.flags = source.flags;
        if (!source.items.empty()) {
            item.sub = BuildMenu(c, source.items);
            item.flags |= MF_POPUP;
        }
        record->items.push_back(item);
    }
    // The handle is the record's address, taken before the move empties the pointer. Moving a
    // unique_ptr does not move the Menu, so the handle stays correct.
    HMENU handle = record.get();
    c.menus[handle] = std::move(record);
    return handle;
}

// Searches depth first and returns the first command with this ID. Popup items are searched
// through but never returned themselves, and separators are skipped, so an ID of 0 does not match
// one. The pointer may be used only while the caller holds the lock.
MenuItem* FindMenuItem(Controls& c, HMENU menu, UINT id) {
    auto found = c.menus.find(menu);
    if (found == c.menus.end()) return nullptr;
    for (MenuItem& item : found->second->items) {
        if (item.sub) {
            if (MenuItem* inner = FindMenuItem(c, item.sub, id)) return inner;
        } else if (item.id == id && !(item.flags & MF_SEPARATOR)) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

LRESULT CALLBACK Win32PlainControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PlainControlProc(window, message, wParam, lParam);
}

// --- Dialogs ---

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init) {
    RegisterControlClasses();
    Controls& c = TheControls();
    Win32DialogTemplate source;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.dialogResources.find(ResourceKey(instance, ResourceID(templateName)));
        if (found == c.dialogResources.end()) return nullptr;
        source = found->second;
    }
    const RECT& r = source.rect;
    // Created hidden even if the template asks for WS_VISIBLE, so the procedure can fill the
    // controls during WM_INITDIALOG before the dialog is shown.
    HWND dialog = CreateWindowExA(0, kDialogClass, source.caption.c_str(), source.style & ~WS_VISIBLE, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, parent, nullptr, instance, nullptr);
    if (!dialog) return nullptr;
    // Loaded outside the locked block because LoadMenuA takes the lock. Each dialog gets its own
    // copy, so check marks set in one do not appear in another.
    HMENU menu = source.menuID ? LoadMenuA(instance, MAKEINTRESOURCEA(source.menuID)) : nullptr;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        Dialog& record = c.dialogs[dialog];
        record.proc = proc;
        record.menu = menu;
    }
    for (const Win32DialogItemTemplate& item : source.items) {
        const RECT& ir = item.rect;
        HWND control =
            CreateWindowExA(0, item.className.c_str(), item.text.c_str(), WS_CHILD | WS_VISIBLE | item.style, ir.left,
                            ir.top, ir.right - ir.left, ir.bottom - ir.top, dialog, nullptr, instance, nullptr);
        // A control that cannot be created is left out and the dialog is still built; GetDlgItem
        // then finds nothing new under that ID.
        if (!control) continue;
        std::lock_guard<std::mutex> guard(c.lock);
        c.controlIDs[control] = item.id;
        c.dialogs[dialog].controls[item.id] = control;
    }
    // Comes after all controls are recorded, so the procedure can reach them by ID. The return
    // value is not used.
    if (proc) proc(dialog, WM_INITDIALOG, 0, init);
    // The procedure may have destroyed the dialog while initialising, hence the check.
    if ((source.style & WS_VISIBLE) && IsWindow(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

// Creates the dialog, runs at most one script on it, cancels it if it is still open, then destroys
// it and returns the result. A dialog that cannot be created gives -1 and leaves the queued script
// for the next one.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init) {
    HWND dialog = CreateDialogParamA(instance, templateName, parent, proc, init);
    if (!dialog) return -1;
    Controls& c = TheControls();
    std::function<void(HWND)> script;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.dialogScripts.empty()) {
            script = std::move(c.dialogScripts.front());
            c.dialogScripts.pop_front();
        }
    }
    // Copies the result only if EndDialog has been called on a dialog that is still recorded;
    // otherwise the caller's value stays untouched.
    auto ended = [&](INT_PTR* result) {
        std::lock_guard<std::mutex> guard(c.lock);
        auto found = c.dialogs.find(dialog);
        if (found == c.dialogs.end() || !found->second.ended) return false;
        *result = found->second.result;
        return true;
    };
    // This value remains if the script destroys the window itself, because the result stored by
    // EndDialog goes away with the dialog's record.
    INT_PTR result = IDCANCEL;
    if (script) script(dialog);
    // Gives the procedure the chance to answer a cancel with its own EndDialog result. If
    // EndDialog(dialog, 5) was already called, ended copies 5 into result and nothing is sent.
    if (IsWindow(dialog) && !ended(&result)) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    // Asked again because the IDCANCEL command may have ended the dialog just now, with a result
    // that has to be picked up.
    if (IsWindow(dialog) && !ended(&result)) result = IDCANCEL;
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Controls& c = TheControls();
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto entry = c.dialogs.find(dialog);
        if (entry != c.dialogs.end()) {
            entry->second.ended = true;
            entry->second.result = result;
            found = true;
        }
    }
    // Hides only. The window and its controls stay readable until DialogBoxParamA, or the owner of
    // a modeless dialog, destroys it.
    if (found) ShowWindow(dialog, SW_HIDE);
    return found ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.dialogs.find(dialog);
    if (found == c.dialogs.end()) return nullptr;
    auto control = found->second.controls.find(id);
    return control == found->second.controls.end() ? nullptr : control->second;
}

int GetDlgCtrlID(HWND control) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.controlIDs.find(control);
    return found == c.controlIDs.end() ? 0 : found->second;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // Leaves an empty string for a missing control, so the caller does not read an
        // uninitialised buffer.
        if (text && maxCount > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, text, maxCount));
}

HWND GetParent(HWND window) {
    Win32WindowInfo info;
    return Win32GetWindowInfo(window, &info) ? info.parent : nullptr;
}

// Despite the name nothing is destroyed; the window is only marked for IsIconic.
BOOL CloseWindow(HWND window) {
    if (!IsWindow(window)) return FALSE;
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    c.iconic[window] = true;
    return TRUE;
}

BOOL IsIconic(HWND window) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.iconic.find(window);
    return found != c.iconic.end() && found->second;
}

// --- Menus ---

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.menuResources.find(ResourceKey(instance, ResourceID(name)));
    if (found == c.menuResources.end()) return nullptr;
    return BuildMenu(c, found->second);
}

// Gives null for a position out of range and also for an item that opens no submenu. The handle
// still belongs to the parent menu and is destroyed with it.
HMENU GetSubMenu(HMENU menu, int position) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.menus.find(menu);
    if (found == c.menus.end() || position < 0 || position >= static_cast<int>(found->second->items.size()))
        return nullptr;
    return found->second->items[static_cast<size_t>(position)].sub;
}

// Knows only the menus of dialogs; any other window gives null.
HMENU GetMenu(HWND window) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    auto found = c.dialogs.find(window);
    return found == c.dialogs.end() ? nullptr : found->second.menu;
}

BOOL DestroyMenu(HMENU menu) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.menus.count(menu)) return FALSE;
    DestroyMenuRecord(c, menu);
    return TRUE;
}

// Looks the item up by command ID, in submenus too. MF_UNCHECKED is 0, so clearing is the case
// where MF_CHECKED is absent: checking a plain item returns 0, and unchecking it afterwards
// returns 8.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    MenuItem* item = FindMenuItem(c, menu, id);
    if (!item) return static_cast<DWORD>(-1);
    DWORD previous = item->flags & MF_CHECKED;
    if (flags & MF_CHECKED)
        item->flags |= MF_CHECKED;
    else
        item->flags &= ~static_cast<UINT>(MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT id, UINT) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    MenuItem* item = FindMenuItem(c, menu, id);
    // The value for a missing item has every bit set, so a caller must compare with -1 before
    // testing a flag such as MF_CHECKED.
    return item ? item->flags : static_cast<UINT>(-1);
}

// Counts the popup and remembers its position even when no choice is queued. A queued choice is
// used up by this call and is not checked against the menu's items; 0 counts as picking nothing.
BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*) {
    Controls& c = TheControls();
    UINT choice = 0;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.menus.count(menu)) return FALSE;
        ++c.popupCount;
        c.lastPopup = POINT{x, y};
        if (!c.popupChoices.empty()) {
            choice = c.popupChoices.front();
            c.popupChoices.pop_front();
        }
    }
    // Sent after the lock is released, because the owner's command handler may well open a dialog
    // or change a menu.
    if (choice && owner) SendMessageA(owner, WM_COMMAND, MAKEWPARAM(choice, 0), 0);
    return choice ? TRUE : FALSE;
}

// --- Resources and test seams ---

void Win32SetDialogResource(HINSTANCE instance, int id, const Win32DialogTemplate& dialog) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    // Registering the same module and ID again replaces the template; dialogs already built are
    // unaffected, as they were made from a copy.
    c.dialogResources[ResourceKey(instance, id)] = dialog;
}

void Win32SetMenuResource(HINSTANCE instance, int id, const std::vector<Win32MenuItemTemplate>& items) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    c.menuResources[ResourceKey(instance, id)] = items;
}

void Win32PushDialogScript(std::function<void(HWND dialog)> script) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    c.dialogScripts.push_back(std::move(script));
}

void Win32PushPopupMenuChoice(UINT command) {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    c.popupChoices.push_back(command);
}

// Resets what tests queue and count. Registered resources, open dialogs and loaded menus stay as
// they are.
void Win32ClearControlScripts() {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    c.dialogScripts.clear();
    c.popupChoices.clear();
    c.popupCount = 0;
    c.lastPopup = POINT{};
}

int Win32PopupMenuCount() {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.popupCount;
}

POINT Win32LastPopupMenuPosition() {
    Controls& c = TheControls();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.lastPopup;
}
