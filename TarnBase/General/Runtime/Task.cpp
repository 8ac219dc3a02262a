/*
 * Gives the task classes their class IDs and derivation tests, and holds the task methods that
 * name an instance and search, prune and run a list's children.
 */
#include "TarnBase/General/Runtime/Task.h"

#include <algorithm>
#include <cinttypes>

#define TASK_HEADER "TarnBase/General/Runtime/Task.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TTask)
IMPLEMENT_CLASS_DERIVATION(TTask, TASK_HEADER)

IMPLEMENT_ABSTRACT_CLASS_ID(TInitialisation)
IMPLEMENT_CLASS_DERIVATION(TInitialisation, TASK_HEADER)

IMPLEMENT_ABSTRACT_CLASS_ID(TRunTask)
IMPLEMENT_CLASS_DERIVATION_2(TRunTask, TTask, TInitialisation, TASK_HEADER)

IMPLEMENT_ABSTRACT_CLASS_ID(TTaskListBase)
IMPLEMENT_CLASS_DERIVATION_1(TTaskListBase, TTask, TASK_HEADER)

IMPLEMENT_CLASS_ID(TTaskList)
IMPLEMENT_CLASS_DERIVATION_1(TTaskList, TTaskListBase, TASK_HEADER)

TString TTask::GetInstanceName() {
    TString text;
    // Zero-padded to at least eight digits: 0x12345 prints as 0x00012345, and a longer address
    // prints in full.
    text.SPrintf("%s[#%u@0x%08" PRIxPTR "]:", GetClassNameA(), GetID(), reinterpret_cast<uintptr_t>(this));
    return text;
}

bool TTaskListBase::IsChildTask(TTask* task) const {
    return std::find(mChildren.begin(), mChildren.end(), task) != mChildren.end();
}

void TTaskListBase::RemoveChild(TTask* task) {
    // remove shifts the kept pointers forward and erase cuts off the tail: {a, b, a} without a
    // becomes {b}. An absent task changes nothing.
    mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), task), mChildren.end());
}

void TTaskList::Process() {
    // By index, reading the size again each step: children appended during
    // the pass run in it, and a reallocation leaves nothing dangling.
    for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->Process();
}
