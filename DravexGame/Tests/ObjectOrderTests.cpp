// The orders objects make: deleting an object, maintaining it, and the
// standing orders of its interaction slots.
#include "DravexGame/AI/Minion/Orders/BuildObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/DeleteObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectInteractionOrder.h"
#include "DravexGame/AI/Minion/Orders/ObjectMaintenanceOrder.h"
#include "DravexGame/AI/Minion/Orders/TheftOrder.h"
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MoneyActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GoldStack.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/GUI/MoveObjectState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "TestSupport/DebugCapture.h"
#include "DravexGame/World/MoveRoute.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/ConsoleVar.h"

#include <cstdlib>
#include <functional>

namespace {

using namespace ordertest;

// The ids are the numbers at the front of the description file names that SetUp registers,
// 05000_Bench.desc and 05001_Crate.desc. CreateEntity is given the same ids, so constant and file
// name have to change together.
constexpr uint32_t kBench = 5000;
constexpr uint32_t kCrate = 5001;

// The bench's slots stand a tile in front of it and a tile behind.
const char* const kHotspots = "Hotspot\nHotspotName=Hotspot01\nHotspotPosition=0,2,0\n"
                              "Hotspot\nHotspotName=Hotspot02\nHotspotPosition=0,-2,0\n";

// The tests drive an order by hand. Process is called directly, and clearing the minion's queue
// plays the part of its actions running out, so each step of an order can be checked with no
// frames played. A false from Process means the worker stays on the order, a true that its turn is
// over.
class ObjectOrderTest : public TOrderWorldFixture {
protected:
    // A builder with its crate who has walked to a bench at 6,6 whose
    // footprint a waiting minion blocks: the order waits for it to clear.
    TBuildObjectOrder* BlockedBuild(TEntMinion*& worker) {
        // The blocker stands on 6,6, the one tile Bench puts into the footprint, so nothing else
        // can hold the build up. Of the three Process calls, the first notices the crate, the
        // second sends the worker walking and the third finds the footprint occupied.
        auto* order = new TBuildObjectOrder(Bench(6, 6));
        worker = Minion(1, 1);
        GiveCrate(worker);
        TEntMinion* blocker = Minion(6, 6);
        blocker->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(100)), 0); // stays put
        Assign(order, worker);
        EXPECT_FALSE(order->Process(worker)) << "has the crate already";
        EXPECT_FALSE(order->Process(worker));
        FinishWalk(worker);
        EXPECT_FALSE(order->Process(worker));
        return order;
    }
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        // Tests count on these values: a price of 1000, a Health of 100, and slot 0 for bored
        // minions with priorities 100 and 150. Each slot names its hotspot, so the HotspotName
        // entries must match those in kHotspots.
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Bench\n" + std::string(kHotspots) +
                                          "---\n---\n---\n---\nPurchaseCost=1000\n"
                                          "Health=100\nNumInteractionSlots=2\nInteractionReason=Bored\n"
                                          "HotspotName=Hotspot01\nStartPriority=100\nInterruptPriority=150\n"
                                          "InteractionReason=Working\nHotspotName=Hotspot02\nStartPriority=200\n",
                                      "05000_Bench.desc");
        worldtest::AddDescriptionText("ObjType=Item\nObjName=Crate\n---\n---\n---\nItemType=ObjectCrate\n---\n",
                                      "05001_Crate.desc");
    }
    TEntItem* GiveCrate(TEntMinion* minion) {
        auto* crate =
            dynamic_cast<TEntItem*>(CreateEntity(kCrate, minion->GetPosition(), kIdentityOrientation, NewEntityID()));
        crate->AddToGame(Player());
        minion->AddInventoryItem(crate, 0, 3);
        return crate;
    }
    TEntObject* Bench(int x, int y) {
        auto* object =
            dynamic_cast<TEntObject*>(CreateEntity(kBench, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        object->AddToGame(Player());
        // The footprint without a placement pattern: the one tile.
        object->GetCoveredTiles().push_back(Tile(x, y));
        return object;
    }
    // Takes the order first, while the manager takes the minion first. Going through the manager
    // ties minion and order together, which LeaveOrder later undoes.
    void Assign(TMinionOrder* order, TEntMinion* minion) { GetMinionOrderManager()->AssignMinion(minion, order); }
    // The minion's queue runs empty where its walk ends.
    void FinishWalk(TEntMinion* minion) {
        // Moves the minion straight to the target of its walk and empties the queue, so that the
        // next Process finds it arrived. A minion that is not walking fails the assertion, but
        // this leaves just the helper; the calling test runs on.
        auto* move = dynamic_cast<TCEntityActionMoveTo*>(minion->GetCurrentAction());
        ASSERT_NE(move, nullptr);
        minion->SetPosition(move->GetTarget());
        minion->ClearActions(0);
    }
};

TEST(DeletedObjectCashBackTest, PaysBackTheShareCutTowardZero) {
    // The percentage is applied in whole numbers and the rest dropped: 90 percent of 7 is 6.3 and
    // pays 6, and a free object pays back nothing.
    const struct {
        int32_t cost, percentage, expected;
    } cases[] = {{1000, 90, 900}, {1000, 33, 330}, {7, 90, 6}, {0, 90, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DeletedObjectCashBack(c.cost, c.percentage), c.expected) << c.cost << " at " << c.percentage;
    EXPECT_EQ(int(DeletedObjectCashBackPercentage), 90);
}

// Follows a deletion through its states: 1 while the worker walks, 2 after arrival and 3 after the
// next actions. The last part checks that repeated calls in state 3 do not destroy the bench
// twice.
TEST_F(ObjectOrderTest, ADeletedObjectIsPackedAndDestroyedOnce) {
    TEntObject* bench = Bench(6, 6);
    ASSERT_FALSE(bench->GetCoveredTiles().empty());
    auto* order = new TDeleteObjectOrder(bench);
    TEntMinion* worker = Minion(2, 2);
    EXPECT_EQ(order->GetPriority(), 570);
    // A suitability of zero or more means the minion may take the order, and -1 refuses it.
    // Workers and valets pass here, a scientist does not.
    EXPECT_GE(order->GetSuitability(worker), 0.0f);
    EXPECT_GE(order->GetSuitability(Minion(2, 3, kValet)), 0.0f);
    EXPECT_EQ(order->GetSuitability(Minion(2, 3, kScientist)), -1.0f);
    // Membership of a script's group withdraws the order by dropping its priority to none. The
    // group is deleted again before the worker is assigned, so the rest runs on a bench no script
    // holds.
    auto* group = new TCEntityGroupATNResource;
    group->AddMember(bench);
    EXPECT_EQ(order->GetPriority(), kPriorityNone) << "the scripts hold it";
    group->Delete();

    Assign(order, worker);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(order->GetDeleteState(), 1);
    FinishWalk(worker);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(order->GetDeleteState(), 2);
    worker->ClearActions(0);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(order->GetDeleteState(), 3);
    worker->ClearActions(0);

    // The count is taken just before state 3 is processed. Two Process calls and the worker's
    // leaving then add one task between them, where an order that started a destruction on each
    // call would add more.
    int tasks = GetGameTaskManager()->GetTaskCount();
    EXPECT_FALSE(order->Process(worker));
    EXPECT_FALSE(order->Process(worker));
    worker->LeaveOrder();
    EXPECT_EQ(GetGameTaskManager()->GetTaskCount(), tasks + 1) << "one destruction for the order's life";
    order->Cancel();
}

TEST_F(ObjectOrderTest, AWorkerOffTheWalkLeavesAndTheRecordRoundTrips) {
    TEntObject* bench = Bench(6, 6);
    auto* order = new TDeleteObjectOrder(bench);
    TEntMinion* worker = Minion(2, 2);
    Assign(order, worker);
    EXPECT_FALSE(order->Process(worker));
    // The queue is emptied without moving the worker, who is still at 2,2. Unlike FinishWalk this
    // looks like a walk that broke off, and the order answers by ending the worker's turn.
    worker->ClearActions(0);
    EXPECT_TRUE(order->Process(worker)) << "not at the build point";

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    char expected[64];
    // The expected text stops after the BuildPoint key, because the point itself depends on where
    // the order chose to send the worker. The state is 1, as the walk had begun before the worker
    // was turned away.
    std::snprintf(expected, sizeof expected, "ObjectToDelete=%u\nDeleteState=1\nBuildPoint=", bench->GetEntityID());
    EXPECT_NE(sink.Text().find(expected), std::string::npos) << sink.Text();
    // Type 5 has to produce a delete order, since the static_cast further down does not check it.
    // Load and PostLoad both run before the copy is asked for its object, which must be the very
    // same bench and not just an equal id.
    TMinionOrder* copy = CreateMinionOrder(5);
    enttest::TTextSource source(sink.Text());
    copy->Load(source.Filter());
    copy->PostLoad();
    EXPECT_EQ(static_cast<TDeleteObjectOrder*>(copy)->GetObjectToDelete(), bench);
    enttest::TTextSink again;
    copy->Save(again.Filter());
    // Only the part from ObjectToDelete onward is compared, so whatever the two records hold ahead
    // of it may differ between the order and its copy.
    EXPECT_EQ(again.Text().substr(again.Text().find("ObjectToDelete")),
              sink.Text().substr(sink.Text().find("ObjectToDelete")));
    copy->Cancel();
    order->Cancel();
}

// The object can go before its delete order does (its damage, another
// order, a loaded order naming an object its record does not hold): the
// order then has no target, asks for no minion and ends its worker's turn.
TEST_F(ObjectOrderTest, AnObjectGoneBeforeItsDeleteOrderLeavesTheOrderWithoutATarget) {
    TEntObject* bench = Bench(6, 6);
    auto* order = new TDeleteObjectOrder(bench);
    TEntMinion* worker = Minion(2, 2);
    EXPECT_EQ(order->GetPriority(), 570);
    bench->Destroy();
    // The order was built with a pointer to the bench, yet after the destruction it returns null
    // instead of a dangling address. Everything that asks an order for its object must therefore
    // accept null.
    ASSERT_EQ(order->GetObjectToDelete(), nullptr);
    EXPECT_EQ(order->GetTargetEntity(), nullptr);
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    EXPECT_LT(order->GetSuitability(worker), 0.0f);
    EXPECT_TRUE(order->Process(worker));
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    // With no object left the key is missing from the record altogether; no zero or stale id is
    // written.
    EXPECT_EQ(sink.Text().find("ObjectToDelete"), std::string::npos) << sink.Text();
    order->Cancel();
}

// Walks through two repetitions of a repair. The state goes from 2 to 3 when a repetition starts
// and back to 2 when it is over, and the Smarts are charged on that way back, not at the start.
TEST_F(ObjectOrderTest, MaintenanceRepairsOverTheAnimationAndCostsSmarts) {
    TEntObject* bench = Bench(6, 6);
    bench->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -60.0f);
    auto* order = new TObjectMaintenanceOrder(bench);
    EXPECT_EQ(order->GetPriority(), 700);
    TEntMinion* technician = Minion(2, 2, kTechnician);
    EXPECT_GE(order->GetSuitability(technician), 0.0f);
    EXPECT_EQ(order->GetSuitability(Minion(2, 3)), -1.0f) << "a worker does not repair";

    Assign(order, technician);
    EXPECT_FALSE(order->Process(technician));
    FinishWalk(technician);
    EXPECT_FALSE(order->Process(technician));
    technician->ClearActions(0);
    // Health is read before the Process that starts the repetition, so the difference of 20
    // belongs to this repetition alone.
    float health = bench->GetScale(TEntBuildingBlock::AttributeHealth);
    EXPECT_FALSE(order->Process(technician));
    EXPECT_EQ(order->GetMaintenanceState(), 3);
    // Without an animation the repetition's Health comes at once.
    GetGameTaskManager()->Process();
    EXPECT_FLOAT_EQ(bench->GetScale(TEntBuildingBlock::AttributeHealth), health + 20.0f);
    technician->ClearActions(0);
    // The technician pays 5 Smarts in the Process after the repetition, so the value has to be
    // read after the health has arrived and before that call.
    float smarts = technician->GetScale(TEntBuildingBlock::AttributeSmarts);
    EXPECT_FALSE(order->Process(technician));
    EXPECT_FLOAT_EQ(technician->GetScale(TEntBuildingBlock::AttributeSmarts), smarts - 5.0f);
    EXPECT_EQ(order->GetMaintenanceState(), 2);

    // With a 13111 of the player's in the game a repetition brings twice as
    // much.
    Player()->GetTypeCounts().AdjustDescriptionCount(TObjectMaintenanceOrder::kDoubleRepairDescription, 1);
    // The bench is damaged again to make room for the doubled repair, and health is read anew
    // afterwards. The comparison is with this fresh value: 2 times 20 gives the 40 expected.
    bench->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -60.0f);
    health = bench->GetScale(TEntBuildingBlock::AttributeHealth);
    EXPECT_FALSE(order->Process(technician));
    GetGameTaskManager()->Process();
    EXPECT_FLOAT_EQ(bench->GetScale(TEntBuildingBlock::AttributeHealth), health + 40.0f);
    // The count was raised without any such object in the game, so it is lowered by the same 1
    // here to leave the player's counts balanced.
    Player()->GetTypeCounts().AdjustDescriptionCount(TObjectMaintenanceOrder::kDoubleRepairDescription, -1);
    technician->ClearActions(0);
    EXPECT_FALSE(order->Process(technician));

    // Below a fifth of its Smarts a technician stops and is not chosen.
    technician->SetScale(TEntBuildingBlock::AttributeSmarts, 19.0f);
    // The limit holds in two places: Process ends the turn of a technician already at work, and
    // GetSuitability refuses him so that he is not picked straight away again.
    EXPECT_TRUE(order->Process(technician));
    EXPECT_EQ(order->GetSuitability(technician), -1.0f);
    technician->LeaveOrder();
    order->Cancel();
}

// The task gives its health evenly over its duration: 40 over 2 seconds is a rate of 20 a second,
// so half a second brings 10. Ended early, it pays the other 30 at once, and the total is 40
// either way.
TEST_F(ObjectOrderTest, TheRepairTaskSpreadsItsHealthAndFinishesWhenDestroyedEarly) {
    TEntObject* bench = Bench(6, 6);
    // Eighty points of damage leave room for the whole 40, so a full health bar cannot cut the
    // repair short and hide a wrong amount.
    bench->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -80.0f);
    float health = bench->GetScale(TEntBuildingBlock::AttributeHealth);
    enttest::TGameTimeStepper clock;
    auto* task = new TRepairContineously;
    task->Start(bench, 2.0f, 40.0f);
    EXPECT_FLOAT_EQ(task->GetRate(), 20.0f);
    clock.Step(0.5);
    task->Process();
    EXPECT_NEAR(bench->GetScale(TEntBuildingBlock::AttributeHealth), health + 10.0f, 0.01f);
    // The task is ended here with 1.5 seconds still to run. The test does not touch its pointer
    // after this and reads the result from the bench.
    GetGameTaskManager()->DestroyAll();
    EXPECT_NEAR(bench->GetScale(TEntBuildingBlock::AttributeHealth), health + 40.0f, 0.01f);
}

TEST_F(ObjectOrderTest, SlotOrdersAreNamedForTheirSlotAndABoredMinionUsesTheNearestOnce) {
    TEntObject* near = Bench(3, 3);
    TEntObject* far = Bench(8, 8);
    auto* nearOrder = new TObjectInteractionOrder(near, 0);
    auto* farOrder = new TObjectInteractionOrder(far, 0);
    // The name is put together from the object's ObjName and the slot's index, and the priorities
    // come from the slot's entry in the description: StartPriority 100 before a minion is
    // assigned, InterruptPriority 150 for the assigned one.
    EXPECT_EQ(nearOrder->GetName(), TString("Use Bench Slot0"));
    EXPECT_EQ(nearOrder->GetPriority(), 100);
    EXPECT_EQ(nearOrder->GetAssignedPriority(), 150);
    TEntMinion* minion = Minion(2, 2);
    // The noise is a global that other code reads too, so it is set to zero for the comparison and
    // put back afterwards. EXPECT does not leave the test on a failure, so the restoring line is
    // reached in any case.
    float saved = BoredObjectSelectionNoise;
    BoredObjectSelectionNoise = 0.0f;
    // A lower suitability is the better one: the bench at 3,3 must come out below the one at 8,8
    // for a minion at 2,2. Five rounds show that with the noise at zero the answer does not vary.
    for (int i = 0; i < 5; ++i) EXPECT_LT(nearOrder->GetSuitability(minion), farOrder->GetSuitability(minion));
    BoredObjectSelectionNoise = saved;

    enttest::TTextSink sink;
    nearOrder->Save(sink.Filter());
    char expected[64];
    std::snprintf(expected, sizeof expected, "TargetObject=%u\nSlotIndex=0\n", near->GetEntityID());
    EXPECT_NE(sink.Text().find(expected), std::string::npos) << sink.Text();
    nearOrder->Cancel();
    farOrder->Cancel();
}

// A trainer must stand above the trainee: one of the trainee's own
// AdvancementLevel is never eligible, one a level up in the same scheme is.
TEST_F(ObjectOrderTest, ATrainerOfTheTraineesOwnLevelIsNeverEligible) {
    // Three kinds of minion: 5010 is the trainee at level 1 whose route leads to 5012, 5011 is
    // another at level 1, and 5012 stands at level 2.
    AddMinionDescription(5010, "AdvancementLevel=1\nAdvancementRoute=5012\n");
    AddMinionDescription(5011, "AdvancementLevel=1\n");
    AddMinionDescription(5012, "AdvancementLevel=2\n");
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Dojo\nHotspot\nHotspotName=A\nHotspotPosition=0,2,0\n"
                                  "Hotspot\nHotspotName=B\nHotspotPosition=0,-2,0\n---\n---\n---\n---\nHealth=100\n"
                                  "NumInteractionSlots=2\nInteractionReason=Training\nHotspotName=A\n"
                                  "StartPriority=100\nTrainingGiven=5010,5012\n"
                                  "InteractionReason=Trainer\nHotspotName=B\nStartPriority=100\n",
                                  "05003_Dojo.desc");
    auto* dojo =
        dynamic_cast<TEntObject*>(CreateEntity(5003, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
    dojo->AddToGame(Player());
    dojo->GetCoveredTiles().push_back(Tile(6, 6));
    // Creates the orders of the slots. FindSlotOrder has nothing to find before this call. Slot 0
    // gets the trainee's order and slot 1 the trainer's, in the sequence the description lists
    // them.
    dojo->UpdateOrders();
    auto* training = dynamic_cast<TTrainingOrder*>(FindSlotOrder(dojo, 0));
    auto* trainer = dynamic_cast<TTrainingOrder*>(FindSlotOrder(dojo, 1));
    ASSERT_TRUE(training && trainer);
    TEntMinion* trainee = Minion(2, 2, 5010);
    trainee->SetAdvancementScheme(0);
    EXPECT_EQ(trainer->GetPriority(), kPriorityNone) << "no trainee yet";
    ASSERT_NE(training->GetPriority(), kPriorityNone);
    // Called for its side effect, the result being dropped: asking a trainee's order for the
    // suitability of a minion makes that minion its nominee. The trainer's order has a priority
    // only once there is a nominee to train.
    training->GetSuitability(trainee);
    ASSERT_EQ(training->GetNominee(), trainee);
    EXPECT_NE(trainer->GetPriority(), kPriorityNone);
    // The minion of description 5011 is at level 1 like the trainee and is turned down; the one of
    // 5012 at level 2 is accepted.
    EXPECT_FALSE(trainer->IsEligibleMinion(Minion(3, 3, 5011)));
    EXPECT_TRUE(trainer->IsEligibleMinion(Minion(4, 4, 5012)));

    // Alone on the pair, the trainee waits more than 10 screen frames for
    // its trainer, however often it is asked within one frame.
    Assign(training, trainee);
    // Fifteen calls with no frame drawn in between must not use up the patience of 10 frames,
    // which shows that frames are counted and not calls.
    for (int step = 0; step < 15; ++step) ASSERT_FALSE(training->Process(trainee)) << step;
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    // Each pass starts and ends one screen frame. The order holds the trainee through frames 1 to
    // 10 and lets it go at frame 11, the first that is more than 10.
    for (int frame = 1; frame <= 11; ++frame) {
        ASSERT_TRUE(TScreen::StartFrame(true, true, 0));
        TScreen::EndFrame(true, true);
        EXPECT_EQ(training->Process(trainee), frame == 11) << frame;
    }
    TScreen::Close3D();
    trainee->LeaveOrder();
}

// Frames in the game's order on a clock stepped by hand: the world grid,
// every entity, the planning queue and the game's task pass (the minion
// orders and the repairs), until done says so.
class ObjectOrderFrameTest : public ObjectOrderTest {
protected:
    // The condition is asked before each frame, so one that already holds plays none. Reaching the
    // limit is not reported, and callers must check the outcome themselves. At 30 frames a second
    // a limit of 1800 is one minute of game time.
    void PlayFrames(int frames, const std::function<bool()>& done) {
        for (int frame = 0; frame < frames && !done(); ++frame) {
            mClock.Step(1.0 / 30.0);
            GetWorldGrid().Process();
            ProcessEntities();
            AdvancePlanningQueue();
            GetGameTaskManager()->Process();
        }
    }
    // One clock serves the whole test, so a second PlayFrames carries on from the time where the
    // first stopped.
    enttest::TGameTimeStepper mClock;
};

// A bench walled in on its four sides is reached only across a corner: the
// object asks for its repair, the manager sends the technician, and he
// repairs it from the corner tile.
TEST_F(ObjectOrderFrameTest, AnObjectReachableOnlyFromACornerIsRepaired) {
    // Paint takes a range for each axis, so every call here covers one tile: 5,6 and 7,6, then 6,5
    // and 6,7. The four diagonal neighbours stay free, and they are the places a technician can
    // work from.
    Paint(5, 5, 6, 6, mWall);
    Paint(7, 7, 6, 6, mWall);
    Paint(6, 6, 5, 5, mWall);
    Paint(6, 6, 7, 7, mWall);
    TEntObject* bench = Bench(6, 6);
    // The test creates no order and assigns nobody. The damage alone has to bring about the repair
    // through the frames that follow.
    bench->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -50.0f);
    TEntMinion* technician = Minion(2, 2, kTechnician);
    PlayFrames(1800, [&] { return bench->GetAttributeFraction(TEntBuildingBlock::AttributeHealth) >= 1.0f; });
    EXPECT_FLOAT_EQ(bench->GetAttributeFraction(TEntBuildingBlock::AttributeHealth), 1.0f);
    TGridTile* at = WorldToTile(technician->GetPosition());
    ASSERT_NE(at, nullptr);
    int column = 0, row = 0;
    at->GetCoords(column, row);
    // Both distances must be exactly 1, as at 5,5 or 7,5. A tile beside the bench would have one
    // of them 0 and would mean he stood in a wall.
    EXPECT_TRUE(std::abs(column - 6) == 1 && std::abs(row - 6) == 1) << "on a corner of the bench";
}

// A thief takes a bar from a gold stack and carries it to the stash. Both
// block their tiles, which then have no links: each is reached from the
// free tile beside it found through the grid, a corner one included.
TEST_F(ObjectOrderFrameTest, AThiefCarriesABarFromAStackToAStashThatBlockItsTiles) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Stash\n---\nHealth=100\nBlocksTiles=true\n",
                                  "13002_Stash.desc");
    worldtest::AddDescriptionText("ObjType=GoldStack\nObjName=Gold\n---\nHealth=100\nBlocksTiles=true\n",
                                  "13007_Gold.desc");
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Bar\n---\n---\n---\nItemType=GoldBar\n---\n",
                                  "10032_Bar.desc");
    // Places an object so that it really blocks: the tile gets its occupant and the finished flag
    // first, and the links are rebuilt after that over tiles 0 to 11 both ways, because they are
    // worked out from the state of the tiles.
    auto blocking = [&](uint32_t id, int x, int y) {
        auto* object =
            dynamic_cast<TEntObject*>(CreateEntity(id, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        object->AddToGame(Player());
        object->GetCoveredTiles().push_back(Tile(x, y));
        Tile(x, y)->mOccupant = object;
        Tile(x, y)->mFlags |= TileFlagFinishedObject;
        GetWorldGrid().UpdateNeighbourLinks(0, 11, 0, 11);
        return object;
    };
    auto* stack = dynamic_cast<TEntGoldStack*>(blocking(TTheftOrder::kGoldStackDescription, 8, 3));
    ASSERT_NE(stack, nullptr);
    stack->SetNumGoldBars(3);
    TEntObject* stash = blocking(TTheftOrder::kStashDescription, 4, 8);
    // Makes sure the setting is right before anything is played. With either tile walkable the
    // thief could step onto it, and the search for a free tile beside it would go untested.
    ASSERT_TRUE(Tile(8, 3)->IsSolid() && Tile(4, 8)->IsSolid());
    TEntMinion* thief = Minion(2, 2);
    // The theft order is already with the manager and is looked up there, so the test neither
    // creates it nor cancels it at the end.
    TMinionOrder* theft = GetMinionOrderManager()->FindOrderByType(29);
    ASSERT_NE(theft, nullptr);
    Assign(theft, thief);
    bool carried = false;
    // The bar is gone again once it lies in the stash, so having carried it is remembered as soon
    // as it is seen. Without that the end would look the same as a theft that never happened.
    PlayFrames(1800, [&] {
        carried = carried || thief->FindInventoryItem(ItemGoldBar);
        return carried && thief->GetOrder() != theft;
    });
    EXPECT_EQ(stack->GetNumGoldBars(), 2) << "one bar taken";
    EXPECT_TRUE(carried);
    EXPECT_EQ(thief->FindInventoryItem(ItemGoldBar), nullptr) << "left at the stash";
    EXPECT_NE(thief->GetOrder(), theft) << "done";
    // Occupant and flag were set by hand and are taken back by hand, so no tile keeps pointing at
    // an object. Each was created at the centre of its tile, which is why its position leads back
    // to the right one.
    for (TEntity* object : {static_cast<TEntity*>(stack), static_cast<TEntity*>(stash)}) {
        TGridTile* tile = WorldToTile(object->GetPosition());
        tile->mOccupant = nullptr;
        tile->mFlags &= ~uint32_t(TileFlagFinishedObject);
    }
}

// A repair under way is saved with the level's dynamic tasks and comes back
// bound to its object; a repair whose object is destroyed ends.
TEST_F(ObjectOrderTest, ARepairUnderWayIsSavedAndEndsWithItsObject) {
    TEntObject* bench = Bench(6, 6);
    bench->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -80.0f);
    enttest::TGameTimeStepper clock;
    auto* task = new TRepairContineously;
    task->Start(bench, 2.0f, 40.0f);
    // Half a second of the 2 is used up before saving. At 20 a second that is 10 of the 40 given,
    // with 1.5 seconds left for the record to carry.
    clock.Step(0.5);
    GetGameTaskManager()->Process();
    enttest::TTextSink sink;
    SaveDynamicSerialisation(&sink.Filter());
    const std::string saved = sink.Text();
    EXPECT_NE(saved.find("TRepairContineously:"), std::string::npos) << saved;
    EXPECT_NE(saved.find("m_uObjectID=" + std::to_string(bench->GetEntityID())), std::string::npos) << saved;

    // The first task is ended so that it cannot repair alongside the loaded one. Health is read
    // after that, which keeps anything the first task still gave out of the later comparison.
    task->SetFinished();
    GetGameTaskManager()->Process();
    const float health = bench->GetScale(TEntBuildingBlock::AttributeHealth);
    // The reader is handed the text after the first line of the saved block. Reading and creating
    // are two steps: the tasks exist only after CreateDynamicSerialisedTasks.
    enttest::TTextSource source(saved.substr(saved.find('\n') + 1));
    EXPECT_TRUE(ReadDynamicSerialisation(&source.Filter()));
    CreateDynamicSerialisedTasks();
    TRepairContineously* loaded = nullptr;
    // The loading hands back no pointer, so the new task is searched for in the registry of
    // dynamic tasks by its type.
    for (TDynamicSerialise* each : TDynamicSerialise::GetRegistry())
        if (auto* repair = dynamic_cast<TRepairContineously*>(each)) loaded = repair;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetObject(), bench);
    EXPECT_FLOAT_EQ(loaded->GetTimeLeft(), 1.5f);
    clock.Step(0.5);
    GetGameTaskManager()->Process();
    // Half a second at the old rate of 20 brings 10 more, so the loaded task continues at the
    // speed of the first and does not start over.
    EXPECT_NEAR(bench->GetScale(TEntBuildingBlock::AttributeHealth), health + 10.0f, 0.01f) << "it goes on";

    // This reference keeps the task readable after it has finished and the task manager has let go
    // of it; the Release at the end gives it back.
    loaded->AddRef();
    bench->Destroy();
    clock.Step(0.5);
    GetGameTaskManager()->Process();
    EXPECT_TRUE(loaded->IsFinished()) << "nothing left to repair";
    loaded->Release();
}

// A trainer slot's order cancelled (its slot unreachable for a while) goes
// from its pair for good: the trainee's order pairs again with the order the
// slot gets next, at the manager's next ranking.
TEST_F(ObjectOrderTest, ATrainingOrderWhosePartnerIsCancelledPairsAgain) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Dojo\nHotspot\nHotspotName=A\nHotspotPosition=0,2,0\n"
                                  "Hotspot\nHotspotName=B\nHotspotPosition=0,-2,0\n---\n---\n---\n---\nHealth=100\n"
                                  "NumInteractionSlots=2\nInteractionReason=Training\nHotspotName=A\n"
                                  "StartPriority=100\nInteractionReason=Trainer\nHotspotName=B\nStartPriority=100\n",
                                  "05004_Dojo.desc");
    auto* dojo =
        dynamic_cast<TEntObject*>(CreateEntity(5004, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
    dojo->AddToGame(Player());
    dojo->GetCoveredTiles().push_back(Tile(6, 6));
    dojo->UpdateOrders();
    auto* training = dynamic_cast<TTrainingOrder*>(FindSlotOrder(dojo, 0));
    auto* trainer = dynamic_cast<TTrainingOrder*>(FindSlotOrder(dojo, 1));
    ASSERT_TRUE(training && trainer);
    // Pairing is done in the manager's ranking, so it has to run once before there is a partner to
    // look at.
    GetMinionOrderManager()->Process();
    ASSERT_EQ(training->GetPartnerOrder(), trainer);

    // The id is kept because the trainer's pointer must not be used once the order is cancelled.
    // Looking it up by number tells whether the order is gone without touching it.
    const int32_t trainerID = trainer->GetOrderID();
    dojo->GetInteractionSlot(1)->CancelOrder();
    ASSERT_EQ(GetMinionOrderManager()->FindOrder(trainerID), nullptr) << "nobody holds the cancelled order";
    // The slot is empty after the cancel, and this call gives it a new order. The pair then forms
    // at the next ranking, and both sides must name each other; a link in one direction alone
    // would not be enough.
    dojo->UpdateOrders();
    auto* next = dynamic_cast<TTrainingOrder*>(FindSlotOrder(dojo, 1));
    ASSERT_NE(next, nullptr);
    GetMinionOrderManager()->Process();
    EXPECT_EQ(training->GetPartnerOrder(), next);
    EXPECT_EQ(next->GetPartnerOrder(), training);
}

TEST_F(ObjectOrderTest, BuildObjectWaitsForTheBlueprintAndOnlyWorkersAndValetsBuild) {
    TEntObject* bench = Bench(6, 6);
    auto* order = new TBuildObjectOrder(bench);
    EXPECT_EQ(order->GetPriority(), kPriorityNone) << "no money to buy it with";
    EXPECT_EQ(order->GetSuitability(Minion(1, 1)), -1.0f);
    // The 5000 covers the bench's price of 1000. Before this the same worker was refused, so it is
    // the money and not the kind of minion that made the difference.
    StrongRoomHolding(5000);
    EXPECT_GE(order->GetSuitability(Minion(1, 1)), 0.0f);
    EXPECT_GE(order->GetSuitability(Minion(1, 2, kValet)), 0.0f);
    EXPECT_EQ(order->GetSuitability(Minion(1, 3, kScientist)), -1.0f);
    EXPECT_EQ(order->GetPriority(), 560);
    {
        // The controller lives in this block alone, so the global pointer to it is cleared before
        // the block ends. The states are popped first, which also ends the drag, as the check
        // after the block confirms.
        TWorldGuiController controller;
        SetGameGuiController(&controller);
        controller.PushUIState(&GetDefaultUIState(), -1);
        StartMoveObject(bench);
        EXPECT_EQ(GetTopMoveObjectStateObject(), bench);
        EXPECT_EQ(order->GetPriority(), kPriorityNone) << "the player still drags it";
        controller.PopToUIState(nullptr);
        SetGameGuiController(nullptr);
    }
    EXPECT_EQ(GetTopMoveObjectStateObject(), nullptr);
    // A footprint tile marked as a planned site takes the order's priority away again, though the
    // money is there and nobody drags the bench any more.
    Tile(6, 6)->mFlags |= TileFlagPlannedSite;
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    order->Cancel();
}

// The purchase: the money for the bench from the strong room, paid at the
// depot, which hands over the crate; without money the order rests 30 s.
TEST_F(ObjectOrderTest, TheBuyerFetchesTheMoneyPaysAtTheDepotAndTakesTheCrate) {
    worldtest::AddDescriptionText("ObjType=Briefcase\nObjName=Case\n---\n---\n---\nItemType=Briefcase\n---\n",
                                  "05002_Case.desc");
    TEntObject* bench = Bench(6, 6);
    auto* order = new TBuildObjectOrder(bench);
    TEntMinion* worker = Minion(1, 1);
    Assign(order, worker);

    // 500 in the bank: a trip for the price of 1000 finds no strong room.
    StrongRoomHolding(500);
    Player()->UpdateCash();
    EXPECT_TRUE(order->Process(worker)) << "no strong room holds the price";
    // The failed trip sets a rest of 30 seconds. Process is called directly below and gets the
    // worker going as soon as there is money, with no time passing on the clock.
    EXPECT_EQ(order->GetFailDelay().GetIntMilliSeconds(), 30000);
    StrongRoomHolding(5000);
    Player()->UpdateCash();
    EXPECT_FALSE(order->Process(worker));
    auto* fetch = dynamic_cast<TCEntityActionGetMoneyFromStrongRoom*>(worker->GetCurrentAction());
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->GetMoneyToTake(), 1000) << "the price, less than a full trip";
    EXPECT_EQ(order->GetMoneyInTransit(), 1000);
    // The fetch is not played out. Its queue is emptied, and the briefcase made next is what the
    // worker would have come back with: the full 1000, marked for this bench and carried in hand.
    worker->ClearActions(0);

    auto* briefcase =
        dynamic_cast<TEntBriefcase*>(CreateEntity(5002, worker->GetPosition(), kIdentityOrientation, NewEntityID()));
    briefcase->AddToGame(Player());
    briefcase->SetMoney(1000, 0);
    briefcase->SetEarmarkedForEntityID(bench->GetEntityID());
    worker->AddInventoryItem(briefcase, 0, TEntItem::CarriedInHand);
    EXPECT_FALSE(order->Process(worker));
    auto* pay = dynamic_cast<TCEntityActionAddMoneyToPurchase*>(worker->GetCurrentAction());
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->GetDepot(), mDepot);
    worker->ClearActions(0);

    // The payment is made directly at the depot and covers the whole price, so the crate is in the
    // worker's inventory when the call returns. It takes over the bench's mark, which ties it to
    // this purchase.
    mDepot->AddMoneyToPurchase(kBench, worker);
    TEntItem* crate = worker->FindInventoryItem(ItemObjectCrate);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetEarmarkedForEntityID(), bench->GetEntityID());
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(order->GetPurchaseState(), 1);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(order->GetPurchaseState(), 2) << "on its way beside the bench";
    order->Cancel();
}

TEST_F(ObjectOrderTest, ABlockedFootprintIsWaitedForElevenSecondsAndTheWaitIsSaved) {
    enttest::TGameTimeStepper clock;
    TEntMinion* worker = nullptr;
    TBuildObjectOrder* order = BlockedBuild(worker);
    ASSERT_TRUE(order->IsWaitingForBuildAreaToClear());
    clock.Step(4.0);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    // The start of the wait is written relative to the moment of saving: begun 4 seconds ago gives
    // -4000 milliseconds. A record like this can be read by a run whose clock shows another time.
    EXPECT_NE(sink.Text().find("WaitingForBuildAreaToClear=true\nTimeWaitStarted=-4000\n"), std::string::npos)
        << sink.Text();
    TMinionOrder* copy = CreateMinionOrder(2);
    enttest::TTextSource source(sink.Text());
    copy->Load(source.Filter());
    copy->PostLoad();
    enttest::TTextSink again;
    copy->Save(again.Filter());
    EXPECT_EQ(again.Text().substr(again.Text().find("BuildObject=")),
              sink.Text().substr(sink.Text().find("BuildObject=")));
    copy->Cancel();

    // Four seconds and seven make exactly 11, which is still within the wait; the limit has to be
    // passed. At 12 the order first marks itself as failing and returns false, and the call after
    // that ends the turn.
    clock.Step(7.0);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_FALSE(order->GetFailAfterCurrentActions()) << "11 seconds are still waited";
    clock.Step(1.0);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_TRUE(order->GetFailAfterCurrentActions());
    EXPECT_TRUE(order->Process(worker));
    worker->LeaveOrder();
    // Leaving the order clears the failure mark, so the next worker does not inherit it.
    EXPECT_FALSE(order->GetFailAfterCurrentActions());
    order->Cancel();
}

// A wait saved 33.5 ms in keeps its start to the microsecond: loaded as a
// later run (its timer from 0) reads it, it gives up in the frame the
// played-on one does. The whole milliseconds alone (an older save, which
// loads as before) start it half a millisecond late, and with the played-on
// frame passing the 11 seconds by 57 microseconds it gives up a frame late.
TEST_F(ObjectOrderTest, ABlockedFootprintsWaitGivesUpOverALoadInTheFrameThePlayedOnOneDoes) {
    // The step is chosen to fall just past the limit: 0.0335 and 329 steps of 0.033333 make
    // 11.000057 seconds. With a start rounded to 33 milliseconds the sum is 10.999557, and a frame
    // 330 is needed.
    constexpr double kStep = 0.033333;
    enttest::TGameTimeStepper clock;
    TEntMinion* worker = nullptr;
    TBuildObjectOrder* order = BlockedBuild(worker);
    ASSERT_TRUE(order->IsWaitingForBuildAreaToClear());
    clock.Step(0.0335);
    EXPECT_FALSE(order->Process(worker));
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    const std::string saved = sink.Text();
    ASSERT_NE(saved.find("TimeWaitStarted=-33\nWaitStarted=0.033500\n"), std::string::npos) << saved;
    // Counts the frames until the order marks itself as failing. The cap of 400 lies well above
    // the 329 expected and keeps an order that never gives up from looping for ever.
    auto framesToGiveUp = [&](TBuildObjectOrder* waiting) {
        int frames = 0;
        for (; frames < 400 && !waiting->GetFailAfterCurrentActions(); ++frames) {
            clock.Step(kStep);
            waiting->Process(worker);
        }
        return frames;
    };
    const int played = framesToGiveUp(order);
    ASSERT_EQ(played, 329);
    worker->LeaveOrder();
    worker->ClearActions(0);

    std::string older = saved;
    // The search finds the exact field and skips TimeWaitStarted, whose value begins with a minus
    // sign and not a 0. The whole line is then cut out with its newline, leaving the record an
    // older save would hold.
    const size_t exact = older.find("WaitStarted=0");
    older.erase(exact, older.find('\n', exact) + 1 - exact);
    const struct {
        const char* mWhat;
        const std::string& mText;
        int mFrames;
    } cases[] = {{"this save", saved, played}, {"an older save", older, played + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Each case starts with the clock back at zero. The wait then began before time zero, so
        // the loaded start is negative and must be taken as such.
        GetGameTimer().SetTime(TTime::Zero);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        auto* copy = dynamic_cast<TBuildObjectOrder*>(CreateMinionOrder(2));
        ASSERT_NE(copy, nullptr);
        enttest::TTextSource source(c.mText);
        copy->Load(source.Filter());
        copy->PostLoad();
        enttest::TTextSink again;
        copy->Save(again.Filter());
        EXPECT_EQ(again.Text().substr(again.Text().find("BuildObject=")), c.mText.substr(c.mText.find("BuildObject=")));
        // Loaded, the order lists the worker again as its record does.
        EXPECT_EQ(framesToGiveUp(copy), c.mFrames);
        // The worker is used again by the next copy, so its queue is emptied and the copy
        // cancelled before another one is loaded.
        worker->ClearActions(0);
        copy->Cancel();
    }
    order->Cancel();
}

TEST_F(ObjectOrderTest, AMoveFetchesItsSourceOrCrateAndAlwaysSavesTheWaitTime) {
    TEntObject* source = Bench(3, 3);
    TEntObject* blueprint = Bench(8, 8);
    auto* order = new TMoveObjectOrder(blueprint);
    EXPECT_EQ(order->GetPriority(), kPriorityNone) << "no partner";
    // The partner is the object to be moved, and without it the order has no priority. The player
    // is shown this source object, not the blueprint.
    blueprint->SetMovePartner(source);
    EXPECT_EQ(order->GetPriority(), 535);
    EXPECT_EQ(order->GetDisplayedObject(), source);
    TEntMinion* worker = Minion(1, 1);
    EXPECT_GE(order->GetSuitability(worker), 0.0f);
    GetMinionOrderManager()->AssignMinion(worker, order);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_EQ(order->GetBuildState(), 3);
    worker->ClearActions(0);
    // As the worker was not moved to the source, the emptied queue counts as a walk that failed
    // and the turn ends.
    EXPECT_TRUE(order->Process(worker)) << "not at the source object";

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    // The order is not waiting, and the time is written even so. Its value is left out of the
    // expected text.
    EXPECT_NE(sink.Text().find("WaitingForBuildAreaToClear=false\nTimeWaitStarted="), std::string::npos) << sink.Text();
    worker->LeaveOrder();
    blueprint->SetMovePartner(nullptr);
    order->Cancel();
}

TEST_F(ObjectOrderTest, PackingPutsTheSourceObjectInTheBlueprintsPlaceWithItsOrderAndACrate) {
    // The hotspot half a tile below the crate's centre gives the packed crate an offset from the
    // minion, which the position check at the end needs.
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Packed\nHotspot\nHotspotName=Pos_Dummy_PickUpItem\n"
                                  "HotspotPosition=0,-0.5,0\n---\n---\n---\nItemType=PackedCrate\n---\n",
                                  "10003_Packed.desc");
    TEntObject* source = Bench(3, 3);
    TEntObject* blueprint = Bench(8, 8);
    blueprint->SetMovePartner(source);
    blueprint->SetStatus(7);
    // The order is taken from the blueprint's own handle and not created by the test, because the
    // handle itself has to pass to the source object along with the order.
    TObjectOrderHandle* token = blueprint->GetManipulationOrder();
    ASSERT_NE(token, nullptr);
    auto* order = dynamic_cast<TMoveObjectOrder*>(token->mOrder);
    ASSERT_NE(order, nullptr);
    // The blueprint was held through a retiling: the object that takes its
    // place is held with it.
    GetWorldGrid().Hold(blueprint);
    TEntMinion* worker = Minion(1, 1);
    Assign(order, worker);
    EXPECT_FALSE(order->Process(worker));
    FinishWalk(worker);
    EXPECT_FALSE(order->Process(worker)) << "packing";
    worker->ClearActions(0);
    EXPECT_FALSE(order->Process(worker)) << "packed";

    // After the packing the order builds the source object and starts again at state 0. Place,
    // status, handle and grid hold have moved over from the blueprint, which keeps neither order
    // nor partner.
    EXPECT_EQ(order->GetBuildObject(), source);
    EXPECT_EQ(order->GetBuildState(), 0);
    EXPECT_EQ(source->GetPosition(), blueprint->GetPosition());
    EXPECT_EQ(source->GetStatus(), 7);
    EXPECT_EQ(source->GetManipulationOrder(), token) << "the order goes on for the source object";
    EXPECT_EQ(token->mTarget, source);
    EXPECT_EQ(blueprint->GetManipulationOrder(), nullptr);
    EXPECT_EQ(blueprint->GetMovePartner(), nullptr);
    EXPECT_TRUE(GetWorldGrid().IsHeld(source));
    auto* crate = dynamic_cast<TEntItem*>(source->GetMovePartner());
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetEarmarkedForEntityID(), source->GetEntityID());
    // The crate is put down so that its pick-up point, 0.5 below its centre in y, meets the
    // minion. The centre therefore lies 0.5 above him: for a minion at y 3 it is 3.5.
    TVector3 expected = worker->GetPosition();
    expected.y += 0.5f;
    EXPECT_NEAR(crate->GetPosition().x, expected.x, 1e-4f);
    EXPECT_NEAR(crate->GetPosition().y, expected.y, 1e-4f) << "its pick-up point at the minion";
    worker->LeaveOrder();
}

TEST_F(ObjectOrderTest, ACrateLeftInADepotIsFetchedThroughTheDepot) {
    TEntObject* target = Bench(8, 8);
    auto* crate =
        dynamic_cast<TEntItem*>(CreateEntity(kCrate, Tile(1, 0)->mCentre, kIdentityOrientation, NewEntityID()));
    crate->AddToGame(Player());
    // Making the depot the occupant of the crate's tile is what lets the grid say that the crate
    // lies in it.
    Tile(1, 0)->mOccupant = mDepot;
    ASSERT_EQ(GetWorldGrid().GetDepotAt(crate), mDepot);
    target->SetMovePartner(crate);
    auto* order = new TMoveObjectOrder(target);
    TEntMinion* worker = Minion(1, 1);
    // The crate is as far as the depot's way in, not where it lies inside.
    const TVector3 entry = mDepot->GetEntryPoint(), at = worker->GetPosition();
    ASSERT_NE(entry, crate->GetPosition());
    EXPECT_FLOAT_EQ(order->GetSuitability(worker),
                    (entry.x - at.x) * (entry.x - at.x) + (entry.y - at.y) * (entry.y - at.y));
    Assign(order, worker);
    EXPECT_FALSE(order->Process(worker));
    std::vector<int32_t> kinds;
    std::vector<uint32_t> depotStates;
    // The queue is read without being played. The pick-up must lie between the two depot actions,
    // the first with state 0 and the second with state 3.
    for (TCEntityAction* action : worker->GetActionQueue().GetActions()) {
        kinds.push_back(action->GetType());
        if (auto* depot = dynamic_cast<TCEntityActionDepot*>(action)) depotStates.push_back(depot->GetDepotState());
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{kActionDepot, kActionPickUpItem, kActionDepot}));
    EXPECT_EQ(depotStates, (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(order->GetBuildState(), 1);
    worker->LeaveOrder();
    target->SetMovePartner(nullptr);
    order->Cancel();
}

// A negative price is refused where it is read, with the line: the object
// keeps the price objects have by default, and its buyer fetches that much.
TEST_F(ObjectOrderTest, ANegativePurchaseCostIsRefusedAndTheBuyerFetchesTheDefaultPrice) {
    // The capture has to be in place before the description is added, since the message comes
    // while the text is read.
    TDebugCapture capture;
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Gift\n---\n---\n---\n---\nPurchaseCost=-2147483648\n",
                                  "05003_Gift.desc");
    EXPECT_NE(capture.Text().find("at line 7: \"PurchaseCost\" -2147483648 is negative; it stays 50"),
              std::string::npos)
        << capture.Text();
    auto* gift =
        dynamic_cast<TEntObject*>(CreateEntity(5003, Tile(6, 6)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(gift, nullptr);
    gift->AddToGame(Player());
    gift->GetCoveredTiles().push_back(Tile(6, 6));
    auto* order = new TBuildObjectOrder(gift);
    TEntMinion* worker = Minion(1, 1);
    Assign(order, worker);
    StrongRoomHolding(5000);
    Player()->UpdateCash();
    EXPECT_FALSE(order->Process(worker));
    auto* fetch = dynamic_cast<TCEntityActionGetMoneyFromStrongRoom*>(worker->GetCurrentAction());
    ASSERT_NE(fetch, nullptr);
    // The fetch asks for the default of 50. A negative price let through would have reached the
    // buyer as the amount to take.
    EXPECT_EQ(fetch->GetMoneyToTake(), 50);
    order->Cancel();
}

} // namespace

namespace {

// A bench destroyed (its room demolished, a script) while the worker
// unpacks its crate: the cancel reaches the worker and leaves no order
// behind on the dead bench, nor one that the next tick or save would read.
// The player takes up again a bench on its way to a new place, its crate
// still lying where it was packed, and looks for a spot while a worker
// brings the crate in the game's frames: once the crate arrives and the
// unpacking begins the move ends, and the bench is unpacked where it
// stands, with no second blueprint waiting for a spent crate.
TEST_F(ObjectOrderFrameTest, AMoveBegunWhileTheCrateIsOnItsWayEndsWhenTheCrateArrives) {
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Packed\nHotspot\nHotspotName=Pos_Dummy_PickUpItem\n"
                                  "HotspotPosition=0,-0.5,0\n---\n---\n---\nItemType=PackedCrate\n---\n",
                                  "10003_Packed.desc");
    // The bench as its packing leaves it: at its new place, its crate where
    // it was packed.
    TEntObject* bench = Bench(8, 8);
    auto* crate = dynamic_cast<TEntItem*>(
        CreateEntity(TMoveObjectOrder::kPackedCrate, Tile(3, 3)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(Player());
    // The second frame of the story spends the crate, and this reference lets the object outlast
    // that until the Release below.
    crate->AddRef(); // kept until the test has looked
    crate->SetEarmarkedForEntityID(bench->GetEntityID());
    bench->SetMovePartner(crate);
    bench->SetStatus(7);
    // The worker is left to the manager: no order is created or assigned here, so the crate is
    // fetched the way it would be in play.
    Minion(1, 1);
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    controller.PushUIState(&GetDefaultUIState(), -1);
    StartMoveObject(bench);
    ASSERT_EQ(controller.GetUIState(-1), &GetMoveObjectState());
    const TVector3 position = bench->GetPosition();
    // The controller is updated inside the condition, which PlayFrames asks before each frame. The
    // interface thus runs once per frame, and the loop stops as soon as the move state is gone.
    PlayFrames(1800, [&] {
        controller.Update();
        return controller.GetUIState(-1) != &GetMoveObjectState();
    });
    EXPECT_EQ(controller.GetUIState(-1), &GetDefaultUIState()) << "the move ended";
    // Status 4 is the unpacking. Seeing it at the moment the move ends shows that the start of the
    // unpacking ended the move, not the end of it.
    EXPECT_EQ(bench->GetStatus(), 4) << "once the crate arrived and is unpacked";
    crate->Release();
    PlayFrames(1800, [&] { return bench->GetStatus() != 4; });
    EXPECT_EQ(bench->GetStatus(), 0) << "unpacked where it stands";
    EXPECT_FALSE(bench->IsDestroyed());
    EXPECT_EQ(bench->GetPosition(), position);
    size_t benches = 0;
    // Counts the benches in the object table. A blueprint left over from the interrupted move
    // would make it 2.
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (object->GetDescription()->GetDescriptionID() == kBench) ++benches;
    });
    EXPECT_EQ(benches, 1u) << "no other blueprint";
    controller.PopToUIState(nullptr);
    SetGameGuiController(nullptr);
}

TEST_F(ObjectOrderFrameTest, ABenchDestroyedWhileItsCrateIsUnpackedLeavesNoOrder) {
    StrongRoomHolding(5000);
    TEntObject* bench = Bench(6, 6);
    bench->SetStatus(8);
    TEntMinion* worker = Minion(1, 1);
    // The crate bought, in the worker's pocket.
    auto* crate =
        dynamic_cast<TEntItem*>(CreateEntity(kCrate, worker->GetPosition(), kIdentityOrientation, NewEntityID()));
    crate->AddToGame(Player());
    // With the crate already on him the worker skips the purchase, and the frames lead quickly to
    // status 4, the unpacking that the test wants to interrupt.
    worker->AddInventoryItem(crate, 0, TEntItem::CarriedInPocket);
    PlayFrames(1800, [&] { return bench->GetStatus() == 4; });
    ASSERT_EQ(bench->GetStatus(), 4) << "the worker unpacks";
    ASSERT_NE(worker->GetOrder(), nullptr);
    bench->Destroy();
    // Checked with no frame in between: the worker must be free as soon as Destroy returns, not at
    // some later tick.
    EXPECT_EQ(worker->GetOrder(), nullptr);
    // The condition never holds, so all 30 frames are played, one second of game time in which the
    // manager would stumble over an order left behind or make a new one.
    PlayFrames(30, [] { return false; });
    EXPECT_EQ(GetMinionOrderManager()->FindOrderByType(2), nullptr) << "no build order left on the dead bench";
}

} // namespace
