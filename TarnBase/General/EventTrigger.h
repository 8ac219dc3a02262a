#pragma once
// Named event triggers: static objects that announce moments in the life of
// the library to the monitors attached to them. The one TEventMonitor keeps
// every trigger, at most one per ID, and attaches monitors by trigger ID.
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class IEventMonitor {
public:
    virtual int OnEvent(uint32_t triggerID, const void* payload) = 0;

protected:
    ~IEventMonitor() = default;
};

class TEventTrigger {
public:
    explicit TEventTrigger(const char* name);
    TEventTrigger(const TEventTrigger& other);
    TEventTrigger& operator=(const TEventTrigger& other);
    ~TEventTrigger();

    // Calls every monitor in order; the first non-zero answer, or 0.
    int Trigger(const void* payload);

private:
    friend class TEventMonitor;

    uint32_t GetID() const { return mID; }
    void AddMonitor(IEventMonitor* monitor);
    void RemoveMonitor(IEventMonitor* monitor);

    uint32_t mID;
    TLibVector<IEventMonitor*> mMonitors;
};

class TEventMonitor {
public:
    void AddMonitor(uint32_t triggerID, IEventMonitor* monitor);
    void RemoveMonitor(uint32_t triggerID, IEventMonitor* monitor);

private:
    friend class TEventTrigger;

    void RegisterTrigger(TEventTrigger* trigger);
    void UnregisterTrigger(TEventTrigger* trigger);

    TLibVector<TEventTrigger*> mTriggers;
};

TEventMonitor& NotInlinedSingletonTEventMonitor();

namespace TEventMonitorSingleton {
extern TEventMonitor* rObject;
extern bool bInitialised;
} // namespace TEventMonitorSingleton

inline TEventMonitor& GetEventMonitor() {
    if (!TEventMonitorSingleton::bInitialised) {
        TEventMonitorSingleton::rObject = &NotInlinedSingletonTEventMonitor();
        TEventMonitorSingleton::bInitialised = true;
    }
    return *TEventMonitorSingleton::rObject;
}
