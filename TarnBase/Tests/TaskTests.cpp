/*
 * Exercises reference-counted tasks and the containers that process them: plain lists, dynamic
 * managers, scheduled lists and the framework. Small task classes append to a shared log or count
 * their calls, so a test sees which tasks ran, and in what order, by comparing the log after a
 * pass. Ownership is checked as closely as order: a plain list holds no reference to its children,
 * a scheduled list adds one of its own, and a dynamic manager takes over the reference made by
 * new. The tests therefore differ in which objects they release at the end, and the log has to
 * outlive the tasks that write to it.
 */
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/ScheduledTask.h"
#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/General/Runtime/TaskFramework.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Tests compare the whole vector, so an extra run, a missing run and a wrong order all fail the
// same check.
typedef std::vector<std::string> TLog;

// A plain task that writes its name into a log when processed.
class TLogTask : public TTask {
public:
    // The log is borrowed and not checked for null. It must live until the last Process call on
    // this task.
    TLogTask(TLog* log, const char* name) : mLog(log), mName(name) {}
    void Process() override { mLog->push_back(mName); }
    TLog* mLog;
    std::string mName;
};

// Appends another task to its list the first time it runs.
class TAppendingTask : public TTask {
public:
    TAppendingTask(TTaskList* list, TTask* extra) : mList(list), mExtra(extra) {}
    void Process() override {
        // Grows the list while that list is in the middle of its pass. Clearing mExtra afterwards
        // makes this happen once, so a second pass does not add the same child again.
        if (mExtra) mList->AddChild(mExtra);
        mExtra = nullptr;
    }
    TTaskList* mList;
    TTask* mExtra;
};

// Holds a reference so a test can see whether the task was deleted.
struct TRef {
    explicit TRef(TTask* task) : mTask(task) { task->AddRef(); }
    ~TRef() { mTask->Release(); }
    int Count() const { return mTask->GetRefCount(); }
    TTask* mTask;
};

// The caller gets the only reference and gives it back with Release.
TTaskList* NewList() { return static_cast<TTaskList*>(TTaskList::CreateClassInstance()); }

} // namespace

TEST(TTask, DerivationAndInterfaces) {
    TRunTask* run = new TRunTask;
    TTaskList* list = NewList();
    TDynamicTaskManager* manager = new TDynamicTaskManager;
    TScheduledTaskList* schedule = new TScheduledTaskList;
    // The expected texts show the notation: a single base is joined by "->", while several bases
    // stand in brackets, separated by "|", and may nest. TRunTask with two bases reads "[ TTask |
    // TInitialisation ] -> TRunTask".
    struct TCase {
        TString actual;
        const char* expected;
    } cases[] = {
        {run->GetClassDerivation(), "[ TTask | TInitialisation ] -> TRunTask"},
        {list->GetClassDerivation(), "TTask->TTaskListBase->TTaskList"},
        {manager->GetClassDerivation(), "TTask->TTaskListBase->TDynamicTaskManager"},
        {schedule->GetClassDerivation(),
         "[ [ TParameters | TFindID_API ] -> TParametersUID | TTask->TTaskListBase ] -> TScheduledTaskList"},
    };
    for (const TCase& c : cases) EXPECT_STREQ(c.expected, c.actual.GetData());

    EXPECT_TRUE(run->IsDerivedFrom(TTask::CLASS_ID));
    EXPECT_TRUE(run->IsDerivedFrom(TInitialisation::CLASS_ID));
    EXPECT_FALSE(run->IsDerivedFrom(TTaskListBase::CLASS_ID));
    // With several bases, each base part can sit at its own address. GetAPI has to return the
    // pointer adjusted to the requested base, which is what static_cast yields here.
    EXPECT_EQ(static_cast<TInitialisation*>(run), run->GetAPI(TInitialisation::CLASS_ID));
    EXPECT_TRUE(schedule->IsDerivedFrom(TFindID_API::CLASS_ID));
    EXPECT_EQ(static_cast<TTask*>(schedule), schedule->GetAPI(TTask::CLASS_ID));
    EXPECT_EQ(static_cast<TFindID_API*>(schedule), schedule->GetAPI(TFindID_API::CLASS_ID));

    // Only the concrete lists can be made by name.
    EXPECT_EQ(nullptr, TClassIDFactory::CreateClass("TTask"));
    EXPECT_EQ(nullptr, TClassIDFactory::CreateClass("TRunTask"));
    // Asks for the new object as its TTask part, so the cast to TTask* fits whatever the concrete
    // class is.
    TTask* made = static_cast<TTask*>(TClassIDFactory::CreateClassAs("TTaskList", TTask::CLASS_ID));
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("TTaskList", made->GetClassNameA());
    made->Release();

    run->Release();
    list->Release();
    manager->Release();
    schedule->Release();
}

TEST(TTask, InstanceNameHasClassIdAndAddress) {
    TTaskList* list = NewList();
    char expected[128];
    // The ID is decimal and the address lower-case hex, padded with zeros to at least eight
    // digits. A longer 64-bit address is printed in full.
    std::snprintf(expected, sizeof expected, "TTaskList[#%u@0x%08" PRIxPTR "]:", list->GetID(),
                  reinterpret_cast<uintptr_t>(list));
    EXPECT_STREQ(expected, list->GetInstanceName().GetData());
    list->Release();
}

TEST(TInitialisation, FlagFollowsInitialiseAndUninitialise) {
    TRunTask* run = new TRunTask;
    EXPECT_FALSE(run->IsInitialised());
    run->Initialise();
    EXPECT_TRUE(run->IsInitialised());
    run->Uninitialise();
    EXPECT_FALSE(run->IsInitialised());
    run->Release();
}

TEST(TTaskList, ProcessesInOrderWithDuplicatesAndAppendedChildren) {
    TLog log;
    TTaskList* list = NewList();
    TLogTask* a = new TLogTask(&log, "a");
    TLogTask* b = new TLogTask(&log, "b");
    TLogTask* late = new TLogTask(&log, "late");
    TAppendingTask* appender = new TAppendingTask(list, late);
    list->AddChild(a);
    list->AddChild(b);
    // A second entry for the same task is allowed and gives it a second run in each pass.
    list->AddChild(a);
    list->AddChild(appender);
    // The appender is the last child when the pass starts. It adds "late" behind itself, and the
    // pass must notice the new end of the list to run it too.
    list->Process();
    EXPECT_EQ((TLog{"a", "b", "a", "late"}), log);

    // One call removes both entries of a. In the next pass "late" appears once, because the
    // appender has already dropped its pointer to it.
    list->RemoveChild(a);
    EXPECT_FALSE(list->IsChildTask(a));
    log.clear();
    list->Process();
    EXPECT_EQ((TLog{"b", "late"}), log);
    // Null here does not mean that b is missing, since b has just run. A plain list has no process
    // info to give for its children.
    EXPECT_EQ(nullptr, list->GetTaskProcessInfo(b));

    // The list owns none of its children.
    EXPECT_EQ(1, b->GetRefCount());
    list->Release();
    EXPECT_EQ(1, b->GetRefCount());
    for (TTask* task : std::vector<TTask*>{a, b, late, appender}) task->Release();
}

// --- Dynamic tasks ---

namespace {

// Changes its manager's tasks from inside a pass or from inside SetFinished. Constructing a task
// with a manager is enough to register it, and the manager owns the reference, so the result of
// new can be dropped.
class TLogDynamicTask : public TDynamicTask {
    DECLARE_CLASS_ID(TLogDynamicTask)

public:
    TLogDynamicTask(TDynamicTaskManager& manager, TLog* log, const char* name)
        : TDynamicTask(manager), mLog(log), mName(name) {}
    TLogDynamicTask() : TDynamicTask(*static_cast<TDynamicTaskManager*>(nullptr)) {}
    void Process() override {
        mLog->push_back(mName);
        if (mFinishOther) mFinishOther->SetFinished();
        if (mCreate) {
            // The new task joins the manager whose pass is still running. Clearing mCreate keeps
            // this to one task, however many passes follow.
            new TLogDynamicTask(GetManager(), mLog, "new");
            mCreate = false;
        }
    }
    void SetFinished() override {
        // The base marks this task finished before the replacement is made, so the manager gains a
        // task during the very call that ends another one. The flag is cleared last, so finishing
        // twice makes no second replacement.
        TDynamicTask::SetFinished();
        if (mCreateOnFinish) new TLogDynamicTask(GetManager(), mLog, "replacement");
        mCreateOnFinish = false;
    }

    TLog* mLog = nullptr;
    std::string mName;
    // Borrowed, without a reference. Whoever sets it must clear it once the other task is gone, or
    // the next Process call uses a deleted object.
    TDynamicTask* mFinishOther = nullptr;
    bool mCreate = false;
    bool mCreateOnFinish = false;
};

class TSubDynamicTask : public TLogDynamicTask {
    DECLARE_CLASS_ID(TSubDynamicTask)

public:
    using TLogDynamicTask::TLogDynamicTask;
};

// In C++ this derives from TLogDynamicTask, but its registered derivation names TDynamicTask.
// Searches by class ID follow the registration, so a search for TLogDynamicTask finds
// TSubDynamicTask and passes over this class.
class TOtherDynamicTask : public TLogDynamicTask {
    DECLARE_CLASS_ID(TOtherDynamicTask)

public:
    using TLogDynamicTask::TLogDynamicTask;
};

} // namespace

IMPLEMENT_ABSTRACT_CLASS_ID(TLogDynamicTask)
IMPLEMENT_CLASS_DERIVATION_1(TLogDynamicTask, TDynamicTask, "TaskTests.cpp")
IMPLEMENT_ABSTRACT_CLASS_ID(TSubDynamicTask)
IMPLEMENT_CLASS_DERIVATION_1(TSubDynamicTask, TLogDynamicTask, "TaskTests.cpp")
IMPLEMENT_ABSTRACT_CLASS_ID(TOtherDynamicTask)
IMPLEMENT_CLASS_DERIVATION_1(TOtherDynamicTask, TDynamicTask, "TaskTests.cpp")

TEST(TDynamicTaskManager, TaskFinishedEarlierInThePassIsReleasedWithoutRunning) {
    TLog log;
    TDynamicTaskManager* manager = new TDynamicTaskManager;
    auto* a = new TLogDynamicTask(*manager, &log, "A");
    new TLogDynamicTask(*manager, &log, "B");
    auto* c = new TLogDynamicTask(*manager, &log, "C");
    // A runs first and finishes C while C is still ahead in the same pass. The pass must then drop
    // C instead of running it.
    a->mFinishOther = c;
    a->mCreate = true; // made during the pass: runs from the next pass on
    EXPECT_EQ(3, manager->GetTaskCount());
    manager->Process();
    EXPECT_EQ((TLog{"A", "B"}), log);
    EXPECT_EQ(3, manager->GetTaskCount()); // C gone, "new" made
    // C was deleted in the pass above, so A must not touch it again.
    a->mFinishOther = nullptr;
    log.clear();
    manager->Process();
    EXPECT_EQ((TLog{"A", "B", "new"}), log);
    manager->Release();
}

TEST(TDynamicTaskManager, FinishedTaskIsReleasedOnTheNextPass) {
    TLog log;
    TDynamicTaskManager* manager = new TDynamicTaskManager;
    auto* lone = new TLogDynamicTask(*manager, &log, "lone");
    auto* kept = new TLogDynamicTask(*manager, &log, "kept");
    // This second reference keeps the task alive when the manager drops its own. The task named
    // "lone" has only the manager's reference and is deleted.
    kept->AddRef();
    lone->SetFinished();
    kept->SetFinished();
    // SetFinished only marks a task. Both are still counted until the next pass removes them.
    EXPECT_EQ(2, manager->GetTaskCount());
    manager->Process();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(1, manager->GetTaskCount()); // lone deleted, kept survives
    // The count of 1 above includes this task although it is no longer a child: the count follows
    // the tasks that still exist, not the child list.
    EXPECT_FALSE(manager->IsChildTask(kept));

    // Restarting adopts a new reference; the creator's Release leaves it running.
    manager->RestartTask(kept);
    EXPECT_FALSE(kept->IsFinished());
    // One reference is the test's own and one was taken by the restart. After the Release below,
    // the manager's is the only one left.
    EXPECT_EQ(2, kept->GetRefCount());
    kept->Release();
    manager->Process();
    EXPECT_EQ((TLog{"kept"}), log);
    // A child that is not finished is left as it is.
    manager->RestartTask(kept);
    // Had the second RestartTask taken another reference, the count would be 2 and the manager's
    // Release would leave the task behind.
    EXPECT_EQ(1, kept->GetRefCount());
    manager->Release();
}

TEST(TDynamicTaskManager, DestroyByClassAndDestroyAll) {
    TLog log;
    TDynamicTaskManager* manager = new TDynamicTaskManager;
    new TLogDynamicTask(*manager, &log, "base");
    new TSubDynamicTask(*manager, &log, "sub");
    new TOtherDynamicTask(*manager, &log, "other");
    new TSubDynamicTask(*manager, &log, "sub2");
    manager->Destroy(TLogDynamicTask::CLASS_ID); // ends the class and its subclasses
    // Destroy takes effect at once, unlike SetFinished: "base", "sub" and "sub2" are gone before
    // any pass. "other" stays because of its registered derivation.
    EXPECT_EQ(1, manager->GetTaskCount());
    manager->Process();
    EXPECT_EQ((TLog{"other"}), log);

    auto* maker = new TLogDynamicTask(*manager, &log, "maker");
    maker->mCreateOnFinish = true;
    // Ending "maker" creates "replacement" while DestroyAll is still at work. The call has to end
    // "maker" and "other", yet leave the task born during it alive.
    manager->DestroyAll();
    log.clear();
    manager->Process();
    EXPECT_EQ((TLog{"replacement"}), log);
    EXPECT_EQ(1, manager->GetTaskCount());
    manager->Release();
}

TEST(TTaskAlgorithm, CountInstancesSkipsFinishedTasksOfManagersOnly) {
    TLog log;
    TDynamicTaskManager* manager = new TDynamicTaskManager;
    auto* sub = new TSubDynamicTask(*manager, &log, "sub");
    new TOtherDynamicTask(*manager, &log, "other");
    TTaskList* list = NewList();
    // The task now sits in two containers, but only the manager owns it. The list must not be used
    // after the manager has let the task go, so the list is released first.
    list->AddChild(sub);
    EXPECT_EQ(1, TTaskAlgorithm::CountInstances(manager, TLogDynamicTask::CLASS_ID));
    EXPECT_EQ(2, TTaskAlgorithm::CountInstances(manager, TDynamicTask::CLASS_ID));
    // No pass follows, so the finished task is still a child of both containers. The manager's
    // count leaves it out, while the plain list still counts it.
    sub->SetFinished();
    EXPECT_EQ(0, TTaskAlgorithm::CountInstances(manager, TLogDynamicTask::CLASS_ID));
    EXPECT_EQ(1, TTaskAlgorithm::CountInstances(list, TLogDynamicTask::CLASS_ID));
    list->Release();
    manager->Release();
}

// --- Scheduled task lists ---

namespace {

// A list on a clock the test moves.
class TClockedList : public TScheduledTaskList {
public:
    // Time stands still unless a test changes mNow, which makes runs timed in seconds repeatable.
    TTime GetTime() override { return mNow; }
    TTime mNow;
};

class TScheduledLogTask : public TTask, public TScheduledTask_API {
    DECLARE_CLASS_ID(TScheduledLogTask)

public:
    TScheduledLogTask() = default;
    TScheduledLogTask(TLog* log, const char* name) : mLog(log), mName(name) {}
    void Process() override {
        // Tests that only count calls pass no log, so null is allowed here.
        if (mLog) mLog->push_back(mName);
        ++mCalls;
    }
    TLog* mLog = nullptr;
    std::string mName;
    int mCalls = 0;
};

// Returns the numbers of the passes in which the task ran, counted from 1 for this call and not
// from the list's first pass. Two runs within one pass would show up as a single number.
std::vector<int> PassesRun(TScheduledTaskList* list, TScheduledLogTask* task, int passes) {
    std::vector<int> run;
    for (int pass = 1; pass <= passes; ++pass) {
        int before = task->mCalls;
        list->Process();
        if (task->mCalls != before) run.push_back(pass);
    }
    return run;
}

} // namespace

IMPLEMENT_CLASS_ID(TScheduledLogTask)
IMPLEMENT_CLASS_DERIVATION_2(TScheduledLogTask, TTask, TScheduledTask_API, "TaskTests.cpp")

TEST(TScheduledTaskList, FrameModeRunsOnFirstPassThenEveryNPasses) {
    TScheduledTaskList* list = new TScheduledTaskList;
    auto* every3 = new TScheduledLogTask;
    list->AddChild(every3, true);
    // A rate of 3 gives runs on pass 1 and then on multiples of 3. The first gap is therefore two
    // passes and the later ones three.
    list->SetProcessRateFrames(every3, 3);
    EXPECT_EQ((std::vector<int>{1, 3, 6, 9}), PassesRun(list, every3, 10));

    auto* sleeper = new TScheduledLogTask;
    list->AddChild(sleeper, false);
    EXPECT_TRUE(PassesRun(list, sleeper, 3).empty());
    EXPECT_EQ(0, list->GetEntry(1).mFrameCountdown); // inactive entries do not count down
    // The countdown stayed at 0 while the task slept, so it is due on the first pass after waking
    // and then on every pass, the default rate.
    list->SetActive(sleeper, true);
    EXPECT_EQ((std::vector<int>{1, 2}), PassesRun(list, sleeper, 2));

    // The list holds a reference of its own to each child.
    EXPECT_EQ(2, every3->GetRefCount());
    every3->Release();
    sleeper->Release();
    list->Release();
}

TEST(TScheduledTaskList, SecondsModeThroughListOnlyAndLongUptime) {
    TClockedList* list = new TClockedList;
    // Thirty days of uptime: a float count of seconds cannot see 16 ms steps.
    int64_t base = int64_t(30) * 24 * 3600 * 1000000;
    // The base is 2,592,000 seconds. Neighbouring float values of that size are 0.25 s apart, so
    // adding 0.016 s would change nothing. In microseconds the number needs 64 bits, hence the
    // cast on the first factor.
    list->mNow = TTime(base);
    auto* viaList = new TScheduledLogTask;
    auto* viaApi = new TScheduledLogTask;
    list->AddChild(viaList, true);
    list->AddChild(viaApi, true);
    list->SetProcessRateSeconds(viaList, 0.1f);
    viaApi->SetProcessRateSeconds(0.5f); // stays in frame mode
    EXPECT_EQ(1, list->GetEntry(1).mFrames);
    // Passes fall at 0, 16, 32 and so on up to 1584 ms. A task that waits for a full 0.1 s after
    // each run goes on every seventh pass (112 ms), which makes 15 runs. The bounds below leave
    // room for other rounding.
    for (int pass = 0; pass < 100; ++pass) {
        list->Process();
        list->mNow += TTime(16000);
    }
    EXPECT_EQ(100, viaApi->mCalls);
    // 1.6 s of passes at one run per 0.1 s, plus the run on the first pass.
    EXPECT_GE(viaList->mCalls, 15);
    EXPECT_LE(viaList->mCalls, 17);
    viaList->Release();
    viaApi->Release();
    list->Release();
}

TEST(TScheduledTaskList, FreeSlotsAreReusedNewestFirstAndContracted) {
    TScheduledTaskList* list = new TScheduledTaskList;
    TScheduledLogTask* t[5];
    for (int i = 0; i < 3; ++i) {
        t[i] = new TScheduledLogTask;
        list->AddChild(t[i], true);
        EXPECT_EQ(i, t[i]->GetScheduleIndex());
    }
    list->RemoveChild(t[0]);
    list->RemoveChild(t[1]);
    // Removal undoes the whole link: the list pointer, the index and the list's reference. Only
    // the test's own reference remains.
    EXPECT_EQ(nullptr, t[1]->GetScheduleList());
    EXPECT_EQ(-1, t[1]->GetScheduleIndex());
    EXPECT_EQ(1, t[1]->GetRefCount());
    t[3] = new TScheduledLogTask;
    list->AddChild(t[3], true);
    EXPECT_EQ(1, t[3]->GetScheduleIndex()); // freed last, reused first

    // Removing a task that is not a child releases nothing.
    list->RemoveChild(t[1]);
    // Slot 1 now belongs to t[3]. Removing t[1] again must not act on that slot, nor take away the
    // last reference to t[1].
    EXPECT_EQ(1, t[1]->GetRefCount());

    // Closes the gap at slot 0 and keeps the order: t[3] moves from 1 to 0 and t[2] from 2 to 1.
    // Indices noted before this call no longer hold, and the next new child goes to the end.
    list->Contract();
    EXPECT_EQ(2, list->GetNumEntries());
    EXPECT_EQ(0, t[3]->GetScheduleIndex());
    EXPECT_EQ(1, t[2]->GetScheduleIndex());
    t[4] = new TScheduledLogTask;
    list->AddChild(t[4], true);
    EXPECT_EQ(2, t[4]->GetScheduleIndex());

    // The same task twice: SetActive sets both entries.
    list->AddChild(t[4], true);
    list->SetActive(t[4], false);
    EXPECT_FALSE(list->GetEntry(2).mActive);
    EXPECT_FALSE(list->GetEntry(3).mActive);
    EXPECT_FALSE(list->IsActive(t[4]));
    EXPECT_FALSE(list->IsActive(t[0]));

    // Releasing the list clears the index of each remaining child, including t[4], which has two
    // entries. The tasks live on through the test's references.
    list->Release();
    for (TScheduledLogTask* task : t) {
        EXPECT_EQ(-1, task->GetScheduleIndex());
        task->Release();
    }
}

TEST(TScheduledTaskList, FindIdSearchesNestedLists) {
    TScheduledTaskList* outer = new TScheduledTaskList;
    TScheduledTaskList* inner = new TScheduledTaskList;
    auto* wanted = new TScheduledLogTask;
    auto* other = new TScheduledLogTask;
    inner->AddChild(wanted, true);
    inner->AddChild(other, true);
    outer->AddChild(inner, true);
    EXPECT_EQ(static_cast<TUID*>(wanted), outer->FindID(TScheduledLogTask::CLASS_ID, wanted->GetID()));
    EXPECT_EQ(nullptr, outer->FindID(TScheduledLogTask::CLASS_ID, 0));
    // The ID and the class must both match. The ID is right here, but the task is not a TTaskList.
    EXPECT_EQ(nullptr, outer->FindID(TTaskList::CLASS_ID, wanted->GetID()));
    for (TTask* task : std::vector<TTask*>{wanted, other, inner, outer}) task->Release();
}

TEST(TScheduledTaskList, ScheduleTextWritesEveryEntryAndReadsBack) {
    TScheduledTaskList* list = new TScheduledTaskList;
    auto* first = new TScheduledLogTask;
    auto* second = new TScheduledLogTask;
    list->AddChild(first, true);
    list->AddChild(second, false);
    list->SetProcessRateSeconds(second, 0.25f);
    // The emptied slot stays in the schedule and is written as an entry without values. That keeps
    // the second task at position 1, which matters because reading goes by position.
    list->RemoveChild(first); // its entry had never been written
    list->WriteParameters();
    char expected[256];
    // The doubled percent sign prints one, so the text holds "%3A", the escaped colon between the
    // class name and the eight-digit hex ID.
    std::snprintf(expected, sizeof expected,
                  "2{\n\tTParametersUID:;\n\tTParametersUID:"
                  "TaskID=TScheduledLogTask%%3A%08x,Active=false,Frames=0,ProcessRate=0.250000\n}",
                  second->GetID());
    EXPECT_STREQ(expected, list->GetParameter("TaskSchedule")->mValue.GetData());

    // Reading applies the values to the entry at the same position.
    TString text;
    list->SaveString(text);
    // The list keeps its own form in the string: its separators and closing
    // brace are not escaped, only what would break the string form is.
    std::string saved = text.GetData();
    EXPECT_NE(saved.find("TaskSchedule=2{\n\tTParametersUID%3A;\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.back(), '}') << saved;
    // Both settings are moved away from the saved ones, so the checks below pass only if loading
    // really overwrites them.
    list->SetActive(second, true);
    list->SetProcessRateFrames(second, 4);
    list->LoadStringA(text);
    EXPECT_FALSE(list->IsActive(second));
    EXPECT_EQ(0, list->GetEntry(1).mFrames);
    EXPECT_FLOAT_EQ(0.25f, list->GetEntry(1).mProcessRate);
    EXPECT_EQ(second, list->GetEntry(1).mTask);
    first->Release();
    second->Release();
    list->Release();
}

// --- Task framework ---

namespace {

class TLogRunTask : public TRunTask {
public:
    TLogRunTask(TLog* log, const char* name) : mLog(log), mName(name) {}
    void Process() override { mLog->push_back(mName); }
    void Initialise() override {
        // Logs first and then calls the base, which keeps the flag behind IsInitialised. Without
        // the base call the task would never count as initialised.
        mLog->push_back("init " + mName);
        TRunTask::Initialise();
    }
    void Uninitialise() override {
        mLog->push_back("uninit " + mName);
        TRunTask::Uninitialise();
    }
    TLog* mLog;
    std::string mName;
};

class TTestFramework : public TTaskFramework {};

} // namespace

TEST(TTaskFramework, RunsOnlyWhileInitialisedAndTearsDownInReverse) {
    TLog log;
    TTestFramework* framework = new TTestFramework;
    // TTestFramework registers no derivation of its own, so the text ends at TTaskFramework.
    EXPECT_STREQ("[ [ [ TParameters | TFindID_API ] -> TParametersUID | TTask->TTaskListBase ] -> "
                 "TScheduledTaskList | TInitialisation ] -> TTaskFramework",
                 framework->GetClassDerivation().GetData());
    TLogRunTask* tasks[4] = {new TLogRunTask(&log, "A"), new TLogRunTask(&log, "B"), new TLogRunTask(&log, "C"),
                             new TLogRunTask(&log, "idle")};
    for (int i = 0; i < 3; ++i) framework->AddChild(tasks[i], true);
    framework->AddChild(tasks[3], false);

    framework->Process();
    EXPECT_TRUE(log.empty());

    framework->Initialise();
    EXPECT_EQ((TLog{"init A", "init B", "init C"}), log);
    // Initialise reaches active children only, in the order they were added.
    EXPECT_FALSE(tasks[3]->IsInitialised());
    log.clear();
    framework->Process();
    EXPECT_EQ((TLog{"A", "B", "C"}), log);

    // A child its owner initialised is torn down even while inactive.
    tasks[3]->Initialise();
    log.clear();
    framework->Uninitialise();
    EXPECT_EQ((TLog{"uninit idle", "uninit C", "uninit B", "uninit A"}), log);
    log.clear();
    framework->Process();
    EXPECT_TRUE(log.empty());

    framework->Release(); // releases the children without uninitialising them
    for (TLogRunTask* task : tasks) EXPECT_EQ(1, task->GetRefCount());
    for (TLogRunTask* task : tasks) task->Release();
}

TEST(TTaskFramework, ParametersCarryTheUniqueIdCounter) {
    TTestFramework* framework = new TTestFramework;
    uint32_t saved = TUID::ms_uNextID;
    // 1234 is 0x4d2, and the parameter holds it as eight hex digits, "000004d2".
    TUID::ms_uNextID = 1234;
    framework->WriteParameters();
    TParameters::TParameter* next = framework->GetParameter("GlobalNextUID");
    ASSERT_NE(nullptr, next);
    EXPECT_STREQ("000004d2", next->mValue.GetData());

    // A different value shows that ReadParameters really sets the counter again.
    TUID::ms_uNextID = 5;
    framework->ReadParameters();
    EXPECT_EQ(1234u, TUID::ms_uNextID);
    // The counter is shared by the whole program, so it must not fall back to numbers already
    // used. With 5000 saved it returns to 5000, and with 300 saved it goes on from 1235.
    TUID::ms_uNextID = saved > 1234 ? saved : 1235;
    framework->Release();
}

// Each self-check makes, runs and releases its own tasks: it ends, and
// gives back everything it took from the library heap.
TEST(TaskSelfChecks, RunToTheEndAndReleaseEverything) {
    TLibAllocator& heap = GetAllocatorInstance();
    // Measured as a baseline, since the heap may already hold blocks from elsewhere. Checking
    // after each self-check shows which of the two kept memory.
    uint32_t before = heap.GetTotalAlloc();
    UnitTest_DynamicTask();
    EXPECT_EQ(heap.GetTotalAlloc(), before);
    UnitTest_ScheduledTask();
    EXPECT_EQ(heap.GetTotalAlloc(), before);
}
