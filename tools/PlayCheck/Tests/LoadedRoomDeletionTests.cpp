// The continuation check's saved branch has the rooms' deletion looks a load
// has: the load makes the look again, transparent, for an order under way,
// and has none of a look fading out.
#include "DravexGame/AI/Minion/Orders/DeleteRoomOrder.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

namespace {

using namespace ordertest;

constexpr uint32_t kApartRoom = 1021;

class LoadedRoomDeletionTest : public TOrderWorldFixture {
protected:
    void SetUp() override {
        TOrderWorldFixture::SetUp();
        CreateSpecialEffectsGlobals(nullptr);
        StrongRoomHolding(0); // the money keeps its way to the depot: rooms may go
        AddRoomDescription(kApartRoom, "Corridor");
    }
    void TearDown() override {
        DestroySpecialEffectsGlobals();
        TOrderWorldFixture::TearDown();
    }
    // A corridor apart from the big room that holds the depot.
    TEntRoom* ApartRoom(int x0, int x1, int y0, int y1) {
        for (TGridTile* tile : Rect(x0, x1, y0, y1))
            if (TEntRoom* old = tile->GetRoom()) old->RemoveTile(tile);
        return MakeRoom(x0, x1, y0, y1, kApartRoom);
    }
    static int MarkedTiles(const std::vector<TGridTile*>& tiles) {
        int marked = 0;
        for (TGridTile* tile : tiles) marked += (tile->mFlags & TRoomDeletionEffect::kDeletionLookFlag) ? 1 : 0;
        return marked;
    }
    // The room's own order, its worker walked in and the room cleared: the
    // deletion under way, its look started.
    TDeleteRoomOrder* DeletionUnderWay(TEntRoom* room) {
        room->SetDeletionPending(true);
        auto* order =
            dynamic_cast<TDeleteRoomOrder*>(GetMinionOrderManager()->FindOrder(int32_t(room->GetDeletionOrderID())));
        TEntMinion* worker = Minion(6, 6);
        GetMinionOrderManager()->AssignMinion(worker, order);
        order->Process(worker);
        auto* walk = dynamic_cast<TCEntityActionMoveTo*>(worker->GetCurrentAction());
        if (walk) worker->SetPosition(walk->GetTarget());
        worker->ClearActions(0);
        order->Process(worker);
        return order;
    }
};

// A room whose deletion was withdrawn fades its look out, and the fade's end
// re-tiles the room's rectangle, which stops the characters whose routes
// cross it: the load has no such look, and the saved branch ends it at the
// branch point. An order under way has its look made again by the load,
// transparent: the saved branch's starts afresh too, and the old one ends.
TEST_F(LoadedRoomDeletionTest, TheLooksALoadMakesStartAfreshAndTheOthersEnd) {
    TEntRoom* withdrawn = ApartRoom(2, 3, 8, 9);
    const std::vector<TGridTile*> withdrawnTiles = withdrawn->GetTiles();
    withdrawn->SetDeletionPending(true);
    auto* fading = new TRoomDeletionEffect(withdrawn);
    fading->AddRef();
    for (int frame = 0; frame < 5; ++frame) fading->Update(0.2f);
    withdrawn->SetDeletionPending(false);
    fading->Update(0.2f);
    ASSERT_FALSE(fading->IsFadingIn());
    ASSERT_EQ(fading->GetAlpha(), 80);

    TEntRoom* deleted = ApartRoom(2, 3, 2, 3);
    TDeleteRoomOrder* order = DeletionUnderWay(deleted);
    ASSERT_EQ(order->GetState(), 1);
    TRoomDeletionEffect* old = order->GetDeletionEffect();
    ASSERT_NE(old, nullptr);
    old->AddRef();
    for (int frame = 0; frame < 3; ++frame) old->Update(0.2f);
    ASSERT_EQ(old->GetAlpha(), 60);

    playcheck::RestartRoomDeletionLooksAsLoaded();
    EXPECT_EQ(fading->GetRenderState(), nullptr) << "no load makes it again";
    EXPECT_EQ(MarkedTiles(withdrawnTiles), 0);
    EXPECT_FALSE(fading->Update(0.2f)) << "its task ends";
    EXPECT_TRUE(withdrawn->IsActive());

    TRoomDeletionEffect* again = order->GetDeletionEffect();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, old);
    EXPECT_EQ(old->GetRenderState(), nullptr);
    EXPECT_EQ(again->GetRoom(), deleted);
    EXPECT_EQ(again->GetAlpha(), 0);
    EXPECT_TRUE(again->IsFadingIn());
    EXPECT_EQ(MarkedTiles(deleted->GetTiles()), 4);

    fading->Release();
    old->Release();
    order->Cancel();
}

} // namespace
