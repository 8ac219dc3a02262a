// The world-map table: regions on the table by display flag 3, their
// overlays lit, dimmed and focused by the scripts' highlight and limit, the
// fade, the camera's focus and panning, the quick-info rule and the
// "WorldDomMapPos" command.
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace worldmaptest;

// Drives a table scene by hand and checks what the regions, overlays, camera and console report
// after each step. SetUp installs the model texts first, lets the base fixture build the regions,
// swaps in a first region that has models, and then creates the scene. The tests advance a region
// with Frame, which steps the clock and runs its Process, before they look at its overlay. Scene,
// tutorial flag, mouse position and model source are shared state, so TearDown and the tests put
// back what they change.
class WorldMapTableTest : public TWorldMapFixture {
protected:
    void SetUp() override {
        // The texts are served by file name, and any other name is answered with false. The
        // table's bounds (x from -100 to 100) and its two dummies are the numbers the camera test
        // expects back.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            const std::string file(name);
            if (file == "WorldMap_Table_A.gr2")
                text = "Radius=100\nBounds=-100,-50,-1,100,50,0\n"
                       "Dummy=Pos_Dummy_Camera_World,0,-40,40,0,0,1\n"
                       "Dummy=Pos_Dummy_PlaneSpawn_West,-120,0,10,0,0,1\n";
            else if (file == "region0.gr2" || file == "inset0.gr2")
                text = "Radius=5\nBounds=-5,-5,0,5,5,1\n";
            else
                return false;
            return true;
        });
        TWorldMapFixture::SetUp();
        // The first region has a model on the table and an inset.
        TEntityDescription* first = FindEntityDescription(kFirstRegion);
        // The description is taken out of both lists before the delete, so neither keeps a
        // dangling pointer. It has to be in mDescriptions, since erasing end() is undefined.
        GetEntityDescriptions()->Remove(first);
        mDescriptions.erase(std::find(mDescriptions.begin(), mDescriptions.end(), first));
        delete first;
        AddDescription(kFirstRegion, "WorldRegion", "Filename=region0.gr2\nRegion=0\nInsetGeometry=inset0.gr2\n");
        // A task manager that already exists is used as it is; mMadeTasks makes TearDown destroy
        // just the one made here.
        if (!GetGameTaskManager()) {
            CreateGameTaskManager();
            mMadeTasks = true;
        }
        mTable = new TWorldMapTableScene;
        if (!Region(0)->GetClump()) Region(0)->CreateClump();
    }
    void TearDown() override {
        // The scene is finished and destroyed while the task manager still exists; the manager
        // itself goes after the entities.
        mTable->SetFinished();
        GetGameTaskManager()->DestroyAll();
        TWorldMapFixture::TearDown();
        if (mMadeTasks) DestroyGameTaskManager();
        TElementClump::SetModelSource(nullptr);
        GetWorldGrid().SetTutorialLevel(false);
    }

    // Not deleted here: the scene is marked finished and ends with the task manager's DestroyAll.
    TWorldMapTableScene* mTable = nullptr;
    bool mMadeTasks = false;
};

TEST_F(WorldMapTableTest, ARegionShowsOnTheTableOnlyWhileDisplayFlag3IsSet) {
    TEntWorldRegion* region = Region(0);
    ASSERT_NE(region->GetClump(), nullptr);
    Frame(region, 0.1);
    ASSERT_NE(mTable->GetRegionOverlay(0), nullptr);
    EXPECT_TRUE(region->GetClump()->IsInWorld());
    ASSERT_NE(mTable->GetRegionMarker(0), nullptr) << "the inset is the region's marker";
    EXPECT_EQ(mTable->GetRegionMarker(0)->GetClump(), region->GetInsetClump());
    EXPECT_EQ(mTable->GetRegionOverlay(0)->GetRenderState().GetNumTextureStages(), 2);

    mTable->ToggleDisplay(TWorldMapTableScene::ShowRegions);
    // The changed flag is checked after the region has processed another frame, with the model,
    // overlay and marker expected to follow together.
    Frame(region, 0.1);
    EXPECT_FALSE(region->GetClump()->IsInWorld());
    EXPECT_EQ(mTable->GetRegionOverlay(0), nullptr);
    EXPECT_EQ(mTable->GetRegionMarker(0), nullptr);

    mTable->ToggleDisplay(TWorldMapTableScene::ShowRegions);
    Frame(region, 0.1);
    EXPECT_TRUE(region->GetClump()->IsInWorld());
    EXPECT_NE(mTable->GetRegionOverlay(0), nullptr);

    // No frame runs between the destruction and the check, so the overlay must be gone by the time
    // Destroy returns.
    region->Destroy();
    EXPECT_EQ(mTable->GetRegionOverlay(0), nullptr) << "a destroyed region leaves the table";
}

TEST_F(WorldMapTableTest, AScriptHighlightLightsTheRegionUnlessAnotherHasTheFocus) {
    Frame(Region(0), 0.1);
    TRegionOverlayModel* overlay = mTable->GetRegionOverlay(0);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(HighlightWorldRegion(49999)) << "no such region";
    EXPECT_FALSE(LimitWorldMapSelection(49999));

    ASSERT_TRUE(LimitWorldMapSelection(50001));
    EXPECT_TRUE(overlay->mDimmed);
    // The result tells that the region exists, not that it was lit: with the limit on 50001 the
    // call still returns true while the overlay stays dark.
    EXPECT_TRUE(HighlightWorldRegion(50000));
    EXPECT_FALSE(overlay->mLit) << "locked out";

    ASSERT_TRUE(LimitWorldMapSelection(50000));
    EXPECT_TRUE(overlay->mFocused && !overlay->mDimmed);
    HighlightWorldRegion(50000);
    EXPECT_TRUE(overlay->mLit);
    HighlightWorldRegion(0);
    EXPECT_TRUE(overlay->mLit) << "the focused region keeps its light";

    // The limit is lifted first. In the other order region 50000 would still have the focus and
    // keep its light, as the check above shows.
    LimitWorldMapSelection(0);
    HighlightWorldRegion(0);
    EXPECT_FALSE(overlay->mLit || overlay->mFocused || overlay->mDimmed);
}

TEST_F(WorldMapTableTest, AnOverlayFadesInOverAQuarterSecondAndOutAgain) {
    Frame(Region(0), 0.1);
    TRegionOverlayModel* overlay = mTable->GetRegionOverlay(0);
    ASSERT_NE(overlay, nullptr);
    overlay->mLit = true;
    // A full fade of 255 in 0.25 s is 1020 a second, so 0.125 s gives 127.5, cut to 127 (0x7F) in
    // each of the four channels.
    overlay->Fade(0.125f);
    EXPECT_FLOAT_EQ(overlay->GetBrightness(), 127.5f);
    EXPECT_EQ(overlay->GetRenderState().mTextureFactor, 0x7F7F7F7Fu);
    // A whole second would add 1020; the brightness stops at 255. Likewise 0.3 s down is more than
    // the fade needs and ends at exactly 0.
    overlay->Fade(1.0f);
    EXPECT_EQ(overlay->GetRenderState().mTextureFactor, 0xFFFFFFFFu);
    overlay->mLit = false;
    overlay->Fade(0.3f);
    EXPECT_EQ(overlay->GetBrightness(), 0.0f);
}

TEST_F(WorldMapTableTest, TheCameraFocusesPansOnTheTableAndGatesTheQuickInfo) {
    TGuiCamera& camera = mTable->GetGuiCamera();
    EXPECT_EQ(camera.GetFrom(), TVector3(0.0f, -40.0f, 40.0f)) << "starts at the world dummy";
    EXPECT_EQ(GetPlaneSpawnWest(), TVector3(-120.0f, 0.0f, 10.0f));

    mTable->FocusOnEntity(Region(0));
    // Focusing sets the target and leaves the camera where it started, so the distance is still
    // that from the world dummy to the target.
    EXPECT_NEAR(mTable->GetCameraDistanceToTarget(),
                (camera.GetTargetPosition() - TVector3(0.0f, -40.0f, 40.0f)).GetLen(), 1e-3f);
    EXPECT_FALSE(mTable->IsQuickInfoVisible(true)) << "still flying";
    // The quick info needs the camera arrived, a true argument and no tutorial level; the checks
    // below take these away in turn.
    camera.JumpToTarget();
    EXPECT_TRUE(mTable->IsQuickInfoVisible(true));
    EXPECT_FALSE(mTable->IsQuickInfoVisible(false));
    GetWorldGrid().SetTutorialLevel(true);
    EXPECT_FALSE(mTable->IsQuickInfoVisible(true)) << "never in a tutorial level";
    GetWorldGrid().SetTutorialLevel(false);

    // The region's view centre is its own place; panning moves it by the
    // offset unless the centre would leave the table.
    const TVector3 start = camera.GetTargetPosition();
    mTable->PanBy(TVector3(10.0f, 5.0f, 0.0f));
    EXPECT_NEAR(camera.GetTargetPosition().x, start.x + 10.0f, 1e-4f);
    // A pan that would carry the centre past the table's edge is dropped whole, not shortened to
    // the edge, so x keeps the 10 from the first pan.
    mTable->PanBy(TVector3(500.0f, 0.0f, 0.0f));
    EXPECT_NEAR(camera.GetTargetPosition().x, start.x + 10.0f, 1e-4f) << "off the table: refused";
    mTable->PanToPoint(TVector3(-20.0f, 0.0f, 0.0f));
    const TLine ray = camera.GetTargetRay();
    // Solves for the place on the ray where z is 0, the table's plane: a ray from z = 40 to z =
    // -40 gives t = 0.5. The x and y there are the point in the middle of the view.
    const float t = -ray.mStart.z / (ray.mEnd.z - ray.mStart.z);
    EXPECT_NEAR(ray.mStart.x + (ray.mEnd.x - ray.mStart.x) * t, -20.0f, 1e-3f);
    EXPECT_NEAR(ray.mStart.y + (ray.mEnd.y - ray.mStart.y) * t, 0.0f, 1e-3f);
}

TEST_F(WorldMapTableTest, TheMapPositionCommandNamesThePointUnderTheCursorOrSaysItIsOffTheMap) {
    consoletest::TConsoleTyping console;
    // With the camera's own view-projection cleared, its ray under a device
    // position runs from (2x - 1, 1 - 2y, 0) one unit along z, through the
    // inverse of the projection.
    TMatrix4 projection;
    projection.MakeI();
    mTable->GetCamera()->SetViewProjection(projection);
    mTable->GetCamera()->SetProjection(projection);
    SetGameMousePosition(TVector2(0.75f, 0.25f));
    // The expected text is built from the position read back, not from the one just set. At (0.75,
    // 0.25) it would be "Position is 0.50,0.50", because the ray starts on the plane z = 0.
    const TVector2 mouse = GetMousePosition(); // without input devices the mouse stays put
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Position is %.2f,%.2f", mouse.x * 2.0f - 1.0f, 1.0f - mouse.y * 2.0f);
    EXPECT_EQ(console.TypeOne("WorldDomMapPos"), expected);

    // Lifted five units, the ray climbs away from the table: the cursor is
    // above the horizon.
    projection.SetTranslate(TVector3(0.0f, 0.0f, -5.0f));
    mTable->GetCamera()->SetProjection(projection);
    EXPECT_EQ(console.TypeOne("WorldDomMapPos"), "Cursor is not over world map.");
    SetGameMousePosition(TVector2(0.5f, 0.5f));
}

} // namespace
