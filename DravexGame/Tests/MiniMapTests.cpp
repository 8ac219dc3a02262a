// The minimap's model: blips and their lives, the zoom with the camera
// height and pictures placed in the turned map or on its rim; the control:
// its radar picture made once and reused, its room picture and a click that
// flies the camera.
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/GUI/Dialogs/MiniMapControl.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"
#include "TarnGUI/Framework/MouseState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The limits sit at 0.2 and 0.6 of the span of 18: 7 + 3.6 = 10.6 and 7 + 10.8 = 17.8. Between
// them the zoom is linear, so 14.2, halfway, gives (0.43 + 0.69) / 2 = 0.56. Outside them it is
// held at the nearer limit.
TEST(MiniMapZoom, FollowsTheCameraHeightBetweenItsLimits) {
    // The default camera heights 7 and 25: limits at 10.6 and 17.8.
    const std::pair<float, float> cases[] = {
        {5.0f, 0.43f}, {10.6f, 0.43f}, {14.2f, 0.56f}, {17.8f, 0.69f}, {40.0f, 0.69f}};
    for (auto [height, zoom] : cases) EXPECT_NEAR(GetMiniMapZoom(height, 7.0f, 25.0f), zoom, 1e-5f) << height;
}

// A tile is two units wide, so the coordinate is halved first: 1 gives 0.5 and goes to 0, 3 gives
// 1.5 and goes to 2, 5 gives 2.5 and goes to 2. Rounding halves upwards would put 1 and 5 on
// different tiles.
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

    // The two kinds differ in mKeepAtEdge: the fire is held on the rim, the destroyed object is
    // dropped once it is off the map.
    const TMiniMapBlipKind& fire = GetMiniMapBlipKind(kMiniMapBlipFire);
    const TMiniMapBlipKind& destroyed = GetMiniMapBlipKind(kMiniMapBlipObjectDestroyed);
    EXPECT_FALSE(view.PlaceAtTile(50.0f, 500.0f, 2.0f, 2.0f, destroyed.mKeepAtEdge, at));
    ASSERT_TRUE(view.PlaceAtTile(50.0f, 500.0f, 2.0f, 2.0f, fire.mKeepAtEdge, at));
    // Half the picture's size of 2, on a 768-pixel screen at zoom 0.5, is 2 / 768, about 0.0026.
    // The picture's centre is held that far inside the rim so that the whole picture stays on the
    // map.
    const float half = 2.0f / (2.0f * 768.0f * 0.5f);
    EXPECT_NEAR(at.y, view.mHeight - half, 1e-5f) << "on the rim nearest to it";
    EXPECT_NEAR(at.x, view.mWidth / 2, 1e-5f);
}

// Blips are only posted while the world's scene is visible, so the grid's scene has to be
// registered for drawing before a test adds one.
class MiniMapBlipTest : public testing::Test {
protected:
    void SetUp() override {
        GetMiniMapBlips().clear(); // an earlier test's fights leave theirs
        GetWorldGrid().CreateGrid(16, 16);
        AddRenderWorld(&GetWorldGrid().GetScene(), 3.0f);
    }
    void TearDown() override {
        // The scene leaves the render list before the grid that owns it is reset.
        RemoveRenderWorld(&GetWorldGrid().GetScene());
        GetMiniMapBlips().clear();
        GetWorldGrid().Reset();
    }
};

TEST_F(MiniMapBlipTest, BlipsLiveTheirKindsTimeAndOnlyInsideTheGrid) {
    MiniMapAddBlip(kMiniMapBlipMinionKilled, TVector3(4.0f, 6.0f, 0.0f));
    MiniMapAddBlip(kMiniMapBlipMinionIncapacitated, TVector3(4.0f, 6.0f, 0.0f));
    // x = -10 is tile -5, off the grid, so nothing is stored. The other two land on tile (4 / 2, 6
    // / 2) = (2, 3).
    MiniMapAddBlip(kMiniMapBlipFire, TVector3(-10.0f, 6.0f, 0.0f));
    ASSERT_EQ(GetMiniMapBlips().size(), 2u) << "the fire lies outside the grid";
    EXPECT_EQ(GetMiniMapBlips()[0].mTileX, 2);
    EXPECT_EQ(GetMiniMapBlips()[0].mTileY, 3);
    AgeMiniMapBlips(0.016f);
    ASSERT_EQ(GetMiniMapBlips().size(), 1u) << "a blip without a life is drawn once";
    // The killed blip has now aged 4.916 in all and is still there; the next 0.1 brings it to
    // 5.016 and removes it.
    AgeMiniMapBlips(4.9f);
    EXPECT_EQ(GetMiniMapBlips().size(), 1u);
    AgeMiniMapBlips(0.1f);
    EXPECT_TRUE(GetMiniMapBlips().empty());
}

// Only a drawn blip ages away: none is posted while nothing could draw it.
TEST_F(MiniMapBlipTest, NoBlipIsPostedWhileTheSceneIsHiddenOrTheGameIsTornDown) {
    SetRenderWorldVisible(&GetWorldGrid().GetScene(), false);
    MiniMapAddBlip(kMiniMapBlipFire, TVector3(4.0f, 6.0f, 0.0f));
    EXPECT_TRUE(GetMiniMapBlips().empty()) << "the scene is hidden";
    SetRenderWorldVisible(&GetWorldGrid().GetScene(), true);

    TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
    // The config is handed over here and goes with ReleaseGameConfig, so the pointer must not be
    // used after that call.
    SetGameConfig(config);
    config->GameTeardown = true;
    MiniMapAddBlip(kMiniMapBlipFire, TVector3(4.0f, 6.0f, 0.0f));
    EXPECT_TRUE(GetMiniMapBlips().empty()) << "the game is torn down";
    // Only the flag changes back, so the blip that follows shows that the flag alone was holding
    // them off.
    config->GameTeardown = false;
    MiniMapAddBlip(kMiniMapBlipFire, TVector3(4.0f, 6.0f, 0.0f));
    EXPECT_EQ(GetMiniMapBlips().size(), 1u);
    ReleaseGameConfig();
}

// The console's output callback is a free function, so the lines it collects go to a global, which
// the setup empties for each test.
std::vector<std::string> gMiniMapConsole;
void CollectMiniMapConsole(const TCCmd::TText& text) { gMiniMapConsole.push_back(text.GetData()); }

// A resource folder of its own, whose ".tga" files load as textures.
class MiniMapRadarTest : public mgrtest::TManagerFixture {
protected:
    void SetUp() override {
        TManagerFixture::SetUp();
        mManager.RegisterFactory(TTexture::mFactory);
        // The rule takes any path ending in .tga, with or without folders, and uses the bare file
        // name as the tag and TTexture as the type.
        mDir.WriteFile("radar.rre", "PATHRULE \"\"(?:.*[/\\\\])?([^/\\\\]*\\.tga)\"\" Tag=\"$1\" Type=\"TTexture\"\n");
        // Only the top folder is made here. The Textures/MiniMap folders below it come into being
        // when the radar picture is saved.
        std::filesystem::create_directories(mDir / "Resource");
        mManager.AddBank(0, TName((mDir / "Resource").c_str()), TName((mDir / "radar.rre").c_str()), true, TName());
        auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->m_ResourcePath = (mDir / "Resource/").c_str();
        SetGameConfig(config);
        GetWorldGrid().CreateGrid(10, 6);
        TCCmd::SetOutput(&CollectMiniMapConsole);
        gMiniMapConsole.clear();
    }
    void TearDown() override {
        // The collector is unhooked first, so nothing said during the rest of the teardown ends up
        // in the global.
        TCCmd::SetOutput(nullptr);
        GetWorldGrid().Reset();
        ReleaseGameConfig();
        mManager.UnregisterFactory(TTexture::mFactory);
        TManagerFixture::TearDown();
    }
};

TEST_F(MiniMapRadarTest, TheRadarPictureIsMadeOnTheFirstNeedAndReusedAfter) {
    const std::string file = mDir / "Resource/Textures/MiniMap/MiniMap_Background_.tga";
    {
        // The first map lives in its own scope and is gone before the second is made, so the
        // second cannot simply share its state.
        TMiniMap first;
        ASSERT_NE(first.GetBackground(), nullptr);
        EXPECT_EQ(gMiniMapConsole, std::vector<std::string>{"Saved radar file: " + file});
        EXPECT_TRUE(std::filesystem::exists(file));
        // A 10 by 6 level in a 16-pixel square.
        EXPECT_EQ(first.GetTextureWidth(), 16);
        EXPECT_EQ(first.GetTextureHeight(), 16);
        // The level is centred in the square: (16 - 10) / 2 = 3 columns and (16 - 6) / 2 = 5 rows
        // stay free before it. Pixel (3, 5) is therefore the level's first tile, and (2, 5) is
        // just outside it and fully transparent.
        EXPECT_EQ(first.GetOffsetX(), 3);
        EXPECT_EQ(first.GetOffsetY(), 5);
        EXPECT_EQ(first.GetBackground()->GetPixel(3, 5), 0xFF000000u) << "nothing hit: the lowest height";
        EXPECT_EQ(first.GetBackground()->GetPixel(2, 5), 0u) << "outside the level";
    }
    // Emptied so that a second "Saved radar file" line would show.
    gMiniMapConsole.clear();
    TMiniMap second;
    ASSERT_NE(second.GetBackground(), nullptr);
    EXPECT_TRUE(gMiniMapConsole.empty()) << "the saved picture is loaded, not made again";
    EXPECT_EQ(second.GetTextureWidth(), 16);
}

class MiniMapRoomsTest : public roomtest::TRoomFixture {};

TEST_F(MiniMapRoomsTest, CorridorsShowDarkGreyOtherRoomsBlackAndTheOutdoorsNothing) {
    MakeGrid(10, 6);
    MakeRoom(0, 2, 0, 0);                         // a corridor
    MakeRoom(0, 2, 2, 2, roomtest::kCatwalkRoom); // any other room
    MakeRoom(0, 2, 4, 4, roomtest::kDefaultRoom); // outdoors
    TMiniMap map;
    // Making rooms raises the changed flag and rebuilding the overlay lowers it, so the picture is
    // repainted only when the rooms differ.
    ASSERT_TRUE(AreMiniMapRoomsChanged());
    map.RebuildRoomOverlay();
    EXPECT_FALSE(AreMiniMapRoomsChanged());
    TTexture* overlay = map.GetRoomOverlay();
    ASSERT_NE(overlay, nullptr);
    // Overlay pixels are shifted by the same offset as the radar picture, so tile (1, 2) is read
    // at (x + 1, y + 2).
    const int x = map.GetOffsetX(), y = map.GetOffsetY();
    EXPECT_EQ(overlay->GetPixel(x + 1, y + 0), 0xFF222222u);
    EXPECT_EQ(overlay->GetPixel(x + 1, y + 2), 0xFF000000u);
    // The alpha byte is zero, so nothing shows despite the grey in the other bytes. A tile without
    // any room, such as (5, 1) below, gets the same value.
    EXPECT_EQ(overlay->GetPixel(x + 1, y + 4), 0x00777777u);
    EXPECT_EQ(overlay->GetPixel(x + 5, y + 1), 0x00777777u);
    MakeRoom(5, 5, 1, 1);
    EXPECT_TRUE(AreMiniMapRoomsChanged()) << "a new room asks for a repaint";
}

// A 100-pixel map at (10, 20) on a 768-pixel-high screen, with the camera
// of a world controller above (20, 12).
class MiniMapClickTest : public testing::Test {
protected:
    // The keyboard is declared before the buffer, so it already exists when the buffer is built on
    // it.
    MiniMapClickTest() : mBuffer(&mKeyboard) {
        mScreen = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        SetGameGuiController(&mController);
        GetWorldGrid().CreateGrid(40, 40);
        AddRenderWorld(&GetWorldGrid().GetScene(), 3.0f);
        GetMiniMapBlips().clear();
        TGameCamera& camera = mController.GetCamera();
        // The bounds are wide enough to leave the view set on the next line untouched.
        camera.SetBounds(TVector3(-100.0f, -100.0f, 0.0f), TVector3(100.0f, 100.0f, 50.0f));
        camera.SetView(TVector3(20.0f, 12.0f, 10.0f), TVector3(20.0f, 22.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
        mMap.Initialize(&mController, &mController, "MiniMap", true);
        *mMap.GetWorldClipRegion() = TGuiClipRegion(TRectangle(10.0f, 110.0f, 20.0f, 120.0f));
    }
    ~MiniMapClickTest() override {
        // The map and the controller are both members, so the map is detached here, before either
        // is destroyed.
        mController.RemoveControl(&mMap);
        RemoveRenderWorld(&GetWorldGrid().GetScene());
        GetMiniMapBlips().clear();
        GetWorldGrid().Reset();
        SetGameGuiController(nullptr);
        mController.Close();
        TScreen::m_vScreenSize = mScreen;
    }
    // The position goes into the controller's mouse state, where the map reads it, because the
    // press itself carries only the button. The map is called directly, so it has to turn down
    // presses outside its own rectangle itself.
    void Click(float x, float y) {
        mController.GetMouseState().SetPosition(TVector2(x, y));
        mMap.VirtualMouseDown(0);
        mMap.VirtualMouseUp(0);
    }

    TVector2 mScreen;
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
    TWorldGuiController mController;
    TMiniMap mMap;
};

TEST_F(MiniMapClickTest, ABlipWithoutALifeIsDrawnByOneRenderOnly) {
    MiniMapAddBlip(kMiniMapBlipMinionKilled, TVector3(40.0f, 24.0f, 0.0f));
    MiniMapAddBlip(kMiniMapBlipMinionIncapacitated, TVector3(40.0f, 24.0f, 0.0f));
    // One render draws both blips and ages them, which removes the one without a life.
    mMap.Render(nullptr);
    ASSERT_EQ(GetMiniMapBlips().size(), 1u);
    EXPECT_EQ(GetMiniMapBlips()[0].mKind, kMiniMapBlipMinionKilled);
    // The view is centred on the camera's tile: 20 / 2 = 10 and 12 / 2 = 6.
    EXPECT_EQ(mMap.GetView().mCentreX, 10.0f);
    EXPECT_EQ(mMap.GetView().mCentreY, 6.0f);
}

TEST_F(MiniMapClickTest, AClickFliesOnlyAFreeCameraToTheGroundPointUnderIt) {
    TGameCamera& camera = mController.GetCamera();
    mMap.Render(nullptr);
    Click(300.0f, 300.0f);
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFree) << "a press outside the map is no click";
    // The middle of 10 to 110 across and of 20 to 120 down.
    Click(60.0f, 70.0f); // the map's centre
    ASSERT_EQ(camera.GetMode(), TGameCamera::ModeFly);
    // The flight looks at the ground point under the press: the camera's own.
    TVector3 from, to;
    camera.GetFlyDestination(from, to);
    // A level line of sight never meets the ground, and the division below would be by zero.
    ASSERT_NE(to.z, from.z);
    // Solves from.z + t * (to.z - from.z) = 0 for the point where the line of sight reaches the
    // ground. An eye at height 10 with a target at height 0 would give t = 1.
    const float t = -from.z / (to.z - from.z);
    EXPECT_NEAR(from.x + (to.x - from.x) * t, 20.0f, 1e-3f);
    EXPECT_NEAR(from.y + (to.y - from.y) * t, 12.0f, 1e-3f);
    // Inside the map but away from its centre, so a new flight would have changed the destination.
    Click(20.0f, 30.0f);
    TVector3 laterFrom, laterTo;
    camera.GetFlyDestination(laterFrom, laterTo);
    EXPECT_EQ(laterFrom.x, from.x) << "a flying camera is not moved";
    EXPECT_EQ(laterFrom.y, from.y);
}

} // namespace
