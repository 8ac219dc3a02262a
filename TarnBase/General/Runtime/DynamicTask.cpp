/*
 * Runs reference-counted tasks that come and go during the program. A task's constructor hands it
 * to its manager, whose child list then owns the creation reference. Each pass processes the live
 * tasks and releases those it finds finished, while a task's destructor reports back so that the
 * count follows the objects themselves. Tasks reach their manager through a plain pointer, so it
 * has to outlive them.
 */
#include "TarnBase/General/Runtime/DynamicTask.h"

#include "Platform/Win32/windows.h"

#define DYNAMIC_TASK_HEADER "TarnBase/General/Runtime/DynamicTask.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TDynamicTask)
IMPLEMENT_CLASS_DERIVATION_1(TDynamicTask, TTask, DYNAMIC_TASK_HEADER)

IMPLEMENT_CLASS_ID(TDynamicTaskManager)
IMPLEMENT_CLASS_DERIVATION_1(TDynamicTaskManager, TTaskListBase, DYNAMIC_TASK_HEADER)

TDynamicTask::TDynamicTask(TDynamicTaskManager& manager) : mManager(&manager) { manager.TaskCreated(this); }

TDynamicTask::~TDynamicTask() { mManager->TaskDestroyed(this); }

TDynamicTaskManager::~TDynamicTaskManager() { DestroyAll(); }

void TDynamicTaskManager::TaskCreated(TDynamicTask* task) {
    // Counts objects, not list entries: a finished task that somebody still references has left
    // the list but stays counted until it is deleted.
    ++mTaskCount;
    mChildren.push_back(task);
}

void TDynamicTaskManager::TaskDestroyed(TDynamicTask* task) { --mTaskCount; }

void TDynamicTaskManager::EndTask(TTask* task) {
    static_cast<TDynamicTask*>(task)->SetFinished();
    task->Release();
}

void TDynamicTaskManager::Process() {
    // Swapped out so that tasks created by a running task land in the emptied mChildren and cannot
    // disturb this walk.
    TLibVector<TTask*> pass;
    pass.swap(mChildren);
    for (size_t i = 0; i < pass.size();) {
        TDynamicTask* task = static_cast<TDynamicTask*>(pass[i]);
        if (task->IsFinished()) {
            // The index stays put, as the next task moves into this slot.
            pass.erase(pass.begin() + static_cast<std::ptrdiff_t>(i));
            task->Release();
        } else {
            task->Process();
            ++i;
        }
    }
    // What was added during the pass goes after the tasks that were walked.
    pass.insert(pass.end(), mChildren.begin(), mChildren.end());
    mChildren.swap(pass);
}

void TDynamicTaskManager::DestroyAll() {
    TLibVector<TTask*> ending;
    ending.swap(mChildren);
    for (TTask* task : ending) EndTask(task);
}

void TDynamicTaskManager::Destroy(uint32_t classID) {
    for (size_t i = 0; i < mChildren.size();) {
        TTask* task = mChildren[i];
        if (!task->IsDerivedFrom(classID)) {
            ++i;
            continue;
        }
        mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i));
        EndTask(task);
    }
}

void TDynamicTaskManager::RestartTask(TDynamicTask* task) {
    if (!task->IsFinished()) return;
    task->Restart();
    // A task finished and restarted between two passes is still listed with its reference; adding
    // it again would process it twice a pass.
    if (IsChildTask(task)) return;
    task->AddRef();
    mChildren.push_back(task);
}

int TTaskAlgorithm::CountInstances(TTaskListBase* list, uint32_t classID) {
    bool skipFinished = list->IsDerivedFrom(TDynamicTaskManager::CLASS_ID);
    int count = 0;
    for (int i = 0; i < list->GetNumChildren(); ++i) {
        TTask* child = list->GetChild(i);
        if (!child->IsDerivedFrom(classID)) continue;
        // The cast holds only for children of a dynamic task manager, so skipFinished is tested
        // first.
        if (skipFinished && static_cast<TDynamicTask*>(child)->IsFinished()) continue;
        ++count;
    }
    return count;
}

// --- Self-check ---

namespace {

// Counts its passes and finishes itself on the fifteenth.
class TSelfCheckDynamicTask : public TDynamicTask {
public:
    explicit TSelfCheckDynamicTask(TDynamicTaskManager& manager) : TDynamicTask(manager) {}
    void Process() override {
        if (++mCalls == 15) SetFinished();
    }

private:
    int mCalls = 0;
};

} // namespace

void UnitTest_DynamicTask() {
    TDynamicTaskManager* manager = new TDynamicTaskManager;
    TDynamicTask* kept[3];
    for (TDynamicTask*& task : kept) {
        task = new TSelfCheckDynamicTask(*manager);
        task->AddRef();
    }
    // The task made on pass 0 runs on passes 0 to 14 and is released on pass 15; the one made on
    // pass 25 has run five times when DestroyAll ends it.
    for (int pass = 0; pass < 30; ++pass) {
        if (pass % 5 == 0) new TSelfCheckDynamicTask(*manager);
        if (pass == 8) kept[0]->SetFinished();
        if (pass == 9) kept[1]->Release();
        if (pass == 10) {
            kept[2]->SetFinished();
            kept[2]->Release();
        }
        manager->Process();
        Sleep(100);
    }
    manager->DestroyAll();
    // The manager let go of kept[0] on pass 8, so this is the last reference. It goes before the
    // manager, which the task's destructor still calls.
    kept[0]->Release();
    manager->Release();
}
