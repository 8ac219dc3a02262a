// The level file's script records: the "DynamicATNData" container with its
// cursors and resources, and the agent records that refer to its cursors.
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using enttest::TTextSink;
using enttest::TTextSource;

// Done adds to the number instead of setting it, so the final value also depends on what was
// loaded: 30 before the save gives 35 after it.
const char* const kNetworks = "Network=Sequence\n"
                              "Slot=N:Number\n"
                              "Node=W1\n"
                              "When=TATNPerceptWaitForEvent \"EVENT_ONE\" -> W2\n"
                              "Node=W2\n"
                              "When=TATNPerceptWaitForEvent \"EVENT_TWO\" -> Done\n"
                              "Node=Done\n"
                              "Effect=TATNEffectAddToNumber 5 @N\n";

class ATNRecordTest : public enttest::TEntityFixture {
protected:
    // The agent goes first, since the objects its cursor uses count as held until then and would
    // survive DeleteUnheldObjects. The container is emptied before the entity fixture is taken
    // down, because groups in it hold references to entities.
    void TearDown() override {
        if (mAgent && !mAgent->IsDeleted()) mAgent->Terminate();
        GetATNManager()->ClearEvents();
        GetATNManager()->DeleteUnheldObjects();
        enttest::TEntityFixture::TearDown();
    }
    static std::string SaveContainer() {
        TTextSink sink;
        SaveDynamicATNData(sink.Filter());
        return sink.Text();
    }
    // The container's objects are read back over an empty container.
    static bool LoadContainer(const std::string& text) {
        // An object that is still held survives this call and would be mixed with the loaded ours;
        // the size check shows it.
        GetATNManager()->DeleteUnheldObjects();
        EXPECT_EQ(GetATNManager()->mDynamicContainer->Size(), 0);
        TTextSource source(text);
        return LoadDynamicATNData(source.Filter());
    }

    atntest::TScopedATNData mData{kNetworks};
    TATNAgent* mAgent = nullptr;
};

TEST_F(ATNRecordTest, AnAgentAndItsCursorComeBackAndGoOnWhereTheyWere) {
    TCNumberATNResource* number = MakeNumberObject();
    number->mValue = 30;
    {
        // The inner block ends the life of the reference before the container is emptied further
        // down, so it cannot keep the number held.
        TATNNetworkRef reference(TResource::StrToID("Sequence"));
        reference.AddObject(number);
        mAgent = new TATNAgent(nullptr);
        mAgent->StartNetwork(reference);
    }
    // The first pass brings the agent to W1, and EVENT_ONE takes it on to W2. It is saved there,
    // halfway through its network, with the number still at 30.
    GetATNManager()->Process();
    GetATNManager()->PostEvent(TGameEvent(TEventID("EVENT_ONE")));
    GetATNManager()->Process();
    ASSERT_EQ(mAgent->GetFilingState(), ATNEventWaiter);

    TTextSink sink;
    // The container is written before the agent, whose record names its cursor only by container
    // ID and index. Loading has to keep this order, or there would be no cursor to find.
    SaveDynamicATNData(sink.Filter());
    sink.Filter() << "GameRule\n";
    mAgent->WriteAscii(sink.Filter());
    const std::string saved = sink.Text();
    // "GameRule\n" is 9 characters long, so the agent's record must begin right after it.
    EXPECT_EQ(saved.find("IsAgentActive=true\nIsAgentDeleted=false\nIsAgentTerminated=false\nATNCursorPtr\n"
                         "ContainerID=Dynamic ATN Data\nCursor="),
              saved.find("GameRule\n") + 9)
        << "a game rule's record has no AssociatedEntity line\n"
        << saved;
    mAgent->Terminate();
    mAgent = nullptr;

    TTextSource source(saved);
    GetATNManager()->DeleteUnheldObjects();
    ASSERT_TRUE(LoadDynamicATNData(source.Filter()));
    // Takes the keyword off the source, so that ReadAscii starts at the first line of the agent's
    // record; 0 is the index of the matched keyword.
    ASSERT_EQ(MatchKeyword(&source.Filter(), 1, "GameRule"), 0);
    mAgent = new TATNAgent(nullptr);
    mAgent->ReadAscii(source.Filter());
    ASSERT_NE(mAgent->GetCursor(), nullptr);
    EXPECT_EQ(mAgent->GetCursor()->GetOwner(), mAgent);
    EXPECT_EQ(mAgent->GetFilingState(), ATNBusyWaiter) << "wait lists are not saved";

    // Saved again, the records are the same bytes.
    TTextSink again;
    SaveDynamicATNData(again.Filter());
    again.Filter() << "GameRule\n";
    mAgent->WriteAscii(again.Filter());
    EXPECT_EQ(again.Text(), saved);

    // It waits at the second event and adds to the number it had.
    GetATNManager()->Process();
    // The loaded agent starts as a busy waiter, and this pass files it by its node again, before
    // EVENT_TWO is posted.
    EXPECT_EQ(mAgent->GetFilingState(), ATNEventWaiter);
    GetATNManager()->PostEvent(TGameEvent(TEventID("EVENT_TWO")));
    GetATNManager()->Process();
    EXPECT_TRUE(mAgent->IsTerminated());
    // The old number went with the old container, so the loaded one has to be reached through the
    // new cursor.
    auto* restored = static_cast<TCNumberATNResource*>(mAgent->GetCursor()->GetNetworkCursor(0)->GetSlot(0)->GetData());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->mValue, 35);
}

TEST_F(ATNRecordTest, UnreadableCursorReferencesLeaveTheAgentInactive) {
    // In turn: no container, an unknown container, a known one without an object 77, and a record
    // with no cursor entry at all. The active flag is taken over from the record in all four, but
    // without a cursor the agent is not filed to run.
    for (const char* record : {"IsAgentActive=true\nATNCursorPtr\nContainerID=NULL\nCursor=-1\n",
                               "IsAgentActive=true\nATNCursorPtr\nContainerID=No Such Data\nCursor=0\n",
                               "IsAgentActive=true\nATNCursorPtr\nContainerID=Dynamic ATN Data\nCursor=77\n",
                               "IsAgentActive=true\nAssociatedEntity=12\nIsAgentWaiting=true\n"}) {
        TTextSource source(record);
        auto* agent = new TATNAgent(nullptr);
        agent->ReadAscii(source.Filter());
        EXPECT_TRUE(agent->IsActive()) << record;
        EXPECT_EQ(agent->GetCursor(), nullptr) << record;
        EXPECT_EQ(agent->GetFilingState(), ATNInactive) << record;
        agent->Terminate();
    }
}

TEST_F(ATNRecordTest, GroupsComeBackWithTheirMembersAndMissingOnesAsNull) {
    AddDescription(7, "Entity");
    TEntity* a = Make(7);
    TEntity* b = Make(7);
    TEntity* c = Make(7);
    auto* group = new TCEntityGroupATNResource;
    GetATNManager()->mDynamicContainer->AddObject(group);
    // After the steps below the order is a, c, b, which is why c is looked for at index 1 later
    // on.
    for (TEntity* entity : {a, b, c}) group->AddMember(entity);
    group->AddMember(b);
    group->RemoveMember(b); // every occurrence goes, with what each took
    group->AddMember(b);
    EXPECT_EQ(b->mATNGroupCount, 1);
    // Taken while the group holds its reference to a, so deleting the group must lower it by one
    // and loading must bring it back.
    const int referencesBefore = a->GetRefCount();
    const std::string saved = SaveContainer();
    group->Delete();
    EXPECT_EQ(a->mATNGroupCount, 0);
    EXPECT_EQ(a->GetRefCount(), referencesBefore - 1);

    // Read before the entity is destroyed, to be compared with the ID the loaded group keeps.
    const uint32_t goneID = c->GetEntityID();
    c->Destroy();
    ASSERT_TRUE(LoadContainer(saved));
    // Loading gives the group the IDs of its members; the entities are looked up in this second
    // step.
    GetATNManager()->ResolveLoadedResources();
    TLibVector<TRootObject*> groups;
    GetATNManager()->mDynamicContainer->GetObjectsOfClass(TString("TCEntityGroupATNResource"), true, groups);
    ASSERT_EQ(groups.size(), 1u);
    auto* loaded = static_cast<TCEntityGroupATNResource*>(groups[0]);
    // The missing member keeps its place, so b stays at index 2 instead of moving up.
    ASSERT_EQ(loaded->GetSize(), 3);
    EXPECT_EQ(loaded->GetMember(0), a);
    EXPECT_EQ(loaded->GetMember(1), nullptr);
    EXPECT_EQ(loaded->GetMemberID(1), goneID);
    EXPECT_EQ(loaded->GetMember(2), b);
    EXPECT_EQ(a->mATNGroupCount, 1);
    EXPECT_EQ(a->GetRefCount(), referencesBefore);
    EXPECT_EQ(SaveContainer(), saved) << "the missing member's ID is saved again";
    loaded->Delete();
}

TEST_F(ATNRecordTest, TimersAndNumbersKeepTheirStateAcrossASave) {
    enttest::TGameTimeStepper clock;
    // The second argument is the time already elapsed, in milliseconds. After the step of 2
    // seconds the running timer shows 250 + 2000 = 2250, while the paused one stays at 1500.
    auto* paused = new TCTimerATNResource(false, 1500);
    auto* running = new TCTimerATNResource(false, 250);
    // Not added to the container below, yet found in it after loading: MakeNumberObject has put it
    // there.
    auto* number = MakeNumberObject();
    number->mValue = -4;
    TATNManager* manager = GetATNManager();
    manager->mDynamicContainer->AddObject(paused);
    manager->mDynamicContainer->AddObject(running);
    paused->SetPaused(true);
    clock.Step(2.0);
    EXPECT_EQ(paused->GetElapsedMilliseconds(), 1500);
    EXPECT_EQ(running->GetElapsedMilliseconds(), 2250);
    const std::string saved = SaveContainer();

    // A running timer must go on from its saved 2250. If the time between save and load were
    // counted, it would show 3250.
    clock.Step(1.0); // the load happens a second later
    ASSERT_TRUE(LoadContainer(saved));
    TLibVector<TRootObject*> timers;
    manager->mDynamicContainer->GetObjectsOfClass(TString("TCTimerATNResource"), true, timers);
    ASSERT_EQ(timers.size(), 2u);
    for (TRootObject* object : timers) {
        auto* timer = static_cast<TCTimerATNResource*>(object);
        // The timers are told apart by their paused state, so the check does not depend on the
        // order in which they are returned.
        EXPECT_EQ(timer->GetElapsedMilliseconds(), timer->IsPaused() ? 1500 : 2250);
    }
    TLibVector<TRootObject*> numbers;
    manager->mDynamicContainer->GetObjectsOfClass(TString("TCNumberATNResource"), true, numbers);
    ASSERT_EQ(numbers.size(), 1u);
    auto* loadedNumber = static_cast<TCNumberATNResource*>(numbers[0]);
    EXPECT_EQ(loadedNumber->mValue, -4);
    // A separate object with the same value, since numbers are compared by value and not by
    // identity.
    TCNumberATNResource* same = MakeNumberObject();
    same->mValue = -4;
    EXPECT_TRUE(loadedNumber->IsEqual(same)) << "two numbers of one value";
    auto* firstTimer = static_cast<TCTimerATNResource*>(timers[0]);
    EXPECT_FALSE(firstTimer->IsEqual(static_cast<TCTimerATNResource*>(timers[1]))) << "timers only equal themselves";
}

TEST_F(ATNRecordTest, ABrokenBlockFailsTheLoadWithItsLine) {
    TDebugCapture capture;
    // The header names a class without a runtime record, so the object cannot be made. The load
    // has to return false and say where it stopped, not pass over the object.
    EXPECT_FALSE(LoadContainer("NumElements=1\nIdentifier=Dynamic ATN Data\n[Object headers]\nObjectNum=0\n"
                               "TypeId=TNoSuchClass\nUniqueID=0\n"));
    EXPECT_NE(capture.Text().find("at line"), std::string::npos) << capture.Text();
}

} // namespace
