// Items that look after themselves: refunds of crates nobody needs, gold
// bars carried to and turned into money in strong rooms.
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/TagIcon.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"

namespace {

using namespace ordertest;

// Description IDs; they match the numbers that begin the description file names in SetUp.
constexpr uint32_t kCrate = 5201;
constexpr uint32_t kGold = 5202;

// Adds two item descriptions to the order test world: a crate without a storage place, and a gold
// bar that belongs in a strong room. The tests drive items by stepping the clock and calling
// Process, then look at the orders, the rooms and the player's cash.
class ItemStorageTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        worldtest::AddDescriptionText("ObjType=Item\nObjName=Crate\n---\n---\n---\nItemType=ObjectCrate\n---\n",
                                      "05201_Crate.desc");
        // Gold bars are not picked out by the player: once put down where
        // they belong they are looked after again.
        worldtest::AddDescriptionText("ObjType=Item\nObjName=Gold\n---\nNotSelectable\nItemType=GoldBar\n"
                                      "StoredInStrongroom=true\n---\n",
                                      "05202_Gold.desc");
    }
    // Puts a new item of the player's into the game at the centre of a tile. The cast is not
    // checked, so the ID must belong to an item description.
    TEntItem* Item(uint32_t description, int x, int y) {
        auto* item = dynamic_cast<TEntItem*>(
            CreateEntity(description, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        item->AddToGame(Player());
        return item;
    }
    // A second, roomy strong room along the top row.
    TEntStrongRoom* BigStrongRoom() {
        // Sets up the first strong room, with no money in it. Its return value is not needed here.
        StrongRoomHolding(0);
        std::vector<TGridTile*> tiles;
        for (int x = 6; x <= 9; ++x) {
            // Each tile leaves the room it is in before it goes to the new one, so that no tile
            // counts for two rooms.
            Tile(x, 11)->mRoom->RemoveTile(Tile(x, 11));
            tiles.push_back(Tile(x, 11));
        }
        auto* room = dynamic_cast<TEntStrongRoom*>(CreateRoomFromTiles(tiles, kStrongRoom, Player(), mFloor));
        room->UpdateContents();
        // The fixture's vault description names no room type: it is a
        // strong room (type 1) here.
        room->GetRoomDescription()->mRoomType = 1;
        return room;
    }
    // Has the player's cash brought up to date before reading it, so that money which has just
    // moved is included.
    int32_t Cash() {
        Player()->UpdateCash();
        return Player()->GetCash();
    }
    // Game time has to advance before an item's Process, so the tests step this clock ahead of
    // each call.
    enttest::TGameTimeStepper mClock;
};

TEST_F(ItemStorageTest, ACrateEarmarkedForNothingMakesOneRefundOrder) {
    TEntItem* crate = Item(kCrate, 5, 5);
    mClock.Step(0.1);
    crate->Process();
    ASSERT_NE(crate->GetRefundOrder(), nullptr);
    auto* refund = dynamic_cast<TRefundItemOrder*>(crate->GetRefundOrder());
    ASSERT_NE(refund, nullptr) << "a real order the manager runs";
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(refund->GetOrderID()), refund);
    EXPECT_EQ(refund->GetPriority(), 580) << "the depot is reachable";
    // Four more seconds and another Process must not lead to a second order while the first one
    // stands.
    mClock.Step(4.0);
    crate->Process();
    EXPECT_EQ(crate->GetRefundOrder(), refund) << "one order, kept";
    // The ID is saved first, because the order goes away with the crate and must not be read
    // through its pointer afterwards.
    int32_t id = refund->GetOrderID();
    crate->Destroy();
    EXPECT_EQ(GetMinionOrderManager()->FindOrder(id), nullptr) << "cancelled with the crate";
}

TEST_F(ItemStorageTest, ALoadedItemHoldsItsOwnSavedOrderAndNoOrderOfAnotherKind) {
    TEntItem* crate = Item(kCrate, 5, 5);
    mClock.Step(0.1);
    crate->Process();
    TMinionOrder* refund = crate->GetRefundOrder();
    ASSERT_NE(refund, nullptr);
    std::string record = enttest::SavedRecord(crate);
    std::string key = "RefundItemOrderID=" + std::to_string(refund->GetOrderID()) + "\n";
    ASSERT_NE(record.find(key), std::string::npos);
    // Makes a fresh crate on another tile and loads the given record text into it. It is not added
    // to the game.
    auto loaded = [&](const std::string& text) {
        auto* item =
            dynamic_cast<TEntItem*>(CreateEntity(kCrate, Tile(7, 5)->mCentre, kIdentityOrientation, NewEntityID()));
        enttest::TTextSource source(text);
        item->Load(source.Filter());
        return item;
    };
    TEntItem* copy = loaded(record);
    // The saved ID leads back to the order that already exists, so original and copy point at the
    // same object. Saving the copy then gives the same text.
    EXPECT_EQ(copy->GetRefundOrder(), refund);
    EXPECT_EQ(enttest::SavedRecord(copy), record);
    // A refund order is no store order.
    std::string misplaced = record;
    // 17 is the length of "RefundItemOrderID". Only the key is exchanged, so the number behind it
    // still names the refund order.
    misplaced.replace(misplaced.find(key), 17, "StoreInStrongroomOrderID");
    TEntItem* other = loaded(misplaced);
    // The ID does find an order, but one of the wrong kind, so it is not taken as a store order.
    // The text no longer has a refund key, so that one stays empty too.
    EXPECT_FALSE(other->HasStoreOrder());
    EXPECT_FALSE(other->HasRefundOrder());
}

TEST_F(ItemStorageTest, StoreInRoomReadsRoomTypesByName) {
    auto* d = dynamic_cast<TEntItemDescription*>(worldtest::AddDescriptionText(
        "ObjType=Item\nObjName=Loot\n---\n---\n---\nItemType=SwagBag\nStoreInRoom=StrongRoom\n"
        "StoreInRoom=NoSuchRoom\n---\n",
        "05203_Loot.desc"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->mStoredInRooms);
    // StrongRoom becomes type 1. The unknown name is not dropped but kept as 30, in the order in
    // which the lines were read.
    EXPECT_EQ(d->mStorageRoomTypes, (std::vector<int32_t>{1, 30}));
}

TEST_F(ItemStorageTest, AGoldBarInAFullStrongRoomPaysThePlayerAndInARoomyOneIsDeposited) {
    TEntStrongRoom* big = BigStrongRoom();
    // Holds 99 of 499, which leaves 400 free: too little for a bar worth 500.
    TEntStrongRoom* small = StrongRoomHolding(99);
    ASSERT_EQ(small->GetFreeCapacity(), 400);
    // The type comes from the room description that BigStrongRoom changed, so that helper has to
    // run before this check.
    ASSERT_EQ(small->GetRoomType(), 1);
    auto* gold = dynamic_cast<TEntItemDescription*>(FindEntityDescription(kGold));
    ASSERT_NE(gold, nullptr);
    ASSERT_EQ(gold->mItemType, int32_t(ItemGoldBar));
    ASSERT_EQ(gold->mStorageRoomTypes, (std::vector<int32_t>{1}));
    int32_t before = Cash();
    ASSERT_EQ(small->GetMoney(), 99);
    // Only the ID is kept, since Process removes the bar and a pointer to it would be left
    // dangling.
    uint32_t bar = Item(kGold, 11, 11)->GetEntityID();
    mClock.Step(0.1);
    FindEntity(bar)->Process();
    EXPECT_EQ(FindEntity(bar), nullptr) << "the bar is gone";
    EXPECT_GT(Cash(), before);
    // The room takes 400 of the bar's 500, and 99 + 400 = 499 fills it exactly.
    EXPECT_EQ(small->GetMoney(), 499) << "paid to the player, filling the room, never over its capacity";

    int32_t bigBefore = big->GetMoney();
    // Tile (7, 11) is one of the four that BigStrongRoom took, and that room has space for the
    // whole 500.
    uint32_t second = Item(kGold, 7, 11)->GetEntityID();
    mClock.Step(0.1);
    FindEntity(second)->Process();
    EXPECT_EQ(FindEntity(second), nullptr);
    EXPECT_EQ(big->GetMoney(), bigBefore + 500);
}

TEST_F(ItemStorageTest, AGoldBarLyingElsewhereGetsAMoveOrderToAStrongRoom) {
    BigStrongRoom();
    TEntItem* bar = Item(kGold, 5, 5);
    mClock.Step(0.1);
    bar->Process();
    ASSERT_TRUE(bar->HasStoreOrder());
    auto* move = dynamic_cast<TMoveItemOrder*>(bar->GetStoreOrder());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetDestRoomType(), 1);
    ASSERT_NE(move->GetDestTile(), nullptr);
    EXPECT_EQ(move->GetDestTile()->mRoom->GetRoomType(), 1);
    EXPECT_FALSE(bar->GetRecheckFlag());
    EXPECT_FALSE(bar->GetItemDescription()->mSelectable);

    // Once it lies there, the order is over and dropped; the bar is money.
    bar->SetPosition(move->GetDestTile()->mCentre);
    uint32_t id = bar->GetEntityID();
    mClock.Step(0.1);
    bar->Process();
    EXPECT_EQ(FindEntity(id), nullptr);
}

TEST_F(ItemStorageTest, AnItemsModelStandsAtItsDestinationTileWhileTheOrderHoldsIt) {
    // Replaces the source of model texts for the whole program. It answers for one file name with
    // a model of a single mesh and vertex, and refuses others. It is set back to null at the end.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "bar.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Bar\nFilename=bar.gr2\n---\n---\n---\nItemType=GoldBar\n---\n",
                                  "05203_Bar.desc");
    TEntItem* bar = Item(5203, 5, 5);
    TGridTile* tile = Tile(7, 5);
    // Created before the order makes its ghost, and destroyed only after the inner block has ended
    // the order.
    CreateEffectResources(nullptr);
    {
        // The constructor puts the ghost into the scene and marks the tile as a destination. The
        // block exists so that the order's end can be observed.
        TMoveItemOrder order(bar, tile);
        TEntityElementClump* ghost = order.GetGhost();
        ASSERT_NE(ghost, nullptr);
        EXPECT_TRUE(GetWorldGrid().IsInScene(ghost));
        ASSERT_EQ(ghost->GetNumMeshHeaders(), 1);
        EXPECT_EQ(ghost->GetMeshHeader(0)->GetRenderState(), GreenprintRenderState) << "shown in the greenprint look";
        // Elements 12 and 13 of the matrix hold the x and y of the position.
        EXPECT_FLOAT_EQ(ghost->GetWorldTrans().m[12], tile->mCentre.x);
        EXPECT_FLOAT_EQ(ghost->GetWorldTrans().m[13], tile->mCentre.y);
        EXPECT_NE(tile->mFlags & kTileFlagItemDestination, 0u);
    }
    EXPECT_EQ(tile->mFlags & kTileFlagItemDestination, 0u) << "the order let the tile go";
    DestroyEffectResources();
    TElementClump::SetModelSource(nullptr);
}

// An item waiting for its move shows the move tag over it; once a minion
// carries it, the tag goes.
TEST_F(ItemStorageTest, AnItemWaitingToBeMovedShowsTheMoveTagUntilItIsCarried) {
    TEntItem* crate = Item(kCrate, 5, 5);
    // The ID of an existing entity is used, so that the crate counts as needed and the only order
    // in this test is the move.
    crate->SetEarmarkedForEntityID(mDepot->GetEntityID()); // wanted: no refund
    mClock.Step(0.1);
    crate->Process();
    EXPECT_EQ(crate->GetMoveTag(), nullptr) << "no move asked for";
    crate->CreateMoveItemOrder(Tile(7, 5));
    mClock.Step(0.1);
    crate->Process();
    TTagIcon* tag = crate->GetMoveTag();
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->IsShown());
    EXPECT_EQ(tag->GetTexture(), TResource::StrToID("Indicator_Tag_MoveObject_01.tga"));
    // A reference of the test's own keeps the tag alive after the crate lets go of it, so that
    // IsShown can still be asked below. The Release at the end gives it back.
    tag->AddRef();
    mClock.Step(0.1);
    crate->Process();
    EXPECT_EQ(crate->GetMoveTag(), tag) << "one tag, kept";

    TEntMinion* carrier = Minion(5, 6);
    carrier->AddInventoryItem(crate, 0, TEntItem::CarriedInHand);
    mClock.Step(0.1);
    crate->Process();
    EXPECT_EQ(crate->GetMoveTag(), nullptr);
    // The tag must also be hidden: the test's reference keeps it alive, so being dropped by the
    // crate would not by itself take it off the screen.
    EXPECT_FALSE(tag->IsShown());
    tag->Release();
}

} // namespace
