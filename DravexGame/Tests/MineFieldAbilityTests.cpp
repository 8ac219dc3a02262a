// The mine layer of Mine Field and ManTraps: the tiles it takes (and the
// ground its mines accept), the old mines it clears and its saved tile list.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/SpecialAbilities/MineFieldAbility.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"

#include <string>

namespace {

using namespace abilitytest;
constexpr uint32_t kMine = 17102;
constexpr uint32_t kManTrap = 17105;
constexpr uint32_t kFloor = 870;
constexpr uint32_t kWall = 871;

class MineFieldAbilityTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        TEntSceneryDescription* floor = worldtest::AddSceneryDescription(kFloor, "Floor");
        floor->mIsWalkable = true;
        mWall = worldtest::AddSceneryDescription(kWall, "Wall");
        mWall->mIsWalkable = false;
        for (int i = 0; i < 16 * 16; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = floor;
        GetWorldGrid().UpdateNeighbourLinks(0, 15, 0, 15);
        AddDescription(kMine, "Object");
        AddDescription(kManTrap, "Object");
        mHenchman = AddMinion(kBasic, mPlayer, TVector3(4.0f, 4.0f, 0.0f));
    }
    TEntity* LayMine(uint32_t description, float x) {
        TEntity* mine = CreateEntity(description, TVector3(x, 24.0f, 0.0f), kIdentityOrientation, NewEntityID());
        mine->AddToGame(nullptr);
        return mine;
    }
    TEntMinion* mHenchman = nullptr;
    TEntSceneryDescription* mWall = nullptr;
};

TEST_F(MineFieldAbilityTest, ANewFieldClearsOldMinesOfItsKindAndListsTheWalkableTiles) {
    TEntity* oldMines[2] = {LayMine(kMine, 2.0f), LayMine(kMine, 6.0f)};
    TEntity* trap = LayMine(kManTrap, 10.0f);
    GetWorldGrid().GetTile(6, 6)->mDescription = mWall;
    auto* order = new TMineFieldAbility(kMine, 10068);
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FALSE(order->Process(mHenchman)) << "no place picked yet";
    order->SetTargetPos(TVector3(10.2f, 9.9f, 0.0f));
    for (TEntity* mine : oldMines) EXPECT_FALSE(mine->IsActive());
    EXPECT_TRUE(trap->IsActive()) << "the other kind stays";
    ASSERT_TRUE(order->IsMineTargetSet());
    const std::vector<TGridTile*>& tiles = order->GetTilesToBeMined();
    ASSERT_EQ(tiles.size(), 8u) << "the wall is left out";
    EXPECT_EQ(tiles.front(), GetWorldGrid().GetTile(5, 5)) << "the picked tile is planted last";

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    auto* loaded = LoadOrder<TMineFieldAbility>(47, sink.Text());
    EXPECT_EQ(loaded->GetTilesToBeMined(), tiles);
    EXPECT_EQ(loaded->GetMineDescriptionID(), kMine);
    EXPECT_EQ(loaded->GetItemDesc(), 10068u);
    EXPECT_TRUE(loaded->IsMineTargetSet());
    loaded->Cancel();
    mHenchman->LeaveOrder();
}

TEST_F(MineFieldAbilityTest, AMineLiesOnlyOnGroundItsPatternSetAcceptsUnlessItAcceptsAny) {
    TPatternSet* grass = worldtest::ReadPatternSet("", "Grass.pat");
    TEntSceneryDescription* floor = FindSceneryDescription(kFloor);
    TEntSceneryDescription* mine = FindSceneryDescription(kMine);
    ASSERT_NE(mine, nullptr);
    floor->SetPatternSet(grass);
    auto* order = new TMineFieldAbility(kMine, 10068);
    const TVector3 free = GetWorldGrid().GetTile(5, 5)->mCentre;
    EXPECT_TRUE(order->CanTargetPosition(free)) << "a mine without a pattern set lies anywhere";

    struct Case {
        const char* mText;
        bool mAccepted;
    };
    for (const Case& c : {Case{"FriendTileSet=Sand\n", false}, Case{"FriendTileSet=Grass\n", true},
                          Case{"FriendTileSet=Sand\nIsTileSetIndifferent\n", true}}) {
        SCOPED_TRACE(c.mText);
        TPatternSet* mines = worldtest::ReadPatternSet(c.mText, "Mines.pat");
        mine->SetPatternSet(mines);
        EXPECT_EQ(order->CanTargetPosition(free), c.mAccepted);
        mine->SetPatternSet(nullptr);
        mines->ReleaseRef();
    }
    order->Cancel();
    floor->SetPatternSet(nullptr);
    grass->ReleaseRef();
}

TEST_F(MineFieldAbilityTest, ATileOffTheGridFailsTheLoad) {
    auto* loaded = static_cast<TMineFieldAbility*>(CreateMinionOrder(47));
    enttest::TTextSource source("MineDescriptionID=17102\nTileToBeMined=40,2\nMineTargetSet=true\n");
    EXPECT_FALSE(bool(loaded->Load(source.Filter())));
    loaded->Cancel();
}

} // namespace
