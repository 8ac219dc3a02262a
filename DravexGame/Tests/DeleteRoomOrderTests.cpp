// The delete room order: the safety check, clearing, the deletion effect
// and the record.
#include "DravexGame/AI/Minion/Orders/DeleteRoomOrder.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/Room.h"

namespace {

using namespace ordertest;

// The deletion's ghost look is an effect of the level's effect manager.
class DeleteRoomOrderTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        CreateSpecialEffectsGlobals(nullptr);
        StrongRoomHolding(0); // the money keeps its way to the depot: rooms may go
    }
    void TearDown() override {
        DestroySpecialEffectsGlobals();
        TOrderWorldFixture::TearDown();
    }
    // A corridor of a description of its own, apart from the big room that
    // holds the depot (a room the money cannot do without never goes).
    TEntRoom* ApartRoom(int x0, int x1, int y0, int y1) {
        for (TGridTile* tile : Rect(x0, x1, y0, y1))
            if (TEntRoom* old = tile->GetRoom()) old->RemoveTile(tile);
        AddRoomDescription(1020, "Corridor");
        return MakeRoom(x0, x1, y0, y1, 1020);
    }
};

TEST_F(DeleteRoomOrderTest, AnUnsafeRoomIsReportedAndLeftForThirtySeconds) {
    TEntRoom* catwalk = MakeRoom(6, 8, 6, 8, kCatwalkRoom);
    auto* order = new TDeleteRoomOrder(catwalk);
    TEntMinion* worker = Minion(7, 7);
    EXPECT_EQ(order->GetSuitability(Minion(7, 6, kScientist)), -1.0f);
    GetMinionOrderManager()->AssignMinion(worker, order);
    EXPECT_TRUE(order->Process(worker));
    EXPECT_EQ(CountEvents(EVENT_ROOM_NOT_SAFE_TO_DELETE), 1u);
    EXPECT_EQ(order->GetFailDelay().GetIntMilliSeconds(), 30000);
    EXPECT_FALSE(order->HasReservedRoom());
    worker->LeaveOrder();
    order->Cancel();
}

// The room the game asked to delete is unsafe: its worker is sent away for
// the fail delay. The start delay ran out below zero at a long frame; the
// order used to count it against the last of the fail delay and take the
// worker at every pass, each time to lose it at the next frame.
TEST_F(DeleteRoomOrderTest, AWorkerSentAwayFromAnUnsafeRoomIsNotTakenAgainDuringTheFailDelay) {
    TEntRoom* catwalk = MakeRoom(6, 8, 6, 8, kCatwalkRoom);
    catwalk->SetDeletionPending(true);
    TMinionOrder* order = GetMinionOrderManager()->FindOrder(int32_t(catwalk->GetDeletionOrderID()));
    ASSERT_NE(order, nullptr);
    TEntMinion* worker = Minion(7, 7);
    enttest::TGameTimeStepper clock;
    auto frame = [&](double seconds) {
        clock.Step(seconds);
        ProcessEntities();
        GetMinionOrderManager()->Process();
    };
    for (int i = 0; i < 40 && order->GetFailDelay() <= TTime::Zero; ++i) frame(0.3);
    ASSERT_GT(order->GetFailDelay(), TTime::Zero) << "the unsafe room sends the worker away";
    ASSERT_LT(order->GetStartDelay(), TTime::Zero) << "the start delay ended below zero";
    EXPECT_EQ(worker->GetOrder(), nullptr);
    // The last hundredth of a second of the fail delay, then the game paused.
    frame(order->GetFailDelay().GetDoubleSeconds() - 0.01);
    int taken = 0;
    for (int i = 0; i < 12; ++i) {
        frame(0.0);
        if (worker->GetOrder() == order) ++taken;
    }
    EXPECT_EQ(taken, 0) << "the order takes no worker while its fail delay runs";
    EXPECT_GT(order->GetFailDelay(), TTime::Zero);
    catwalk->SetDeletionPending(false);
}

TEST_F(DeleteRoomOrderTest, AClearRoomStartsTheDeletionAndALoadedOrderMakesItsEffectAgain) {
    TEntRoom* room = ApartRoom(2, 3, 2, 3);
    // The room's own order: a loaded order makes the look only for the room
    // that names it.
    room->SetDeletionPending(true);
    auto* order =
        dynamic_cast<TDeleteRoomOrder*>(GetMinionOrderManager()->FindOrder(int32_t(room->GetDeletionOrderID())));
    ASSERT_NE(order, nullptr);
    TEntMinion* worker = Minion(6, 6);
    EXPECT_GE(order->GetSuitability(worker), 0.0f);
    GetMinionOrderManager()->AssignMinion(worker, order);
    EXPECT_FALSE(order->Process(worker));
    auto* walk = dynamic_cast<TCEntityActionMoveTo*>(worker->GetCurrentAction());
    ASSERT_NE(walk, nullptr) << "walks into the room";
    worker->SetPosition(walk->GetTarget());
    worker->ClearActions(0);

    EXPECT_FALSE(order->Process(worker));
    EXPECT_TRUE(order->HasReservedRoom());
    EXPECT_EQ(room->mAccessLevel, 2);
    EXPECT_EQ(order->GetState(), 1);
    ASSERT_NE(order->GetDeletionEffect(), nullptr);

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("State=1\nReservedRoom\n"), std::string::npos) << sink.Text();
    TMinionOrder* copy = CreateMinionOrder(38);
    enttest::TTextSource source(sink.Text());
    copy->Load(source.Filter());
    copy->PostLoad();
    TRoomDeletionEffect* again = static_cast<TDeleteRoomOrder*>(copy)->GetDeletionEffect();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, order->GetDeletionEffect()) << "a loaded order makes its own";
    EXPECT_EQ(again->GetRoom(), room);
    copy->Cancel();

    // A worker taken off gives the room its access back.
    worker->LeaveOrder();
    EXPECT_EQ(room->mAccessLevel, 0);
    order->Cancel();
}

// The worker cheers once while the room is being cleared; a loaded order
// remembers it and does not cheer again.
TEST_F(DeleteRoomOrderTest, AWorkerWhoCheeredDoesNotCheerAgainAfterALoad) {
    TEntRoom* room = ApartRoom(2, 3, 2, 3);
    auto* order = new TDeleteRoomOrder(room);
    TEntMinion* worker = Minion(2, 2);
    Minion(3, 3); // still in the room
    GetMinionOrderManager()->AssignMinion(worker, order);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_TRUE(worker->HasActions()) << "turns to the room and cheers";
    worker->ClearActions(0);
    EXPECT_FALSE(order->Process(worker));
    EXPECT_FALSE(worker->HasActions()) << "once";

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("Cheered\n"), std::string::npos) << sink.Text();
    TMinionOrder* copy = CreateMinionOrder(38);
    enttest::TTextSource source(sink.Text());
    copy->Load(source.Filter());
    copy->PostLoad();
    EXPECT_FALSE(copy->Process(worker));
    EXPECT_FALSE(worker->HasActions()) << "the loaded order remembers the cheer";
    copy->Cancel();
    worker->LeaveOrder();
    order->Cancel();
}

// Characters sent out of the room to the one free tile next door each
// hold a quad of their own and walk to it; they used to reserve the quad
// under the tile's centre together, and the first to leave it freed it
// under the other.
TEST_F(DeleteRoomOrderTest, CharactersSentOutToOneTileHoldAQuadEach) {
    TEntRoom* room = ApartRoom(2, 3, 2, 3);
    TGridTile* free = Tile(6, 6);
    for (TGridTile* tile : Rect(0, 11, 0, 11))
        if (tile != free && tile->GetRoom() != room)
            for (int quad = 0; quad < 4; ++quad) tile->ReserveQuadAt(tile->GetQuadCentre(quad));
    auto* order = new TDeleteRoomOrder(room);
    TEntMinion* worker = Minion(2, 2);
    TEntMinion* sentOut[] = {Minion(3, 3), Minion(3, 2)};
    GetMinionOrderManager()->AssignMinion(worker, order);
    EXPECT_FALSE(order->Process(worker));

    std::vector<TVector3> held;
    for (TEntMinion* character : sentOut) {
        ASSERT_TRUE(character->HasQuadReservation());
        const TVector3 quad = character->GetQuadReservationPosition();
        EXPECT_EQ(WorldToTile(quad), free);
        auto* walk = dynamic_cast<TCEntityActionMoveTo*>(character->FindActionOfType(kActionMoveTo));
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->GetTarget(), quad) << "walks to the quad it holds";
        held.push_back(quad);
    }
    EXPECT_NE(free->GetQuadAt(held[0]), free->GetQuadAt(held[1]));
    EXPECT_EQ(free->CountFreeQuads(), 2);
    sentOut[0]->ReleaseQuadReservation();
    EXPECT_TRUE(free->IsQuadReserved(free->GetQuadAt(held[1]))) << "the other still holds its quad";
    worker->LeaveOrder();
    order->Cancel();
}

TEST_F(DeleteRoomOrderTest, ARequestedDeletionMakesTheOrderAndAWithdrawnOneCancelsIt) {
    TEntRoom* room = MakeRoom(2, 3, 2, 3);
    uint32_t before = GetMinionOrderManager()->GetOrderCount();
    room->SetDeletionPending(true);
    ASSERT_EQ(GetMinionOrderManager()->GetOrderCount(), before + 1);
    ASSERT_NE(GetMinionOrderManager()->FindOrderByType(38), nullptr);
    room->SetDeletionPending(false);
    EXPECT_EQ(GetMinionOrderManager()->FindOrderByType(38), nullptr);
}

} // namespace
