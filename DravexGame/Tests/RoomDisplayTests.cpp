// The room debug display: the room or sub-room under the cursor goes to the
// debug tile indicator set, sub-rooms with red lines to the areas they link
// to at the active access level.
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/HWLine.h"

#include <algorithm>

namespace {

using namespace roomtest;

// Three adjacent rooms of six tiles share one controller whose cursor fields the tests set
// directly. A test calls a room's Process() and then reads the global indicator set and the global
// list of drawn lines. Both keep their contents between calls, so a test clears them before it
// checks a second result.
class RoomDisplayTest : public TRoomFixture {
protected:
    void SetUp() override {
        TRoomFixture::SetUp();
        // The flag remembers who made the players, so that TearDown leaves alone any that were
        // there before.
        mMadePlayers = GetGameSession()->GetPlayers().empty();
        if (mMadePlayers) GetGameSession()->CreatePlayers();
        // Three rooms side by side on one row of a 9 x 2 grid.
        MakeGrid(9, 2);
        // The arguments are inclusive ranges, columns first: columns 0 to 2 on rows 0 and 1.
        mLeft = MakeRoom(0, 2, 0, 1);
        mMiddle = MakeRoom(3, 5, 0, 1);
        mRight = MakeRoom(6, 8, 0, 1);
        selectiontest::UseSelectionManager();
        SetGameGuiController(&mController);
        THWLine::ClearDrawnLines();
    }
    void TearDown() override {
        // The flags and the access level are globals and would otherwise carry over into the next
        // test.
        DF_ShowRooms = DF_ShowSubrooms = false;
        SetActiveAccessLevel(0);
        THWLine::ClearDrawnLines();
        SetGameGuiController(nullptr);
        selectiontest::EndSelectionManager();
        TRoomFixture::TearDown();
        if (mMadePlayers) GetGameSession()->DestroyPlayers();
    }
    void PointAt(int column, int row) {
        mController.mCursorOnWorld = true;
        mController.mCursorPoint = Tile(column, row)->mCentre;
    }
    static std::vector<int32_t> Marked() {
        // Sorted because the order in which a room adds its tiles is not part of the check.
        std::vector<int32_t> tiles = GetSelectionManager()->GetIndicatorSet(15).GetTiles();
        std::sort(tiles.begin(), tiles.end());
        return tiles;
    }
    // Squares of a rectangle, in the grid's square numbering.
    static std::vector<int32_t> Squares(int x0, int x1, int y0, int y1) {
        std::vector<int32_t> squares;
        // On the 9 wide grid square (3, 1) is 3 + 1 * 9 = 12, so the middle room is 3, 4, 5, 12,
        // 13, 14.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) squares.push_back(x + y * GetWorldGrid().GetWidth());
        std::sort(squares.begin(), squares.end());
        return squares;
    }

    // Links are drawn one unit above the centres of the areas.
    static TVector3 Raised(const TVector3& v) { return TVector3(v.x, v.y, v.z + 1.0f); }

    TWorldGuiController mController{true};
    TEntRoom* mLeft = nullptr;
    TEntRoom* mMiddle = nullptr;
    TEntRoom* mRight = nullptr;
    bool mMadePlayers = false;
};

TEST_F(RoomDisplayTest, OnlyTheRoomUnderTheCursorShowsItsTiles) {
    PointAt(4, 1);
    mMiddle->Process();
    EXPECT_TRUE(Marked().empty()) << "the display is off by default";

    ASSERT_NE(TCCmd::Get("DF_ShowRooms"), nullptr);
    // Goes through the console command, so its registration and its reading of "1" are tested too.
    const_cast<TCCmd*>(TCCmd::Get("DF_ShowRooms"))->Execute(TCCmd::TText("1"));
    ASSERT_TRUE(DF_ShowRooms);
    mLeft->Process();
    mRight->Process();
    EXPECT_TRUE(Marked().empty()) << "the cursor lies on neither room";
    mMiddle->Process();
    EXPECT_EQ(Marked(), Squares(3, 5, 0, 1));
    EXPECT_TRUE(THWLine::GetDrawnLines().empty());

    // The marks of the last Process() are still in the set and would hide a wrong result.
    GetSelectionManager()->GetIndicatorSet(15).Clear();
    mController.mCursorOnWorld = false;
    mMiddle->Process();
    EXPECT_TRUE(Marked().empty()) << "no cursor point on the world";
}

TEST_F(RoomDisplayTest, TheSubroomLinksToItsNeighboursAtTheActiveAccessLevel) {
    DF_ShowSubrooms = true;
    TGridArea* left = Tile(0, 0)->mArea;
    TGridArea* middle = Tile(4, 0)->mArea;
    TGridArea* right = Tile(7, 0)->mArea;
    ASSERT_TRUE(left && middle && right);
    // Level 2 lies above the active level 1, so the first pass links the middle area to the left
    // one alone.
    right->mAccessLevel = 2;
    SetActiveAccessLevel(1);
    PointAt(3, 0);
    mMiddle->Process();

    EXPECT_EQ(Marked(), Squares(3, 5, 0, 1));
    ASSERT_EQ(THWLine::GetDrawnLines().size(), 1u) << "the right room's area needs a higher level";
    const THWLine::TRecord& line = THWLine::GetDrawnLines()[0];
    EXPECT_EQ(line.mFrom, Raised(middle->GetCentre()));
    EXPECT_EQ(line.mTo, Raised(left->GetCentre()));
    EXPECT_EQ(uint32_t(line.mColour), 0xFFFF0000u);

    SetActiveAccessLevel(2);
    // Without this the first pass's line would be counted again; the 2 expected are left and
    // right.
    THWLine::ClearDrawnLines();
    mMiddle->Process();
    EXPECT_EQ(THWLine::GetDrawnLines().size(), 2u);
}

} // namespace
