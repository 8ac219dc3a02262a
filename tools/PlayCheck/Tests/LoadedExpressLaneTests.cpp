// The continuation check's saved branch has no express lanes until its
// objects lay them again, as a loaded game has none: the lane is not saved,
// and the load's retiling asks each object for it.
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Tests/OrderTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ordertest;

constexpr uint32_t kBank = 5114;

class LoadedExpressLaneTest : public TOrderWorldFixture {
protected:
    // A data bank in service on its tile, its worker's spot two tiles on.
    TEntObject* Bank(int x, int y) {
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Bank\nHotspot\nHotspotName=Work\n"
                                      "HotspotPosition=0,2,0\n---\nHealth=100\nIsResearchDataBank\n",
                                      "05114_D.desc");
        auto* bank =
            dynamic_cast<TEntObject*>(CreateEntity(kBank, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        bank->AddToGame(Player());
        bank->GetCoveredTiles().push_back(Tile(x, y));
        Tile(x, y)->mOccupant = bank;
        Tile(x, y)->mFlags |= TileFlagFinishedObject;
        return bank;
    }
    enttest::TRunningGameClock mClock;
};

// The saved game's lane keeps its tiles blocked until the bank's next
// update; the loaded game's tiles are open until then. An animal picking a
// free tile to wander to in between picked among other tiles.
TEST_F(LoadedExpressLaneTest, TheSavedBranchsLaneIsGoneUntilTheObjectLaysItAgain) {
    TEntObject* bank = Bank(5, 2);
    TEntObject::NotifyGridChanged();
    mClock.Step(0.1);
    bank->Process();
    const std::vector<TGridTile*> lane = bank->GetExpressLaneTiles();
    ASSERT_FALSE(lane.empty());

    playcheck::RestartUnsavedRounds();
    EXPECT_TRUE(bank->GetExpressLaneTiles().empty());
    for (TGridTile* tile : lane) EXPECT_FALSE(tile->IsBlocked());

    mClock.Step(0.1);
    bank->Process();
    EXPECT_EQ(bank->GetExpressLaneTiles(), lane) << "laid again at its next update";
    for (TGridTile* tile : lane) EXPECT_TRUE(tile->IsBlocked());
}

} // namespace
