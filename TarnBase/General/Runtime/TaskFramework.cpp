/*
 * Drives set-up, scheduled running and teardown for the children of a scheduled list, with the
 * initialised flag as the gate: Process does nothing before Initialise or after Uninitialise.
 */
#include "TarnBase/General/Runtime/TaskFramework.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TTaskFramework)
IMPLEMENT_CLASS_DERIVATION_2(TTaskFramework, TScheduledTaskList, TInitialisation,
                             "TarnBase/General/Runtime/TaskFramework.h")

namespace {

TInitialisation* InitialisationOf(TTask* task) {
    if (!task->IsDerivedFrom(TInitialisation::CLASS_ID)) return nullptr;
    return static_cast<TInitialisation*>(task->GetAPI(TInitialisation::CLASS_ID));
}

} // namespace

void TTaskFramework::Initialise() {
    // By index: a child's Initialise may add tasks to the framework.
    for (size_t i = 0; i < mChildren.size(); ++i) {
        TTask* child = mChildren[i];
        TInitialisation* part = InitialisationOf(child);
        if (part && IsActive(child)) part->Initialise();
    }
    // Set last, so a Process call made during the children's set-up still does nothing.
    TInitialisation::Initialise();
}

void TTaskFramework::Uninitialise() {
    for (size_t i = mChildren.size(); i-- > 0;) {
        // A child's Uninitialise may remove several children, leaving the index past the end; skip
        // down until it is valid again.
        if (i >= mChildren.size()) continue;
        TInitialisation* part = InitialisationOf(mChildren[i]);
        if (part && part->IsInitialised()) part->Uninitialise();
    }
    TInitialisation::Uninitialise();
}

void TTaskFramework::Process() {
    if (IsInitialised()) TScheduledTaskList::Process();
}

void TTaskFramework::RegisterParameters() {
    TScheduledTaskList::RegisterParameters();
    // Through an unsigned long so that it is written as "%08x".
    unsigned long next = TUID::ms_uNextID;
    RegisterParameter("GlobalNextUID", next);
    // Reading replaces next with the stored value; only then is the counter changed.
    if (GetMode() & ModeReading) TUID::ms_uNextID = static_cast<uint32_t>(next);
}
