#include "TarnBase/General/NotificationManager.h"

#include "TarnBase/General/LibContainers.h"

#include <algorithm>
#include <map>

namespace {

struct TTypeOrder {
    bool operator()(const std::type_info* a, const std::type_info* b) const { return a->before(*b); }
};

class TNotificationManager : public TNotificationManager_I, public TBaseAllocator {
public:
    ~TNotificationManager() override {
        for (auto& entry : mListeners) delete entry.second;
        for (TNotificationListener_I* listener : mRetired) delete listener;
    }

    void Notify(const std::type_info& type, const void* record) override {
        // The walk runs over a copy: listeners added meanwhile wait for the
        // next notification, and removed ones are skipped (and freed only
        // when no delivery is running).
        TLibVector<TNotificationListener_I*> listeners;
        auto range = mListeners.equal_range(&type);
        for (auto it = range.first; it != range.second; ++it) listeners.push_back(it->second);
        ++mDelivering;
        for (TNotificationListener_I* listener : listeners)
            if (IsRegistered(type, listener)) listener->OnNotification(record);
        if (--mDelivering == 0) FreeRetired();
    }

    int AddListener(const std::type_info& type, TNotificationListener_I* listener) override {
        mListeners.emplace(&type, listener);
        return ++mCount;
    }

    void RemoveListener(const std::type_info& type, uintptr_t owner) override {
        auto range = mListeners.equal_range(&type);
        for (auto it = range.first; it != range.second;) {
            if (it->second->GetOwner() != owner) {
                ++it;
                continue;
            }
            mRetired.push_back(it->second);
            it = mListeners.erase(it);
            --mCount;
        }
        if (mDelivering == 0) FreeRetired();
    }

private:
    bool IsRegistered(const std::type_info& type, TNotificationListener_I* listener) const {
        auto range = mListeners.equal_range(&type);
        return std::any_of(range.first, range.second, [&](const auto& entry) { return entry.second == listener; });
    }

    void FreeRetired() {
        TLibVector<TNotificationListener_I*> retired;
        retired.swap(mRetired);
        for (TNotificationListener_I* listener : retired) delete listener;
    }

    using TListenerMap =
        std::multimap<const std::type_info*, TNotificationListener_I*, TTypeOrder,
                      TLibSTLAllocator<std::pair<const std::type_info* const, TNotificationListener_I*>>>;
    TListenerMap mListeners; // equal keys keep their insertion order
    int mCount = 0;
    int mDelivering = 0;
    TLibVector<TNotificationListener_I*> mRetired;
};

} // namespace

TNotificationManager_I& GetNotificationManager() {
    static TNotificationManager manager;
    return manager;
}
