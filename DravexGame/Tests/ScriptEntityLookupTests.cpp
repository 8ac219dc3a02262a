// The entity lookup effects: searches by description with their flag rules,
// lookups by ID and role that leave or empty their output, the random slave
// of the master's room, the entities of the current event and the numbers
// read from the world.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/Resources/Resource.h"

#include <string>
#include <vector>

namespace {

using namespace ordertest;
using scripttest::TScriptRunner;

// Each test here puts entities into a fresh world, starts an agent on one of the networks below
// and runs a chosen effect directly, or the event pass, before it reads the agent's slots. These
// ids tie the parts together: SetUp registers a description under each one, InGame makes entities
// from it and the tests pass it to a network as its $0 value. Slots are usually filled beforehand
// with some other entity, so that a cleared output, a kept one and a newly written one can be told
// apart.
constexpr uint32_t kThing = 7001;
constexpr uint32_t kBench = 7002;
constexpr uint32_t kSlave = 7003;
constexpr uint32_t kSpanner = 7004;
constexpr uint32_t kGuest = 7005;
constexpr uint32_t kRack = 7006;
constexpr uint32_t kHost = 26411;

// The tests address this text by position. Execute(agent, 2) runs the third Effect line of the
// node and Data(agent, 1) reads the second Slot line, so adding or reordering lines shifts the
// numbers used in the tests. Start fills the slots in order from its second argument and $0, $1
// from its third. In Event, node G ends with its own wait leading back to G, so an agent that took
// one event is ready for the next.
const char* const kNetworks = R"(
Network=Search              # the four searches of one description
Slot=Out:Entity
Node=A
Effect=TATNEffectGetEntityOfType $0 @Out
Effect=TATNEffectGetCharacterOfType $0 @Out
Effect=TATNEffectGetCharacterOfType $0 $1 @Out
Effect=TATNEffectGetObjectOfType $0 $1 @Out
Effect=TATNEffectGetItemOfType $0 @Out

Network=ByRole
Slot=Out:Entity
Slot=Attached:Entity
Node=A
Effect=TATNEffectGetDravex @Out
Effect=TATNEffectGetEntityByUniqueID $0 @Out
Effect=TATNEffectGetAttachedEntity $0 @Out @Attached

Network=Slave
Slot=Master:Entity
Slot=Slave:Object
Node=A
Effect=TATNEffectGetRandomActiveSlave $0 @Master @Slave
Effect=TATNEffectGetRandomActiveSlave $0 @Master @Master

Network=Interacting
Slot=Object:Object
Slot=Character:Character
Node=A
Effect=TATNEffectGetCharacterInteractingWithObject @Object @Character

Network=Numbers
Slot=Result:Number
Slot=Object:Object
Node=A
Effect=TATNEffectGetTortureScale @Result @Object
Effect=TATNEffectGetCaveSlaveCount @Result
Effect=TATNEffectGetWorldDominationTotalCashIncome @Result
Effect=TATNEffectEventGetEntityType 0 @Result

Network=Event               # takes the entities of EVENT_LOOKUP
Slot=Out:Entity
Slot=Type:Number
Node=W
When=TATNPerceptWaitForEvent "EVENT_LOOKUP" -> G
Node=G
Effect=TATNEffectEventGetEntity $0 @Out
Effect=TATNEffectEventGetEntityType $0 @Type
When=TATNPerceptWaitForEvent "EVENT_LOOKUP" -> G
)";

// The id reaches the description only through the file name, padded to five digits: 7001 with type
// Object gives "07001_Object.desc". The body goes after the two common lines, so each line in it
// needs its own line break.
TEntityDescription* AddText(uint32_t id, const char* type, const std::string& body = "") {
    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "%05u_%s.desc", id, type);
    return worldtest::AddDescriptionText(std::string("ObjType=") + type + "\nObjName=" + type + "\n" + body, fileName);
}

class ScriptEntityLookupTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        AddText(kThing, "Object");
        // The bench has the same slot and reason as the slave below but lacks IsSlave, which makes
        // it the near miss for the slave search. Its TortureScale line is what the number test
        // reads back.
        AddText(kBench, "Object", "NumInteractionSlots=1\nInteractionReason=Working\nTortureScale=Smarts\n");
        AddText(kSlave, "Object", "IsSlave\nNumInteractionSlots=1\nInteractionReason=Working\n");
        AddText(kSpanner, "Item");
        AddText(kGuest, "Character");
        AddText(kRack, "SetPiece", "---\n---\n---\n");
        AddText(kHost, "LargeScenery");
    }
    void TearDown() override {
        // The runner stops first, while the world that its agents' slots refer to still exists.
        mRunner.Stop();
        TOrderWorldFixture::TearDown();
    }
    // An entity of the description in the game for the player.
    static TEntity* InGame(uint32_t description, const TVector3& at = TVector3(3.0f, 3.0f, 0.0f)) {
        // Every call takes a new entity id, so several entities of one description can stand in
        // the game together. Marking the entity as added is a separate last step; one test later
        // undoes just that mark to get an entity that exists but is out of the game.
        TEntity* entity = CreateEntity(description, at, kIdentityOrientation, NewEntityID());
        entity->AddToGame(Player());
        entity->MarkAddedToGame();
        return entity;
    }
    // An object standing on one tile of the room, as its only tile.
    static TEntObject* Standing(uint32_t description, int column, int row) {
        // The description must be one that makes a TEntObject, as the cast is unchecked. Tile and
        // object are then linked by hand in both directions, the tile naming its occupant and the
        // object listing the tile.
        auto* object = static_cast<TEntObject*>(InGame(description, Tile(column, row)->mCentre));
        Tile(column, row)->mOccupant = object;
        object->GetCoveredTiles().push_back(Tile(column, row));
        return object;
    }
    // The entity itself chooses the kind of data object, so a character gives a character resource
    // and an object an object resource.
    static TATNObject* Held(TEntity* entity) { return entity->CreateATNResource(); }

    TScriptRunner mRunner{kNetworks};
};

} // namespace

// The uncounted object is made before the valid one on purpose. With flag 0 the search has to pass
// over it and reach the second; with flag 1 it must stop at the first.
TEST_F(ScriptEntityLookupTest, SearchesTakeTheFirstEntityTheirFlagsAllowAndClearTheirOutput) {
    TEntity* uncounted = InGame(kThing);
    uncounted->SetCounted(false);
    TEntity* valid = InGame(kThing);
    // A destroyed entity that something still holds stays in the table.
    TEntity* destroyed = InGame(kSpanner);
    // This reference keeps the destroyed spanner alive past Destroy, so the searches for kSpanner
    // meet it before the good one.
    destroyed->AddRef();
    destroyed->Destroy();
    TEntity* spanner = InGame(kSpanner);
    TEntity* away = InGame(kGuest);
    away->MarkRemovedFromGame();

    // The values are the positions of the Effect lines in the Search network: OfCharacter is 1,
    // the form with one parameter, and OfCharacterMaybeAway is 2, the form that also reads $1.
    enum { OfEntity, OfCharacter, OfCharacterMaybeAway, OfObject, OfItem };
    struct TCase {
        int effect;
        uint32_t description;
        // Start gets the flag in every case, but only the effects with a $1 in their line can see
        // it. That is why OfCharacter with flag 1 still finds no guest while OfCharacterMaybeAway
        // does.
        int32_t flag;
        TEntity* expected;
    };
    const TCase cases[] = {
        {OfObject, kThing, 0, valid},               // an uncounted object is skipped
        {OfObject, kThing, 1, uncounted},           // unless invalid objects are allowed
        {OfEntity, kSpanner, 0, spanner},           // a destroyed entity is never found
        {OfItem, kSpanner, 0, spanner},             //
        {OfCharacter, kGuest, 1, nullptr},          // one parameter: never out of the game
        {OfCharacterMaybeAway, kGuest, 0, nullptr}, //
        {OfCharacterMaybeAway, kGuest, 1, away},    //
        {OfObject, 7999, 1, nullptr},               // no such entity: the output stays empty
    };
    for (const TCase& c : cases) {
        // Out starts with the spanner, so an empty slot afterwards means that the effect cleared
        // it. Finding nothing still counts as done.
        TATNAgent* agent = mRunner.Start("Search", {Held(spanner)}, {int32_t(c.description), c.flag});
        EXPECT_EQ(TScriptRunner::Execute(agent, c.effect), kEffectDone) << c.effect << " " << c.description;
        EXPECT_EQ(TScriptRunner::Entity(agent, 0), c.expected) << c.effect << " " << c.description;
        if (!c.expected) {
            EXPECT_EQ(TScriptRunner::Data(agent, 0), nullptr) << "the output was cleared";
        }
    }
    // The output is the entity's own kind of data object.
    TATNAgent* agent = mRunner.Start("Search", {}, {int32_t(kThing), 0});
    TScriptRunner::Execute(agent, OfObject);
    EXPECT_NE(dynamic_cast<TCObjectATNResource*>(TScriptRunner::Data(agent, 0)), nullptr);
    // Gives back the reference taken before Destroy, now that no further search has to skip this
    // entity.
    destroyed->Release();
}

TEST_F(ScriptEntityLookupTest, SearchesRefuseNullOrAnyAndAnEntityOfAnotherType) {
    TEntity* spanner = InGame(kSpanner);
    struct TCase {
        int effect;
        int32_t description;
        const char* message;
    };
    // Both -1 and 0 are refused, and the item search (4) reports the same GetEntityOfType text as
    // the entity search (0). The last case asks the character search (2) for an item's
    // description. Out held the spanner before each run, so the output is emptied even when the
    // effect throws.
    const TCase cases[] = {{4, -1, "Null or Any passed to GetEntityOfType"},
                           {0, 0, "Null or Any passed to GetEntityOfType"},
                           {2, int32_t(kSpanner), "Entity type does not match resource type."}};
    for (const TCase& c : cases) {
        TATNAgent* agent = mRunner.Start("Search", {Held(spanner)}, {c.description, 1});
        EXPECT_EQ(TScriptRunner::ExecuteForMessage(agent, c.effect), c.message);
        EXPECT_EQ(TScriptRunner::Data(agent, 0), nullptr) << "the output stays empty";
    }
}

TEST_F(ScriptEntityLookupTest, LookupsByIDAndRoleFillOrLeaveTheirOutput) {
    TEntity* before = InGame(kThing);
    TEntity* dravex = InGame(kGuest);
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    // The id is kept and put back at the end, because the test overwrites it on the session's own
    // local player.
    uint32_t savedDravex = local->GetDravexEntityID();

    // Found: the output is the entity. Not found: it keeps what it held.
    local->SetDravexEntityID(dravex->GetEntityID());
    TATNAgent* agent = mRunner.Start("ByRole", {Held(before)}, {int32_t(dravex->GetEntityID())});
    EXPECT_EQ(TScriptRunner::Execute(agent, 0), kEffectDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 0), dravex);
    EXPECT_NE(dynamic_cast<TCCharacterATNResource*>(TScriptRunner::Data(agent, 0)), nullptr);
    agent = mRunner.Start("ByRole", {Held(before)}, {int32_t(before->GetEntityID())});
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 0), before);

    // No entity has the id 9999. GetDravex takes it from the player and GetEntityByUniqueID from
    // $0, so one agent can show both failing. Unlike the searches, they report not done and leave
    // the earlier entity in the slot.
    local->SetDravexEntityID(9999);
    agent = mRunner.Start("ByRole", {Held(before)}, {9999});
    EXPECT_EQ(TScriptRunner::Execute(agent, 0), kEffectNotDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 0), before);
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectNotDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 0), before);
    local->SetDravexEntityID(savedDravex);
}

TEST_F(ScriptEntityLookupTest, AttachedEntityComesFromTheHostStructureOrTheOutputIsEmptied) {
    TEntity* before = InGame(kThing);
    // Out stays null throughout, yet the same agent succeeds once a host stands in the game, so
    // the effect finds the host structure in the world and not through that slot.
    TATNAgent* agent = mRunner.Start("ByRole", {nullptr, Held(before)}, {int32_t(kRack)});
    EXPECT_EQ(TScriptRunner::Execute(agent, 2), kEffectNotDone) << "no host structure";
    EXPECT_EQ(TScriptRunner::Data(agent, 1), nullptr);

    auto* host = static_cast<TEntLargeScenery*>(InGame(kHost));
    auto* rack = static_cast<TEntSetPiece*>(InGame(kRack));
    host->AttachSetPiece(rack);
    // The failed run has already emptied Attached, so the rack found there now can only come from
    // this run.
    EXPECT_EQ(TScriptRunner::Execute(agent, 2), kEffectDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 1), rack);

    // An entity of this description is in the game and even in the slot, but it is not attached to
    // the host. Being in the world is not enough, and the slot is emptied again.
    agent = mRunner.Start("ByRole", {nullptr, Held(before)}, {int32_t(kThing)});
    EXPECT_EQ(TScriptRunner::Execute(agent, 2), kEffectNotDone) << "nothing of that description attached";
    EXPECT_EQ(TScriptRunner::Data(agent, 1), nullptr);
    // Undoes the attachment before the fixture takes the world down.
    host->DetachSetPiece(rack);
}

TEST_F(ScriptEntityLookupTest, RandomSlaveIsAWorkingSlaveOfTheMastersRoomSeenOnce) {
    // The master only has to be positioned in the room; it occupies no tile and is no candidate
    // itself.
    TEntity* master = InGame(kThing, Tile(1, 1)->mCentre);
    TEntObject* one = Standing(kSlave, 2, 2);
    Standing(kBench, 3, 2); // not a slave
    // A slave covering two tiles is a candidate once.
    Tile(5, 5)->mOccupant = one;
    one->GetCoveredTiles().push_back(Tile(5, 5));

    // Both slots start with the master, so a change in the second one shows that the effect wrote
    // it. The flag 0 accepts slaves nobody is working at, while 1, used further down, asks for a
    // manned one.
    TATNAgent* agent = mRunner.Start("Slave", {Held(master), Held(master)}, {0});
    // The draw is repeated because a wrongly accepted bench would not be picked every time.
    for (int run = 0; run < 4; ++run) {
        EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
        EXPECT_EQ(TScriptRunner::Entity(agent, 1), one) << "the only candidate";
    }
    agent = mRunner.Start("Slave", {Held(master), Held(master)}, {1});
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectNotDone) << "no slave is manned";
    EXPECT_EQ(TScriptRunner::Data(agent, 1), nullptr);
    TEntity* worker = InGame(kGuest);
    // Occupying the slave's one interaction slot is the only change between the failing run and
    // the next, with the same agent and the same flag.
    ASSERT_TRUE(one->StartInteraction(worker, 0));
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 1), one);

    // Four candidates: the generator's low 16 bits pick one of them.
    std::vector<TEntObject*> slaves = {one, Standing(kSlave, 2, 3), Standing(kSlave, 2, 4), Standing(kSlave, 2, 5)};
    agent = mRunner.Start("Slave", {Held(master), Held(master)}, {0});
    for (int run = 0; run < 4; ++run) {
        // A copy of the generator is drawn from, so the game's own state does not move and the
        // effect gets the same number. The copy has to be taken anew in each run, right before the
        // effect.
        TMTRand next = GetGameRandom();
        // Scales 16 bits to the range 0 to 3: a draw of 0x4000 gives 65536 >> 16 = 1, and the
        // largest, 0xFFFF, gives 262140 >> 16 = 3, so the index never reaches 4.
        size_t expected = size_t((4u * (next.iRand32() & 0xFFFFu)) >> 16);
        EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
        EXPECT_EQ(TScriptRunner::Entity(agent, 1), slaves[expected]);
    }
    // Ends the interaction started above before the fixture takes down the slave and the worker.
    one->EndInteraction(worker, 0);
}

TEST_F(ScriptEntityLookupTest, RandomSlaveOfAMasterOutsideAnyRoomIsNoneAndOneSlotMayServeBoth) {
    // A slave does stand in the room, so the empty result below is due to where the master is.
    Standing(kSlave, 2, 2);
    TEntity* outside = InGame(kThing, TVector3(100.0f, 100.0f, 0.0f));
    TATNAgent* agent = mRunner.Start("Slave", {Held(outside), Held(outside)}, {0});
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectNotDone);
    EXPECT_EQ(TScriptRunner::Data(agent, 1), nullptr);
    agent = mRunner.Start("Slave", {nullptr, nullptr}, {0});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(agent), "resource Master not found") << "the master is needed";

    // Master and slave in one slot: the master is read before the slot is
    // emptied, and the slave takes its place.
    TEntity* master = InGame(kThing, Tile(1, 1)->mCentre);
    // Effect 1 names the Master slot for both input and output. If the slot were cleared before
    // the master was read, this run would fail as the one with an empty master did.
    agent = mRunner.Start("Slave", {Held(master)}, {0});
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 0), Tile(2, 2)->mOccupant);
}

TEST_F(ScriptEntityLookupTest, InteractingCharacterIsTheFirstOccupiedSlotsCharacter) {
    auto* bench = static_cast<TEntObject*>(InGame(kBench));
    TEntity* previous = InGame(kThing);
    // Character starts with another entity to show that an unused bench clears it. The effect
    // reports done in both cases, so a script has to look at the slot to learn whether someone was
    // there.
    TATNAgent* agent = mRunner.Start("Interacting", {Held(bench), Held(previous)});
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
    EXPECT_EQ(TScriptRunner::Data(agent, 1), nullptr) << "nobody uses the bench";

    TEntity* worker = InGame(kGuest);
    ASSERT_TRUE(bench->StartInteraction(worker, 0));
    EXPECT_EQ(TScriptRunner::Execute(agent), kEffectDone);
    EXPECT_EQ(TScriptRunner::Entity(agent, 1), worker);
    bench->EndInteraction(worker, 0);
}

TEST_F(ScriptEntityLookupTest, EventEffectsReadTheCurrentEventsContext) {
    TEntity* first = InGame(kThing);
    TEntity* second = InGame(kGuest);
    TEntity* previous = InGame(kSpanner);
    // The $0 value is the position of the entity within the event: 0 takes the first and 1 the
    // second.
    TATNAgent* takesFirst = mRunner.Start("Event", {Held(previous)}, {0});
    TATNAgent* takesSecond = mRunner.Start("Event", {Held(previous)}, {1});
    // This pass brings both agents to their wait. The event is posted only afterwards, since it
    // reaches agents that are already waiting.
    GetATNManager()->Process();

    GetATNManager()->PostEvent(TGameEvent(TEventID("EVENT_LOOKUP"), first, second));
    GetATNManager()->Process();
    EXPECT_EQ(TScriptRunner::Entity(takesFirst, 0), first);
    EXPECT_EQ(TScriptRunner::Entity(takesSecond, 0), second);
    auto* type = dynamic_cast<TCNumberATNResource*>(TScriptRunner::Data(takesSecond, 1));
    ASSERT_NE(type, nullptr);
    // The number is the id of the entity's description, not the id of the entity.
    EXPECT_EQ(uint32_t(type->mValue), kGuest);

    // An event without a second entity leaves that output as it was, and
    // every run makes a new number.
    GetATNManager()->PostEvent(TGameEvent(TEventID("EVENT_LOOKUP"), first, nullptr));
    GetATNManager()->Process();
    EXPECT_EQ(TScriptRunner::Entity(takesSecond, 0), second);
    auto* none = dynamic_cast<TCNumberATNResource*>(TScriptRunner::Data(takesSecond, 1));
    ASSERT_NE(none, nullptr);
    EXPECT_NE(none, type);
    EXPECT_EQ(none->mValue, 0);
}

TEST_F(ScriptEntityLookupTest, NumbersReadFromTheWorldFillTheResult) {
    TEntity* bench = InGame(kBench);
    // The number is made here and kept in a variable, so the test can tell whether an effect fills
    // this very object or puts another in the slot.
    TCNumberATNResource* held = MakeNumberObject();
    TATNAgent* agent = mRunner.Start("Numbers", {held, Held(bench)});
    EXPECT_EQ(TScriptRunner::Execute(agent, 0), kEffectDone);
    EXPECT_EQ(TScriptRunner::Data(agent, 0), held) << "a held number is filled";
    EXPECT_EQ(held->mValue, TEntBuildingBlock::AttributeSmarts);

    // One world region steals with a minion that brings in 1234.
    AddText(50021, "WorldDominationManager", "ChanceOfJusticePresence=100\n");
    AddText(50000, "WorldRegion", "Region=0\nCashPotential=1234\n");
    AddText(7007, "Minion", "CashPotentialPercentage=100\n");
    TEntWorldRegion* region = GetWorldDominationManager()->GetRegion(50000);
    ASSERT_NE(region, nullptr);
    region->AddRequested(7007);
    ASSERT_TRUE(region->MinionArrives(static_cast<TEntCharacter*>(InGame(7007))));
    EXPECT_EQ(TScriptRunner::Execute(agent, 2), kEffectDone);
    EXPECT_EQ(held->mValue, 1234);

    // The next check depends on there being no cave. The effect then reports not done and the
    // number keeps the income just read.
    ASSERT_EQ(GetCurrentRocketCave(), nullptr);
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectNotDone) << "no rocket cave";
    EXPECT_EQ(held->mValue, 1234);

    // EventGetEntityType always makes a new number.
    EXPECT_EQ(TScriptRunner::Execute(agent, 3), kEffectDone);
    TATNObject* made = TScriptRunner::Data(agent, 0);
    EXPECT_NE(made, held);
    EXPECT_EQ(TScriptRunner::Execute(agent, 3), kEffectDone);
    EXPECT_NE(TScriptRunner::Data(agent, 0), made);

    // Empty inputs the effects need.
    agent = mRunner.Start("Numbers", {nullptr, nullptr});
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(agent, 0), "resource Object not found");
    EXPECT_EQ(TScriptRunner::ExecuteForMessage(agent, 2), "resource Result not found");
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectNotDone);
    EXPECT_EQ(TScriptRunner::Data(agent, 0), nullptr) << "no cave: the output stays empty";
}

TEST_F(ScriptEntityLookupTest, CaveSlaveCountIsTheRocketCavesWorkerList) {
    worldtest::AddDescriptionText("ObjType=RocketCave\nObjName=Cave\nActivity\nSpawn=spawn\nWaypoint=a\n",
                                  "14610_Cave.desc");
    // The cave's exit has its own description, which is registered only if it is not there yet.
    if (!FindEntityDescription(TEntRocketCave::kExitDescriptionID))
        worldtest::AddDescription(TEntRocketCave::kExitDescriptionID, "CaveEntryObject", "Mouth");
    auto* cave = dynamic_cast<TEntRocketCave*>(InGame(14610, Tile(6, 6)->mCentre));
    ASSERT_NE(cave, nullptr);
    // Adding the cave to the game is enough to make it the current one; the count effect has no
    // slot for a cave and depends on this.
    ASSERT_EQ(GetCurrentRocketCave(), cave);
    cave->AddCaveSlave(Minion(2, 2), nullptr);
    cave->AddCaveSlave(Minion(2, 3), nullptr);
    // Only Result is given, and it is null, so the effect has to make the number itself. The
    // expected 2 stands for the two calls of AddCaveSlave.
    TATNAgent* agent = mRunner.Start("Numbers", {nullptr});
    EXPECT_EQ(TScriptRunner::Execute(agent, 1), kEffectDone);
    auto* count = dynamic_cast<TCNumberATNResource*>(TScriptRunner::Data(agent, 0));
    ASSERT_NE(count, nullptr) << "an empty result gets a new number";
    EXPECT_EQ(count->mValue, 2);
}
