// Matching tile patterns on the grid (tile-set and room binding, the
// construction-site modes, walls, the grid's edge, stacking) and placing
// their results.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

// Every tile of the 6 by 6 grid starts on FloorA, which belongs to set A, so a test only has to
// change the tiles that should differ. The sets read are kept in mSets, which holds the references
// that TearDown releases.
class PatternMatchTest : public testing::Test {
protected:
    void SetUp() override {
        ReleaseWorldGrid();
        GetWorldGrid().CreateGrid(6, 6);
        mFloorA = AddScenery(20000, "FloorA");
        mFloorB = AddScenery(20100, "FloorB");
        // The floor descriptions must exist before these reads, because reading a set is what ties
        // its result descriptions to it.
        mSetA = Read("FullRotationSymmetry\nTilePattern=1,1 for 20000\n*\n", "A.pat");
        mSetB = Read("FullRotationSymmetry\nTilePattern=1,1 for 20100\n*\n", "B.pat");
        for (int i = 0; i < 36; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = mFloorA;
    }
    // Entities go before the grid they stand on, and the sets are released before the descriptions
    // are cleared. PatternMatchMode is global, so it is put back to 2 here, or a test that changes
    // it would affect the next one.
    void TearDown() override {
        DestroyAllEntities();
        ReleaseWorldGrid();
        for (TPatternSet* set : mSets) set->ReleaseRef();
        worldtest::ClearDescriptions();
        ResetKeywordLine();
        PatternMatchMode = 2;
    }
    static TEntSceneryDescription* AddScenery(uint32_t id, const char* name) {
        TEntSceneryDescription* d = worldtest::AddSceneryDescription(id, name);
        d->mIsWalkable = true;
        return d;
    }
    // The tag serves as the set's file name, which is how lines such as FriendTileSet=A find it.
    // The caller must not release the returned set, since TearDown does.
    TPatternSet* Read(const std::string& text, const char* tag) {
        mSets.push_back(worldtest::ReadPatternSet(text, tag));
        return mSets.back();
    }
    TGridTile* Tile(int column, int row) { return GetWorldGrid().GetTile(column, row); }

    TEntSceneryDescription* mFloorA = nullptr;
    TEntSceneryDescription* mFloorB = nullptr;
    TPatternSet* mSetA = nullptr;
    TPatternSet* mSetB = nullptr;
    std::vector<TPatternSet*> mSets;
};

TEST_F(PatternMatchTest, TwoTileSetsNeedTwoSetsUnlessDuplicatesAreAllowed) {
    TTilePattern* strict = Read("FullRotationSymmetry\nTilePattern=2,1 for 1\nTA,TB\n", "P.pat")->GetPatterns()[0];
    TTilePattern* loose =
        Read("AllowDuplicates\nFullRotationSymmetry\nTilePattern=2,1 for 1\nTA,TB\n", "Q.pat")->GetPatterns()[0];
    // Both tiles are on FloorA, so TA and TB would have to bind the same set, which needs
    // AllowDuplicates.
    EXPECT_FALSE(strict->MatchAt(1, 1));
    EXPECT_TRUE(loose->MatchAt(1, 1));
    // 0xC0000 is the A bit 0x40000 together with the B bit 0x80000.
    EXPECT_EQ(Tile(1, 1)->mFlags & kTileBindingBits, 0xC0000u) << "both sets are A's";

    Tile(2, 1)->mDescription = mFloorB;
    EXPECT_TRUE(strict->MatchAt(1, 1));
    EXPECT_EQ(Tile(1, 1)->mFlags & kTileBindingBits, 0x40000u);
    EXPECT_EQ(Tile(2, 1)->mFlags & kTileBindingBits, 0x80000u);
    // FitsAt runs after MatchAt here, while the binding bits that MatchAt wrote are still on the
    // tiles.
    EXPECT_TRUE(strict->FitsAt(1, 1));
}

TEST_F(PatternMatchTest, ATileSetConstraintBindsOrStandsIn) {
    TTilePattern* p =
        Read("DefineTileSetA=B\nFullRotationSymmetry\nTilePattern=1,1 for 1\nTA\n", "P.pat")->GetPatterns()[0];
    // DefineTileSetA fixes A to set B in advance, so a tile of set A contradicts it until its
    // description changes to FloorB.
    EXPECT_FALSE(p->MatchAt(0, 0)) << "the tile binds A to set A";
    Tile(0, 0)->mDescription = mFloorB;
    EXPECT_TRUE(p->MatchAt(0, 0));
    // A tile-set-indifferent description binds nothing: the constraint becomes A.
    Tile(0, 0)->mDescription = nullptr;
    EXPECT_TRUE(p->MatchAt(0, 0));
}

TEST_F(PatternMatchTest, ConstructionTilesByMode) {
    TTilePattern* p = Read("FullRotationSymmetry\nTilePattern=2,1 for 1\nTA/I,?\n", "P.pat")->GetPatterns()[0];
    // Both tiles get the site flag and keep it throughout, so the differing results below come
    // from PatternMatchMode alone.
    Tile(0, 0)->mFlags |= TileFlagSitePastPlanning;
    Tile(1, 0)->mFlags |= TileFlagSitePastPlanning;
    PatternMatchMode = 2;
    EXPECT_FALSE(p->MatchAt(0, 0)) << "no internal walls";
    PatternMatchMode = 1;
    EXPECT_FALSE(p->MatchAt(0, 0));
    PatternMatchMode = 0;
    EXPECT_TRUE(p->MatchAt(0, 0)) << "binds A from the tile's own set";
    EXPECT_TRUE(p->CellFits(0, 0, p->Cell(0, 0)));
    PatternMatchMode = 1;
    EXPECT_TRUE(p->CellFits(1, 0, p->Cell(1, 0))) << "a cell without conditions fits in every mode";
    // This same cell fitted in mode 0 a few lines above.
    EXPECT_FALSE(p->CellFits(0, 0, p->Cell(0, 0)));
}

TEST_F(PatternMatchTest, ANegatedFloorCellWantsEitherWall) {
    TTilePattern* p = Read("FullRotationSymmetry\nTilePattern=1,1 for 1\n~F\n", "P.pat")->GetPatterns()[0];
    EXPECT_FALSE(p->FitsAt(2, 2));
    Tile(2, 2)->mFlags |= TileFlagExternalWalls;
    EXPECT_TRUE(p->FitsAt(2, 2));
    // Plain assignment drops the external flag set before, so this shows that an internal wall
    // alone is enough too. F forbids both wall bits, but its negation does not ask for both.
    Tile(2, 2)->mFlags = TileFlagInternalWalls;
    EXPECT_TRUE(p->FitsAt(2, 2));
}

TEST_F(PatternMatchTest, OnlyUnconditionedCellsMayHangOverTheEdge) {
    // FullRotationSymmetry is repeated because it covers only the next pattern. With one copy
    // each, indices 0 to 2 are the three patterns in file order.
    TPatternSet* set = Read("IsTileSetIndifferent\nFullRotationSymmetry\nTilePattern=2,1 for 20000\n?,*\n"
                            "FullRotationSymmetry\nTilePattern=2,1 for 20000\n*,?\n"
                            "FullRotationSymmetry\nTilePattern=2,1 for 20000\n*,F\n",
                            "P.pat");
    // At column -1 the first cell lies off the grid and the second on column 0. The last case
    // hangs over the other side: from column 5 its second cell falls on column 6.
    EXPECT_TRUE(set->GetPatterns()[0]->FitsAt(-1, 0));
    EXPECT_FALSE(set->GetPatterns()[1]->FitsAt(-1, 0)) << "a labelled cell off the grid";
    EXPECT_FALSE(set->GetPatterns()[2]->FitsAt(5, 0)) << "a cell that forbids walls off the grid";
}

TEST_F(PatternMatchTest, LabelledCellsStayOnTheirOwnSetOrAFriend) {
    TPatternSet* set = Read("FullRotationSymmetry\nTilePattern=1,1 for 20100\n*\n", "B2.pat");
    TTilePattern* p = set->GetPatterns()[0];
    // The tile is on FloorA, which belongs to set A, so a labelled cell of another set is refused
    // until that set names A as a friend.
    EXPECT_FALSE(p->FitsAt(0, 0));
    TPatternSet* friendly = Read("FriendTileSet=A\nFullRotationSymmetry\nTilePattern=1,1 for 20100\n*\n", "B3.pat");
    EXPECT_TRUE(friendly->GetPatterns()[0]->FitsAt(0, 0));
}

TEST_F(PatternMatchTest, TheBindingPassClearsTheWholeRectangle) {
    TTilePattern* p =
        Read("AllowDuplicates\nFullRotationSymmetry\nTilePattern=2,1 for 1\nTA,?\n", "P.pat")->GetPatterns()[0];
    // A leftover B bit on the tile under the unconditioned cell. That cell binds nothing itself,
    // so the bit disappears only if the pass clears every tile of the rectangle.
    Tile(4, 3)->mFlags |= TileFlagBindRoomB;
    Tile(4, 3)->mDescription = mFloorB;
    EXPECT_TRUE(p->MatchAt(3, 3));
    EXPECT_EQ(Tile(3, 3)->mFlags & kTileBindingBits, 0x40000u);
    EXPECT_EQ(Tile(4, 3)->mFlags & kTileBindingBits, 0u);
}

TEST_F(PatternMatchTest, ApplyingPlacesOneBlockAndLeavesPlacedResultsAlone) {
    TEntSceneryDescription* big = AddScenery(20200, "Big");
    TPatternSet* set = Read("FullRotationSymmetry\nTilePattern=2,1 for 20200\n*,*\n", "Big.pat");
    // The set is read after its result exists, so the result learns it.
    TTilePattern* p = set->GetPatterns()[0];
    // Labelled cells need tiles of their own set, so the whole grid is switched to the new
    // description.
    for (int i = 0; i < 36; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = big;
    ASSERT_TRUE(p->FitsAt(1, 1));
    p->Apply(1, 1);
    TEntity* block = Tile(1, 1)->mBuildingBlock;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Tile(2, 1)->mBuildingBlock, block);
    EXPECT_EQ(CoveredTiles(block).size(), 2u);
    // The block is centred between its two tiles: columns 1 and 2 lie at x 2 and 4, and the middle
    // is 3.
    EXPECT_FLOAT_EQ(block->GetPosition().x, 3.0f);
    ASSERT_NE(GetPatternPlacement(block), nullptr);
    EXPECT_EQ(GetPatternPlacement(block)->GetPattern(), p);
    EXPECT_TRUE(Tile(1, 1)->mFlags & TileFlagRetileMark);

    // The tiles now forbid bit 1, so the same pattern does not fit again.
    EXPECT_FALSE(p->FitsAt(1, 1));
    // Applied again all the same, nothing new is made.
    p->Apply(1, 1);
    // Comparing with the pointer from the first Apply would reveal a block that had been replaced
    // by an identical one.
    EXPECT_EQ(Tile(1, 1)->mBuildingBlock, block);
}

TEST_F(PatternMatchTest, EarlierPatternsOfAFileTakePrecedence) {
    TEntSceneryDescription* piece = AddScenery(20300, "Piece");
    // The three patterns are identical in size, cell and result, so only their place in the file
    // can decide between them.
    TPatternSet* set =
        Read("FullRotationSymmetry\nTilePattern=1,1 for 20300\n*\nFullRotationSymmetry\nTilePattern=1,1 for 20300\n*\n"
             "FullRotationSymmetry\nTilePattern=1,1 for 20300\n*\n",
             "Stack.pat");
    for (int i = 0; i < 36; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = piece;
    TTilePattern* first = set->GetPatterns()[0];
    TTilePattern* second = set->GetPatterns()[1];
    TTilePattern* third = set->GetPatterns()[2];
    second->Apply(0, 0);
    // Apply leaves the retile mark on the tile. With it cleared, the matches below meet just the
    // placed block.
    Tile(0, 0)->mFlags &= ~uint32_t(TileFlagRetileMark);
    // The tile holds the result of the second pattern: the later one may not replace it, nor may
    // the second repeat itself, but the earlier one still matches.
    EXPECT_FALSE(third->MatchAt(0, 0));
    EXPECT_FALSE(second->MatchAt(0, 0));
    EXPECT_TRUE(first->MatchAt(0, 0));
}

} // namespace
