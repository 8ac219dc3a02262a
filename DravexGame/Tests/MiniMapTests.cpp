// The minimap's model: blips and their lives, the zoom with the camera
// height and pictures placed in the turned map or on its rim.
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/World/WorldLayout.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

TEST(MiniMapZoom, FollowsTheCameraHeightBetweenItsLimits) {
    // The default camera heights 7 and 25: limits at 10.6 and 17.8.
    const std::pair<float, float> cases[] = {
        {5.0f, 0.43f}, {10.6f, 0.43f}, {14.2f, 0.56f}, {17.8f, 0.69f}, {40.0f, 0.69f}};
    for (auto [height, zoom] : cases) EXPECT_NEAR(GetMiniMapZoom(height, 7.0f, 25.0f), zoom, 1e-5f) << height;
}

TEST(MiniMapTiles, HalvesRoundToEven) {
    const std::pair<float, int32_t> cases[] = {{1.0f, 0}, {3.0f, 2}, {5.0f, 2}, {2.9f, 1}, {-1.0f, 0}};
    for (auto [coordinate, tile] : cases) EXPECT_EQ(GetMiniMapTile(coordinate), tile) << coordinate;
}

TEST(MiniMapView, PicturesOutsideStayOnTheRimOnlyForKindsThatSaySo) {
    // A 100-pixel square map on a 768-pixel screen, north up (heading of a
    // quarter turn cancels the camera's).
    const TMiniMapView view = TMiniMapView::Make(50, 50, 0.5f, 0.0f, 100.0f, 100.0f, 768.0f);
    TVector2 at;
    ASSERT_TRUE(view.PlaceAtTile(50.0f, 50.0f, 2.0f, 2.0f, false, at));
    EXPECT_NEAR(at.x, view.mWidth / 2, 1e-5f) << "the centre tile is the control's centre";
    EXPECT_NEAR(at.y, view.mHeight / 2, 1e-5f);
    ASSERT_TRUE(view.PlaceAtTile(60.0f, 50.0f, 2.0f, 2.0f, false, at));
    EXPECT_LT(at.x, view.mWidth / 2) << "x is mirrored";

    const TMiniMapBlipKind& fire = GetMiniMapBlipKind(kMiniMapBlipFire);
    const TMiniMapBlipKind& destroyed = GetMiniMapBlipKind(kMiniMapBlipObjectDestroyed);
    EXPECT_FALSE(view.PlaceAtTile(50.0f, 500.0f, 2.0f, 2.0f, destroyed.mKeepAtEdge, at));
    ASSERT_TRUE(view.PlaceAtTile(50.0f, 500.0f, 2.0f, 2.0f, fire.mKeepAtEdge, at));
    const float half = 2.0f / (2.0f * 768.0f * 0.5f);
    EXPECT_NEAR(at.y, view.mHeight - half, 1e-5f) << "on the rim nearest to it";
    EXPECT_NEAR(at.x, view.mWidth / 2, 1e-5f);
}

class MiniMapBlipTest : public testing::Test {
protected:
    void SetUp() override {
        GetMiniMapBlips().clear(); // an earlier test's fights leave theirs
        GetWorldGrid().CreateGrid(16, 16);
    }
    void TearDown() override {
        GetMiniMapBlips().clear();
        GetWorldGrid().Reset();
    }
};

TEST_F(MiniMapBlipTest, BlipsLiveTheirKindsTimeAndOnlyInsideTheGrid) {
    MiniMapAddBlip(kMiniMapBlipMinionKilled, TVector3(4.0f, 6.0f, 0.0f));
    MiniMapAddBlip(kMiniMapBlipMinionIncapacitated, TVector3(4.0f, 6.0f, 0.0f));
    MiniMapAddBlip(kMiniMapBlipFire, TVector3(-10.0f, 6.0f, 0.0f));
    ASSERT_EQ(GetMiniMapBlips().size(), 2u) << "the fire lies outside the grid";
    EXPECT_EQ(GetMiniMapBlips()[0].mTileX, 2);
    EXPECT_EQ(GetMiniMapBlips()[0].mTileY, 3);
    AgeMiniMapBlips(0.016f);
    ASSERT_EQ(GetMiniMapBlips().size(), 1u) << "a blip without a life is drawn once";
    AgeMiniMapBlips(4.9f);
    EXPECT_EQ(GetMiniMapBlips().size(), 1u);
    AgeMiniMapBlips(0.1f);
    EXPECT_TRUE(GetMiniMapBlips().empty());
}

} // namespace
