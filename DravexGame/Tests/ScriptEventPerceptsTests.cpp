// The event percepts of the scripts, run by the ATN manager as a game
// does: an event reaches the agents that wait for it at the next pass, and
// the percept passes once per event and thread when the event's entities,
// descriptions or classes are the ones it asks for.
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scripttest::ThrownMessage;

// Each network counts in R0 the events it passed on, and waits again at
// once, so that a second pass on the same event would count twice.
std::string CountingNetwork(const char* name, const char* percept) {
    // R1 and R2 are declared in every network so that one text serves all percepts, though only
    // the Entities percept names them. A pass leads to Hit, which adds 1 to R0 and goes straight
    // back to W within the same event.
    return std::string("Network=") + name + "\nSlot=R0\nSlot=R1\nSlot=R2\nNode=W\nWhen=" + percept +
           " -> Hit\nNode=Hit\nEffect=TATNEffectAddToNumber 1 @R0\nGo=W\n";
}

// The Entities network takes its two conditions from slots R1 and R2, while Types and Classes take
// theirs from the integers given to Start.
const std::string kNetworks =
    CountingNetwork("Plain", "TATNPerceptWaitForEvent \"EVENT_SEEN\"") +
    CountingNetwork("Entities", "TATNPerceptWaitForEventWithEntities \"EVENT_SEEN\" @R1 @R2") +
    CountingNetwork("Types", "TATNPerceptWaitForEventWithEntityTypes \"EVENT_SEEN\" $0 $1") +
    CountingNetwork("Classes", "TATNPerceptWaitForEventWithEntityClasses \"EVENT_SEEN\" $0 $1");

constexpr uint32_t kThing = 7;
constexpr uint32_t kItem = 8;
// The wildcard for descriptions and classes. For entity slots the same bits, 0xFFFFFFFF, are used
// in AnyEntity.
constexpr int32_t kAny = -1;

class ScriptEventPerceptsTest : public scripttest::TElementFixture {
protected:
    ScriptEventPerceptsTest() : TElementFixture(kNetworks) {}
    void SetUp() override {
        TElementFixture::SetUp();
        AddDescription(kThing, "Entity");
        AddDescription(kItem, "Item");
        // The two entities differ in id, description and class, so each kind of condition can tell
        // them apart and notices when they are swapped.
        mA = Make(kThing);
        mB = Make(kItem);
    }

    // How often the agent passed on the one event, posted after it waits.
    int32_t CountFor(TATNAgent* agent, const TGameEvent& event) {
        // The number is fetched before the passes and read after them, which works because the
        // effect adds to this object in place.
        TCNumberATNResource* count = AsNumberResource(Slot(agent, 0)->GetData());
        // The first pass only brings the agent to its wait; the event must be posted after it and
        // is handled in the second pass.
        GetATNManager()->Process();
        EXPECT_TRUE(agent->GetCursor()->IsWaitingFor(Seen()));
        GetATNManager()->PostEvent(event);
        GetATNManager()->Process();
        EXPECT_TRUE(agent->GetCursor()->IsWaitingFor(Seen())) << "a passed or failed wait registers again";
        // The count is copied before the agent is terminated, as the number belongs to the agent's
        // slot.
        int32_t passed = count->mValue;
        agent->Terminate();
        // Drops the last agent of the list, so the one passed in must be the most recently
        // started. The tests keep to this by calling CountFor right after Start.
        mAgents.pop_back();
        return passed;
    }
    static uint32_t Seen() { return TResource::StrToID("EVENT_SEEN"); }
    static TGameEvent Plain() { return TGameEvent(TEventID("EVENT_SEEN")); }
    static TGameEvent WithEntities(TEntity* first, TEntity* second) {
        return TGameEvent(TEventID("EVENT_SEEN"), first, second);
    }
    static TGameEvent WithDescriptions(uint32_t first, uint32_t second) {
        // An id without a description can be given to leave that side of the event empty, as the
        // class cases do with 0.
        return TGameEvent(TEventID("EVENT_SEEN"), FindEntityDescription(first), FindEntityDescription(second));
    }
    TATNObject* EntityResource(TEntity* entity) { return entity->CreateATNResource(); }
    static TATNObject* AnyEntity() {
        auto* any = new TCEntityATNResource(0xFFFFFFFFu);
        // An entity resource with this id matches whatever the event has in that place, even
        // nothing. No entity makes it, so it is added to the manager's dynamic container by hand.
        GetATNManager()->mDynamicContainer->AddObject(any);
        return any;
    }

    TEntity* mA = nullptr;
    TEntity* mB = nullptr;
};

TEST_F(ScriptEventPerceptsTest, APlainWaitPassesOncePerEventAndIgnoresOtherEvents) {
    TATNAgent* agent = Start("Plain", {Number(0)});
    // The entities in the event do not matter to the plain wait. The count would be 2 if the
    // percept passed again when the thread returned to it during the same event.
    EXPECT_EQ(CountFor(agent, WithEntities(mA, mB)), 1) << "once, though the thread came back to the percept";
    TATNAgent* other = Start("Plain", {Number(0)});
    EXPECT_EQ(CountFor(other, TGameEvent(TEventID("EVENT_OTHER"))), 0);

    // Outside an event the percept only registers its wait.
    TATNAgent* idle = Start("Plain", {Number(0)});
    // Zero means that the percept did not pass, but asking it is enough to register the wait.
    EXPECT_EQ(Perceive(idle), 0.0f);
    EXPECT_TRUE(idle->GetCursor()->IsWaitingFor(Seen()));
}

TEST_F(ScriptEventPerceptsTest, EntityConditionsMatchTheEventsEntities) {
    enum TSlot { Empty, A, B, Any };
    struct TRow {
        TSlot mFirst;
        TSlot mSecond;
        int mEvent; // 0 no context, 1 (A, B), 2 (B, A), 3 (A, none)
        int32_t mExpected;
    };
    // An empty slot demands that the event has no entity there, while Any accepts one or none. So
    // A with Empty passes on (A, none) but fails on (A, B), and A with Any passes on both.
    // Position counts too: A, B fails on (B, A).
    const TRow rows[] = {
        {Empty, Empty, 0, 1}, {Empty, Empty, 1, 0}, {Empty, Empty, 3, 0}, {A, Empty, 3, 1}, {A, Empty, 1, 0},
        {A, B, 1, 1},         {A, B, 2, 0},         {A, Any, 1, 1},       {A, Any, 3, 1},   {Any, Any, 0, 1},
        {Any, Empty, 3, 1},   {Any, Empty, 1, 0},   {B, Any, 1, 0},
    };
    auto resource = [&](TSlot slot) -> TATNObject* {
        switch (slot) {
        case A: return EntityResource(mA);
        case B: return EntityResource(mB);
        case Any: return AnyEntity();
        default: return nullptr;
        }
    };
    auto event = [&](int kind) {
        switch (kind) {
        case 1: return WithEntities(mA, mB);
        case 2: return WithEntities(mB, mA);
        case 3: return WithEntities(mA, nullptr);
        default: return Plain();
        }
    };
    for (const TRow& row : rows) {
        // The resources are made anew for every row, since each row starts an agent of its own. A
        // null leaves the slot empty, which is itself a condition.
        TATNAgent* agent = Start("Entities", {Number(0), resource(row.mFirst), resource(row.mSecond)});
        EXPECT_EQ(CountFor(agent, event(row.mEvent)), row.mExpected)
            << "slots " << row.mFirst << "," << row.mSecond << " event " << row.mEvent;
    }
}

TEST_F(ScriptEventPerceptsTest, AFailedConditionLeavesTheEventUnhandled) {
    // The slot asks for B while the event brings A. CountFor is not used here because it
    // terminates the agent, whose cursor has to be looked at after the event.
    TATNAgent* agent = Start("Entities", {Number(0), EntityResource(mB)});
    GetATNManager()->Process();
    GetATNManager()->PostEvent(WithEntities(mA, nullptr));
    GetATNManager()->Process();
    // The thread's mark for a handled event is what keeps a passed wait from passing twice; a
    // failed condition must not set it.
    EXPECT_FALSE(agent->GetCursor()->GetThreadCursor(0)->IsUserEventHandled());
    EXPECT_TRUE(agent->GetCursor()->IsWaitingFor(Seen()));
    EXPECT_EQ(AsNumberResource(Slot(agent, 0)->GetData())->mValue, 0);
}

TEST_F(ScriptEventPerceptsTest, EntityResourcesAreReadOnlyForTheEventAndMustBeEntities) {
    TDebugCapture capture;
    // A group is not an entity resource, so reading the slot fails even though the group holds the
    // very entity of the event.
    TATNAgent* agent = Start("Entities", {Number(0), GroupOf({mA})});
    EXPECT_EQ(ThrownMessage([&] { Perceive(agent); }), "") << "no event: the resources are not read";
    GetATNManager()->Process();
    GetATNManager()->PostEvent(WithEntities(mA, nullptr));
    GetATNManager()->Process();
    // During the manager's pass the failed cast shows up in the debug output and does not come out
    // of Process as an exception, hence the capture at the top.
    EXPECT_TRUE(capture.Has("resource Entity 1 could not be cast to type TCEntityATNResource")) << capture.Text();
}

TEST_F(ScriptEventPerceptsTest, DescriptionConditionsMatchTheEventsDescriptions) {
    struct TCase {
        int32_t mFirst;
        int32_t mSecond;
        TGameEvent mEvent;
        int32_t mExpected;
    };
    // An event made from entities is matched by the descriptions of those entities, so (A, B)
    // satisfies kThing, kItem and (B, A) does not. The plain event has no descriptions: it passes
    // when both sides are open and fails as soon as one is named.
    const TCase cases[] = {
        {kAny, kAny, Plain(), 1},
        {kThing, kAny, WithDescriptions(kThing, kItem), 1},
        {kItem, kAny, WithDescriptions(kThing, kItem), 0},
        {kAny, kItem, WithEntities(mA, mB), 1},
        {kThing, kItem, WithEntities(mA, mB), 1},
        {kThing, kItem, WithEntities(mB, mA), 0},
        {kThing, kItem, Plain(), 0},
    };
    for (const TCase& c : cases) {
        TATNAgent* agent = Start("Types", {Number(0)}, {c.mFirst, c.mSecond});
        EXPECT_EQ(CountFor(agent, c.mEvent), c.mExpected) << c.mFirst << "," << c.mSecond;
    }
}

TEST_F(ScriptEventPerceptsTest, ClassConditionsMatchTheKindsOfTheEventsDescriptions) {
    struct TCase {
        int32_t mFirst;
        int32_t mSecond;
        TGameEvent mEvent;
        int32_t mExpected;
    };
    // A class also matches the kinds derived from it: the item B passes as ET_BuildingBlock but
    // not as ET_Character. An item in second place does not satisfy a first condition of ET_Item.
    // The values 64 and -2 match nothing although both descriptions are present, so -1 is the only
    // negative value here that leaves a side open.
    const TCase cases[] = {
        {kAny, kAny, Plain(), 1},
        {kAny, ET_Item, WithDescriptions(0, kItem), 1},
        {ET_Item, kAny, WithDescriptions(kItem, 0), 1},
        {ET_BuildingBlock, kAny, WithEntities(mB, nullptr), 1},
        {ET_Entity, ET_Item, WithEntities(mA, mB), 1},
        {ET_Item, kAny, WithEntities(mA, mB), 0},
        {ET_Character, kAny, WithDescriptions(kItem, 0), 0},
        {ET_Entity, kAny, Plain(), 0},
        {kAny, 64, WithDescriptions(kItem, kItem), 0},
        {-2, kAny, WithDescriptions(kItem, kItem), 0},
    };
    for (const TCase& c : cases) {
        TATNAgent* agent = Start("Classes", {Number(0)}, {c.mFirst, c.mSecond});
        EXPECT_EQ(CountFor(agent, c.mEvent), c.mExpected) << c.mFirst << "," << c.mSecond;
    }
}

} // namespace
