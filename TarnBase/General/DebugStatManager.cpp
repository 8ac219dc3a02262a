/*
 * Routes values posted by index to the logs listening to that statistic, and serves registered
 * logs in turn. Registration links a log into the manager's list and into its statistics'
 * listeners; unregistering undoes both. Events ignore m_State, which only Process consults.
 */
#include "TarnBase/General/DebugStatManager.h"

#include <algorithm>

void TDebugStat::Event(double value) {
    for (TEventLog* log : mListeners) log->OnStatEvent(mIndex, value);
}

TDebugStatManager::~TDebugStatManager() {
    for (TDebugStat* stat : mStats) delete stat;
    mStats.clear();
    mLogs.clear();
    mWorld = nullptr;
}

void TDebugStatManager::Process() {
    mLock.Lock();
    // The lock stays held through these calls, and a log must not change mLogs while the loop
    // walks it.
    for (TEventLog* log : mLogs) {
        if (log->m_State != TEventLog::StateEnabled) continue;
        log->Process();
        log->Update(mWorld);
    }
    mLock.Release();
}

void TDebugStatManager::RegisterEventLog(TEventLog* log) {
    mLock.Lock();
    mLogs.push_back(log);
    mLock.Release();
    log->OnRegister(mWorld);
    // Asked after OnRegister, so a log may build its list there; null means no events.
    if (TLibVector<TDebugStat*>* stats = log->GetStats())
        for (TDebugStat* stat : *stats) stat->GetListeners().push_back(log);
}

void TDebugStatManager::UnRegisterEventLog(TEventLog* log) {
    mLock.Lock();
    mLogs.erase(std::remove(mLogs.begin(), mLogs.end(), log), mLogs.end());
    if (TLibVector<TDebugStat*>* stats = log->GetStats()) {
        for (TDebugStat* stat : *stats) {
            TLibVector<TEventLog*>& listeners = stat->GetListeners();
            listeners.erase(std::remove(listeners.begin(), listeners.end(), log), listeners.end());
        }
    }
    mLock.Release();
    log->OnUnRegister(mWorld);
}

int TDebugStatManager::StatCreate(const TName& name, TDebugStat::Type type) {
    // With three slots in the table, the new statistic gets index 3.
    int index = GetNumStats();
    mStats.push_back(new TDebugStat(type, name, index));
    return index;
}

void TDebugStatManager::StatDelete(int index) {
    delete mStats[index];
    mStats[index] = nullptr;
}

void TDebugStatManager::StatEvent(int index, double value) { mStats[index]->Event(value); }

TDebugStat* TDebugStatManager::GetStat(const TName& name) const {
    // Deleted statistics leave null slots, which the search passes over.
    for (TDebugStat* stat : mStats)
        if (stat && stat->GetName().Compare(name.GetData(), false) == 0) return stat;
    return nullptr;
}
