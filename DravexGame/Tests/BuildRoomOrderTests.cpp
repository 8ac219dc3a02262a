// The build room order: who builds, the money trips of the dynamite phase,
// the detonator, digging, the staggered clear-out, freezing and the record.
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/World/BuildOrder.h"

namespace {

using namespace roomtest;

constexpr uint32_t kSite = 700;
using ordertest::kScientist;

// Each test gets a fresh site from Site(), puts minions on its order with Assign() and then calls
// Process() by hand. One Process() call makes one decision for one minion, so the tests read the
// outcome from the minion's current action, the order's roles and the site's build phase.
class BuildRoomOrderTest : public ordertest::TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        worldtest::AddDescription(kSite, "BuildOrder", "Site");
        // The description is looked up after the base set-up and cast unchecked, so
        // kRoomDescription has to be registered by then. Site() writes its unit cost into this
        // description.
        mRoom = static_cast<TEntRoomDescription*>(GetEntityDescriptions()->Find(kRoomDescription));
    }
    // A site on the 2 x 2 plan (4..5, 4..5) at the unit cost; it enters
    // from (5, 6) above (5, 5).
    TEntBuildOrder* Site(int32_t unitCost) {
        // The cost goes in before SetFloorPlan hands the description to the site. The plan has
        // four tiles, so a unit cost of 1550 makes a room of 4 x 1550 = 6200.
        mRoom->mUnitCost = unitCost;
        auto* site =
            dynamic_cast<TEntBuildOrder*>(CreateEntity(kSite, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
        site->AddToGame(Player());
        TEntBuildOrder::TFloorPlan plan;
        for (int y = 4; y <= 5; ++y)
            for (int x = 4; x <= 5; ++x) plan.push_back({Tile(x, y), mFloor});
        site->SetFloorPlan(plan, mRoom);
        // A paused site gives its order no priority and asks for no minions, so the site is opened
        // here for the tests that follow.
        site->SetPaused(false);
        return site;
    }
    // Assignment goes through the order manager, as in the game; the assignment events counted in
    // the money test come with it.
    TBuildRoomOrder* Assign(TEntBuildOrder* site, TEntMinion* minion) {
        TBuildRoomOrder* order = site->GetBuildRoomOrder();
        GetMinionOrderManager()->AssignMinion(minion, order);
        return order;
    }
    TEntRoomDescription* mRoom = nullptr;
};

TEST_F(BuildRoomOrderTest, OnlyAWorkerWhoReachesTheEntranceIsSuitable) {
    TEntBuildOrder* site = Site(1000);
    TBuildRoomOrder* order = site->GetBuildRoomOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetOrderType(), 3);
    EXPECT_EQ(order->GetSuitability(Minion(1, 1)), 0.0f);
    // The scientist stands on the same tile as the worker before it, so only the kind of minion
    // can turn 0 into -1.
    EXPECT_EQ(order->GetSuitability(Minion(1, 1, kScientist)), -1.0f);
    EXPECT_EQ(order->GetTargetTile(), site->GetInsideTile());
}

TEST_F(BuildRoomOrderTest, PriorityNeedsAnOpenSiteADepotAndMoney) {
    TEntBuildOrder* site = Site(1000);
    TBuildRoomOrder* order = site->GetBuildRoomOrder();
    EXPECT_EQ(order->GetPriority(), kPriorityNone) << "no strong room pays for the dynamite";
    StrongRoomHolding(100000);
    EXPECT_EQ(order->GetPriority(), 540);
    // Minions already on the order are weighed with 1000 instead of 540.
    EXPECT_EQ(order->GetAssignedPriority(), 1000);
    EXPECT_EQ(order->GetRequiredMinions(), 1);

    site->SetPaused(true);
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    EXPECT_EQ(order->GetRequiredMinions(), 0);
    site->SetPaused(false);

    // No depot connected for access level 1: no priority, even with money.
    mDepot->Destroy();
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    // Work under way keeps the order's priority.
    Assign(site, Minion(1, 1));
    // The depot is still gone at this point; the assigned minion alone brings 540 back.
    EXPECT_EQ(order->GetPriority(), 540);
}

TEST_F(BuildRoomOrderTest, TheFirstTripFetchesThePartialSumAndLaterOnesTheFullSum) {
    // 6200 is two crates, the first worth 1200.
    TEntBuildOrder* site = Site(1550);
    ASSERT_EQ(site->GetFirstCrateCost(), 1200);
    ASSERT_EQ(site->GetDynamiteNeeded(), 2);
    // Exactly the price of the first crate (6200 - 5000 = 1200). A first trip that asked for a
    // full 5000 would fail here, so its success shows that the partial sum was asked for.
    StrongRoomHolding(1200);
    TEntMinion* first = Minion(1, 1);
    TEntMinion* second = Minion(2, 1);
    TBuildRoomOrder* order = Assign(site, first);
    Assign(site, second);
    EXPECT_EQ(CountEvents(EVENT_MINION_ASSIGNED_ROOMBUILD), 2u);

    EXPECT_FALSE(order->Process(first));
    // Only one minion may fetch the partial sum. The order remembers who it is, which makes the
    // second minion ask for 5000.
    EXPECT_EQ(order->GetPartialBriefcaseCarrier(), first);
    ASSERT_NE(first->GetCurrentAction(), nullptr);
    EXPECT_EQ(first->GetCurrentAction()->GetType(), kActionGetMoneyFromStrongRoom);

    // The second trip asks for 5000, which the strong room cannot give.
    EXPECT_TRUE(order->Process(second));
    // A true result goes with a failed attempt here: the order then holds a fail delay of 60
    // seconds.
    EXPECT_EQ(order->GetFailDelay().GetIntMilliSeconds(), 60000);
    StrongRoomHolding(5000);
    EXPECT_FALSE(order->Process(second));
    EXPECT_EQ(order->GetPartialBriefcaseCarrier(), first) << "the full sum leaves the carrier alone";

    // The carrier taken off before it holds a briefcase gives the role back.
    first->LeaveOrder();
    // Both the carrier and the taken flag have to be clear, or no later minion could fetch the
    // 1200 and the first crate would stay unpaid.
    EXPECT_EQ(order->GetPartialBriefcaseCarrier(), nullptr);
    EXPECT_FALSE(order->IsPartialBriefcaseAlreadyTaken());
    EXPECT_EQ(CountEvents(EVENT_MINION_UNASSIGNED_ROOMBUILD), 1u);
}

// Dynamite one of the order's own minions carries does not hide a free
// stick behind it: the next minion fetches that one.
TEST_F(BuildRoomOrderTest, AFreeEarmarkedStickIsFetchedEvenBehindOneTheOrdersMinionCarries) {
    // The description has to be registered before CreateEntity(5301) can build a stick from it.
    // ItemType=Dynamite is what makes the item dynamite.
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Dynamite\n---\n---\n---\nItemType=Dynamite\n---\n",
                                  "05301_Dynamite.desc");
    TEntBuildOrder* site = Site(1550);
    std::vector<TEntItem*> sticks;
    for (int x : {2, 3}) {
        auto* stick =
            dynamic_cast<TEntItem*>(CreateEntity(5301, Tile(x, 2)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(stick, nullptr);
        stick->AddToGame(Player());
        // The earmark ties a stick to this site by entity ID. Both sticks carry it, so they differ
        // only in who holds them.
        stick->SetEarmarkedForEntityID(site->GetEntityID());
        sticks.push_back(stick);
    }
    TEntMinion* carrier = Minion(1, 1);
    TEntMinion* fetcher = Minion(2, 1);
    TBuildRoomOrder* order = Assign(site, carrier);
    Assign(site, fetcher);
    // The first stick is now in the hands of a minion on this very order, which leaves the second
    // one free on the floor.
    carrier->AddInventoryItem(sticks[0], 0, TEntItem::CarriedInHand);
    EXPECT_FALSE(order->Process(fetcher));
    ASSERT_NE(fetcher->GetCurrentAction(), nullptr);
    EXPECT_EQ(fetcher->GetCurrentAction()->GetType(), kActionPickUpItem);

    // A stick an outsider carries makes the minion wait for it.
    TEntMinion* outsider = Minion(3, 1);
    // The outsider is never assigned to the order. With one stick held by the order's own carrier
    // and the other by the outsider, nothing is left on the floor to pick up.
    outsider->AddInventoryItem(sticks[1], 0, TEntItem::CarriedInHand);
    // Drops the pick-up action chosen above so that the next Process() call decides afresh.
    fetcher->ClearActions(0);
    EXPECT_FALSE(order->Process(fetcher));
    ASSERT_NE(fetcher->GetCurrentAction(), nullptr);
    EXPECT_EQ(fetcher->GetCurrentAction()->GetType(), kActionWait);
}

TEST_F(BuildRoomOrderTest, ASiteOfFullCratesNamesNoCarrier) {
    TEntBuildOrder* site = Site(2500); // 10000: two crates of 5000
    // When the total divides evenly by 5000 the first crate costs a full 5000, not the remainder
    // of 0. With no partial sum to fetch, no carrier is named even though the trip goes ahead.
    ASSERT_EQ(site->GetFirstCrateCost(), 5000);
    StrongRoomHolding(5000);
    TEntMinion* minion = Minion(1, 1);
    TBuildRoomOrder* order = Assign(site, minion);
    EXPECT_FALSE(order->Process(minion));
    EXPECT_EQ(order->GetPartialBriefcaseCarrier(), nullptr);
}

TEST_F(BuildRoomOrderTest, TheDetonatorStandsBackFiresAndIsReplacedWhenItLeaves) {
    TEntBuildOrder* site = Site(1000);
    // Starts straight at the blast, with the dynamite phase skipped.
    site->SetBuildPhase(1);
    // One tile from the entrance's outside tile: too near the blast.
    TEntMinion* nearby = Minion(5, 7);
    TBuildRoomOrder* order = Assign(site, nearby);
    EXPECT_FALSE(order->Process(nearby));
    EXPECT_EQ(nearby->GetCurrentAction()->GetType(), kActionMoveTo) << "stands back";
    // A minion that still has to walk away does not take the role, so another one further off
    // could fire meanwhile.
    EXPECT_EQ(order->GetNominatedDetonator(), nullptr);
    nearby->LeaveOrder();

    TEntMinion* away = Minion(1, 1);
    Assign(site, away);
    EXPECT_FALSE(order->Process(away));
    EXPECT_EQ(order->GetNominatedDetonator(), away);
    // Taking the role and starting the animation happen in the same call, but the phase moves on
    // only in a later call, once the animation is over.
    ASSERT_NE(dynamic_cast<TCEntityActionAnim*>(away->GetCurrentAction()), nullptr);
    // The detonator left before firing: the next worker takes its place.
    away->LeaveOrder();
    TEntMinion* next = Minion(2, 2);
    Assign(site, next);
    EXPECT_FALSE(order->Process(next));
    EXPECT_EQ(order->GetNominatedDetonator(), next);

    // Its animation over, the detonator sets the blast off.
    next->ClearActions(0);
    // An empty action list on the nominated minion counts as the end of its animation. This call
    // fires, clears the role and takes the site from phase 1 to 2.
    EXPECT_FALSE(order->Process(next));
    EXPECT_EQ(order->GetNominatedDetonator(), nullptr);
    EXPECT_EQ(site->GetBuildPhase(), 2);
}

// Whatever the random walk draws, a worker standing back waits out of the
// blast's reach (5 units of the inside tile in sight of it): one too near
// the entrance and one beside the room alike. With nowhere out of reach to
// go, a worker in reach stays and fires the blast rather than hold the site.
TEST_F(BuildRoomOrderTest, AWorkerStandsBackOutOfTheBlastsReach) {
    TEntBuildOrder* site = Site(1000);
    site->SetBuildPhase(1);
    TBuildRoomOrder* order = site->GetBuildRoomOrder();
    // The walk is drawn at random, so 24 seeds at two starting places give 48 walks. Each seed is
    // set just before its worker is processed, which lets a failure be repeated from the seed in
    // its message.
    for (uint32_t seed = 1; seed <= 24; ++seed)
        for (auto [x, y] : {std::pair{5, 7}, std::pair{7, 5}}) {
            GetGameRandom().SetSeed(seed);
            TEntMinion* worker = Minion(x, y);
            // The place beside the room, (7, 5), must really be in reach or the case proves
            // nothing. The one at (5, 7) is exempt, since it has to move for being near the
            // entrance.
            ASSERT_TRUE(site->IsInBlastReach(worker->GetPosition()) || y == 7);
            Assign(site, worker);
            EXPECT_FALSE(order->Process(worker));
            auto* walk = dynamic_cast<TCEntityActionMoveTo*>(worker->GetCurrentAction());
            ASSERT_NE(walk, nullptr) << "seed " << seed << " at (" << x << ", " << y << ")";
            EXPECT_FALSE(site->IsInBlastReach(walk->GetTarget()))
                << "seed " << seed << " at (" << x << ", " << y << ")";
            EXPECT_EQ(order->GetNominatedDetonator(), nullptr);
            // The worker leaves the order before it is destroyed, so the next one starts with an
            // empty order and a free tile.
            worker->LeaveOrder();
            worker->Destroy();
        }

    // Walled in at the entrance: every walk ends on the outside tile.
    TGridTile* outside = site->GetOutsideTile();
    // The loop takes references to the pointers, so it cuts the links in the tile itself and not
    // in copies.
    for (TGridTile*& neighbour : outside->mNeighbours) neighbour = nullptr;
    TEntMinion* beside = Minion(7, 5);
    Assign(site, beside);
    EXPECT_FALSE(order->Process(beside));
    EXPECT_EQ(order->GetNominatedDetonator(), beside);
}

TEST_F(BuildRoomOrderTest, OneDiggerNeedsTwoStepsForOneManHour) {
    TEntBuildOrder* site = Site(1000);
    site->SetBuildPhase(3);
    site->SetManHoursRequired(1.0f);
    TEntMinion* outside = Minion(1, 1);
    TBuildRoomOrder* order = Assign(site, outside);
    EXPECT_FALSE(order->Process(outside));
    // The lock marks a digger as bound to the site from the moment it walks in. No work is
    // credited on the way, so the man-hours stay at 1.
    EXPECT_TRUE(outside->IsOrderLocked()) << "walks in";
    EXPECT_FLOAT_EQ(site->GetManHoursRequired(), 1.0f);
    outside->LeaveOrder();

    TEntMinion* digger = Minion(4, 4);
    Assign(site, digger);
    EXPECT_FALSE(order->Process(digger));
    EXPECT_EQ(site->GetBuildPhase(), 3);
    // Ends the first dig step. One step leaves the site in phase 3 and the second reaches 4, so a
    // step is worth at least half a man-hour but less than a whole one.
    digger->ClearActions(0);
    EXPECT_FALSE(order->Process(digger));
    EXPECT_EQ(site->GetBuildPhase(), 4);
}

TEST_F(BuildRoomOrderTest, TheClearOutStaggersByPlaceInTheList) {
    TEntBuildOrder* site = Site(1000);
    site->SetBuildPhase(4);
    // The order in this array is the order of assignment and so the place in the order's list.
    // Index 1 stands at (1, 1), off the 2 x 2 plan.
    TEntMinion* minions[] = {Minion(4, 4), Minion(1, 1), Minion(5, 4), Minion(4, 5)};
    TBuildRoomOrder* order = site->GetBuildRoomOrder();
    for (TEntMinion* minion : minions) GetMinionOrderManager()->AssignMinion(minion, order);
    // Locked beforehand so that the unlocking by ClearOut() shows.
    minions[1]->SetOrderLocked(true);
    order->ClearOut();
    // The wait is 3 seconds times the place in the list: 0, 6 and 9 for places 0, 2 and 3. The
    // minion at place 1 gets no wait, marked -1, yet still uses up its 3 seconds.
    const float expected[] = {0.0f, -1.0f, 6.0f, 9.0f};
    for (int i = 0; i < 4; ++i) {
        auto* wait = dynamic_cast<TCEntityActionWait*>(minions[i]->GetCurrentAction());
        if (expected[i] < 0.0f) {
            EXPECT_EQ(wait, nullptr);
            EXPECT_FALSE(minions[i]->IsOrderLocked()) << "off the plan";
            continue;
        }
        ASSERT_NE(wait, nullptr) << i;
        EXPECT_EQ(wait->GetDuration().GetIntMilliSeconds(), int32_t(expected[i] * 1000.0f)) << i;
    }
    // The phase stays at 4 as long as anyone is still on the plan.
    EXPECT_EQ(site->GetBuildPhase(), 4);

    // Nobody left on the plan: the site finishes the room.
    for (TEntMinion* minion : minions) minion->LeaveOrder();
    order->ClearOut();
    EXPECT_EQ(site->GetBuildPhase(), 7);
}

TEST_F(BuildRoomOrderTest, AFrozenOrderKeepsItsWorkersIdle) {
    TEntBuildOrder* site = Site(1000);
    StrongRoomHolding(5000);
    TEntMinion* minion = Minion(1, 1);
    TBuildRoomOrder* order = Assign(site, minion);
    EXPECT_FALSE(order->Process(minion));
    ASSERT_TRUE(minion->HasActions());
    // Holding the order both freezes it and clears the actions its workers already had.
    site->HoldOrder();
    EXPECT_TRUE(order->IsFrozen());
    EXPECT_FALSE(minion->HasActions());
    // The call returns false, so the minion stays on the order, but it is handed nothing to do
    // until the hold is released.
    EXPECT_FALSE(order->Process(minion));
    EXPECT_FALSE(minion->HasActions());
    site->ReleaseOrderHold();
    EXPECT_FALSE(order->IsFrozen());
}

TEST_F(BuildRoomOrderTest, TheRecordRoundTrips) {
    TEntBuildOrder* site = Site(1000);
    TBuildRoomOrder* order = site->GetBuildRoomOrder();
    enttest::TTextSink fresh;
    order->Save(fresh.Filter());
    char tail[128];
    // The build order's line is followed at once by the briefcase flag: a detonator, a carrier or
    // a failure time that is not set gets no line of its own.
    std::snprintf(tail, sizeof tail,
                  "OrderID=%d\nBuildOrderEntity=%u\nPartialBriefcaseAlreadyTaken=false\nFrozen=false\n",
                  order->GetOrderID(), site->GetEntityID());
    EXPECT_NE(fresh.Text().find(tail), std::string::npos) << fresh.Text();

    TEntMinion* minion = Minion(1, 1);
    TEntMinion* carrier = Minion(2, 1);
    // The record names entities by ID, so the minions are created first. It has the optional lines
    // that the fresh record lacked, and ends in a line that belongs to somebody else.
    enttest::TTextSource source(std::string("FailDelay=0\nStartDelay=0\nOrderID=77\nBuildOrderEntity=") +
                                std::to_string(site->GetEntityID()) +
                                "\nNominatedDetonator=" + std::to_string(minion->GetEntityID()) +
                                "\nPartialBriefcaseCarrier=" + std::to_string(carrier->GetEntityID()) +
                                "\nTimeLastFailure=5\nPartialBriefcaseAlreadyTaken=true\nFrozen=true\nNext=1\n");
    // 3 is the type GetOrderType() returned for a build room order, which is why the cast further
    // down succeeds.
    TMinionOrder* loaded = CreateMinionOrder(3);
    ASSERT_EQ(loaded->Load(source.Filter()).GetCode(), 0);
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "Next"), 0) << "the next line is left unread";
    // The site and the minions are checked only after PostLoad(), the step that follows loading.
    loaded->PostLoad();
    auto* copy = dynamic_cast<TBuildRoomOrder*>(loaded);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSite(), site);
    EXPECT_EQ(copy->GetNominatedDetonator(), minion);
    EXPECT_EQ(copy->GetPartialBriefcaseCarrier(), carrier);
    EXPECT_TRUE(copy->IsPartialBriefcaseAlreadyTaken());
    EXPECT_TRUE(copy->IsFrozen());
    enttest::TTextSink again;
    copy->Save(again.Filter());
    EXPECT_NE(again.Text().find("OrderID=77\nBuildOrderEntity="), std::string::npos) << again.Text();
    EXPECT_NE(again.Text().find("\nNominatedDetonator="), std::string::npos);
    EXPECT_NE(again.Text().find("PartialBriefcaseAlreadyTaken=true\nFrozen=true\n"), std::string::npos);
    // The site still has its own live order, and this copy names the same site. The copy lets go
    // of it first and is cancelled after that.
    copy->DetachSite();
    copy->Cancel();
}

} // namespace
