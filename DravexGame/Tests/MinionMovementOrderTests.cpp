// The orders that move minions: to a point, off the island with an
// evacuation or a mission; and the research consideration order's demand.
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"
#include "DravexGame/AI/Minion/Orders/MoveToLocationOrder.h"
#include "DravexGame/AI/Minion/Orders/ResearchConsiderationOrder.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/ConsoleVar.h"

#include "CharacterTestSupport.h"
#include "MinionTestSupport.h"

using namespace minionstest;

namespace {

// Drives minion orders directly, without a running game: each test makes minions, hands them to an
// order through the manager or a loaded record, and checks the resulting action, demand or
// reservation. Several tests also write an order to text, to inspect it or to read it into a
// second order. Orders that a test creates are ended by Cancel or by their last minion leaving.
// The description IDs below are shared by the fixture and the expected values.
constexpr uint32_t kGuard = 104;
constexpr uint32_t kScientist = 106;
constexpr uint32_t kHenchman = 150;
constexpr uint32_t kDataBank = 13046;

class MinionMovementOrderTest : public TMinionFixture {
protected:
    // The descriptions go in before any test makes a minion of them. The Henchman is described
    // under a class of its own, which the release test relies on to tell it from the Guards.
    void SetUp() override {
        TMinionFixture::SetUp();
        AddMinionDescription(kGuard, "Military");
        AddMinionDescription(kScientist, "Science");
        AddDescription(kHenchman, "Henchman", "Health=100\nSmarts=100\n");
        mPlayer = MakeLocalPlayer();
    }
    TPlayer* mPlayer = nullptr;
};

TEST_F(MinionMovementOrderTest, MoveToLocationWalksUntilThereThenCancelsAndKeepsItsTarget) {
    TEntMinion* minion = AddMinion(kGuard, mPlayer);
    auto* order = new TMoveToLocationOrder(TVector3(4.0f, 2.0f, 0.0f));
    Manager().AssignMinion(minion, order);
    // Process returns false while the minion still has to walk and leaves it a move action.
    // Further down, at 0.005 from the target, it returns true, so the arrival distance lies
    // between 0.005 and 0.02.
    EXPECT_FALSE(order->Process(minion)) << "0.02 away still walks";
    ASSERT_NE(minion->GetCurrentAction(), nullptr);
    EXPECT_EQ(minion->GetCurrentAction()->GetType(), kActionMoveTo);
    std::string saved = chartest::WriteText([&](TAsciiOutFilter& out) { order->Save(out); });
    EXPECT_NE(saved.find("MoveToLocation=4,2,0\n"), std::string::npos) << saved;
    // The text is read into a second, separate order, so the target compared can only have come
    // from the record. That order has no minion to leave it and is cancelled by hand.
    auto* loaded = static_cast<TMoveToLocationOrder*>(CreateMinionOrder(kOrderMoveToLocation));
    chartest::ReadText(saved, [&](TAsciiInFilter& in) { loaded->Load(in); });
    EXPECT_FLOAT_EQ(loaded->GetTarget().x, 4.0f);
    EXPECT_FLOAT_EQ(loaded->GetTarget().y, 2.0f);
    loaded->Cancel();
    minion->ClearActions(3);
    minion->SetPosition(TVector3(4.0f, 2.005f, 0.0f));
    EXPECT_TRUE(order->Process(minion));
    // The ID is read before the minion leaves, because leaving cancels the order and the pointer
    // must not be used afterwards. The manager is then asked by ID.
    int32_t id = order->GetOrderID();
    minion->LeaveOrder();
    EXPECT_EQ(Manager().FindOrder(id), nullptr) << "the last minion's leaving cancels it";
}

TEST_F(MinionMovementOrderTest, AMissionTakesOnlyTheGuardsItAsksFor) {
    auto* mission = new TMissionOrder;
    mission->AddRequiredMinion(kGuard);
    mission->AddRequiredMinion(kGuard);
    EXPECT_EQ(mission->GetCountdown(), 4);
    TEntMinion* first = AddMinion(kGuard, mPlayer);
    TEntMinion* second = AddMinion(kGuard, mPlayer);
    TEntMinion* third = AddMinion(kGuard, mPlayer);
    Manager().AssignMinion(first, mission);
    Manager().AssignMinion(second, mission);
    // The required count stays at 2 with both places filled, while the list of description IDs
    // holds just the places still open and is now empty.
    EXPECT_EQ(mission->GetRequiredMinions(), 2);
    EXPECT_TRUE(mission->GetRequiredMinionDescIDs().empty());
    // A suitability of -1 turns the third Guard away although it is of the right type.
    EXPECT_EQ(mission->GetSuitability(third), -1.0f) << "no Guard is wanted any more";
    EXPECT_FALSE(mission->IsReadyToDepart()) << "5 seconds after the last assignment";
    first->LeaveOrder();
    // One Guard has left and one remains, so the list holds a single 104 and not two. The saved
    // text is checked in this state, as a full mission would have no open place to write.
    EXPECT_EQ(mission->GetRequiredMinionDescIDs(), std::vector<uint32_t>{kGuard}) << "wanted again";
    std::string saved = chartest::WriteText([&](TAsciiOutFilter& out) { mission->Save(out); });
    EXPECT_NE(saved.find("RequiredMinionDescID=104\n"), std::string::npos);
    mission->Cancel();
}

TEST_F(MinionMovementOrderTest, ReleasingMinionsSkipsTheHenchman) {
    auto* evacuation = new TEvacuateIslandOrder;
    // The Henchman is assigned first, so a release that simply took the first three would let him
    // go. He is passed over without counting towards the three: Guards 1 to 3 leave and Guard 4
    // stays.
    std::vector<TEntMinion*> minions = {AddMinion(kHenchman, mPlayer)};
    for (int i = 0; i < 4; ++i) minions.push_back(AddMinion(kGuard, mPlayer));
    for (TEntMinion* minion : minions) Manager().AssignMinion(minion, evacuation);
    evacuation->ReleaseMinions(3);
    EXPECT_EQ(minions[0]->GetOrder(), evacuation);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(minions[size_t(i)]->GetOrder(), nullptr) << i;
    EXPECT_EQ(minions[4]->GetOrder(), evacuation);
    evacuation->Cancel();
}

TEST_F(MinionMovementOrderTest, ConsiderationWantsHalfTheScientistsWhenThereIsADataBank) {
    // This order is looked up, not created: the manager already has it, so the test does not
    // cancel it.
    auto* order = dynamic_cast<TResearchConsiderationOrder*>(Manager().FindOrderByType(kOrderResearchConsideration));
    ASSERT_NE(order, nullptr);
    // A scientist is present before the bank is, so the demand of 0 can only be due to the missing
    // bank.
    AddMinion(kScientist, mPlayer);
    EXPECT_EQ(order->GetRequiredMinions(), 0) << "no data bank";
    OpenGrid(); // the bank's hotspot on open floor
    AddDescription(kDataBank, "Object",
                   "Hotspot\nHotspotName=Hotspot01\nHotspotPosition=0,-1,0\n"
                   "NumInteractionSlots=1\nInteractionReason=UsingObject\nHotspotName=Hotspot01\n");
    TEntity* bank = Make(kDataBank, TVector3(8.0f, 8.0f, 0.0f));
    bank->AddToGame(mPlayer);
    // The player's research is told of the bank explicitly, and the assertion after it makes sure
    // the bank was accepted before the demand is measured.
    mPlayer->GetResearch()->UpdateDataBank(bank);
    ASSERT_NE(mPlayer->GetResearch()->GetDataBank(), nullptr);
    // Half the scientists, rounded up: (1 + 1) / 2 = 1, (2 + 1) / 2 = 1 and (3 + 1) / 2 = 2 in
    // whole numbers. The first scientist was added above, so the loop adds one only from n = 2 on.
    const int32_t wanted[] = {1, 1, 2};
    for (int32_t n = 1; n <= 3; ++n) {
        if (n > 1) AddMinion(kScientist, mPlayer);
        EXPECT_EQ(order->GetRequiredMinions(), wanted[n - 1]) << n << " scientists";
    }
}

// Two scientists considering one thing walk to two different quads of its
// tile, and each keeps its quad from one step to the next.
TEST_F(MinionMovementOrderTest, TwoScientistsConsideringOneThingStandOnTwoQuadsOfItsTile) {
    OpenGrid();
    AddDescription(902, "Item", "ObjName=Thing\n---\n---\n---\nItemType=GoldBar\n---\n");
    TEntity* thing = Make(902, TVector3(10.0f, 10.0f, 0.0f));
    thing->AddToGame(mPlayer);
    TEntMinion* first = AddMinion(kScientist, mPlayer, TVector3(2.0f, 2.0f, 0.0f));
    TEntMinion* second = AddMinion(kScientist, mPlayer, TVector3(4.0f, 2.0f, 0.0f));
    // A hand-written record puts both scientists in the same state on the same thing at once. It
    // names them by entity ID, so the thing and the minions must exist before it is built.
    std::string record = "NumConsiderData=2\n";
    for (TEntMinion* minion : {first, second})
        record += "MinionID=" + std::to_string(minion->GetEntityID()) +
                  "\nState=0\nEnt=" + std::to_string(thing->GetEntityID()) + "\n";
    auto* order = static_cast<TResearchConsiderationOrder*>(CreateMinionOrder(kOrderResearchConsideration));
    chartest::ReadText(record, [&](TAsciiInFilter& in) { EXPECT_TRUE(bool(order->Load(in))); });
    order->PostLoad();
    // Without a walk the result is (-1, -1, -1), which lies off the thing's tile, so a missing
    // move action fails the comparison instead of dereferencing null.
    auto walkOf = [](TEntMinion* minion) {
        auto* walk = dynamic_cast<TCEntityActionMoveTo*>(minion->FindActionOfType(kActionMoveTo));
        return walk ? walk->GetTarget() : TVector3(-1.0f, -1.0f, -1.0f);
    };
    for (TEntMinion* minion : {first, second}) {
        EXPECT_FALSE(order->Process(minion));
        ASSERT_TRUE(minion->HasQuadReservation());
        // Both reservations must fall on the thing's own tile; the check after the loop then
        // demands that they differ, so the two share the tile without sharing a quad.
        EXPECT_EQ(WorldToTile(minion->GetQuadReservationPosition()), WorldToTile(thing->GetPosition()));
        EXPECT_EQ(walkOf(minion), minion->GetQuadReservationPosition()) << "walks to its quad";
    }
    EXPECT_FALSE(first->GetQuadReservationPosition() == second->GetQuadReservationPosition());
    const TVector3 kept = first->GetQuadReservationPosition();
    // With its actions cleared, the scientist has to be sent off anew by the next Process. The
    // reservation must outlast that, or it could change quads at each step.
    first->ClearActions(0);
    order->Process(first);
    EXPECT_EQ(first->GetQuadReservationPosition(), kept) << "the same quad at the next step";
    order->Cancel();
}

TEST_F(MinionMovementOrderTest, AnObjectOnItsWayToTheDepotHoldsItsMinionAndSavesItsReferences) {
    AddDescription(900, "Object");
    AddDescription(901, "Depot");
    TEntity* object = Make(900);
    TEntity* depot = Make(901);
    auto* order = new TMoveObjectToDepotOrder(object, depot);
    // The priority is one below the largest signed 32-bit value, which leaves room for just one
    // higher.
    EXPECT_EQ(order->GetAssignedPriority(), 2147483646) << "only a special ability outranks it";
    EXPECT_LT(order->GetAssignedPriority(), kPrioritySpecialAbility);
    EXPECT_EQ(order->GetRequiredMinions(), 1);
    EXPECT_FALSE(order->IsDelivered());
    std::string saved = chartest::WriteText([&](TAsciiOutFilter& out) { order->Save(out); });
    auto* loaded = static_cast<TMoveObjectToDepotOrder*>(CreateMinionOrder(kOrderMoveObjectToDepot));
    chartest::ReadText(saved, [&](TAsciiInFilter& in) { loaded->Load(in); });
    // PostLoad comes after Load and before the references are read; the loaded order must then
    // point at the very same object.
    loaded->PostLoad();
    EXPECT_EQ(loaded->GetObject(), object);
    EXPECT_EQ(loaded->GetCrate(), nullptr);
    std::string again = chartest::WriteText([&](TAsciiOutFilter& out) { loaded->Save(out); });
    // Only the text from "Object=" onwards is compared, so differences ahead of it do not matter.
    // If the key were absent, find would return npos and substr would throw.
    EXPECT_EQ(again.substr(again.find("Object=")), saved.substr(saved.find("Object=")));
    loaded->Cancel();
    order->Cancel();
}

} // namespace
