// Freezer racks: hooks taken by deliveries, bags hanging from the highest
// free dummies, retrieval through the entry point, the record, and what a
// destroyed rack leaves behind.
#include "DravexGame/AI/Minion/Orders/RemoveBodyBagOrder.h"
#include "DravexGame/AI/Minion/Orders/RetrieveFromRackOrder.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/GUI/EntityDispatchState.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/Movers.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/World3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace ordertest;

constexpr uint32_t kRack = 14210;
constexpr uint32_t kBag = 14211;

float Distance(const TVector3& a, const TVector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class FreezerRackTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        // Hook n hangs n tenths of a unit above the rack, each a unit further
        // along x; the first hook is the entry point.
        std::string hooks;
        for (int n = 1; n <= 6; ++n)
            hooks += "Hotspot\nHotspotName=Pos_Dummy_BodybagHook_0" + std::to_string(n) +
                     "\nHotspotPosition=" + std::to_string(n - 1) + ",0,1\n";
        worldtest::AddDescriptionText("ObjType=FreezerRack\nObjName=Rack\n" + hooks +
                                          "---\nHealth=100\n---\n---\nNumInteractionSlots=1\n"
                                          "InteractionReason=UsingObject\nHotspotName=Pos_Dummy_BodybagHook_01\n",
                                      "14210_Rack.desc");
        worldtest::AddDescriptionText("ObjType=Item\nObjName=BodyBag\n---\n---\n---\nItemType=BodyBag\n---\n",
                                      "14211_BodyBag.desc");
        TEntFreezerRack::ms_NumRacksWithSpace = 0;
    }
    TEntFreezerRack* Rack(int x = 2, int y = 2) {
        auto* rack = dynamic_cast<TEntFreezerRack*>(
            CreateEntity(kRack, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        rack->AddToGame(Player());
        rack->GetCoveredTiles().push_back(Tile(x, y));
        // Placed as a blueprint (counting no space), then built.
        rack->SetStatus(4);
        TEntFreezerRack::ms_NumRacksWithSpace = 0;
        rack->SetStatus(0);
        rack->SetPosition(rack->GetPosition());
        return rack;
    }
    TEntItem* Deliver(TEntFreezerRack* rack) {
        auto* bag =
            dynamic_cast<TEntItem*>(CreateEntity(kBag, Tile(8, 8)->mCentre, kIdentityOrientation, NewEntityID()));
        bag->AddToGame(Player());
        rack->ReserveItemPlace(bag);
        rack->ReceiveItem(bag);
        return bag;
    }
    // A rack holding a bag on (2, 2) and an empty one on (5, 5), each the
    // occupant of its square.
    TEntFreezerRack* BagRackAndEmptyRack(TEntFreezerRack*& other) {
        TEntFreezerRack* rack = Rack(2, 2);
        Deliver(rack);
        other = Rack(5, 5);
        Tile(2, 2)->mOccupant = rack;
        Tile(5, 5)->mOccupant = other;
        return rack;
    }
    // The racks above on the screen of a world controller that is the
    // game's; null when the screen does not open.
    TEntFreezerRack* OpenRackScene(TWorldGuiController& controller, TEntFreezerRack*& other) {
        SetGameGuiController(&controller);
        if (!TScreen::Open3D(nullptr, 0, false)) return nullptr;
        return BagRackAndEmptyRack(other);
    }
    void CloseRackScene() {
        Tile(2, 2)->mOccupant = nullptr;
        Tile(5, 5)->mOccupant = nullptr;
        TScreen::Close3D();
        SetGameGuiController(nullptr);
    }
    static TEntFreezerRack* Unplaced() {
        return dynamic_cast<TEntFreezerRack*>(
            CreateEntity(kRack, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    }
    void Run(TEntFreezerRack* rack, int frames) {
        for (int i = 0; i < frames; ++i) {
            mClock.Step(0.1);
            rack->Process();
        }
    }
    // The game's frames: the world grid, every entity (the racks among
    // them), the planning queue and the order manager's tick, until done.
    void PlayFrames(int frames, const std::function<bool()>& done) {
        for (int frame = 0; frame < frames && !done(); ++frame) {
            mClock.Step(1.0 / 30.0);
            GetWorldGrid().Process();
            ProcessEntities();
            AdvancePlanningQueue();
            GetGameTaskManager()->Process();
        }
    }
    enttest::TRunningGameClock mClock;
};

TEST_F(FreezerRackTest, BagsHangFromTheHighestDummiesDownward) {
    TEntFreezerRack* rack = Rack();
    EXPECT_EQ(TEntFreezerRack::ms_NumRacksWithSpace, 1);
    EXPECT_TRUE(rack->IsEmpty());
    EXPECT_TRUE(rack->CanAcceptItem(ItemBodyBag, false));
    EXPECT_FALSE(rack->CanAcceptItem(ItemWeapon, false));
    TEntItem* first = Deliver(rack);
    EXPECT_FALSE(first->IsInGame());
    Run(rack, 40);
    EXPECT_LT(Distance(first->GetPosition(), rack->HookPosition(2)), 0.1f);

    for (int i = 0; i < 5; ++i) Deliver(rack);
    EXPECT_TRUE(rack->IsFull());
    EXPECT_FALSE(rack->CanAcceptItem(ItemBodyBag, false));
    EXPECT_EQ(TEntFreezerRack::ms_NumRacksWithSpace, 0);
    Run(rack, 80);
    for (int hook = 0; hook < TEntFreezerRack::kHookCount; ++hook)
        EXPECT_LT(Distance(rack->GetStoredBag(hook)->GetPosition(), rack->HookPosition(6 - hook)), 0.1f) << hook;
}

TEST_F(FreezerRackTest, ARetrievedBagSlidesToTheEntryPointBeforeItLeaves) {
    TEntFreezerRack* rack = Rack();
    Deliver(rack);
    TEntItem* last = Deliver(rack);
    Run(rack, 60);
    EXPECT_EQ(rack->TakeBodyBagForRetrieval(), nullptr);
    EXPECT_EQ(rack->GetHookState(1), TEntFreezerRack::HookReserved);
    // From hook 2, one unit off, at 2 units a second: still too far after
    // a tenth of a second, there after half a second.
    Run(rack, 1);
    EXPECT_EQ(rack->TakeBodyBagForRetrieval(), nullptr);
    Run(rack, 5);
    TEntItem* taken = rack->TakeBodyBagForRetrieval();
    EXPECT_EQ(taken, last);
    EXPECT_EQ(rack->GetHookState(1), TEntFreezerRack::HookFree);
    EXPECT_EQ(rack->GetStoredBag(1), nullptr);
    taken->Release();

    // Three bags and three retrieve orders leave nothing unreserved.
    Deliver(rack);
    Deliver(rack);
    EXPECT_TRUE(rack->HasUnreservedBodyBag());
    for (int i = 0; i < 3; ++i) rack->AddRetrieveOrder(Tile(9, 9));
    EXPECT_FALSE(rack->HasUnreservedBodyBag());
    rack->GetRetrieveOrders().front()->Cancel();
    rack->Process();
    EXPECT_EQ(rack->GetRetrieveOrders().size(), 2u);
}

// Moved and turned a quarter, as the move-object mode and a minion's move
// put it down, a rack works out its entry point and its bags' turn from the
// way it now faces: bags come and go there, as at a rack built that way.
TEST_F(FreezerRackTest, ARackTurnedAQuarterTakesAndGivesBagsAtItsNewEntryPoint) {
    // The entry hook one unit along x, so that a turn moves it.
    std::string hooks;
    for (int n = 1; n <= 6; ++n)
        hooks += "Hotspot\nHotspotName=Pos_Dummy_BodybagHook_0" + std::to_string(n) +
                 "\nHotspotPosition=" + std::to_string(n) + ",0,1\n";
    worldtest::AddDescriptionText("ObjType=FreezerRack\nObjName=Turned\n" + hooks +
                                      "---\nHealth=100\n---\n---\nNumInteractionSlots=1\n"
                                      "InteractionReason=UsingObject\nHotspotName=Pos_Dummy_BodybagHook_01\n",
                                  "14212_Turned.desc");
    const TQuaternion quarter(0.70710677f, 0.0f, 0.0f, 0.70710677f);
    auto make = [this](const TQuaternion& orientation) {
        auto* rack =
            dynamic_cast<TEntFreezerRack*>(CreateEntity(14212, Tile(2, 2)->mCentre, orientation, NewEntityID()));
        rack->AddToGame(Player());
        rack->SetStatus(0);
        rack->SetPosition(rack->GetPosition());
        return rack;
    };
    TEntFreezerRack* rack = make(kIdentityOrientation);
    TEntItem* hung = Deliver(rack);
    const TVector3 before = rack->GetEntryPoint();
    rack->SetPosOrient(Tile(5, 5)->mCentre, quarter);
    TEntFreezerRack* built = make(quarter);
    built->SetPosOrient(Tile(5, 5)->mCentre, quarter);
    const TVector3 entry = built->GetEntryPoint();
    ASSERT_GT(Distance(entry, TVector3(before.x + 6.0f, before.y + 6.0f, before.z)), 0.5f) << "the turn moves it";
    EXPECT_LT(Distance(rack->GetEntryPoint(), entry), 1e-4f);
    EXPECT_NEAR(std::fabs(hung->GetOrientation().w), std::fabs(quarter.w), 1e-4f) << "the hung bag turned too";
    EXPECT_NEAR(std::fabs(hung->GetOrientation().z), std::fabs(quarter.z), 1e-4f);

    TEntItem* brought = Deliver(rack);
    EXPECT_LT(Distance(brought->GetPosition(), entry), 1e-4f) << "a bag arrives at the new entry point";
    EXPECT_NEAR(std::fabs(brought->GetOrientation().z), std::fabs(quarter.z), 1e-4f);
    Run(rack, 60);
    EXPECT_EQ(rack->TakeBodyBagForRetrieval(), nullptr);
    Run(rack, 60);
    TEntItem* taken = rack->TakeBodyBagForRetrieval();
    ASSERT_NE(taken, nullptr);
    EXPECT_LT(Distance(taken->GetPosition(), entry), 0.25f) << "and leaves from it";
    taken->Release();
}

TEST_F(FreezerRackTest, TheRecordNamesSlotsAndReservationsAndRefusesAHookBeyondSix) {
    TEntFreezerRack* rack = Rack();
    TEntItem* bag = Deliver(rack);
    TEntItem* reserved = Deliver(rack);
    rack->TakeBodyBagForRetrieval();
    rack->AddRetrieveOrder(Tile(9, 9));
    enttest::TTextSink sink;
    rack->Save(sink.Filter());
    std::string saved = sink.Text();
    std::string block =
        "Slot=0\nStoredBodyBag=" + std::to_string(bag->GetEntityID()) +
        "\nSlot=1\nStoredBodyBag=" + std::to_string(reserved->GetEntityID()) +
        "\nReservedForRetrival\nRetrieveOrderID=" + std::to_string(rack->GetRetrieveOrders().front()->GetOrderID()) +
        "\n";
    ASSERT_GE(saved.size(), block.size());
    EXPECT_EQ(saved.substr(saved.size() - block.size()), block);

    auto* loaded = Unplaced();
    enttest::TTextSource source(block + "Slot=3\nStoredBodyBag=" + std::to_string(rack->GetEntityID()) + "\n");
    EXPECT_TRUE(loaded->Load(source.Filter()));
    loaded->PostLoad();
    EXPECT_EQ(loaded->GetStoredBag(0), bag);
    EXPECT_EQ(loaded->GetHookState(1), TEntFreezerRack::HookReserved);
    // The rack's own ID is no body bag: the hook stays free.
    EXPECT_EQ(loaded->GetStoredBag(3), nullptr);
    EXPECT_EQ(loaded->GetHookState(3), TEntFreezerRack::HookFree);
    EXPECT_EQ(loaded->GetRetrieveOrders().size(), 1u);

    for (const char* slot : {"Slot=6\n", "Slot=-1\n"}) {
        enttest::TTextSource bad(std::string(slot) + "StoredBodyBag=1\n");
        EXPECT_FALSE(Unplaced()->Load(bad.Filter())) << slot;
    }
}

TEST_F(FreezerRackTest, AFullRackBlocksItsRoomsDeletionAndDropsItsBagsWhenDestroyed) {
    // The rack's room lies apart from the depot's, and the money keeps its
    // way from the strong room to the depot.
    StrongRoomHolding(0);
    for (TGridTile* tile : Rect(2, 4, 2, 4))
        if (TEntRoom* old = tile->GetRoom()) old->RemoveTile(tile);
    AddRoomDescription(1020, "Corridor");
    MakeRoom(2, 4, 2, 4, 1020);
    TEntFreezerRack* rack = Rack(3, 3);
    Tile(3, 3)->mOccupant = rack;
    TEntRoom* room = Tile(3, 3)->mRoom;
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->IsSafeToDelete());
    TEntItem* bag = Deliver(rack);
    EXPECT_FALSE(room->IsSafeToDelete());

    bag->AddRef();
    rack->Destroy();
    Tile(3, 3)->mOccupant = nullptr;
    EXPECT_TRUE(bag->IsInGame());
    TGridTile* tile = WorldToTile(bag->GetPosition());
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->IsSolid());
    EXPECT_FLOAT_EQ(bag->GetPosition().x, tile->mCentre.x);
    bag->Release();
}

// The dispatch's body mover sends the rack's bag to another rack under the
// cursor that takes it, or to a walkable square; never to a solid square,
// off the grid or back into the rack itself.
TEST_F(FreezerRackTest, TheBodyMoverSendsABagToARackThatTakesItOrToAWalkableSquare) {
    using namespace mouseframetest;
    TWorldGuiController controller{true};
    TEntFreezerRack* other = nullptr;
    TEntFreezerRack* rack = OpenRackScene(controller, other);
    ASSERT_NE(rack, nullptr);
    Tile(6, 6)->mFlags |= TileFlagSolid;
    {
        TGameMouse mouse(controller);
        ASSERT_TRUE(mouse.IsStarted());
        mouse.LookDownAt(8.0f, 8.0f);
        TBodyMover mover(rack);
        EXPECT_TRUE(mover.IsValid());
        // The pointer rests on each square; the controller's frame fills
        // the cursor record the mover reads.
        const struct {
            int x, y;
            bool placeable;
        } cases[] = {{5, 5, true}, {3, 3, true}, {6, 6, false}};
        for (const auto& c : cases) {
            mouse.Frame(DeviceOfSquare(c.x, c.y));
            EXPECT_EQ(mover.CanPlace(), c.placeable) << c.x << "," << c.y;
        }
        mouse.Frame(DeviceOfSquare(5, 5));
        mover.Execute();
        ASSERT_EQ(rack->GetRetrieveOrders().size(), 1u);
        EXPECT_EQ(rack->GetRetrieveOrders()[0]->GetDestObject(), other);
        mouse.Frame(DeviceOfSquare(3, 3));
        mover.Execute();
        ASSERT_EQ(rack->GetRetrieveOrders().size(), 2u);
        EXPECT_EQ(rack->GetRetrieveOrders()[1]->GetDestTile(), Tile(3, 3));
        // Over its own rack the bag is dropped on the square, not hung back.
        mouse.Frame(DeviceOfSquare(2, 2));
        mover.Execute();
        ASSERT_EQ(rack->GetRetrieveOrders().size(), 3u);
        EXPECT_EQ(rack->GetRetrieveOrders()[2]->GetDestObject(), nullptr);
        // Last, as a pointer at the screen's edge may scroll the camera.
        mouse.Frame(DeviceOfSquare(-1, -1));
        EXPECT_FALSE(mover.CanPlace()) << "off the grid";
    }
    CloseRackScene();
}

// From the rack's dispatch, a right click through the mouse pass on another
// rack sends the bag there; on a solid square nothing is sent and the
// dispatch stays open.
TEST_F(FreezerRackTest, FromTheDispatchARightClickOnAnotherRackSendsTheBagThere) {
    using namespace mouseframetest;
    TWorldGuiController controller{true};
    TEntFreezerRack* other = nullptr;
    TEntFreezerRack* rack = OpenRackScene(controller, other);
    ASSERT_NE(rack, nullptr);
    Tile(4, 3)->mFlags |= TileFlagSolid;
    {
        TGameMouse mouse(controller);
        ASSERT_TRUE(mouse.IsStarted());
        mouse.LookDownAt(8.0f, 8.0f);
        ASSERT_TRUE(StartDispatch(rack));
        ASSERT_EQ(controller.GetUIState(-1), &GetEntityDispatchState());
        mouse.Click(DeviceOfSquare(4, 3), 1);
        EXPECT_TRUE(rack->GetRetrieveOrders().empty()) << "a solid square takes no bag";
        EXPECT_EQ(controller.GetUIState(-1), &GetEntityDispatchState());
        mouse.Click(DeviceOfSquare(5, 5), 1);
        ASSERT_EQ(rack->GetRetrieveOrders().size(), 1u);
        EXPECT_EQ(rack->GetRetrieveOrders()[0]->GetDestObject(), other);
        EXPECT_EQ(controller.GetUIState(-1), &GetDefaultUIState()) << "the dispatch ends with the click";
    }
    CloseRackScene();
}

TEST_F(FreezerRackTest, ARetrieverWaitsForTheBagAtTheSlotThenHandsItToAMoveItemOrder) {
    TEntFreezerRack* rack = Rack();
    TEntItem* bag = Deliver(rack);
    Run(rack, 40);
    rack->AddRetrieveOrder(Tile(9, 9));
    TRetrieveFromRackOrder* order = rack->GetRetrieveOrders().front();
    EXPECT_EQ(order->GetPriority(), 610);
    // Standing on the slot's hotspot, the entry point.
    TEntMinion* minion = Minion(2, 2);
    minion->SetPosition(rack->GetEntryPoint());
    GetMinionOrderManager()->AssignMinion(minion, order);
    EXPECT_FALSE(order->Process(minion));
    EXPECT_EQ(minion->GetCurrentAction()->GetType(), kActionWait);
    minion->ClearActions(0);
    Run(rack, 10);
    EXPECT_FALSE(order->Process(minion));
    EXPECT_EQ(order->GetRetrievedBag(), bag);
    EXPECT_TRUE(bag->IsInGame());
    minion->ClearActions(0);
    EXPECT_FALSE(order->Process(minion));
    EXPECT_TRUE(order->IsComplete());
    EXPECT_TRUE(minion->IsCarrying(bag));
    EXPECT_FALSE(order->IsFinished()) << "its minion is still on it";
    EXPECT_TRUE(order->Process(minion));
    // The bag's own order carries it on; it ends when the bag is delivered.
    int moveOrders = 0;
    for (TMinionOrder* other : GetMinionOrderManager()->GetOrders())
        if (other->GetOrderType() == 17 && !other->IsDeleted()) {
            ++moveOrders;
            other->Cancel();
        }
    EXPECT_EQ(moveOrders, 1);

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    std::string saved = sink.Text();
    EXPECT_EQ(saved.find("Rack=" + std::to_string(rack->GetEntityID()) + "\nComplete\nDestTile=9,9\nRetrievedBag="), 0u)
        << saved;
}

// A bag taken to a tile shows where it goes: the drop marker's model stands
// on the tile's centre in the greenprint look while the order lasts, and
// again once a saved order is loaded.
TEST_F(FreezerRackTest, ARetrievalToATileShowsTheDropMarkerOnTheTileWhileItLasts) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "marker.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=Object\nObjName=DropMarker\nFilename=marker.gr2\n---\n---\n---\n",
                                  "10038_DropMarker.desc");
    CreateEffectResources(nullptr);
    auto expectMarker = [&](TRetrieveFromRackOrder* order) {
        TEntityElementClump* marker = order->GetDropMarker();
        ASSERT_NE(marker, nullptr);
        EXPECT_TRUE(GetWorldGrid().IsInScene(marker));
        ASSERT_EQ(marker->GetNumMeshHeaders(), 1);
        EXPECT_EQ(marker->GetMeshHeader(0)->GetRenderState(), GreenprintRenderState);
        EXPECT_FLOAT_EQ(marker->GetWorldTrans().m[12], Tile(9, 9)->mCentre.x);
        EXPECT_FLOAT_EQ(marker->GetWorldTrans().m[13], Tile(9, 9)->mCentre.y);
        EXPECT_FLOAT_EQ(marker->GetWorldTrans().m[0], 1.0f) << "not turned";
    };
    TEntFreezerRack* rack = Rack();
    Deliver(rack);
    const size_t sceneBefore = GetWorldGrid().GetScene().GetClumps().size();
    rack->AddRetrieveOrder(Tile(9, 9));
    TRetrieveFromRackOrder* order = rack->GetRetrieveOrders().front();
    expectMarker(order);

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    auto* loaded = static_cast<TRetrieveFromRackOrder*>(CreateMinionOrder(42));
    enttest::TTextSource source(sink.Text());
    loaded->Load(source.Filter());
    loaded->PostLoad();
    expectMarker(loaded);
    EXPECT_EQ(GetWorldGrid().GetScene().GetClumps().size(), sceneBefore + 2);

    loaded->Cancel();
    rack->Destroy(); // the rack cancels its own order and lets it go
    EXPECT_EQ(GetWorldGrid().GetScene().GetClumps().size(), sceneBefore) << "the markers went with their orders";
    DestroyEffectResources();
    TElementClump::SetModelSource(nullptr);
}

} // namespace

namespace {

class RemoveBodyBagTest : public FreezerRackTest {
protected:
    TEntItem* LooseBag(int x, int y) {
        auto* bag =
            dynamic_cast<TEntItem*>(CreateEntity(kBag, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        bag->AddToGame(Player());
        return bag;
    }
};

TEST_F(RemoveBodyBagTest, ChoosesTheNearestRackThatCanTakeTheBagAndKeepsTheFirstOnATie) {
    TEntFreezerRack* full = Rack(5, 5);
    for (int i = 0; i < TEntFreezerRack::kHookCount; ++i) Deliver(full);
    ASSERT_TRUE(full->IsFull());
    TEntFreezerRack* first = Rack(2, 5);
    TEntFreezerRack* tied = Rack(8, 5);
    TEntItem* bag = LooseBag(5, 5);
    EXPECT_EQ(TRemoveBodyBagOrder::FindRack(bag), first);

    auto* order = new TRemoveBodyBagOrder(bag);
    EXPECT_EQ(order->GetDestRoomType(), kRoomTypeFreezer);
    EXPECT_EQ(order->GetPriority(), 555);
    EXPECT_EQ(order->GetDestObject(), first);
    EXPECT_EQ(order->GetDestRoomType(), kNoDestRoomType);
    EXPECT_EQ(order->GetAssignedPriority(), 1000);
    EXPECT_EQ(order->GetPreparationFlags(), 9u);
    EXPECT_EQ(order->GetTargetEntity(), bag);

    // The chosen rack goes out of service: the order is not delivered and
    // turns to the other rack at the next query.
    first->SetStatus(4);
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    EXPECT_FALSE(order->IsCompleted());
    EXPECT_EQ(order->GetPriority(), 555);
    EXPECT_EQ(order->GetDestObject(), tied);
    order->Cancel();
}

TEST_F(RemoveBodyBagTest, WithoutARackTheBagWaitsForAFreezerRoom) {
    TEntItem* bag = LooseBag(5, 5);
    auto* order = new TRemoveBodyBagOrder(bag);
    // The only room is no freezer.
    EXPECT_EQ(order->GetPriority(), kPriorityNone);
    EXPECT_FALSE(order->IsItemFree());
    // A rack out of reach (squared distance 1.0e7 or more) is not chosen.
    TEntFreezerRack* rack = Rack(2, 2);
    rack->SetPosition(TVector3(4000.0f, 0.0f, 0.0f));
    EXPECT_EQ(TRemoveBodyBagOrder::FindRack(bag), nullptr);
    order->Cancel();
}

TEST_F(RemoveBodyBagTest, AStillBagIsCarriedAtOnceAndTheWaitedFlagSurvivesASave) {
    TEntItem* bag = LooseBag(5, 5);
    Rack(2, 5);
    auto* order = new TRemoveBodyBagOrder(bag);
    TEntMinion* minion = Minion(6, 6);
    GetMinionOrderManager()->AssignMinion(minion, order);
    // The bag plays no zipping animation: the minion need not wait.
    order->Process(minion);
    EXPECT_TRUE(order->HasWaitedForZip());
    EXPECT_NE(order->GetDestObject(), nullptr);

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    std::string saved = sink.Text();
    EXPECT_EQ(saved.substr(saved.size() - 13), "WaitedForZip\n");
    auto* loaded = dynamic_cast<TRemoveBodyBagOrder*>(CreateMinionOrder(41));
    ASSERT_NE(loaded, nullptr);
    enttest::TTextSource source(saved);
    loaded->Load(source.Filter());
    EXPECT_TRUE(loaded->HasWaitedForZip());
    loaded->Cancel();
    order->Cancel();
}

TEST_F(RemoveBodyBagTest, AMoveToFreezerItemOutsideAFreezerGetsItsOwnOrder) {
    worldtest::AddDescriptionText(
        "ObjType=Item\nObjName=ZippedBag\n---\n---\n---\nItemType=BodyBag\nMoveToFreezer\n---\n",
        "14212_ZippedBag.desc");
    auto* bag = dynamic_cast<TEntItem*>(CreateEntity(14212, Tile(5, 5)->mCentre, kIdentityOrientation, NewEntityID()));
    bag->AddToGame(Player());
    ASSERT_TRUE(bag->HasStoreOrder());
    ASSERT_NE(bag->GetStoreOrder(), nullptr);
    EXPECT_EQ(bag->GetStoreOrder()->GetOrderType(), 41);
    EXPECT_FALSE(LooseBag(6, 6)->HasStoreOrder());
}

} // namespace

namespace {

// A bag sent from a rack to a square: once handed on, the retrieval ends
// for the order manager too and takes no minion any more.
TEST_F(FreezerRackTest, ARetrievalToASquareEndsAndTakesNoMoreMinions) {
    TEntFreezerRack* rack = Rack();
    TEntItem* bag = Deliver(rack);
    TEntMinion* minion = Minion(6, 6);
    rack->AddRetrieveOrder(Tile(9, 9));
    PlayFrames(3000, [&] { return bag->GetCarrier() == nullptr && WorldToTile(bag->GetPosition()) == Tile(9, 9); });
    ASSERT_EQ(WorldToTile(bag->GetPosition()), Tile(9, 9)) << "the bag lies on its square";
    int retrievals = 0;
    PlayFrames(1800, [&] {
        TMinionOrder* order = minion->GetOrder();
        retrievals += order && order->GetOrderType() == 42;
        return false;
    });
    EXPECT_EQ(retrievals, 0) << "a minute without a retrieval";
    EXPECT_TRUE(rack->GetRetrieveOrders().empty());
    EXPECT_EQ(GetMinionOrderManager()->FindOrderByType(42), nullptr);
}

// Two bags of their own accord and a rack with one free hook: only one bag
// is ever bound for the rack, the other finds none and stays where it lies.
TEST_F(FreezerRackTest, TwoBagsShareARackWithOneFreeHook) {
    worldtest::AddDescriptionText(
        "ObjType=Item\nObjName=ZippedBag\n---\n---\n---\nItemType=BodyBag\nMoveToFreezer\n---\n",
        "14212_ZippedBag.desc");
    TEntFreezerRack* rack = Rack();
    for (int i = 1; i < TEntFreezerRack::kHookCount; ++i) Deliver(rack);
    Minion(6, 6);
    std::vector<TEntItem*> bags;
    for (int x : {8, 9}) {
        bags.push_back(
            dynamic_cast<TEntItem*>(CreateEntity(14212, Tile(x, 9)->mCentre, kIdentityOrientation, NewEntityID())));
        bags.back()->AddToGame(Player());
    }
    auto boundForRack = [&](TEntItem* bag) {
        auto* order = dynamic_cast<TRemoveBodyBagOrder*>(bag->GetStoreOrder());
        return order && order->GetDestObject() == rack;
    };
    auto hung = [&](TEntItem* bag) {
        for (int hook = 0; hook < TEntFreezerRack::kHookCount; ++hook)
            if (rack->GetStoredBag(hook) == bag) return true;
        return false;
    };
    int bothBound = 0;
    PlayFrames(3600, [&] {
        bothBound += boundForRack(bags[0]) && boundForRack(bags[1]);
        return false;
    });
    EXPECT_EQ(bothBound, 0) << "frames in which both bags were bound for the one hook";
    EXPECT_TRUE(rack->IsFull());
    ASSERT_NE(hung(bags[0]), hung(bags[1])) << "one bag on the last hook";
    TEntItem* left = hung(bags[0]) ? bags[1] : bags[0];
    EXPECT_EQ(left->GetCarrier(), nullptr);
    EXPECT_FALSE(boundForRack(left));
}

} // namespace
