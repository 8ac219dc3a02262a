// Rooms: outdoor land in blocks of 8 x 8, indoor rooms merging, splitting a
// cut room, demolition and its refund, the room record, room types.
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "TarnBase/Files/MemoryFile.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace roomtest;

class RoomTest : public TRoomFixture {
protected:
    // The rooms belong to the session's player 1001, which a level's start
    // makes: a test run alone, or after one that emptied the session, makes
    // the session's players itself and takes them down again.
    void SetUp() override {
        TRoomFixture::SetUp();
        mMadePlayers = GetGameSession()->GetPlayers().empty();
        if (mMadePlayers) GetGameSession()->CreatePlayers();
    }
    void TearDown() override {
        TRoomFixture::TearDown();
        if (mMadePlayers) GetGameSession()->DestroyPlayers();
    }
    bool mMadePlayers = false;

    // The local player's strong room on a row of its own, its first tile
    // holding the pickup the money passes through.
    TEntStrongRoom* MakeVault(int row) {
        worldtest::AddDescription(60700, "StrongRoom", "Vault");
        worldtest::AddDescription(TEntStrongRoom::kGoldStackDescription, "GoldStack");
        worldtest::AddDescription(TEntStrongRoom::kPickupDescription, "Object");
        auto* vault = dynamic_cast<TEntStrongRoom*>(
            CreateEntity(60700, Tile(0, row)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
        vault->AddToGame(Player());
        for (int column = 0; column < GetWorldGrid().GetWidth(); ++column) {
            TGridTile* tile = Tile(column, row);
            vault->AddTile(tile);
            if (column > 0) continue;
            TEntity* pickup = CreateEntity(TEntStrongRoom::kPickupDescription, tile->mCentre,
                                           TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
            pickup->AddToGame(Player());
            tile->mOccupant = pickup;
        }
        // Its tiles form its areas, which the paths to the depot go through.
        vault->Refresh(true);
        vault->UpdateContents();
        return vault;
    }

    // A strong room of the room tile set over a row of tiles, made as a
    // built room is (so that it merges with its kind), with a pickup shelf
    // on the given tiles, holding the money.
    TEntStrongRoom* TiledVault(int x0, int x1, int row, std::vector<int> shelves, int32_t money) {
        worldtest::AddDescription(60700, "StrongRoom", "Vault");
        worldtest::AddDescription(TEntStrongRoom::kGoldStackDescription, "GoldStack");
        worldtest::AddDescription(TEntStrongRoom::kPickupDescription, "Object");
        auto* vault =
            dynamic_cast<TEntStrongRoom*>(CreateRoomFromTiles(Rect(x0, x1, row, row), 60700, Player(), nullptr));
        if (!vault) return nullptr;
        for (int column : shelves) {
            TGridTile* tile = Tile(column, row);
            auto* shelf = static_cast<TEntScenery*>(CreateEntity(TEntStrongRoom::kPickupDescription, tile->mCentre,
                                                                 TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
            shelf->AddToGame(Player());
            shelf->GetCoveredTiles().push_back(tile);
            tile->mOccupant = shelf;
        }
        vault->UpdateContents();
        vault->DepositMoney(0, money);
        return vault;
    }
    // Frames of the entities' processing over the seconds.
    static void PlayFrames(float seconds) {
        for (int frame = 0; frame < int(seconds * 30.0f); ++frame) {
            Win32AdvancePerformanceCounter(LONGLONG(1e9 / 30));
            GetGameTimer().Update();
            ProcessEntities();
        }
    }

    // An active depot on the tile, its entry point there.
    static void MakeDepot(int column, int row) {
        worldtest::AddDescription(60710, "Depot", "Depot");
        CreateEntity(60710, Tile(column, row)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID())
            ->AddToGame(Player());
    }
    static void PlaceItem(uint32_t description, int column, int row) {
        TEntity* item =
            CreateEntity(description, Tile(column, row)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
        item->AddToGame(Player());
    }

    void UseTileSet(bool outdoor) {
        TPatternSet* set =
            ReadSet(std::string(outdoor ? "IsOutdoorTileSet\n" : "IsIndoorTileSet\n") + "TilePattern=1,1 for 500\n*\n",
                    outdoor ? "Out.pat" : "In.pat");
        mFloor->SetPatternSet(set);
    }
    static std::string SaveRecord(TEntRoom* room) {
        TManagedFileBuf file;
        file.Open(0x4, 0);
        TAsciiOutFilter out;
        out.Open(&file);
        room->Save(out);
        out.CloseLayer();
        return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
    }
    static TEntRoom* LoadRecord(const std::string& text) {
        std::string copy = text + "NextSection\n";
        TFixedFileBuf file;
        file.Open(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()), 0x2);
        TAsciiInFilter in;
        in.Open(&file);
        ResetKeywordLine();
        auto* room = static_cast<TEntRoom*>(CreateEntityAtOrigin(kRoomDescription, NewEntityID()));
        room->Load(in);
        in.CloseLayer();
        return room;
    }
};

TEST_F(RoomTest, RoomTypesByName) {
    EXPECT_EQ(RoomTypeFromName("rock"), 24);
    EXPECT_EQ(RoomTypeFromName("ROCK"), 24);
    EXPECT_EQ(RoomTypeFromName("Rocks"), 30);
    EXPECT_EQ(RoomTypeFromName("Corridor"), 0);
    EXPECT_EQ(RoomTypeFromName("HangarSolidSpace"), 29);
    EXPECT_STREQ(RoomTypeName(12), "HangarCatwalk");
}

// Where a character gets at an object: the tile under it, or beside it when
// that tile is solid, and only where the character can walk.
TEST_F(RoomTest, AnObjectsAccessTileIsUnderItOrBesideItWhereTheCharacterCanWalk) {
    MakeGrid(8, 8);
    MakeRoom(0, 3, 0, 7);
    Paint(4, 4, 0, 7, mWall);
    MakeRoom(5, 7, 0, 7);
    worldtest::AddDescription(60720, "Object", "Crate");
    auto* walker = new TTestWalker(Tile(1, 1)->mCentre, NewEntityID());
    walker->AddToGame(Player());
    struct Case {
        const char* name;
        TVector3 at;
        TGridTile* expected;
    } cases[] = {{"on open floor", Tile(2, 5)->mCentre, Tile(2, 5)},
                 {"in the wall", Tile(4, 1)->mCentre, Tile(3, 1)},
                 {"behind the wall", Tile(6, 3)->mCentre, nullptr},
                 {"off the grid", TVector3(-9.0f, 2.0f, 0.0f), nullptr}};
    for (const Case& c : cases) {
        auto* crate = dynamic_cast<TEntBuildingBlock*>(
            CreateEntity(60720, c.at, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->GetAccessTile(walker), c.expected) << c.name;
        crate->Destroy();
    }
}

TEST_F(RoomTest, OutdoorLandBecomesRoomsOfAtMostEightByEight) {
    MakeGrid(20, 20);
    UseTileSet(true);
    AssignFreeTilesToDefaultRooms();
    EXPECT_EQ(CountRooms(), 9);
    size_t total = 0;
    for (TEntRoom* room : GetAllRooms()) {
        if (room->IsDestroyed()) continue;
        std::set<std::pair<int, int>> blocks;
        for (TGridTile* tile : room->GetTiles()) {
            int column, row;
            tile->GetCoords(column, row);
            blocks.insert({column / 8, row / 8});
            EXPECT_EQ(tile->mRoom, room);
        }
        EXPECT_EQ(blocks.size(), 1u);
        EXPECT_LE(room->GetTiles().size(), 64u);
        EXPECT_FALSE(room->ShouldSave()); // default rooms are made again after a load
        total += room->GetTiles().size();
    }
    EXPECT_EQ(total, 400u);
}

TEST_F(RoomTest, IndoorRoomsOfOneTileSetMerge) {
    MakeGrid(6, 3);
    UseTileSet(false);
    uint32_t first = MakeRoom(0, 2, 0, 2)->GetEntityID();
    TEntRoom* second = MakeRoom(3, 5, 0, 2);
    // The room that finds the other takes it over.
    EXPECT_EQ(FindEntity(first), nullptr);
    EXPECT_EQ(CountRooms(), 1);
    TEntRoom* survivor = Tile(0, 0)->mRoom;
    EXPECT_EQ(survivor, second);
    EXPECT_EQ(survivor->GetTiles().size(), 18u);
    EXPECT_EQ(Tile(5, 2)->mRoom, survivor);
}

// A slave object switched on, standing on (and occupying) its tile.
TEntObject* PlaceSlave(TGridTile* tile) {
    if (!FindEntityDescription(5101))
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Slave\n---\nHealth=100\nIsSlave\n", "05101_S.desc");
    auto* object = dynamic_cast<TEntObject*>(
        CreateEntity(5101, tile->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
    object->AddToGame(GetGameSession()->FindPlayer(1001));
    object->GetCoveredTiles().push_back(tile);
    tile->mOccupant = object;
    tile->mFlags |= TileFlagFinishedObject;
    object->SetStatus(0);
    return object;
}

// A room built between two of its kind takes them over. One of them had
// its demolition pending or was unstaffed: its slave, switched off, works
// again in the room that took it, which has no demolition pending.
TEST_F(RoomTest, AnAbsorbedRoomsObjectsWorkInTheRoomThatTookIt) {
    MakeGrid(6, 7);
    UseTileSet(false);
    Paint(0, 5, 1, 1, mWall);
    Paint(0, 5, 3, 3, mWall);
    Paint(0, 5, 5, 5, mWall);
    const struct {
        const char* mName;
        bool mPending, mStaffed;
    } cases[] = {{"demolition pending", true, true}, {"unstaffed", false, false}};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        TEntRoom* first = MakeRoom(0, 5, row, row);
        ASSERT_TRUE(first && MakeRoom(0, 5, row + 2, row + 2));
        TEntObject* slave = PlaceSlave(Tile(2, row));
        first->SetStaffed(c.mStaffed);
        first->SetDeletionPending(c.mPending);
        ASSERT_EQ(slave->GetStatus(), 1);
        const uint32_t firstID = first->GetEntityID();
        Paint(0, 5, row + 1, row + 1, mFloor);
        TEntRoom* joined = MakeRoom(0, 5, row + 1, row + 1);
        ASSERT_NE(joined, nullptr);
        const TEntity* gone = FindEntity(firstID); // its deletion tag may hold it a while
        EXPECT_TRUE(!gone || gone->IsDestroyed());
        EXPECT_EQ(Tile(2, row)->mRoom, joined);
        EXPECT_EQ(joined->GetTiles().size(), 18u);
        EXPECT_FALSE(joined->IsDeletionPending());
        EXPECT_EQ(slave->GetStatus(), 0) << "it works in the room that took it";
        row += 4;
    }
}

// A room cut in two: the part cut off keeps the room's staff setting, and
// its slave follows its own room's setting from then on.
TEST_F(RoomTest, APartCutOffKeepsTheRoomsStaffing) {
    MakeGrid(7, 1);
    UseTileSet(false);
    TEntRoom* room = MakeRoom(0, 6, 0, 0);
    TEntObject* kept = PlaceSlave(Tile(6, 0));
    TEntObject* cut = PlaceSlave(Tile(0, 0));
    room->SetStaffCount(2);
    room->SetStaffed(false);
    ASSERT_EQ(cut->GetStatus(), 1);
    RemoveTileFromRoom(room, Tile(3, 0));
    Paint(3, 3, 0, 0, mWall);
    GetWorldGrid().RefreshRoomsInArea(0, 6, 0, 0);
    TEntRoom* other = Tile(0, 0)->mRoom;
    ASSERT_TRUE(other && other != room && Tile(6, 0)->mRoom == room);
    EXPECT_EQ(other->GetStaffCount(), 2);
    EXPECT_FALSE(other->IsStaffed());
    EXPECT_EQ(cut->GetStatus(), 1);
    other->SetStaffed(true);
    EXPECT_EQ(cut->GetStatus(), 0);
    EXPECT_EQ(kept->GetStatus(), 1) << "the other part is still unstaffed";
}

TEST_F(RoomTest, ACutRoomKeepsItsLastPartAndTheOtherBecomesARoom) {
    MakeGrid(7, 1);
    UseTileSet(false);
    TEntRoom* room = MakeRoom(0, 6, 0, 0);
    ASSERT_EQ(room->GetTiles().size(), 7u);
    RemoveTileFromRoom(room, Tile(3, 0));
    room->SplitDisconnected();
    EXPECT_EQ(room->GetTiles().size(), 3u);
    EXPECT_EQ(Tile(6, 0)->mRoom, room);
    TEntRoom* other = Tile(0, 0)->mRoom;
    ASSERT_NE(other, room);
    EXPECT_EQ(other->GetTiles().size(), 3u);
    EXPECT_EQ(other->GetDescription(), room->GetDescription());
    EXPECT_EQ(other->GetPlayer(), room->GetPlayer());
    EXPECT_EQ(other->GetTileSet(), room->GetTileSet());
    EXPECT_EQ(Tile(3, 0)->mRoom, nullptr);
}

// A room the retile leaves whole keeps its tiles in the order its position
// was chosen from: the save writes them in that order and the load's
// refresh chooses among the tiles equally near the room's middle in it, so
// a loaded room stands where the saved one stood.
TEST_F(RoomTest, ARoomLeftWholeKeepsTheTileOrderItsPositionCameFrom) {
    MakeGrid(4, 4);
    UseTileSet(false);
    TEntRoom* room = MakeRoom(0, 3, 0, 3);
    room->Refresh(false);
    const std::vector<TGridTile*> tiles = room->GetTiles();
    const TVector3 position = room->GetPosition();
    GetWorldGrid().RefreshRoomsInArea(0, 3, 0, 3);
    ASSERT_EQ(Tile(0, 0)->mRoom, room);
    EXPECT_EQ(room->GetTiles(), tiles) << "the split leaves a whole room's tiles as they were";
    // The load's refresh, from the tiles in the order the save writes them.
    room->Refresh(false);
    EXPECT_EQ(room->GetPosition().x, position.x);
    EXPECT_EQ(room->GetPosition().y, position.y);
}

// Two strong rooms joined by a third: the rooms merge into one, whose gold
// is the gold on its tiles. The player's money stays what it was, also
// once the rooms have counted their contents again and the loose change
// has become gold.
TEST_F(RoomTest, StrongRoomsMergedKeepThePlayersMoneyAsItWas) {
    MakeGrid(6, 3);
    UseTileSet(false);
    Paint(0, 5, 1, 1, mWall);
    enttest::TGameTimeStepper clock;
    TEntStrongRoom* first = TiledVault(0, 5, 0, {0}, 1250);
    TEntStrongRoom* second = TiledVault(0, 5, 2, {0}, 1000);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(Player()->GetCash(), 2250);
    Paint(0, 5, 1, 1, mFloor);
    TEntStrongRoom* merged = TiledVault(0, 5, 1, {}, 0);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(CountRooms(), 1);
    EXPECT_EQ(merged->GetTiles().size(), 18u);
    EXPECT_EQ(Player()->GetCash(), 2250);
    PlayFrames(4.0f);
    EXPECT_EQ(merged->GetMoney(), 2250);
    EXPECT_EQ(merged->GetMoneyPendingAsGold(), 0) << "the change went into gold";
    EXPECT_EQ(Player()->GetCash(), 2250);
    EXPECT_EQ(merged->GetPickupObjects().size(), 2u);
}

// A retile cuts a strong room in two: each part counts what stands on its
// own tiles. A shelf and a stack of the part cut off then go, and the
// money searches and orders of the first room run without reading them.
TEST_F(RoomTest, AStrongRoomCutInTwoCountsItsOwnTilesAndForgetsWhatWentElsewhere) {
    MakeGrid(7, 1);
    UseTileSet(false);
    enttest::TGameTimeStepper clock;
    TEntStrongRoom* vault = TiledVault(0, 6, 0, {0, 6}, 2 * 500 * TEntStrongRoom::kMaxBarsPerStack);
    ASSERT_NE(vault, nullptr);
    RemoveTileFromRoom(vault, Tile(3, 0));
    Paint(3, 3, 0, 0, mWall);
    GetWorldGrid().RefreshRoomsInArea(0, 6, 0, 0);
    ASSERT_EQ(CountRooms(), 2);
    TEntRoom* other = Tile(0, 0)->mRoom == vault ? Tile(6, 0)->mRoom : Tile(0, 0)->mRoom;
    ASSERT_TRUE(other && other != vault);
    auto onOther = [other](TEntity* entity) {
        TGridTile* tile = WorldToTile(entity->GetPosition());
        return tile && tile->mRoom == other;
    };
    std::vector<TEntity*> gone;
    EntityHashTable.ForEach([&](TEntity* entity) {
        uint32_t id = entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
        if ((id == TEntStrongRoom::kPickupDescription || id == TEntStrongRoom::kGoldStackDescription) &&
            onOther(entity))
            gone.push_back(entity);
    });
    ASSERT_GE(gone.size(), 2u) << "a shelf and a stack stand on the part cut off";
    for (TEntity* entity : gone) entity->Destroy();
    EXPECT_EQ(vault->GetPickupObjects().size(), 1u);
    ASSERT_NE(vault->ChoosePickupObject(nullptr), nullptr);
    EXPECT_FALSE(onOther(vault->ChoosePickupObject(nullptr)));
    EXPECT_GE(vault->GetFreeCapacity(), 0);
    EXPECT_NE(FindStrongRoomForDeposit(1, nullptr, 0, nullptr), nullptr);
    vault->DepositMoney(0, 700);
    vault->WithdrawMoney(0, 300);
    PlayFrames(1.0f);
    int32_t counted = 0;
    for (TEntRoom* room : GetAllRooms())
        if (auto* strong = dynamic_cast<TEntStrongRoom*>(room); strong && !strong->IsDestroyed())
            counted += strong->GetMoney();
    EXPECT_EQ(Player()->GetCash(), counted) << "no gold counted twice";
    EXPECT_LT(Player()->GetCash(), 1000) << "the gold of the stacks that went is gone";
}

TEST_F(RoomTest, DemolishingRefundsAndUnminesTheTiles) {
    MakeGrid(5, 2);
    GetGameSession()->SetLocalPlayer(Player());
    TEntStrongRoom* vault = MakeVault(1);
    MakeDepot(4, 1);
    TEntRoom* room = MakeRoom(0, 4, 0, 0);
    room->mUnminedState = mRock;
    EXPECT_TRUE(room->IsSafeToDelete());
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Desk\n---\nHealth=100\nPurchaseCost=200\n", "05102_D.desc");
    TEntity* desk = CreateEntity(5102, Tile(2, 0)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    desk->AddToGame(Player());
    static_cast<TEntScenery*>(desk)->GetCoveredTiles().push_back(Tile(2, 0));
    desk->AddRef();
    room->SetDeletionPending(true);
    EXPECT_EQ(room->GetDeletionCost(), 50);
    room->Demolish();
    EXPECT_EQ(vault->GetMoney(), 450 + 180) << "90 % of 5 tiles at 100, and 90 % of the desk's 200";
    EXPECT_FALSE(desk->IsActive()) << "what stood in the room goes with it";
    desk->Release();
    EXPECT_EQ(CountRooms(), 1) << "the strong room is left";
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(Tile(x, 0)->mDescription, mRock);
        EXPECT_TRUE(Tile(x, 0)->IsSolid());
        EXPECT_EQ(Tile(x, 0)->mRoom, nullptr);
    }
}

// A negative rate, or a rate of 0 typed at the console, pays nothing for
// the room.
TEST_F(RoomTest, ANegativeCashBackRatePaysNothing) {
    for (const char* rate : {"-10", "0"}) {
        MakeGrid(5, 2);
        GetGameSession()->SetLocalPlayer(Player());
        TEntStrongRoom* vault = MakeVault(1);
        TEntRoom* room = MakeRoom(0, 4, 0, 0);
        room->mUnminedState = mRock;
        ExecuteConsoleLine((std::string("DeletedRoomCashBackRate ") + rate).c_str());
        EXPECT_EQ(DeletedRoomCashBackRate.Value(), std::atoi(rate));
        room->Demolish();
        ExecuteConsoleLine("DeletedRoomCashBackRate 90");
        EXPECT_EQ(vault->GetMoney(), 0) << rate;
        DestroyAllEntities();
    }
}

TEST_F(RoomTest, ACatwalkIsNeverSafeToDelete) {
    MakeGrid(4, 3);
    MakeVault(0);
    MakeRoom(0, 3, 2, 2, kDefaultRoom);
    MakeDepot(3, 2);
    EXPECT_FALSE(MakeRoom(0, 1, 1, 1, kCatwalkRoom)->IsSafeToDelete());
    EXPECT_TRUE(MakeRoom(2, 3, 1, 1)->IsSafeToDelete());
}

// Row 0 the vault, row 1 the room to demolish (all of it, or all but the
// last column, which is open ground), row 2 open ground with the depot.
enum TItemOnRoom { NoItem, LastOne, LastOneAndAnother, Undeletable };
struct TSafeDeletionCase {
    const char* mCase;
    bool mVault;
    bool mWholeRow;
    TItemOnRoom mItem;
    bool mSafe;
};

class SafeDeletionTest : public RoomTest, public testing::WithParamInterface<TSafeDeletionCase> {};

TEST_P(SafeDeletionTest, ADemolitionMustLeaveTheMoneyAWayOutAndTheLastOfAKind) {
    const TSafeDeletionCase& c = GetParam();
    MakeGrid(5, 3);
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Key\n---\nCantDeleteLast\n---\nItemType=Weapon\n---\n",
                                  "65100_Key.desc");
    worldtest::AddDescriptionText("ObjType=Item\nObjName=BodyBag\n---\n---\nItemType=BodyBag\n---\n",
                                  "65101_BodyBag.desc");
    if (c.mVault) MakeVault(0);
    TEntRoom* room = MakeRoom(0, c.mWholeRow ? 4 : 3, 1, 1);
    if (!c.mWholeRow) MakeRoom(4, 4, 1, 1, kDefaultRoom);
    MakeRoom(0, 4, 2, 2, kDefaultRoom);
    MakeDepot(4, 2);
    if (c.mItem == LastOne || c.mItem == LastOneAndAnother) PlaceItem(65100, 1, 1);
    if (c.mItem == LastOneAndAnother) PlaceItem(65100, 1, 2);
    if (c.mItem == Undeletable) PlaceItem(65101, 2, 1);
    EXPECT_EQ(room->IsSafeToDelete(), c.mSafe) << c.mCase;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeDeletionTest,
    testing::Values(TSafeDeletionCase{"another way from the vault to the depot", true, false, NoItem, true},
                    TSafeDeletionCase{"the room is the only way", true, true, NoItem, false},
                    TSafeDeletionCase{"no strong room", false, false, NoItem, false},
                    TSafeDeletionCase{"the only one of a kind that must stay", true, false, LastOne, false},
                    TSafeDeletionCase{"another of that kind elsewhere", true, false, LastOneAndAnother, true},
                    TSafeDeletionCase{"an item that may not be destroyed", true, false, Undeletable, false}));

// An object that asks for the original tile set looks at the set the room
// was dug from, not at the one its floor shows now.
TEST_F(RoomTest, RequireOriginalTileSetMeetsTheUnminedStatesSet) {
    MakeGrid(2, 1);
    TPatternSet* dug = ReadSet("IsIndoorTileSet\nTilePattern=1,1 for 502\n*\n", "Dug.pat");
    TPatternSet* shown = ReadSet("IsIndoorTileSet\nTilePattern=1,1 for 500\n*\n", "Shown.pat");
    mRock->SetPatternSet(dug);
    mFloor->SetPatternSet(shown);
    TEntRoom* room = MakeRoom(0, 1, 0, 0);
    room->mUnminedState = mRock;
    ASSERT_EQ(room->GetTileSet(), shown);
    TEntSceneryDescription* object = worldtest::AddSceneryDescription(20500, "Statue");
    object->mRequireOriginalTileSet.push_back(dug->GetOwnID());
    EXPECT_TRUE(object->CanBePlacedOnTile(0, 0));
    object->mRequireOriginalTileSet.clear();
    object->mRequireOriginalTileSet.push_back(shown->GetOwnID());
    EXPECT_FALSE(object->CanBePlacedOnTile(0, 0));
    mRock->SetPatternSet(nullptr);
    mFloor->SetPatternSet(nullptr);
}

TEST_F(RoomTest, TheRecordWritesTenTilesALineAndReadsBack) {
    MakeGrid(11, 1);
    TEntRoom* room = MakeRoom(0, 9, 0, 0);
    room->SetStaffCount(2);
    room->mUnminedState = mRock;
    std::string ten = SaveRecord(room);
    EXPECT_NE(ten.find("TileSet=\nAccessLevel=0\nGridTiles=0,0,1,0,2,0,3,0,4,0,5,0,6,0,7,0,8,0,9,0\n\nStaff=2,1\n"),
              std::string::npos)
        << ten;
    EXPECT_NE(ten.find("UnminedStateDescriptionID=502\n---\n"), std::string::npos) << ten;
    room->Destroy();

    TEntRoom* eleven = MakeRoom(0, 10, 0, 0);
    std::string text = SaveRecord(eleven);
    EXPECT_NE(text.find("9,0\nGridTiles=10,0\nStaff="), std::string::npos) << text;
    eleven->Destroy();

    TEntRoom* read = LoadRecord(ten + "");
    EXPECT_EQ(read->GetTiles().size(), 10u);
    EXPECT_EQ(Tile(9, 0)->mRoom, read);
    EXPECT_EQ(read->GetStaffCount(), 2);
    EXPECT_EQ(read->mUnminedState, mRock);
    EXPECT_EQ(SaveRecord(read), ten);
    EXPECT_EQ(read->GetDeletionTag(), nullptr);
    read->Destroy();

    // A pending demolition comes back with its tag, and no second event.
    std::string pending = ten;
    pending.insert(pending.find("UnminedState"), "RoomDeletionOrderID=7\nRoomDeletionCost=100\n");
    TEntRoom* deleting = LoadRecord(pending);
    deleting->PostLoad();
    ASSERT_NE(deleting->GetDeletionTag(), nullptr);
    EXPECT_TRUE(deleting->GetDeletionTag()->IsShown());
    EXPECT_EQ(deleting->GetDeletionCost(), 100);
    EXPECT_EQ(SaveRecord(deleting), pending);
}

TEST_F(RoomTest, AStaffLineWithOneNumberIsStaffed) {
    MakeGrid(2, 1);
    TEntRoom* read = LoadRecord("Position=0,0,0\nOrientation=1,0,0,0\n---\nStaff=3\nGridTiles=0,0,1,0,5,5\n---\n");
    EXPECT_EQ(read->GetStaffCount(), 3);
    EXPECT_TRUE(read->IsStaffed());
    EXPECT_EQ(read->GetTiles().size(), 2u);                        // the pair off the grid is skipped
    EXPECT_EQ(read->mUnminedState, FindSceneryDescription(20000)); // none here: a corridor falls back to 20000
}

} // namespace
