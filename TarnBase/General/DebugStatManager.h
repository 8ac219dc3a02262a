#pragma once
// TDebugStatManager: the table of debug statistics. A statistic (TDebugStat)
// is a named channel with a type; values posted to it by index go to the
// event logs (TEventLog) that listen to it. Logs are registered with the
// table, which hands them the 2D world they draw into and serves them once a
// frame. A statistic's index is its slot in the table: deleting leaves a
// null slot and slots are never reused, so an index names the same
// statistic for the table's life.
//
// Only RegisterEventLog, UnRegisterEventLog and Process take the table's
// lock (around the list of registered logs); everything else belongs to the
// thread that owns the table.
#include "TarnBase/General/CriticalSection.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class T2DWorld; // of the outside graphics library; only held as a pointer
class TDebugStat;

// A display of statistics. No log class ships with the library; programs
// implement this interface.
class TEventLog {
public:
    enum TState : int32_t { StateDisabled = 0, StateEnabled = 1 };

    // Virtual operations, in slot order. The table never calls the first.
    virtual ~TEventLog() = default;
    // The statistics the log listens to (live statistics of the table).
    virtual TLibVector<TDebugStat*>* GetStats() = 0;
    virtual void Process() = 0;
    virtual void OnRegister(T2DWorld* world) = 0;
    virtual void OnUnRegister(T2DWorld* world) = 0;
    virtual void Update(T2DWorld* world) = 0;
    virtual void OnStatEvent(int statIndex, double value) = 0;

    int32_t m_State = StateEnabled; // Process serves only logs whose state is 1
};

class TDebugStat : public TBaseAllocator {
public:
    typedef TString TName;

    // How a statistic's values are meant to be read; stored, read by no code
    // of the library.
    enum Type : int32_t { TypeValue = 0, TypeCounter = 1, TypeTime = 2 };

    TDebugStat(Type type, const TName& name, int index) : mType(type), mName(name), mIndex(index) {}

    // Passes the statistic's index and the value to each listening log, in
    // the order they started listening.
    void Event(double value);

    Type GetType() const { return mType; }
    const TName& GetName() const { return mName; }
    int GetIndex() const { return mIndex; }
    TLibVector<TEventLog*>& GetListeners() { return mListeners; }

private:
    Type mType;
    TLibVector<TEventLog*> mListeners;
    TName mName;
    int mIndex;
};

class TDebugStatManager {
public:
    typedef TDebugStat::TName TName;

    TDebugStatManager() = default;
    // Not copyable: the table owns its statistics, and two tables sharing
    // them would each delete them.
    TDebugStatManager(const TDebugStatManager&) = delete;
    TDebugStatManager& operator=(const TDebugStatManager&) = delete;
    // Deletes every statistic still held; the logs are neither told nor deleted.
    ~TDebugStatManager();

    void Initialise(T2DWorld* world) { mWorld = world; }
    void UnInitialise() {}
    // Each enabled log: Process, then Update with the world.
    void Process();
    // Adds the log, tells it the world, and makes it a listener of each of its
    // statistics.
    void RegisterEventLog(TEventLog* log);
    // Removes every occurrence of the log from the table and from its
    // statistics' listeners, then tells it.
    void UnRegisterEventLog(TEventLog* log);

    // Appends a statistic (names may repeat) and returns its index.
    int StatCreate(const TName& name, TDebugStat::Type type);
    // Deletes the statistic and leaves its slot null. Logs that list it are
    // not told: delete only statistics no registered log lists.
    void StatDelete(int index);
    // Posts a value to a statistic that exists (no index check).
    void StatEvent(int index, double value);

    int GetNumStats() const { return static_cast<int>(mStats.size()); }
    // Null for a deleted slot; the index must be below GetNumStats.
    TDebugStat* GetStat(int index) const { return mStats[index]; }
    // The lowest-indexed statistic of that name, case aside; null for none.
    TDebugStat* GetStat(const TName& name) const;

    T2DWorld* GetWorld() const { return mWorld; }

private:
    T2DWorld* mWorld = nullptr;
    TLibVector<TDebugStat*> mStats;
    TLibVector<TEventLog*> mLogs;
    TCriticalSection mLock;
};
