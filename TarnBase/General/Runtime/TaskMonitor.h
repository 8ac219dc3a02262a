#pragma once
// TTaskMonitor: a debugging window that shows the live task tree under a
// chosen root: every task's instance name, its child count and, for tasks
// that are parameter sets, their parameter values. It is a task with a
// set-up phase: Initialise opens a hidden modeless dialog from the library's
// own resources, Process rebuilds the dialog's tree every few hundred frames.
#include "Platform/Win32/windows.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/Task.h"

class TTaskMonitor : public TRunTask {
    DECLARE_CLASS_ID(TTaskMonitor)

public:
    // Resource and control IDs of the library's monitor dialogs and menus.
    enum : int {
        IDD_TASKMONITOR = 195,
        IDR_CONTEXTMENU = 196,
        IDR_MONITORMENU = 197,
        IDD_OPTIONS = 198,
        IDC_TASKTREE = 1962,
        IDC_ROOTADDRESS = 1966,
        IDC_UPDATEFRAMES = 1967,
        ID_CONTEXT_CREATETASK = 40009,
        ID_CONTEXT_LOADTASK = 40010,
        ID_CONTEXT_ACTIVE = 40011,
        ID_CONTEXT_SAVETASKAS = 40012,
        ID_CONTEXT_TERMINATETASK = 40013,
        ID_FILE_OPTIONS = 40015,
        ID_FILE_EXIT = 40016,
        ID_FILE_CAPTURE = 40017,
    };

    TTaskMonitor() = default;

    void SetRootTask(TTaskListBase* root) { mRootTask = root; }
    TTaskListBase* GetRootTask() const { return mRootTask; }
    // Opens the dialog (hidden) on the first call; sets the flag in any case.
    void Initialise() override;
    // Closes the dialog.
    void Uninitialise() override;
    // Rebuilds the tree on every (interval + 1)th call while capturing.
    void Process() override;
    // Shows the dialog, or minimises it.
    void Show(bool show);

    HWND GetWindow() const { return mWindow; }
    HWND GetTree() const { return mTree; }
    int GetRefreshInterval() const { return mRefreshInterval; }
    bool IsCapturing() const { return mCapture; }

    static INT_PTR CALLBACK TaskMonitorWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK OptionsWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    static TLibMap<HWND, TTaskMonitor*> ms_InstanceMap;
    static HINSTANCE ms_hModule;

protected:
    // An open window is closed first: it is found through ms_InstanceMap.
    ~TTaskMonitor() override;

private:
    static TTaskMonitor* Get(HWND window);
    void FreeStrings() { mItemTexts.clear(); }
    void Refresh();
    void AddTaskItem(HTREEITEM parent, TTask* task);
    HTREEITEM InsertItem(HTREEITEM parent, const TString& text, LPARAM data, bool expanded);
    // Whether the task is the root or below it now.
    bool IsInTree(TTask* task) const;
    void OnCommand(int command);
    void ApplyOptions(HWND dialog);

    TTaskListBase* mRootTask = nullptr;
    HWND mWindow = nullptr;
    HWND mTree = nullptr;
    int mFrameCounter = 500;
    int mRefreshInterval = 500;
    bool mCapture = true;
    TLibVector<TString> mItemTexts;

    static HMENU ms_ContextMenu;
    static TTask* ms_SelectedTask;
    static bool ms_OptionsConfirmed;
};
