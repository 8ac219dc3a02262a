#pragma once
// Tasks: units of per-frame work with an identity and a reference count.
//
// TTask        the abstract task (Process once per frame or on a schedule).
// TInitialisation  the set-up interface of tasks that build and tear down
//              what they need; the task framework drives it.
// TRunTask     a task with a set-up phase.
// TTaskListBase  an ordered list of child tasks that owns none of them.
// TTaskList    a plain list that processes its children in order.
// TTaskTree    tree load and save entry points (they do nothing).
#include <cstdint>

#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/RefCount.h"
#include "TarnBase/General/Runtime/UID.h"
#include "TarnBase/General/Strings/StringInt.h"

class TTask : public TUID, public TRefCount {
    DECLARE_CLASS_ID(TTask)

public:
    // A new unique ID and one reference, held by the creator.
    TTask() = default;
    TTask(const TTask&) = default;
    TTask& operator=(const TTask&) = default;

    virtual void Process() = 0;
    // "ClassName[#id@0xaddress]:".
    virtual TString GetInstanceName();

protected:
    // The last Release deletes the task.
    ~TTask() override = default;
};

class TInitialisation : public TClassIDObject {
    DECLARE_CLASS_ID(TInitialisation)

public:
    TInitialisation() = default;
    TInitialisation(const TInitialisation&) = default;
    TInitialisation& operator=(const TInitialisation&) = default;
    // Clears the flag; Uninitialise is not called.
    ~TInitialisation() override { mInitialised = false; }

    virtual void Initialise() { mInitialised = true; }
    virtual void Uninitialise() { mInitialised = false; }
    bool IsInitialised() const { return mInitialised; }

private:
    bool mInitialised = false;
};

class TRunTask : public TTask, public TInitialisation {
    DECLARE_CLASS_ID(TRunTask)

public:
    TRunTask() = default;
    void Process() override {}

protected:
    ~TRunTask() override = default;
};

// Timing of one child. No list keeps one in this library.
struct TTaskProcessInfo {
    uint32_t mCalls = 0;
    float mTotalTime = 0.0f;
    float mPeakTime = 0.0f;
};

class TTaskListBase : public TTask {
    DECLARE_CLASS_ID(TTaskListBase)

public:
    TTaskListBase() = default;

    bool IsChildTask(TTask* task) const;
    // Always null: no timing is kept.
    TTaskProcessInfo* GetTaskProcessInfo(TTask* task) { return nullptr; }

    // Read access for walkers of the tree (counting, the task monitor).
    int GetNumChildren() const { return static_cast<int>(mChildren.size()); }
    TTask* GetChild(int index) const { return mChildren[static_cast<size_t>(index)]; }

protected:
    ~TTaskListBase() override = default;

    // Appends; no reference is taken.
    void AddChild(TTask* task) { mChildren.push_back(task); }
    // Removes every occurrence, keeping the others in order; releases nothing.
    void RemoveChild(TTask* task);

    TLibVector<TTask*> mChildren;
};

class TTaskList : public TTaskListBase {
    DECLARE_CLASS_ID(TTaskList)

public:
    TTaskList() = default;

    virtual void AddChild(TTask* task) { TTaskListBase::AddChild(task); }
    virtual void RemoveChild(TTask* task) { TTaskListBase::RemoveChild(task); }
    // Each child in order; a child appended during the pass runs in it too.
    void Process() override;

protected:
    ~TTaskList() override = default;
};

class TTaskTree {
public:
    static TError SaveAscii(char* fileName, TTaskListBase* root) { return TError(0); }
    static TError SaveXML(char* fileName) { return TError(0); }
    static TTaskListBase* LoadAscii(char* fileName) { return nullptr; }
    static TTaskListBase* LoadXML(char* fileName) { return nullptr; }
};
