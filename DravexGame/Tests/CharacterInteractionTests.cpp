// Object interaction from the character's side: approaching a slot, the
// Interact action's slot reservation, stay durations at the hotspot, and
// the Interact and UseItem actions.
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Tests/CharacterActionTestSupport.h"

using namespace acttest;

namespace {

using CharacterInteractionTest = TCharacterActionFixture;

TEST_F(CharacterInteractionTest, AQueuedInteractReservesItsSlotUntilItIsGone) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    // Nothing in this test calls Process, so the reservation checked below comes from queueing
    // alone, with the Interact still behind this wait.
    walker->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(60)), 0);
    ASSERT_TRUE(walker->QueueInteract(bench, 2));
    EXPECT_TRUE(bench->GetInteractionSlot(2)->mReserved);
    int32_t index = -1;
    // With slots 0 and 1 blocked, slot 2 is the one left to find, so the failed search can only
    // come from its reservation.
    bench->GetInteractionSlot(0)->mBlocked = true;
    bench->GetInteractionSlot(1)->mBlocked = true;
    EXPECT_FALSE(bench->FindFreeInteractionSlot(Working, index)) << "slot 2 is held for the walker";

    // Saved and loaded, the slot is reserved again though objects do not save it.
    std::string saved = SaveTextOf(walker);
    // The text is saved before the queue is cleared. Clearing gives slot 2 back, and the search
    // that then finds it proves that the later reservation comes from the load, not from this
    // walker.
    walker->ClearActions(0);
    EXPECT_FALSE(bench->GetInteractionSlot(2)->mReserved);
    ASSERT_TRUE(bench->FindFreeInteractionSlot(Working, index));
    EXPECT_EQ(index, 2);
    TEntCharacter* loaded = Walker(TVector3(2.0f, 2.0f, 0.0f));
    LoadTextInto(loaded, saved);
    EXPECT_TRUE(bench->GetInteractionSlot(2)->mReserved);
    EXPECT_FALSE(bench->FindFreeInteractionSlot(Working, index));
}

TEST_F(CharacterInteractionTest, StayDurationsAtTheHotspotTile) {
    // Each row has its own description id, since the capability that sets the stay is part of the
    // object's description. An object without either capability gets 2 seconds.
    struct Case {
        const char* capability;
        uint32_t id;
        float stay;
    } cases[] = {{"", kBench, 2.0f}, {"IsTimeClock\n", kBench + 10, 7.0f}, {"IsResearchDataBank\n", kBench + 11, 6.0f}};
    for (const Case& c : cases) {
        TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f), c.capability, c.id);
        TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
        ASSERT_TRUE(walker->QueueInteract(bench, 2));
        // The walk ends at a tile centre, here one unit past the hotspot in x, so the MoveNoChecks
        // step has to cover the rest before the turn.
        EXPECT_EQ(Types(walker),
                  (std::vector<int32_t>{kActionMoveTo, kActionMoveNoChecks, kActionTurnToFace, kActionInteract}));
        auto* move = static_cast<TCEntityActionMoveTo*>(walker->GetCurrentAction());
        EXPECT_FLOAT_EQ(move->GetStayDuration(), c.stay) << c.capability;
        // The hotspot at (11, 10) lies on tile (6, 5): the walk ends at its centre.
        EXPECT_FLOAT_EQ(move->GetTarget().x, 12.0f);
        EXPECT_FLOAT_EQ(move->GetTarget().y, 10.0f);
        walker->ClearActions(2);
    }
}

TEST_F(CharacterInteractionTest, OnTheHotspotWithAnEmptyQueueOnlyStepsTurnsAndInteracts) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    // About 0.14 units from the hotspot at (11, 10) and on the same tile, so no MoveTo is queued.
    TEntCharacter* walker = Walker(TVector3(11.1f, 10.1f, 0.0f));
    ASSERT_TRUE(walker->QueueInteract(bench, 2));
    EXPECT_EQ(Types(walker), (std::vector<int32_t>{kActionMoveNoChecks, kActionTurnToFace, kActionInteract}));
    RunQueue(walker);
    // The tolerance is a tenth of the starting offset of 0.1, so standing still would fail: the
    // short step must really be taken.
    EXPECT_NEAR(walker->GetPosition().x, 11.0f, 0.01f);
    EXPECT_NEAR(walker->GetPosition().y, 10.0f, 0.01f);
    // A quarter turn faces +x, so headings are not measured from the x axis.
    EXPECT_NEAR(walker->GetHeading(), 3.14159265f / 2.0f, 0.02f) << "faces +x, the hotspot's forward direction";
    EXPECT_EQ(walker->GetInteractionObject(), bench);
    EXPECT_EQ(walker->GetInteractionSlotIndex(), 2);
    EXPECT_EQ(bench->GetInteractionSlot(2)->GetCharacter(), walker);
    // Reservation and use are separate states: the slot now holds the walker as its character
    // while the reservation is gone.
    EXPECT_FALSE(bench->GetInteractionSlot(2)->mReserved) << "the finished Interact gave its reservation back";

    // When the slot's network ends, the character leaves the slot.
    bench->GetInteractionSlot(2)->EndStandInNetwork();
    mClock.Step(1.0 / 30.0);
    walker->Process();
    EXPECT_FALSE(walker->IsInteracting());
    // -1 is the index of a character that is at no slot.
    EXPECT_EQ(walker->GetInteractionSlotIndex(), -1);
    EXPECT_FALSE(bench->GetInteractionSlot(2)->IsInUse());
}

TEST_F(CharacterInteractionTest, SlotsInUseOrBlockedAreNotApproached) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    bench->GetInteractionSlot(1)->mBlocked = true;
    EXPECT_FALSE(walker->QueueInteract(bench, 1));
    EXPECT_FALSE(walker->QueueInteract(bench, 7));
    // A refused approach must leave nothing behind, not even the walk towards the object.
    EXPECT_FALSE(walker->HasActions());
}

TEST_F(CharacterInteractionTest, InteractWithAGoneObjectOrSlotDoesNothing) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    // Queued directly, because the action itself must cope with a bad slot index when it starts.
    walker->QueueAction(new TCEntityActionInteract(bench->GetEntityID(), 9), 0);
    walker->Process();
    EXPECT_FALSE(walker->HasActions()) << "a slot outside the object's finishes at once";
    EXPECT_FALSE(walker->IsInteracting());
    // The constructor takes the reservation, before the action is in any queue. It is built while
    // the bench still exists and run after the bench is destroyed, so the action has to handle an
    // object that vanished in between.
    auto* interact = new TCEntityActionInteract(bench->GetEntityID(), 1);
    EXPECT_TRUE(bench->GetInteractionSlot(1)->mReserved);
    bench->Destroy();
    walker->QueueAction(interact, 0);
    walker->Process();
    EXPECT_FALSE(walker->IsInteracting());
    EXPECT_FALSE(walker->HasActions());
}

// Two walkers sent to the two slots of an interaction for two: the first to
// arrive waits at its slot for the other, the interaction begins once both
// are there, and each leaves it once when it ends.
TEST_F(CharacterInteractionTest, AnInteractionForTwoWaitsForTheSecondAndEndsOnceForEach) {
    // The hotspots lie two units either side of the table at (10, 10), at (10, 12) and (10, 8).
    // Both slots share one reason and ask for two characters, which is what ties them into a
    // single interaction.
    AddDescription(kBench + 20, "Object",
                   "Hotspot\nHotspotName=Near\nHotspotPosition=0,2,0\n"
                   "Hotspot\nHotspotName=Far\nHotspotPosition=0,-2,0\n"
                   "---\nHealth=10\n---\n---\nNumInteractionSlots=2\n"
                   "InteractionReason=Working\nHotspotName=Near\nNumCharactersRequired=2\n"
                   "InteractionReason=Working\nHotspotName=Far\nNumCharactersRequired=2\n");
    TEntObject* table = Bench(TVector3(10.0f, 10.0f, 0.0f), "", kBench + 20);
    // Each stands by its hotspot; the late one is sent a second later.
    TEntCharacter* early = Walker(TVector3(10.1f, 12.1f, 0.0f));
    TEntCharacter* late = Walker(TVector3(10.1f, 8.1f, 0.0f));
    ASSERT_TRUE(early->QueueInteract(table, 0));
    // Counts the events still pending, for one character or, with null, for anyone. The totals
    // below rely on events staying in that queue throughout the test.
    auto count = [](const TEventID& event, TEntCharacter* who) {
        size_t found = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents())
            found += queued.GetEvent() == event && (!who || queued.GetContextEntity(0) == who);
        return found;
    };
    // The clock moves once per frame, before both walkers, so they are updated at the same game
    // time.
    auto frame = [&] {
        mClock.Step(1.0 / 30.0);
        early->Process();
        late->Process();
    };
    int waited = 0;
    for (int i = 0; i < 600 && !late->IsInteracting(); ++i) {
        // Frame 30 at 30 frames a second is the one second of delay. The limit of 600 frames gives
        // the pair 20 seconds to meet.
        if (i == 30) {
            ASSERT_TRUE(late->QueueInteract(table, 1));
        }
        frame();
        if (!early->IsInteracting() || late->IsInteracting()) continue;
        // The early walker got there first: it waits at its slot.
        ++waited;
        EXPECT_EQ(count(EVENT_INTERACTION_ENDS, nullptr), 0u) << "frame " << i;
    }
    // Guards the check inside the loop: had both begun together, no waiting frame would have been
    // seen and that check would never have run.
    EXPECT_GT(waited, 10);
    ASSERT_TRUE(early->IsInteracting());
    ASSERT_TRUE(late->IsInteracting());
    // Checked first because two null agents would also compare equal. One shared agent shows that
    // both slots belong to the same interaction.
    ASSERT_NE(table->GetInteractionSlot(0)->GetAgent(), nullptr);
    EXPECT_EQ(table->GetInteractionSlot(0)->GetAgent(), table->GetInteractionSlot(1)->GetAgent());
    EXPECT_EQ(count(EVENT_INTERACTION_BEGINS, nullptr), 1u);

    // No network runs the interaction here: its stand-in ends it.
    for (int i = 0; i < 150 && (early->IsInteracting() || late->IsInteracting()); ++i) frame();
    // The loop above allows 150 frames, five seconds, for the ending.
    EXPECT_FALSE(early->IsInteracting());
    EXPECT_FALSE(late->IsInteracting());
    EXPECT_EQ(count(EVENT_INTERACTION_BEGINS, nullptr), 1u);
    // The beginning is posted once for the pair, but the ending once for each character, so the
    // ends are counted by context entity.
    EXPECT_EQ(count(EVENT_INTERACTION_ENDS, early), 1u);
    EXPECT_EQ(count(EVENT_INTERACTION_ENDS, late), 1u);
    EXPECT_EQ(table->GetFreeInteractionSlots(), 2);
}

} // namespace
