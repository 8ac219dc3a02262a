/*
 * Mirrors a live task tree into a tree view inside a modeless dialog. Process counts passes and
 * has Refresh throw away the items and rebuild them recursively from the root task. Each task's
 * item carries the task pointer, which the window procedure keeps as the current selection for the
 * context menu. Windows calls static procedures, so ms_InstanceMap leads from a window handle back
 * to its monitor; an entry exists only between Initialise and Uninitialise. The options dialog
 * finds its monitor through its owner window and can change the root and the refresh interval.
 */
#include "TarnBase/General/Runtime/TaskMonitor.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/Parameters.h"

IMPLEMENT_CLASS_ID(TTaskMonitor)
IMPLEMENT_CLASS_DERIVATION_1(TTaskMonitor, TRunTask, "TarnBase/General/Runtime/TaskMonitor.h")

TLibMap<HWND, TTaskMonitor*> TTaskMonitor::ms_InstanceMap;
HINSTANCE TTaskMonitor::ms_hModule = nullptr;
HMENU TTaskMonitor::ms_ContextMenu = nullptr;
// One selection shared by all monitors. It holds no reference, so the task may be gone by the time
// a command uses it; compare it with the tree before dereferencing it.
TTask* TTaskMonitor::ms_SelectedTask = nullptr;
// Carries the button choice from the options dialog's WM_COMMAND to its WM_CLOSE, where the fields
// are read.
bool TTaskMonitor::ms_OptionsConfirmed = false;

namespace {

// The library's own resources: the monitor dialog, its menus and the options
// dialog, as the stand-in's resource compiler holds them.
void RegisterMonitorResources(HINSTANCE module) {
    // Starts at -1 rather than null, so that a null module handle still gets its resources
    // registered the first time.
    static HINSTANCE registered = reinterpret_cast<HINSTANCE>(-1);
    if (registered == module) return;
    registered = module;

    Win32DialogTemplate monitor;
    monitor.caption = "Task Monitor v0.1";
    monitor.rect = RECT{0, 0, 208, 206};
    monitor.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    monitor.menuID = TTaskMonitor::IDR_MONITORMENU;
    monitor.items.push_back(
        {"SysTreeView32", "", TTaskMonitor::IDC_TASKTREE, RECT{0, 0, 208, 207}, TVS_HASBUTTONS | TVS_HASLINES});
    Win32SetDialogResource(module, TTaskMonitor::IDD_TASKMONITOR, monitor);

    Win32DialogTemplate options;
    options.caption = "Task Monitor Options";
    options.rect = RECT{0, 0, 203, 36};
    options.style = DS_MODALFRAME | WS_CAPTION | WS_SYSMENU;
    options.items = {
        {"Static", "Root Task Address:", -1, RECT{7, 7, 77, 15}, 0},
        {"Static", "Update every # frames:", -1, RECT{7, 21, 87, 29}, 0},
        {"Edit", "", TTaskMonitor::IDC_ROOTADDRESS, RECT{89, 5, 143, 17}, ES_RIGHT | ES_UPPERCASE},
        {"Edit", "", TTaskMonitor::IDC_UPDATEFRAMES, RECT{89, 19, 143, 31}, ES_RIGHT | ES_NUMBER},
        {"Button", "OK", IDOK, RECT{146, 5, 196, 19}, BS_DEFPUSHBUTTON},
        {"Button", "Cancel", IDCANCEL, RECT{146, 21, 196, 35}, 0},
    };
    Win32SetDialogResource(module, TTaskMonitor::IDD_OPTIONS, options);

    Win32MenuItemTemplate file{"&File", 0, 0, {}};
    // Capture starts checked to agree with the initial value of mCapture.
    file.items = {{"&Capture", TTaskMonitor::ID_FILE_CAPTURE, MF_CHECKED, {}},
                  {"&Options...", TTaskMonitor::ID_FILE_OPTIONS, 0, {}},
                  {"E&xit", TTaskMonitor::ID_FILE_EXIT, 0, {}}};
    Win32SetMenuResource(module, TTaskMonitor::IDR_MONITORMENU, {file});

    Win32MenuItemTemplate context{"Context", 0, 0, {}};
    context.items = {{"&Active", TTaskMonitor::ID_CONTEXT_ACTIVE, MF_CHECKED | MF_GRAYED, {}},
                     {"", 0, MF_SEPARATOR, {}},
                     {"&Create Task...", TTaskMonitor::ID_CONTEXT_CREATETASK, 0, {}},
                     {"&Load Task...", TTaskMonitor::ID_CONTEXT_LOADTASK, 0, {}},
                     {"&Save Task as...", TTaskMonitor::ID_CONTEXT_SAVETASKAS, 0, {}},
                     {"&Terminate Task", TTaskMonitor::ID_CONTEXT_TERMINATETASK, 0, {}}};
    Win32SetMenuResource(module, TTaskMonitor::IDR_CONTEXTMENU, {context});
}

// Depth-first search that only compares the wanted pointer and never dereferences it, so it can be
// asked about a stale or typed-in address. The tree must hold no cycles, or the recursion would
// not end.
bool ContainsTask(TTask* at, TTask* task) {
    if (at == task) return true;
    if (!at->IsDerivedFrom(TTaskListBase::CLASS_ID)) return false;
    auto* list = static_cast<TTaskListBase*>(static_cast<TTask*>(at->GetAPI(TTaskListBase::CLASS_ID)));
    for (int i = 0; i < list->GetNumChildren(); ++i)
        if (ContainsTask(list->GetChild(i), task)) return true;
    return false;
}

} // namespace

TTaskMonitor::~TTaskMonitor() {
    // In a destructor the virtual call resolves to this class's Uninitialise, not to an override
    // further down.
    if (mWindow) Uninitialise();
}

// Null for a window that is not registered; both window procedures test for it.
TTaskMonitor* TTaskMonitor::Get(HWND window) {
    auto found = ms_InstanceMap.find(window);
    return found == ms_InstanceMap.end() ? nullptr : found->second;
}

void TTaskMonitor::Initialise() {
    if (!IsInitialised() && !mWindow) {
        ms_hModule = GetModuleHandleA(ConvertPath("TarnBase.dll"));
        RegisterMonitorResources(ms_hModule);
        // Messages sent while the dialog is being created reach the procedure before the map entry
        // exists, so Get finds no monitor for them.
        mWindow = CreateDialogParamA(ms_hModule, MAKEINTRESOURCEA(IDD_TASKMONITOR), nullptr, TaskMonitorWinProc, 0);
        mTree = mWindow ? GetDlgItem(mWindow, IDC_TASKTREE) : nullptr;
        if (mWindow) ms_InstanceMap[mWindow] = this;
    }
    // With the flag set, further calls do not try to open a window, even if creation failed;
    // Uninitialise must come first.
    TRunTask::Initialise();
}

void TTaskMonitor::Uninitialise() {
    HWND window = mWindow;
    // The members and the map entry are cleared before DestroyWindow, because it sends messages to
    // the procedure while it runs. They then find no monitor and cannot enter this teardown again.
    mWindow = nullptr;
    mTree = nullptr;
    if (window) {
        ms_InstanceMap.erase(window);
        DestroyWindow(window);
    }
    FreeStrings();
    TRunTask::Uninitialise();
}

// Neither branch touches mCapture or the frame counter, so a minimised monitor goes on rebuilding
// its tree.
void TTaskMonitor::Show(bool show) {
    if (!mWindow) return;
    if (show)
        ShowWindow(mWindow, SW_SHOWNORMAL);
    else
        CloseWindow(mWindow);
}

void TTaskMonitor::Process() {
    if (!mRootTask) return;
    ++mFrameCounter;
    // Counter and interval both start at 500, so the first call reaches 501 and refreshes at once;
    // from 0 the next refresh takes 501 calls. The count also runs on while capture is off, so
    // switching it back on after a long pause refreshes on the next pass.
    if (mFrameCounter <= mRefreshInterval || !mCapture) return;
    Refresh();
    mFrameCounter = 0;
}

// Needs a root task; Process has tested for it.
void TTaskMonitor::Refresh() {
    FreeStrings();
    if (!mTree) return;
    // Deleting TVI_ROOT empties the whole tree.
    SendMessageA(mTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    TString title;
    title.SPrintf("TaskMonitor: %s", mRootTask->GetInstanceName().GetData());
    SetWindowTextA(mWindow, title);
    AddTaskItem(TVI_ROOT, mRootTask);
}

HTREEITEM TTaskMonitor::InsertItem(HTREEITEM parent, const TString& text, LPARAM data, bool expanded) {
    mItemTexts.push_back(text);
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | (expanded ? TVIF_STATE : 0);
    insert.item.pszText = const_cast<char*>(mItemTexts.back().GetData());
    // Comes back in the selection notice: a task pointer for task items, 0 for parameter lines.
    insert.item.lParam = data;
    insert.item.state = expanded ? TVIS_EXPANDED : 0;
    insert.item.stateMask = expanded ? TVIS_EXPANDED : 0;
    return reinterpret_cast<HTREEITEM>(SendMessageA(mTree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Adds one task, then its parameters, then its children by recursion, so a task's parameter group
// stands above its child tasks.
void TTaskMonitor::AddTaskItem(HTREEITEM parent, TTask* task) {
    TTaskListBase* list = nullptr;
    if (task->IsDerivedFrom(TTaskListBase::CLASS_ID))
        list = static_cast<TTaskListBase*>(static_cast<TTask*>(task->GetAPI(TTaskListBase::CLASS_ID)));
    int children = list ? list->GetNumChildren() : 0;
    TString text = task->GetInstanceName();
    // A list with three children gets " (c=3)" after its name; an empty list looks like a plain
    // task.
    if (children > 0) {
        TString count;
        count.SPrintf(" (c=%d)", children);
        text.Append(count.GetData());
    }
    HTREEITEM item = InsertItem(parent, text, reinterpret_cast<LPARAM>(task), children > 0);

    if (task->IsDerivedFrom(TParameters::CLASS_ID)) {
        auto* parameters = static_cast<TParameters*>(task->GetAPI(TParameters::CLASS_ID));
        HTREEITEM group = InsertItem(item, TString("Parameters"), 0, false);
        // Must precede the loop, which shows the value texts as this call leaves them.
        parameters->WriteParameters();
        for (const TParameters::TParameter& entry : parameters->GetParameters()) {
            TString line;
            line.SPrintf("%s=%s", entry.mName, entry.mValue.GetData());
            InsertItem(group, line, 0, false);
        }
    }
    for (int i = 0; i < children; ++i) AddTaskItem(item, list->GetChild(i));
}

bool TTaskMonitor::IsInTree(TTask* task) const { return task && mRootTask && ContainsTask(mRootTask, task); }

INT_PTR CALLBACK TTaskMonitor::TaskMonitorWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TTaskMonitor* monitor = Get(window);
    // Reached by messages that arrive before the window is registered or after it is taken out of
    // the map.
    if (!monitor) return 1;
    switch (message) {
    case WM_SIZE:
        // For WM_SIZE, lParam holds the new client width in its low word and the height in its
        // high word; the tree fills it all.
        if (monitor->mTree) MoveWindow(monitor->mTree, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 1;
    // Closing the window is a full teardown that also clears the initialised flag, so a later
    // Initialise can open a new one.
    case WM_CLOSE: monitor->Uninitialise(); return 1;
    case WM_NOTIFY: {
        const auto* notice = reinterpret_cast<const NMTREEVIEWA*>(lParam);
        // Selecting a parameter line stores null, which IsInTree rejects.
        if (notice && notice->hdr.idFrom == static_cast<uintptr_t>(IDC_TASKTREE) && notice->hdr.code == TVN_SELCHANGEDA)
            ms_SelectedTask = reinterpret_cast<TTask*>(notice->itemNew.lParam);
        return 1;
    }
    case WM_CONTEXTMENU:
        if (!ms_ContextMenu) ms_ContextMenu = LoadMenuA(ms_hModule, MAKEINTRESOURCEA(IDR_CONTEXTMENU));
        // The position is in screen coordinates, which are negative left of or above the primary
        // monitor. The cast to short keeps the sign: 65526 becomes -10.
        if (ms_ContextMenu)
            TrackPopupMenu(GetSubMenu(ms_ContextMenu, 0), TPM_LEFTBUTTON, static_cast<short>(LOWORD(lParam)),
                           static_cast<short>(HIWORD(lParam)), 0, window, nullptr);
        return 1;
    case WM_COMMAND: monitor->OnCommand(LOWORD(wParam)); return 1;
    default: return 0;
    }
}

void TTaskMonitor::OnCommand(int command) {
    switch (command) {
    case IDOK:
    case IDCANCEL:
    // SendMessageA returns only after WM_CLOSE has run Uninitialise, so mWindow is null from here
    // on.
    case ID_FILE_EXIT: SendMessageA(mWindow, WM_CLOSE, 0, 0); break;
    case ID_CONTEXT_CREATETASK: OutputDebugStringA("ID_CONTEXT_CREATETASK\n"); break;
    case ID_CONTEXT_LOADTASK: OutputDebugStringA("ID_CONTEXT_LOADTASK\n"); break;
    case ID_CONTEXT_ACTIVE: OutputDebugStringA("ID_CONTEXT_ACTIVE\n"); break;
    case ID_CONTEXT_SAVETASKAS: OutputDebugStringA("ID_CONTEXT_SAVETASKAS\n"); break;
    case ID_CONTEXT_TERMINATETASK:
        OutputDebugStringA("ID_CONTEXT_TERMINATETASK\n");
        // The selection may be stale: act only on a task still in the tree.
        if (IsInTree(ms_SelectedTask) && ms_SelectedTask->IsDerivedFrom(TDynamicTask::CLASS_ID))
            static_cast<TDynamicTask*>(static_cast<TTask*>(ms_SelectedTask->GetAPI(TDynamicTask::CLASS_ID)))
                ->SetFinished();
        break;
    // Modal: returns after EndDialog. Passing mWindow as the owner is what lets OptionsWinProc
    // find this monitor.
    case ID_FILE_OPTIONS: DialogBoxParamA(ms_hModule, MAKEINTRESOURCEA(IDD_OPTIONS), mWindow, OptionsWinProc, 0); break;
    case ID_FILE_CAPTURE:
        mCapture = !mCapture;
        CheckMenuItem(GetMenu(mWindow), ID_FILE_CAPTURE, mCapture ? MF_CHECKED : MF_UNCHECKED);
        break;
    default: OutputDebugStringA("UNHANDLED COMMAND\n"); break;
    }
}

INT_PTR CALLBACK TTaskMonitor::OptionsWinProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // For an owned dialog GetParent gives the owner, here the monitor's window.
    TTaskMonitor* monitor = Get(GetParent(dialog));
    if (!monitor) return 1;
    switch (message) {
    case WM_INITDIALOG: {
        char text[32];
        // Padding to eight digits also meets the minimum length ApplyOptions asks for, so an
        // unchanged field is accepted again.
        std::snprintf(text, sizeof text, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(monitor->mRootTask));
        SetDlgItemTextA(dialog, IDC_ROOTADDRESS, text);
        std::snprintf(text, sizeof text, "%d", monitor->mRefreshInterval);
        SetDlgItemTextA(dialog, IDC_UPDATEFRAMES, text);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return 0;
        // Both buttons go on through WM_CLOSE. Closing the dialog any other way leaves the flag
        // false, so the edits are dropped.
        ms_OptionsConfirmed = LOWORD(wParam) == IDOK;
        SendMessageA(dialog, WM_CLOSE, 0, 0);
        return 1;
    case WM_CLOSE:
        // The fields must be read before EndDialog, and the flag reset for the next time the
        // dialog opens.
        if (ms_OptionsConfirmed) monitor->ApplyOptions(dialog);
        ms_OptionsConfirmed = false;
        EndDialog(dialog, 0);
        return 1;
    default: return 0;
    }
}

// The two fields are judged separately: a rejected address does not stop a good interval from
// being taken.
void TTaskMonitor::ApplyOptions(HWND dialog) {
    char text[64];
    // An address is taken only when it names a task list shown in the tree
    // now, so a mistyped number can never become the root.
    UINT length = GetDlgItemTextA(dialog, IDC_ROOTADDRESS, text, sizeof text);
    // With 64-bit pointers 8 to 16 digits pass, with 32-bit ones exactly 8.
    if (length >= 8 && length <= 2 * sizeof(uintptr_t)) {
        char* end = nullptr;
        uintptr_t address = static_cast<uintptr_t>(std::strtoull(text, &end, 16));
        TTask* task = reinterpret_cast<TTask*>(address);
        // The end test refuses text with a stray character, such as "0012345G". IsInTree must come
        // before IsDerivedFrom, which dereferences the pointer. As the search starts at the
        // present root, this can only move the root downwards; going up again takes SetRootTask.
        if (address && end && *end == 0 && IsInTree(task) && task->IsDerivedFrom(TTaskListBase::CLASS_ID))
            mRootTask = static_cast<TTaskListBase*>(static_cast<TTask*>(task->GetAPI(TTaskListBase::CLASS_ID)));
    }
    if (GetDlgItemTextA(dialog, IDC_UPDATEFRAMES, text, sizeof text) > 0) {
        int frames = std::atoi(text);
        // Takes 1 to 9999. Text that is not a number gives 0 from atoi and leaves the interval
        // alone.
        if (frames > 0 && frames < 10000) mRefreshInterval = frames;
    }
}
