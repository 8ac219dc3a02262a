// Retiling without pattern sets near the change: the walking links and the
// rooms are rebuilt over the change and its ring of neighbours only.
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/LayoutFile.h"

namespace {

using namespace roomtest;

class RetileTest : public TRoomFixture {
protected:
    void SetUp() override { MakeGrid(10, 10); }
};

TEST_F(RetileTest, ASingleTileRebuildsOnlyItsNeighbourhood) {
    Tile(5, 5)->mDescription = mWall;
    Tile(0, 0)->mDescription = mWall;
    GetWorldGrid().RetileArea(5, 5, 5, 5, false);
    EXPECT_TRUE(Tile(5, 5)->IsSolid());
    EXPECT_EQ(Tile(4, 5)->GetNeighbour(2), nullptr);
    EXPECT_EQ(Tile(4, 4)->GetNeighbour(1), nullptr);
    EXPECT_EQ(Tile(4, 5)->GetNeighbour(3), nullptr); // the diagonal past the new wall's corner
    EXPECT_FALSE(Tile(0, 0)->IsSolid());             // outside the grown rectangle
    EXPECT_EQ(Tile(1, 0)->GetNeighbour(6), Tile(0, 0));
    EXPECT_FALSE(GetWorldGrid().IsRetiling());
}

TEST_F(RetileTest, DiagonalLinksStayInsideOneRoom) {
    TEntRoom* left = MakeRoom(0, 4, 0, 9);
    MakeRoom(5, 9, 0, 9);
    GetWorldGrid().UpdateNeighbourLinks(0, 9, 0, 9);
    EXPECT_EQ(Tile(4, 4)->GetNeighbour(2), Tile(5, 4)); // straight links cross rooms
    EXPECT_EQ(Tile(4, 4)->GetNeighbour(1), nullptr);
    EXPECT_EQ(Tile(5, 5)->GetNeighbour(5), nullptr);
    EXPECT_EQ(Tile(3, 4)->GetNeighbour(1), Tile(4, 5));
    EXPECT_EQ(Tile(4, 5)->GetNeighbour(5), Tile(3, 4));
    EXPECT_EQ(Tile(0, 0)->mRoom, left);
}

TEST_F(RetileTest, RefreshingRoomsAfterACutSplitsThem) {
    MakeRoom(0, 9, 0, 9);
    ASSERT_EQ(CountRooms(), 1);
    Paint(4, 4, 0, 9, mWall);
    for (int row = 0; row < 10; ++row) RemoveTileFromRoom(Tile(4, row)->mRoom, Tile(4, row));
    GetWorldGrid().RetileArea(4, 4, 0, 9, false);
    EXPECT_EQ(CountRooms(), 2);
    EXPECT_NE(Tile(0, 0)->mRoom, Tile(9, 9)->mRoom);
    EXPECT_FALSE(GetWorldGrid().AreTilesConnected(Tile(0, 0), Tile(9, 9), 2));
    // Each part, the one that stayed as much as the one that left, answers
    // with its own side of the wall only: its areas, its position, its light.
    for (TEntRoom* room : {Tile(0, 0)->mRoom, Tile(9, 9)->mRoom}) {
        const bool left = room == Tile(0, 0)->mRoom;
        auto onItsSide = [left](float x) { return left ? x < 8.0f : x > 8.0f; };
        ASSERT_FALSE(room->GetSubRooms().empty());
        for (TGridArea* area : room->GetSubRooms()) {
            TVector3 low, high;
            area->GetBounds(low, high);
            EXPECT_TRUE(onItsSide(low.x) && onItsSide(high.x)) << (left ? "left" : "right") << " part's area";
        }
        EXPECT_TRUE(onItsSide(room->GetPosition().x)) << (left ? "left" : "right") << " part's position";
        TGridTile* centre = WorldToTile(room->GetPosition());
        ASSERT_NE(centre, nullptr);
        EXPECT_EQ(centre->mRoom, room);
    }
}

TEST_F(RetileTest, AnOccupantThatLostItsFootingIsHeldOrDestroyed) {
    TPatternSet* set = ReadSet("TilePattern=1,1 for 600\n*\n", "Piece.pat");
    TEntSceneryDescription* piece = AddScenery(600, false);
    piece->mPlayerBuildable = true;
    auto place = [&](int column, int row) {
        TGridTile* tile = Tile(column, row);
        TEntity* entity = CreateEntity(600, tile->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
        entity->AddToGame(GetGameSession()->GetNeutralPlayer());
        tile->mOccupant = entity;
        CoveredTiles(entity).push_back(tile);
        // Placed by a pattern of a tile set the floor is not of: it no
        // longer fits.
        SetPatternPlacement(entity, set, set->GetPatterns()[0], column, row);
        return entity;
    };
    TWorldLayout& grid = GetWorldGrid();
    TEntity* held = place(2, 2);
    grid.RetileArea(2, 2, 2, 2, true);
    EXPECT_TRUE(grid.IsHeld(held));
    EXPECT_FALSE(held->IsDestroyed());
    EXPECT_FALSE(grid.IsRetiling()); // the flag is given back
    grid.ReleaseHeldEntities(nullptr);
    EXPECT_TRUE(grid.GetHeldEntities().empty());

    TEntity* lost = place(6, 6);
    lost->AddRef();
    // While a level loads, a piece its file has just made keeps its place.
    std::vector<TEntity*> justRead{lost};
    grid.SetLoading(true);
    SetEntitiesJustRead(&justRead);
    grid.RetileArea(6, 6, 6, 6, false);
    SetEntitiesJustRead(nullptr);
    grid.SetLoading(false);
    EXPECT_FALSE(lost->IsDestroyed()) << "read from the level file";
    grid.RetileArea(6, 6, 6, 6, false);
    EXPECT_TRUE(lost->IsDestroyed());
    lost->Release();

    // Handed to a construction site, the held piece stays while the site
    // lists it, even through a retiling that does not hold; a piece that
    // takes a listed piece's place is listed with it.
    worldtest::AddDescription(1100, "BuildOrder", "Site");
    auto* site = dynamic_cast<TEntBuildOrder*>(
        CreateEntity(1100, Tile(8, 8)->mCentre, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
    ASSERT_NE(site, nullptr);
    site->AddToGame(GetGameSession()->GetNeutralPlayer());
    TEntity* kept = place(3, 7);
    grid.RetileArea(3, 3, 7, 7, true);
    ASSERT_TRUE(grid.IsHeld(kept));
    TEntity* successor = place(4, 7);
    grid.HoldWith(kept, successor);
    EXPECT_TRUE(grid.IsHeld(successor)) << "held with the held piece";
    grid.ReleaseHeldEntities(site);
    EXPECT_TRUE(grid.GetHeldEntities().empty());
    EXPECT_TRUE(site->IsInvalidatedEntity(kept));
    EXPECT_TRUE(site->IsInvalidatedEntity(successor));
    TEntity* later = place(5, 7);
    grid.HoldWith(kept, later);
    EXPECT_TRUE(site->IsInvalidatedEntity(later)) << "the site listing the piece takes its successor";
    grid.RetileArea(3, 3, 7, 7, false);
    EXPECT_FALSE(kept->IsDestroyed()) << "the site clears it in its own time";
}

} // namespace
