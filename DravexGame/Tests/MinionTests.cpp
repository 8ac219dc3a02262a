// The minion: its type tables, desertion rolls, answers to attacks, its
// record, hats and training progress, the advancement tree, and the
// purchase base's trips.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MinionAdvancement.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "MinionTestSupport.h"

namespace {

using namespace minionstest;

// Checks minions against the live order manager, task manager and random generator that the
// fixture sets up, with descriptions each test registers for itself. A test adds descriptions
// first, since a minion is created from a description ID, then changes scales, alert status or
// orders and looks at what the minion does. Game time moves by explicit clock steps, so timed
// behaviour is driven by the test. Tests that place characters apart from each other create the
// world grid before them and release it at the end. Tests that assign an order take the minion off
// it again, by leaving, cancelling or disabling behaviour.
class MinionTest : public TMinionFixture {};

TEST_F(MinionTest, TypeAndClassTables) {
    struct Case {
        int32_t mIndex;
        const char* mName;
        uint32_t mDescription;
    };
    // Index and description ID do not run in the same order: index 5 has description 108 while
    // index 8 has 105. Each row is therefore looked up in both directions, by name and by ID.
    for (const Case& c : {Case{0, "ConstructionWorker", 100}, Case{5, "Mercenary", 108}, Case{8, "Biochemist", 105},
                          Case{12, "Playboy", 110}}) {
        EXPECT_STREQ(GetMinionTypeName(c.mIndex), c.mName);
        EXPECT_EQ(GetMinionTypeDescriptionID(c.mIndex), c.mDescription);
        EXPECT_EQ(GetMinionTypeIndexByName(c.mName), c.mIndex);
        EXPECT_EQ(GetMinionTypeIndexOfDescriptionID(c.mDescription), c.mIndex);
    }
    EXPECT_EQ(GetMinionTypeIndexByName("mercenary"), -1) << "names are exact";
    EXPECT_EQ(GetMinionClassIndexByName("Science"), MinionClassScience);
    EXPECT_STREQ(GetMinionClassTrainingIcon(MinionClassHenchman), "Unknown");
    EXPECT_EQ(GetMinionClassIndexByName("Janitor"), -1);
}

// Proves the roll limit from two sides: the stored roll time must stay the same, and the shared
// random generator must have advanced by a single draw over three calls.
TEST_F(MinionTest, DesertionIsRolledAtMostOnceEveryThirtySeconds) {
    AddMinionDescription(100, "Basic");
    TEntMinion* minion = AddMinion(100);
    minion->SetScale(kScaleLoyalty, 0.5f);
    // A copy of the generator, taken before the first call, so that draws made from here on can be
    // counted by comparing sequences.
    TMTRand before = GetGameRandom();
    EXPECT_FALSE(minion->WantsToDesert()) << "no roll before 30 s";
    mClock.Step(31.0);
    // The answer is not checked, because with low loyalty the roll may go either way. Only the
    // time of the roll matters here.
    minion->WantsToDesert();
    TTime rolled = minion->GetLastDesertionRoll();
    // The clock is now 41 s on, but only 10 s past the roll, so the next call has to return false
    // without rolling.
    mClock.Step(10.0);
    EXPECT_FALSE(minion->WantsToDesert());
    EXPECT_EQ(minion->GetLastDesertionRoll(), rolled);
    // Skips the one draw the roll should have used. The next values of both generators then agree;
    // a second draw, or none, would leave them out of step.
    before.iRand32();
    EXPECT_EQ(before.iRand32(), GetGameRandom().iRand32()) << "exactly one draw";

    minion->SetScale(kScaleLoyalty, 1.0f);
    // 60 s is past the limit, so the refusal below comes from the loyalty and not from the waiting
    // time.
    mClock.Step(60.0);
    EXPECT_FALSE(minion->WantsToDesert()) << "Loyalty 1.0 never deserts";
    // Forcing wins over both conditions: loyalty is still 1.0 and the clock has not moved since
    // the last call.
    minion->SetForceDesert(true);
    EXPECT_TRUE(minion->WantsToDesert());
}

// Checks the response table first, then that RespondToAttack turns a response into an order of the
// matching type. Fleeing needs nothing more, while fighting also needs something to fight with.
TEST_F(MinionTest, AScienceMinionRunsAtAmberAndFightsAtRed) {
    EXPECT_EQ(GetMinionDamageResponse(MinionClassScience, TPlayer::AlertAmber), kResponseFlee);
    EXPECT_EQ(GetMinionDamageResponse(MinionClassScience, TPlayer::AlertRed), kResponseFight);
    EXPECT_EQ(GetMinionDamageResponse(MinionClassSocial, TPlayer::AlertAmber), kResponseFight);
    EXPECT_EQ(GetMinionDamageResponse(MinionClassMilitary, TPlayer::AlertGreen), kResponseFight);

    GetWorldGrid().CreateGrid(8, 8);
    TPlayer* player = MakeLocalPlayer();
    AddMinionDescription(106, "Science");
    chartest::AddCharacterDescription("Health=100\n", 3001);
    TEntMinion* scientist = AddMinion(106, player, TVector3(2.0f, 2.0f, 0.0f));
    TEntCharacter* attacker = chartest::MakeCharacter(TVector3(4.0f, 2.0f, 0.0f));
    attacker->AddToGame(nullptr);

    player->SetAlertStatus(TPlayer::AlertAmber);
    TMinionOrder* order = scientist->RespondToAttack(attacker);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetOrderType(), kOrderRunAway);
    EXPECT_EQ(scientist->GetOrder(), order);
    // Clears the run-away order so that the next response starts from a minion without one.
    scientist->LeaveOrder();

    player->SetAlertStatus(TPlayer::AlertRed);
    EXPECT_EQ(scientist->RespondToAttack(attacker), nullptr) << "nothing to engage it with";
    AddDescription(900, "Weapon", "Range=10\n");
    auto* rifle = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(900, NewEntityID()));
    // The attacker stands 2 units away, well inside the weapon's range of 10. With the weapon in
    // hand, the same call that returned null now gives an attack order.
    scientist->AddInventoryItem(rifle, 0, TEntItem::CarriedInHand);
    order = scientist->RespondToAttack(attacker);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetOrderType(), kOrderAttack);
    scientist->LeaveOrder();
    ReleaseWorldGrid();
}

// Two rules are checked over pairs of alert changes: the run flag depends on the new status alone
// and is set for 2, and the target survives unless the new status is lower than the old one. So 2
// -> 1 drops the target, while 1 -> 1 and 0 -> 1 keep it.
TEST_F(MinionTest, TheBaseAlertMakesMinionsRunAtRedAndALowerAlertDropsTheirTargets) {
    GetWorldGrid().CreateGrid(8, 8);
    TPlayer* player = MakeLocalPlayer();
    AddMinionDescription(100, "Basic");
    chartest::AddCharacterDescription("Health=100\n", 3001);
    TEntMinion* minion = AddMinion(100, player, TVector3(2.0f, 2.0f, 0.0f));
    TEntCharacter* enemy = chartest::MakeCharacter(TVector3(4.0f, 2.0f, 0.0f));
    enemy->AddToGame(nullptr);
    struct Case {
        int32_t mFrom, mTo;
        bool mRuns, mKeepsTarget;
    };
    for (const Case& c :
         {Case{0, 2, true, true}, Case{2, 2, true, true}, Case{2, 1, false, false}, Case{1, 1, false, true},
          Case{1, 0, false, false}, Case{0, 1, false, true}, Case{2, 0, false, false}}) {
        player->SetAlertStatus(c.mFrom);
        // The target is set between the two status changes, so only the change to mTo can drop it,
        // and nothing carries over from the previous case.
        minion->SetTarget(enemy);
        player->SetAlertStatus(c.mTo);
        SCOPED_TRACE(std::to_string(c.mFrom) + " -> " + std::to_string(c.mTo));
        EXPECT_EQ((minion->GetMovementFlags() & kMoveOnRedAlert) != 0, c.mRuns);
        EXPECT_EQ(minion->GetTarget() == enemy, c.mKeepsTarget);
    }
    // The status is raised before the second minion exists, so its flag can only come from joining
    // the player, not from a status change.
    player->SetAlertStatus(2);
    TEntMinion* late = AddMinion(100, player, TVector3(6.0f, 2.0f, 0.0f));
    EXPECT_NE(late->GetMovementFlags() & kMoveOnRedAlert, 0u) << "told the status on joining the game";
    ReleaseWorldGrid();
}

TEST_F(MinionTest, DisabledBehaviourLocksTheMinionOffItsOrderAndProtectionKeepsOnlyPenalties) {
    AddMinionDescription(100, "Basic");
    TEntMinion* minion = AddMinion(100);
    Manager().AssignMinion(minion, Manager().FindOrderByType(kOrderRechargeScales));
    // The calls go through the character type, as from code that does not know it holds a minion;
    // the order and the lock must be handled all the same.
    TEntCharacter* character = minion;
    character->DisableBehaviour();
    EXPECT_EQ(minion->GetOrder(), nullptr);
    EXPECT_TRUE(minion->IsOrderLocked());
    character->EnableBehaviour();
    EXPECT_FALSE(minion->IsOrderLocked());

    minion->SetTerrorTacticsProtection(true);
    minion->AdjustAttribute(kScaleLoyalty, -10.0f);
    EXPECT_EQ(minion->GetScale(kScaleLoyalty), 100.0f) << "a penalty is ignored under protection";
    // The same scale and the same amount of 10 as the ignored penalty, so the route taken is the
    // only difference.
    character->TakeDamage(10.0f, kScaleLoyalty, nullptr, false);
    EXPECT_LT(minion->GetScale(kScaleLoyalty), 100.0f) << "damage still lands";
    EXPECT_TRUE(minion->GetTerrorTacticsProtection());
}

// Saves a minion to text, compares the text field by field, then loads it into a second minion
// made from the same description, which gives it the same two progress entries to fill.
TEST_F(MinionTest, TheRecordReadsBackTheSameAndChecksTheScheme) {
    AddMinionDescription(100, "Basic", "AdvancementRoute=103\nAdvancementRoute=104\nDefaultHatID=0\n");
    TEntMinion* minion = AddMinion(100);
    ASSERT_EQ(minion->GetAdvancementProgress().size(), 2u);
    minion->AdvancementProgress()[1].mProgress = 42.5f;
    minion->SetAdvancementScheme(1);
    // The lock is set before the assignment, yet the order is still recorded and the text expected
    // further down says OrderLocked=false.
    minion->SetOrderLocked(true);
    TMinionOrder* recharge = Manager().FindOrderByType(kOrderRechargeScales);
    Manager().AssignMinion(minion, recharge);
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { minion->Save(out); });
    // One unbroken string, so the order of the fields is checked along with their values. Progress
    // entries follow the order of the AdvancementRoute lines, 103 before 104.
    EXPECT_NE(text.find("AdvancementProgress=0.000000,103\nAdvancementProgress=42.500000,104\nMinionOrderID=" +
                        std::to_string(recharge->GetOrderID()) + "\nCurrentAdvancementScheme=1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("OrderLocked=false\nForceDesert=false\nLastDesertionRoll=0.000000\n-----\n"), std::string::npos)
        << text;

    auto* copy = new TEntMinion(TVector3(0, 0, 0), kIdentityOrientation, FindEntityDescription(100), NewEntityID());
    chartest::ReadText(text, [&](TAsciiInFilter& in) { copy->Load(in); });
    // The order lists the minion saved, not the copy: the copy is read
    // without it, as the copy's leaving would not reach the order.
    EXPECT_EQ(copy->GetOrder(), nullptr);
    EXPECT_EQ(copy->GetAdvancementScheme(), 1);
    EXPECT_EQ(copy->GetAdvancementProgress()[1].mProgress, 42.5f);

    // A scheme outside the progress entries is not kept.
    auto* bad = new TEntMinion(TVector3(0, 0, 0), kIdentityOrientation, FindEntityDescription(100), NewEntityID());
    chartest::ReadText("CurrentAdvancementScheme=7\n", [&](TAsciiInFilter& in) { bad->Load(in); });
    // Two routes leave 0 and 1 as the schemes that can be kept, so 7 reads back as -1.
    EXPECT_EQ(bad->GetAdvancementScheme(), -1);
    minion->LeaveOrder();
}

// Slots of the tree count descriptions from 100, so slot 5 is 105 and slot 8 is 108. They are not
// the type indexes of the first test, where 5 goes with 108 and 8 with 105.
TEST_F(MinionTest, TheAdvancementTreeAndCompletingATrainingAtOnce) {
    AddMinionDescription(100, "Basic", "AdvancementRoute=101\nAdvancementRoute=105\n");
    AddMinionDescription(101, "Military");
    AddMinionDescription(105, "Science");
    AddMinionDescription(108, "Military", "AdvancementRoute=105\n");
    TMinionAdvancementTree tree;
    EXPECT_EQ(tree.GetParent(5), FindEntityDescription(100)) << "slot 5 is description 105; the first route wins";
    // Positions count from 0: 105 is the second route of description 100.
    EXPECT_EQ(tree.GetPosition(5), 1);
    EXPECT_EQ(tree.GetParent(0), nullptr);
    ASSERT_EQ(tree.GetReachable(8).size(), 2u);
    EXPECT_EQ(tree.GetReachable(8)[1], FindEntityDescription(105));

    TEntMinion* minion = AddMinion(100);
    tree.StartAdvancingTo(minion, 5);
    EXPECT_TRUE(tree.IsAdvancingTo(minion, 5));
    minion->CompleteAdvancement(105);
    EXPECT_EQ(tree.GetProgressTowards(minion, 5), 101.0f);
    // 110 is not among the minion's routes, so completing it appends a third entry instead of
    // changing one of the two it started with.
    minion->CompleteAdvancement(110);
    ASSERT_EQ(minion->GetAdvancementProgress().size(), 3u);
    EXPECT_EQ(minion->GetAdvancementProgress()[2].mScheme, 110u);
    EXPECT_EQ(minion->GetAdvancementProgress()[2].mProgress, 101.0f);

    // A line is over its count while the player has more of a description
    // beyond the slot than the world domination manager counts away.
    TPlayer* player = MakeFullPlayer(7);
    AddMinion(105, player);
    EXPECT_TRUE(tree.IsLineOverCount(player, 8));
    AddDescription(TEntWorldDominationManager::kDescriptionID, "WorldDominationManager",
                   "ChanceOfJusticePresence=100\n");
    // The player has one minion of 105, which slot 8 leads to. With none away 1 is more than 0 and
    // the line is over; with one away it is not.
    GetWorldDominationManager()->AddAway(105);
    EXPECT_FALSE(tree.IsLineOverCount(player, 8));
}

// The price is split into the fewest trips that keep each within 5000, and the share is rounded
// up: 12000 takes three trips of 4000, and 5001 takes two of 2501, since 2500 twice would fall
// short.
TEST_F(MinionTest, APurchaseFetchesItsMoneyInEqualTripsOfAtMostFiveThousand) {
    EXPECT_EQ(MoneyPerTripForCrate(12000), 4000);
    EXPECT_EQ(MoneyPerTripForCrate(5000), 5000);
    EXPECT_EQ(MoneyPerTripForCrate(5001), 2501);

    // Fills in what a concrete order must answer, leaving the trip and crate arithmetic to the
    // base under test.
    class TBuy : public TPurchaseOrder {
    public:
        using TPurchaseOrder::TPurchaseOrder;
        int32_t GetOrderType() const override { return 1; }
        TString GetName() const override { return "Buy"; }
        TString GetStatusText(TEntMinion*) const override { return ""; }
        int32_t GetPriority() override { return 100; }
        int32_t GetAssignedPriority() override { return 100; }
        bool Process(TEntMinion*) override { return true; }
    };
    AddDescription(7000, "LargeScenery", "PurchaseCost=12000\n");
    AddDescription(7001, "LargeScenery", "PurchaseCost=5000\n");
    // Bought in three crates: each trip carries one crate's price.
    AddDescription(7002, "LargeScenery", "PurchaseCost=1000\nNumCratesRequired=3\n");
    AddMinionDescription(100, "Basic");
    TEntMinion* minion = AddMinion(100);
    // Each row is description, money per trip and minions needed. For 7002 the 1000 is shared by
    // three crates, 333.3 rounded up to 334, and each crate needs one trip, hence three minions.
    for (auto [id, trip, minions] :
         {std::tuple{7000u, 4000, 3}, std::tuple{7001u, 5000, 1}, std::tuple{7002u, 334, 3}}) {
        TEntity* scenery = CreateEntityAtOrigin(id, NewEntityID());
        auto* order = new TBuy(scenery);
        EXPECT_EQ(order->GetMoneyPerTrip(), trip);
        EXPECT_EQ(order->GetCrateItemType(), ItemLargeSceneryCrate);
        Manager().AssignMinion(minion, order);
        EXPECT_EQ(order->GetRequiredMinions(), minions);
        EXPECT_TRUE(minion->GetMovementFlags() & kMoveHighPriorityCommand) << "purchases run";
        // Cancelling must free the minion, as the next row assigns the same one to a new order.
        order->Cancel();
        EXPECT_EQ(minion->GetOrder(), nullptr);
    }
}

} // namespace
