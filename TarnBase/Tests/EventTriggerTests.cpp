/*
 * Exercises two ways of passing events inside the program: triggers, joined to monitors by an ID
 * made from a name, and notifications, joined to listeners by the typeid of a record. Payloads and
 * records travel as const void*, so the receiver casts to the type it registered for. The test
 * doubles write down the calls they get, and the tests compare the number and order of those
 * calls. Both registries are reached through global accessors and outlive a single test, so what
 * one test leaves registered can affect the next.
 */
#include "TarnBase/General/EventTrigger.h"
#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/Resources/Resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stores the payload pointers and not the data behind them, so the entries are good for counting
// or comparing addresses after the payload is gone.
struct TRecordingMonitor : IEventMonitor {
    int answer = 0;
    std::vector<const void*> seen;
    // Acts only as a switch: any non-null value makes OnEvent remove this monitor, and the ID
    // removed is fixed in OnEvent, not taken from the trigger pointed to.
    TEventTrigger* removeFrom = nullptr;
    int OnEvent(uint32_t, const void* payload) override {
        seen.push_back(payload);
        if (removeFrom) GetEventMonitor().RemoveMonitor(TResource::StrToID("RemoveDuringEvent"), this);
        return answer;
    }
};

// Globals of one source file are constructed in the order they are defined, so gFirst claims the
// ID before gSecond asks for it. Swapping the two lines would swap which one reaches the monitors.
TEventTrigger gFirst("TestTrigger_Shared");
TEventTrigger gSecond("test_TRIGGER_shared"); // same ID: not registered

} // namespace

TEST(TEventTrigger, OnlyTheFirstTriggerOfAnIdIsRegistered) {
    TRecordingMonitor m;
    uint32_t id = TResource::StrToID("TestTrigger_Shared");
    GetEventMonitor().AddMonitor(id, &m);
    int payload = 1;
    gFirst.Trigger(&payload);
    gSecond.Trigger(&payload);
    EXPECT_EQ(m.seen.size(), 1u);
    GetEventMonitor().RemoveMonitor(id, &m);
    // With no monitor left under the ID, Trigger answers 0, the same value as when monitors are
    // called and have no answer.
    EXPECT_EQ(gFirst.Trigger(&payload), 0);
    EXPECT_EQ(m.seen.size(), 1u);
}

TEST(TEventTrigger, FirstNonZeroAnswerWinsAndEveryMonitorIsCalled) {
    // In {5, 7, 5} both monitors answer and the one added first wins; in {0, 7, 7} the 0 counts as
    // no answer and the second one's 7 is returned.
    struct Case {
        int a, b, expected;
    } cases[] = {{0, 7, 7}, {5, 7, 5}, {0, 0, 0}};
    for (const Case& c : cases) {
        TEventTrigger trigger("LocalTrigger");
        TRecordingMonitor ma, mb;
        ma.answer = c.a;
        mb.answer = c.b;
        uint32_t id = TResource::StrToID("LocalTrigger");
        GetEventMonitor().AddMonitor(id, &ma);
        GetEventMonitor().AddMonitor(id, &mb);
        EXPECT_EQ(trigger.Trigger(nullptr), c.expected);
        // The sum catches a walk that stops at the first answer: with {5, 7} it would come to 1
        // instead of 2.
        EXPECT_EQ(ma.seen.size() + mb.seen.size(), 2u);
    } // each trigger unregisters as it goes, so the next one of the name registers
}

TEST(TEventTrigger, MonitorRemovedDuringDeliveryDoesNotDisturbTheWalk) {
    TEventTrigger trigger("RemoveDuringEvent");
    TRecordingMonitor remover, other;
    remover.removeFrom = &trigger;
    uint32_t id = TResource::StrToID("RemoveDuringEvent");
    GetEventMonitor().AddMonitor(id, &remover);
    GetEventMonitor().AddMonitor(id, &other);
    // The first call reaches both monitors, and the remover takes itself out in the middle of it.
    // The second reaches only the other one, hence the counts 1 and 2.
    trigger.Trigger(nullptr);
    trigger.Trigger(nullptr);
    EXPECT_EQ(remover.seen.size(), 1u);
    EXPECT_EQ(other.seen.size(), 2u);
    GetEventMonitor().RemoveMonitor(id, &other);
}

namespace {

// The two records have the same layout, so only their typeid can tell their listeners apart.
struct TNotification_TestA {
    int value;
};
struct TNotification_TestB {
    int value;
};

// Must be created with new, because RemoveListener deletes it. The log and the deletion counter
// belong to the test and are held by pointer, so they can still be read once the listener is gone.
struct TListener : TNotificationListener_I {
    TListener(uintptr_t owner, std::vector<int>* log, int tag, int* deleted)
        : mOwner(owner), mLog(log), mTag(tag), mDeleted(deleted) {}
    ~TListener() override { ++*mDeleted; }
    void OnNotification(const void* record) override {
        // One number holds both who was called and what arrived: tag 2 with value 5 logs 205.
        mLog->push_back(mTag * 100 + static_cast<const TNotification_TestA*>(record)->value);
        // Removal can delete this object, so nothing here may touch a member after the call.
        if (removeOnCall) GetNotificationManager().RemoveListener(typeid(TNotification_TestA), mOwner);
    }
    uintptr_t GetOwner() override { return mOwner; }
    uintptr_t mOwner;
    std::vector<int>* mLog;
    int mTag;
    int* mDeleted;
    bool removeOnCall = false;
};

} // namespace

TEST(TNotificationManager, DeliversByTypeInRegistrationOrder) {
    std::vector<int> log;
    int deleted = 0;
    TNotificationManager_I& manager = GetNotificationManager();
    int before = manager.AddListener(typeid(TNotification_TestA), new TListener(1, &log, 1, &deleted));
    EXPECT_EQ(manager.AddListener(typeid(TNotification_TestA), new TListener(2, &log, 2, &deleted)), before + 1);
    manager.AddListener(typeid(TNotification_TestB), new TListener(2, &log, 3, &deleted));

    TNotification_TestA a{5};
    manager.Notify(typeid(TNotification_TestA), &a);
    EXPECT_EQ(log, (std::vector<int>{105, 205}));

    manager.RemoveListener(typeid(TNotification_TestA), 99); // nobody's
    EXPECT_EQ(deleted, 0);
    // Owner 2 also listens for TNotification_TestB. Just one deletion shows that removal goes by
    // type and owner together.
    manager.RemoveListener(typeid(TNotification_TestA), 2);
    EXPECT_EQ(deleted, 1);
    log.clear();
    manager.Notify(typeid(TNotification_TestA), &a);
    EXPECT_EQ(log, (std::vector<int>{105}));
    manager.RemoveListener(typeid(TNotification_TestA), 1);
    manager.RemoveListener(typeid(TNotification_TestB), 2);
    EXPECT_EQ(deleted, 3);
}

TEST(TNotificationManager, ListenerRemovingItselfDuringDelivery) {
    std::vector<int> log;
    int deleted = 0;
    TNotificationManager_I& manager = GetNotificationManager();
    TListener* self = new TListener(7, &log, 1, &deleted);
    self->removeOnCall = true;
    manager.AddListener(typeid(TNotification_TestA), self);
    // Shares owner 7 with the first listener, so the first one's removal call takes this one out
    // before its turn. The log then holds only 1 * 100 + 0.
    manager.AddListener(typeid(TNotification_TestA), new TListener(7, &log, 2, &deleted));
    TNotification_TestA a{0};
    manager.Notify(typeid(TNotification_TestA), &a); // removes both; the second is skipped
    EXPECT_EQ(log, (std::vector<int>{100}));
    EXPECT_EQ(deleted, 2);
}

namespace {

// Replies by writing into the sender's record. Casting the const away is allowed only because the
// sender's record is itself not a const object.
struct TExportListener : TNotificationListener_I {
    void OnNotification(const void* record) override {
        const_cast<TNotification_OnAutocompileExport*>(static_cast<const TNotification_OnAutocompileExport*>(record))
            ->mHandled = true;
    }
    uintptr_t GetOwner() override { return 0x5151; }
};

} // namespace

TEST(TNotificationManager, RecordTypesSelectListenersAndRepliesReachTheSender) {
    TNotificationManager_I& manager = GetNotificationManager();
    manager.AddListener(typeid(TNotification_OnAutocompileExport), new TExportListener);
    TNotification_OnAutocompileExport reply{nullptr, false};
    TNotification_OnEndImportResource other{1, TString("x"), nullptr};
    manager.Notify(typeid(TNotification_OnEndImportResource), &other); // nobody listens
    manager.Notify(typeid(TNotification_OnAutocompileExport), &reply);
    EXPECT_TRUE(reply.mHandled);
    manager.RemoveListener(typeid(TNotification_OnAutocompileExport), 0x5151);
    reply.mHandled = false;
    manager.Notify(typeid(TNotification_OnAutocompileExport), &reply);
    EXPECT_FALSE(reply.mHandled);
}
