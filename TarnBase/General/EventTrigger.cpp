#include "TarnBase/General/EventTrigger.h"

#include "TarnBase/General/NameHash.h"

#include <algorithm>

namespace TEventMonitorSingleton {
TEventMonitor* rObject = nullptr;
bool bInitialised = false;
} // namespace TEventMonitorSingleton

namespace {

// True while the one monitor exists: a trigger outliving it (a static of
// another library destroyed later) must not reach it.
bool gMonitorAlive = false;

struct TEventMonitorHolder {
    TEventMonitor monitor;
    TEventMonitorHolder() { gMonitorAlive = true; }
    ~TEventMonitorHolder() { gMonitorAlive = false; }
};

} // namespace

TEventMonitor& NotInlinedSingletonTEventMonitor() {
    static TEventMonitorHolder holder;
    return holder.monitor;
}

TEventTrigger::TEventTrigger(const char* name) : mID(name && *name ? StrToID(name) : 0) {
    GetEventMonitor().RegisterTrigger(this);
}

TEventTrigger::TEventTrigger(const TEventTrigger& other) : mID(other.mID), mMonitors(other.mMonitors) {}

TEventTrigger& TEventTrigger::operator=(const TEventTrigger& other) {
    mID = other.mID;
    mMonitors = other.mMonitors;
    return *this;
}

TEventTrigger::~TEventTrigger() {
    // Triggers are static objects that outlive all use, but one with a
    // shorter life must not stay in the monitor's list.
    if (gMonitorAlive) GetEventMonitor().UnregisterTrigger(this);
}

int TEventTrigger::Trigger(const void* payload) {
    // A copy of the list: a monitor attached or removed while the event is
    // delivered does not disturb the walk.
    TLibVector<IEventMonitor*> monitors = mMonitors;
    int result = 0;
    for (IEventMonitor* monitor : monitors) {
        int answer = monitor->OnEvent(mID, payload);
        if (result == 0) result = answer;
    }
    return result;
}

void TEventTrigger::AddMonitor(IEventMonitor* monitor) { mMonitors.push_back(monitor); }

void TEventTrigger::RemoveMonitor(IEventMonitor* monitor) {
    auto it = std::find(mMonitors.begin(), mMonitors.end(), monitor);
    if (it != mMonitors.end()) mMonitors.erase(it);
}

void TEventMonitor::RegisterTrigger(TEventTrigger* trigger) {
    for (TEventTrigger* known : mTriggers)
        if (known == trigger || known->GetID() == trigger->GetID()) return;
    mTriggers.push_back(trigger);
}

void TEventMonitor::UnregisterTrigger(TEventTrigger* trigger) {
    auto it = std::find(mTriggers.begin(), mTriggers.end(), trigger);
    if (it != mTriggers.end()) mTriggers.erase(it);
}

void TEventMonitor::AddMonitor(uint32_t triggerID, IEventMonitor* monitor) {
    for (TEventTrigger* trigger : mTriggers)
        if (trigger->GetID() == triggerID) trigger->AddMonitor(monitor);
}

void TEventMonitor::RemoveMonitor(uint32_t triggerID, IEventMonitor* monitor) {
    for (TEventTrigger* trigger : mTriggers)
        if (trigger->GetID() == triggerID) trigger->RemoveMonitor(monitor);
}
