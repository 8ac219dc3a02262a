/*
 * Checks world objects end to end: their descriptions are parsed from keyword text, entities are
 * made from them, and interactions, damage, power, status changes, saving and deletion are driven
 * through the public calls. A test registers a description first, then makes the entity, steps the
 * clock and calls Process where time matters, and finally reads back counts, orders, queued events
 * or saved text. Much of what is touched is global, such as the managers, the console switches,
 * the model source and the minimap blips, so the tests that change it put it back before they end.
 */
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/World/PowerSupply.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "TarnBase/Resources/Resource.h"

#include <functional>
#include <vector>

using namespace enttest;

namespace {

// Hotspots A and B one unit in front of and behind an object.
const char* const kHotspotsAB = "Hotspot\nHotspotName=A\nHotspotPosition=0,1,0\n"
                                "Hotspot\nHotspotName=B\nHotspotPosition=0,-1,0\n";

// Both slots carry ExclusionMask=1, so an occupant in either one blocks the other: of two slots,
// one person can work at a time. Health=2 is the figure the damage test counts down from, and the
// two hotspots lie on opposite sides of the object.
const char* const kWorkbench = "Hotspot\nHotspotName=Hotspot01\nHotspotPosition=0,1,0\n"
                               "Hotspot\nHotspotName=Hotspot02\nHotspotPosition=0,-1,0\n"
                               "Health=2\n"
                               "NumInteractionSlots=2\n"
                               "InteractionReason=Working\n"
                               "HotspotName=Hotspot01\n"
                               "ExclusionMask=1\n"
                               "InteractionReason=Working\n"
                               "HotspotName=Hotspot02\n"
                               "ExclusionMask=1\n";

// Keeps the pieces shared by the tests that need no level file: making objects at one fixed spot,
// turning an entity into record text and back, and counting queued events. Game time moves only
// when a test steps mClock, and an object reacts to it only when the test calls Process or asks it
// a question that depends on time.
class ObjectTest : public TEntityFixture {
protected:
    // Objects stand on an open grid with a depot, so that their slots'
    // hotspots are usable and reached from the depot.
    void SetUp() override {
        TEntityFixture::SetUp();
        OpenGrid(64, 64);
    }
    // The cast is unchecked, so the id must already be registered as an "Object" description when
    // this is called. Every object made here stands at the same point, kAt; tests that need
    // distance move one or call Make with a position.
    TEntObject* Object(uint32_t id) { return static_cast<TEntObject*>(Make(id, kAt)); }
    static inline const TVector3 kAt{8.0f, 8.0f, 0.0f};
    // The text uses the same keyword lines as a description record. An empty string is accepted
    // and gives an object with its default settings.
    TEntObjectDescription* ObjectDescription(uint32_t id, const std::string& text) {
        return static_cast<TEntObjectDescription*>(AddDescription(id, "Object", text));
    }
    std::string SaveText(TEntity* entity) {
        TTextSink sink;
        entity->Save(sink.Filter());
        return sink.Text();
    }
    // Runs PostLoad straight after Load, so a test sees the entity only once both stages are done.
    // The entities named by ID in the text must therefore exist before this call.
    void LoadText(TEntity* entity, const std::string& text) {
        TTextSource source(text);
        entity->Load(source.Filter());
        entity->PostLoad();
    }
    // Reads the pending queue without taking anything out, so the result is a running total. A
    // test that starts two interactions sees 2, not one for each call.
    size_t CountEvents(const TEventID& event) {
        size_t count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
    // Steps are in seconds: two steps of 30.0 make the minute that the capacitor test counts in.
    TGameTimeStepper mClock;
};

} // namespace

TEST_F(ObjectTest, DescriptionReadsSlotsCapabilitiesAndPower) {
    // ValidConnection may be repeated, and each line adds to the list in reading order, here 12
    // and then 13. TortureScale takes a scale's name and is stored as its number, so Smarts
    // becomes 2.
    TEntObjectDescription* d = ObjectDescription(5000, std::string(kWorkbench) + "IsResearchDataBank\n"
                                                                                 "PowerCapacitor=3\n"
                                                                                 "TortureScale=Smarts\n"
                                                                                 "ValidConnection=12\n"
                                                                                 "ValidConnection=13\n");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetType(), ET_Object);
    // The comparison is for the whole value, so it also shows that none of the workbench's own
    // keys sets a capability bit. IsResearchDataBank gives bit 4, which is 0x10.
    EXPECT_EQ(d->mCapabilities, 0x10u);
    EXPECT_TRUE(d->mHasExpressLane);
    EXPECT_TRUE(d->mTakesPartInPower);
    EXPECT_EQ(d->mPowerCapacitor, 3);
    EXPECT_EQ(d->mTortureScale, 2);
    EXPECT_EQ(d->mValidConnections, (std::vector<uint32_t>{12, 13}));
    ASSERT_EQ(d->GetSlotCount(), 2);
    EXPECT_EQ(d->GetInteraction(1)->mInteractionReason, Working);
    EXPECT_EQ(d->GetInteraction(1)->mExclusionMask, 1u);
    // No key in the text bears the name of any of these three flags, yet all of them must be set
    // on an object's description.
    EXPECT_TRUE(d->mCanCastShadow && d->mIsSpecial && d->mIsGhostWalkable);
    EXPECT_FALSE(ObjectDescription(5001, "")->mHasExpressLane);
}

// Matching is exact, including case: "Working" is a known reason while "working" gives -1. The
// numbers are positions in the list of reasons, so reordering that list would change what these
// names mean.
TEST_F(ObjectTest, InteractionReasonsByExactName) {
    EXPECT_EQ(InteractionReasonFromName("ScaleRecharging"), 0);
    EXPECT_EQ(InteractionReasonFromName("CaveSlave"), 12);
    EXPECT_EQ(InteractionReasonFromName("working"), -1);

    // An unknown reason stops the slot's reader at once with an error code and leaves the slot at
    // its defaults. HotspotName has not been consumed by then, so matching it on the same filter
    // still succeeds and returns 0, the index of the only keyword offered.
    TTextSource source("InteractionReason=Dancing\nHotspotName=H\nNextKey=1\n");
    TInteractionDescription slot;
    TError result = slot.ReadAscii(source.Filter());
    EXPECT_EQ(result.GetCode(), 0x10000);
    EXPECT_EQ(slot.mInteractionReason, -1);
    EXPECT_EQ(slot.mHotspotName, 0u); // the slot's keys are left to the next reader
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "HotspotName"), 0);
}

TEST_F(ObjectTest, TrainingAndOptionalKeys) {
    // TrainingGiven holds two numbers on one line, and "100 2" is kept as the pair 100 and 2.
    // Optional is a bare word without a value that clears mRequired. The closing Other=1 is no
    // slot key: it ends the slot without making the read fail.
    TTextSource source("InteractionReason=Training\nTrainingGiven=100 2\nOptional\nNumCharactersRequired=2\n"
                       "StartPriority=500\nScaleAffected=Endurance\nScaleAffectPower=1.5\nOther=1\n");
    TInteractionDescription slot;
    EXPECT_TRUE(slot.ReadAscii(source.Filter()));
    EXPECT_EQ(slot.mTrainingGiven.size(), 1u);
    EXPECT_EQ(slot.mTrainingGiven[0], (std::pair<uint32_t, int32_t>(100, 2)));
    EXPECT_FALSE(slot.mRequired);
    EXPECT_EQ(slot.mNumCharactersRequired, 2);
    EXPECT_EQ(slot.mStartPriority, 500);
    // InterruptPriority is not in the text, so it keeps its default, the lowest 32-bit value,
    // while StartPriority takes the 500 it was given.
    EXPECT_EQ(slot.mInterruptPriority, INT32_MIN);
    EXPECT_EQ(slot.mScaleAffected, 4);
    EXPECT_EQ(slot.mScaleAffectPower, 1.5f);
}

TEST_F(ObjectTest, ExclusionMasksBlockTheOtherSlot) {
    // Free, in-use and blocked slots add up to the slot count throughout. With the workbench they
    // go from 2, 0, 0 to 0, 1, 1 when slot 0 is taken, and back to 2, 0, 0 when it is released.
    ObjectDescription(5000, kWorkbench);
    TEntObject* object = Object(5000);
    // The worker is simply a second object. StartInteraction accepts it, so no character
    // description is needed to test the slot counts.
    TEntity* worker = Make(5000);
    EXPECT_EQ(object->GetFreeInteractionSlots(), 2);
    ASSERT_TRUE(object->StartInteraction(worker, 0));
    EXPECT_EQ(object->GetInteractionSlotsInUse(), 1);
    EXPECT_EQ(object->GetBlockedInteractionSlots(), 1);
    EXPECT_EQ(object->GetFreeInteractionSlots(), 0);
    int32_t index = -1;
    EXPECT_FALSE(object->FindFreeInteractionSlot(Working, index));
    // A refused start must leave no trace: the begin event counted on the next line is still the
    // single one from the first, successful start.
    EXPECT_FALSE(object->StartInteraction(worker, 0)); // taken
    EXPECT_EQ(CountEvents(EVENT_INTERACTION_BEGINS), 1u);

    // Ending the interaction also lifts the block it put on slot 1. With both slots free again,
    // the search hands out the lower index, 0.
    object->EndInteraction(worker, 0);
    EXPECT_EQ(object->GetFreeInteractionSlots(), 2);
    EXPECT_EQ(object->GetBlockedInteractionSlots(), 0);
    EXPECT_TRUE(object->FindFreeInteractionSlot(Working, index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(CountEvents(EVENT_INTERACTION_ENDS), 1u);
}

TEST_F(ObjectTest, GroupInteractionWaitsForItsPartners) {
    // Both slots ask for two characters, so neither can run alone. They have different reasons and
    // no exclusion mask, so one occupant does not block the other.
    ObjectDescription(5000, "NumInteractionSlots=2\n"
                            "InteractionReason=Trainer\nHotspotName=A\nNumCharactersRequired=2\n"
                            "InteractionReason=Working\nHotspotName=B\nNumCharactersRequired=2\n");
    TEntObject* object = Object(5000);
    TEntity* first = Make(5000);
    TEntity* second = Make(5000);
    ASSERT_TRUE(object->StartInteraction(first, 0));
    // The first arrival holds its slot, but nothing has begun: there is no agent and no event
    // until the second one comes. Code that reads GetAgent on an occupied slot has to allow for
    // null in this state.
    EXPECT_EQ(object->GetInteractionSlot(0)->GetAgent(), nullptr);
    EXPECT_EQ(CountEvents(EVENT_INTERACTION_BEGINS), 0u);
    ASSERT_TRUE(object->StartInteraction(second, 1));
    TATNAgent* agent = object->GetInteractionSlot(0)->GetAgent();
    ASSERT_NE(agent, nullptr);
    // One agent serves the whole group, and one begin event is queued for it rather than one per
    // slot.
    EXPECT_EQ(object->GetInteractionSlot(1)->GetAgent(), agent);
    EXPECT_EQ(CountEvents(EVENT_INTERACTION_BEGINS), 1u);
    EXPECT_FALSE(object->IsInteractionFinished(second, 1));

    object->EndInteraction(first, 0); // terminates the shared agent for both
    EXPECT_TRUE(object->IsInteractionFinished(second, 1));
    // Each participant still gives up its slot with its own call, even though the shared agent has
    // already stopped; the free count is checked after both have done so.
    object->EndInteraction(second, 1);
    EXPECT_EQ(object->GetFreeInteractionSlots(), 2);
}

TEST_F(ObjectTest, OutOfRangeSlotIndexIsAnError) {
    ObjectDescription(5000, kWorkbench);
    TEntObject* object = Object(5000);
    TError result;
    // Two slots have the indexes 0 and 1, so 2 is the first one past the end. A failed lookup
    // returns null and, if a result was passed in, marks it as an error; the pointer may be left
    // out, as in the call with -1.
    EXPECT_EQ(object->GetInteractionSlot(2, &result), nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(object->GetInteractionSlot(-1), nullptr);
    EXPECT_NE(object->GetInteractionSlot(1, &result), nullptr);
    // A TError reads as true on success. The same variable was false after the earlier lookup, so
    // a successful call also has to overwrite an old error.
    EXPECT_TRUE(result);
    EXPECT_FALSE(object->StartInteraction(object, 5));
}

TEST_F(ObjectTest, InUseObjectIsNeverEmptiedByOneHit) {
    // Health starts at 2.0. While a slot is occupied, a hit of 2.0 would leave nothing and is
    // ignored as a whole, not cut down to fit; a hit of 1.5 leaves 0.5 and is applied in full.
    ObjectDescription(5000, kWorkbench);
    TEntObject* object = Object(5000);
    ASSERT_EQ(object->GetScale(TEntBuildingBlock::AttributeHealth), 2.0f);
    object->StartInteraction(object, 0);
    object->ApplyDamage(2.0f, TEntBuildingBlock::AttributeHealth, 0, false);
    EXPECT_EQ(object->GetScale(TEntBuildingBlock::AttributeHealth), 2.0f);
    object->ApplyDamage(1.5f, TEntBuildingBlock::AttributeHealth, 0, false);
    EXPECT_EQ(object->GetScale(TEntBuildingBlock::AttributeHealth), 0.5f);

    // This object has nobody in its slots, and a hit of 1.0 would leave it 1.0, so the in-use rule
    // cannot be what protects it. It is status 4 that keeps the damage away.
    TEntObject* blueprint = Object(5000);
    blueprint->SetStatus(4);
    blueprint->ApplyDamage(1.0f, TEntBuildingBlock::AttributeHealth, 0, false);
    EXPECT_EQ(blueprint->GetScale(TEntBuildingBlock::AttributeHealth), 2.0f);
}

TEST_F(ObjectTest, CapacitorChargesAndDrainsOneUnitAMinute) {
    // The task manager and the power supply must exist before the object's first Process, which is
    // where it registers for power. The supply starts full, the state in which capacitors charge.
    CreateGameTaskManager();
    CreatePowerSupply();
    TPowerSupply* supply = GetPowerSupply();
    supply->SetState(TPowerSupply::StateFull);
    ObjectDescription(5000, "PowerCapacitor=3\n");
    TEntObject* object = Object(5000);
    // Runs whole minutes as pairs of 30-second steps, with one Process after each step so that the
    // object sees the time pass in pieces.
    auto run = [&](int minutes) {
        for (int i = 0; i < minutes * 2; ++i) {
            mClock.Step(30.0);
            object->Process();
        }
    };
    // A step of no length is enough for registration: the first Process signs the object up with
    // the supply without using any of its first minute.
    mClock.Step(0.0);
    object->Process();
    EXPECT_TRUE(object->IsPowerRegistered());
    run(1);
    EXPECT_EQ(object->GetPowerStoredInCapacitor(), 0); // the timer reaches 0, not below
    // One more second takes the timer below zero, and the first unit is stored at 61 seconds. The
    // supply's backup moves together with the capacitor's charge.
    mClock.Step(1.0);
    object->Process();
    EXPECT_EQ(object->GetPowerStoredInCapacitor(), 1);
    EXPECT_EQ(supply->GetBackup(), 1);
    run(4);
    // Four minutes are more than the two missing units need, so the charge has to stop at the
    // capacity of 3 given by PowerCapacitor.
    EXPECT_EQ(object->GetPowerStoredInCapacitor(), 3);
    // A low supply reverses the flow at the same pace: two minutes take 3 down to 1, and three
    // more take it to 0, where it stays instead of going negative.
    supply->SetState(TPowerSupply::StateLow);
    run(2);
    EXPECT_EQ(object->GetPowerStoredInCapacitor(), 1);
    run(3);
    EXPECT_EQ(object->GetPowerStoredInCapacitor(), 0);
    EXPECT_EQ(supply->GetBackup(), 0);
    // Taken down in the reverse order of creation. The object is registered with the supply and so
    // goes first, then the supply, then the remaining tasks and their manager.
    object->Destroy();
    DestroyPowerSupply();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

TEST_F(ObjectTest, StatusDrivesOrders) {
    ObjectDescription(5000, kWorkbench);
    TEntObject* object = Object(5000);
    // Status 8 is an object waiting to be built, which offers a build order on itself. In service,
    // status 0, that order is gone and each slot offers one instead; status 3, marked for
    // deletion, withdraws the slots' orders as well.
    object->SetStatus(8);
    EXPECT_TRUE(object->IsBlueprint());
    ASSERT_NE(object->GetManipulationOrder(), nullptr);
    EXPECT_EQ(object->GetManipulationOrder()->mKind, OrderBuildObject);
    object->SetStatus(0);
    EXPECT_EQ(object->GetManipulationOrder(), nullptr);
    EXPECT_NE(object->GetInteractionSlot(0)->GetOrder(), nullptr);
    EXPECT_NE(object->GetInteractionSlot(1)->GetOrder(), nullptr);
    object->SetStatus(3);
    EXPECT_EQ(object->GetInteractionSlot(0)->GetOrder(), nullptr);
}

TEST_F(ObjectTest, RecordRoundTripsAndRepairsCounts) {
    ObjectDescription(5000, kWorkbench);
    // The worker has to be a real character this time: its ID is written to the record, and
    // loading accepts nothing but a character as the occupant of a slot.
    AddDescription(100, "Character", "Health=10\n");
    TEntObject* object = Object(5000);
    TEntity* worker = Make(100);
    object->StartInteraction(worker, 1);
    std::string text = SaveText(object);
    EXPECT_NE(text.find("NumInteractionSlots=2\nBlocked=false\nEndInteractionSlot\n"), std::string::npos);
    EXPECT_NE(text.find("AgentObject\nContainerID=NULL\nAssociatedCursor=-2\n"), std::string::npos);
    // The time left is written in milliseconds. The 2000 here is the 2.0 seconds that the clock
    // steps further down use up.
    EXPECT_NE(text.find("Cursor=-1\nNetworkTimeLeft=2000\n"), std::string::npos) << "the interaction's time left";
    EXPECT_NE(text.find("FreeInteractionSlots=0\nInteractionSlotsInUse=1\nBlockedInteractionSlots=1\n"),
              std::string::npos);
    EXPECT_NE(text.find("BlockingPaths=false\nDamageCheckTimer=0.000000\n---\n"), std::string::npos);

    TEntObject* copy = Object(5000);
    LoadText(copy, text);
    EXPECT_EQ(copy->GetInteractionSlot(1)->GetCharacter(), worker);
    EXPECT_NE(copy->GetInteractionSlot(1)->GetAgent(), nullptr);
    // The comparison starts at the slot count, leaving out the leading part, which belongs to each
    // entity itself. The offset found in the first record is used for both, so their leading parts
    // must have the same length.
    EXPECT_EQ(SaveText(copy).substr(text.find("NumInteractionSlots")), text.substr(text.find("NumInteractionSlots")));
    // The loaded interaction ends when its time is up, as the saved one does.
    mClock.Step(1.5);
    // After 1.5 of the 2.0 seconds the copy is still busy; the next half second finishes it. The
    // original runs on the same clock and ends at the same moment, so saving neither shortened nor
    // restarted the interaction.
    EXPECT_FALSE(copy->IsInteractionFinished(worker, 1));
    mClock.Step(0.5);
    EXPECT_TRUE(copy->IsInteractionFinished(worker, 1));
    EXPECT_TRUE(object->IsInteractionFinished(worker, 1));

    // A record from before the time was kept loads and saves as it was; a
    // broken time ends the interaction at once.
    std::string old = text;
    // The 21 characters are the 20 of the key and its value plus the line break, so no empty line
    // is left in the record.
    old.erase(old.find("NetworkTimeLeft=2000\n"), 21);
    TEntObject* older = Object(5000);
    LoadText(older, old);
    EXPECT_FALSE(older->IsInteractionFinished(worker, 1));
    EXPECT_EQ(SaveText(older).substr(old.find("NumInteractionSlots")), old.substr(old.find("NumInteractionSlots")));
    std::string broken = text;
    // Only the value changes, to a word that is not a number. This is a different case from a
    // missing line: without the line the interaction goes on, while an unreadable time counts as
    // used up.
    broken.replace(broken.find("NetworkTimeLeft=2000"), 20, "NetworkTimeLeft=soon");
    TEntObject* brokenCopy = Object(5000);
    LoadText(brokenCopy, broken);
    EXPECT_TRUE(brokenCopy->IsInteractionFinished(worker, 1));

    // An in-use count outside the slots becomes 0 and free takes up the rest.
    std::string bad = text;
    // The 23 characters cover the key and its one digit. Seven slots in use cannot be right for an
    // object with two.
    bad.replace(bad.find("InteractionSlotsInUse=1"), 23, "InteractionSlotsInUse=7");
    // The counts follow the slots themselves after the load.
    TEntObject* repaired = Object(5000);
    LoadText(repaired, bad);
    // The worker in slot 1 makes one slot in use, and its mask blocks slot 0, so none is free.
    // These figures come from the occupants and not from the 7 in the record.
    EXPECT_EQ(repaired->GetInteractionSlotsInUse(), 1);
    EXPECT_EQ(repaired->GetBlockedInteractionSlots(), 1);
    EXPECT_EQ(repaired->GetFreeInteractionSlots(), 0);
}

namespace {

// For tests that send entities through a real level save and load instead of a single record. The
// load replaces the entities, so pointers from before it must not be used afterwards; the tests
// keep IDs and look the entities up again.
class ObjectLevelTest : public TEntityFixture {
protected:
    void TearDown() override {
        TEntityFixture::TearDown();
        // The grid is global and outlives the test, so it is cleared here, after the base class
        // has finished its own teardown.
        GetWorldGrid().Reset();
    }
    // LoadFloor and SaveAndLoad return 0 on success, and Debug gives the text to show when they do
    // not.
    levelsave::TLevelFiles mFiles;
};

} // namespace

// The excluded flags are not saved: after a load the slot an occupied
// neighbour excludes is still not handed out, and the one outside its mask
// is.
TEST_F(ObjectLevelTest, ASlotExcludedByItsOccupiedNeighbourStaysExcludedAfterTheLoad) {
    ASSERT_EQ(mFiles.LoadFloor(16, 16), 0) << mFiles.Debug();
    // Masks are compared bit by bit. Slots 0 and 1 both have 1, so an occupant of slot 0 excludes
    // slot 1; slot 2 has 2, which shares no bit with 1, and stays available.
    AddDescription(5000, "Object",
                   "Hotspot\nHotspotName=A\nHotspotPosition=0,2,0\nHotspot\nHotspotName=B\nHotspotPosition=2,0,0\n"
                   "Hotspot\nHotspotName=C\nHotspotPosition=0,-2,0\nHealth=10\nNumInteractionSlots=3\n"
                   "InteractionReason=Working\nHotspotName=A\nExclusionMask=1\n"
                   "InteractionReason=Working\nHotspotName=B\nExclusionMask=1\n"
                   "InteractionReason=Working\nHotspotName=C\nExclusionMask=2\n");
    AddDescription(100, "Character", "Health=10\n");
    auto* bench = static_cast<TEntObject*>(Make(5000, TVector3(8.0f, 8.0f, 0.0f)));
    bench->AddToGame(GetGameSession()->GetLocalPlayer());
    // The worker stands at slot 0's hotspot: the bench is at 8, 8 and hotspot A is offset by 0, 2,
    // which gives 8, 10.
    TEntity* worker = Make(100, TVector3(8.0f, 10.0f, 0.0f));
    worker->AddToGame(GetGameSession()->GetLocalPlayer());
    ASSERT_TRUE(bench->StartInteraction(worker, 0));
    int32_t index = -1;
    ASSERT_TRUE(bench->FindFreeInteractionSlot(Working, index));
    ASSERT_EQ(index, 2);
    const uint32_t benchID = bench->GetEntityID();

    ASSERT_EQ(mFiles.SaveAndLoad("Bench"), 0) << mFiles.Debug();
    bench = dynamic_cast<TEntObject*>(FindEntity(benchID));
    ASSERT_NE(bench, nullptr);
    ASSERT_NE(bench->GetInteractionSlot(0)->GetCharacter(), nullptr);
    // Reset so that the 2 found before the save cannot pass for a fresh result if the search
    // fails.
    index = -1;
    EXPECT_TRUE(bench->FindFreeInteractionSlot(Working, index));
    EXPECT_EQ(index, 2) << "slot 1 shares the occupied slot's mask";
    EXPECT_TRUE(bench->GetInteractionSlot(1)->mExcluded);
    // Of the three slots one is occupied, one blocked and one free, so the counts agree with the
    // flags that were worked out again after the load.
    EXPECT_EQ(bench->GetBlockedInteractionSlots(), 1);
    EXPECT_EQ(bench->GetFreeInteractionSlots(), 1);
}

// A loaded machine shows the look of its status: the switched-off one's
// screens are swapped to their switched-off textures once, the working one
// keeps its model's own textures with no swap back, and switching the loaded
// one on swaps them back.
TEST_F(ObjectLevelTest, ALoadedMachineShowsItsStatusLookWithEachScreenSwappedOnce) {
    ASSERT_EQ(mFiles.LoadFloor(16, 16), 0) << mFiles.Debug();
    // Any file name yields the same tiny model. The source has to stay in place during the save
    // and load, because the loaded machines build their models anew.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    // Resets the model source when the test leaves its scope. A failed ASSERT returns from the
    // middle of the test, so a plain call at the end could be skipped and the source would leak
    // into later tests.
    struct TModelsGo {
        ~TModelsGo() { TElementClump::SetModelSource(nullptr); }
    } modelsGo;
    AddDescription(5000, "Object", "Filename=machine.gr2\nHealth=10\n");
    // Both machines share one description and one model, so any difference in their textures after
    // the load can come only from their status.
    auto* working = static_cast<TEntObject*>(Make(5000, TVector3(4.0f, 4.0f, 0.0f)));
    auto* off = static_cast<TEntObject*>(Make(5000, TVector3(10.0f, 10.0f, 0.0f)));
    for (TEntObject* machine : {working, off}) machine->AddToGame(GetGameSession()->GetLocalPlayer());
    ASSERT_EQ(working->GetStatus(), 0);
    off->SetStatus(1);
    const uint32_t workingID = working->GetEntityID(), offID = off->GetEntityID();

    ASSERT_EQ(mFiles.SaveAndLoad("Machines"), 0) << mFiles.Debug();
    working = dynamic_cast<TEntObject*>(FindEntity(workingID));
    off = dynamic_cast<TEntObject*>(FindEntity(offID));
    ASSERT_TRUE(working && off);
    ASSERT_TRUE(working->GetClump() && off->GetClump());
    EXPECT_EQ(working->GetStatus(), 0);
    EXPECT_TRUE(working->GetClump()->GetTextureSwaps().empty());
    // Deliberately a reference and not a copy: the size check after switching the machine on reads
    // the same list once it has grown.
    const std::vector<std::pair<uint32_t, uint32_t>>& swaps = off->GetClump()->GetTextureSwaps();
    const auto screen = std::make_pair(TResource::StrToID("Effect_BlinkyLights_A_01.tga"),
                                       TResource::StrToID("Effect_BlinkyLights_OFF_A_01.tga"));
    // One pass over the screens makes six swaps. Had the switched-off look been applied twice
    // during the load, there would be twelve.
    ASSERT_EQ(swaps.size(), 6u);
    EXPECT_EQ(swaps.front(), screen);
    off->SetStatus(0);
    // Swaps are added to the list and never cancelled out. Switching on adds six reversed pairs,
    // so entry 6 is entry 0 with its two textures exchanged.
    ASSERT_EQ(swaps.size(), 12u);
    EXPECT_EQ(swaps[6], std::make_pair(screen.second, screen.first));
}

TEST_F(ObjectTest, ExtraSlotBlocksAreReadAndDropped) {
    ObjectDescription(5000, "NumInteractionSlots=1\nInteractionReason=Working\nHotspotName=A\n");
    TEntObject* object = Object(5000);
    // The record has three slot blocks for a description with one slot. The two spare blocks must
    // still be read to their end markers, or the keys after them would be missed; SecurityID=4
    // arriving intact shows that they were. Slot 0 keeps the Blocked=true of the first block.
    LoadText(object, "NumInteractionSlots=3\n"
                     "Blocked=true\nEndInteractionSlot\n"
                     "Blocked=false\nEndInteractionSlot\n"
                     "Character=99\nBlocked=true\nEndInteractionSlot\n"
                     "FreeInteractionSlots=1\nInteractionSlotsInUse=0\nBlockedInteractionSlots=0\n"
                     "SecurityID=4\n---\n");
    EXPECT_EQ(object->GetSlotCount(), 1);
    EXPECT_TRUE(object->GetInteractionSlot(0)->mBlocked);
    EXPECT_EQ(object->GetSecurityID(), 4);
    EXPECT_EQ(object->GetInteractionSlot(0)->GetCharacter(), nullptr);
}

TEST_F(ObjectTest, CrateEarmarkedForAnObjectNotBeingBuiltAsksForARefund) {
    ObjectDescription(5000, kWorkbench);
    AddDescription(10002, "Item", "ItemType=ObjectCrate\n");
    AddDescription(10003, "Item", "ItemType=LargeSceneryCrate\n");
    TEntObject* object = Object(5000);
    // Status 8 makes the object one that still waits for its crate. That alone is why the first
    // crate below is left in peace.
    object->SetStatus(8);
    auto* waiting = static_cast<TEntItem*>(Make(10002));
    waiting->SetEarmarkedForEntityID(object->GetEntityID());
    auto* orphan = static_cast<TEntItem*>(Make(10003));
    // The ID is shifted by 100 so that the earmark matches none of the entities made in this test.
    // A crate for nothing is treated like one with no earmark at all.
    orphan->SetEarmarkedForEntityID(object->GetEntityID() + 100);
    auto* unmarked = static_cast<TEntItem*>(Make(10002));
    // The refunds are real orders, made while an order manager runs.
    CreateGameTaskManager();
    CreateMinionOrderManager();
    mClock.Step(0.1);
    for (TEntItem* item : {waiting, orphan, unmarked}) item->Process();
    EXPECT_EQ(waiting->GetRefundOrder(), nullptr);
    EXPECT_NE(orphan->GetRefundOrder(), nullptr);
    EXPECT_NE(unmarked->GetRefundOrder(), nullptr);

    // Once the object is no longer to be built, the next check (3 s on) refunds.
    object->SetStatus(0);
    // The first check ran at 0.1 seconds and the next is due 3 seconds later. After 2 seconds
    // nothing has changed yet; after 4 the check has run and found the object no longer waiting.
    mClock.Step(2.0);
    waiting->Process();
    EXPECT_EQ(waiting->GetRefundOrder(), nullptr);
    mClock.Step(2.0);
    waiting->Process();
    EXPECT_NE(waiting->GetRefundOrder(), nullptr);
    // The crates hold refund orders, so the entities go before the order manager, and that goes
    // before the task manager it was created after.
    DestroyAllEntities();
    DestroyMinionOrderManager();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

TEST_F(ObjectTest, SavedIDsOfTheWrongKindAreNotResolved) {
    ObjectDescription(5000, "NumInteractionSlots=1\nInteractionReason=Working\nHotspotName=A\n");
    TEntObject* object = Object(5000);
    TEntObject* other = Object(5000);
    // The same ID is given for both keys, so only the kind each key expects makes the difference:
    // the slot refuses it as an occupant, and the move partner accepts it.
    LoadText(object, "NumInteractionSlots=1\nCharacter=" + std::to_string(other->GetEntityID()) +
                         "\nBlocked=false\nEndInteractionSlot\nMovePartnerID=" + std::to_string(other->GetEntityID()) +
                         "\n---\n");
    EXPECT_EQ(object->GetInteractionSlot(0)->GetCharacter(), nullptr); // an object is no character
    EXPECT_EQ(object->GetMovePartner(), other);
}

TEST_F(ObjectTest, ScaleRechargeSearchFavoursObjectsInUseAndSkipsUnusableOnes) {
    // Only box.gr2 has a model. Any other name fails to load, and the source is removed again once
    // the two clumps exist.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "box.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    const char* smarts =
        "InteractionReason=ScaleRecharging\nHotspotName=A\nScaleAffected=Smarts\nScaleAffectPower=10\n";
    ObjectDescription(5000, std::string(kHotspotsAB) + "Filename=box.gr2\nNumInteractionSlots=1\n" + smarts);
    ObjectDescription(5001, std::string(kHotspotsAB) + "Filename=box.gr2\nNumInteractionSlots=2\n" + smarts +
                                "InteractionReason=Working\nHotspotName=B\n");
    ObjectDescription(5002, std::string(kHotspotsAB) +
                                "NumInteractionSlots=1\nInteractionReason=ScaleRecharging\nHotspotName=A\n"
                                "ScaleAffected=Smarts\nScaleAffectPower=1000\n"); // no model
    AddDescription(100, "Character", "Health=10\n");
    TEntity* character = Make(100, kAt);
    TEntObject* pure = Object(5000);
    // Moved 100 units away from the character, while the mixed object shares the character's own
    // position. The lower weight wins, and even at worst 15 stays well below 85.
    pure->SetPosOrient(TVector3(108, 8, 0), kIdentityOrientation); // weight at least 85
    TEntObject* mixed = Object(5001);                              // weight at most 15
    // Without a model this object must not be chosen, although it stands next to the character and
    // its recharge power is 1000 against the others' 10.
    Object(5002);
    // These objects are never added to the game, so their models are created by hand.
    pure->CreateClump();
    mixed->CreateClump();
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(pure->GetClump(), nullptr);
    TInteractionSlot* best = FindBestScaleRechargeSlot(character, TEntBuildingBlock::AttributeSmarts);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->GetOwner(), mixed);
    // Out of service, the near object drops out altogether, and the distant one wins despite its
    // weight. Being unusable is a bar, not a penalty.
    mixed->SetStatus(1); // no longer usable
    best = FindBestScaleRechargeSlot(character, TEntBuildingBlock::AttributeSmarts);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->GetOwner(), pure);
    // No slot here affects Health, and the search then returns null rather than the nearest slot
    // of another kind.
    EXPECT_EQ(FindBestScaleRechargeSlot(character, TEntBuildingBlock::AttributeHealth), nullptr);
}

TEST_F(ObjectTest, WorkingBonusesGoToTheWorldMapWhileEveryWorkingSlotIsTaken) {
    // The manager is itself an entity made from a description, so this has to be registered before
    // any bonus can create one.
    AddDescription(50021, "WorldDominationManager");
    ObjectDescription(5000, "NumInteractionSlots=2\n"
                            "InteractionReason=Working\nHotspotName=A\n"
                            "InteractionReason=Working\nHotspotName=B\n"
                            "IsControlConsole\nWorldDominationEffect=4\nWorldDominationHeatBonus=2\n");
    TEntObject* object = Object(5000);
    object->StartInteraction(object, 0);
    // FindWorldDominationManager only looks and never creates, which is why it can show that the
    // first occupant changed nothing.
    EXPECT_EQ(FindWorldDominationManager(), nullptr) << "no change yet, so no manager is made";
    object->StartInteraction(object, 1);
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    ASSERT_NE(manager, nullptr);
    // With both Working slots taken, the effect of 4 arrives as the info level and the heat bonus
    // of 2 as world modifier 3.
    EXPECT_EQ(manager->GetActualInfoLevel(), 4);
    EXPECT_EQ(manager->GetWorldModifier(3), 2);
    // One leaver is enough to withdraw the effect: the info level falls from 4 to 0 while slot 1
    // is still occupied.
    object->EndInteraction(object, 0);
    EXPECT_EQ(manager->GetActualInfoLevel(), 0);
    object->EndInteraction(object, 1);
    EXPECT_EQ(manager->GetWorldModifier(3), 0);
}

TEST_F(ObjectTest, AnObjectInServiceFeedsTheLootingAndGoldModifiersUntilItIsDestroyed) {
    AddDescription(50021, "WorldDominationManager");
    ObjectDescription(5000, "WorldDominationLootingModifier=10\nWorldDominationGoldEnhancement=25\n");
    TEntObject* object = Object(5000);
    object->AddToGame(Player(1001));
    // Taken out of service first, so that the figures read below are a baseline without this
    // object's share and the following switch to status 0 is a real change.
    object->SetStatus(1);
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    ASSERT_NE(manager, nullptr);
    const int32_t looting = manager->GetWorldModifier(1), gold = manager->GetWorldModifier(4);
    object->SetStatus(0);
    EXPECT_EQ(manager->GetWorldModifier(1), looting + 10);
    EXPECT_EQ(manager->GetWorldModifier(4), gold + 25);
    object->SetStatus(1);
    EXPECT_EQ(manager->GetWorldModifier(1), looting);
    // Put back in service so that Destroy finds a contribution to withdraw. Had the object stayed
    // at status 1, the last two checks would pass without testing anything.
    object->SetStatus(0);
    object->Destroy();
    EXPECT_EQ(manager->GetWorldModifier(1), looting);
    EXPECT_EQ(manager->GetWorldModifier(4), gold);
}

// What an object gives the world map it takes back when it goes, whatever
// it was doing: held while its new place is built (its blueprint waiting
// with it), marked for deletion, or fully worked.
TEST_F(ObjectTest, ADestroyedObjectLeavesTheWorldMapAsItWasBeforeItCame) {
    AddDescription(50021, "WorldDominationManager");
    ObjectDescription(5000, "NumInteractionSlots=2\n"
                            "InteractionReason=Working\nHotspotName=A\n"
                            "InteractionReason=Working\nHotspotName=B\n"
                            "IsControlConsole\nWorldDominationEffect=4\nWorldDominationHeatBonus=2\n"
                            "WorldDominationPlottingBonus=3\nWorldDominationHenchmanReturnBonus=5\n"
                            "WorldDominationLootingModifier=10\nWorldDominationGoldEnhancement=25\n");
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    ASSERT_NE(manager, nullptr);
    // Gathers all six figures, the info level and modifiers 0 to 4, in one vector, so that a
    // leftover in any of them makes the comparison fail.
    auto figures = [manager] {
        std::vector<int32_t> values{manager->GetActualInfoLevel()};
        for (int32_t i = 0; i < 5; ++i) values.push_back(manager->GetWorldModifier(i));
        return values;
    };
    auto placed = [this] {
        // Placed, an object waits to be built: it gives nothing yet.
        TEntObject* object = Object(5000);
        object->AddToGame(Player(1001));
        object->SetStatus(8);
        return object;
    };
    // Declared outside the cases because the first of them captures it by reference; the loop
    // gives it a new blueprint before each case runs.
    TEntObject* blueprint = nullptr;
    const struct {
        const char* name;
        std::function<void(TEntObject*)> before;
    } cases[] = {
        {"waiting to be moved",
         [&blueprint](TEntObject* held) {
             // The pair has to be linked in both directions before status 2 is set, so that each
             // side can find the other when one is destroyed.
             blueprint->SetMovePartner(held);
             held->SetMovePartner(blueprint);
             held->SetStatus(2);
         }},
        {"marked for deletion", [](TEntObject* object) { object->SetStatus(3); }},
        {"fully worked",
         [](TEntObject* object) {
             // ASSERT_TRUE returns from the lambda only, not from the test, and can be used here
             // because the lambda returns nothing.
             ASSERT_TRUE(object->StartInteraction(object, 0));
             ASSERT_TRUE(object->StartInteraction(object, 1));
         }},
    };
    for (const auto& c : cases) {
        TEntObject* object = placed();
        // The new place of a moved object is a blueprint waiting for it.
        blueprint = placed();
        // The extra reference keeps the blueprint valid for the calls after the object is
        // destroyed, whatever that does to its partner. The Release below gives it back.
        blueprint->AddRef();
        blueprint->SetStatus(7);
        const std::vector<int32_t> before = figures();
        object->SetStatus(0);
        // Shows that going into service really changed something. Without this, an object that
        // gave nothing would pass the final comparison too.
        EXPECT_NE(figures(), before) << c.name;
        c.before(object);
        object->Destroy();
        blueprint->Destroy();
        blueprint->Release();
        EXPECT_EQ(figures(), before) << c.name;
    }
}

TEST_F(ObjectTest, ThePlayersCapabilityCountsFollowTheDescriptionsBits) {
    ObjectDescription(5000, "IsControlConsole\n");
    ObjectDescription(5001, "IsMemoryBank\n");
    TPlayer* player = Player(1001);
    // Count 0 follows IsControlConsole and count 1 follows IsMemoryBank. Two consoles and one bank
    // in service should give the player 2 and 1.
    TEntObject* first = Object(5000);
    TEntObject* bank = Object(5001);
    for (TEntObject* object : {first, Object(5000), bank}) {
        object->AddToGame(player);
        object->SetStatus(0);
    }
    first->SetStatus(1);
    EXPECT_EQ(player->GetCapabilityCount(0), 1) << "an object out of service does not count";
    first->SetStatus(0);
    EXPECT_EQ(player->GetCapabilityCount(0), 2);
    bank->SetStatus(1);
    // The bank goes out and back in while both consoles stay as they are, so count 0 must remain
    // at 2.
    bank->SetStatus(0);
    EXPECT_EQ(player->GetCapabilityCount(1), 1);
    EXPECT_EQ(player->GetCapabilityCount(0), 2) << "a memory bank recounts only its own bit";
    EXPECT_EQ(Player(1002)->GetCapabilityCount(0), 0);
}

TEST_F(ObjectTest, CrateDeliveryPutsTheObjectInService) {
    ObjectDescription(5000, kWorkbench);
    AddDescription(10002, "Item", "ItemType=ObjectCrate\n");
    TEntObject* object = Object(5000);
    object->SetStatus(8);
    auto* crate = static_cast<TEntItem*>(Make(10002));
    // The earmark and the move partner are both set before the delivery. ReceiveItem uses up the
    // crate, puts the object in service and clears the partner, which would otherwise point at a
    // destroyed entity.
    crate->SetEarmarkedForEntityID(object->GetEntityID());
    object->SetMovePartner(crate);
    // Read before the delivery, because the crate is gone afterwards and only its ID can still be
    // used to look for it.
    uint32_t crateID = crate->GetEntityID();
    object->ReceiveItem(crate);
    EXPECT_EQ(FindEntity(crateID), nullptr);
    EXPECT_EQ(object->GetStatus(), 0);
    EXPECT_EQ(object->GetMovePartner(), nullptr);
    EXPECT_EQ(object->GetManipulationOrder(), nullptr);
}

TEST_F(ObjectTest, TheSceneryTestAndTheLastOfACantDeleteLastDescriptionKeepAnObject) {
    ObjectDescription(5000, "CantDeleteLast\n---\n");
    TEntObject* object = Object(5000);
    object->AddToGame(Player(1001));
    EXPECT_FALSE(object->CanBeDeleted());
    // A blueprint of the same description is not counted: still the last.
    TEntObject* blueprint = Object(5000);
    blueprint->AddToGame(Player(1001));
    blueprint->SetStatus(8);
    EXPECT_FALSE(object->CanBeDeleted());
    EXPECT_TRUE(blueprint->CanBeDeleted());
    blueprint->SetStatus(0);
    // Two objects now count, so deleting one still leaves another. Before this the count was one,
    // and the object was refused.
    EXPECT_TRUE(object->CanBeDeleted());
    // The scenery's own test comes first: nothing being unpacked goes, nor
    // anything the player may not destroy.
    object->SetStatus(4);
    // The second object is still in service, so the rule about the last one would allow this. The
    // refusal comes from status 4 alone.
    EXPECT_FALSE(object->CanBeDeleted());
    ObjectDescription(5001, "NotPlayerDestructable\n---\n");
    TEntObject* fixed = Object(5001);
    fixed->AddToGame(Player(1001));
    EXPECT_FALSE(fixed->CanBeDeleted());
}

TEST_F(ObjectTest, DebugTextShowsIDAndOccupants) {
    ObjectDescription(5000, kWorkbench);
    TEntObject* object = Object(5000);
    TString text;
    // With the switches off there is nothing to show, which the call reports by returning false.
    EXPECT_FALSE(object->GetDebugText(text));
    DF_ShowID = DF_ShowInteractions = true;
    object->StartInteraction(object, 0);
    EXPECT_TRUE(object->GetDebugText(text));
    // The switches are global, so they are turned off as soon as the text has been taken and
    // before it is compared. Later tests then start with them off.
    DF_ShowID = DF_ShowInteractions = false;
    std::string id = std::to_string(object->GetEntityID());
    // Each part ends in its own separator, so the text closes with a comma and a space even after
    // a single occupant. The object occupies its own slot, and the same ID therefore appears
    // twice.
    EXPECT_EQ(std::string(text.GetData()), "ID: (" + id + ") SlotsInUse: 1 By: " + id + ", ");
}

TEST_F(ObjectTest, EveryTortureStartCountsInTheLocalPlayersStatistics) {
    ObjectDescription(5000, "NumInteractionSlots=1\nInteractionReason=Torturing\nHotspotName=A\n");
    TEntObject* rack = Object(5000);
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    ASSERT_NE(local->GetEmpireStats(), nullptr);
    // The statistic belongs to the local player and may already hold a value, so only the increase
    // is tested. Two starts and one end must add 2, which shows that starting is what counts.
    int32_t before = local->GetEmpireStats()->GetStat(5);
    ASSERT_TRUE(rack->StartInteraction(rack, 0));
    rack->EndInteraction(rack, 0);
    ASSERT_TRUE(rack->StartInteraction(rack, 0));
    EXPECT_EQ(local->GetEmpireStats()->GetStat(5), before + 2);
    EXPECT_EQ(CountEvents(EVENT_TORTURE_BEGINS), 2u);
}

TEST_F(ObjectTest, AConsumersHumFadesWhileThePowerIsOutOrItIsOutOfService) {
    CreateGameTaskManager();
    CreatePowerSupply();
    TPowerSupply* supply = GetPowerSupply();
    supply->SetState(TPowerSupply::StateFull);
    // The hum depends on two things, power and service, and the cases below change them so that
    // each is seen stopping the sound alone.
    ObjectDescription(5000, "AmbientSound=hum\nPowerConsumer=1\n");
    TEntObject* object = Object(5000);
    object->AddToGame(Player(1001));
    // One frame is a short step followed by Process, where the sound follows the object's state.
    // The number of ambient tags is 1 while the hum plays and 0 when it does not.
    auto frame = [&] {
        mClock.Step(0.1);
        object->Process();
        return object->GetAmbientSoundTags().size();
    };
    EXPECT_EQ(frame(), 1u) << "playing in service with power";
    struct Case {
        const char* name;
        int32_t state, status;
        size_t playing;
    };
    // The cases run in order on the same object, each starting from the state the last one left.
    // The two that expect silence are followed by ones that bring the sound back, so a hum that
    // never restarts would be noticed.
    for (const Case& c :
         {Case{"power out", TPowerSupply::StateOut, 0, 0}, Case{"power back", TPowerSupply::StateFull, 0, 1},
          Case{"low power still hums", TPowerSupply::StateLow, 0, 1},
          Case{"out of service", TPowerSupply::StateFull, 1, 0},
          Case{"in service again", TPowerSupply::StateFull, 0, 1}}) {
        supply->SetState(c.state);
        object->SetStatus(c.status);
        EXPECT_EQ(frame(), c.playing) << c.name;
    }
    object->Destroy();
    DestroyPowerSupply();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

TEST_F(ObjectTest, ABurningObjectBlipsOnTheMinimapEveryFrameAndADestroyedOneOnce) {
    ObjectDescription(5000, "Health=10\n");
    TEntObject* object = Object(5000);
    object->AddToGame(Player(1001));
    AddRenderWorld(&GetWorldGrid().GetScene(), 3.0f); // blips are posted while the scene shows
    GetMiniMapBlips().clear();
    // Takes the blips and empties the list, so that each call tells what was posted since the last
    // one and the second burning frame is not mixed up with the first.
    auto kinds = [] {
        std::vector<int32_t> found;
        for (const MiniMapBlip& blip : GetMiniMapBlips()) found.push_back(blip.mKind);
        GetMiniMapBlips().clear();
        return found;
    };
    mClock.Step(0.1);
    object->Process();
    EXPECT_TRUE(kinds().empty()) << "not burning";
    object->SetOnFire(true);
    for (int i = 0; i < 2; ++i) {
        mClock.Step(0.1);
        object->Process();
        EXPECT_EQ(kinds(), (std::vector<int32_t>{11})) << "frame " << i;
    }
    // No Process follows, so the burning blip is not posted again and the list holds nothing but
    // the one from the destruction, of kind 12 rather than 11.
    object->Destroy();
    const std::vector<MiniMapBlip> left(GetMiniMapBlips().begin(), GetMiniMapBlips().end());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].mKind, 12);
    // The object stands at 8, 8 in world units, which the blip gives as tile 4, 4.
    EXPECT_EQ(left[0].mTileX, 4);
    EXPECT_EQ(left[0].mTileY, 4);
    GetMiniMapBlips().clear();
    RemoveRenderWorld(&GetWorldGrid().GetScene());
}

TEST_F(ObjectTest, HandingAControlConsoleToAnotherPlayerRecountsBoth) {
    ObjectDescription(5000, "IsControlConsole\n");
    TPlayer* first = Player(1001);
    TPlayer* second = Player(1002);
    TEntObject* console = Object(5000);
    console->AddToGame(first);
    console->SetStatus(0);
    ASSERT_EQ(first->GetCapabilityCount(0), 1);
    // The owner changes while the console stays in service. The counts go from 1 and 0 to 0 and 1,
    // so the old owner has to be recounted as well as the new one.
    console->SetPlayer(second);
    EXPECT_EQ(first->GetCapabilityCount(0), 0);
    EXPECT_EQ(second->GetCapabilityCount(0), 1);
    console->SetPlayer(second);
    EXPECT_EQ(second->GetCapabilityCount(0), 1) << "the same owner changes nothing";
}

// The debug switches are console variables: typed at the console, the
// radius shows as eight red lines around an object that blocks no tiles.
TEST_F(ObjectTest, ShowRadiusTypedAtTheConsoleCirclesObjectsThatBlockNoTiles) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        // The radius comes from the model, and the 1.5 here is the distance checked for each line
        // further down.
        text = "Radius=1.5\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    ObjectDescription(5000, "Filename=table.gr2\n");
    ObjectDescription(5001, "Filename=table.gr2\nBlocksTiles=true\n");
    TEntObject* table = Object(5000);
    // Placed 12 units from the table, so a circle drawn around the wrong object would fail the
    // distance check.
    TEntObject* wall = static_cast<TEntObject*>(Make(5001, TVector3(20.0f, 8.0f, 0.0f)));
    table->AddToGame(Player(1001));
    wall->AddToGame(Player(1001));
    TElementClump::SetModelSource(nullptr);
    consoletest::TConsoleTyping console;
    // Clears the recorded lines before and after the frame and returns a copy, so each call holds
    // just the lines that one Process of each object has drawn.
    auto lines = [&] {
        THWLine::ClearDrawnLines();
        mClock.Step(0.1);
        table->Process();
        wall->Process();
        std::vector<THWLine::TRecord> drawn = THWLine::GetDrawnLines();
        THWLine::ClearDrawnLines();
        return drawn;
    };
    EXPECT_TRUE(lines().empty());
    console.Type("DF_ShowRadius 1");
    const std::vector<THWLine::TRecord> circle = lines();
    // Typed before the checks, since a failed ASSERT would end the test and leave the switch on
    // for those that follow.
    console.Type("DF_ShowRadius 0");
    ASSERT_EQ(circle.size(), 8u) << "the blocking object draws none";
    for (const THWLine::TRecord& line : circle) {
        EXPECT_EQ(line.mColour.GetWord(), TPackColour(255, 0, 0, 255).GetWord());
        // The circle is drawn 0.2 above the object's own height, which is 0.
        EXPECT_NEAR(line.mFrom.z, 0.2f, 1e-5f);
        EXPECT_NEAR(TVector3::GetDist2d(line.mFrom, kAt), 1.5f, 1e-4f);
    }
    EXPECT_TRUE(lines().empty());

    // Blocking shows in the debug text of an object that blocks paths.
    console.Type("DF_ShowBlocking 1");
    TString text;
    EXPECT_FALSE(wall->GetDebugText(text)) << "not blocking paths";
    // The flag is set by editing the object's own record and loading it back. The 19 characters
    // replaced are the key with its value false.
    std::string record = SaveText(wall);
    record.replace(record.find("BlockingPaths=false"), 19, "BlockingPaths=true");
    LoadText(wall, record);
    EXPECT_TRUE(wall->GetDebugText(text));
    console.Type("DF_ShowBlocking 0");
    EXPECT_STREQ(text.GetData(), "Blocking ");
}

// The jungle tree set's meshes sort by fixed depths chosen by their first
// texture; other objects' meshes keep their own.
TEST_F(ObjectTest, TheTreeSetsMeshesSortByTheirFirstTexture) {
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\n";
        // One mesh per texture, in this order, so the mesh index below is also the position in
        // this list.
        for (const char* texture : {"Jungle_Tree_B_01.tga", "Beach_CliffSand_A_01.tga", "Desert_CliffSand_A_01.tga",
                                    "Effects_Caustics_01.tga", "Jungle_Grass_01.tga"})
            text += std::string("Mesh=m\nTexture=") + texture + "\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    // Both objects use the same model, so only the description's id can make their depths differ.
    // For 13058 the depths are chosen by texture; for 13059 they all stay at 0.
    ObjectDescription(13058, "Filename=trees.gr2\n");
    ObjectDescription(13059, "Filename=trees.gr2\n");
    TEntObject* trees = Object(13058);
    TEntObject* other = Object(13059);
    trees->AddToGame(Player(1001));
    other->AddToGame(Player(1001));
    TElementClump::SetModelSource(nullptr);
    ASSERT_NE(trees->GetClump(), nullptr);
    ASSERT_EQ(trees->GetClump()->GetNumMeshHeaders(), 5);
    // In the order of the meshes: the tree gets -11, both cliff sands -10 and the caustics -9. The
    // grass texture has no depth of its own and keeps 0 even in the tree set.
    const float depths[5] = {-11.0f, -10.0f, -10.0f, -9.0f, 0.0f};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(trees->GetClump()->GetMeshHeader(i)->GetSortDepth(), depths[i]) << i;
        EXPECT_FLOAT_EQ(other->GetClump()->GetMeshHeader(i)->GetSortDepth(), 0.0f) << i;
    }
}
