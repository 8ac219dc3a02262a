#pragma once
// Typed notifications: a sender passes the type of a record and a pointer to
// one; every listener registered for that type receives the pointer, in the
// order the listeners were registered. The manager owns its listeners.
#include <cstdint>
#include <typeinfo>

class TNotificationListener_I {
public:
    virtual ~TNotificationListener_I() = default;
    virtual void OnNotification(const void* record) = 0;
    // Identifies the registrant (a pointer it chose), for RemoveListener.
    virtual uintptr_t GetOwner() = 0;
};

class TNotificationManager_I {
public:
    virtual ~TNotificationManager_I() = default;
    virtual void Notify(const std::type_info& type, const void* record) = 0;
    // Takes ownership; returns the total number of registrations.
    virtual int AddListener(const std::type_info& type, TNotificationListener_I* listener) = 0;
    // Deletes every listener of `type` whose owner is `owner`.
    virtual void RemoveListener(const std::type_info& type, uintptr_t owner) = 0;
};

TNotificationManager_I& GetNotificationManager();
