// The cheer, patrol, desertion and extinguish fires orders and the fire
// safety locker.
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/AI/Minion/Orders/DesertionOrder.h"
#include "DravexGame/AI/Minion/Orders/ExtinguishFiresOrder.h"
#include "DravexGame/AI/Minion/Orders/PatrolOrder.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/FireSafetyLocker.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/EffectTestSupport.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/World/MoveRoute.h"
#include "Platform/Win32/windows.h"

#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ordertest;

// Runs the cheer, patrol, desertion and extinguish fires orders in a small grid world whose clock
// moves only when a test steps it. Most tests drive an order by hand, calling GetPriority,
// GetSuitability and Process directly and setting positions and action queues in place of real
// walking. Two tests run whole frames instead, and there the minions find their orders without an
// Assign from the test. The game timer, order manager, random generator and effect interface are
// global, so the fixture has to put back what it changes.
constexpr uint32_t kGuard = 104;
// The ids from here on equal the leading numbers of the description names passed in SetUp, 5100
// and 05100_Locker.desc for example. Place creates its entities by these ids, so both sides have
// to change together.
constexpr uint32_t kLocker = 5100;
constexpr uint32_t kExtinguisher = 10034;
constexpr uint32_t kBench = 5101;

// Adds a hand-stepped game clock and four descriptions to the order world. Tests advance time with
// Frame, put objects on tiles with Place and compare saved texts with RoundTrip.
class WatchOrderTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        Win32FreezePerformanceCounter();
        GetGameTimer().SetRate(1.0f);
        // The timer is shared by the whole program, so its old step limit is kept here for
        // TearDown. With the limit lifted, a long step such as Frame(1.5) is meant to count in
        // full.
        mLargestStep = GetGameTimer().GetLargestStep();
        GetGameTimer().SetLargestStep(TTime::Max);
        // ResetFrame and Update come after the counter is frozen, so the first Frame of a test
        // measures from a fixed starting point.
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        // The Military scheme is what makes a guard fit for patrol; a minion made without this
        // description is refused there.
        AddMinionDescription(kGuard, "AdvancementSchemeType=Military\n");
        worldtest::AddDescriptionText("ObjType=FireSafetyLocker\nObjName=Locker\n---\n---\n---\n---\n",
                                      "05100_Locker.desc");
        worldtest::AddDescriptionText(
            "ObjType=Item\nObjName=Extinguisher\n---\n---\n---\nItemType=FireExtinguisher\n---\n",
            "10034_Extinguisher.desc");
        worldtest::AddDescriptionText(
            "ObjType=Object\nObjName=Bench\n---\n---\n---\n---\nHealth=100\nDestructible=true\n", "05101_Bench.desc");
    }
    void TearDown() override {
        ShutdownEffectInterface(); // the prototypes a test added, and its effects
        TOrderWorldFixture::TearDown();
        GetGameTimer().SetLargestStep(mLargestStep);
        Win32ThawPerformanceCounter();
    }
    // The counter is advanced in billionths of a second, so Frame(0.5) adds 500000000. Only the
    // game timer is updated: entities, orders and tasks stand still unless the test processes
    // them.
    static void Frame(double seconds) {
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
    }
    template <class T>
    T* Place(uint32_t description, int x, int y) {
        // T has to be the class the description's ObjType creates, because the cast result is used
        // at once without a check.
        auto* object =
            dynamic_cast<T*>(CreateEntity(description, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        object->AddToGame(Player());
        // The object and its tile are linked in both directions by hand: the object lists the tile
        // as covered, and the tile names the object as its occupant.
        object->GetCoveredTiles().push_back(Tile(x, y));
        Tile(x, y)->mOccupant = object;
        return object;
    }
    void Assign(TMinionOrder* order, TEntMinion* minion) { GetMinionOrderManager()->AssignMinion(minion, order); }
    TTime mLargestStep{0};
    template <class T>
    static T* FindAction(TEntMinion* minion) {
        // Null comes back both when the minion has no current action and when the action is of
        // another type, so one check covers presence and type.
        return dynamic_cast<T*>(minion->GetCurrentAction());
    }
    // Saves the order, loads the text into a fresh one of its type and
    // answers both texts.
    static std::pair<std::string, std::string> RoundTrip(TMinionOrder* order, TMinionOrder*& copy) {
        enttest::TTextSink sink;
        order->Save(sink.Filter());
        // The copy starts from the order type alone, so whatever the second text shows came
        // through Load and PostLoad. It is a second live order beside the first, and the caller
        // has to cancel it.
        copy = CreateMinionOrder(order->GetOrderType());
        enttest::TTextSource source(sink.Text());
        copy->Load(source.Filter());
        copy->PostLoad();
        enttest::TTextSink again;
        copy->Save(again.Filter());
        return {sink.Text(), again.Text()};
    }
};

// --- Cheer ---

TEST_F(WatchOrderTest, ACheerWithoutTypesPlacesAndTurnsTheMinionThenLetsItGo) {
    auto* order = new TCheerOrder(Tile(6, 6)->mCentre, TCheerOrder::kUnlimited, TCheerOrder::kNoRange, 0, false);
    TEntMinion* minion = Minion(3, 3);
    EXPECT_EQ(order->GetSuitability(minion), 0.0f) << "no range: no range or sight test";
    EXPECT_TRUE(order->Process(minion));
    ASSERT_NE(FindAction<TCEntityActionMoveNoChecks>(minion), nullptr);
    // Process has already answered true while the move was still queued. Clearing it gives the
    // second order a minion with nothing to do.
    minion->ClearActions(0);

    auto* typed = new TCheerOrder(Tile(6, 6)->mCentre, TCheerOrder::kUnlimited, TCheerOrder::kNoRange,
                                  TCheerOrder::kApplaud, false);
    EXPECT_FALSE(typed->Process(minion)) << "with an animation the minion keeps cheering";
    order->Cancel();
    typed->Cancel();
}

// A crowd called to cheer at a point in the grid's upper right quarter
// walks there through the order manager and gathers round the point on
// all four sides. The point stands in a nook of the rock entered from
// below: walkers held up in the crowd wait on tiles the gathered minions
// hold. At no frame is a quad held by two minions, or held by one and
// free on its tile.
TEST_F(WatchOrderTest, ACrowdCheeringInTheUpperRightGathersOnFourSidesEachQuadHeldOnce) {
    const int column = 8, row = 8;
    TEntRoom* room = Tile(0, 0)->mRoom;
    // Rows 6 to 11 become rock except for the 3 x 3 nook, columns and rows 7 to 9, and tile (7, 6)
    // below its left column. That single tile is the way in, so the sixteen minions crowd up in
    // front of it.
    for (int y = 6; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool nook = x >= column - 1 && x <= column + 1 && y >= row - 1 && y <= row + 1;
            if (nook || (x == column - 1 && y == row - 2)) continue;
            // A tile leaves the room before it is painted over as rock. The room is refreshed
            // once, after the last tile has changed.
            room->RemoveTile(Tile(x, y));
            Paint(x, x, y, y, mRock);
        }
    room->Refresh(true);
    // The other cheer orders here pass false as the last argument and are driven by hand. This one
    // is not kept in a variable and gets its minions through the frame loop below.
    new TCheerOrder(Tile(column, row)->mCentre, TCheerOrder::kUnlimited, TCheerOrder::kNoRange, TCheerOrder::kApplaud,
                    true);
    std::vector<TEntMinion*> crowd;
    // Sixteen minions fill rows 1 and 2 with six each and row 3 with four, in columns 1 to 6; the
    // last, i = 15, stands at (4, 3).
    for (int i = 0; i < 16; ++i) crowd.push_back(Minion(1 + i % 6, 1 + i / 6));
    std::string breaches;
    // Breaches are collected as text instead of asserted on the spot, so the run goes on to its
    // end and the failure names each minion involved. The map is built anew on each call, since
    // reservations move from frame to frame.
    auto checkQuads = [&] {
        std::map<std::pair<TGridTile*, int>, uint32_t> holders;
        for (TEntMinion* minion : crowd) {
            if (!minion->HasQuadReservation()) continue;
            const TVector3 at = minion->GetQuadReservationPosition();
            TGridTile* tile = WorldToTile(at);
            if (!tile) continue;
            const int quad = tile->GetQuadAt(at);
            if (!tile->IsQuadReserved(quad)) breaches += " free:" + std::to_string(minion->GetEntityID());
            // The key is a tile with one of its quads. When emplace finds the key already there,
            // an earlier minion in the crowd holds the same quad and this one is reported as the
            // second holder.
            auto [it, first] = holders.emplace(std::make_pair(tile, quad), minion->GetEntityID());
            if (!first) breaches += " twice:" + std::to_string(minion->GetEntityID());
        }
    };
    // 1800 frames of a thirtieth of a second make 60 seconds of game time. The quads are checked
    // after all the steps of a frame have run, so a reservation changing hands within the frame is
    // not counted.
    for (int frame = 0; frame < 1800; ++frame) {
        Frame(1.0 / 30.0);
        GetWorldGrid().Process();
        ProcessEntities();
        AdvancePlanningQueue();
        GetGameTaskManager()->Process();
        checkQuads();
    }
    EXPECT_EQ(breaches, "");
    // The sides the gathered minions hold their places on: a side's middle
    // tile, or a corner counted for it.
    bool left = false, right = false, bottom = false, top = false;
    for (TEntMinion* minion : crowd) {
        int c = 0, r = 0;
        TGridTile* tile = minion->HasQuadReservation() ? WorldToTile(minion->GetQuadReservationPosition()) : nullptr;
        if (!tile) continue;
        tile->GetCoords(c, r);
        // In the nook, the corner (7, 7) counts for left and bottom together and (9, 9) for right
        // and top, while (9, 7) and (7, 9) count for no side. A minion there cannot stand in for a
        // side that is really empty.
        left = left || (c == column - 1 && r < row + 1);
        right = right || (c == column + 1 && r > row - 1);
        bottom = bottom || (r == row - 1 && c < column + 1);
        top = top || (r == row + 1 && c > column - 1);
    }
    EXPECT_TRUE(left && right && bottom && top)
        << "left " << left << " right " << right << " bottom " << bottom << " top " << top;
}

TEST_F(WatchOrderTest, TheExcludeListLosesItsOldestEveryTenSeconds) {
    auto* order = new TCheerOrder(Tile(6, 6)->mCentre, TCheerOrder::kUnlimited, TCheerOrder::kNoRange,
                                  TCheerOrder::kSalute, false);
    const char* record = "CheerPos=1.0, 2.0, 0.0\nCheerExclude=41\nCheerExclude=42\n";
    enttest::TTextSource source(record);
    order->Load(source.Filter());
    ASSERT_EQ(order->GetCheerExclude().size(), 2u);
    // Twenty steps of half a second reach exactly 10 seconds. The loop only moves the clock and
    // asks for the priority, so the list ages without an assigned minion or a call to Process.
    for (int i = 0; i < 20; ++i) {
        Frame(0.5);
        order->GetPriority();
    }
    ASSERT_EQ(order->GetCheerExclude().size(), 1u) << "one leaves at 10 s";
    EXPECT_EQ(order->GetCheerExclude().front(), 42u) << "oldest first";
    Frame(0.5);
    EXPECT_EQ(order->GetPriority(), 60);
    EXPECT_EQ(order->GetCheerExclude().size(), 1u) << "the next only 10 s later";
    order->Cancel();
}

TEST_F(WatchOrderTest, ADeathCheerReachesTwoUnitsAndEndsAfterTwoSeconds) {
    auto* order = new TCheerOrder(Tile(6, 6)->mCentre, 2.0f, 2.0f, TCheerOrder::kBoast, false);
    // The order ends itself later in this test. The extra reference keeps the object readable for
    // the IsDeleted check after that, and the Release at the end gives it back.
    order->AddRef();
    EXPECT_EQ(order->GetSuitability(Minion(6, 5)), 0.0f);
    EXPECT_EQ(order->GetSuitability(Minion(6, 3)), -1.0f) << "4 units away";

    TMinionOrder* copy = nullptr;
    auto texts = RoundTrip(order, copy);
    EXPECT_NE(texts.first.find("CheerPos=12.000000, 12.000000"), std::string::npos) << texts.first;
    EXPECT_EQ(texts.first, texts.second);
    copy->Cancel();

    // The two polls fall at 1.5 and 2.1 seconds, on either side of the limit of 2. The poll that
    // ends the order still answers its usual priority of 60.
    Frame(1.5);
    order->GetPriority();
    EXPECT_FALSE(order->IsDeleted());
    Frame(0.6);
    EXPECT_EQ(order->GetPriority(), 60);
    EXPECT_TRUE(order->IsDeleted());
    order->Release();
}

// --- Patrol ---

TEST_F(WatchOrderTest, ThePatrolShareFollowsTheMilitaryCount) {
    // The cases fit a third of the military count, rounded up, with at least one: 3 gives 1, 4
    // gives 2 and 10 gives 4.
    const struct { int32_t military, share; } cases[] = {{0, 1}, {3, 1}, {4, 2}, {10, 4}};
    TEntityTypeCounts& counts = GetGameSession()->GetLocalPlayer()->GetTypeCounts();
    for (const auto& c : cases) {
        counts.AdjustDescriptionCount(kGuard, c.military);
        EXPECT_EQ(TPatrolOrder::GetMinionShare(), c.share) << c.military;
        // The count is changed directly, without creating guards, and taken back after each case
        // so that the cases do not add up.
        counts.AdjustDescriptionCount(kGuard, -c.military);
    }
}

TEST_F(WatchOrderTest, PatrollersPairUpAndTheRecordKeepsTheirGroups) {
    auto* order = new TPatrolOrder;
    TEntMinion* first = Minion(2, 2, kGuard);
    TEntMinion* second = Minion(3, 2, kGuard);
    TEntMinion* third = Minion(4, 2, kGuard);
    EXPECT_EQ(order->GetSuitability(first), 0.0f) << "one Military minion while there are few";
    EXPECT_EQ(order->GetSuitability(Minion(5, 5)), -1.0f) << "not Military";
    Assign(order, first);
    EXPECT_EQ(order->GetSuitability(second), -1.0f) << "the share is taken";
    // Suitability has just refused the second guard, but Assign does not depend on that answer.
    // This lets the test build a pair and a second group while the share is still one.
    Assign(order, second);
    Assign(order, third);
    ASSERT_EQ(order->GetGroups().size(), 2u) << "a third never joins a full pair";
    EXPECT_EQ(order->GetGroups()[0]->mMembers.size(), 2u);
    // Set as 9, 7 but expected below as 7, 9: the record lists explored entries in ascending
    // order, whatever order they were given in.
    order->GetGroups()[0]->mExplored = {9, 7};

    TMinionOrder* copy = nullptr;
    auto texts = RoundTrip(order, copy);
    char expected[160];
    // The expected text holds the whole first group and the opening line of the second, which also
    // proves that nothing is written between the two.
    std::snprintf(expected, sizeof expected,
                  "StartPatrolInfo\nPatrolInfoAssigned=%u\nPatrolInfoAssigned=%u\nPatrolInfoExplored=7\n"
                  "PatrolInfoExplored=9\nPatrolInfoState=0\nStartPatrolInfo\n",
                  first->GetEntityID(), second->GetEntityID());
    EXPECT_NE(texts.first.find(expected), std::string::npos) << texts.first;
    EXPECT_EQ(texts.first, texts.second);
    // The loaded group holds the very same minion object, so the ids in the record were turned
    // back into live entities.
    EXPECT_EQ(static_cast<TPatrolOrder*>(copy)->GetGroups()[1]->mMembers.front(), third);
    copy->Cancel();

    second->LeaveOrder();
    first->LeaveOrder();
    ASSERT_EQ(order->GetGroups().size(), 1u) << "an emptied group goes";
    order->Cancel();
}

// The character panel reads a patroller's status every refresh, and only
// while he is selected: its pick between the two texts must leave the
// game's generator alone, or a game and its save loaded (nothing selected)
// draw differently from then on.
TEST_F(WatchOrderTest, APatrollersStatusShownLeavesTheGamesGeneratorAlone) {
    auto* order = new TPatrolOrder;
    std::vector<TEntMinion*> guards;
    for (int i = 0; i < 6; ++i) {
        guards.push_back(Minion(2 + i, 2, kGuard));
        Assign(order, guards.back());
    }
    // Copied by value, and only after the guards are created and assigned, so draws made by those
    // steps do not count against the status text.
    const TMTRand before = GetGameRandom();
    std::set<std::string> shown;
    for (TEntMinion* guard : guards) {
        const std::string text = guard->GetStatusText().GetData();
        shown.insert(text);
        // Time passes between the two readings, so a text picked by the clock could change here
        // and fail the test.
        Frame(1.0);
        EXPECT_EQ(guard->GetStatusText().GetData(), text) << "a guard keeps his text: a save loaded shows it again";
    }
    // Six guards together have to show both texts, which rules out a pick that gives everyone the
    // same one.
    EXPECT_EQ(shown, (std::set<std::string>{LookupString("STATUS_PATROLORDER1").GetData(),
                                            LookupString("STATUS_PATROLORDER2").GetData()}));
    TMTRand expected = before;
    // One number is drawn from the game's generator and one from the copy. They agree if the
    // generator still stands where it was copied; any draw in between would shift it.
    EXPECT_EQ(GetGameRandom().iRand32(), expected.iRand32()) << "no draw of the game's generator";
    for (TEntMinion* guard : guards) guard->LeaveOrder();
    order->Cancel();
}

TEST_F(WatchOrderTest, AnAlertMinionSmokesPassiveAndIsAlertAgainAfterwards) {
    TEntMinion* minion = Minion(2, 2, kGuard);
    minion->SetCombatState(1);
    // With three idles the queue holds 1 + 1 + 3 + 1 + 1 + 1 = 8 actions, so the wait sits at
    // index 6 and the return to Alert comes last.
    TPatrolOrder::QueueSmokingBreak(minion, 3);
    const std::list<TCEntityAction*>& actions = minion->GetActionQueue().GetActions();
    std::vector<TCEntityAction*> queued(actions.begin(), actions.end());
    // Passive, into, three idles, out, wait, Alert again.
    ASSERT_EQ(queued.size(), 8u);
    EXPECT_NE(dynamic_cast<TCEntityActionSetCombatState*>(queued.front()), nullptr);
    EXPECT_NE(dynamic_cast<TCEntityActionWait*>(queued[6]), nullptr);
    EXPECT_NE(dynamic_cast<TCEntityActionSetCombatState*>(queued.back()), nullptr);
    minion->ClearActions(0);
    minion->SetCombatState(0);
    TPatrolOrder::QueueSmokingBreak(minion, 1);
    // Into, one idle and out make three; without an Alert state to restore, both state changes and
    // the wait fall away.
    EXPECT_EQ(minion->GetActionQueue().GetCount(), 3) << "a Passive minion only smokes";
}

// --- Desertion ---

TEST_F(WatchOrderTest, ADeserterIsAssignedAtOnceAndAnnouncedOnce) {
    auto* order = new TDesertionOrder;
    TEntMinion* minion = Minion(3, 3);
    EXPECT_EQ(order->GetSuitability(minion), -1.0f) << "loyal and not forced";
    minion->SetForceDesert(true);
    Assign(order, minion);
    // The event is counted again after the minion has left, to show that only the assignment
    // announces. The access level rises to 2 for the time on the order and drops back to 1.
    EXPECT_EQ(CountEvents(EVENT_DESERTION), 1u);
    EXPECT_EQ(minion->GetAccessLevel(), 2);
    minion->LeaveOrder();
    EXPECT_EQ(minion->GetAccessLevel(), 1);
    EXPECT_EQ(CountEvents(EVENT_DESERTION), 1u);

    enttest::TTextSource legacy("OrderID=5\nTimeLastChecked=-200\nNumFramesToCheck=3\nNext=1\n");
    auto* loaded = new TDesertionOrder;
    EXPECT_TRUE(bool(loaded->Load(legacy.Filter())));
    // Next can still be matched, so Load consumed the lines before it and stopped there, leaving
    // the rest of the record to its reader.
    EXPECT_EQ(MatchKeyword(&legacy.Filter(), 1, "Next"), 0) << "the old keys are passed over";
    loaded->Cancel();
    order->Cancel();
}

// --- Fire safety locker and extinguish fires ---

TEST_F(WatchOrderTest, OnlyAValetFightsAReachableFire) {
    auto* locker = Place<TEntFireSafetyLocker>(kLocker, 1, 1);
    // The locker has to be processed once before its order is asked for.
    locker->Process();
    TExtinguishFiresOrder* order = locker->GetExtinguishOrder();
    ASSERT_NE(order, nullptr) << "in service: the locker makes its order";
    EXPECT_EQ(order->GetPriority(), kPriorityNone) << "no fire";
    auto* bench = Place<TEntObject>(kBench, 8, 8);
    bench->SetOnFire(true);
    ASSERT_TRUE(bench->IsBurning());
    EXPECT_EQ(order->GetPriority(), 1275);
    EXPECT_EQ(order->GetSuitability(Minion(5, 5)), -1.0f);
    // The Valet stands on the same tile as the minion just refused, so the difference comes from
    // the kind of minion and not from distance or reach.
    TEntMinion* valet = Minion(5, 5, kValet);
    EXPECT_GT(order->GetSuitability(valet), 0.0f);
    bench->SetFireTargeted(true);
    EXPECT_EQ(order->GetPriority(), kPriorityNone) << "a fire somebody fights is skipped";
    bench->SetFireTargeted(false);
    bench->SetOnFire(false);
}

TEST_F(WatchOrderTest, AValetFetchesTheExtinguisherPutsTheFireOutAndBringsItBack) {
    auto* locker = Place<TEntFireSafetyLocker>(kLocker, 1, 1);
    locker->Process();
    TExtinguishFiresOrder* order = locker->GetExtinguishOrder();
    auto* bench = Place<TEntObject>(kBench, 8, 8);
    bench->SetOnFire(true);
    TEntMinion* valet = Minion(5, 5, kValet);
    Assign(order, valet);
    // Stands in for a finished walk: the valet is put at the target of his move and his queue is
    // emptied, so the next Process finds him arrived. The target is read before the action is
    // cleared. A failed ASSERT leaves only this lambda, not the test.
    auto walk = [&] {
        auto* move = FindAction<TCEntityActionMoveTo>(valet);
        ASSERT_NE(move, nullptr);
        valet->SetPosition(move->GetTarget());
        valet->ClearActions(0);
    };
    EXPECT_FALSE(order->Process(valet));
    walk(); // to the locker
    EXPECT_FALSE(order->Process(valet));
    ASSERT_NE(valet->FindInventoryItem(ItemFireExtinguisher), nullptr) << "taken out at the locker";
    EXPECT_FALSE(locker->IsExtinguisherShown());
    // Clearing the queue plays the part of the finished action at the locker. Process answers
    // false at each stage and true only once the extinguisher is back.
    valet->ClearActions(0);
    EXPECT_FALSE(order->Process(valet));
    EXPECT_EQ(order->GetCurrentTarget(), bench);
    // The mark makes GetPriority skip this fire for others. It has to come off again when the fire
    // is out, as checked below.
    EXPECT_TRUE(bench->IsFireTargeted());
    walk(); // to the fire
    EXPECT_FALSE(order->Process(valet));
    EXPECT_TRUE(locker->IsFoamOn()) << "the spray plays";
    valet->ClearActions(0);
    EXPECT_FALSE(order->Process(valet));
    EXPECT_FALSE(bench->IsBurning());
    EXPECT_FALSE(bench->IsFireTargeted());
    EXPECT_FALSE(locker->IsFoamOn());
    walk(); // back to the locker
    EXPECT_TRUE(order->Process(valet));
    // GetFireExtinguisher names an extinguisher only while it is outside the locker, so null here
    // means it was returned.
    EXPECT_EQ(locker->GetFireExtinguisher(), nullptr);
    EXPECT_TRUE(locker->IsExtinguisherShown());
    valet->LeaveOrder();
}

TEST_F(WatchOrderTest, ADroppedExtinguisherHeldBySomeoneElseMakesTheValetWait) {
    auto* locker = Place<TEntFireSafetyLocker>(kLocker, 1, 1);
    locker->Process();
    TExtinguishFiresOrder* order = locker->GetExtinguishOrder();
    // Taken out directly, with no fire burning and no valet involved, so the priority below comes
    // from the missing extinguisher alone.
    locker->TakeExtinguisher();
    ASSERT_NE(locker->GetFireExtinguisher(), nullptr);
    EXPECT_FALSE(locker->CanBeDeleted()) << "while the extinguisher is out";
    EXPECT_FALSE(locker->IsExtinguisherShown());
    EXPECT_EQ(order->GetPriority(), 1275) << "the extinguisher lies outside";
    TEntMinion* other = Minion(6, 6);
    other->AddInventoryItem(locker->GetFireExtinguisher(), 0, TEntItem::CarriedInHand);
    TEntMinion* valet = Minion(5, 5, kValet);
    Assign(order, valet);
    EXPECT_FALSE(order->Process(valet));
    EXPECT_NE(FindAction<TCEntityActionWait>(valet), nullptr);

    effecttest::AddCountedPrototypes({"FIREEXTINGUISHER"}); // the foam runs only with its prototype
    locker->SetFoamOn(true);
    EXPECT_EQ(effecttest::CountStarts("FIREEXTINGUISHER"), 1);
    enttest::TTextSink sink;
    locker->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("FoamOn\n"), std::string::npos) << sink.Text();
    // The foam was switched on at the locker itself and not by a spraying valet, yet his leaving
    // the order still switches it off.
    valet->LeaveOrder();
    EXPECT_FALSE(locker->IsFoamOn()) << "leaving switches the foam off";
}

// An extinguisher destroyed where it lay outside its locker is gone: the
// locker makes a new one for the next fire, which the Valet fights through
// the game's frames, and the locker may then be deleted.
TEST_F(WatchOrderTest, AnExtinguisherDestroyedOutsideItsLockerIsReplacedForTheNextFire) {
    auto* locker = Place<TEntFireSafetyLocker>(kLocker, 1, 1);
    locker->Process();
    locker->TakeExtinguisher();
    TEntItem* lost = locker->GetFireExtinguisher();
    ASSERT_NE(lost, nullptr);
    lost->SetPosition(Tile(4, 2)->mCentre);
    // The id is read before Destroy, as the item must not be touched afterwards; it later tells
    // the new extinguisher from the lost one.
    const uint32_t lostID = lost->GetEntityID();
    lost->Destroy();
    TEntMinion* valet = Minion(5, 5, kValet);
    auto* bench = Place<TEntObject>(kBench, 8, 8);
    bench->SetOnFire(true);
    // At most 60 seconds of game time, ending as soon as the fire is out. No order is assigned by
    // hand, so the valet has to be given the job by the running game.
    for (int frame = 0; frame < 1800 && bench->IsBurning(); ++frame) {
        Frame(1.0 / 30.0);
        GetWorldGrid().Process();
        ProcessEntities();
        AdvancePlanningQueue();
        GetGameTaskManager()->Process();
    }
    EXPECT_FALSE(bench->IsBurning()) << "the fire is fought";
    // Looked up right after the fire goes out, while the valet still carries the extinguisher and
    // has not taken it back.
    TEntItem* used = valet->FindInventoryItem(ItemFireExtinguisher);
    EXPECT_TRUE(used && used->GetEntityID() != lostID) << "with a new extinguisher";
    // Up to 30 more seconds for the way back; the valet losing his order marks the end of the job.
    for (int frame = 0; frame < 900 && valet->GetOrder(); ++frame) {
        Frame(1.0 / 30.0);
        GetWorldGrid().Process();
        ProcessEntities();
        AdvancePlanningQueue();
        GetGameTaskManager()->Process();
    }
    EXPECT_EQ(locker->GetFireExtinguisher(), nullptr) << "brought back";
    EXPECT_EQ(locker->GetExtinguishOrder()->GetPriority(), kPriorityNone);
    EXPECT_TRUE(locker->CanBeDeleted());
}

} // namespace
