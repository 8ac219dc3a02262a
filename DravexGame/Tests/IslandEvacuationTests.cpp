// The island transfer's evacuation: starting it orders every transferable
// object of the base (and every crate one is packed in) to the depot of the
// spawn point the evacuees leave by; move orders nobody works on take
// minions from the evacuation every five seconds; clearing the level lets
// the orders go.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "Platform/Win32/windows.h"

#include "MinionTestSupport.h"

#include <set>

using namespace minionstest;

namespace {

// Drives the island transfer on a small open map with one spawn point linked to one depot. The
// tests that call Begin first place loot, then look at the evacuation order and the move orders
// both through the transfer and through the minion manager. Time passes only through calls to
// Process, whose argument is in seconds. Two tests also pass the transfer's block through Load,
// where a line's order ID is matched to an order that already exists. The transfer comes from a
// global accessor, so each test's state is reset in TearDown.
constexpr uint32_t kGuard = 104;
constexpr uint32_t kLoot = 81000;
constexpr uint32_t kPlain = 81001;
constexpr uint32_t kPackedCrate = 81002;
constexpr uint32_t kSpawn = 81003;
constexpr uint32_t kVehicle = 81004;
constexpr uint32_t kDepot = 81005;

class IslandEvacuationTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        AddMinionDescription(kGuard, "Military");
        mPlayer = MakeLocalPlayer();
        OpenGrid();
        // Of the two plain object kinds only this one carries the loot flag, which is what lets
        // the first test see that Begin passes the other by.
        AddDescription(kLoot, "Object", "IsTransferLoot\n");
        AddDescription(kPlain, "Object");
        AddDescription(kPackedCrate, "Item", "---\n---\nItemType=PackedCrate\n");
        AddDescription(kVehicle, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
        AddDescription(kSpawn, "Spawn",
                       "---\n---\nVehicleDescriptionID=" + std::to_string(kVehicle) + "\nAcceptsEscapees=true\n");
        AddDescription(kDepot, "Object");
        mSpawn = dynamic_cast<TEntSpawn*>(Make(kSpawn, TVector3(2.0f, 2.0f, 0.0f)));
        mSpawn->AddToGame(GetGameSession()->GetNeutralPlayer());
        mDepot = Make(kDepot, TVector3(4.0f, 2.0f, 0.0f));
        // Begin finds the depot through this link: the first test expects the transfer's depot to
        // be this very entity.
        mSpawn->SetLinkedDepot(mDepot);
    }
    // The transfer is reset while the base fixture still stands, the reverse of the order in
    // SetUp.
    void TearDown() override {
        ResetIslandTransfer();
        TMinionFixture::TearDown();
    }

    // Puts the object in the game for the local player, so it counts as part of the base. It
    // relies on mPlayer from SetUp and returns the general type, which callers cast down where
    // they need a status or an earmark.
    TEntity* Placed(uint32_t descriptionID, float x, float y) {
        TEntity* object = Make(descriptionID, TVector3(x, y, 0.0f));
        object->AddToGame(mPlayer);
        return object;
    }

    TPlayer* mPlayer = nullptr;
    TEntSpawn* mSpawn = nullptr;
    TEntity* mDepot = nullptr;
};

TEST_F(IslandEvacuationTest, BeginOrdersTheTransferableObjectsAndPackedCratesToTheSpawnPointsDepot) {
    TEntity* loot = Placed(kLoot, 8.0f, 8.0f);
    Placed(kPlain, 10.0f, 8.0f);
    // Transfer loot that is still a blueprint stays behind.
    auto* blueprint = dynamic_cast<TEntObject*>(Placed(kLoot, 12.0f, 8.0f));
    ASSERT_NE(blueprint, nullptr);
    blueprint->SetStatus(8);
    // Loot already packed for a move (waiting for its delivery) goes in its
    // crate.
    auto* packed = dynamic_cast<TEntObject*>(Placed(kLoot, 6.0f, 10.0f));
    ASSERT_NE(packed, nullptr);
    packed->SetStatus(7);
    auto* crate = dynamic_cast<TEntItem*>(Placed(kPackedCrate, 6.0f, 12.0f));
    ASSERT_NE(crate, nullptr);
    // The crate is tied to its loot by entity ID alone; the expected pair of packed loot and crate
    // below rests on this line.
    crate->SetEarmarkedForEntityID(packed->GetEntityID());

    TIslandTransfer& transfer = GetIslandTransfer();
    // Set beforehand so that the check after Begin shows Begin clearing it.
    transfer.SetAvailable(true);
    transfer.Begin();
    EXPECT_FALSE(transfer.IsAvailable());
    TEvacuateIslandOrder* evacuation = transfer.GetEvacuationOrder();
    ASSERT_NE(evacuation, nullptr);
    EXPECT_EQ(Manager().FindOrder(evacuation->GetOrderID()), evacuation);
    EXPECT_EQ(evacuation->GetSpawnPoint(), mSpawn);
    EXPECT_EQ(transfer.GetTransferDepot(), mDepot);

    // A set makes the comparison independent of the order in which the moves were created. It
    // would also hide a duplicate, so the size of the list itself is checked as well.
    std::set<std::pair<TEntity*, TEntity*>> moves;
    for (TMoveObjectToDepotOrder* order : transfer.GetMoveOrders())
        moves.insert({order->GetObject(), order->GetCrate()});
    // A null crate means the object is moved as it stands. The plain object and the blueprint must
    // have no pair here.
    const std::set<std::pair<TEntity*, TEntity*>> expected = {{loot, nullptr}, {packed, crate}};
    ASSERT_EQ(transfer.GetMoveOrders().size(), 2u);
    EXPECT_EQ(moves, expected);

    // The level file's block names the orders, which a load finds again.
    enttest::TTextSink sink;
    transfer.Save(sink.Filter());
    // The closing line break is part of the search, so that ID 12 is not found in a line that
    // names 123.
    EXPECT_NE(sink.Text().find("EvacuateOrderID=" + std::to_string(evacuation->GetOrderID()) + "\n"), std::string::npos)
        << sink.Text();
    EXPECT_NE(sink.Text().find("MoveObjectOrderID="), std::string::npos);
}

TEST_F(IslandEvacuationTest, UnworkedMoveOrdersTakeMinionsFromTheEvacuationEveryFiveSecondsAndTheClearLetsGo) {
    // Two crates of packed loot, each of which a minion could carry to the
    // depot across the open ground.
    for (float x : {8.0f, 10.0f}) {
        auto* packed = dynamic_cast<TEntObject*>(Placed(kLoot, x, 8.0f));
        ASSERT_NE(packed, nullptr);
        packed->SetStatus(7);
        auto* crate = dynamic_cast<TEntItem*>(Placed(kPackedCrate, x, 10.0f));
        ASSERT_NE(crate, nullptr);
        crate->SetEarmarkedForEntityID(packed->GetEntityID());
    }
    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.Begin();
    TEvacuateIslandOrder* evacuation = transfer.GetEvacuationOrder();
    ASSERT_NE(evacuation, nullptr);
    ASSERT_EQ(transfer.GetMoveOrders().size(), 2u);
    // Three minions against two move orders leave one behind, which tells a release of one per
    // order from one that empties the evacuation.
    for (int i = 0; i < 3; ++i) Manager().AssignMinion(AddMinion(kGuard, mPlayer), evacuation);

    transfer.Process(4.5f);
    EXPECT_EQ(evacuation->GetAssignedCount(), 3) << "the first five seconds wait";
    // 4.5 + 1.0 = 5.5 seconds, past the first five.
    transfer.Process(1.0f);
    EXPECT_EQ(evacuation->GetAssignedCount(), 1) << "one minion for each move order nobody works on";
    transfer.Process(1.0f);
    EXPECT_EQ(evacuation->GetAssignedCount(), 1) << "and five seconds until the next call";

    // The IDs are copied now because the order pointers must not be used once Reset has let the
    // orders go.
    const int32_t evacuationID = evacuation->GetOrderID();
    const int32_t moveID = transfer.GetMoveOrders().front()->GetOrderID();
    // The entities go first, so Reset has to drop orders whose loot, crates and minions no longer
    // exist.
    DestroyAllEntities();
    transfer.Reset();
    EXPECT_EQ(transfer.GetEvacuationOrder(), nullptr);
    EXPECT_TRUE(transfer.GetMoveOrders().empty());
    EXPECT_EQ(Manager().FindOrder(evacuationID), nullptr);
    EXPECT_EQ(Manager().FindOrder(moveID), nullptr);
}

// The level file's block keeps the time to the evacuation's next call: a
// transfer read from it lets minions go when the saved one would.
TEST_F(IslandEvacuationTest, ALoadedEvacuationLetsMinionsGoWhenTheSavedOneWould) {
    auto* packed = dynamic_cast<TEntObject*>(Placed(kLoot, 8.0f, 8.0f));
    ASSERT_NE(packed, nullptr);
    packed->SetStatus(7);
    auto* crate = dynamic_cast<TEntItem*>(Placed(kPackedCrate, 8.0f, 10.0f));
    ASSERT_NE(crate, nullptr);
    crate->SetEarmarkedForEntityID(packed->GetEntityID());
    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.Begin();
    TEvacuateIslandOrder* evacuation = transfer.GetEvacuationOrder();
    ASSERT_NE(evacuation, nullptr);
    for (int i = 0; i < 3; ++i) Manager().AssignMinion(AddMinion(kGuard, mPlayer), evacuation);
    // One call crosses the five seconds and frees one minion for the one move order, 3 to 2. The
    // extra 0.5 is dropped: the wait starts again at 5, so the next second leaves the 4 that is
    // saved below, not 3.5.
    transfer.Process(5.5f);
    ASSERT_EQ(evacuation->GetAssignedCount(), 2);
    transfer.Process(1.0f);

    enttest::TTextSink sink;
    transfer.Save(sink.Filter());
    EXPECT_NE(sink.Text().find("EvacuationTimeLeft=4\n"), std::string::npos) << sink.Text();
    // From here only this second transfer is given time, so a further drop in the count can come
    // from it alone.
    TIslandTransfer loaded;
    enttest::TTextSource source(sink.Text());
    loaded.Load(source.Filter());
    ASSERT_EQ(loaded.GetEvacuationOrder(), evacuation);
    // 4 - 3.9 leaves 0.1, so nothing happens yet; the next 0.2 crosses zero, frees a minion and
    // sets the wait back to a full 5.
    loaded.Process(3.9f);
    EXPECT_EQ(evacuation->GetAssignedCount(), 2);
    loaded.Process(0.2f);
    EXPECT_EQ(evacuation->GetAssignedCount(), 1);
    enttest::TTextSink again;
    loaded.Save(again.Filter());
    EXPECT_NE(again.Text().find("EvacuationTimeLeft=5\n"), std::string::npos) << again.Text();
}

// The level file's block names each order by its kind: an order of another
// kind, or one named twice, is reported with its line and not held.
TEST_F(IslandEvacuationTest, TheBlocksOrderLinesOfTheWrongKindOrNamedTwiceAreReportedAndLeft) {
    auto* evacuation = new TEvacuateIslandOrder;
    auto* move = new TMoveObjectToDepotOrder(Placed(kLoot, 8.0f, 8.0f), mDepot);
    const std::string evacuationID = std::to_string(evacuation->GetOrderID());
    const std::string moveID = std::to_string(move->GetOrderID());
    std::string errors;
    // The hook writes into a local string by reference, so it has to be removed before that string
    // goes out of scope.
    const int hook = Win32AddDebugOutputHook([&](const char* text) { errors += text; });
    enttest::TTextSource source("EvacuateOrderID=" + moveID + "\nMoveObjectOrderID=" + evacuationID +
                                "\nMoveObjectOrderID=" + moveID + "\nMoveObjectOrderID=" + moveID + "\n");
    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.Load(source.Filter());
    Win32RemoveDebugOutputHook(hook);
    EXPECT_EQ(transfer.GetEvacuationOrder(), nullptr);
    ASSERT_EQ(transfer.GetMoveOrders().size(), 1u);
    EXPECT_EQ(transfer.GetMoveOrders().front(), move);
    EXPECT_NE(errors.find("at line 1: order " + moveID + " is not an evacuation"), std::string::npos) << errors;
    EXPECT_NE(errors.find("at line 2: order " + evacuationID + " is not a move to a depot"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("at line 4: order " + moveID + " is listed twice"), std::string::npos) << errors;
    // The test created both orders itself, and the transfer did not take up the evacuation, so
    // resetting the transfer would not end it.
    evacuation->Cancel();
    move->Cancel();
}

} // namespace
