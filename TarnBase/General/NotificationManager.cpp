#include "TarnBase/General/NotificationManager.h"

#include "TarnBase/General/LibContainers.h"

#include <algorithm>
#include <map>
#include <mutex>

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

    // Notifications are sent from the importer thread as well as the game
    // thread, and listeners come and go on either, so the tables are read
    // and changed under the lock. Delivery runs outside it: a listener may
    // block or send in turn. The walk runs over a copy: listeners added
    // meanwhile wait for the next notification, and removed ones are
    // skipped (and freed only when no delivery runs on any thread).
    void Notify(const std::type_info& type, const void* record) override {
        TLibVector<TNotificationListener_I*> listeners;
        {
            std::lock_guard<std::mutex> lock(mLock);
            auto range = mListeners.equal_range(&type);
            for (auto it = range.first; it != range.second; ++it) listeners.push_back(it->second);
            ++mDelivering;
        }
        for (TNotificationListener_I* listener : listeners)
            if (IsRegistered(type, listener)) listener->OnNotification(record);
        FreeRetired(TakeRetired(/*endDelivery=*/true));
    }

    int AddListener(const std::type_info& type, TNotificationListener_I* listener) override {
        std::lock_guard<std::mutex> lock(mLock);
        mListeners.emplace(&type, listener);
        return ++mCount;
    }

    void RemoveListener(const std::type_info& type, uintptr_t owner) override {
        RetireOwner(type, owner);
        FreeRetired(TakeRetired(/*endDelivery=*/false));
    }

private:
    void RetireOwner(const std::type_info& type, uintptr_t owner) {
        std::lock_guard<std::mutex> lock(mLock);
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
    }

    bool IsRegistered(const std::type_info& type, TNotificationListener_I* listener) {
        std::lock_guard<std::mutex> lock(mLock);
        auto range = mListeners.equal_range(&type);
        return std::any_of(range.first, range.second, [&](const auto& entry) { return entry.second == listener; });
    }

    // Hands over the retired listeners once no delivery runs any more.
    TLibVector<TNotificationListener_I*> TakeRetired(bool endDelivery) {
        std::lock_guard<std::mutex> lock(mLock);
        if (endDelivery) --mDelivering;
        TLibVector<TNotificationListener_I*> retired;
        if (mDelivering == 0) retired.swap(mRetired);
        return retired;
    }

    static void FreeRetired(const TLibVector<TNotificationListener_I*>& retired) {
        for (TNotificationListener_I* listener : retired) delete listener;
    }

    using TListenerMap =
        std::multimap<const std::type_info*, TNotificationListener_I*, TTypeOrder,
                      TLibSTLAllocator<std::pair<const std::type_info* const, TNotificationListener_I*>>>;
    TListenerMap mListeners; // equal keys keep their insertion order
    int mCount = 0;
    int mDelivering = 0;
    TLibVector<TNotificationListener_I*> mRetired;
    std::mutex mLock;
};

} // namespace

TNotificationManager_I& GetNotificationManager() {
    static TNotificationManager manager;
    return manager;
}
