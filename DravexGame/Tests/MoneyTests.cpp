// Depots, strong rooms, gold stacks and briefcases; the money and depot
// actions; the orders that carry money and goods.
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/AI/Minion/Orders/TheftOrder.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GoldStack.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/ToolTips.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace minionstest;
using enttest::TTextSink;
using enttest::TTextSource;

// These IDs also stand as plain text in some tests, such as EntityDescriptionToBuy=20000 in the
// save test, so a new value here must be carried over there as well.
constexpr uint32_t kDepot = 60;
constexpr uint32_t kStrongRoom = 50;
constexpr uint32_t kLargeScenery = 20000;
constexpr uint32_t kObject = 20001;
// Worker and valet share the class Basic and the guard is Military, so it is by class that the
// orders tell them apart in these tests.
constexpr uint32_t kWorker = 100;
constexpr uint32_t kValet = 102;
constexpr uint32_t kGuard = 104;

// Each test starts with the same descriptions, a local player and an empty list of purchases. The
// list is static in TEntDepot and shared by all depots, so it doesn't go away with a test's
// entities.
class MoneyTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        // A record left by an earlier test would upset the size checks and could pay its money
        // into a depot of this test at the first sweep.
        TEntDepot::GetPurchases().clear();
        AddDescription(kDepot, "Depot");
        AddDescription(kStrongRoom, "StrongRoom");
        AddDescription(10006, "Briefcase", "ItemType=Briefcase\n");
        AddDescription(10007, "Item", "ItemType=ObjectCrate\n");
        AddDescription(10008, "Item", "ItemType=LargeSceneryCrate\n");
        // A price split over crates is rounded up: 1000 over 3 crates makes 334 each, so three
        // full payments come to 1002. The object below names no crate count and is paid in one go,
        // 300 for its single crate.
        AddDescription(kLargeScenery, "LargeScenery", "PurchaseCost=1000\nNumCratesRequired=3\n");
        AddDescription(kObject, "Object", "PurchaseCost=300\n");
        AddMinionDescription(kWorker, "Basic");
        AddMinionDescription(kValet, "Basic");
        AddMinionDescription(kGuard, "Military");
        mPlayer = MakeLocalPlayer();
    }
    // The list is cleared after the base class has torn down, so a record still there at that
    // point goes too.
    void TearDown() override {
        TMinionFixture::TearDown();
        TEntDepot::GetPurchases().clear();
    }
    // The depot is added to the game for mPlayer, so SetUp must have made the player first. The
    // cast isn't checked: kDepot has to stay described as a Depot.
    TEntDepot* MakeDepot(const TVector3& position = TVector3(0.0f, 0.0f, 0.0f)) {
        auto* depot = dynamic_cast<TEntDepot*>(Make(kDepot, position));
        depot->AddToGame(mPlayer);
        return depot;
    }
    // The money is booked under account 0. The earmark is the entity ID of the purchase it is
    // meant for, and 0 means it belongs to none. Paying in takes the briefcase from the character,
    // so callers that pay with it don't keep the pointer.
    TEntBriefcase* GiveBriefcase(TEntCharacter* character, int32_t money, uint32_t earmark) {
        auto* briefcase = dynamic_cast<TEntBriefcase*>(Make(10006));
        briefcase->AddToGame(mPlayer);
        briefcase->SetMoney(money, 0);
        briefcase->SetEarmarkedForEntityID(earmark);
        character->AddInventoryItem(briefcase, 0, TEntItem::CarriedInHand);
        return briefcase;
    }
    // The types are copied in queue order, with the current action first, so the result stays
    // usable after the queue is cleared or grows.
    static std::vector<int32_t> QueuedTypes(TEntCharacter* character) {
        std::vector<int32_t> types;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) types.push_back(action->GetType());
        return types;
    }
    // Loading a level makes the players anew, so a test that loads has to fetch this pointer again
    // before using it.
    TPlayer* mPlayer = nullptr;
};

// --- Depots ---

TEST_F(MoneyTest, SurplusMoneyGoesHomeInBriefcasesOfAtMost5000) {
    TEntDepot* depot = MakeDepot();
    // The count is the money divided by 5000 and rounded up: 5000 fits in one briefcase, 5001
    // needs a second, and 12000 needs three. Zero and negative amounts need none.
    const std::pair<int32_t, int32_t> trips[] = {{0, 0}, {-5, 0}, {1, 1}, {5000, 1}, {5001, 2}, {12000, 3}};
    for (auto [money, briefcases] : trips) {
        depot->SetCancelledMoney(money);
        EXPECT_EQ(depot->GetNumSurplusBriefcases(), briefcases) << money;
    }
    ASSERT_NE(depot->GetSurplusOrder(), nullptr);
    // This rests on the last row of the table, which leaves 12000 in the depot. Reordering the
    // rows changes the expected number.
    EXPECT_EQ(depot->GetSurplusOrder()->GetRequiredMinions(), 3) << "12000 asks for three minions";

    // Two trips empty the depot: the first takes the full 5000 and leaves 2000, the second takes
    // just those 2000.
    depot->SetCancelledMoney(7000);
    TEntMinion* worker = AddMinion(kWorker, mPlayer);
    depot->CollectSurplusMoney(worker);
    EXPECT_EQ(depot->GetCancelledMoney(), 2000);
    auto* briefcase = dynamic_cast<TEntBriefcase*>(worker->FindInventoryItem(ItemBriefcase));
    ASSERT_NE(briefcase, nullptr);
    EXPECT_EQ(briefcase->GetMoney(), 5000);
    EXPECT_EQ(briefcase->GetAccount(), 0);
    EXPECT_EQ(briefcase->GetCarrier(), worker);
    depot->CollectSurplusMoney(worker);
    EXPECT_EQ(depot->GetCancelledMoney(), 0);
}

// The tooltip of a depot lists what lies in it by kind, with a count for
// more than one; an item and an object give their short names.
TEST_F(MoneyTest, ADepotsTooltipListsWhatItHoldsByKind) {
    // The fixed lines of the tooltip are looked up by the IDs of these names, so the table must be
    // in place before the first tooltip is asked for.
    auto* strings = new TStringTable;
    strings->Insert(TResource::StrToID("DEPOT_CONTENTS"), TString("In the depot:"));
    strings->Insert(TResource::StrToID("DEPOT_IS_EMPTY"), TString("Nothing here"));
    SetStringTable(strings);
    GetWorldGrid().CreateGrid(8, 8);
    // The text has sections divided by "---": ObjName stands in the first and ItemType three
    // sections further on, so the empty ones between must stay.
    AddDescription(10020, "Item", "ObjName=Spanner\n---\n---\n---\nItemType=Weapon\n---\n");
    AddDescription(10021, "Item", "ObjName=Gizmo\n---\n---\n---\nItemType=Weapon\n---\n");
    TEntDepot* depot = MakeDepot(TVector3(4.0f, 4.0f, 0.0f));
    EXPECT_EQ(GetEntityToolTipText(depot), "Nothing here");
    // The gizmo comes between the spanners on purpose: three spanners must still add up to one
    // line, so the count goes by kind and not by neighbours in the list.
    for (uint32_t id : {10020u, 10020u, 10021u, 10020u}) {
        // Nothing but its place ties an item to the depot here: it is made at the inside point and
        // added to the game, with no call on the depot itself.
        TEntity* item = Make(id, depot->GetInsidePoint());
        item->AddToGame(mPlayer);
    }
    const std::string spanner = FindEntityDescription(10020)->GetShortName().GetData();
    const std::string gizmo = FindEntityDescription(10021)->GetShortName().GetData();
    // A single item gets its bare name with no "1 * " before it, and each line, the last included,
    // ends with a line break.
    EXPECT_EQ(GetEntityToolTipText(depot), "In the depot:\n3 * " + spanner + "\n" + gizmo + "\n");
    TEntity* loose = Make(10021, TVector3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(GetEntityToolTipText(loose), gizmo);
    EXPECT_EQ(GetEntityToolTipText(Make(kObject)), FindEntityDescription(kObject)->GetShortName().GetData());
    EXPECT_EQ(GetEntityToolTipText(nullptr), "");
    // The table is global, so it is unset before the next test. The entities go before the grid
    // they stand on.
    SetStringTable(nullptr);
    DestroyAllEntities();
    ReleaseWorldGrid();
}

// A suitability of -1 marks a minion as unfit for an order. All three money orders must give it
// for the Military class, whatever the distance or the load.
TEST_F(MoneyTest, AGuardNeverCarriesMoneyOrRefunds) {
    TEntDepot* depot = MakeDepot();
    TEntMinion* guard = AddMinion(kGuard, mPlayer);
    TEntMinion* worker = AddMinion(kWorker, mPlayer);
    TEntBriefcase* briefcase = GiveBriefcase(worker, 100, 0);
    // The briefcase is put down so that it lies free, as it would when someone has to be found to
    // carry it back.
    worker->DropInventoryItem(briefcase);
    auto* returning = new TReturnBriefcaseOrder(briefcase);
    auto* refund = new TRefundItemOrder(briefcase);
    EXPECT_EQ(depot->GetSurplusOrder()->GetSuitability(guard), -1.0f);
    EXPECT_EQ(returning->GetSuitability(guard), -1.0f);
    EXPECT_EQ(refund->GetSuitability(guard), -1.0f);
    // These two orders were made by hand in this test and are ended here by hand, while the
    // surplus order came from the depot.
    returning->Cancel();
    refund->Cancel();
}

// The payments for 777 add up in one record: 334, 668, then 1002. The third reaches the price of
// 1000, so the record is removed and the 2 left over go to the depot's cancelled money.
TEST_F(MoneyTest, ThreePaymentsOfACrateBuyALargeSceneryAndOverpaymentIsKept) {
    TEntDepot* depot = MakeDepot();
    EXPECT_EQ(TEntDepot::GetComponentCost(kLargeScenery), 334);
    EXPECT_EQ(TEntDepot::GetComponentCost(kObject), 300);
    TEntMinion* worker = AddMinion(kWorker, mPlayer);
    for (int payment = 1; payment <= 3; ++payment) {
        // The same earmark in each round is what makes the payments count towards one purchase; a
        // different one would be looked up as a purchase of its own.
        GiveBriefcase(worker, 334, 777);
        depot->AddMoneyToPurchase(kLargeScenery, worker);
        EXPECT_EQ(worker->FindInventoryItem(ItemBriefcase), nullptr) << "the briefcase is paid in";
        // Crates from earlier rounds lie dropped in the world and still count, so the number grows
        // with each payment.
        EXPECT_EQ(CountEarmarkedItems(ItemLargeSceneryCrate, 777), payment);
        TEntItem* crate = worker->FindInventoryItem(ItemLargeSceneryCrate);
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->GetItemData(), int32_t(kLargeScenery));
        // Dropping the crate empties the worker's hands, so the next round's search can find only
        // the crate that round has bought.
        worker->DropInventoryItem(crate);
    }
    EXPECT_EQ(TEntDepot::FindPurchase(777), nullptr) << "1002 reached the total";
    EXPECT_EQ(depot->GetCancelledMoney(), 2);

    // Here 500 is paid for an object of 300. The 200 too much join the 2 already waiting, which
    // gives 202.
    GiveBriefcase(worker, 500, 778);
    depot->AddMoneyToPurchase(kObject, worker);
    EXPECT_NE(worker->FindInventoryItem(ItemObjectCrate), nullptr);
    EXPECT_EQ(TEntDepot::FindPurchase(778), nullptr);
    EXPECT_EQ(depot->GetCancelledMoney(), 202) << "money paid above the total waits at the depot";
}

// The purchases are shared by all depots, so one writer is enough. If both depots wrote them, a
// load that adds to the one list would end up with each purchase twice.
TEST_F(MoneyTest, OnlyTheFirstDepotWritesThePurchasesAndTheyLoadIntoOneList) {
    TEntDepot* one = MakeDepot();
    TEntDepot* two = MakeDepot(TVector3(4.0f, 0.0f, 0.0f));
    // The fields stand in the order they are saved in: description to buy, earmarked entity, money
    // at the depot, total required, cost of one component.
    TEntDepot::GetPurchases().push_back({int32_t(kLargeScenery), 777, 334, 1000, 334});
    // Which depot counts as first is asked for and not taken from the order of making, so the test
    // holds either way.
    TEntDepot* first = TEntDepot::GetFirstDepot();
    TEntDepot* other = first == one ? two : one;
    TTextSink firstText, otherText;
    first->Save(firstText.Filter());
    other->Save(otherText.Filter());
    std::string saved = firstText.Text();
    EXPECT_NE(saved.find("CancelledMoney=0\nNumOngoingPurchases=1\nEntityDescriptionToBuy=20000\n"
                         "EarmarkedForEntityID=777\nMoneyAtDepot=334\nTotalMoneyRequired=1000\nComponentCost=334\n\n"
                         "DepotSurplusOrderID="),
              std::string::npos)
        << saved;
    // The record must close with its end mark, as a reader of the next record relies on it; the
    // six characters are five dashes and the line break.
    EXPECT_EQ(saved.substr(saved.size() - 6), "-----\n");
    EXPECT_EQ(otherText.Text().find("NumOngoingPurchases"), std::string::npos);

    // A record without ComponentCost prices one crate; a count beyond the
    // file is refused.
    TEntDepot::GetPurchases().clear();
    // The text gives no ComponentCost, so the 334 checked below can only come from the
    // description: 1000 over 3 crates, rounded up.
    TTextSource source("CancelledMoney=5\nNumOngoingPurchases=1\nEntityDescriptionToBuy=20000\n"
                       "EarmarkedForEntityID=9\nMoneyAtDepot=10\nTotalMoneyRequired=1000\n\n-----\n");
    auto* loaded = dynamic_cast<TEntDepot*>(Make(kDepot));
    loaded->Load(source.Filter());
    EXPECT_EQ(loaded->GetCancelledMoney(), 5);
    ASSERT_EQ(TEntDepot::GetPurchases().size(), 1u);
    EXPECT_EQ(TEntDepot::GetPurchases().front().mComponentCost, 334);
    TTextSource huge("NumOngoingPurchases=2000000000\n-----\n");
    Make(kDepot)->Load(huge.Filter());
    // The one record is still that of the load before: a refused count neither adds records nor
    // empties the list.
    EXPECT_EQ(TEntDepot::GetPurchases().size(), 1u);
}

// Whether a purchase is gone is decided by its earmarked entity. The site still exists, so its
// record and its 100 stay; no entity has the ID 99999, so that record goes and its 150 become
// cancelled money.
TEST_F(MoneyTest, TheSweepMovesTheMoneyOfAGonePurchaseToTheFirstDepot) {
    TEntDepot* depot = MakeDepot();
    TEntity* site = Make(kObject);
    TEntDepot::GetPurchases().push_back({int32_t(kObject), int32_t(site->GetEntityID()), 100, 300, 300});
    TEntDepot::GetPurchases().push_back({int32_t(kObject), 99999, 150, 300, 300});
    // A depot's first Process sweeps at once, with no wait of two seconds before it.
    depot->Process();
    EXPECT_EQ(TEntDepot::GetPurchases().size(), 1u);
    EXPECT_EQ(depot->GetCancelledMoney(), 150);
}

// The first depot sweeps the gone purchases every two seconds. A save keeps
// the moment of the next sweep: the game loaded in a new run, its clock from
// 0, sweeps as many frames after the load as the saved game does.
TEST_F(MoneyTest, ALoadedGameSweepsThePurchasesWhenTheSavedOneWould) {
    // The same scene is played twice, once straight through and once with a save and load in the
    // middle. The number of frames until the sweep is kept for each and compared at the end.
    std::vector<int> sweptAfter;
    for (bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "saved and loaded" : "as it runs");
        enttest::TGameTimeStepper clock;
        levelsave::TLevelFiles files;
        ASSERT_EQ(files.LoadFloor(8, 8), 0) << files.Debug();
        mSessionLocal = mPlayer = GetGameSession()->GetLocalPlayer(); // the load made the players anew
        // The ID is kept and not the pointer, because the load replaces the entities; the depot is
        // looked up again by it afterwards.
        const uint32_t depotID = MakeDepot(TVector3(4.0f, 4.0f, 0.0f))->GetEntityID();
        // One frame moves the clock by a thirtieth of a second before the entities run, so 30
        // calls make a second.
        auto frame = [&clock] {
            clock.Step(1.0 / 30.0);
            ProcessEntities();
        };
        frame(); // the first sweep; the next is two seconds on
        // The record is added after the first sweep, which would otherwise have removed it at once
        // and left no wait to measure.
        TEntDepot::GetPurchases().push_back({int32_t(kObject), 99999, 150, 300, 300});
        // One second of the two passes here, so roughly 30 frames should remain until the next
        // sweep.
        for (int i = 0; i < 30; ++i) frame();
        if (reloaded) {
            ASSERT_EQ(worldtest::SaveLayout("Saves/Sweep"), 0) << files.Debug();
            // The clock is put back to 0 before the load, as in a new run. If the save kept the
            // plain clock time of the next sweep, the loaded game would wait longer by as much as
            // the old clock had already run.
            GetGameTimer().SetTime(TTime::Zero);
            GetGameTimer().ResetFrame();
            GetGameTimer().Update();
            ASSERT_EQ(worldtest::LoadLayout("Saves/Sweep"), 0) << files.Debug();
            mSessionLocal = mPlayer = GetGameSession()->GetLocalPlayer();
            ASSERT_EQ(TEntDepot::GetPurchases().size(), 1u);
        }
        int frames = 0;
        // The limit of 200 frames is well above the 60 of a full interval and ends the loop if no
        // sweep comes.
        while (!TEntDepot::GetPurchases().empty() && frames < 200) {
            frame();
            ++frames;
        }
        sweptAfter.push_back(frames);
        auto* depot = dynamic_cast<TEntDepot*>(FindEntity(depotID));
        ASSERT_NE(depot, nullptr);
        EXPECT_EQ(depot->GetCancelledMoney(), 150);
    }
    // This check keeps the comparison below meaningful: had both runs swept at once, the two
    // numbers would be equal as well.
    EXPECT_GT(sweptAfter[0], 25) << "a second of the two was left";
    EXPECT_EQ(sweptAfter[1], sweptAfter[0]);
}

// The first depot is destroyed while something still holds it (its own
// events, the alert history): the next depot becomes the first at once and
// its frames sweep the purchases of the gone depot's object.
TEST_F(MoneyTest, ADestroyedDepotStillHeldLeavesTheSweepToTheNext) {
    TEntDepot* one = MakeDepot();
    TEntDepot* two = MakeDepot(TVector3(4.0f, 0.0f, 0.0f));
    TEntDepot* first = TEntDepot::GetFirstDepot();
    TEntDepot* next = first == one ? two : one;
    TEntity* site = Make(kObject);
    TEntDepot::GetPurchases().push_back({int32_t(kObject), int32_t(site->GetEntityID()), 120, 300, 300});
    // The extra reference keeps the object alive after Destroy, as an event that names it would.
    // It is given back at the end of the test.
    first->AddRef();
    first->Destroy();
    // The site goes after the first depot, so the record becomes gone only when the next depot is
    // the one to sweep it.
    site->Destroy();
    // The destroyed depot still exists as an object, so being held must not be enough to remain
    // the first.
    EXPECT_EQ(TEntDepot::GetFirstDepot(), next);
    enttest::TGameTimeStepper clock;
    // 90 frames are three seconds, more than the two between sweeps, so one falls within them
    // wherever the interval stood.
    for (int frame = 0; frame < 90; ++frame) {
        clock.Step(1.0 / 30.0);
        ProcessEntities();
    }
    EXPECT_TRUE(TEntDepot::GetPurchases().empty());
    EXPECT_EQ(next->GetCancelledMoney(), 120) << "its money waits to be carried home";
    first->Release();
}

// A depot that goes (sold, or burnt down by a level's rule) leaves no
// money behind: another depot of its player waits with it, and without one
// the player's strong rooms take it in.
TEST_F(MoneyTest, ADestroyedDepotHandsItsCancelledMoneyToAnotherDepotElseToTheStrongRooms) {
    TEntStrongRoom* room = MakeStrongRoom(kStrongRoom, mPlayer, 4, 0);
    TEntDepot* one = MakeDepot();
    TEntDepot* two = MakeDepot(TVector3(4.0f, 0.0f, 0.0f));
    one->SetCancelledMoney(2000);
    // The other depot comes before the strong room: two takes the whole 2000 and the room still
    // holds nothing.
    one->Destroy();
    EXPECT_EQ(two->GetCancelledMoney(), 2000) << "its surplus order carries it home";
    EXPECT_EQ(room->GetMoney(), 0);
    // The amount is set and not added, so it replaces the 2000 taken over; that is why 2500 and
    // not 4500 reaches the room.
    two->SetCancelledMoney(2500);
    two->Destroy();
    EXPECT_EQ(two->GetCancelledMoney(), 0);
    EXPECT_EQ(room->GetMoney(), 2500);
    // The player's cash counts the money once it lies in a strong room.
    EXPECT_EQ(mPlayer->GetCash(), 2500);
}

// --- Strong rooms and gold ---

TEST_F(MoneyTest, DepositsMakeBarsAndChangeAndWithdrawalsBreakABar) {
    TEntStrongRoom* room = MakeStrongRoom(kStrongRoom, mPlayer, 4, 0);
    // A bar is worth 500: 1250 becomes 2 bars and 250 in small change, which add up again to the
    // cash.
    room->DepositMoney(0, 1250);
    ASSERT_NE(room->GetCurrentStack(), nullptr);
    EXPECT_EQ(room->GetCurrentStack()->GetNumGoldBars(), 2);
    EXPECT_EQ(room->GetSmallChange(), 250);
    EXPECT_EQ(room->GetGold(), 1000);
    EXPECT_EQ(mPlayer->GetCash(), 1250);
    // The 250 in change don't cover 300, so one bar is broken: 250 + 500 - 300 leaves 450 in
    // change and 1 bar, together 950.
    room->WithdrawMoney(0, 300);
    EXPECT_EQ(room->GetSmallChange(), 450);
    EXPECT_EQ(room->GetCurrentStack()->GetNumGoldBars(), 1);
    EXPECT_EQ(mPlayer->GetCash(), 950);
    EXPECT_EQ(mPlayer->GetEmpireStats()->GetAccount(0), 950);
    // More than the room holds: only what is there moves and is booked.
    room->WithdrawMoney(0, 5000);
    // Of the 5000 asked for only 950 were there. The account must end at 0; booking the full
    // request would have put it at -4050.
    EXPECT_EQ(room->GetMoney(), 0);
    EXPECT_EQ(mPlayer->GetEmpireStats()->GetAccount(0), 0);
}

// This room has no place for gold, so it takes small change alone. Change stops at 499, since 500
// would be a bar.
TEST_F(MoneyTest, ADepositBeyondCapacityWaitsInsteadOfVanishing) {
    TEntStrongRoom* room = MakeStrongRoom(kStrongRoom, mPlayer, 0, 0);
    EXPECT_EQ(room->GetFreeCapacity(), 499);
    room->DepositMoney(2, 1000);
    EXPECT_EQ(room->GetSmallChange(), 499);
    // Of the 1000, 499 fill the small change and the other 501 wait to become gold. The player's
    // cash counts both parts, so the deposit doesn't seem to shrink.
    EXPECT_EQ(room->GetMoneyPendingAsGold(), 501);
    EXPECT_EQ(mPlayer->GetCash(), 1000);
}

// A strong room that goes hands its money to the player's other strong
// rooms; only when none is left is it gone, as the detonation question warns,
// and then the player's cash no longer counts it.
TEST_F(MoneyTest, AGoneStrongRoomsMoneyMovesToAnotherAndIsDroppedOnlyWithoutOne) {
    TEntStrongRoom* first = MakeStrongRoom(kStrongRoom, mPlayer, 4, 0);
    TEntStrongRoom* second = MakeStrongRoom(kStrongRoom, mPlayer, 4, 0);
    first->DepositMoney(0, 1250);
    first->Destroy();
    // The cash must still read 1250 after the move: the money is neither lost with the first room
    // nor counted in both.
    EXPECT_EQ(second->GetMoney(), 1250);
    EXPECT_EQ(mPlayer->GetCash(), 1250);
    second->Destroy();
    EXPECT_EQ(mPlayer->GetCash(), 0);
}

// Money pending as gold is written only when there is some, so a reader must take a missing line
// as 0.
TEST_F(MoneyTest, SmallChangeSavesWhenSetAndLoadsCappedAt499) {
    TEntStrongRoom* room = MakeStrongRoom(kStrongRoom, mPlayer, 1, 120);
    TTextSink sink;
    room->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("SmallChange=120\n-----\n"), std::string::npos) << sink.Text();
    EXPECT_EQ(sink.Text().find("MoneyPendingAsGold"), std::string::npos);
    // The 600 are cut to 499 on loading. The 101 above the limit aren't moved to the pending
    // money, which stays at the 7 it was given.
    TTextSource source("SmallChange=600\nMoneyPendingAsGold=7\n-----\n");
    auto* loaded = dynamic_cast<TEntStrongRoom*>(Make(kStrongRoom));
    loaded->Load(source.Filter());
    EXPECT_EQ(loaded->GetSmallChange(), 499);
    EXPECT_EQ(loaded->GetMoneyPendingAsGold(), 7);
}

// A pile shows its number of bars digit by digit: 123 takes 1 hundred, 2 tens and 3 single bars.
// At 800 one full pile stands in for all of them, so 799 is the highest count made of parts.
TEST_F(MoneyTest, GoldPilesShowHundredsTensAndBars) {
    struct {
        int32_t bars;
        bool full;
        int hundreds, tens, ones;
    } const cases[] = {{0, false, 0, 0, 0}, {800, true, 0, 0, 0}, {799, false, 7, 9, 9}, {123, false, 1, 2, 3}};
    for (const auto& c : cases) {
        // Make gives null while the description is unknown, so it is added on demand and then
        // serves the later rows too.
        auto* stack = dynamic_cast<TEntGoldStack*>(Make(TEntStrongRoom::kGoldStackDescription));
        if (!stack) {
            AddDescription(TEntStrongRoom::kGoldStackDescription, "GoldStack");
            stack = dynamic_cast<TEntGoldStack*>(Make(TEntStrongRoom::kGoldStackDescription));
        }
        ASSERT_NE(stack, nullptr);
        TTextSource source("NumGoldBars=" + std::to_string(c.bars) + "\n-----\n");
        stack->Load(source.Filter());
        EXPECT_EQ(stack->GetDisplayedBars(), c.bars) << "a loaded pile shows at once";
        EXPECT_EQ(stack->GetFullPile().mShown, c.full) << c.bars;
        // The total catches pieces shown too many, which the three checks below can't see: 799
        // must show 7 + 9 + 9 = 25 pieces, and 800 just one.
        EXPECT_EQ(stack->CountShown(), int(c.full) + c.hundreds + c.tens + c.ones) << c.bars;
        // The last piece needed of each size must be shown. The test for more than zero comes
        // first so that a count of 0 never asks for the piece at index -1.
        EXPECT_EQ(c.hundreds > 0 && stack->GetHundred(c.hundreds - 1).mShown, c.hundreds > 0);
        EXPECT_EQ(c.tens > 0 && stack->GetTen(c.tens - 1).mShown, c.tens > 0);
        EXPECT_EQ(c.ones > 0 && stack->GetBar(c.ones - 1).mShown, c.ones > 0);
    }
}

// The pile's clumps stand in the level's scene while shown, owned by the
// stack, and leave it when hidden or when the stack goes.
TEST_F(MoneyTest, AGoldPileShowsAsClumpsInTheSceneUntilTheStackGoes) {
    if (!FindEntityDescription(TEntStrongRoom::kGoldStackDescription))
        AddDescription(TEntStrongRoom::kGoldStackDescription, "GoldStack");
    auto* stack = dynamic_cast<TEntGoldStack*>(Make(TEntStrongRoom::kGoldStackDescription, TVector3(4, 6, 0)));
    ASSERT_NE(stack, nullptr);
    TTextSource source("NumGoldBars=123\n-----\n");
    stack->Load(source.Filter());
    // All pieces are counted, shown or not. Each must have a clump that points back to the stack,
    // so a hidden piece is one taken out of the scene and not one without a clump.
    auto inScene = [&] {
        std::vector<const TGoldPilePiece*> pieces{&stack->GetFullPile()};
        for (int i = 0; i < TEntGoldStack::kHundreds; ++i) pieces.push_back(&stack->GetHundred(i));
        for (int i = 0; i < TEntGoldStack::kTens; ++i) pieces.push_back(&stack->GetTen(i));
        for (int i = 0; i < TEntGoldStack::kBars; ++i) pieces.push_back(&stack->GetBar(i));
        int shown = 0;
        for (const TGoldPilePiece* piece : pieces) {
            EXPECT_NE(piece->mClump, nullptr);
            // The expectation above records a failure but doesn't stop the test, so a missing
            // clump has to be skipped before it is used.
            if (!piece->mClump) continue;
            EXPECT_EQ(piece->mClump->GetUserPointer(), stack);
            shown += GetWorldGrid().IsInScene(piece->mClump);
        }
        return shown;
    };
    stack->AddToGame(mPlayer);
    // 123 bars make 1 + 2 + 3 = 6 pieces in the scene.
    EXPECT_EQ(inScene(), 6);
    const TGoldPilePiece& top = stack->GetHundred(0);
    // Elements 12 and 13 of the matrix hold the position. The stack stands at (4, 6), so its first
    // hundred lies 0.333 and 0.2725 away from the stack's own point.
    EXPECT_FLOAT_EQ(top.mClump->GetWorldTrans().m[12], 4.333f);
    EXPECT_FLOAT_EQ(top.mClump->GetWorldTrans().m[13], 6.2725f);
    // The new number is only a goal; the displayed bars follow it over time in Process. Half a
    // second in steps of 0.05 is enough for the three bars that go.
    stack->SetNumGoldBars(120);
    enttest::TGameTimeStepper stepper;
    for (int i = 0; i < 10; ++i) {
        stepper.Step(0.05);
        stack->Process();
    }
    EXPECT_EQ(stack->GetDisplayedBars(), 120);
    EXPECT_EQ(inScene(), 3) << "the single bars left the scene";
    stack->Destroy();
    EXPECT_EQ(stack->GetFullPile().mClump, nullptr);
    EXPECT_EQ(stack->GetBar(0).mClump, nullptr);
}

TEST_F(MoneyTest, TheWindsockStandsAtItsDummyAndSwingsDownwind) {
    std::map<std::string, std::string> models = {
        {"depot.gr2", "Radius=2\nMesh=m\nDummy=Pos_Dummy_WindSock,1,2,3,0,0,1\n"}};
    // Models come from this map instead of from files. The function holds the map by reference, so
    // it must be unset before the map goes out of scope at the end of the test.
    TElementClump::SetModelSource([&models](const char* name, std::string& text) {
        auto found = models.find(name);
        if (found == models.end()) return false;
        text = found->second;
        return true;
    });
    AddDescription(61, "DepotWithWindsock", "Filename=depot.gr2\n");
    // The effects, then the weather, are set up before the depot is made, and the wind is set
    // before its first frame.
    CreateSpecialEffectsGlobals(nullptr);
    InitEffectInterface();
    CreateWeatherController();
    ASSERT_NE(GetWeatherController(), nullptr);
    // The wind has length 5, so its direction is (0.6, 0.8), the figures used in the check of the
    // lean below.
    GetWeatherController()->m_vWind = TVector3(3.0f, 4.0f, 0.0f);
    auto* depot = dynamic_cast<TEntDepotWithWindsock*>(Make(61, TVector3(10, 10, 0)));
    ASSERT_NE(depot, nullptr);
    depot->AddToGame(mPlayer);
    TEntityElementClump* sock = depot->GetSockClump();
    ASSERT_NE(sock, nullptr);
    ASSERT_EQ(sock->GetGeometry().size(), 1u);
    // The map has no model of this name, and yet the clump keeps a geometry with the name, so the
    // test can tell which model was asked for.
    EXPECT_EQ(sock->GetGeometry()[0].mName, "Jungle_DropOffDepot_WindSock_A.GR2");
    EXPECT_TRUE(GetWorldGrid().IsInScene(sock));
    // The pointer leads into the sock's own matrix, so the checks after the frames read the turned
    // sock without fetching it again.
    const float* m = sock->GetWorldTrans().m;
    // The dummy's offset (1, 2, 3) is added to the depot's place (10, 10, 0), which gives (11, 12,
    // 3).
    EXPECT_FLOAT_EQ(m[12], 11.0f);
    EXPECT_FLOAT_EQ(m[13], 12.0f);
    EXPECT_FLOAT_EQ(m[14], 3.0f);
    EXPECT_FLOAT_EQ(m[0], 1.0f) << "unrotated until the first frame";
    // Blown by (3, 4), the sock ends up hanging away from the wind: its
    // model's up axis follows its direction, toward (-3, -4, -20).
    enttest::TGameTimeStepper stepper;
    // Ten seconds in small steps give the sock time to swing out from its starting pose.
    for (int i = 0; i < 200; ++i) {
        stepper.Step(0.05);
        depot->Process();
    }
    const TVector3& d = depot->GetSockDirection();
    // It flutters, but hangs down and leans downwind.
    EXPECT_LT(d.z, -0.9f);
    float lean = std::sqrt(d.x * d.x + d.y * d.y);
    // The lean is the length of the level part of the direction. It must be above zero before the
    // division below, hence an assertion that ends the test.
    ASSERT_GT(lean, 0.05f);
    // This is the cosine of the angle between the level part and (-0.6, -0.8). Above 0.8 means
    // within about 37 degrees, which leaves room for the flutter.
    EXPECT_GT((-0.6f * d.x - 0.8f * d.y) / lean, 0.8f);
    EXPECT_NEAR(m[8], d.x, 1e-4f);
    EXPECT_NEAR(m[9], d.y, 1e-4f);
    EXPECT_NEAR(m[10], d.z, 1e-4f);
    // Swinging turns the sock but must not move it from its dummy.
    EXPECT_FLOAT_EQ(m[12], 11.0f);
    // Leaving the world takes the sock out of the scene but keeps the clump, so the same one can
    // come back with AddToWorld; only Destroy gives it up.
    depot->RemoveFromWorld();
    EXPECT_FALSE(GetWorldGrid().IsInScene(sock));
    depot->AddToWorld();
    EXPECT_TRUE(GetWorldGrid().IsInScene(sock));
    depot->Destroy();
    EXPECT_EQ(depot->GetSockClump(), nullptr);
    ShutdownEffectInterface();
    DestroySpecialEffectsGlobals();
    TElementClump::SetModelSource(nullptr);
}

// --- Briefcases ---

TEST_F(MoneyTest, ALyingBriefcaseOrdersItsReturnOnceItsPurchaseIsGone) {
    // Process asks for a return only when two things hold: the briefcase lies free and its
    // earmarked entity is gone. The test brings these about one at a time.
    TEntity* site = Make(kObject);
    TEntMinion* worker = AddMinion(kWorker, mPlayer);
    TEntBriefcase* briefcase = GiveBriefcase(worker, 100, site->GetEntityID());
    briefcase->Process();
    EXPECT_EQ(briefcase->GetReturnOrder(), nullptr) << "a carried briefcase orders nothing";
    worker->DropInventoryItem(briefcase);
    briefcase->Process();
    EXPECT_EQ(briefcase->GetReturnOrder(), nullptr) << "its purchase still exists";
    site->Destroy();
    briefcase->Process();
    ASSERT_NE(briefcase->GetReturnOrder(), nullptr);
    // With the order made, the earmark is cleared to 0, so the money no longer belongs to a
    // purchase.
    EXPECT_EQ(briefcase->GetEarmarkedForEntityID(), 0u);
    // The ID is taken before the briefcase goes, so the manager can be asked about the order
    // without touching a pointer to it.
    int32_t id = briefcase->GetReturnOrder()->GetOrderID();
    briefcase->Destroy();
    EXPECT_EQ(Manager().FindOrder(id), nullptr) << "the briefcase cancels its order";
}

// --- Actions ---

TEST_F(MoneyTest, AFarMinionPaysThroughTheDepotAndWithoutABriefcaseStopsAtOnce) {
    TEntDepot* depot = MakeDepot(TVector3(10.0f, 10.0f, 0.0f));
    TEntMinion* worker = AddMinion(kWorker, mPlayer);
    worker->QueueAction(new TCEntityActionAddMoneyToPurchase(kObject, depot), 0);
    // With no briefcase in hand the action ends in its first run and queues no walk into the
    // depot.
    worker->GetActionQueue().Process();
    EXPECT_TRUE(QueuedTypes(worker).empty()) << "no briefcase, nothing to pay";

    GiveBriefcase(worker, 300, 5);
    worker->QueueAction(new TCEntityActionAddMoneyToPurchase(kObject, depot), 0);
    TCEntityAction* head = worker->GetActionQueue().GetCurrent();
    ASSERT_NE(head, nullptr);
    // From afar the first Update pays nothing. It queues three actions behind itself: entering the
    // depot, a new payment, and leaving again. The queue thus holds 4 with the current one.
    ASSERT_TRUE(head->Update());
    std::vector<int32_t> types = QueuedTypes(worker);
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[1], int32_t(kActionDepot));
    EXPECT_EQ(types[2], int32_t(kActionAddMoneyToPurchase));
    EXPECT_EQ(types[3], int32_t(kActionDepot));
    auto list = worker->GetActionQueue().GetActions();
    auto it = std::next(list.begin());
    // Entering and leaving share the type kActionDepot, so only their debug strings tell them
    // apart.
    EXPECT_STREQ((*it)->GetDebugString().GetData(), "EnterDepot");
    EXPECT_STREQ(list.back()->GetDebugString().GetData(), "ExitDepot");

    // At the inside point the payment is made.
    worker->ClearActions(2);
    // Standing at the inside point, the minion needs no way in: a single run takes the 300 and
    // hands over the crate.
    worker->SetPosition(depot->GetInsidePoint());
    worker->QueueAction(new TCEntityActionAddMoneyToPurchase(kObject, depot), 0);
    worker->GetActionQueue().Process();
    EXPECT_EQ(worker->FindInventoryItem(ItemBriefcase), nullptr);
    EXPECT_NE(worker->FindInventoryItem(ItemObjectCrate), nullptr);
}

TEST_F(MoneyTest, AtTheShelfMoneyLeavesTheStrongRoomInAnEarmarkedBriefcase) {
    TEntStrongRoom* room = MakeStrongRoom(kStrongRoom, mPlayer, 2, 1000);
    TEntObject* shelf = room->ChoosePickupObject(nullptr);
    ASSERT_NE(shelf, nullptr);
    // The valet is made right at the shelf, so no walk is needed and QueueAction alone carries the
    // action out, without a call of Process.
    TEntMinion* valet = AddMinion(kValet, mPlayer, shelf->GetPosition());
    // A request above the player's cash, here 5000 of 1000, gives no briefcase at all and not one
    // with a smaller sum.
    valet->QueueAction(new TCEntityActionGetMoneyFromStrongRoom(room, 5000, 42), 0);
    EXPECT_EQ(valet->FindInventoryItem(ItemBriefcase), nullptr) << "more than the cash: nothing";
    valet->ClearActions(2);
    valet->QueueAction(new TCEntityActionGetMoneyFromStrongRoom(room, 300, 42), 0);
    auto* briefcase = dynamic_cast<TEntBriefcase*>(valet->FindInventoryItem(ItemBriefcase));
    ASSERT_NE(briefcase, nullptr);
    EXPECT_EQ(briefcase->GetMoney(), 300);
    // The earmark is handed on as given; no entity with the ID 42 has been made here.
    EXPECT_EQ(briefcase->GetEarmarkedForEntityID(), 42u);
    EXPECT_EQ(mPlayer->GetCash(), 700);

    // Handed back in, the money goes into the room.
    valet->ClearActions(2);
    valet->QueueAction(new TCEntityActionReturnMoneyToStrongRoom(room, briefcase), 0);
    EXPECT_EQ(mPlayer->GetCash(), 1000);
    EXPECT_EQ(valet->FindInventoryItem(ItemBriefcase), nullptr);
}

// A briefcase whose description gives it another item type is still the
// one in hand: it is paid in at the shelf, where a search for an item of the
// briefcase type found none and fetched the briefcase the owner held, again
// and again inside one frame.
TEST_F(MoneyTest, ABriefcaseOfAnotherItemTypeInHandIsPaidInAtTheShelf) {
    // This replaces the fixture's description of 10007, turning a plain item into a briefcase
    // whose item type is Crate.
    AddDescription(10007, "Briefcase", "ItemType=Crate\n");
    TEntStrongRoom* room = MakeStrongRoom(kStrongRoom, mPlayer, 2, 1000);
    TEntObject* shelf = room->ChoosePickupObject(nullptr);
    ASSERT_NE(shelf, nullptr);
    TEntMinion* valet = AddMinion(kValet, mPlayer, shelf->GetPosition());
    valet->QueueAction(new TCEntityActionGetMoneyFromStrongRoom(room, 300, 42), 0);
    ASSERT_EQ(mPlayer->GetCash(), 700);
    valet->ClearActions(2);
    auto* odd = dynamic_cast<TEntBriefcase*>(Make(10007));
    ASSERT_NE(odd, nullptr);
    odd->AddToGame(mPlayer);
    odd->SetMoney(300, 0);
    // The ordinary briefcase is put down first, so a search by type finds nothing and only the one
    // given to the action can be paid in.
    valet->DropInventoryItem(valet->FindInventoryItem(ItemBriefcase));
    valet->AddInventoryItem(odd, 0, TEntItem::CarriedInHand);
    ASSERT_EQ(valet->FindInventoryItem(ItemBriefcase), nullptr);
    valet->QueueAction(new TCEntityActionReturnMoneyToStrongRoom(room, odd), 0);
    // The 700 in the room and the 300 of the odd briefcase make 1000. The 300 in the briefcase on
    // the floor aren't part of it.
    EXPECT_EQ(mPlayer->GetCash(), 1000);
    EXPECT_EQ(odd->GetCarrier(), nullptr);
}

// A minion saved on its way inside a depot that is gone when the save is
// read: the depot reference is empty, and the step back into the game
// needs none.
TEST_F(MoneyTest, AMinionInsideADepotThatIsGoneAfterALoadComesBackIntoTheGame) {
    TEntMinion* worker = AddMinion(kWorker, mPlayer);
    // The minion has to be out of the game already, as one inside a depot would be, or the check
    // at the end would prove nothing.
    worker->MarkRemovedFromGame();
    TCEntityAction* inside = CreateEntityAction(kActionDepot);
    enttest::TTextSource record("EntityActionState=2\nDepotEntity=99999\nDepotState=2\n");
    ASSERT_TRUE(bool(inside->Load(record.Filter())));
    // Loading reads only the ID; the entity is looked up in this second step, which must come
    // before the action is queued. For 99999 it finds none.
    inside->ResolveReferences();
    worker->QueueAction(inside, 2);
    worker->GetActionQueue().Process();
    EXPECT_TRUE(worker->IsInGame());
    EXPECT_FALSE(worker->HasActions());
}

// A briefcase shelf burning down leaves the room's shelves at once: the room
// hands out the one that stands, not the one that went.
TEST_F(MoneyTest, ABriefcaseShelfThatBurnsDownIsNoLongerChosen) {
    // One point of health lets a shelf burn down within the few frames below. The description must
    // be in place before the room is made.
    AddDescription(TEntStrongRoom::kPickupDescription, "Object", "Health=1\n");
    TEntStrongRoom* room = MakeStrongRoom(kStrongRoom, mPlayer, 4, 1000);
    TEntObject* first = room->ChoosePickupObject(nullptr);
    ASSERT_NE(first, nullptr);
    // A second shelf on a tile of the room, counted where it stands.
    TGridTile* spare = room->GetFreeTiles().back();
    auto* second = dynamic_cast<TEntObject*>(Make(TEntStrongRoom::kPickupDescription, spare->mCentre));
    second->AddToGame(mPlayer);
    // The room learns of the second shelf through this count, so without it there would be one
    // shelf only and nothing to choose between.
    room->UpdateContents();
    ASSERT_EQ(room->GetPickupObjects().size(), 2u);

    // The ID is kept because the shelf may be gone altogether after the fire; the check below
    // accepts both a missing entity and one that is marked destroyed.
    const uint32_t secondID = second->GetEntityID();
    second->SetOnFire(true);
    enttest::TGameTimeStepper time;
    for (int frame = 0; frame < 3; ++frame) {
        time.Step(0.5);
        ProcessEntities();
    }
    ASSERT_EQ(FindEntity(secondID) && !FindEntity(secondID)->IsDestroyed(), false);
    // The events that name the shelf let it go.
    GetATNManager()->ClearEvents();
    // UpdateContents isn't called again here, so the shelf must have left the room's list by
    // itself as it burnt down.
    EXPECT_EQ(room->GetPickupObjects(), std::vector<TEntObject*>{first});
    EXPECT_EQ(room->ChoosePickupObject(nullptr), first);
}

// --- Orders ---

TEST_F(MoneyTest, TheftOpensFourPassesEvery29SecondsAndSavesItsTimeAsAnOffset) {
    auto* theft = new TTheftOrder;
    EXPECT_EQ(theft->GetPriority(), kPriorityNone) << "not yet 29 seconds";
    enttest::TGameTimeStepper stepper;
    stepper.Step(30.0);
    // Asking for the priority is what uses up a pass, so a further call changes the result: after
    // four answers of 3000 the order is closed until the next interval.
    for (int pass = 0; pass < 4; ++pass) EXPECT_EQ(theft->GetPriority(), 3000) << pass;
    EXPECT_EQ(theft->GetPriority(), kPriorityNone);
    stepper.Step(1.5);
    TTextSink sink;
    theft->Save(sink.Filter());
    // The check was made at the 30 second step and 1.5 seconds have passed, so the offset is -1500
    // milliseconds. All four passes are used up, hence 0.
    EXPECT_NE(sink.Text().find("TimeLastChecked=-1500\nNumFramesToCheck=0\n"), std::string::npos) << sink.Text();
    theft->Cancel();
}

// A check a frame of 33333 microseconds back keeps its age to the
// microsecond over a load as a later run (its timer from 0) reads it; the
// whole milliseconds alone (an older record) put it 333 microseconds later.
TEST_F(MoneyTest, ATheftsLastCheckKeepsItsAgeToTheMicrosecondOverALoad) {
    auto* theft = new TTheftOrder;
    enttest::TGameTimeStepper stepper;
    stepper.Step(30.0);
    // One of the four passes is used here, which is why the record below holds 3.
    EXPECT_EQ(theft->GetPriority(), 3000);
    stepper.Step(0.033333);
    TTextSink sink;
    theft->Save(sink.Filter());
    const std::string saved = sink.Text();
    ASSERT_NE(saved.find("TimeLastChecked=-33\nNumFramesToCheck=3\nLastChecked=0.033333\n"), std::string::npos)
        << saved;
    theft->Cancel();
    // The text is cut at the line with the exact age. The search includes the 0 because
    // TimeLastChecked=-33 also contains "LastChecked=", though followed by a minus sign.
    const std::string older = saved.substr(0, saved.find("LastChecked=0"));
    const struct {
        const std::string& mText;
        int64_t mAge;
    } cases[] = {{saved, 33333}, {older, 33000}};
    for (const auto& c : cases) {
        GetGameTimer().SetTime(TTime::Zero);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        auto* loaded = new TTheftOrder;
        TTextSource source(c.mText);
        loaded->Load(source.Filter());
        // The age is checked only after PostLoad, and it is measured against the timer that was
        // just put back to 0.
        loaded->PostLoad();
        // Both are in microseconds: the exact line brings back 33333, the whole milliseconds alone
        // only 33000.
        EXPECT_EQ((GetGameTimer().GetFrameTime() - loaded->GetTimeLastChecked()).GetValue(), c.mAge) << c.mText;
        TTextSink again;
        loaded->Save(again.Filter());
        // Saving again gives the same text in both cases. The line with the exact age is therefore
        // left out when whole milliseconds say it all, as they do for 33000.
        EXPECT_EQ(again.Text(), c.mText);
        loaded->Cancel();
    }
}

TEST_F(MoneyTest, AMoveItemOrderLoadedWithoutADestinationGoesToAStrongRoom) {
    auto* move = new TMoveItemOrder;
    TTextSource source("Item=12\nTriedAlready=false\n");
    move->Load(source.Filter());
    // The value 1 is filled in only because the record has no DestRoomType; the second record
    // below shows that a given 3 is kept.
    EXPECT_EQ(move->GetDestRoomType(), 1);
    move->Cancel();
    auto* keep = new TMoveItemOrder;
    TTextSource kept("Item=12\nTriedAlready=true\nDestRoomType=3\n");
    keep->Load(kept.Filter());
    EXPECT_EQ(keep->GetDestRoomType(), 3);
    EXPECT_TRUE(keep->HasTriedAlready());
    keep->Cancel();
}

TEST_F(MoneyTest, SurplusOrderSendsACarrierHomeAndFetchesOtherwise) {
    TEntDepot* depot = MakeDepot();
    MakeStrongRoom(kStrongRoom, mPlayer, 2, 0);
    depot->SetCancelledMoney(6000);
    TDepotSurplusOrder* order = depot->GetSurplusOrder();
    TEntMinion* worker = AddMinion(kWorker, mPlayer);
    // Process returns false here and again below although it has queued work each time, so the
    // result doesn't mean that the order failed.
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(QueuedTypes(worker).front(), int32_t(kActionGetUnusedMoneyFromDepot));
    worker->ClearActions(2);
    // Money in hand with no earmark changes what the order does: it sends the worker to the strong
    // room and not to the depot for more, even with 6000 still waiting.
    GiveBriefcase(worker, 5000, 0);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(QueuedTypes(worker).back(), int32_t(kActionReturnMoneyToStrongRoom));
}

// A depot that made its own spawn point takes it along when it goes: the
// spawn point is gone for whoever holds it by its ID, and it is offered to
// no arrival or escape.
TEST_F(MoneyTest, ADestroyedDepotTakesItsSpawnPointAndLeavesNoLinkToItself) {
    OpenGrid();
    AddDescription(61, "Spawn", "---\n---\nSpawnType=0\nAcceptsEscapees=true\n");
    // IsSpawnOfType names the description above, so the spawn must be described before a depot of
    // this kind is made.
    AddDescription(62, "Depot", "IsSpawnOfType=61\n");
    TEntDepot* depot = MakeDepot(TVector3(6.0f, 6.0f, 0.0f));
    auto* spawn = dynamic_cast<TEntSpawn*>(depot->GetSpawnPoint());
    ASSERT_EQ(spawn, nullptr) << "a plain depot makes none";
    depot = dynamic_cast<TEntDepot*>(Make(62, TVector3(8.0f, 6.0f, 0.0f)));
    depot->AddToGame(mPlayer);
    spawn = dynamic_cast<TEntSpawn*>(depot->GetSpawnPoint());
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->GetLinkedDepotEntity(), depot);
    // The spawn is held by its ID and not by a counted pointer, so it can be asked for after the
    // depot has gone and then gives null.
    TEntityByID<TEntSpawn> held(spawn);
    depot->Destroy();
    EXPECT_EQ(held.Get(), nullptr);
    // The spawn's description accepts escapees, so it would be a candidate if it were still
    // listed; both searches must come back empty.
    EXPECT_EQ(FindSpawnPointAccepting(nullptr, 1), nullptr);
    EXPECT_EQ(FindRandomSpawnPoint(nullptr, 1, -1, false, false), nullptr);
}

} // namespace
