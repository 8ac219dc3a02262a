// The invariants the play checks evaluate: the game's own money, slot and
// world-map operations keep them, and the faults they are there to find
// break them.
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveItemOrder.h"
#include "DravexGame/AI/Minion/Orders/TheftOrder.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/MoneyActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/FreezerRack.h"
#include "DravexGame/Entities/GoldStack.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "tools/PlayCheck/Invariants.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace minionstest;

constexpr uint32_t kDepot = 60;
constexpr uint32_t kObject = 20001;
constexpr uint32_t kBench = 20002;
constexpr uint32_t kWorker = 100;
constexpr uint32_t kVault = 50;
constexpr uint32_t kBag = 14601;

class InvariantsTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        TEntDepot::GetPurchases().clear();
        AddDescription(kDepot, "Depot");
        AddDescription(10006, "Briefcase", "ItemType=Briefcase\n");
        AddDescription(10007, "Item", "ItemType=ObjectCrate\n");
        AddDescription(kObject, "Object", "PurchaseCost=300\n");
        AddDescription(kBench, "Object",
                       "---\n---\n---\n---\nHealth=100\nNumInteractionSlots=1\nInteractionReason=Working\n");
        AddMinionDescription(kWorker, "Basic");
        mPlayer = MakeLocalPlayer();
        mDepot = dynamic_cast<TEntDepot*>(Make(kDepot));
        mDepot->AddToGame(mPlayer);
        mWorker = AddMinion(kWorker, mPlayer);
        Check(); // the first frame is what later frames are compared with
    }
    void TearDown() override {
        TMinionFixture::TearDown();
        TEntDepot::GetPurchases().clear();
    }
    TEntBriefcase* GiveBriefcase(int32_t money, uint32_t earmark, TEntMinion* to = nullptr) {
        auto* briefcase = dynamic_cast<TEntBriefcase*>(Make(10006));
        briefcase->AddToGame(mPlayer);
        briefcase->SetMoney(money, 0);
        briefcase->SetEarmarkedForEntityID(earmark);
        (to ? to : mWorker)->AddInventoryItem(briefcase, 0, TEntItem::CarriedInHand);
        return briefcase;
    }
    // The names of the breaches of the frame, each with its detail.
    std::vector<std::string> Check() {
        std::vector<std::string> names;
        for (const playcheck::TInvariantBreach& breach : mInvariants.Check(++mFrame))
            names.push_back(breach.mName + ": " + breach.mDetail);
        return names;
    }
    std::vector<std::string> PayOutAndDemolish(bool theft, bool bookHandover);
    playcheck::TInvariants mInvariants;
    int mFrame = 0;
    TPlayer* mPlayer = nullptr;
    TEntDepot* mDepot = nullptr;
    TEntMinion* mWorker = nullptr;
};

// Paying in, overpaying, the sweep of a purchase whose object went, and the
// surplus carried home move money between briefcases and depots and lose
// none of it.
TEST_F(InvariantsTest, TheDepotsTradeKeepsTheMoneyAway) {
    TEntity* site = Make(kObject);
    GiveBriefcase(200, site->GetEntityID());
    EXPECT_TRUE(Check().empty());
    mDepot->AddMoneyToPurchase(kObject, mWorker);
    ASSERT_NE(TEntDepot::FindPurchase(int32_t(site->GetEntityID())), nullptr);
    EXPECT_TRUE(Check().empty()) << "paid in part";
    GiveBriefcase(250, site->GetEntityID());
    Check();
    mDepot->AddMoneyToPurchase(kObject, mWorker);
    ASSERT_EQ(TEntDepot::FindPurchase(int32_t(site->GetEntityID())), nullptr);
    EXPECT_EQ(mDepot->GetCancelledMoney(), 150);
    EXPECT_TRUE(Check().empty()) << "completed, 150 over the price waits at the depot";

    TEntity* other = Make(kObject);
    GiveBriefcase(100, other->GetEntityID());
    Check();
    mDepot->AddMoneyToPurchase(kObject, mWorker);
    Check();
    other->Destroy();
    mDepot->Process();
    EXPECT_EQ(mDepot->GetCancelledMoney(), 250);
    EXPECT_TRUE(Check().empty()) << "swept into the cancelled money";
    mDepot->CollectSurplusMoney(mWorker);
    EXPECT_TRUE(Check().empty()) << "carried away in a briefcase";

    TEntity* third = Make(kObject);
    TEntMinion* buyer = AddMinion(kWorker, mPlayer);
    GiveBriefcase(300, third->GetEntityID(), buyer);
    Check();
    mDepot->AddMoneyToPurchase(kObject, buyer);
    ASSERT_NE(buyer->FindInventoryItem(ItemObjectCrate), nullptr);
    EXPECT_TRUE(Check().empty()) << "bought in one payment: the purchase is never listed";

    auto* spare = dynamic_cast<TEntDepot*>(Make(kDepot));
    spare->AddToGame(mPlayer);
    mDepot->SetCancelledMoney(mDepot->GetCancelledMoney() + 600);
    Check();
    mDepot->Destroy();
    EXPECT_EQ(spare->GetCancelledMoney(), 600);
    EXPECT_TRUE(Check().empty()) << "a depot that goes hands its cancelled money to another";
    spare->SetCancelledMoney(0);
    Check();
    spare->SetCancelledMoney(400);
    Check();
    TEntDepot::GetDepotTable().Remove(spare);
    EXPECT_FALSE(Check().empty()) << "a depot gone with its money, which nothing took in";
    TEntDepot::GetDepotTable().Insert(spare);
}

// Each fault is one frame's change after a sound first frame; each breaks
// the money invariant.
TEST_F(InvariantsTest, MoneyThatVanishesOrAppearsAwayFromTheRoomsBreaksTheMoneyInvariant) {
    const std::vector<std::pair<const char*, std::function<void(TEntBriefcase*, TEntity*)>>> faults = {
        {"a purchase dropped with its money",
         [](TEntBriefcase*, TEntity* site) {
             TEntDepot::GetPurchases().remove_if(
                 [site](const TDepotPurchase& p) { return p.mEarmarkedForEntityID == int32_t(site->GetEntityID()); });
         }},
        {"cancelled money gone", [this](TEntBriefcase*, TEntity*) { mDepot->SetCancelledMoney(0); }},
        {"a briefcase destroyed unpaid", [](TEntBriefcase* briefcase, TEntity*) { briefcase->Destroy(); }},
        {"a briefcase's money changed",
         [](TEntBriefcase* briefcase, TEntity*) { briefcase->SetMoney(briefcase->GetMoney() + 1, 0); }},
    };
    for (const auto& [name, fault] : faults) {
        playcheck::TInvariants fresh;
        TEntity* site = Make(kObject);
        GiveBriefcase(100, site->GetEntityID());
        mDepot->AddMoneyToPurchase(kObject, mWorker);
        mDepot->SetCancelledMoney(40);
        TEntBriefcase* briefcase = GiveBriefcase(70, site->GetEntityID());
        briefcase->AddRef(); // kept to be looked at after the fault
        fresh.Check(1);
        fault(briefcase, site);
        std::vector<playcheck::TInvariantBreach> breaches = fresh.Check(2);
        ASSERT_EQ(breaches.size(), 1u) << name;
        EXPECT_EQ(breaches[0].mName, "money") << name;
        if (!briefcase->IsDestroyed()) {
            mWorker->DropInventoryItem(briefcase);
            briefcase->Destroy();
        }
        briefcase->Release();
        TEntDepot::GetPurchases().clear();
    }
}

// A frame in which 200 leaves a vault of 15400 (fetched by a minion at the
// shelf, the player's first room with money paying, or stolen by an agent
// into a swag bag) and the vault's demolition then completes: the other
// room, holding 200, takes in the 299 it has room for (booked on the
// account a theft is booked on) and the rest is lost. With the handover
// left unbooked (the fault), the other room's money appears from nowhere.
// The breaches of that frame.
std::vector<std::string> InvariantsTest::PayOutAndDemolish(bool theft, bool bookHandover) {
    std::vector<std::string> names;
    TPlayer* owner = mSessionLocal;
    EXPECT_TRUE(owner && owner->GetEmpireStats());
    if (!owner || !owner->GetEmpireStats()) return names;
    AddDescription(kVault, "StrongRoom");
    AddDescription(kBag, "SwagBag", "---\nHealth=10\n---\nItemType=SwagBag\n");
    TEntStrongRoom* vault = MakeStrongRoom(kVault, owner, 4, 15400);
    TEntStrongRoom* other = MakeStrongRoom(kVault, owner, 0, 200);
    vault->SetDeletionPending(true);
    TEntObject* shelf = vault->ChoosePickupObject(nullptr);
    EXPECT_TRUE(shelf && vault->GetCurrentStack());
    if (!shelf || !vault->GetCurrentStack()) return names;
    TEntMinion* valet = AddMinion(kWorker, owner, shelf->GetPosition());
    // Away from the vault, whose demolition destroys what stands in it.
    auto* bag = dynamic_cast<TEntSwagBag*>(Make(kBag, TVector3(12.0f, 12.0f, 0.0f)));
    bag->AddToGame(nullptr);
    playcheck::TInvariants invariants;
    invariants.Check(1);
    if (theft)
        bag->SetCash(bag->GetCash() + TakeCashUnderGoldStack(vault->GetCurrentStack(), 200));
    else
        valet->QueueAction(new TCEntityActionGetMoneyFromStrongRoom(vault, 200, 42), 0);
    EXPECT_EQ(vault->GetMoney(), 15200) << "the vault pays";
    vault->Demolish();
    EXPECT_EQ(other->GetMoney(), 499);
    if (!bookHandover) owner->GetEmpireStats()->AddToAccount(2, -299);
    for (const playcheck::TInvariantBreach& breach : invariants.Check(2))
        names.push_back(breach.mName + ": " + breach.mDetail);
    return names;
}

// Each case plays in a world of its own: (theft, handover booked).
class StrongRoomPayOutTest : public InvariantsTest, public testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(StrongRoomPayOutTest, APaymentInTheFrameAStrongRoomIsDemolishedKeepsTheMoneyInvariantUnlessMoneyAppears) {
    const auto [theft, booked] = GetParam();
    const std::vector<std::string> breaches = PayOutAndDemolish(theft, booked);
    if (booked) {
        EXPECT_EQ(breaches, std::vector<std::string>{});
    } else {
        ASSERT_EQ(breaches.size(), 1u);
        EXPECT_EQ(breaches[0].substr(0, 6), "money:");
    }
}

INSTANTIATE_TEST_SUITE_P(FetchOrTheft, StrongRoomPayOutTest,
                         testing::Values(std::pair{false, true}, std::pair{true, true}, std::pair{false, false},
                                         std::pair{true, false}));

// A disloyal minion's theft (the theft order's step) takes a bar off a
// stack and the room recounts unbooked: the bar is in the minion's hand, so
// the money moved. A bar gone from a stack with no bar to show for it
// breaks the money invariant.
TEST_F(InvariantsTest, ABarStolenIntoAMinionsHandKeepsTheMoneyInvariantOneGoneWithoutItDoesNot) {
    AddDescription(kVault, "StrongRoom");
    AddDescription(TTheftOrder::kGoldBarDescription, "Item", "ItemType=GoldBar\n");
    TPlayer* owner = mSessionLocal;
    ASSERT_TRUE(owner && owner->GetEmpireStats());
    for (const bool carried : {true, false}) {
        SCOPED_TRACE(carried ? "carried" : "vanished");
        TEntStrongRoom* vault = MakeStrongRoom(kVault, owner, 2, 5000);
        TEntGoldStack* stack = vault->GetCurrentStack();
        ASSERT_NE(stack, nullptr);
        Check();
        const int32_t bars = stack->GetNumGoldBars();
        if (carried) {
            // The theft order's own step, the worker standing beside the
            // stack: a bar off the stack, the recount, the bar in his hand.
            TGridTile* tile = WorldToTile(stack->GetPosition());
            ASSERT_NE(tile, nullptr);
            tile->mFlags |= TileFlagFinishedObject;
            int column = 0, row = 0;
            tile->GetCoords(column, row);
            TGridTile* beside = GetWorldGrid().GetTile(column > 0 ? column - 1 : column + 1, row);
            ASSERT_NE(beside, nullptr);
            mWorker->SetPosition(beside->mCentre);
            auto* theft = new TTheftOrder;
            EXPECT_FALSE(theft->Process(mWorker));
            theft->Cancel();
            EXPECT_NE(mWorker->FindInventoryItem(ItemGoldBar), nullptr);
        } else {
            // The fault the invariant is there for: a bar gone from the
            // stack, recounted, with nothing to show for it. The game has no
            // such path, so the test makes it.
            stack->SetNumGoldBars(bars - 1);
            vault->UpdateContents();
        }
        EXPECT_EQ(stack->GetNumGoldBars(), bars - 1);
        const std::vector<std::string> breaches = Check();
        if (carried) {
            EXPECT_EQ(breaches, std::vector<std::string>{});
        } else {
            ASSERT_EQ(breaches.size(), 1u);
            EXPECT_EQ(breaches[0].substr(0, 6), "money:");
        }
        EXPECT_EQ(Check(), std::vector<std::string>{}) << "the next frame";
    }
}

// A slot and the character using it name each other; one that forgets the
// other breaks the slot invariant.
TEST_F(InvariantsTest, ASlotAndItsCharacterHoldEachOther) {
    auto* bench = dynamic_cast<TEntObject*>(Make(kBench));
    bench->AddToGame(mPlayer);
    ASSERT_TRUE(mWorker->BeginInteraction(bench, 0));
    EXPECT_TRUE(Check().empty());
    mWorker->ForgetInteraction(bench);
    std::vector<std::string> breaches = Check();
    ASSERT_EQ(breaches.size(), 1u);
    EXPECT_EQ(breaches[0].substr(0, 5), "slot:") << breaches[0];
    bench->EndInteraction(mWorker, 0);
    EXPECT_TRUE(Check().empty());
    mInvariants = playcheck::TInvariants(); // the worker's breach is reported once
    ASSERT_TRUE(mWorker->BeginInteraction(bench, 0));
    bench->EndInteraction(mWorker, 0);
    breaches = Check();
    ASSERT_EQ(breaches.size(), 1u) << "the character still names the slot";
}

// A slot kept for a queued interaction is kept by exactly one character
// whose queue holds it.
TEST_F(InvariantsTest, ASlotKeptForAQueuedInteractionHasOneHolder) {
    auto* bench = dynamic_cast<TEntObject*>(Make(kBench));
    bench->AddToGame(mPlayer);
    mWorker->QueueAction(new TCEntityActionInteract(bench->GetEntityID(), 0), 0);
    ASSERT_TRUE(bench->GetInteractionSlot(0)->mReserved);
    EXPECT_TRUE(Check().empty());

    TEntMinion* second = AddMinion(kWorker, mPlayer);
    second->QueueAction(new TCEntityActionInteract(bench->GetEntityID(), 0), 0);
    std::vector<std::string> breaches = Check();
    ASSERT_EQ(breaches.size(), 1u) << "two queued interactions keep one slot";
    EXPECT_EQ(breaches[0].substr(0, 5), "slot:") << breaches[0];

    mInvariants = playcheck::TInvariants();
    mWorker->GetActionQueue().Clear(2);
    second->GetActionQueue().Clear(2);
    bench->GetInteractionSlot(0)->mReserved = true; // kept for nobody
    breaches = Check();
    ASSERT_EQ(breaches.size(), 1u);
    EXPECT_EQ(breaches[0].substr(0, 5), "slot:") << breaches[0];
}

// The island transfer's evacuation keeps the minions that left the game by
// its spawn point until the transfer takes them along; one it lets go comes
// back into the game.
TEST_F(InvariantsTest, AMinionTheEvacuationTookOutOfTheGameIsHeldByIt) {
    OpenGrid();
    AddDescription(81004, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
    AddDescription(81003, "Spawn", "---\n---\nVehicleDescriptionID=81004\nAcceptsEscapees=true\n");
    auto* spawn = dynamic_cast<TEntSpawn*>(Make(81003, TVector3(2.0f, 2.0f, 0.0f)));
    spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
    spawn->SetLinkedDepot(mDepot);
    TIslandTransfer& transfer = GetIslandTransfer();
    transfer.Begin();
    TEvacuateIslandOrder* evacuation = transfer.GetEvacuationOrder();
    ASSERT_TRUE(evacuation && Manager().AssignMinion(mWorker, evacuation));
    mWorker->SetPosition(spawn->GetLinkedDepotPoint());
    evacuation->Process(mWorker);
    ASSERT_FALSE(mWorker->IsInGame());
    auto outOfGame = [this] {
        std::vector<std::string> found;
        for (const std::string& breach : Check())
            if (breach.rfind("out-of-game", 0) == 0) found.push_back(breach);
        return found;
    };
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(outOfGame(), std::vector<std::string>{});
    evacuation->ReleaseMinions(1);
    EXPECT_TRUE(mWorker->IsInGame());
    ResetIslandTransfer();
}

// A transport holds those getting off until it lets them into the game:
// one whose walk off the vehicle is done waits out of the game, listed, for
// the spawn point's next step, which frames that play no time do not run.
// A walk to a scripted waypoint holds nobody by itself.
TEST_F(InvariantsTest, ACharacterGettingOffATransportIsHeldByItUntilItIsLetIn) {
    OpenGrid();
    AddDescription(81004, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
    AddDescription(81003, "Spawn", "---\n---\nVehicleDescriptionID=81004\nSpawnType=0\n");
    auto* spawn = dynamic_cast<TEntSpawn*>(Make(81003, TVector3(2.0f, 2.0f, 0.0f)));
    spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
    spawn->AddPassenger(mWorker);
    TArrivalTransport* transport = spawn->GetTransport();
    auto outOfGame = [this] {
        std::vector<std::string> found;
        for (const std::string& breach : Check())
            if (breach.rfind("out-of-game", 0) == 0) found.push_back(breach);
        return found;
    };
    for (int frame = 0; frame < 600 && transport->GetDisembarkers().empty(); ++frame) {
        mClock.Step(0.1);
        spawn->Process();
        EXPECT_EQ(outOfGame(), std::vector<std::string>{}) << "a passenger";
    }
    ASSERT_EQ(transport->GetDisembarkers(), std::vector<TEntCharacter*>{mWorker});
    mWorker->ClearActions(2); // off the vehicle
    ASSERT_FALSE(mWorker->IsInGame());
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(outOfGame(), std::vector<std::string>{}) << "paused";
    mClock.Step(0.1);
    spawn->Process();
    ASSERT_TRUE(transport->GetDisembarkers().empty());
    ASSERT_NE(mWorker->FindActionOfType(kActionChangeMetaStatus), nullptr) << "let in at the end of its walk";
    EXPECT_EQ(outOfGame(), std::vector<std::string>{});

    TEntMinion* walker = AddMinion(kWorker, mPlayer);
    walker->MarkRemovedFromGame();
    walker->QueueAction(new TCEntityActionMoveToScriptedWaypoint(TVector3(4.0f, 4.0f, 0.0f)), 1);
    EXPECT_EQ(outOfGame(), std::vector<std::string>{}) << "a frame between two holders";
    const std::vector<std::string> breaches = outOfGame();
    ASSERT_EQ(breaches.size(), 1u);
    EXPECT_NE(breaches[0].find("never seen held"), std::string::npos) << breaches[0];
}

// A freezer rack's hook kept for a delivery is held by an order that
// delivers to the rack; one kept with no order left is a breach.
class RackInvariantsTest : public ordertest::TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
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
        mRack = dynamic_cast<TEntFreezerRack*>(
            CreateEntity(14210, Tile(2, 2)->mCentre, kIdentityOrientation, NewEntityID()));
        mRack->AddToGame(Player());
        mBag = dynamic_cast<TEntItem*>(CreateEntity(14211, Tile(8, 8)->mCentre, kIdentityOrientation, NewEntityID()));
        mBag->AddToGame(Player());
    }
    std::vector<std::string> Check() {
        std::vector<std::string> names;
        for (const playcheck::TInvariantBreach& breach : mInvariants.Check(++mFrame)) names.push_back(breach.mName);
        return names;
    }
    playcheck::TInvariants mInvariants;
    int mFrame = 0;
    TEntFreezerRack* mRack = nullptr;
    TEntItem* mBag = nullptr;
};

TEST_F(RackInvariantsTest, AHookKeptForADeliveryIsHeldByAnOrderDeliveringToTheRack) {
    auto* order = new TMoveItemOrder(mBag, mRack);
    ASSERT_EQ(mRack->GetHookState(0), TEntFreezerRack::HookTaken);
    EXPECT_TRUE(Check().empty());
    order->Cancel();
    ASSERT_EQ(mRack->GetHookState(0), TEntFreezerRack::HookFree);
    EXPECT_TRUE(Check().empty());
    mRack->ReserveItemPlace(mBag); // nobody delivers
    EXPECT_EQ(Check(), std::vector<std::string>{"rack"});
}

} // namespace

namespace {

// A world map whose mission gathers a minion at a spawn point linked to a
// depot.
class MissionInvariantsTest : public worldmaptest::TWorldMapFixture {
protected:
    static constexpr uint32_t kGrunt = 60500;

    void SetUp() override {
        TWorldMapFixture::SetUp();
        CreateGameTaskManager();
        CreateSpecialEffectsGlobals(nullptr);
        CreateMinionOrderManager();
        OpenGrid();
        AddMinion(kGrunt, "");
        AddDescription(60503, "Vehicle", "---\n---\nVehicleMovementSpeed=10\n---\n");
        AddDescription(60502, "Spawn", "---\n---\nVehicleDescriptionID=60503\nAcceptsEscapees=true\n");
        AddDescription(60504, "Object");
    }
    void TearDown() override {
        DestroyAllEntities();
        DestroyMinionOrderManager();
        DestroySpecialEffectsGlobals();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        TWorldMapFixture::TearDown();
    }
    TEntSpawn* MakeSpawn() {
        auto* spawn = dynamic_cast<TEntSpawn*>(Make(60502));
        spawn->AddToGame(GetGameSession()->GetNeutralPlayer());
        spawn->SetLinkedDepot(Make(60504, TVector3(6.0f, 8.0f, 0.0f)));
        return spawn;
    }
    // The mission-spawn breaches of a frame that played the seconds.
    std::vector<std::string> Check(double seconds) {
        mClock.Step(seconds);
        std::vector<std::string> found;
        for (const playcheck::TInvariantBreach& breach : mInvariants.Check(++mFrame))
            if (breach.mName == "mission-spawn") found.push_back(breach.mDetail);
        return found;
    }
    playcheck::TInvariants mInvariants;
    int mFrame = 0;
};

// The mission's spawn point goes while it gathers a minion there: one
// frame's end may name the gone point (the world map's step comes next
// frame), a second is a breach; a frame that plays no time does not count.
// Once the world map's step has let the minion go, the rule holds again.
TEST_F(MissionInvariantsTest, AMissionHoldingAMinionAtASpawnPointThatWentBreaksItUntilTheWorldMapsStep) {
    TEntSpawn* spawn = MakeSpawn();
    auto* grunt = dynamic_cast<TEntMinion*>(Make(kGrunt));
    grunt->AddToGame(GetGameSession()->GetLocalPlayer());
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    manager->RequestMinion(kGrunt, manager->GetRegionByIndex(0));
    Frame(manager, 0.1);
    TMissionOrder* mission = manager->GetMissionOrder();
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->GetSpawnPoint(), spawn);
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(grunt, mission));
    EXPECT_EQ(Check(0.1), std::vector<std::string>{});

    const uint32_t spawnID = spawn->GetEntityID();
    spawn->Destroy();
    EXPECT_EQ(Check(0.1), std::vector<std::string>{}) << "the frame it went in";
    EXPECT_EQ(Check(0.0), std::vector<std::string>{}) << "a paused frame";
    const std::vector<std::string> found = Check(0.1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("at spawn point " + std::to_string(spawnID) + ", which is gone"), std::string::npos)
        << found[0];

    // No other open spawn point: the world map lets the minion go back.
    Frame(manager, 0.1);
    EXPECT_TRUE(grunt->IsInGame());
    EXPECT_EQ(manager->GetMissionOrder(), nullptr);
    EXPECT_EQ(Check(0.1), std::vector<std::string>{});
}

// The leave-tutorial question turns the shortcuts off; the tutorial's
// script returning the interface to its default state clears the modal
// focus and leaves the question open and answerable, the shortcuts still
// off. Only a question still standing lets them be off with no modal
// control: its answer gives them back, and shortcuts off with none asked
// break the rule.
class TutorialBoxesTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        MakeLocalPlayer();
        GetWorldGrid().SetTutorialLevel(true);
        SetGameGuiController(&mController);
        GetGameTimer().PlayerUnpause();
        mController.SetShortcutsEnabled(true);
    }
    void TearDown() override {
        if (IsTutorialBoxOpen()) CloseTutorialBox();
        DeleteTransientDialogs();
        mController.TGuiController::Update(); // closed boxes go
        mController.PopToUIState(nullptr);
        SetGameGuiController(nullptr);
        mRunner.Stop();
        GetWorldGrid().SetTutorialLevel(false);
        GetGameTimer().PlayerUnpause();
        TMinionFixture::TearDown();
    }
    std::vector<std::string> Shortcuts() {
        std::vector<std::string> found;
        for (const playcheck::TInvariantBreach& breach : mInvariants.Check(++mFrame))
            if (breach.mName == "shortcuts") found.push_back(breach.mDetail);
        return found;
    }
    void ReturnToDefaultState() {
        EXPECT_EQ(scripttest::TScriptRunner::Execute(mRunner.Start("DefaultState")), kEffectDone);
        mController.TGuiController::Update();
    }
    scripttest::TScriptRunner mRunner{"Network=DefaultState\nNode=A\nEffect=TATNEffectGUIReturnToDefaultState\n"
                                      "Network=Summon\nNode=A\nEffect=TATNEffectGUISummonDialog $0 $1 $2 $3 $4 $5\n"};
    playcheck::TInvariants mInvariants;
    int mFrame = 0;
    TGameGuiController mController;
};

TEST_F(TutorialBoxesTest, TheShortcutsAreOffOnlyWhileTheLeaveTutorialQuestionStands) {
    mController.AskLeaveTutorial();
    auto* question = dynamic_cast<TGenericYesNoBox*>(mController.GetTutorialMessageBox());
    ASSERT_NE(question, nullptr);
    ASSERT_FALSE(mController.AreShortcutsEnabled());
    EXPECT_EQ(Shortcuts(), std::vector<std::string>{}) << "the question is modal";
    ReturnToDefaultState();
    ASSERT_EQ(mController.GetModalFocus(), nullptr);
    ASSERT_EQ(mController.GetTutorialMessageBox(), question) << "the question stays open";
    EXPECT_EQ(Shortcuts(), std::vector<std::string>{}) << "not modal, still open";

    TGuiButtonClickMessage no(&question->GetNoButton());
    question->GetNoButton().EventHandler(&no);
    mController.TGuiController::Update();
    EXPECT_TRUE(mController.AreShortcutsEnabled()) << "the answer gives them back";
    EXPECT_EQ(Shortcuts(), std::vector<std::string>{});

    // The known fault: the shortcuts left off with no question asked.
    mController.SetShortcutsEnabled(false);
    EXPECT_EQ(Shortcuts(), std::vector<std::string>{"no modal question is open and the shortcuts are off"});
    mController.SetShortcutsEnabled(true);
}

// A branch point waits while the leave-tutorial question stands open,
// modal or not; not for a tutorial script's box, whose answer its script
// waits on: the save keeps it, and the comparison shows a load that loses it.
TEST_F(TutorialBoxesTest, ABranchPointWaitsForTheTutorialsQuestionModalOrNotAndNotForAScriptsBox) {
    EXPECT_EQ(playcheck::WhyInterfaceHoldsBranch(), "");
    mController.AskLeaveTutorial();
    EXPECT_EQ(playcheck::WhyInterfaceHoldsBranch(), "a message box is open");
    ReturnToDefaultState();
    EXPECT_EQ(playcheck::WhyInterfaceHoldsBranch(), "a tutorial's question is open");
    auto* question = dynamic_cast<TGenericYesNoBox*>(mController.GetTutorialMessageBox());
    ASSERT_NE(question, nullptr);
    TGuiButtonClickMessage no(&question->GetNoButton());
    question->GetNoButton().EventHandler(&no);
    mController.TGuiController::Update();
    EXPECT_EQ(playcheck::WhyInterfaceHoldsBranch(), "");

    // Dialog type 1: the script's box takes no modal focus.
    const int32_t none = int32_t(TResource::StrToID("MB_NONE"));
    ASSERT_EQ(
        scripttest::TScriptRunner::Execute(mRunner.Start(
            "Summon", {}, {int32_t(TResource::StrToID("MSG")), int32_t(TResource::StrToID("OK")), none, none, 1, 0})),
        kEffectDone);
    ASSERT_TRUE(IsTutorialBoxOpen());
    ASSERT_EQ(mController.GetModalFocus(), nullptr);
    EXPECT_EQ(playcheck::WhyInterfaceHoldsBranch(), "");
    TGuiButtonClickMessage yes(&GetTutorialBox()->GetYesButton());
    GetTutorialBox()->GetYesButton().EventHandler(&yes);
    mController.TGuiController::Update();
    EXPECT_EQ(playcheck::WhyInterfaceHoldsBranch(), "");
}

} // namespace
