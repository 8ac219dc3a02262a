// Escorting a character, the crawl through a crawl space and the panic of a
// character shut in, on a small island of one room.
#include "DravexGame/Characters/CarryActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/World/MoveRoute.h"
#include "DravexGame/Tests/RoomTestSupport.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <tuple>

namespace {

using namespace roomtest;

class CarryAndCrawlTest : public TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(10, 10);
        MakeRoom(0, 9, 0, 9);
    }
    void TearDown() override {
        GetATNManager()->ClearEvents();
        TRoomFixture::TearDown();
    }
    TTestWalker* AddWalker(int column, int row) {
        auto* walker = new TTestWalker(Tile(column, row)->mCentre, NewEntityID());
        walker->AddToGame(Player());
        return walker;
    }
    static std::vector<int32_t> Types(TEntCharacter* character) {
        std::vector<int32_t> types;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) types.push_back(action->GetType());
        return types;
    }
    // Draws from the game generator until the next draw's low 16 bits
    // satisfy the test.
    template <class Test>
    static void SkipDrawsUntil(Test test) {
        for (int i = 0; i < 1000; ++i) {
            TMTRand peek = GetGameRandom();
            if (test(peek.iRand32() & 0xFFFFu)) return;
            GetGameRandom().iRand32();
        }
        FAIL() << "no such draw";
    }
};

// A ring of tiles around a point (where a crowd gathers) has its four sides
// wherever they lie inside the grid, in the upper right as elsewhere.
TEST_F(CarryAndCrawlTest, ARingInTheUpperRightOfTheGridHasFourSides) {
    for (const auto& [column, row] : {std::pair{2, 2}, std::pair{7, 7}, std::pair{7, 2}, std::pair{2, 7}}) {
        std::vector<TGridTile*> ring;
        GetWorldGrid().FindReachableTilesOnRing(Tile(column, row)->mCentre, 4.0f, ring, 1);
        auto has = [&](int x, int y) { return std::find(ring.begin(), ring.end(), Tile(x, y)) != ring.end(); };
        EXPECT_TRUE(has(column - 2, row)) << column << "," << row << " left";
        EXPECT_TRUE(has(column + 2, row)) << column << "," << row << " right";
        EXPECT_TRUE(has(column, row - 2)) << column << "," << row << " bottom";
        EXPECT_TRUE(has(column, row + 2)) << column << "," << row << " top";
    }
}

// A wait on a tile whose four quads others hold stands at the centre and
// took none: when it ends it gives back none of theirs.
TEST_F(CarryAndCrawlTest, AWaitThatTookNoQuadReleasesNoneOfTheOthers) {
    TTestWalker* walker = AddWalker(4, 4);
    TGridTile* crowded = Tile(5, 5);
    for (int quad = 0; quad < 4; ++quad) crowded->ReserveQuad(quad);
    delete new TWaitStep(*walker, 1.0f, false, crowded->mCentre);
    for (int quad = 0; quad < 4; ++quad) EXPECT_TRUE(crowded->IsQuadReserved(quad)) << quad;
    // One that took its quad gives it back.
    crowded->ReleaseQuadAt(crowded->GetQuadCentre(2));
    crowded->ReserveQuad(2);
    delete new TWaitStep(*walker, 1.0f, true, crowded->GetQuadCentre(2));
    EXPECT_FALSE(crowded->IsQuadReserved(2));
}

TEST_F(CarryAndCrawlTest, TheEscortClosesUpWhenThePairDriftsAndRestoresTheLevelAtTheEnd) {
    TTestWalker* escorter = AddWalker(1, 1);
    TTestWalker* escorted = AddWalker(4, 1);
    escorter->SetAccessLevel(2);
    escorted->SetAccessLevel(0);
    escorted->Incapacitate(kScaleLoyalty);
    ASSERT_TRUE(escorted->IsIncapacitated());
    TVector3 destination = Tile(8, 1)->mCentre;

    escorter->QueueAction(new TCEntityActionEscortCharacter(destination, escorted), 0);
    EXPECT_EQ(escorted->GetAccessLevel(), 2);
    EXPECT_TRUE(escorter->GetMovementFlags() & 4);
    EXPECT_TRUE(escorted->GetMovementFlags() & 4);

    // Six units apart: the escorter first walks 40 % of the way back.
    escorter->GetActionQueue().Process();
    auto* closeUp = dynamic_cast<TCEntityActionMoveTo*>(escorter->GetCurrentAction());
    ASSERT_NE(closeUp, nullptr);
    const TVector3& from = escorted->GetPosition();
    const TVector3& to = escorter->GetPosition();
    EXPECT_FLOAT_EQ(closeUp->GetTarget().x, from.x - 0.4f * (from.x - to.x));
    EXPECT_FLOAT_EQ(closeUp->GetTarget().y, from.y);
    ASSERT_EQ(Types(escorter), (std::vector<int32_t>{kActionMoveTo, kActionEscortCharacter}));

    // At the destination, idle, with the escorter within 2.0: it ends. The
    // destination lies 1.0 higher: arrival is in the ground plane.
    escorter->ClearActions(2);
    escorter->SetAccessLevel(2);
    escorted->SetPosition(destination);
    escorter->SetPosition(TVector3(destination.x - 1.0f, destination.y, destination.z));
    TVector3 raised(destination.x, destination.y, destination.z + 1.0f);
    escorter->QueueAction(new TCEntityActionEscortCharacter(raised, escorted), 0);
    escorter->GetActionQueue().Process();
    EXPECT_FALSE(escorter->HasActions());
    EXPECT_FALSE(escorter->GetMovementFlags() & 4);
    EXPECT_FALSE(escorted->GetMovementFlags() & 4);
    EXPECT_EQ(escorted->GetAccessLevel(), 0) << "its own level back";
}

// Two torturers of one device escort one captive: the captive's own level
// comes back when both escorts are over, whichever ends first.
TEST_F(CarryAndCrawlTest, TwoEscortsOfOneCaptiveGiveItsOwnLevelBackOnce) {
    for (bool firstEndsFirst : {true, false}) {
        TTestWalker* first = AddWalker(1, 1);
        TTestWalker* second = AddWalker(1, 2);
        TTestWalker* captive = AddWalker(2, 1);
        first->SetAccessLevel(1);
        second->SetAccessLevel(1);
        captive->SetAccessLevel(0);
        captive->Incapacitate(kScaleLoyalty);
        first->QueueAction(new TCEntityActionEscortCharacter(Tile(8, 1)->mCentre, captive), 0);
        ASSERT_EQ(captive->GetAccessLevel(), 1);
        second->QueueAction(new TCEntityActionEscortCharacter(Tile(8, 1)->mCentre, captive), 0);
        (firstEndsFirst ? first : second)->ClearActions(2);
        (firstEndsFirst ? second : first)->ClearActions(2);
        EXPECT_EQ(captive->GetAccessLevel(), 0) << firstEndsFirst;
        EXPECT_FALSE(captive->GetMovementFlags() & 4) << firstEndsFirst;
        for (TTestWalker* walker : {first, second, captive}) walker->Destroy();
    }
}

// The captive's own level is part of the record: a reloaded escort gives it
// back when it stops. A record written before it was kept has none and
// leaves the level as it finds it.
TEST_F(CarryAndCrawlTest, AReloadedEscortGivesTheCaptiveItsOwnLevelBack) {
    TTestWalker* escorter = AddWalker(1, 1);
    TTestWalker* escorted = AddWalker(2, 1);
    escorted->SetAccessLevel(0);
    escorted->Incapacitate(kScaleLoyalty);
    TCEntityActionEscortCharacter original(Tile(8, 1)->mCentre, escorted);
    EXPECT_EQ(original.GetSavedAccessLevel(), 0);
    enttest::TTextSink sink;
    original.Save(sink.Filter());
    const std::string saved = sink.Text();
    EXPECT_NE(saved.find("SavedAccessLevel=0\n"), std::string::npos) << saved;
    const std::string older = saved.substr(0, saved.find("SavedAccessLevel="));

    for (const auto& [text, own, after] : {std::tuple{saved, 0, 0}, std::tuple{older, -1, 2}}) {
        auto* reloaded = static_cast<TCEntityActionEscortCharacter*>(CreateEntityAction(kActionEscortCharacter));
        enttest::TTextSource source(text);
        ASSERT_TRUE(bool(reloaded->Load(source.Filter())));
        reloaded->ResolveReferences();
        EXPECT_EQ(reloaded->GetSavedAccessLevel(), own) << text;
        EXPECT_EQ(reloaded->GetLastTileEntered(), Tile(2, 1));
        escorter->SetAccessLevel(1);
        escorter->QueueAction(reloaded, 0);
        escorted->SetAccessLevel(2);
        escorter->ClearActions(2);
        EXPECT_EQ(escorted->GetAccessLevel(), after) << text;
        EXPECT_FALSE(escorted->GetMovementFlags() & 4);
    }
}

// A kept level no character may have is refused with the record: given
// back at the stop, it would make the captive's own record unreadable in the
// game's next save.
TEST_F(CarryAndCrawlTest, AnEscortKeepingALevelNoCharacterHasIsRefused) {
    TTestWalker* escorted = AddWalker(2, 1);
    escorted->Incapacitate(kScaleLoyalty);
    enttest::TTextSink sink;
    TCEntityActionEscortCharacter(Tile(8, 1)->mCentre, escorted).Save(sink.Filter());
    const std::string saved = sink.Text();
    const size_t at = saved.find("SavedAccessLevel=");
    ASSERT_NE(at, std::string::npos) << saved;
    for (const auto& [level, loads] :
         {std::pair{"-2", true}, std::pair{"2", true}, std::pair{"3", false}, std::pair{"-3", false}}) {
        std::string text = saved;
        text.replace(at, text.find('\n', at) - at, std::string("SavedAccessLevel=") + level);
        std::unique_ptr<TCEntityAction> reloaded(CreateEntityAction(kActionEscortCharacter));
        enttest::TTextSource source(text);
        EXPECT_EQ(bool(reloaded->Load(source.Filter())), loads) << text;
    }
}

TEST_F(CarryAndCrawlTest, ClimbingInWhereTheRoomHasNoTileSetUsesThePlainHatchWithoutFade) {
    worldtest::AddDescription(kCrawlHatch, "Object", "Hatch");
    worldtest::AddDescription(kCrawlHatchOutdoor, "Object", "Outdoor hatch");
    worldtest::AddDescription(kCrawlHatchInner, "Object", "Inner hatch");
    TTestWalker* crawler = AddWalker(3, 3);
    crawler->QueueAction(new TCEntityActionCrawlTo(crawler, Tile(8, 8)->mCentre, TCEntityActionCrawlTo::kClimbIn), 0);
    crawler->GetActionQueue().Process();

    // The climb and the removal ran in this frame; the wait holds the rest.
    EXPECT_FALSE(crawler->IsInGame());
    EXPECT_EQ(Types(crawler), (std::vector<int32_t>{kActionWait, kActionDestroyEntity, kActionCrawlTo}))
        << "one hatch part only";
    auto* destroy =
        dynamic_cast<TCEntityActionDestroyEntity*>(*std::next(crawler->GetActionQueue().GetActions().begin(), 1));
    ASSERT_NE(destroy, nullptr);
    TEntity* hatch = destroy->GetEntity();
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->GetDescription()->GetDescriptionID(), kCrawlHatch);
    EXPECT_FALSE(destroy->GetFadeOut());
    crawler->ClearActions(2);
}

TEST_F(CarryAndCrawlTest, TheLastStepOfBangingOnAWallSurvivesAClearAtLevelOne) {
    Tile(5, 8)->mFlags |= TileFlagExternalWalls; // beside (5, 7), in the area of (5, 5)
    TTestWalker* trapped = AddWalker(5, 5);
    SkipDrawsUntil([](uint32_t low) { return 3u * low < 65536u; });
    trapped->QueueAction(new TCEntityActionPanicTrapped, 0);
    trapped->GetActionQueue().Process();
    std::vector<int32_t> types = Types(trapped);
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types.front(), kActionMoveTo) << "the flag was set in the same frame";
    EXPECT_TRUE(trapped->GetMovementFlags() & 64);
    EXPECT_EQ(types.back(), kActionSetMoveFlag);

    trapped->ClearActions(1);
    ASSERT_EQ(Types(trapped), (std::vector<int32_t>{kActionSetMoveFlag}));
    auto* last = static_cast<TCEntityActionSetMoveFlag*>(trapped->GetCurrentAction());
    EXPECT_EQ(last->GetMoveFlag(), 64);
    trapped->ClearActions(2);
}

TEST_F(CarryAndCrawlTest, ATrappedCharacterWithoutAWallNearbyOnlyRunsOff) {
    TTestWalker* trapped = AddWalker(5, 5);
    trapped->QueueAction(new TCEntityActionPanicTrapped, 0);
    trapped->GetActionQueue().Process();
    EXPECT_EQ(Types(trapped), (std::vector<int32_t>{kActionMoveTo, kActionSetMoveFlag}));
    EXPECT_TRUE(trapped->GetMovementFlags() & 64);
    trapped->ClearActions(2);
}

} // namespace
