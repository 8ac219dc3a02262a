#pragma once
// Scheduled task lists: each child runs every N passes (frame mode) or every
// T seconds (seconds mode), or not at all while its entry is inactive. The
// list holds one reference per child. Every child's schedule is a parameter
// set, so a list's schedule can be written as the one text parameter
// "TaskSchedule". A task that wants to change its own schedule implements
// TScheduledTask_API, through which the list tells it where its entry is.
#include <cstdint>

#include "TarnBase/General/Runtime/ParametersUID.h"
#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/General/Time.h"

class TScheduledTaskList;

// The schedule of one child. It names itself "TParametersUID" in text.
class TScheduleEntry : public TParametersUID {
public:
    TScheduleEntry() = default;
    TScheduleEntry(TScheduledTaskList* list, TTask* task, bool active) : mTask(task), mActive(active), mList(list) {}

    // Asks the list that holds the entry.
    TUID* FindID(uint32_t classID, uint32_t uniqueID) override;

    TTask* mTask = nullptr; // null while the entry is free
    bool mActive = false;
    int mFrames = 1; // > 0: frame mode; otherwise seconds mode
    int mFrameCountdown = 0;
    float mSecondsCountdown = 0.0f;
    float mProcessRate = 0.0f; // the period in seconds mode
    TScheduledTaskList* mList = nullptr;

protected:
    // "TaskID", "Active", "Frames", "ProcessRate"; none while there is no task.
    void RegisterParameters() override;
};

class TScheduledTask_API : public TClassIDObject {
    DECLARE_CLASS_ID(TScheduledTask_API)

public:
    TScheduledTask_API() = default;
    TScheduledTask_API(const TScheduledTask_API&) = default;
    TScheduledTask_API& operator=(const TScheduledTask_API&) = default;
    ~TScheduledTask_API() override = default;

    // Each does nothing while the task is not scheduled.
    void SetProcessRateFrames(int frames);
    // Stores the period only: an entry in frame mode stays in frame mode.
    void SetProcessRateSeconds(float seconds);
    void SetActive(bool active);
    bool IsActive() const;

    TScheduledTaskList* GetScheduleList() const { return mList; }
    int GetScheduleIndex() const { return mIndex; }

private:
    friend class TScheduledTaskList;

    TScheduleEntry* Entry() const;

    TScheduledTaskList* mList = nullptr;
    int mIndex = -1;
};

// Two paths to TBaseAllocator, and no conversion to TAllocateObjectWithBaseAllocator to settle them: none is needed.
class TScheduledTaskList : public TParametersUID, public TTaskListBase {
    DECLARE_CLASS_ID(TScheduledTaskList)

public:
    TScheduledTaskList();
    TScheduledTaskList(const TScheduledTaskList&) = delete;
    TScheduledTaskList& operator=(const TScheduledTaskList&) = delete;

    // Appends the task, takes a reference and gives it an entry (the most
    // recently freed one first) in frame mode, running every pass.
    virtual void AddChild(TTask* task, bool active);
    // Takes every occurrence out, gives back the list's reference and frees
    // the first entry of the task. A task that is not a child is left alone.
    virtual void RemoveChild(TTask* task);
    void ReleaseChildren();
    // Drops the free entries, renumbering the rest.
    void Contract();

    void SetActive(TTask* task, bool active);
    bool IsActive(TTask* task) const;
    void SetProcessRateFrames(TTask* task, int frames);
    // Switches the entry to seconds mode.
    void SetProcessRateSeconds(TTask* task, float seconds);

    void Process() override;
    // A child of that class and unique ID, else the first answer of a child
    // that can search its own subtree.
    TUID* FindID(uint32_t classID, uint32_t uniqueID) override;

    int GetNumEntries() const { return static_cast<int>(mEntries.size()); }
    const TScheduleEntry& GetEntry(int index) const { return mEntries[static_cast<size_t>(index)]; }

protected:
    ~TScheduledTaskList() override;

    void RegisterParameters() override;
    // The clock of the seconds mode: the 64-bit global timer.
    virtual TTime GetTime();

private:
    friend class TScheduledTask_API;

    TScheduleEntry* FindEntry(TTask* task);
    const TScheduleEntry* FindEntry(TTask* task) const;
    static TScheduledTask_API* ScheduleAPI(TTask* task);
    void ReadSchedule(const TString& text);

    TLibVector<TScheduleEntry> mEntries;
    TLibVector<int> mFreeSlots;
    TTime mPreviousTime;
    bool mTimeStarted = false;
};

// Exported self-check: two nested lists processed 1000 times, 10 ms apart
// (about ten seconds).
void UnitTest_ScheduledTask();
