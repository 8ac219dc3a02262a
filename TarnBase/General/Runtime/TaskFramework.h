#pragma once
// TTaskFramework: the root of a program's task tree. A scheduled task list
// that initialises its active children that have a set-up phase, runs the
// whole schedule once per Process while it is initialised, and tears the
// children down in reverse order. Its parameters add the unique-ID counter to
// the schedule, so a saved framework restores both.
#include "TarnBase/General/Runtime/ScheduledTask.h"
#include "TarnBase/General/Runtime/Task.h"

class TTaskFramework : public TScheduledTaskList, public TInitialisation {
    DECLARE_CLASS_ID(TTaskFramework)

public:
    TTaskFramework() = default;

    // Initialises each active child that implements TInitialisation, in
    // children order, then sets the flag.
    void Initialise() override;
    // Uninitialises each initialised child, last first, active or not.
    void Uninitialise() override;
    // One pass of the schedule, only while initialised.
    void Process() override;

protected:
    // Clears the flag and releases the children; Uninitialise is not called.
    ~TTaskFramework() override = default;

    // "TaskSchedule", then "GlobalNextUID" (eight hexadecimal digits).
    void RegisterParameters() override;
};
