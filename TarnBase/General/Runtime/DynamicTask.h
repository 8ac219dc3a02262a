#pragma once
// Dynamic tasks: tasks that come and go while the program runs. A dynamic
// task is created for a manager, which adopts the creator's reference at once,
// processes the task on each of its passes and releases it on the first pass
// that finds it finished. Code that keeps a pointer to a dynamic task takes a
// reference of its own (AddRef) and later gives it back (Release).
#include <cstdint>

#include "TarnBase/General/Runtime/Task.h"

class TDynamicTaskManager;

class TDynamicTask : public TTask {
    DECLARE_CLASS_ID(TDynamicTask)

public:
    // Reports the new task to the manager, which adopts this reference.
    explicit TDynamicTask(TDynamicTaskManager& manager);

    virtual void SetFinished() { mFinished = true; }
    bool IsFinished() const { return mFinished; }
    TDynamicTaskManager& GetManager() const { return *mManager; }

protected:
    friend class TDynamicTaskManager;

    // Reports the deletion to the manager.
    ~TDynamicTask() override;
    virtual void Restart() { mFinished = false; }

private:
    bool mFinished = false;
    TDynamicTaskManager* mManager;
};

class TDynamicTaskManager : public TTaskListBase {
    DECLARE_CLASS_ID(TDynamicTaskManager)

public:
    TDynamicTaskManager() = default;
    // Ends every task as DestroyAll does. Tasks made for this manager must not
    // outlive it: their destruction reports to it.
    ~TDynamicTaskManager() override;
    TDynamicTaskManager(const TDynamicTaskManager&) = delete;
    TDynamicTaskManager& operator=(const TDynamicTaskManager&) = delete;

    // One pass: finished tasks are released, the others processed. Tasks
    // created during the pass first run on the next one.
    void Process() override;
    // Finishes and releases every task held now; tasks created meanwhile stay.
    void DestroyAll();
    // Finishes and releases every task of the class or a subclass.
    void Destroy(uint32_t classID);
    // Brings a finished task back, adopting a new reference to it when the
    // manager had already let it go.
    void RestartTask(TDynamicTask* task);

    // Tasks made for this manager that still exist.
    int GetTaskCount() const { return mTaskCount; }

protected:
    friend class TDynamicTask;

    virtual void TaskCreated(TDynamicTask* task);
    virtual void TaskDestroyed(TDynamicTask* task);

private:
    static void EndTask(TTask* task);

    int mTaskCount = 0;
};

class TTaskAlgorithm {
public:
    // Direct children of the list of the class (or a subclass); finished
    // tasks of a dynamic task manager do not count.
    static int CountInstances(TTaskListBase* list, uint32_t classID);
};

// Exported self-check: a manager whose tasks finish themselves, kept and
// released references, and new tasks added along the way. Takes about three
// seconds.
void UnitTest_DynamicTask();
