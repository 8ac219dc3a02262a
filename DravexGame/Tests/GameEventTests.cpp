/*
 * Checks a game event from its construction through copying, saving and loading to its delivery.
 * The tests share one fixture, which fills the global state that delivery consults: entity
 * descriptions, the string table and, on request, the event sounds. A posted event can unlock a
 * glossary page, enter the player's message log, queue a sound and join the ATN manager's pending
 * events, so the delivery tests count these places after each post. Tests that need a glossary
 * install a local one themselves, and TearDown puts the globals back for the next test.
 */
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/System/EventSoundPlayer.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/StringTable.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/Resources/Resource.h"

#include <cstring>
#include <map>

using namespace enttest;

namespace {

// A glossary with a page for each of the two events; the red alert's page
// is known already.
struct TTwoPageGlossary : TGlossaryManager {
    TTwoPageGlossary() {
        // The session's player outlives each test; its record starts clean.
        if (TPlayer* player = GetGameSession()->GetLocalPlayer())
            for (const char* page : {"attack.txt", "red.txt"})
                player->SetKnownGlossary(TResource::StrToID(page), false);
        ReadLines({"EVENT_ATTACK,Alerts,Attack,attack.txt", "EVENT_ALERT_RED,Alerts,Red alert,red.txt"});
        UnlockEntry(EVENT_ALERT_RED.mID, false);
    }
    // The entry is dereferenced unchecked, so ask only about an event that has a line in this
    // glossary.
    bool Known(const TEventID& event) { return FindEntry(FindEntryIDByLink(event.mID))->mKnown; }
};

class GameEventTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        AddDescription(10, "BuildingBlock");
        AddDescription(11, "BuildingBlock");
        // The log keeps only events that have a text.
        TStringTable* strings = new TStringTable;
        // Both events get a text, so when one of them stays out of the log, a missing text is not
        // the reason.
        strings->Insert(EVENT_ATTACK.mID, "Under attack");
        strings->Insert(EVENT_ALERT_RED.mID, "Red alert");
        SetStringTable(strings);
    }
    void TearDown() override {
        DestroyEventSoundPlayer();
        // A task manager that was there before the test is left alone; only one that
        // RunEventSounds made is destroyed, after the sound player that was created on top of it.
        if (mMadeTaskManager) {
            GetGameTaskManager()->DestroyAll();
            DestroyGameTaskManager();
        }
        // The glossaries are locals of the tests, so the global pointer to one must not carry over
        // into the next test.
        SetGlossaryManager(nullptr);
        ReleaseStringTable();
        GetWorldGrid().SetLoading(false);
        // Reset here because the test that turns it on doesn't turn it off again.
        DF_LogAllMessages = false;
        TEntityFixture::TearDown();
    }
    // The running event-sound player, which announces the two events.
    TEventSoundPlayer* RunEventSounds() {
        mMadeTaskManager = !GetGameTaskManager();
        if (mMadeTaskManager) CreateGameTaskManager();
        TEventSoundPlayer* sounds = CreateEventSoundPlayer();
        sounds->AddTableLine("EVENT_ATTACK, attack");
        sounds->AddTableLine("EVENT_ALERT_RED, alert");
        return sounds;
    }
    bool mMadeTaskManager = false;
    // Stream serves both directions: here the adapter sits on a sink's filter and the fields are
    // written out as text, while Read puts it on a source's filter and the same call fills an
    // empty event.
    std::string Write(TGameEvent& event) {
        TTextSink sink;
        TIOAdapter adapter(&sink.Filter());
        event.Stream(adapter);
        return sink.Text();
    }
    TGameEvent Read(const std::string& text) {
        TTextSource source(text);
        TIOAdapter adapter(&source.Filter());
        TGameEvent event;
        event.Stream(adapter);
        return event;
    }
    size_t Logged() { return GetGameSession()->GetLocalPlayer()->GetMessageLog()->m_pending.size(); }
};

TEST_F(GameEventTest, NamedEventsHashTheirNames) {
    // Pins the size of the name table, so adding or removing a named event means changing this
    // number too.
    EXPECT_EQ(kNamedGameEventCount, 208);
    EXPECT_EQ(EVENT_SETONFIRE.mID, TResource::StrToID("EVENT_SETONFIRE"));
    EXPECT_STREQ(EVENT_SETONFIRE.mName, "EVENT_SETONFIRE");
    const TEventID* used = FindNamedGameEvent("EVENT_HENCHMAN_USED_WORKETHIC");
    ASSERT_NE(used, nullptr);
    // The lower-case spelling gives the same ID, so the hash ignores case.
    EXPECT_EQ(used->mID, TResource::StrToID("event_henchman_used_workethic"));
    EXPECT_NE(FindNamedGameEvent("EVENT_HENCHMANABILITY_ROAR"), nullptr);
    EXPECT_EQ(TEventID(nullptr).mID, 0u);
    // The number is padded with zeros to five digits: 123 becomes 00123.
    TEventID glossary = MakeGlossaryEventID(123);
    EXPECT_STREQ(glossary.mName, "EVENT_GLOSSARY_ENTITY_00123");
    EXPECT_EQ(glossary.mID, TResource::StrToID("EVENT_GLOSSARY_ENTITY_00123"));
}

TEST_F(GameEventTest, PlainEventsTakeTheGlossaryContextOnlyForUnseenEntries) {
    EXPECT_EQ(TGameEvent(EVENT_ATTACK).GetContextType(), TGameEvent::ContextNone);
    TTwoPageGlossary glossary;
    SetGlossaryManager(&glossary);
    EXPECT_EQ(TGameEvent(EVENT_ATTACK).GetContextType(), TGameEvent::ContextGlossary);
    EXPECT_EQ(TGameEvent(EVENT_ALERT_RED).GetContextType(), TGameEvent::ContextNone);
    // An explicit position wins, even though the page of this event is still unknown.
    EXPECT_EQ(TGameEvent(EVENT_ATTACK, TVector3(1, 2, 3)).GetContextType(), TGameEvent::ContextPosition);
    EXPECT_TRUE(TGameEvent(EVENT_ATTACK).HasContext());
}

TEST_F(GameEventTest, EntityContextsHoldCountedReferences) {
    TEntity* entity = Make(10);
    {
        TGameEvent event(EVENT_ATTACK, nullptr, entity);
        // One reference from Make and one from the event, which holds its second entity even
        // though the first is null.
        EXPECT_EQ(entity->GetRefCount(), 2);
        EXPECT_FALSE(event.HasContext()) << "the first entity is null";
        TGameEvent copy(event);
        EXPECT_EQ(entity->GetRefCount(), 3);
        EXPECT_EQ(copy.GetContextEntityID(1), entity->GetEntityID());
        EXPECT_EQ(copy.GetContextEntityID(0), 0u);
        EXPECT_EQ(copy.GetContextDescriptionID(1), 10u);
        // Assigning over the copy must release what it held, taking the count from 3 back to 2.
        copy = TGameEvent(EVENT_ATTACK, TVector3(1, 2, 3));
        EXPECT_EQ(entity->GetRefCount(), 2);
        EXPECT_EQ(copy.GetContextEntity(1), nullptr);
    }
    EXPECT_EQ(entity->GetRefCount(), 1);
}

TEST_F(GameEventTest, SavedRecordsRoundTrip) {
    TGameEvent plain(EVENT_ATTACK);
    const std::string text = Write(plain);
    // The adapter writes the 32 bits of an unsigned number as a signed one.
    EXPECT_EQ(text, "EventID=" + std::to_string(int32_t(EVENT_ATTACK.mID)) + "\nContextType=0\n");
    TGameEvent loaded = Read(text);
    EXPECT_EQ(loaded.GetEvent(), EVENT_ATTACK);
    // Only the ID is saved, so a loaded event carries a placeholder for its name and still equals
    // the original.
    EXPECT_STREQ(loaded.GetEvent().mName, "<Loaded event ID>");
    EXPECT_EQ(loaded.GetContextType(), 0);

    TEntityDescription* first = FindEntityDescription(10);
    TGameEvent descriptions(EVENT_OBJECT_PLACED, first, nullptr);
    TGameEvent readDescriptions = Read(Write(descriptions));
    EXPECT_EQ(readDescriptions.GetContextDescriptionID(0), 10u);
    EXPECT_EQ(readDescriptions.GetContextDescriptionID(1), 0u);

    TGameEvent place(EVENT_ATTACK, TVector3(1.5f, 2.0f, -3.0f));
    EXPECT_FLOAT_EQ(Read(Write(place)).GetPosition().z, -3.0f);

    TEntity* a = Make(10);
    TEntity* b = Make(11);
    TGameEvent entities(EVENT_ATTACK, a, b);
    const std::string entityText = Write(entities);
    uint32_t gone = b->GetEntityID();
    // The event holds a reference to b. It has to let go before Destroy, or b would not really be
    // gone when the text is read back.
    entities = TGameEvent(EVENT_ATTACK);
    b->Destroy();
    ASSERT_EQ(FindEntity(gone), nullptr);
    TGameEvent readEntities = Read(entityText);
    EXPECT_EQ(readEntities.GetContextEntity(0), nullptr) << "IDs stay IDs until PostLoad";
    readEntities.PostLoad();
    EXPECT_EQ(readEntities.GetContextEntity(0), a);
    EXPECT_EQ(readEntities.GetContextEntity(1), nullptr) << "an entity that is gone loads as null";
    // One reference from Make and one taken by PostLoad; the event that was written has already
    // dropped its own.
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST_F(GameEventTest, PostingDeliversInOrderUnlessLoading) {
    TTwoPageGlossary glossary;
    SetGlossaryManager(&glossary);
    TEventSoundPlayer* sounds = RunEventSounds();
    PostGameEvent(TGameEvent(EVENT_ATTACK));
    EXPECT_TRUE(glossary.Known(EVENT_ATTACK));
    EXPECT_EQ(Logged(), 1u);
    EXPECT_EQ(sounds->GetQueue().size(), 1u);
    EXPECT_EQ(GetATNManager()->GetPendingEvents().size(), 1u);

    GetWorldGrid().SetLoading(true);
    // Made unknown again by hand, so that an unlock during loading can be seen.
    glossary.FindEntry(glossary.FindEntryIDByLink(EVENT_ATTACK.mID))->mKnown = false;
    PostGameEvent(TGameEvent(EVENT_ATTACK));
    EXPECT_TRUE(glossary.Known(EVENT_ATTACK)) << "only the glossary unlock is taken";
    EXPECT_EQ(Logged(), 1u);
    EXPECT_EQ(sounds->GetQueue().size(), 1u);
    EXPECT_EQ(GetATNManager()->GetPendingEvents().size(), 1u);
    // Loading must be off before the next step, so that the teardown flag alone is what stops the
    // event.
    GetWorldGrid().SetLoading(false);

    TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
    SetGameConfig(config);
    config->GameTeardown = true;
    PostGameEvent(TGameEvent(EVENT_ATTACK));
    ReleaseGameConfig();
    EXPECT_EQ(GetATNManager()->GetPendingEvents().size(), 1u);

    // Clearing through the event sink empties the ATN manager's list, which still held the one
    // event from the first post.
    GetGameEventSink()->ClearPendingGameEvents();
    EXPECT_TRUE(GetATNManager()->GetPendingEvents().empty());
}

TEST_F(GameEventTest, KnownGlossaryEntriesAreNotLoggedUnlessAllMessagesAre) {
    TTwoPageGlossary glossary;
    SetGlossaryManager(&glossary);
    TEventSoundPlayer* sounds = RunEventSounds();
    PostGameEvent(TGameEvent(EVENT_ALERT_RED));
    EXPECT_EQ(Logged(), 0u);
    // Must stop the test on failure, because the next line reads the front of the queue.
    ASSERT_EQ(sounds->GetQueue().size(), 1u) << "the running player hears every delivered event";
    EXPECT_EQ(sounds->GetQueue().front().mEvent, EVENT_ALERT_RED.mID);
    EXPECT_EQ(GetATNManager()->GetPendingEvents().size(), 1u);
    DF_LogAllMessages = true;
    PostGameEvent(TGameEvent(EVENT_ALERT_RED));
    EXPECT_EQ(Logged(), 1u);
    // This page starts out unknown, so without the flag the post would have unlocked it, as in the
    // test above.
    PostGameEvent(TGameEvent(EVENT_ATTACK));
    EXPECT_FALSE(glossary.Known(EVENT_ATTACK)) << "nothing is unlocked while every message is logged";
}

TEST_F(GameEventTest, AddingToTheGameIsAnnouncedOnlyAfterARemoval) {
    TEntity* entity = Make(10);
    entity->MarkAddedToGame();
    EXPECT_TRUE(GetATNManager()->GetPendingEvents().empty());
    entity->MarkRemovedFromGame();
    // The repeated removal must add nothing: the two removals and the later addition leave two
    // events in the queue, not three.
    entity->MarkRemovedFromGame();
    entity->MarkAddedToGame();
    const TLibVector<TGameEvent>& queued = GetATNManager()->GetPendingEvents();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].GetEvent(), EVENT_ENTITY_REMOVED_FROM_GAME);
    EXPECT_EQ(queued[1].GetEvent(), EVENT_ENTITY_ADDED_TO_GAME);
    EXPECT_EQ(queued[1].GetContextEntity(0), entity);
}

} // namespace
