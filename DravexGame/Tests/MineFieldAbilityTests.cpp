// The mine layer of Mine Field and ManTraps: the tiles it takes (and the
// ground its mines accept), the old mines it clears and its saved tile list.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/SpecialAbilities/MineFieldAbility.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/ElementClump.h"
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

// Gives each test a bare, walkable 16 x 16 grid, descriptions for both kinds of mine and a
// henchman to lay them. The wall description is kept at hand for blocking single tiles.
class MineFieldAbilityTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        TEntSceneryDescription* floor = worldtest::AddSceneryDescription(kFloor, "Floor");
        floor->mIsWalkable = true;
        mWall = worldtest::AddSceneryDescription(kWall, "Wall");
        mWall->mIsWalkable = false;
        for (int i = 0; i < 16 * 16; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = floor;
        // Runs once every tile has its description; the ranges include both ends, 0 to 15.
        GetWorldGrid().UpdateNeighbourLinks(0, 15, 0, 15);
        AddDescription(kMine, "Object");
        AddDescription(kManTrap, "Object");
        mHenchman = AddMinion(kBasic, mPlayer, TVector3(4.0f, 4.0f, 0.0f));
    }
    // Lays a mine at y = 24, well away from the fields the tests pick around (10, 10), so that an
    // old mine is cleared for its kind and not for being in the way.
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
    // Must come before the target is set, since the tile list is made then. The wall is a corner
    // of the 3 x 3 block around tile (5, 5), which leaves 9 - 1 = 8 tiles.
    GetWorldGrid().GetTile(6, 6)->mDescription = mWall;
    auto* order = new TMineFieldAbility(kMine, 10068);
    Manager().AssignMinion(mHenchman, order);
    EXPECT_FALSE(order->Process(mHenchman)) << "no place picked yet";
    // With tiles two units wide this is 5.1 by 4.95, which rounds to tile (5, 5). Setting the
    // target clears the old mines and builds the list at once, without a call to Process.
    order->SetTargetPos(TVector3(10.2f, 9.9f, 0.0f));
    for (TEntity* mine : oldMines) EXPECT_FALSE(mine->IsActive());
    EXPECT_TRUE(trap->IsActive()) << "the other kind stays";
    ASSERT_TRUE(order->IsMineTargetSet());
    const std::vector<TGridTile*>& tiles = order->GetTilesToBeMined();
    ASSERT_EQ(tiles.size(), 8u) << "the wall is left out";
    // Tiles are taken from the back of the list, so the front one comes last.
    EXPECT_EQ(tiles.front(), GetWorldGrid().GetTile(5, 5)) << "the picked tile is planted last";

    enttest::TTextSink sink;
    order->Save(sink.Filter());
    auto* loaded = LoadOrder<TMineFieldAbility>(47, sink.Text());
    // Compares pointers: the saved coordinates must resolve to the very same grid tiles, in the
    // same order.
    EXPECT_EQ(loaded->GetTilesToBeMined(), tiles);
    EXPECT_EQ(loaded->GetMineDescriptionID(), kMine);
    EXPECT_EQ(loaded->GetItemDesc(), 10068u);
    EXPECT_TRUE(loaded->IsMineTargetSet());
    // The loaded order was never assigned to a minion, so it is cancelled directly, while the
    // assigned one ends when the henchman leaves it.
    loaded->Cancel();
    mHenchman->LeaveOrder();
}

TEST_F(MineFieldAbilityTest, AMineLiesOnlyOnGroundItsPatternSetAcceptsUnlessItAcceptsAny) {
    TPatternSet* grass = worldtest::ReadPatternSet("", "Grass.pat");
    TEntSceneryDescription* floor = FindSceneryDescription(kFloor);
    TEntSceneryDescription* mine = FindSceneryDescription(kMine);
    ASSERT_NE(mine, nullptr);
    // All tiles share this floor description, so the whole grid becomes grass.
    floor->SetPatternSet(grass);
    auto* order = new TMineFieldAbility(kMine, 10068);
    const TVector3 free = GetWorldGrid().GetTile(5, 5)->mCentre;
    EXPECT_TRUE(order->CanTargetPosition(free)) << "a mine without a pattern set lies anywhere";

    struct Case {
        const char* mText;
        bool mAccepted;
    };
    // The ground's set is known by its file name without the extension, Grass. Sand does not match
    // and is refused, Grass matches, and the indifferent flag lets Sand through as well.
    for (const Case& c : {Case{"FriendTileSet=Sand\n", false}, Case{"FriendTileSet=Grass\n", true},
                          Case{"FriendTileSet=Sand\nIsTileSetIndifferent\n", true}}) {
        SCOPED_TRACE(c.mText);
        TPatternSet* mines = worldtest::ReadPatternSet(c.mText, "Mines.pat");
        mine->SetPatternSet(mines);
        EXPECT_EQ(order->CanTargetPosition(free), c.mAccepted);
        // The set comes off the description before the test drops its reference, so the
        // description never points at a released set.
        mine->SetPatternSet(nullptr);
        mines->ReleaseRef();
    }
    order->Cancel();
    floor->SetPatternSet(nullptr);
    grass->ReleaseRef();
}

// With the game's GUI controller the henchman plants each mine through the
// placement test of the mine's pattern set, on the square it stands on.
TEST_F(MineFieldAbilityTest, AHenchmanPlantsItsMinesThroughThePlacementTest) {
    // Supplies a model from memory with the plant_mine animation; any other name is turned down.
    // The source is global, so it is reset at the end.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "sapper.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=plant_mine,0.5\n";
        return true;
    });
    AddDescription(61050, "Minion",
                   "Filename=sapper.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n"
                   "AdvancementSchemeType=Basic\n");
    // The henchman starts on the very square that is picked below, so that one can be planted
    // without walking.
    TEntMinion* sapper = AddMinion(61050, mPlayer, GetWorldGrid().GetTile(5, 5)->mCentre);
    // The set ignores the ground and holds a single one-by-one pattern for description 17102, the
    // mine.
    TPatternSet* mines = worldtest::ReadPatternSet("IsTileSetIndifferent\nTilePattern=1,1 for 17102\n*\n", "Mine.pat");
    FindSceneryDescription(kMine)->SetPatternSet(mines);
    // A local object, so it has to be unregistered before the test returns.
    TWorldGuiController controller{true};
    SetGameGuiController(&controller);
    auto* order = new TMineFieldAbility(kMine, 10068);
    Manager().AssignMinion(sapper, order);
    order->SetTargetPos(GetWorldGrid().GetTile(5, 5)->mCentre);
    const size_t tiles = order->GetTilesToBeMined().size();
    ASSERT_EQ(tiles, 9u);
    // The loop ends when the list is empty. The limit of 3000 frames, 100 seconds at 30 frames a
    // second, turns a stuck order into a failure instead of a hang.
    for (int frame = 0; frame < 3000 && !order->GetTilesToBeMined().empty(); ++frame) {
        // Each frame lets the order decide first, then moves the clock, then lets the henchman act
        // on the new time.
        order->Process(sapper);
        mClock.Step(1.0 / 30.0);
        sapper->Process();
    }
    // No path leads off the henchman's square on this bare grid: the
    // neighbours leave the list unplanted, and the picked square, planted
    // last, gets its mine.
    EXPECT_TRUE(order->GetTilesToBeMined().empty());
    int planted = 0, plantedThere = 0;
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (!entity->IsActive() || entity->GetDescription()->GetDescriptionID() != kMine) return;
        ++planted;
        // The comparison counts as 0 or 1, so this tallies the mines that lie on the picked
        // square.
        plantedThere += PickedTile(entity->GetPosition()) == GetWorldGrid().GetTile(5, 5);
    });
    EXPECT_EQ(planted, 1) << "one placement a planted square";
    EXPECT_EQ(plantedThere, 1);
    sapper->LeaveOrder();
    SetGameGuiController(nullptr);
    FindSceneryDescription(kMine)->SetPatternSet(nullptr);
    mines->ReleaseRef();
    TElementClump::SetModelSource(nullptr);
}

TEST_F(MineFieldAbilityTest, ATileOffTheGridFailsTheLoad) {
    // Made by its order number, 47, and never given to a minion, so it needs the Cancel below.
    auto* loaded = static_cast<TMineFieldAbility*>(CreateMinionOrder(47));
    // Column 40 lies beyond the grid's last column, 15. The whole load fails rather than skipping
    // that tile.
    enttest::TTextSource source("MineDescriptionID=17102\nTileToBeMined=40,2\nMineTargetSet=true\n");
    EXPECT_FALSE(bool(loaded->Load(source.Filter())));
    loaded->Cancel();
}

} // namespace
