/*
 * Drives a TTaskMonitor with the window messages a user would cause, and checks its tree view, its
 * dialogs and the tasks it acts on. The fixture builds a small task tree and hands it to the
 * monitor. Process then fills the tree view, and two helpers read the items back. After a refresh
 * the tests fetch item handles again, since the old ones may no longer apply. Answers for a dialog
 * or popup menu are queued before the command that opens it.
 */
#include "TarnBase/General/Runtime/TaskMonitor.h"

#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/ScheduledTask.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TItem {
    HTREEITEM handle;
    std::string text;
    LPARAM data;
    bool expanded;
};

// Asks the control to write the item's text into a local buffer, which is copied into the result
// before the buffer goes away. The mask selects which fields are filled in.
TItem ReadItem(HWND tree, HTREEITEM handle) {
    char text[512];
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    item.hItem = handle;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    item.stateMask = TVIS_EXPANDED;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return TItem{handle, text, item.lParam, (item.state & TVIS_EXPANDED) != 0};
}

// Lists one level only, in display order: the first child, then its siblings until the control
// returns null. Passing TVI_ROOT gives the top items.
std::vector<TItem> Children(HWND tree, HTREEITEM parent) {
    std::vector<TItem> items;
    auto next = [&](WPARAM flag, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(from)));
    };
    for (HTREEITEM at = next(TVGN_CHILD, parent); at; at = next(TVGN_NEXT, at)) items.push_back(ReadItem(tree, at));
    return items;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The length is checked first, because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class TIdleTask : public TTask {
public:
    void Process() override {}
};

class TIdleDynamicTask : public TDynamicTask {
public:
    using TDynamicTask::TDynamicTask;
    void Process() override {}
};

class TaskMonitorTest : public testing::Test {
protected:
    void SetUp() override {
        Win32ClearControlScripts();
        mRoot = static_cast<TTaskList*>(TTaskList::CreateClassInstance());
        mEmpty = static_cast<TTaskList*>(TTaskList::CreateClassInstance());
        mManager = new TDynamicTaskManager;
        // Passing the manager to the constructor makes the task its child, so no AddChild call
        // follows.
        mDynamic = new TIdleDynamicTask(*mManager);
        mPlain = new TIdleTask;
        // The order of these calls fixes the positions the tests use: 0 for the empty list, 1 for
        // the manager, 2 for the plain task.
        mRoot->AddChild(mEmpty);
        mRoot->AddChild(mManager);
        mRoot->AddChild(mPlain);
        mMonitor = new TTaskMonitor;
        mMonitor->SetRootTask(mRoot);
        mMonitor->Initialise();
        mDebugHook = Win32AddDebugOutputHook([this](const char* text) { mDebug += text; });
    }
    void TearDown() override {
        Win32RemoveDebugOutputHook(mDebugHook);
        // The test of the Exit command has already uninitialised the monitor, so this call must
        // also work a second time.
        mMonitor->Uninitialise();
        mMonitor->Release();
        // The dynamic task is left out of this list, because it was handed to its manager when it
        // was made.
        for (TTask* task : std::vector<TTask*>{mRoot, mEmpty, mManager, mPlain}) task->Release();
        Win32ClearControlScripts();
    }
    int ItemCount() { return static_cast<int>(SendMessageA(mMonitor->GetTree(), TVM_GETCOUNT, 0, 0)); }
    // Sends what choosing a menu entry would send: the id in the low word and 0 in the high word.
    void Command(int id) { SendMessageA(mMonitor->GetWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    TTaskList* mRoot;
    TTaskList* mEmpty;
    TDynamicTaskManager* mManager;
    TIdleDynamicTask* mDynamic;
    TIdleTask* mPlain;
    TTaskMonitor* mMonitor;
    std::string mDebug;
    int mDebugHook = 0;
};

} // namespace

TEST_F(TaskMonitorTest, OpensAHiddenDialogFromTheLibraryResources) {
    EXPECT_STREQ("[ TTask | TInitialisation ] -> TRunTask->TTaskMonitor", mMonitor->GetClassDerivation().GetData());
    // Kept in a local, because the checks after Exit still need the handle to ask whether the
    // window and its map entry are gone.
    HWND window = mMonitor->GetWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_NE(nullptr, mMonitor->GetTree());
    Win32WindowInfo info;
    ASSERT_TRUE(Win32GetWindowInfo(window, &info));
    EXPECT_EQ("Task Monitor v0.1", info.title);
    EXPECT_FALSE(info.visible);
    EXPECT_EQ(TTaskMonitor::IDC_TASKTREE, GetDlgCtrlID(mMonitor->GetTree()));
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), GetMenuState(GetMenu(window), TTaskMonitor::ID_FILE_CAPTURE, 0));
    mMonitor->Show(true);
    EXPECT_TRUE(IsWindowVisible(window));

    // Exit closes the window and uninitialises the monitor.
    Command(TTaskMonitor::ID_FILE_EXIT);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(mMonitor->IsInitialised());
    EXPECT_EQ(0u, TTaskMonitor::ms_InstanceMap.count(window));
}

TEST_F(TaskMonitorTest, TreeShowsTasksCountsAndParameters) {
    TScheduledTaskList* schedule = new TScheduledTaskList;
    TIdleTask* scheduled = new TIdleTask;
    schedule->AddChild(scheduled, true);
    mRoot->AddChild(schedule);

    mMonitor->Process();
    HWND tree = mMonitor->GetTree();
    std::vector<TItem> top = Children(tree, TVI_ROOT);
    ASSERT_EQ(1u, top.size());
    // The count covers direct children only: the three from the fixture and the schedule. The
    // dynamic task below the manager is not in it.
    EXPECT_EQ(std::string(mRoot->GetInstanceName().GetData()) + " (c=4)", top[0].text);
    EXPECT_TRUE(top[0].expanded);
    // The cast to TTask comes first because the item stores a TTask pointer, and with several base
    // classes that address may differ from the derived one.
    EXPECT_EQ(reinterpret_cast<LPARAM>(static_cast<TTask*>(mRoot)), top[0].data);
    char title[256];
    GetWindowTextA(mMonitor->GetWindow(), title, sizeof title);
    EXPECT_EQ(std::string("TaskMonitor: ") + mRoot->GetInstanceName().GetData(), title);

    std::vector<TItem> children = Children(tree, top[0].handle);
    ASSERT_EQ(4u, children.size());
    EXPECT_EQ(mEmpty->GetInstanceName().GetData(), children[0].text); // no count, not expanded
    EXPECT_FALSE(children[0].expanded);
    EXPECT_TRUE(EndsWith(children[1].text, " (c=1)"));
    ASSERT_EQ(1u, Children(tree, children[1].handle).size());

    std::vector<TItem> listItems = Children(tree, children[3].handle);
    // A schedule list shows a "Parameters" item in front of its one task, which makes two.
    ASSERT_EQ(2u, listItems.size());
    EXPECT_EQ("Parameters", listItems[0].text);
    std::vector<TItem> parameters = Children(tree, listItems[0].handle);
    ASSERT_EQ(1u, parameters.size());
    // A result of 0 from find means the text begins with this, and what follows is left open.
    EXPECT_EQ(0u, parameters[0].text.find("TaskSchedule=1{")) << parameters[0].text;

    // The fixture does not know these two tasks, so the test has to detach and release them
    // itself.
    mRoot->RemoveChild(schedule);
    schedule->Release();
    scheduled->Release();
}

TEST_F(TaskMonitorTest, RefreshesEveryIntervalPlusOneCallsWhileCapturing) {
    mMonitor->Process();
    int shown = ItemCount();
    TIdleTask* extra = new TIdleTask;
    mRoot->AddChild(extra);
    // The first Process call filled the tree. With an interval of 500, the next 500 calls leave it
    // alone and the one after them refreshes it.
    for (int i = 0; i < 500; ++i) mMonitor->Process();
    EXPECT_EQ(shown, ItemCount());
    mMonitor->Process(); // the 501st call after the refresh
    EXPECT_EQ(shown + 1, ItemCount());

    // With capture off the counter runs on; turning it on refreshes at once.
    Command(TTaskMonitor::ID_FILE_CAPTURE);
    EXPECT_FALSE(mMonitor->IsCapturing());
    EXPECT_EQ(static_cast<UINT>(MF_UNCHECKED),
              GetMenuState(GetMenu(mMonitor->GetWindow()), TTaskMonitor::ID_FILE_CAPTURE, 0));
    mRoot->RemoveChild(extra);
    // More calls than the interval needs, so the refresh is overdue and comes with the first
    // Process call after capture is back on.
    for (int i = 0; i < 600; ++i) mMonitor->Process();
    EXPECT_EQ(shown + 1, ItemCount());
    Command(TTaskMonitor::ID_FILE_CAPTURE);
    mMonitor->Process();
    EXPECT_EQ(shown, ItemCount());
    // Released only now, when the tree no longer shows an item that points to it.
    extra->Release();
}

TEST_F(TaskMonitorTest, OptionsDialogChecksWhatItIsGiven) {
    mMonitor->Process();
    char address[32];
    // Written as the dialog shows addresses, in hexadecimal with at least eight digits.
    std::snprintf(address, sizeof address, "%08" PRIXPTR, reinterpret_cast<uintptr_t>(static_cast<TTask*>(mManager)));
    struct TCase {
        std::string root;
        std::string frames;
        bool ok;
        TTaskListBase* expectedRoot;
        int expectedFrames;
    } cases[] = {
        {"00000000", "0", true, mRoot, 500},     // zero address and interval ignored
        {"12345678", "10000", true, mRoot, 500}, // not a task in the tree; too many frames
        {address, "250", false, mRoot, 500},     // Cancel changes nothing
        {address, "250", true, mManager, 250},
    };
    // The cases share one monitor, so their order matters: the last one changes root and interval,
    // and those before it expect the initial values.
    for (const TCase& c : cases) {
        std::string seenRoot;
        // The script is queued first because the command below opens the dialog and returns only
        // once it is closed. It captures locals by reference and has to run within this round of
        // the loop.
        Win32PushDialogScript([&](HWND dialog) {
            char text[64];
            // The address is read before it is overwritten, to see what the dialog filled in by
            // itself.
            GetDlgItemTextA(dialog, TTaskMonitor::IDC_ROOTADDRESS, text, sizeof text);
            seenRoot = text;
            SetDlgItemTextA(dialog, TTaskMonitor::IDC_ROOTADDRESS, c.root.c_str());
            SetDlgItemTextA(dialog, TTaskMonitor::IDC_UPDATEFRAMES, c.frames.c_str());
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.ok ? IDOK : IDCANCEL, 0), 0);
        });
        Command(TTaskMonitor::ID_FILE_OPTIONS);
        EXPECT_EQ(c.expectedRoot, mMonitor->GetRootTask()) << c.root;
        EXPECT_EQ(c.expectedFrames, mMonitor->GetRefreshInterval()) << c.frames;
        EXPECT_GE(seenRoot.size(), 8u); // the address shown, at least eight digits
    }
}

TEST_F(TaskMonitorTest, TerminateFinishesOnlyASelectedDynamicTaskStillInTheTree) {
    mMonitor->Process();
    HWND tree = mMonitor->GetTree();
    std::vector<TItem> children = Children(tree, Children(tree, TVI_ROOT)[0].handle);
    HTREEITEM dynamicItem = Children(tree, children[1].handle)[0].handle;

    // Terminate on a plain task only writes its line.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(children[2].handle));
    Win32PushPopupMenuChoice(TTaskMonitor::ID_CONTEXT_TERMINATETASK);
    // The second parameter packs the screen position, x 10 in the low word and y 20 in the high
    // word.
    SendMessageA(mMonitor->GetWindow(), WM_CONTEXTMENU, 0, MAKEWPARAM(10, 20));
    EXPECT_EQ(1, Win32PopupMenuCount());
    EXPECT_EQ(20, Win32LastPopupMenuPosition().y);
    EXPECT_NE(std::string::npos, mDebug.find("ID_CONTEXT_TERMINATETASK\n"));

    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(dynamicItem));
    Command(TTaskMonitor::ID_CONTEXT_TERMINATETASK);
    EXPECT_TRUE(mDynamic->IsFinished());

    // A selection that has left the tree is not acted on.
    TDynamicTaskManager* side = new TDynamicTaskManager;
    TIdleDynamicTask* loose = new TIdleDynamicTask(*side);
    mRoot->AddChild(loose);
    // One call more than the interval, so that the new task appears in the tree as the fourth
    // child.
    for (int i = 0; i < 501; ++i) mMonitor->Process();
    children = Children(tree, Children(tree, TVI_ROOT)[0].handle);
    ASSERT_EQ(4u, children.size());
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(children[3].handle));
    // No Process call follows, so the tree view still shows the item and its stored pointer. The
    // monitor has to look the task up in the live tree before it acts.
    mRoot->RemoveChild(loose);
    Command(TTaskMonitor::ID_CONTEXT_TERMINATETASK);
    EXPECT_FALSE(loose->IsFinished());

    Command(TTaskMonitor::ID_CONTEXT_CREATETASK);
    // An id the monitor does not know must be reported and change nothing else.
    Command(12345);
    EXPECT_NE(std::string::npos, mDebug.find("ID_CONTEXT_CREATETASK\n"));
    EXPECT_NE(std::string::npos, mDebug.find("UNHANDLED COMMAND\n"));
    side->Release();
}
