// Large scenery: crates complete it, its tarpaulins fade with the build,
// an unfinished structure gives back the tiles its placement overwrote, and
// its build order asks for a minion per missing crate.
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/AI/Minion/Orders/BuildLargeSceneryOrder.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/LargeScenery.h"
#include "DravexGame/Entities/SetPiece.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "DravexGame/Entities/Tarpaulin.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "TarnBase/Resources/Resource.h"

namespace {

using namespace ordertest;

// The numbers match those at the front of the description file names added in SetUp. The stone has
// no description there; the test that needs it adds one.
constexpr uint32_t kTemple = 14600;
constexpr uint32_t kShrine = 14601;
constexpr uint32_t kCrate = 14602;
constexpr uint32_t kCase = 14603;
constexpr uint32_t kStone = 14604;

// Structures are set up by hand here, so a test can start from a chosen status without going
// through the placement controller. The status values that matter are 8 for waiting for crates, 4
// for being built under covers and 0 for finished.
class LargeSceneryTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        worldtest::AddDescriptionText("ObjType=LargeScenery\nObjName=Temple\nNumCratesRequired=3\n"
                                      "AssociatedCutawayDescriptionID=0\n",
                                      "14600_Temple.desc");
        worldtest::AddDescriptionText("ObjType=LargeScenery\nObjName=Shrine\nNumCratesRequired=1\n",
                                      "14601_Shrine.desc");
        worldtest::AddDescriptionText("ObjType=Item\nObjName=Crate\n---\n---\n---\nItemType=LargeSceneryCrate\n---\n",
                                      "14602_Crate.desc");
        // A crate of another item type, used to show that a structure counts by item type and does
        // not take just any crate.
        worldtest::AddDescriptionText("ObjType=Item\nObjName=Case\n---\n---\n---\nItemType=ObjectCrate\n---\n",
                                      "14603_Case.desc");
    }
    // A structure over the tiles of columns x0..x1 on row y, placed and
    // waiting for its crates.
    TEntLargeScenery* Place(uint32_t description, int x0, int x1, int y) {
        auto* scenery = dynamic_cast<TEntLargeScenery*>(
            CreateEntity(description, Tile(x0, y)->mCentre, kIdentityOrientation, NewEntityID()));
        scenery->AddToGame(Player());
        for (int x = x0; x <= x1; ++x) {
            // The link has to run both ways: the tile gets the structure as its building block,
            // and the structure lists the tile as covered. Both are filled in before the status
            // and footprint calls below.
            Tile(x, y)->LinkBuildingBlock(scenery);
            scenery->TEntScenery::GetCoveredTiles().push_back(Tile(x, y));
        }
        // Status 8 comes before the footprint, so the structure is an unbuilt one when its
        // footprint is laid. From here on GetBuildOrder has an order to give.
        scenery->SetStatus(8);
        scenery->ApplyFootprint();
        return scenery;
    }
    // The item is made where the holder stands and goes straight into the inventory. Nothing is
    // delivered by this; a test calls ReceiveEntity or lets the order do the carrying.
    TEntItem* Item(uint32_t description, TEntMinion* holder) {
        auto* item = dynamic_cast<TEntItem*>(
            CreateEntity(description, holder->GetPosition(), kIdentityOrientation, NewEntityID()));
        item->AddToGame(Player());
        holder->AddInventoryItem(item, 0, 3);
        return item;
    }
    void Assign(TMinionOrder* order, TEntMinion* minion) { GetMinionOrderManager()->AssignMinion(minion, order); }
    // The validity events hold the structures in the players' message logs.
    void TearDown() override {
        // The logs are emptied before the base fixture is torn down, so that their hold on the
        // structures is gone by then. A player may have no log, hence the check.
        for (TPlayer* player : GetGameSession()->GetPlayers())
            if (player->GetMessageLog()) player->GetMessageLog()->Clear();
        TOrderWorldFixture::TearDown();
    }
};

TEST_F(LargeSceneryTest, CratesCompleteTheStructureAtItsCountAndOtherItemsChangeNothing) {
    TEntMinion* worker = Minion(2, 2);
    // The shrine covers the case where the first crate is also the last, the temple the case with
    // steps between. Both use the same tiles, so the structure is destroyed at the end of each
    // round.
    for (auto [description, required] : {std::pair{kShrine, 1}, std::pair{kTemple, 3}}) {
        TEntLargeScenery* scenery = Place(description, 5, 7, 5);
        auto* order = dynamic_cast<TBuildLargeSceneryOrder*>(scenery->GetBuildOrder());
        ASSERT_NE(order, nullptr) << "placed, it asks for its build order";
        EXPECT_EQ(order->GetOrderType(), 1);
        EXPECT_EQ(order->GetRequiredMinions(), required);
        scenery->ReceiveEntity(Item(kCase, worker));
        EXPECT_EQ(scenery->GetNumCratesDelivered(), 0) << "an object crate is not the structure's";
        for (int crate = 1; crate <= required; ++crate) {
            EXPECT_EQ(scenery->GetStatus(), 8);
            scenery->ReceiveEntity(Item(kCrate, worker));
            // The order is dropped with the last crate, so its pointer must not be used after
            // that. The temple's order goes from 3 to 2 to 1 and is then left alone; for the
            // shrine this branch is never entered.
            if (crate < required) {
                EXPECT_EQ(order->GetRequiredMinions(), required - crate);
            }
        }
        EXPECT_EQ(scenery->GetStatus(), 0);
        EXPECT_TRUE(scenery->IsCounted());
        EXPECT_EQ(scenery->GetBuildOrder(), nullptr) << "a finished structure drops its order";
        EXPECT_EQ(worker->FindInventoryItem(ItemLargeSceneryCrate), nullptr);
        scenery->Destroy();
    }
}

TEST_F(LargeSceneryTest, TheTarpaulinFadesInHundredthBySecondHundredthAndOutWhenDone) {
    enttest::TRunningGameClock clock;
    TEntLargeScenery* scenery = Place(kTemple, 5, 7, 5);
    // Going to status 4 puts the covers up and marks the tiles as under construction. The colour
    // keeps alpha in its top byte, so the fade starts at 0x00FFFFFF, white and fully clear.
    scenery->SetStatus(4);
    ASSERT_TRUE(scenery->IsTarpaulinCreated());
    EXPECT_TRUE(Tile(6, 5)->mFlags & TileFlagUnderConstruction);
    EXPECT_EQ(scenery->GetTarpaulinColour(), 0x00FFFFFFu);
    clock.Step(0.006);
    scenery->Process();
    EXPECT_EQ(scenery->GetTarpaulinColour() >> 24, 0u) << "less than a hundredth of a second is kept";
    // Two steps of 0.006 make 0.012 seconds. The first alone gives no alpha, but its time is not
    // lost, so the second brings the sum past one hundredth and alpha to 1.
    clock.Step(0.006);
    scenery->Process();
    EXPECT_EQ(scenery->GetTarpaulinColour() >> 24, 1u);
    // Alpha stands at 1, and 254 steps of a hundredth bring it to 255, the point where blending
    // can go off.
    for (int frame = 0; frame < 254; ++frame) {
        clock.Step(0.01);
        scenery->Process();
    }
    EXPECT_EQ(scenery->GetTarpaulinColour(), 0xFFFFFFFFu) << "255 after 2.55 seconds";
    EXPECT_FALSE(scenery->IsTarpaulinAlphaBlended());
    clock.Step(1.0);
    scenery->Process();
    EXPECT_EQ(scenery->GetTarpaulinColour(), 0xFFFFFFFFu) << "it never goes past opaque";

    scenery->SetStatus(0);
    // Fading out from 255 takes 2.55 seconds, so one step of 3.0 covers it in a single Process
    // call. The covers and the tile mark go at the end of the fade, not when the status changes.
    clock.Step(3.0);
    scenery->Process();
    EXPECT_FALSE(scenery->IsTarpaulinCreated());
    EXPECT_FALSE(Tile(6, 5)->mFlags & TileFlagUnderConstruction);
}

TEST_F(LargeSceneryTest, ATarpaulinTakesTheLookOfTheStructureUnderIt) {
    worldtest::AddDescriptionText("ObjType=Tarpaulin\nObjName=Tarp\nFilename=tarp.gr2\n", "14605_Tarp.desc");
    TEntLargeScenery* scenery = Place(kTemple, 5, 7, 5);
    // The structure is placed before the cloth is added to the game, so there is something on tile
    // (6, 5) to take the look from. The check compares pointers: the cloth shares the structure's
    // own render state and does not get a copy.
    auto* tarpaulin =
        dynamic_cast<TEntTarpaulin*>(CreateEntity(14605, Tile(6, 5)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(tarpaulin, nullptr);
    EXPECT_FALSE(tarpaulin->ShouldSave());
    tarpaulin->AddToGame(Player());
    ASSERT_NE(tarpaulin->GetClump(), nullptr);
    EXPECT_EQ(tarpaulin->GetClump()->GetRenderState(), scenery->GetTarpaulinRenderState());
    auto* elsewhere =
        dynamic_cast<TEntTarpaulin*>(CreateEntity(14605, Tile(2, 2)->mCentre, kIdentityOrientation, NewEntityID()));
    elsewhere->AddToGame(Player());
    ASSERT_NE(elsewhere->GetClump(), nullptr);
    EXPECT_NE(elsewhere->GetClump()->GetRenderState(), scenery->GetTarpaulinRenderState())
        << "no structure under it: the model's own look";
    EXPECT_TRUE(elsewhere->GetClump()->GetTextureSwaps().empty());

    // Over a room construction site: the site's ghost look.
    worldtest::AddDescription(65020, "BuildOrder", "Site");
    auto* site =
        dynamic_cast<TEntBuildOrder*>(CreateEntity(65020, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
    site->AddToGame(Player());
    // The site entity itself stands at the origin. It is the floor plan that ties it to tile (9,
    // 9), so the plan must be set before the cloth is added there.
    site->SetFloorPlan({{Tile(9, 9), mFloor}},
                       static_cast<TEntRoomDescription*>(GetEntityDescriptions()->Find(roomtest::kRoomDescription)));
    ASSERT_NE(site->GetGhostRenderState(), nullptr);
    auto* overSite =
        dynamic_cast<TEntTarpaulin*>(CreateEntity(14605, Tile(9, 9)->mCentre, kIdentityOrientation, NewEntityID()));
    overSite->AddToGame(Player());
    EXPECT_EQ(overSite->GetClump()->GetRenderState(), site->GetGhostRenderState());

    // Over a room being filled in: the second cloth.
    Tile(2, 3)->mRoom->SetDeletionPending(true);
    auto* overDeletion =
        dynamic_cast<TEntTarpaulin*>(CreateEntity(14605, Tile(2, 3)->mCentre, kIdentityOrientation, NewEntityID()));
    overDeletion->AddToGame(Player());
    // A swap is a pair of texture IDs, the one the model names first and its replacement second.
    // The cloth on tile (2, 2) has an empty list, so the pair comes from the pending deletion and
    // not from the model.
    const auto swap =
        std::make_pair(TResource::StrToID("Tarp_Tileset_A_01.tga"), TResource::StrToID("Tarp_Tileset_A_02.tga"));
    EXPECT_EQ(overDeletion->GetClump()->GetTextureSwaps(), (std::vector<std::pair<uint32_t, uint32_t>>{swap}));
    // The room belongs to the fixture's world, so the mark is taken off again.
    Tile(2, 3)->mRoom->SetDeletionPending(false);
}

TEST_F(LargeSceneryTest, ACutAwayFadesWhenLookedIntoUnlessSolidTopOrUnfadeable) {
    worldtest::AddDescriptionText("ObjType=CutAway\nObjName=Roof\n", "14606_Roof.desc");
    worldtest::AddDescriptionText("ObjType=CutAway\nObjName=Slab\nCanFade=false\n", "14607_Slab.desc");
    TCutAwayView intoBase;
    intoBase.mHasGroundTiles = true;
    intoBase.mCameraHeight = 0.05f;
    // One call with 0.2 brings a fadeable roof down to 0.6. The other two rows stay at 1.0 for
    // different reasons, one through the global solid top switch and one through CanFade=false in
    // its description.
    struct Case {
        uint32_t description;
        bool solidTop;
        float expected;
    } cases[] = {{14606, false, 0.6f}, {14606, true, 1.0f}, {14607, false, 1.0f}};
    for (const Case& c : cases) {
        // The lowest fade is shared by the cutaways and keeps the smallest value seen. Without the
        // reset, the 0.6 of the first case would still be there when the later ones expect 1.0.
        ResetLowestCutAwayFade();
        auto* roof = dynamic_cast<TEntCutAway*>(
            CreateEntity(c.description, Tile(3, 3)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(roof, nullptr);
        roof->AddToGame(Player());
        // The switch is global, so it is on just for the one call it is meant to affect and cannot
        // leak into the next case.
        DF_SolidTop = c.solidTop;
        roof->UpdateFade(0.2f, intoBase);
        DF_SolidTop = false;
        EXPECT_FLOAT_EQ(roof->GetFade(), c.expected) << c.description << " solid top " << c.solidTop;
        EXPECT_FLOAT_EQ(GetLowestCutAwayFade(), c.expected);
        // The switch is off again by now, so in the solid top case it is the view without ground
        // tiles that keeps the fade at 1.0. In the first case the fade stays at 0.6 and does not
        // climb back.
        roof->UpdateFade(0.2f, TCutAwayView());
        EXPECT_FLOAT_EQ(roof->GetFade(), c.expected) << "no ground tiles: the fade stays";
        roof->Destroy();
    }
}

TEST_F(LargeSceneryTest, AnUnfinishedStructureGivesBackWhatItOverwroteEachPatternOnce) {
    AddScenery(kStone, false);
    TPatternSet* set = ReadSet("FullRotationSymmetry\nTilePattern=2,1 for 14604\n*,*\n", "Stone.pat");
    const TTilePattern* stonePattern = set->GetPatterns()[0];
    // Two tiles of one stone pattern application and a plain floor tile.
    for (int x : {3, 4}) {
        TEntity* stone = CreateEntity(kStone, Tile(x, 3)->mCentre, kIdentityOrientation, NewEntityID());
        stone->AddToGame(Player());
        // Both stones name the same set, the same pattern and the same origin (3, 3), which makes
        // them two cells of one application. The floor tile below gets no such placement and so
        // counts as a plain tile.
        SetPatternPlacement(stone, set, stonePattern, 3, 3);
        Tile(x, 3)->LinkBuildingBlock(stone);
    }
    TEntity* floor = CreateEntity(kFloor, Tile(5, 3)->mCentre, kIdentityOrientation, NewEntityID());
    floor->AddToGame(Player());
    Tile(5, 3)->LinkBuildingBlock(floor);

    // A footprint of three cells in a row with each cell labelled as used. Laid at (3, 3), it
    // covers columns 3 to 5, the two stones and the floor.
    TTilePattern footprint(nullptr, 3, 1);
    for (int x = 0; x < 3; ++x) footprint.Cell(x, 0).mLabels = 1;
    TOverwrittenSceneryList records;
    // This has to run before the temple is linked to the tiles, as it reads what stands on them
    // now. Three tiles give two records: one for the stone pattern and one for the floor.
    TEntLargeScenery::RecordOverwrittenScenery(
        dynamic_cast<TEntLargeSceneryDescription*>(FindEntityDescription(kTemple)), &footprint, 3, 3, records);
    ASSERT_EQ(records.size(), 2u) << "the stone pattern is recorded once";
    EXPECT_TRUE(records[0]->mHasPatternMatch);
    EXPECT_FALSE(records[1]->mHasPatternMatch);
    EXPECT_EQ(records[1]->mDescription->GetDescriptionID(), kFloor);

    TEntLargeScenery* scenery = Place(kTemple, 3, 5, 3);
    // The structure takes the records over and leaves the caller's list empty, so the same records
    // cannot be given to a second structure.
    scenery->TakeOverwrittenScenery(records);
    EXPECT_TRUE(records.empty());
    enttest::TTextSink sink;
    scenery->Save(sink.Filter());
    // The stone record is saved with its origin 3,3, its description ID and true for the pattern
    // match. The pattern's own lines, such as PatternX=3, follow it.
    EXPECT_NE(sink.Text().find("OverwrittenSceneryData=3,3,14604,true\nPatternX=3\n"), std::string::npos)
        << sink.Text();
    EXPECT_NE(sink.Text().find("LargeSceneryTileUsed=5,3\nNumCratesDelivered=0\nBuildLargeSceneryOrderID="),
              std::string::npos);
    // The status is still 8, so this removal counts as unfinished. The one stone record restores
    // both of its tiles, (3, 3) and (4, 3), and the floor record restores (5, 3).
    scenery->Destroy();
    for (int x : {3, 4, 5}) {
        ASSERT_NE(Tile(x, 3)->mDescription, nullptr);
        EXPECT_EQ(Tile(x, 3)->mDescription->GetDescriptionID(), x < 5 ? kStone : kFloor) << x;
    }
}

// Placed for real through the controller's placement test, a structure
// keeps the floor its footprint overwrote and lays its footprint; removed
// unfinished, it gives that floor back.
TEST_F(LargeSceneryTest, APlacementKeepsTheOverwrittenFloorAndRemovedUnfinishedGivesItBack) {
    TWorldGuiController controller{true};
    SetGameGuiController(&controller);
    TPatternSet* set = ReadSet("IsTileSetIndifferent\nTilePattern=2,1 for 14601\n*,*\n", "Shrine.pat");
    // The description is given the same set that is passed to the controller below.
    FindSceneryDescription(kShrine)->SetPatternSet(set);
    for (int x : {3, 4}) {
        TEntity* floor = CreateEntity(kFloor, Tile(x, 3)->mCentre, kIdentityOrientation, NewEntityID());
        floor->AddToGame(Player());
        Tile(x, 3)->LinkBuildingBlock(floor);
    }
    // In spite of its name, this call really places the structure when its last argument is true,
    // as the object fetched on the next line shows.
    ASSERT_TRUE(controller.TestPlacement(3, 3, set, false, true));
    auto* scenery = dynamic_cast<TEntLargeScenery*>(LastPlacedObject());
    ASSERT_NE(scenery, nullptr);
    // The two floor tiles were laid without a pattern, so each gets a record of its own, unlike
    // the two stones of the test before.
    EXPECT_EQ(scenery->GetOverwrittenScenery().size(), 2u);
    scenery->Destroy();
    for (int x : {3, 4}) {
        ASSERT_NE(Tile(x, 3)->mDescription, nullptr);
        EXPECT_EQ(Tile(x, 3)->mDescription->GetDescriptionID(), kFloor) << x;
    }
    // The controller is a local, so the global pointer to it must be cleared before it goes out of
    // scope.
    SetGameGuiController(nullptr);
}

TEST_F(LargeSceneryTest, TheOrderCarriesCratesOntoTheFootprintAndFailsEveryMinionOnce) {
    TEntLargeScenery* scenery = Place(kTemple, 5, 7, 5);
    auto* order = dynamic_cast<TBuildLargeSceneryOrder*>(scenery->GetBuildOrder());
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetPriority(), kPriorityNone) << "no strong room pays for the crate";
    // The same order goes from no priority to 560 once a strong room holds 5000. A scientist gets
    // a suitability of -1 even then.
    StrongRoomHolding(5000);
    EXPECT_EQ(order->GetPriority(), 560);
    EXPECT_EQ(order->GetSuitability(Minion(2, 3, kScientist)), -1.0f);

    TEntMinion* first = Minion(2, 5);
    // The crate is already in the minion's hands, so the order skips fetching one and sends it
    // straight to the structure.
    Item(kCrate, first);
    Assign(order, first);
    EXPECT_FALSE(order->Process(first));
    auto* walk = dynamic_cast<TCEntityActionMoveTo*>(first->GetCurrentAction());
    ASSERT_NE(walk, nullptr);
    // The footprint covers columns 5 to 7 of row 5 and the minion comes from column 2 of that row,
    // so the nearest tile outside it is (4, 5).
    EXPECT_EQ(walk->GetTarget().x, Tile(4, 5)->mCentre.x) << "the nearest access tile";
    // The minion is set down at its target and the walk is cleared, which stands in for its
    // arrival. The next Process call then takes the step after the walk.
    first->SetPosition(walk->GetTarget());
    first->ClearActions(0);
    // Characters on the footprint do not hold back a crate that is not the last.
    Minion(6, 5);
    // The temple needs three crates and this is the first, so the minion on (6, 5) does not stop
    // the delivery. The structure goes to status 4, and the carrier is locked to the order for the
    // last steps onto the footprint.
    EXPECT_FALSE(order->Process(first));
    EXPECT_EQ(scenery->GetStatus(), 4);
    EXPECT_TRUE(first->IsOrderLocked());
    EXPECT_NE(dynamic_cast<TCEntityActionMoveNoChecks*>(first->GetCurrentAction()), nullptr);

    TEntMinion* second = Minion(2, 6);
    Assign(order, second);
    // The flag must reach each assigned minion, so it stays set while more than one is left. The
    // first minion leaves before the second is processed, which makes the second the last one and
    // lets its Process call clear the flag.
    order->SetFailAfterCurrentActions(true);
    EXPECT_TRUE(order->Process(first));
    EXPECT_TRUE(order->GetFailAfterCurrentActions()) << "another minion is still assigned";
    first->LeaveOrder();
    EXPECT_TRUE(order->Process(second));
    EXPECT_FALSE(order->GetFailAfterCurrentActions()) << "the last one clears it";
    second->LeaveOrder();
    EXPECT_EQ(scenery->GetStatus(), 8) << "no crate came, so the structure waits again";
}

TEST_F(LargeSceneryTest, AStructureThatDropsItsOrderIsNotPutBackToWaitingByTheLeavingMinion) {
    StrongRoomHolding(5000);
    for (bool destroy : {false, true}) {
        TEntLargeScenery* scenery = Place(kTemple, 5, 7, 5);
        auto* order = scenery->GetBuildOrder();
        ASSERT_NE(order, nullptr);
        TEntMinion* worker = Minion(2, 5);
        Assign(order, worker);
        // The order stays the same one through status 4. That makes the case sharp: a minion
        // leaving in status 4 normally puts the structure back to 8, and here it is the
        // structure's own change that makes the minion leave.
        scenery->SetStatus(4);
        ASSERT_EQ(scenery->GetBuildOrder(), order);
        if (destroy) {
            scenery->Destroy();
            EXPECT_EQ(scenery->GetBuildOrder(), nullptr) << "a destroyed structure makes no new order";
        } else {
            scenery->SetStatus(0);
            EXPECT_EQ(scenery->GetStatus(), 0) << "the finished structure stays finished";
            EXPECT_EQ(scenery->GetBuildOrder(), nullptr);
        }
        // The order pointer is not used after the structure has dropped it; the worker is asked
        // instead. It must be free both when the structure is finished and when it is destroyed.
        EXPECT_EQ(worker->GetOrder(), nullptr);
    }
}

TEST_F(LargeSceneryTest, TheOrderRecordRoundTrips) {
    TEntLargeScenery* scenery = Place(kTemple, 5, 7, 5);
    auto* order = dynamic_cast<TBuildLargeSceneryOrder*>(scenery->GetBuildOrder());
    ASSERT_NE(order, nullptr);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    // With a ten-digit ID the three lines come to 92 characters, 93 with the closing zero, so 96
    // is enough.
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "BuildLargeScenery=%u\nFailAfterCurrentActions=false\nWaitingForBuildAreaToClear=false\n",
                  scenery->GetEntityID());
    EXPECT_NE(sink.Text().find(expected), std::string::npos) << sink.Text();
    // Type 1 is the number that GetOrderType gives for this kind of order, which is also why the
    // static_cast below holds.
    TMinionOrder* copy = CreateMinionOrder(1);
    enttest::TTextSource source(sink.Text());
    copy->Load(source.Filter());
    // The record names the structure by its entity ID. The pointer is checked after both Load and
    // PostLoad have run, the same structure as the one the first order was made for.
    copy->PostLoad();
    EXPECT_EQ(static_cast<TBuildLargeSceneryOrder*>(copy)->GetBuildLargeScenery(), scenery);
    copy->Cancel();
}

// The covers draw with the structure's own state: its texture factor carries
// the fade and blending is on until they are opaque. A finished structure
// that goes while they fade out takes them off its tiles first.
TEST_F(LargeSceneryTest, TheCoversFadeThroughTheirDrawnStateAndGoWithTheStructure) {
    enttest::TRunningGameClock clock;
    TEntLargeScenery* scenery = Place(kTemple, 5, 7, 5);
    scenery->SetStatus(4);
    TRenderState* drawn = scenery->GetTarpaulinRenderState();
    ASSERT_NE(drawn, nullptr);
    // Read afresh from the drawn state at each call, so the checks see what the covers are drawn
    // with and not the structure's own colour value.
    auto alpha = [&] { return drawn->mTextureFactor >> 24; };
    EXPECT_EQ(alpha(), 0u);
    EXPECT_TRUE(drawn->mAlphaBlend);
    std::vector<uint32_t> rising;
    // A second is a hundred hundredths, so alpha goes to 100, then 200, and the third step stops
    // at 255 instead of 300.
    for (int i = 0; i < 3; ++i) {
        clock.Step(1.0);
        scenery->Process();
        rising.push_back(alpha());
    }
    EXPECT_EQ(rising, (std::vector<uint32_t>{100u, 200u, 255u}));
    EXPECT_EQ(drawn->mTextureFactor & 0x00FFFFFFu, 0x00FFFFFFu) << "white";
    EXPECT_FALSE(drawn->mAlphaBlend) << "opaque";

    scenery->SetStatus(0);
    // One second takes 100 off 255 and leaves 155. The covers are therefore still up when the
    // structure is destroyed, which is the case this test is after.
    clock.Step(1.0);
    scenery->Process();
    EXPECT_EQ(alpha(), 155u);
    EXPECT_TRUE(drawn->mAlphaBlend);
    ASSERT_TRUE(Tile(6, 5)->mFlags & TileFlagUnderConstruction);
    // The render state belongs to the structure, so the pointer is not read after this; the last
    // check looks at the tile.
    scenery->Destroy();
    EXPECT_FALSE(Tile(6, 5)->mFlags & TileFlagUnderConstruction) << "the covers went before their state";
}

// A structure built at once puts up its automatic set pieces at its dummies,
// once and for its own player; they are let go when it goes.
TEST_F(LargeSceneryTest, AStructureBuiltAtOncePutsUpItsSetPiecesForItsPlayerAndLetsThemGo) {
    // Stands in for the model files: a model is a single vertex, and the gate also gets a dummy
    // called stall at x = 1. The set piece's description names that same dummy as its place, which
    // is how the two are matched.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (std::string(name) == "gate.gr2") text += "Dummy=stall,1,0,0,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=SetPiece\nObjName=Stall\n---\n---\n---\nPlacedAtPosDummyName=stall\n",
                                  "14607_Stall.desc");
    worldtest::AddDescriptionText("ObjType=LargeScenery\nObjName=Gate\nFilename=gate.gr2\nIsBuiltInstantly=true\n"
                                  "AutoBuiltObject=14607,0,0,0\n",
                                  "14606_Gate.desc");
    auto* gate =
        dynamic_cast<TEntLargeScenery*>(CreateEntity(14606, Tile(5, 5)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(gate, nullptr);
    gate->AddToGame(Player());
    // The source is a global hook. It is needed while the gate loads its model and is taken out
    // once that is done.
    TElementClump::SetModelSource(nullptr);
    for (int x = 5; x <= 6; ++x) {
        Tile(x, 5)->LinkBuildingBlock(gate);
        gate->TEntScenery::GetCoveredTiles().push_back(Tile(x, 5));
    }
    // The structure is finished before its footprint is laid. With the status still at 8, as for
    // the blueprint in the next test, no set piece would come up at this point.
    gate->SetStatus(0);
    gate->ApplyFootprint();
    TEntSetPiece* stall = gate->FindAttachedSetPiece(14607);
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->GetPlayer(), Player());
    // The gate has the identity orientation and stands at the centre of tile (5, 5), so the
    // dummy's x of 1 is simply added to that centre.
    EXPECT_FLOAT_EQ(stall->GetPosition().x, Tile(5, 5)->mCentre.x + 1.0f) << "at the structure's dummy";
    EXPECT_EQ(stall->GetAttachedScenery(), gate);
    // An extra reference keeps the set piece alive past the gate's removal, so that its cleared
    // link can still be read. The Release at the end gives it back.
    stall->AddRef();
    gate->Destroy();
    EXPECT_EQ(stall->GetAttachedScenery(), nullptr);
    stall->Release();
}

// Placed through the controller's placement, a structure counts as a
// blueprint while its footprint is laid: it waits for its crate without its
// set pieces, and removed so it leaves none standing; built by its crate it
// puts them up. One built at once puts them up as it is placed.
TEST_F(LargeSceneryTest, APlacedBlueprintPutsUpItsSetPiecesOnlyOnceBuilt) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        if (std::string(name) == "arch.gr2") text += "Dummy=stall,1,0,0,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=SetPiece\nObjName=Stall\n---\n---\n---\nPlacedAtPosDummyName=stall\n",
                                  "14607_Stall.desc");
    TWorldGuiController controller{true};
    SetGameGuiController(&controller);
    // Counts set pieces over the whole entity table, so one that has lost its structure would
    // still show up. Destroyed ones can still be in the table and are left out.
    auto stalls = [] {
        int count = 0;
        EntityHashTable.ForEach([&count](TEntity* entity) {
            count += !entity->IsDestroyed() && entity->GetDescription()->GetDescriptionID() == 14607;
        });
        return count;
    };
    auto place = [&](uint32_t id, const char* instantly, int row) {
        const std::string name = "Arch" + std::to_string(id);
        // The blueprint is placed twice under the same ID, so its description is added the first
        // time and found the second.
        if (!FindEntityDescription(id))
            worldtest::AddDescriptionText("ObjType=LargeScenery\nObjName=" + name +
                                              "\nFilename=arch.gr2\nIsBuiltInstantly=" + instantly +
                                              "\nNumCratesRequired=1\nAutoBuiltObject=14607,0,0,0\n",
                                          std::to_string(id) + "_" + name + ".desc");
        TPatternSet* set = ReadSet("IsTileSetIndifferent\nTilePattern=2,1 for " + std::to_string(id) + "\n*,*\n",
                                   (name + ".pat").c_str());
        EXPECT_TRUE(controller.TestPlacement(3, row, set, false, true)) << name;
        return dynamic_cast<TEntLargeScenery*>(LastPlacedObject());
    };

    TEntLargeScenery* arch = place(14608, "false", 3);
    ASSERT_NE(arch, nullptr);
    EXPECT_EQ(arch->GetStatus(), 8) << "a blueprint as its footprint is laid";
    arch->StartConstruction();
    EXPECT_EQ(stalls(), 0) << "no set piece on the unbuilt blueprint";
    arch->Destroy();
    EXPECT_EQ(stalls(), 0) << "none stays when the blueprint is removed";

    arch = place(14608, "false", 5);
    ASSERT_NE(arch, nullptr);
    arch->StartConstruction();
    // This structure needs one crate, so a single delivery takes it from 8 to 0. Handing the crate
    // over directly leaves out the order and the walk.
    arch->ReceiveEntity(Item(kCrate, Minion(8, 8)));
    EXPECT_EQ(arch->GetStatus(), 0);
    EXPECT_EQ(stalls(), 1) << "built by its crate, it puts up its set piece";
    arch->Destroy();

    TEntLargeScenery* gate = place(14609, "true", 7);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetStatus(), 0) << "built as it is placed";
    // Asked of the gate itself and not through the count, so the set piece found here must belong
    // to this structure.
    EXPECT_NE(gate->FindAttachedSetPiece(14607), nullptr) << "with its set piece at once";
    SetGameGuiController(nullptr);
    TElementClump::SetModelSource(nullptr);
}

} // namespace
