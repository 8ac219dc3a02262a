// A henchman's rejuvenation in the recharge order: the quad he settles on,
// the one he holds at his exit point, his damage counters and what leaving
// gives back.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/RechargeScalesOrder.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/NameHash.h"

#include <vector>

namespace {

using namespace ordertest;

constexpr uint32_t kHenchman = 120;

class RechargeScalesOrderTest : public TOrderWorldFixture {
protected:
    TEntHenchman* Henchman(int x, int y) {
        worldtest::AddDescriptionText("ObjType=Henchman\nObjName=Henchman\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                      "Attention=100\nEndurance=100\n",
                                      "00120_Henchman.desc");
        auto* henchman = dynamic_cast<TEntHenchman*>(
            CreateEntity(kHenchman, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        EXPECT_NE(henchman, nullptr);
        henchman->AddToGame(Player());
        for (int scale = 0; scale < kScaleCount; ++scale) henchman->SetScale(scale, 0.0f);
        return henchman;
    }
    static std::vector<uint32_t> Animations(TEntCharacter* character) {
        std::vector<uint32_t> animations;
        for (TCEntityAction* action : character->GetActionQueue().GetActions())
            if (auto* anim = dynamic_cast<TCEntityActionAnim*>(action)) animations.push_back(anim->GetAnimID());
        return animations;
    }
    template <class Action>
    static Action* Find(TEntCharacter* character) {
        for (TCEntityAction* action : character->GetActionQueue().GetActions())
            if (auto* found = dynamic_cast<Action*>(action)) return found;
        return nullptr;
    }
    static bool IsQuadReservedAt(const TVector3& point) {
        TGridTile* tile = WorldToTile(point);
        return tile && tile->IsQuadReserved(tile->GetQuadAt(point));
    }
    TMinionOrder* Recharge() { return GetMinionOrderManager()->FindOrderByType(kOrderRechargeScales); }

    enttest::TRunningGameClock mClock;
};

TEST_F(RechargeScalesOrderTest, AHenchmanRejuvenatesOnAReservedQuadFacingTheQuadHeHoldsAtHisExit) {
    TEntHenchman* henchman = Henchman(5, 5);
    ASSERT_NE(Tile(5, 5)->mArea, nullptr);
    henchman->TakeDamage(10.0f, kScaleHealth, nullptr, false);
    ASSERT_GT(henchman->GetDamageInflicted(), 0.0f);
    GetMinionOrderManager()->AssignMinion(henchman, Recharge());
    EXPECT_EQ(henchman->GetDamageInflicted(), 0.0f);
    EXPECT_EQ(henchman->GetSADamageInflicted(), 0.0f);

    EXPECT_FALSE(Recharge()->Process(henchman));
    auto* move = Find<TCEntityActionMoveTo>(henchman);
    auto* turn = Find<TCEntityActionTurnToFace>(henchman);
    ASSERT_NE(move, nullptr);
    ASSERT_NE(turn, nullptr);
    EXPECT_TRUE(henchman->HasQuadReservation());
    EXPECT_EQ(henchman->GetQuadReservationPosition(), move->GetTarget());
    EXPECT_TRUE(IsQuadReservedAt(move->GetTarget()));
    // He faces the exit point beside his quad and holds the quad there.
    const TVector3 exit = turn->GetTarget();
    const TVector3 spot = move->GetTarget();
    EXPECT_FALSE(WorldToTile(exit) == WorldToTile(spot) &&
                 WorldToTile(exit)->GetQuadAt(exit) == WorldToTile(spot)->GetQuadAt(spot))
        << "another quad than his own";
    EXPECT_TRUE(henchman->HasRechargeQuad());
    EXPECT_TRUE(IsQuadReservedAt(exit));
    EXPECT_EQ(Animations(henchman), (std::vector<uint32_t>{StrToID("into_rejuvenate"), StrToID("rejuvenate")}));

    henchman->LeaveOrder();
    EXPECT_FALSE(henchman->HasRechargeQuad());
    EXPECT_FALSE(IsQuadReservedAt(exit)) << "leaving gives the quad at the exit back";
}

TEST_F(RechargeScalesOrderTest, WithoutAFreeTileOnlyTheAnimationsAreQueuedAndTenSecondsGiveAThird) {
    TEntHenchman* henchman = Henchman(5, 5);
    henchman->SetPosition(TVector3(-20.0f, -20.0f, 0.0f)); // off the grid: no area
    GetMinionOrderManager()->AssignMinion(henchman, Recharge());
    mClock.Step(10.0);
    EXPECT_FALSE(Recharge()->Process(henchman));
    EXPECT_EQ(Find<TCEntityActionMoveTo>(henchman), nullptr);
    EXPECT_FALSE(henchman->HasRechargeQuad());
    EXPECT_EQ(Animations(henchman), (std::vector<uint32_t>{StrToID("into_rejuvenate"), StrToID("rejuvenate")}));
    for (int scale = 0; scale < kScaleCount; ++scale) EXPECT_NEAR(henchman->GetScale(scale), 100.0f / 3.0f, 0.01f);
    henchman->LeaveOrder();
}

// A frame's refill is the same whatever the clock reads: a game loaded in
// a new program counts its clock from near 0, the game played on from the
// program's start, and both must refill alike. The seconds since the last
// recharge as a difference of floats of the clock were off by thousandths
// a day into the clock.
TEST_F(RechargeScalesOrderTest, AFramesRefillIsTheSameWhateverTheClockReads) {
    TEntHenchman* henchman = Henchman(5, 5);
    henchman->SetPosition(TVector3(-20.0f, -20.0f, 0.0f)); // off the grid: he rejuvenates where he stands
    auto refill = [&]() {
        henchman->SetScale(kScaleEndurance, 0.0f);
        GetMinionOrderManager()->AssignMinion(henchman, Recharge());
        mClock.Step(0.2);
        Recharge()->Process(henchman);
        henchman->LeaveOrder();
        return henchman->GetScale(kScaleEndurance);
    };
    const float early = refill();
    EXPECT_NEAR(early, 100.0f * 0.2f / 30.0f, 1e-4f);
    mClock.Step(86400.0);
    EXPECT_EQ(refill(), early);
}

} // namespace

namespace {

// Henchmen come, take the order and go, one after another: a henchman keeps
// a recharge time only while he is on it.
TEST_F(RechargeScalesOrderTest, OnlyHenchmenOnTheOrderKeepARechargeTime) {
    TEntHenchman* stays = Henchman(3, 3);
    EXPECT_FALSE(stays->HasLastRechargeTime());
    GetMinionOrderManager()->AssignMinion(stays, Recharge());
    for (int i = 0; i < 5; ++i) {
        // Of the description the first one entered.
        auto* passing = dynamic_cast<TEntHenchman*>(
            CreateEntity(kHenchman, Tile(5, 5)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(passing, nullptr);
        passing->AddToGame(Player());
        passing->SetScale(0, 0.0f);
        GetMinionOrderManager()->AssignMinion(passing, Recharge());
        Recharge()->Process(passing);
        EXPECT_TRUE(passing->HasLastRechargeTime());
        passing->LeaveOrder();
        EXPECT_FALSE(passing->HasLastRechargeTime()) << "left, he keeps none";
        passing->Destroy();
        EXPECT_TRUE(stays->HasLastRechargeTime());
    }
    stays->LeaveOrder();
    EXPECT_FALSE(stays->HasLastRechargeTime());
}

} // namespace
