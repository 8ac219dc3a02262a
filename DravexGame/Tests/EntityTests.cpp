/*
 * Tests what entities share whatever their type: the saved record, references and destruction, ID
 * allotment, the process list, counts by type and player, the type tables and the entcount
 * command. The tests work on program-wide state (entity table, ID counter, process list, counts),
 * which the fixture clears between them. Most make their entities from description 10, entered in
 * SetUp. Where a test must see processing or deletion happen, it uses a probe that counts its
 * calls and reports its destructor.
 */
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/General/Console.h"
#include "TestSupport/DebugCapture.h"

#include <cmath>

using namespace enttest;

namespace {

// A building block that counts its Process calls and can be told to release
// or unlink itself while processed.
class TProbe : public TEntBuildingBlock {
public:
    using TEntBuildingBlock::TEntBuildingBlock;
    // Release during a pass is only queued, so the probe can go on using its members after giving
    // up its last reference. The flag is cleared last: if it is true after the pass, the
    // destructor ran later than this call.
    void Process() override {
        ++mProcessed;
        ++sProcessedTotal;
        for (int i = 0; i < mReleasesInProcess; ++i) Release();
        if (mUnlinkInProcess) UnlinkProcessList(this);
        if (mUnlinkOther) UnlinkProcessList(mUnlinkOther);
        if (mDeletedFlag) *mDeletedFlag = false;
    }
    // The flag lives in the test, outside the probe, so it can be read once the probe is gone. It
    // must outlive the probe.
    ~TProbe() override {
        if (mDeletedFlag) *mDeletedFlag = true;
    }
    // Summed over all probes, so it still tells how many ran after one of them has been deleted.
    // It carries over between tests and has to be zeroed before use.
    static inline int sProcessedTotal = 0;
    int mProcessed = 0;
    int mReleasesInProcess = 0;
    bool mUnlinkInProcess = false;
    TEntity* mUnlinkOther = nullptr;
    bool* mDeletedFlag = nullptr;
};

class EntityTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        mBlock = AddDescription(10, "BuildingBlock");
    }
    // Made directly because the factory picks the class from the description's type and would not
    // make a TProbe. The entity table holds the first reference, so a test gives the probe up
    // through Release or Destroy and does not delete it.
    TProbe* MakeProbe() { return new TProbe(TVector3(1.0f, 2.0f, 3.0f), kIdentityOrientation, mBlock, NewEntityID()); }
    // Writes the whole record, the building block's own part included, unlike the qualified
    // TEntity::Save call that writes the root block alone.
    std::string SaveText(TEntity* entity) {
        TTextSink sink;
        EXPECT_TRUE(entity->Save(sink.Filter()));
        return sink.Text();
    }
    TEntityDescription* mBlock = nullptr;
};

TEST_F(EntityTest, FreshNeutralEntityWritesPositionOrientationAndEnd) {
    // These values are exact in binary and fit in six decimals, so the text gives back the same
    // floats and the comparisons below can ask for equality.
    TEntity* entity =
        CreateEntity(10, TVector3(1.5f, -2.0f, 0.25f), TQuaternion(0.5f, 0.5f, 0.5f, 0.5f), NewEntityID());
    ASSERT_NE(entity, nullptr);
    entity->TEntity::AddToGame(Player(0));
    // Only the root block: the building block's own block is not written here.
    TTextSink sink;
    entity->TEntity::Save(sink.Filter());
    const std::string text = sink.Text();
    // Being neutral and being in the game are the unwritten defaults: there is neither a PlayerID
    // nor a NotInGame line.
    EXPECT_EQ(text, "Position=1.500000,-2.000000,0.250000\nOrientation=0.500000,0.500000,0.500000,0.500000\n---\n");

    TEntity* loaded = CreateEntityAtOrigin(10, NewEntityID());
    TTextSource source(text);
    EXPECT_TRUE(loaded->TEntity::Load(source.Filter()));
    EXPECT_EQ(loaded->GetPosition(), entity->GetPosition());
    EXPECT_EQ(loaded->GetOrientation(), entity->GetOrientation());
    EXPECT_EQ(loaded->GetPlayer(), nullptr) << "no PlayerID line: the loader adds it for the neutral player";
    EXPECT_EQ(loaded->GetFlags(), TEntity::FlagActive | TEntity::FlagInGame);
}

TEST_F(EntityTest, APositionOrOrientationNoFloatHoldsOrAMissingPlayerIsReported) {
    TEntity* loaded = CreateEntity(10, TVector3(1.0f, 2.0f, 3.0f), kIdentityOrientation, NewEntityID());
    TDebugCapture capture;
    ResetKeywordLine();
    TTextSource source("Position=4,1e40,6\nOrientation=1,1e40,0,0\nPlayerID=77\n---\n");
    EXPECT_TRUE(loaded->TEntity::Load(source.Filter()));
    for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(std::isfinite(loaded->GetPosition()[axis])) << axis;
    // The entity was made with this orientation and still has it: one bad number keeps the line's
    // other numbers out as well.
    EXPECT_EQ(loaded->GetOrientation(), kIdentityOrientation);
    EXPECT_NE(capture.Text().find("at line 1: number 2 is out of range"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("at line 2: a number of the orientation is out of range"), std::string::npos)
        << capture.Text();
    EXPECT_EQ(loaded->GetPlayer(), nullptr);
    EXPECT_NE(capture.Text().find("at line 3: there is no player 77"), std::string::npos) << capture.Text();
}

TEST_F(EntityTest, LockSetMadeByAQueryIsWrittenEmptyAndLoadsEmpty) {
    TEntity* entity = Make(10);
    EXPECT_EQ(entity->GetLockSet(), nullptr);
    // Asking creates the set. Before this call there is none; afterwards there is an empty one,
    // which the record shows as a LockSet line with no CurrentLock below it.
    EXPECT_FALSE(entity->HasLock(7));
    const std::string text = SaveText(entity);
    EXPECT_NE(text.find("LockSet\n"), std::string::npos);
    EXPECT_EQ(text.find("CurrentLock"), std::string::npos);

    TEntity* loaded = CreateEntityAtOrigin(10, NewEntityID());
    TTextSource source(text);
    loaded->Load(source.Filter());
    ASSERT_NE(loaded->GetLockSet(), nullptr);
    EXPECT_TRUE(loaded->GetLockSet()->empty());
}

TEST_F(EntityTest, LocksKeepOrderWithoutDuplicatesAndRoundTrip) {
    TEntity* entity = Make(10);
    EXPECT_TRUE(entity->AddLock(5));
    EXPECT_TRUE(entity->AddLock(9));
    EXPECT_FALSE(entity->AddLock(5));
    // Above 2147483647, the largest signed 32-bit number, so the lock only survives saving and
    // loading if it is handled as unsigned throughout.
    EXPECT_TRUE(entity->AddLock(4000000000u));
    // Removing a lock that is not held changes nothing. Taking 9 out of 5, 9, 4000000000 leaves
    // the other two in their order.
    entity->RemoveLock(77);
    entity->RemoveLock(9);
    EXPECT_EQ(*entity->GetLockSet(), (TLibVector<uint32_t>{5, 4000000000u}));
    const std::string text = SaveText(entity);
    EXPECT_NE(text.find("LockSet\nCurrentLock=5\nCurrentLock=4000000000\n"), std::string::npos);

    TEntity* loaded = CreateEntityAtOrigin(10, NewEntityID());
    TTextSource source(text);
    loaded->Load(source.Filter());
    EXPECT_EQ(*loaded->GetLockSet(), *entity->GetLockSet());
}

TEST_F(EntityTest, RecordLinesOfPlayerStateAndFlags) {
    TEntity* entity = Make(10, TVector3(1.0f, 2.0f, 3.0f));
    entity->AddToGame(Player(1001));
    entity->MarkRemovedFromGame();
    const std::string text = SaveText(entity);
    EXPECT_NE(text.find("PlayerID=1001\nNotInGame\n---\n"), std::string::npos) << text;

    // Loaded in the game, "NotInGame" takes it out and says so.
    GetATNManager()->ClearEvents();
    TEntity* loaded = CreateEntityAtOrigin(10, NewEntityID());
    // The saved text has its own Position line, so two are read: 4,5,6 first and then 1,2,3.
    TTextSource source("PositionXYZ=4,5,6\n" + text);
    loaded->Load(source.Filter());
    EXPECT_EQ(loaded->GetPlayer(), Player(1001));
    EXPECT_FALSE(loaded->IsInGame());
    EXPECT_FLOAT_EQ(loaded->GetPosition().x, 1.0f) << "a later Position line wins; a longer key still matches";
    ASSERT_FALSE(GetATNManager()->GetPendingEvents().empty());
    // The queue was emptied just before the second entity was made, so the event cannot be left
    // over from the first one's removal.
    EXPECT_EQ(GetATNManager()->GetPendingEvents().back().GetEvent(), EVENT_ENTITY_REMOVED_FROM_GAME);
}

// An entity saved destroyed was held by something at the save, often only
// by events that wait for the next frame and are not saved: loaded, it is
// destroyed and held as long, so a save made at once writes it again.
TEST_F(EntityTest, ALoadedDestroyedEntityIsDestroyedAndKeptToTheEndOfTheNextEntityPass) {
    for (bool played : {true, false}) {
        SCOPED_TRACE(played ? "a frame played" : "the level cleared first");
        bool deleted = false;
        TProbe* entity = MakeProbe();
        entity->mDeletedFlag = &deleted;
        const uint32_t id = entity->GetEntityID();
        TTextSource source("Position=0,0,0\nDestroyed\n---\n-----\n");
        // Load only notes that the entity was destroyed. Destroying it waits for
        // PostLoadAllEntities, which turns WasLoadedDestroyed off again.
        entity->Load(source.Filter());
        EXPECT_TRUE(entity->WasLoadedDestroyed());
        EXPECT_FALSE(entity->IsDestroyed());
        PostLoadAllEntities();
        // Destroy gives up the table's reference, the only one the probe started with, so being
        // found here shows that the post-load step holds another.
        ASSERT_EQ(FindEntity(id), entity);
        EXPECT_TRUE(entity->IsDestroyed());
        EXPECT_FALSE(entity->IsActive());
        EXPECT_FALSE(entity->WasLoadedDestroyed());
        EXPECT_NE(SaveText(entity).find("Destroyed\n"), std::string::npos);
        // The probe is not on the process list. It is the end of the pass that lets it go, not a
        // Process call of its own.
        if (played)
            ProcessEntities();
        else
            DestroyAllEntities();
        EXPECT_TRUE(deleted);
        EXPECT_EQ(FindEntity(id), nullptr);
    }
}

// The table's reference and the test's make two. The first Destroy gives up the table's, the
// second does nothing, and Release drops the last one, which takes the entity out of the table.
TEST_F(EntityTest, DestroyTwiceGivesUpOneReference) {
    TEntity* entity = Make(10);
    entity->AddRef();
    entity->Destroy();
    entity->Destroy();
    EXPECT_EQ(entity->GetRefCount(), 1);
    EXPECT_EQ(FindEntity(entity->GetEntityID()), entity) << "still in the table while referenced";
    // Read now, since the entity may not be touched after its last Release.
    uint32_t id = entity->GetEntityID();
    entity->Release();
    EXPECT_EQ(FindEntity(id), nullptr);
}

TEST_F(EntityTest, SetDescriptionOfAnotherTypeIsIgnored) {
    TEntityDescription* other = AddDescription(11, "BuildingBlock", "ObjName=Other\n");
    TEntityDescription* base = AddDescription(12, "BaseEntity");
    TEntity* entity = Make(10);
    // The new description must have the entity's own type. Description 12 is a BaseEntity and is
    // refused; 11 is a BuildingBlock like 10 and is taken.
    entity->SetDescription(base);
    EXPECT_EQ(entity->GetDescription(), mBlock);
    entity->SetDescription(other);
    EXPECT_EQ(entity->GetDescription(), other);
}

TEST_F(EntityTest, IDsStartAtTwoAndFollowReservations) {
    ResetEntityIDCounter();
    EXPECT_EQ(NewEntityID(), 2u);
    EXPECT_EQ(NewEntityID(), 3u);
    // A reservation only moves the counter forward. After 100 the next ID is 101; reserving 50,
    // already passed, leaves the next at 102.
    ReserveEntityID(100);
    EXPECT_EQ(NewEntityID(), 101u);
    ReserveEntityID(50);
    EXPECT_EQ(NewEntityID(), 102u);
}

TEST_F(EntityTest, CounterWrapsOnceThenSkipsLiveIDs) {
    ResetEntityIDCounter();
    TEntity* two = CreateEntityAtOrigin(10, NewEntityID());
    TEntity* three = CreateEntityAtOrigin(10, NewEntityID());
    ASSERT_EQ(two->GetEntityID(), 2u);
    ASSERT_EQ(three->GetEntityID(), 3u);
    // The next ID is then the highest 32-bit number. After it the counter wraps and searches from
    // the low end, where 2 and 3 are taken, so it gives 4.
    ReserveEntityID(0xFFFFFFFEu);
    EXPECT_EQ(NewEntityID(), 0xFFFFFFFFu);
    EXPECT_EQ(NewEntityID(), 4u) << "2 and 3 are live";
    EXPECT_EQ(NewEntityID(), 5u);

    // A live 0xFFFFFFFF is skipped as well.
    ResetEntityIDCounter();
    TEntity* last = CreateEntityAtOrigin(10, 0xFFFFFFFFu);
    ReserveEntityID(0xFFFFFFFEu);
    // It is 4 again because the earlier 4 was handed out but no entity was made with it. Only IDs
    // of entities in the table are skipped.
    EXPECT_EQ(NewEntityID(), 4u);
    EXPECT_EQ(FindEntity(0xFFFFFFFFu), last);

    // Reserving the top ID (a saved entity had it) never leads to ID 0.
    ResetEntityIDCounter();
    // Adding one to this ID would overflow to 0, so the counter has to wrap here too.
    ReserveEntityID(0xFFFFFFFFu);
    EXPECT_EQ(NewEntityID(), 4u);
}

TEST_F(EntityTest, FindByIDAndByDescription) {
    TEntity* first = Make(10);
    TEntity* second = Make(10);
    TEntity* cell = first;
    // A miss writes null into the cell and does not leave the old pointer there, so a stale entity
    // cannot be taken for a hit. ID 0 is such a miss.
    FindEntityByID(0, &cell);
    EXPECT_EQ(cell, nullptr);
    FindEntityByID(second->GetEntityID(), &cell);
    EXPECT_EQ(cell, second);
    uint32_t gone = second->GetEntityID();
    second->Destroy();
    FindEntityByID(gone, &cell);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(FindEntityByDescriptionID(10), first);
    EXPECT_EQ(FindEntityByDescriptionID(999), nullptr);
    EXPECT_EQ(FindEntityByDescriptionID(0), nullptr);
}

// Linking puts an entity at the head, so b runs before a. Unlinking itself must not cost a its
// turn, and a's two releases bring its count from 2 to 0 only once the pass is over.
TEST_F(EntityTest, ReleaseDuringProcessingWaitsForTheEndOfThePass) {
    TProbe* a = MakeProbe();
    TProbe* b = MakeProbe();
    bool aDeleted = false;
    a->mDeletedFlag = &aDeleted;
    a->AddRef(); // two references: the table's and ours
    a->mReleasesInProcess = 2;
    b->mUnlinkInProcess = true;
    LinkProcessList(a);
    LinkProcessList(b); // b is the head, then a
    EXPECT_EQ(GetProcessListHead(), b);
    TProbe::sProcessedTotal = 0;
    ProcessEntities();
    EXPECT_EQ(b->mProcessed, 1);
    EXPECT_EQ(TProbe::sProcessedTotal, 2) << "b unlinked itself; the walk had taken a already";
    EXPECT_TRUE(aDeleted) << "both queued releases ran after the pass";
    // b took itself off the list, and a left it on being deleted.
    EXPECT_EQ(GetProcessListHead(), nullptr);
}

// An entity that takes the next one off the list (a law agency destroying
// its super agent's piece, which unlinks itself) loses nobody behind it.
TEST_F(EntityTest, AnEntityUnlinkingItsSuccessorLeavesTheRestOfThePassToRun) {
    TProbe* last = MakeProbe();
    TProbe* next = MakeProbe();
    TProbe* first = MakeProbe();
    // Linked in reverse, since each new entity goes to the head.
    LinkProcessList(last);
    LinkProcessList(next);
    LinkProcessList(first); // first, next, last
    // A walk that fetched its successor before calling Process would go on to next, which is no
    // longer on the list. It has to reach last instead.
    first->mUnlinkOther = next;
    ProcessEntities();
    EXPECT_EQ(first->mProcessed, 1);
    EXPECT_EQ(next->mProcessed, 0) << "off the list before its turn";
    EXPECT_EQ(last->mProcessed, 1) << "the one behind it still runs";
    // By now next is off the list, so the second pass must not unlink it again.
    first->mUnlinkOther = nullptr;
    ProcessEntities();
    EXPECT_EQ(last->mProcessed, 2);
}

TEST_F(EntityTest, DestroyAllEntitiesEmptiesTheTable) {
    Make(10)->AddToGame(Player(1001));
    Make(10);
    DestroyAllEntities();
    EXPECT_EQ(EntityHashTable.GetCount(), 0u);
}

// One that something still holds lives on destroyed, but the next level
// neither finds, processes nor saves it (its player goes with the level).
TEST_F(EntityTest, AnEntityHeldPastDestroyAllEntitiesLeavesTheTableAndTheProcessList) {
    TEntity* held = Make(10);
    held->AddToGame(Player(1001));
    held->AddRef();
    LinkProcessList(held);
    uint32_t id = held->GetEntityID();
    // Destroy alone leaves a referenced entity in the table. Clearing the level takes it out all
    // the same, while the test's reference keeps the object itself alive.
    DestroyAllEntities();
    EXPECT_TRUE(held->IsDestroyed());
    EXPECT_EQ(FindEntity(id), nullptr);
    EXPECT_EQ(EntityHashTable.GetCount(), 0u);
    EXPECT_EQ(GetProcessListHead(), nullptr);
    // The table no longer holds the entity, so TearDown would not reach it; this last reference is
    // the test's to give up.
    held->Release();
}

TEST_F(EntityTest, SetPlayerMovesTheCount) {
    TEntity* entity = Make(10);
    entity->AddToGame(Player(1001));
    EXPECT_EQ(Player(1001)->GetTypeCounts().GetCountByDescriptionID(10), 1);
    entity->SetPlayer(Player(1002));
    EXPECT_EQ(Player(1001)->GetTypeCounts().GetCountByDescriptionID(10), 0);
    // At zero the entry itself is removed, so having an entry means owning at least one such
    // entity.
    EXPECT_FALSE(Player(1001)->GetTypeCounts().HasDescriptionEntry(10));
    EXPECT_EQ(Player(1002)->GetTypeCounts().GetCountByType(ET_BuildingBlock), 1);
    // Setting the same player again must not count the entity twice.
    entity->SetPlayer(Player(1002));
    EXPECT_EQ(Player(1002)->GetTypeCounts().GetCountByType(ET_BuildingBlock), 1);
    entity->Destroy();
    EXPECT_EQ(Player(1002)->GetTypeCounts().GetCountByType(ET_BuildingBlock), 0);
}

TEST_F(EntityTest, CountingAFreakCountsEveryTypeAboveIt) {
    AddDescription(62, "Freak");
    TEntityTypeCounts& global = GetGlobalTypeCounts();
    TEntityTypeCounts& mine = Player(1002)->GetTypeCounts();
    // The counts may not start at zero, so the test compares differences.
    int32_t globalBefore[kEntityTypeCount], mineBefore[kEntityTypeCount];
    for (int t = 0; t < kEntityTypeCount; ++t) {
        globalBefore[t] = global.GetCountByType(t);
        mineBefore[t] = mine.GetCountByType(t);
    }
    TEntity* freak = Make(62);
    freak->SetPlayer(Player(1002));
    freak->SetCounted(true);
    // The second call changes nothing: each count below rises by 1, not 2.
    freak->SetCounted(true);
    for (int t = 0; t < kEntityTypeCount; ++t) {
        // These are type numbers, not description IDs: 10 here has nothing to do with the
        // fixture's description 10, whose type is 2. One Freak raises seven counts, and all the
        // other types must stay as they were.
        bool counted = t == 62 || t == 10 || t == 3 || t == 8 || t == 2 || t == 1 || t == 0;
        EXPECT_EQ(mine.GetCountByType(t) - mineBefore[t], counted ? 1 : 0) << t;
        EXPECT_EQ(global.GetCountByType(t) - globalBefore[t], counted ? 1 : 0) << t;
    }
    EXPECT_EQ(mine.GetCountByDescriptionID(62), 1);
    freak->SetCounted(false);
    EXPECT_FALSE(mine.HasDescriptionEntry(62));
    EXPECT_EQ(mine.GetCountByType(0), mineBefore[0]);
}

TEST_F(EntityTest, TypeNamesAndTheFactory) {
    EXPECT_EQ(TypeFromName("buildingblock"), 2);
    EXPECT_EQ(TypeFromName("Mission"), 20);
    // Case does not matter, but the whole name has to match: an empty name and one with a letter
    // too many both give -1.
    EXPECT_EQ(TypeFromName(""), -1);
    EXPECT_EQ(TypeFromName("Missions"), -1);
    EXPECT_EQ(CreateEntityDescription(56), nullptr);
    EXPECT_EQ(CreateEntityDescription(20), nullptr);
    // Types run from 0 to 63, so 64 is the first number out of range.
    EXPECT_EQ(CreateEntityDescription(64), nullptr);
    EXPECT_EQ(CreateEntity(12345, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()), nullptr);

    // A description claiming type 56 makes no entity.
    class TSecurityObjectDescription : public TEntityDescription {
    public:
        // The type is set by hand, as CreateEntityDescription makes nothing for 56 and
        // AddDescription could not enter one.
        TSecurityObjectDescription() { mType = ET_SecurityObject; }
    };
    TSecurityObjectDescription* abstract = new TSecurityObjectDescription;
    abstract->SetDescriptionID(56);
    GetEntityDescriptions()->Insert(abstract);
    // Listed so that TearDown takes it out of the set and deletes it.
    mDescriptions.push_back(abstract);
    EXPECT_EQ(CreateEntityAtOrigin(56, NewEntityID()), nullptr);

    // Every type with a class makes an entity of its own type.
    for (int32_t type = 0; type < kEntityTypeCount; ++type) {
        TEntityDescription* description = CreateEntityDescription(type);
        // Mission (20), TransitionIsland (53) and SecurityObject (56) have a type number but no
        // description class.
        if (type == 20 || type == 53 || type == 56) {
            EXPECT_EQ(description, nullptr) << type;
            continue;
        }
        ASSERT_NE(description, nullptr) << type;
        EXPECT_EQ(description->GetType(), type);
        // This description never entered the set, so nothing else would delete it.
        delete description;
    }
}

TEST_F(EntityTest, TypeMatrixRowsFillWhenDescriptionsAreRead) {
    AddDescription(40, "Object");
    // A row marks the types its own type counts as. For Object these are 0, 1, 2, 4 and 6, and the
    // rest stay 0.
    for (int t = 0; t < kEntityTypeCount; ++t)
        EXPECT_EQ(EntityTypeMatrix[ET_Object][t], (t == 0 || t == 1 || t == 2 || t == 4 || t == 6) ? 1 : 0) << t;
    AddDescription(41, "SecurityCamera");
    EXPECT_EQ(EntityTypeMatrix[ET_SecurityCamera][ET_SecurityObject], 1);
    // Reading a camera fills the camera's row only. SecurityObject is a column in it, but its own
    // row stays empty because no description of that type is read.
    for (int t = 0; t < kEntityTypeCount; ++t) EXPECT_EQ(EntityTypeMatrix[ET_SecurityObject][t], 0);
}

} // namespace

namespace {

// Kept outside the test because the console's output is a plain function, which has no place for a
// test's own data.
std::vector<std::string> sConsole;
void CollectConsole(const TCCmd::TText& text) { sConsole.push_back(text.GetData()); }

TEST_F(EntityTest, EntCountPrintsCountsOfAPlayer) {
    AddDescription(11, "Minion", "ObjName=Worker\n");
    Make(11)->AddToGame(Player(1001));
    Make(11)->AddToGame(Player(1001));
    Make(11)->AddToGame(GetGameSession()->GetLocalPlayer());
    const TCCmd* command = TCCmd::Get("entcount");
    ASSERT_NE(command, nullptr);
    TCCmd::SetOutput(&CollectConsole);
    // Empties the collected lines first, so that the result holds only what this one command
    // printed.
    auto run = [&](const char* arguments) {
        sConsole.clear();
        const_cast<TCCmd*>(command)->Execute(TCCmd::TText(arguments));
        return sConsole;
    };
    EXPECT_EQ(run("Minion 1001"), (std::vector<std::string>{"2 of Minion"}));
    EXPECT_EQ(run("minion"), (std::vector<std::string>{"1 of Minion"})) << "the local player";
    // A number is taken as a description ID and the answer names the description, not the type.
    // With no short name on file it shows the placeholder, the ID padded to five digits.
    EXPECT_EQ(run("11 1001"), (std::vector<std::string>{"2 of <MISSING> (00011_Worker)"}));
    EXPECT_EQ(run("99999"), (std::vector<std::string>{"No entity description with ID 99999."}));
    EXPECT_EQ(run("Spaceship"), (std::vector<std::string>{"No such entity type."}));
    // The star prints a line for each of the 64 types in order of number, so the index is the
    // type. Types without a description class are listed too, with 0.
    std::vector<std::string> all = run("* 1001");
    ASSERT_EQ(all.size(), 64u);
    EXPECT_EQ(all[20], "0 of Mission");
    EXPECT_EQ(all[53], "0 of TransitionIsland");
    EXPECT_EQ(run("").size(), 1u);
    // Put back so that later console output no longer lands in sConsole.
    TCCmd::SetOutput(nullptr);
}

} // namespace
