// The order manager: gathering groups and the late pick, ranking with the
// boost and the random tie-break, fail and start delays, the order records
// of the "MinionOrders" section, the catalogue and deferred destruction.
#include "DravexGame/AI/Minion/Orders/ArmOrders.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/AI/Minion/Orders/RechargeScalesOrder.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "MinionTestSupport.h"

#include <algorithm>

namespace {

using namespace minionstest;

// Drives the order manager tick by tick: minions and scripted orders are set up,
// Manager().Process() is called a known number of times, and the orders record who was asked,
// assigned and worked on. The manager, the game clock, the random generator and the group counter
// are shared state, so the outcome of a test hangs on how many ticks and draws came before. A new
// order needs no handing over, since constructing it is enough for the next tick to see it. Later
// tests write the order section as text, read it back and compare, or call the standing orders
// directly without a tick.
class MinionOrderManagerTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        AddMinionDescription(100, "Basic");
    }
    // Returns the minions in the order they were created. The group tests use an index in this
    // vector as the position in the minion table.
    std::vector<TEntMinion*> AddMinions(int n) {
        std::vector<TEntMinion*> minions;
        for (int i = 0; i < n; ++i) minions.push_back(AddMinion(100));
        return minions;
    }
    // The start delay is cleared so that the very next Process() can gather for the order. The
    // pointer is kept for TearDown to cancel, so it must stay valid until then; a test that
    // cancels an order itself creates it without this helper.
    TTestOrder* NewOrder() {
        auto* order = new TTestOrder;
        order->ClearStartDelay();
        mOrders.push_back(order);
        return order;
    }
    void TearDown() override {
        // Orders are cancelled rather than deleted, and before the base class takes down what they
        // refer to.
        for (TTestOrder* order : mOrders) order->Cancel();
        // A section read here leaves the saved-game flag up: the level
        // loader lowers it once the level's entities are all in, and a test
        // that reads the section alone must too, or the next test's new
        // minions are taken for loaded ones and keep no access level.
        SetLoadingSavedGame(false);
        TMinionFixture::TearDown();
    }
    std::vector<TTestOrder*> mOrders;
};

// One tick asks a quarter of the minions, by table position modulo 4, and the first tick takes
// remainder 1. With ten minions the ticks ask 1, 5, 9, then 2, 6, then 3, 7, then 0, 4, 8.
TEST_F(MinionOrderManagerTest, MinionsGatherInFourGroupsAndTheOrderPicksThreeTicksLater) {
    std::vector<TEntMinion*> minions = AddMinions(10);
    // The expected groups below are written as vector indices, which hold only if the table has
    // the same order.
    ASSERT_EQ(GetMinionsInTableOrder(), minions);
    TTestOrder* order = NewOrder();
    order->mDefaultSuitability = 5.0f;

    Manager().Process();
    EXPECT_EQ(order->mAsked, (std::vector<TEntMinion*>{minions[1], minions[5], minions[9]}));
    // Gathering began with group 1, so the pick falls to the group before it in the cycle, (1 + 3)
    // % 4 = 0, when the four groups have been asked once.
    EXPECT_EQ(order->GetPickGroup(), 0);
    EXPECT_EQ(order->GetCandidates().size(), 3u);
    order->mAsked.clear();
    Manager().Process();
    EXPECT_EQ(order->mAsked, (std::vector<TEntMinion*>{minions[2], minions[6]}));
    Manager().Process();
    EXPECT_EQ(order->GetAssignedCount(), 0) << "no pick before the group before the first";
    Manager().Process();
    // -1 means that no pick is pending. All ten are assigned, so minions 0, 4 and 8 were gathered
    // in this same tick, ahead of the pick.
    EXPECT_EQ(order->GetPickGroup(), -1);
    EXPECT_EQ(order->GetAssignedCount(), 10);
    EXPECT_TRUE(order->GetCandidates().empty());
}

// A suitability of 0 takes the minion on the spot, while a positive one enters it as a candidate
// to be compared at the pick. Once a minion is a candidate somewhere, a 0 from a later order no
// longer takes it at once.
TEST_F(MinionOrderManagerTest, SuitabilityZeroAssignsAtOnceAPositiveOneMakesACandidateOfEveryLaterOrder) {
    std::vector<TEntMinion*> minions = AddMinions(2);
    TTestOrder* first = NewOrder();
    TTestOrder* second = NewOrder();
    first->mPriority = 900;
    second->mPriority = 800;
    first->mSuitability[minions[1]] = 0.0f;
    Manager().Process();
    EXPECT_EQ(minions[1]->GetOrder(), first);
    // Minion 1 is the one minion of this tick's group, and having gone to the order of 900 it is
    // not offered to the order of 800.
    EXPECT_TRUE(second->mAsked.empty());

    TTestOrder* third = NewOrder();
    third->mPriority = 1000;
    third->mSuitability[minions[1]] = 5.0f;
    // Later in the same walk: at most 0 but the minion is already a candidate.
    SetMinionOrderGroupCounter(0);
    Manager().Process();
    EXPECT_EQ(third->GetCandidates().size(), 1u);
    EXPECT_EQ(first->GetCandidates().size(), 1u) << "suitability 0, but already a candidate";
    // The third order began gathering at group 1, so these ticks run through groups 2, 3 and 0,
    // and it picks on the last of them.
    for (int i = 0; i < 3; ++i) Manager().Process();
    EXPECT_EQ(minions[1]->GetOrder(), third);
}

// The boost lifts a low priority but leaves a high one alone: 200 ranks as 1150, while 3000 stays
// 3000.
TEST_F(MinionOrderManagerTest, RankingBoostsAndBreaksTiesByTheRandomNumberOfTheTick) {
    TTestOrder* low = NewOrder();
    TTestOrder* high = NewOrder();
    low->mPriority = 200;
    high->mPriority = 3000;
    Manager().BoostOrder(low);
    Manager().Process();
    // Reads the priority the last tick ranked the order with, which may differ from the order's
    // own GetPriority(). An order absent from the ranking gives 0.
    auto ranked = [&](TMinionOrder* order) {
        for (const auto& record : Manager().GetLastRanking())
            if (record.mOrderID == order->GetOrderID()) return record.mPriority;
        return 0;
    };
    EXPECT_EQ(ranked(low), 1150);
    Manager().BoostOrder(high);
    EXPECT_FALSE(low->IsBoosted()) << "one boosted order at a time";
    Manager().Process();
    EXPECT_EQ(ranked(high), 3000);
    Manager().BoostOrder(high);
    EXPECT_FALSE(high->IsBoosted()) << "boosting the boosted order un-boosts it";

    // Equal priorities: R = ((draw & 65535) * 100) >> 16, drawn in registry order.
    low->mPriority = high->mPriority = 500;
    // Drawing from a copy foretells the numbers of the next tick without advancing the real
    // generator. This holds as long as nothing draws between here and the ranking inside
    // Process().
    TMTRand copy = GetGameRandom();
    std::map<int32_t, int32_t> expected;
    // Deleted orders draw no number, and counting one here would shift the numbers of those after
    // it. The result runs from 0 to 99: low bits of 32768 give 3276800 >> 16 = 50, and 65535 gives
    // 99.
    for (TMinionOrder* order : Manager().GetOrders())
        if (!order->IsDeleted()) expected[order->GetOrderID()] = int32_t(((copy.iRand32() & 65535u) * 100u) >> 16);
    Manager().Process();
    const auto& ranking = Manager().GetLastRanking();
    for (const auto& record : ranking) EXPECT_EQ(record.mRandom, expected[record.mOrderID]);
    // Position in the ranking, where 0 is the order served first.
    auto at = [&](TMinionOrder* order) {
        return std::find_if(ranking.begin(), ranking.end(),
                            [&](const auto& r) { return r.mOrderID == order->GetOrderID(); }) -
               ranking.begin();
    };
    // Of two equal priorities the larger random number ranks first. When the two numbers are equal
    // as well, the order between them is left unchecked.
    bool lowFirst = expected[low->GetOrderID()] > expected[high->GetOrderID()];
    if (expected[low->GetOrderID()] != expected[high->GetOrderID()]) {
        EXPECT_EQ(at(low) < at(high), lowFirst);
    }
}

// The delay is 30 s. The first loop ends at 0.1 + 8 * 3 = 24.1 s, still inside it, and the second
// at 32.1 s. The minion's group comes up every fourth tick, so the one-second steps also have to
// reach its turn after the delay has run out.
TEST_F(MinionOrderManagerTest, AFailDelayStripsTheOrderAndKeepsMinionsAwayForItsLength) {
    std::vector<TEntMinion*> minions = AddMinions(1);
    TTestOrder* order = NewOrder();
    // Assigned by hand, so that the first tick has a minion to strip from the order.
    Manager().AssignMinion(minions[0], order);
    order->mDefaultSuitability = 0.0f;
    order->SetFailDelay(TTime::MakeSecondsFromInt(30));
    mClock.Step(0.1);
    Manager().Process();
    EXPECT_EQ(minions[0]->GetOrder(), nullptr);
    for (int i = 0; i < 8; ++i) {
        mClock.Step(3.0);
        Manager().Process();
        EXPECT_EQ(minions[0]->GetOrder(), nullptr) << "tick " << i;
    }
    for (int i = 0; i < 8; ++i) {
        mClock.Step(1.0);
        Manager().Process();
    }
    EXPECT_EQ(minions[0]->GetOrder(), order);
}

// What protects a minion is the assigned priority of its present order, and a newcomer must exceed
// it: 700 against 700 is not enough. Four ticks ask each group once, so both minions have had
// their turn.
TEST_F(MinionOrderManagerTest, AMinionOnAnOrderOfHigherOrEqualPriorityIsNotTaken) {
    std::vector<TEntMinion*> minions = AddMinions(2);
    TTestOrder* busy = NewOrder();
    busy->mAssignedPriority = 700;
    Manager().AssignMinion(minions[1], busy);
    TTestOrder* order = NewOrder();
    order->mPriority = 700;
    order->mDefaultSuitability = 0.0f;
    for (int i = 0; i < 4; ++i) Manager().Process();
    EXPECT_EQ(minions[1]->GetOrder(), busy);
    EXPECT_EQ(minions[0]->GetOrder(), order);
    // Minion 0 is in the group of the fourth tick and appears once, so it was assigned and worked
    // on within the same tick.
    EXPECT_EQ(order->mWorked, (std::vector<TEntMinion*>{minions[0]}));
}

TEST_F(MinionOrderManagerTest, AnUnarmedMinionLeftAlertIsMadePassiveAndWorkedOn) {
    TEntMinion* minion = AddMinions(1)[0];
    // Without a weapon in hand is the case under test, so it is asserted rather than assumed.
    ASSERT_EQ(minion->GetCurrentWeapon(), nullptr);
    minion->SetCombatState(kCombatAlert);
    TTestOrder* order = NewOrder();
    order->mPreparationFlags = kPreparePassive;
    Manager().AssignMinion(minion, order);
    // The loop stops at the first piece of work, and its limit of four ticks keeps a minion stuck
    // in preparation from hanging the test.
    for (int i = 0; i < 4 && order->mWorked.empty(); ++i) Manager().Process();
    EXPECT_EQ(minion->GetCombatState(), kCombatPassive);
    EXPECT_EQ(order->mWorked, (std::vector<TEntMinion*>{minion})) << "the preparation does not hold it for ever";
}

// --- Standing orders, the catalogue and the records ---

TEST_F(MinionOrderManagerTest, ThirteenStandingOrdersAndTheCatalogue) {
    // The manager creates these by itself. Tests below count on the number: one more order in the
    // registry makes 14.
    EXPECT_EQ(Manager().GetOrderCount(), 13u);
    for (int32_t type : kStandingOrderTypes) EXPECT_NE(Manager().FindOrderByType(type), nullptr) << type;
    // These types have no entry in the catalogue, and asking for one gives null rather than a
    // default order.
    for (int32_t type : {25, 33, 50, 51, 66, -1}) EXPECT_EQ(CreateMinionOrder(type), nullptr) << type;
    TMinionOrder* urgent = Manager().FindOrderByType(65);
    EXPECT_EQ(urgent->GetName(), TString("Recharge Scales"));
    EXPECT_EQ(dynamic_cast<TRechargeScalesOrder*>(urgent)->GetThreshold(), 0.33f);
    EXPECT_EQ(urgent->GetPriority(), 1000);
    EXPECT_EQ(Manager().FindOrderByType(14)->GetPriority(), 100);
    std::vector<std::string> lines;
    // The callback captures nothing, so it reaches the local vector through a static pointer, set
    // before the call.
    static std::vector<std::string>* sink;
    sink = &lines;
    Manager().ShowOrders([](const char* line) { sink->push_back(line); });
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "--------------List Of Minion Orders------------");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Order: Arm, Assigned: 0, Required: 2147483647"), lines.end());
}

// Order 14 is saved with its minion, boost and delays, and a cancelled order with its Deleted
// mark. The second save must match the first byte for byte, which also covers the IDs and the
// sequence of the orders.
TEST_F(MinionOrderManagerTest, TheSectionSavesEveryOrderAndReadsBackToTheSameBytes) {
    std::vector<TEntMinion*> minions = AddMinions(1);
    TMinionOrder* recharge = Manager().FindOrderByType(kOrderRechargeScales);
    Manager().AssignMinion(minions[0], recharge);
    Manager().BoostOrder(recharge);
    TMinionOrder* kept = CreateMinionOrder(kOrderAttack);
    // The reference keeps the order in the registry after Cancel(), so that the save has a deleted
    // order to write.
    kept->AddRef();
    kept->Cancel();
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { Manager().Save(out); });
    std::string expected = "MinionOrderType=14\nAssignedMinion=" + std::to_string(minions[0]->GetEntityID()) +
                           "\nFailDelay=0\nStartDelay=1000\nOrderID=" + std::to_string(recharge->GetOrderID()) +
                           "\nIsBoosted\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("\nDeleted\nTargetCharacter=0\n"), std::string::npos) << text;

    // Read into a fresh manager: the IDs and the deleted order come back.
    minions[0]->LeaveOrder();
    kept->Release();
    CreateMinionOrderManager();
    chartest::ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(bool(Manager().Load(in))); });
    EXPECT_EQ(Manager().GetOrderCount(), 14u);
    // Saved before PostLoad(), which drops the deleted order since nobody holds it; a save after
    // it would lack that record and could not match.
    std::string again = chartest::WriteText([&](TAsciiOutFilter& out) { Manager().Save(out); });
    Manager().PostLoad();
    EXPECT_EQ(Manager().GetOrderCount(), 13u) << "the deleted order nobody holds is gone";
    EXPECT_TRUE(Manager().FindOrderByType(kOrderRechargeScales)->IsBoosted());
    EXPECT_EQ(again, text);
    // The next free ID must lie above the loaded ones, or a new order could be given an ID already
    // in use.
    for (TMinionOrder* order : Manager().GetOrders()) EXPECT_LT(order->GetOrderID(), Manager().GetNextOrderID());
    TMinionOrder* found = Manager().FindOrderByType(65);
    EXPECT_EQ(Manager().FindOrder(found->GetOrderID()), found);
    EXPECT_EQ(Manager().FindOrderByType(kOrderRechargeScales)->GetAssignedCount(), 1);
    EXPECT_EQ(Manager().FindOrderByType(kOrderRechargeScales)->GetAssignedMinions().size(), 1u);
    // Empties the order again, as the load filled its assigned list from the saved text.
    Manager().FindOrderByType(kOrderRechargeScales)->ReduceAssignedMinions(0);
}

// Orders whose IDs fall in one bucket of the registry: a load inserts each
// at the head of its chain, so the section must be read back, and written
// again, in the order it had: two loads in a row give the same bytes.
TEST_F(MinionOrderManagerTest, OrdersThatShareARegistryBucketSaveAgainInTheSameOrder) {
    TMinionOrder* arm = Manager().FindOrderByType(kOrderArm);
    TMinionOrder* attack = CreateMinionOrder(kOrderAttack);
    attack->AddRef();
    // Adding the table size leaves the low bits of the ID unchanged, so both orders land in the
    // same bucket.
    Manager().Renumber(attack, arm->GetOrderID() + int32_t(1u << kEntityTableLog2Size));
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { Manager().Save(out); });
    // Cancelled after the text is taken, so the section records it as a live order.
    attack->Cancel();
    attack->Release();
    // Both loads are compared with the first text. Reading in the wrong sequence would turn the
    // chain round and show up as swapped records.
    for (int load = 1; load <= 2; ++load) {
        CreateMinionOrderManager();
        chartest::ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(bool(Manager().Load(in))); });
        std::string again = chartest::WriteText([&](TAsciiOutFilter& out) { Manager().Save(out); });
        Manager().PostLoad();
        EXPECT_EQ(again, text) << "load " << load;
        if (TMinionOrder* loaded = Manager().FindOrderByType(kOrderAttack)) loaded->Cancel();
    }
}

// Type 25 is one the catalogue cannot create, so Load() reports failure.
TEST_F(MinionOrderManagerTest, AnUnknownOrderTypeFailsTheSection) {
    chartest::ReadText("MinionOrderType=25\nFailDelay=0\n",
                       [&](TAsciiInFilter& in) { EXPECT_FALSE(bool(Manager().Load(in))); });
    EXPECT_EQ(Manager().GetOrderCount(), 13u) << "the standing orders are there all the same";
}

// The test's own reference keeps the old arm order alive under the ID that the loaded disarm order
// brings with it. Looking up that ID must give the loaded order, and the next free ID must move
// past it.
TEST_F(MinionOrderManagerTest, ALoadedIDThatCollidesKeepsItsIDAndFindsTheLoadedOrder) {
    TMinionOrder* arm = Manager().FindOrderByType(kOrderArm);
    arm->AddRef(); // outlives the cancel at the start of the load
    int32_t id = arm->GetOrderID();
    std::string text = "MinionOrderType=8\nFailDelay=0\nStartDelay=0\nOrderID=" + std::to_string(id) + "\n";
    chartest::ReadText(text, [&](TAsciiInFilter& in) { Manager().Load(in); });
    EXPECT_EQ(Manager().FindOrder(id)->GetOrderType(), kOrderDisarm);
    EXPECT_GT(Manager().GetNextOrderID(), id);
    arm->Release();
}

// --- Deferred destruction ---

TEST_F(MinionOrderManagerTest, TheSafeDestroyLetsTheEntityGoAtTheNextPass) {
    TEntMinion* minion = AddMinion(100);
    // Nothing keeps the returned pointer: the object waits in the task manager, and the entity
    // remains usable until the next Process().
    new TSafeEntityDestroy(minion);
    EXPECT_FALSE(minion->IsDestroyed());
    GetGameTaskManager()->Process();
    // Looked up by ID, because the minion pointer must not be used once the entity is gone. As the
    // first entity created here, the minion has ID 1.
    EXPECT_EQ(FindEntity(1), nullptr);
    EXPECT_EQ(TClassIDFactory::CreateClass("TSafeEntityDestroy"), nullptr);
}

// --- The standing orders' own rules ---

TEST_F(MinionOrderManagerTest, RechargeSuitsBelowItsThresholdAndHenchmenRefillAThirdInTenSeconds) {
    TEntMinion* minion = AddMinion(100);
    minion->SetScale(kScaleLoyalty, 50.0f);
    TMinionOrder* recharge = Manager().FindOrderByType(kOrderRechargeScales);
    TMinionOrder* urgent = Manager().FindOrderByType(kOrderRechargeScalesUrgent);
    // A suitability of 0 takes the minion at once and -1 refuses it. A Loyalty of 50 is low enough
    // for the ordinary recharge but not for the urgent one, whose threshold is 0.33.
    EXPECT_EQ(recharge->GetSuitability(minion), 0.0f);
    EXPECT_EQ(urgent->GetSuitability(minion), -1.0f);

    AddDescription(120, "Henchman", "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    TEntMinion* henchman = AddMinion(120);
    for (int scale = 0; scale < kScaleCount; ++scale) henchman->SetScale(scale, 0.0f);
    Manager().AssignMinion(henchman, recharge);
    // Recovery follows the clock and not the number of calls: one Process() after 10 s brings each
    // scale from 0 to a third of 100.
    mClock.Step(10.0);
    EXPECT_FALSE(recharge->Process(henchman));
    for (int scale = 0; scale < kScaleCount; ++scale) EXPECT_NEAR(henchman->GetScale(scale), 100.0f / 3.0f, 0.01f);
    for (int scale = 0; scale < kScaleCount; ++scale) henchman->SetScale(scale, 95.0f);
    // A rejuvenating action still in the queue would keep the henchman on the order, so the queue
    // is emptied first. The scales at 95 show that recovery does not wait for a full 100.
    henchman->ClearActions(2);
    EXPECT_TRUE(recharge->Process(henchman)) << "recovered and not rejuvenating: done";
    henchman->LeaveOrder();
}

// With no recharge slot in the world, Process() returns true, which means the minion is finished
// with the order. Before that it queues one complaint for each low scale, Loyalty ahead of Smarts.
TEST_F(MinionOrderManagerTest, RechargeWithoutASlotComplainsOncePerLowScaleAndLeaves) {
    TEntMinion* minion = AddMinion(100);
    minion->SetScale(kScaleLoyalty, 10.0f);
    minion->SetScale(kScaleSmarts, 20.0f);
    TMinionOrder* recharge = Manager().FindOrderByType(kOrderRechargeScales);
    EXPECT_TRUE(recharge->Process(minion));
    std::vector<uint32_t> animations;
    for (TCEntityAction* action : minion->GetActionQueue().GetActions())
        if (auto* anim = dynamic_cast<TCEntityActionAnim*>(action)) animations.push_back(anim->GetAnimID());
    EXPECT_EQ(animations,
              (std::vector<uint32_t>{GetScaleLowAnimation(kScaleLoyalty), GetScaleLowAnimation(kScaleSmarts)}));
}

// The two orders are made directly and cancelled at the end of the test, as they are not in the
// fixture's list. Their priorities swap with the local player's alert status, and neither has one
// without a local player.
TEST_F(MinionOrderManagerTest, ArmAndDisarmFollowTheLocalAlertAndTheRacks) {
    TArmOrder& arm = *new TArmOrder;
    TDisarmOrder& disarm = *new TDisarmOrder;
    GetGameSession()->SetLocalPlayer(nullptr);
    EXPECT_EQ(arm.GetPriority(), kPriorityNone);
    EXPECT_EQ(disarm.GetPriority(), kPriorityNone);
    TPlayer* player = MakeLocalPlayer();
    EXPECT_EQ(disarm.GetPriority(), 500);
    // The assigned priority is higher than the one it competes with, so an order of 700 ranks
    // above disarming at 500 yet cannot take a minion already disarming at 800.
    EXPECT_EQ(disarm.GetAssignedPriority(), 800);
    player->SetAlertStatus(TPlayer::AlertAmber);
    EXPECT_EQ(arm.GetPriority(), 1100);
    EXPECT_EQ(disarm.GetPriority(), kPriorityNone);

    AddDescription(900, "Weapon");
    // Both types have the same default weapon, so the different answers below come from the kind
    // of minion.
    AddMinionDescription(101, "Military", "DefaultArmamentID=900\n");
    AddMinionDescription(106, "Science", "DefaultArmamentID=900\n");
    TEntMinion* soldier = AddMinion(101);
    TEntMinion* scientist = AddMinion(106);
    EXPECT_EQ(arm.GetSuitability(soldier), -1.0f) << "no rack yet";
    AddDescription(950, "EquipmentStorage",
                   "Hotspot\nHotspotName=Access\nHotspotPosition=0,-0.8,0\n---\nHealth=10\n---\n---\n"
                   "NumInteractionSlots=1\nInteractionReason=AccessibilityDummy\nHotspotName=Access\n"
                   "---\nNumItemsSupported=1\nEquipmentID=900\n");
    // The grid has to exist before the rack is placed on it.
    OpenGrid(16, 16);
    auto* rack = static_cast<TEntEquipmentStorage*>(
        CreateEntity(950, TVector3(10.0f, 10.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    rack->AddToGame(GetGameSession()->GetLocalPlayer());
    rack->Process(); // registers the rack and its supply
    EXPECT_EQ(arm.GetSuitability(soldier), 0.0f);
    EXPECT_EQ(arm.GetSuitability(scientist), -1.0f) << "science minions are never armed";
    // False means the minion stays on the order: it now has the action that fetches the weapon and
    // is not armed yet.
    EXPECT_FALSE(arm.Process(soldier));
    EXPECT_NE(soldier->FindActionOfType(kActionGetWeaponFromRack), nullptr);
    arm.Cancel();
    disarm.Cancel();
}

} // namespace
