/*
 * Runs child tasks at their own rates, counted in passes or in seconds, from one Process call on
 * the list. Each child has an entry with its rate, countdowns and active flag, and a task offering
 * TScheduledTask_API reaches that entry through the list pointer and index AddChild stores in it.
 * Code that moves an entry has to update the index, which is why RemoveChild leaves a free slot
 * and Contract closes the gaps later. Schedules are read back by position, and a self-check at the
 * end runs one list inside another.
 */
#include "TarnBase/General/Runtime/ScheduledTask.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/Win32/windows.h"

#define SCHEDULED_TASK_HEADER "TarnBase/General/Runtime/ScheduledTask.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TScheduledTask_API)
IMPLEMENT_CLASS_DERIVATION(TScheduledTask_API, SCHEDULED_TASK_HEADER)

IMPLEMENT_CLASS_ID(TScheduledTaskList)
IMPLEMENT_CLASS_DERIVATION_2(TScheduledTaskList, TParametersUID, TTaskListBase, SCHEDULED_TASK_HEADER)

// --- TScheduleEntry ---

TUID* TScheduleEntry::FindID(uint32_t classID, uint32_t uniqueID) {
    return mList ? mList->FindID(classID, uniqueID) : nullptr;
}

// A free entry registers nothing. On reading, NextWalkEntry passes over the stored TaskID so that
// the three values after it stay in step.
void TScheduleEntry::RegisterParameters() {
    if (!mTask) return;
    // A schedule read back applies to the entry at its position: the task an
    // entry runs never changes through its text.
    if (GetMode() & ModeReading)
        NextWalkEntry();
    else
        RegisterParameterByID("TaskID", mTask);
    RegisterParameter("Active", mActive);
    RegisterParameter("Frames", mFrames);
    RegisterParameter("ProcessRate", mProcessRate);
}

// --- TScheduledTask_API ---

TScheduleEntry* TScheduledTask_API::Entry() const {
    // Null when the task is in no list. The result points into the mEntries vector, so it must not
    // be kept across AddChild or Contract, which can move the entries.
    if (!mList || mIndex < 0 || mIndex >= mList->GetNumEntries()) return nullptr;
    return &mList->mEntries[static_cast<size_t>(mIndex)];
}

// Does nothing without an entry. The countdown is left alone: with 8 passes still to count, a
// change to 2 frames takes hold only after the run that ends those 8.
void TScheduledTask_API::SetProcessRateFrames(int frames) {
    if (TScheduleEntry* entry = Entry()) entry->mFrames = frames;
}

void TScheduledTask_API::SetProcessRateSeconds(float seconds) {
    if (TScheduleEntry* entry = Entry()) entry->mProcessRate = seconds;
}

void TScheduledTask_API::SetActive(bool active) {
    if (TScheduleEntry* entry = Entry()) entry->mActive = active;
}

bool TScheduledTask_API::IsActive() const {
    TScheduleEntry* entry = Entry();
    return entry && entry->mActive;
}

// --- TScheduledTaskList ---

TScheduledTaskList::TScheduledTaskList() = default;

TScheduledTaskList::~TScheduledTaskList() { ReleaseChildren(); }

// Callers check the result for null, so a task without this API can still be a child and is then
// controlled through the list's own setters.
TScheduledTask_API* TScheduledTaskList::ScheduleAPI(TTask* task) {
    return static_cast<TScheduledTask_API*>(task->GetAPI(TScheduledTask_API::CLASS_ID));
}

TScheduleEntry* TScheduledTaskList::FindEntry(TTask* task) {
    for (TScheduleEntry& entry : mEntries)
        if (entry.mTask == task) return &entry;
    return nullptr;
}

const TScheduleEntry* TScheduledTaskList::FindEntry(TTask* task) const {
    for (const TScheduleEntry& entry : mEntries)
        if (entry.mTask == task) return &entry;
    return nullptr;
}

void TScheduledTaskList::AddChild(TTask* task, bool active) {
    TTaskListBase::AddChild(task);
    // This reference belongs to the list until RemoveChild or ReleaseChildren gives it up.
    task->AddRef();
    int index;
    // A fresh entry, so that a reused slot registers its parameters anew.
    TScheduleEntry entry(this, task, active);
    if (!mFreeSlots.empty()) {
        index = mFreeSlots.back();
        mFreeSlots.pop_back();
        mEntries[static_cast<size_t>(index)] = entry;
    } else {
        index = static_cast<int>(mEntries.size());
        mEntries.push_back(entry);
    }
    if (TScheduledTask_API* api = ScheduleAPI(task)) {
        api->mList = this;
        api->mIndex = index;
    }
}

void TScheduledTaskList::RemoveChild(TTask* task) {
    if (!task || !IsChildTask(task)) return;
    TTaskListBase::RemoveChild(task);
    // The link back to the list is cut before Release, which may destroy the task.
    if (TScheduledTask_API* api = ScheduleAPI(task)) {
        api->mList = nullptr;
        api->mIndex = -1;
    }
    task->Release();
    // The slot is emptied, not erased, so the other indices stay valid: when B leaves A, B, C, the
    // entry of C stays at 2 and slot 1 waits for the next AddChild.
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mTask == task) {
            mEntries[i].mTask = nullptr;
            mEntries[i].mActive = false;
            mFreeSlots.push_back(static_cast<int>(i));
            break;
        }
}

void TScheduledTaskList::ReleaseChildren() {
    TLibVector<TTask*> children;
    // The swap empties mChildren before any Release can run a task's destructor.
    children.swap(mChildren);
    for (TTask* task : children) {
        if (TScheduledTask_API* api = ScheduleAPI(task)) {
            api->mList = nullptr;
            api->mIndex = -1;
        }
        task->Release();
    }
    mEntries.clear();
    mFreeSlots.clear();
}

void TScheduledTaskList::Contract() {
    // Equal sizes mean there is no free entry to drop.
    if (mChildren.size() == mEntries.size()) return;
    TLibVector<TScheduleEntry> kept;
    for (TScheduleEntry& entry : mEntries) {
        if (!entry.mTask) continue;
        // The size of kept before the push is the entry's new index: with slot 1 free, the task at
        // 2 moves to 1.
        if (TScheduledTask_API* api = ScheduleAPI(entry.mTask)) api->mIndex = static_cast<int>(kept.size());
        kept.push_back(entry);
    }
    mEntries.swap(kept);
    mFreeSlots.clear();
}

void TScheduledTaskList::SetActive(TTask* task, bool active) {
    for (TScheduleEntry& entry : mEntries)
        if (entry.mTask == task) entry.mActive = active;
}

bool TScheduledTaskList::IsActive(TTask* task) const {
    const TScheduleEntry* entry = FindEntry(task);
    return entry && entry->mActive;
}

void TScheduledTaskList::SetProcessRateFrames(TTask* task, int frames) {
    if (TScheduleEntry* entry = FindEntry(task)) {
        entry->mFrames = frames;
        entry->mProcessRate = 0.0f;
    }
}

void TScheduledTaskList::SetProcessRateSeconds(TTask* task, float seconds) {
    if (TScheduleEntry* entry = FindEntry(task)) {
        entry->mProcessRate = seconds;
        // Process looks at the seconds rate only when mFrames is not above zero, so the frame rate
        // has to be cleared for this one to count.
        entry->mFrames = 0;
    }
}

TTime TScheduledTaskList::GetTime() { return GetTimeNow(); }

void TScheduledTaskList::Process() {
    // Elapsed time comes from 64-bit microseconds, so it stays exact however
    // long the program has run. The first pass counts as taking no time.
    TTime now = GetTime();
    float elapsed = mTimeStarted ? static_cast<float>((now - mPreviousTime).GetDoubleSeconds()) : 0.0f;
    // Stored before the tasks run, so the time they take counts towards the next pass.
    mPreviousTime = now;
    mTimeStarted = true;

    // By index, reading the entry again after each Process: a task may change
    // its own schedule, or leave the list, while it runs.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        TScheduleEntry* entry = &mEntries[i];
        if (!entry->mActive || !entry->mTask) continue;
        if (entry->mFrames > 0) {
            // With mFrames and the countdown both 3, two passes leave 2 and 1, and the third
            // reaches 0, runs the task and sets 3 again.
            if (--entry->mFrameCountdown > 0) continue;
            entry->mTask->Process();
            // A task that adds children can make the vector move its storage, which would leave
            // the old pointer dangling.
            entry = &mEntries[i];
            entry->mFrameCountdown += entry->mFrames;
        } else {
            entry->mSecondsCountdown -= elapsed;
            if (entry->mSecondsCountdown > 0.0f) continue;
            entry->mTask->Process();
            entry = &mEntries[i];
            // Adding the rate instead of assigning it carries the overrun forward: 0.25 left less
            // 0.5 elapsed is -0.25, and a rate of 1 then gives 0.75. A task runs at most once a
            // pass, so a long gap is made up over later passes.
            entry->mSecondsCountdown += entry->mProcessRate;
        }
    }
}

// Looks at all direct children before asking any child to search further, so a direct match wins
// over a nested one.
TUID* TScheduledTaskList::FindID(uint32_t classID, uint32_t uniqueID) {
    for (TTask* child : mChildren)
        if (child->GetClassID() == classID && child->GetID() == uniqueID) return child;
    for (TTask* child : mChildren) {
        auto* finder = static_cast<TFindID_API*>(child->GetAPI(TFindID_API::CLASS_ID));
        if (!finder) continue;
        if (TUID* found = finder->FindID(classID, uniqueID)) return found;
    }
    return nullptr;
}

void TScheduledTaskList::RegisterParameters() {
    if (GetMode() & ModeReading) {
        if (TParameter* entry = NextWalkEntry()) ReadSchedule(entry->mValue);
        return;
    }
    RegisterParameter("TaskSchedule", mEntries);
}

void TScheduledTaskList::ReadSchedule(const TString& text) {
    // "<count>{\n\t<entry>;\n\t<entry>\n}": each entry's text reads into the
    // entry at the same position. Entries are neither added nor dropped, so
    // every child keeps its entry and every free entry stays free.
    int count = std::atoi(text);
    const char* data = text.GetData();
    const char* item = std::strchr(data, '{');
    for (int i = 0; item && i < count && i < GetNumEntries(); ++i) {
        const char* begin = item + 1;
        // The first ';' or '}' ends an entry, so an entry's text can hold neither. In "2{a;b}" the
        // first round reads a and stops on ';', and the second starts after it and reads b.
        const char* end = std::strpbrk(begin, ";}");
        if (!end) break;
        TString itemText(begin, static_cast<unsigned int>(end - begin));
        mEntries[static_cast<size_t>(i)].LoadStringA(itemText);
        item = end;
    }
}

// --- Self-check ---

namespace {

class TSimpleScheduledTask : public TTask, public TScheduledTask_API {
    DECLARE_CLASS_ID(TSimpleScheduledTask)

public:
    void Process() override { Sleep(0); }
};

class TDeviousScheduledTask : public TTask, public TScheduledTask_API {
    DECLARE_CLASS_ID(TDeviousScheduledTask)

public:
    void Process() override {
        Sleep(0);
        // The list runs active entries only, so when called from there this switches the task off,
        // and it rests until something else activates it.
        if (std::rand() % 10 == 0) SetActive(!IsActive());
    }
};

} // namespace

IMPLEMENT_CLASS_ID(TSimpleScheduledTask)
IMPLEMENT_CLASS_DERIVATION_2(TSimpleScheduledTask, TTask, TScheduledTask_API,
                             "TarnBase/General/Runtime/ScheduledTask.cpp")
IMPLEMENT_CLASS_ID(TDeviousScheduledTask)
IMPLEMENT_CLASS_DERIVATION_2(TDeviousScheduledTask, TTask, TScheduledTask_API,
                             "TarnBase/General/Runtime/ScheduledTask.cpp")

void UnitTest_ScheduledTask() {
    TScheduledTaskList* first = new TScheduledTaskList;
    TSimpleScheduledTask* simple[4];
    for (int i = 0; i < 4; ++i) {
        simple[i] = new TSimpleScheduledTask;
        first->AddChild(simple[i], true);
        // Has to follow AddChild, which fills in the list and index the setter uses to find the
        // entry.
        simple[i]->SetProcessRateFrames(i + 1);
    }
    TScheduledTaskList* second = new TScheduledTaskList;
    TTask* devious[3] = {new TDeviousScheduledTask, new TDeviousScheduledTask, new TSimpleScheduledTask};
    const float periods[3] = {10.0f, 5.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        second->AddChild(devious[i], true);
        // The array holds TTask pointers, and TScheduledTask_API is a separate base class, so the
        // interface is asked for by its ID.
        static_cast<TScheduledTask_API*>(devious[i]->GetAPI(TScheduledTask_API::CLASS_ID))
            ->SetProcessRateSeconds(periods[i]);
    }
    first->AddChild(second, true);

    for (int pass = 0; pass < 1000; ++pass) {
        // It starts active, so it is off for passes 0 to 99, on for 100 to 199, and so on.
        if (pass % 100 == 0) simple[3]->SetActive(!simple[3]->IsActive());
        first->Process();
        Sleep(10);
    }

    // These calls balance the creation of the objects; the references AddChild took are given up
    // by ReleaseChildren when each list is destroyed.
    for (TTask* task : devious) task->Release();
    second->Release();
    for (TSimpleScheduledTask* task : simple) task->Release();
    first->Release();
}
