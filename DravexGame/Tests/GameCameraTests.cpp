// The game camera: key moves, zoom and turns with the slow-movement bit,
// the height limit, the longest frame, flights, the views it stores, the
// console's view commands and the camera block of a level.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/CameraView.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/KeywordReader.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace enttest;

const TVector3 kUp(0.0f, 0.0f, 1.0f);
// A pointer in the middle of the screen and a mouse that does not move, so that neither edge
// scrolling nor mouse turns mix with the keys.
const TVector2 kCentre(0.5f, 0.5f);
const TVector2 kStill(0.0f, 0.0f);

// A camera 20 m up looking north and down at 45 degrees, in wide bounds.
struct TCameraFixture {
    // Each test builds its own camera from the default settings, so two fixtures begin in the same
    // state and can be compared.
    TGameCamera mCamera{TGameCamera::DefaultSettings()};
    TCameraFixture() {
        // The z values, 7 and 25, are the height limits that the zoom test runs into.
        mCamera.SetBounds(TVector3(-100.0f, -100.0f, 7.0f), TVector3(100.0f, 100.0f, 25.0f));
        mCamera.SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), kUp);
    }
    // Advances real time and game time by the same amount with input accepted; tests that need the
    // two clocks to differ, or input off, call Advance themselves.
    void Frame(uint32_t flags, float seconds = 0.1f) {
        mCamera.Advance(seconds, seconds, kCentre, kStill, flags, true);
    }
};

TEST(GameCameraTest, SlowMovementMakesKeyMovesZoomAndTurnsTenTimesSlower) {
    struct TCase {
        uint32_t Flags;
        const char* What;
    };
    const TCase cases[] = {{TGameCamera::MoveRight, "move right"},
                           {TGameCamera::MoveForwards, "move forwards"},
                           {TGameCamera::ZoomIn, "zoom in"},
                           {TGameCamera::LookLeft, "look left"}};
    for (const TCase& c : cases) {
        // Both cameras begin at the same place and get the same keys apart from the slow bit, so
        // the differences from the start can be compared directly: the slow one must be a tenth of
        // the normal one on each axis.
        TCameraFixture normal, slow;
        const TVector3 start = normal.mCamera.GetFrom();
        const float heading = normal.mCamera.GetGoalHeading();
        normal.Frame(c.Flags);
        slow.Frame(c.Flags | TGameCamera::SlowMovement);
        // A turn swings the eye on a circle: only its angle scales.
        for (int axis = 0; axis < 3 && c.Flags != TGameCamera::LookLeft; ++axis)
            EXPECT_NEAR(slow.mCamera.GetFrom()[axis] - start[axis],
                        0.1f * (normal.mCamera.GetFrom()[axis] - start[axis]), 1e-4f)
                << c.What << " axis " << axis;
        // For the three moves the heading is unchanged and both sides are 0; for the turn this is
        // the check that counts.
        EXPECT_NEAR(slow.mCamera.GetGoalHeading() - heading, 0.1f * (normal.mCamera.GetGoalHeading() - heading), 1e-4f)
            << c.What;
    }
    // The moves go where they say: right is +x, forwards +y, in is down.
    TCameraFixture right, forwards, in;
    right.Frame(TGameCamera::MoveRight);
    forwards.Frame(TGameCamera::MoveForwards);
    in.Frame(TGameCamera::ZoomIn);
    EXPECT_GT(right.mCamera.GetFrom().x, 0.0f);
    EXPECT_GT(forwards.mCamera.GetFrom().y, -20.0f);
    EXPECT_LT(in.mCamera.GetFrom().z, 20.0f);
}

TEST(GameCameraTest, ZoomingInStopsExactlyAtMinHeight) {
    TCameraFixture f;
    // Starts one unit above the lower limit of 7, so the zoom reaches it within a few frames.
    f.mCamera.SetView(TVector3(0.0f, -8.0f, 8.0f), TVector3(0.0f, 0.0f, 0.0f), kUp);
    for (int frame = 0; frame < 60; ++frame) {
        f.Frame(TGameCamera::ZoomIn);
        // Checked in each frame, not just at the end, because an eye that dips below the limit and
        // comes back would otherwise go unnoticed.
        ASSERT_GE(f.mCamera.GetFrom().z, 7.0f) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(f.mCamera.GetFrom().z, 7.0f);
    // Out again it stops at MaxHeight.
    for (int frame = 0; frame < 200; ++frame) f.Frame(TGameCamera::ZoomOut);
    EXPECT_FLOAT_EQ(f.mCamera.GetFrom().z, 25.0f);
}

// Frame time is capped, so a stall does not throw the camera across the map: 2 s move it no
// further than 0.25 s do. Both cameras start alike, which allows an exact comparison.
TEST(GameCameraTest, AFrameOfTwoSecondsMovesAsAFrameOfAQuarterSecond) {
    TCameraFixture longFrame, quarter;
    longFrame.Frame(TGameCamera::MoveRight | TGameCamera::ZoomIn, 2.0f);
    quarter.Frame(TGameCamera::MoveRight | TGameCamera::ZoomIn, 0.25f);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(longFrame.mCamera.GetFrom()[axis], quarter.mCamera.GetFrom()[axis]) << axis;
}

TEST(GameCameraTest, WithoutInputOnlyFlightsAndFollowsMove) {
    TCameraFixture f;
    // The last argument says whether input is accepted. With false the key bits are ignored, so x
    // stays 0 and the height 20.
    f.mCamera.Advance(0.1f, 0.1f, kCentre, kStill, TGameCamera::MoveRight | TGameCamera::ZoomIn, false);
    EXPECT_FLOAT_EQ(f.mCamera.GetFrom().x, 0.0f);
    EXPECT_FLOAT_EQ(f.mCamera.GetFrom().z, 20.0f);

    // A flight lands on its destination and frees the camera; while the
    // game clock stands still it waits.
    f.mCamera.FocusOnPoint(TVector3(30.0f, 40.0f, 0.0f));
    ASSERT_EQ(f.mCamera.GetMode(), TGameCamera::ModeFly);
    TVector3 from, to;
    // The destination is read while the flight is still under way, to have something to compare
    // the landing with.
    f.mCamera.GetFlyDestination(from, to);
    // Real time passes here but game time does not; flights run on the game clock.
    f.mCamera.Advance(0.1f, 0.0f, kCentre, kStill, 0, false);
    EXPECT_FLOAT_EQ(f.mCamera.GetFrom().x, 0.0f) << "paused";
    // The limit of 30 frames turns a flight that does not end into a failed check of the mode
    // instead of an endless loop. The move key is held with input off, so the camera still has to
    // land exactly on the destination.
    for (int frame = 0; frame < 30 && f.mCamera.GetMode() == TGameCamera::ModeFly; ++frame)
        f.mCamera.Advance(0.1f, 0.5f, kCentre, kStill, TGameCamera::MoveRight, false);
    EXPECT_EQ(f.mCamera.GetMode(), TGameCamera::ModeFree);
    EXPECT_FLOAT_EQ(f.mCamera.GetFrom().x, from.x);
    EXPECT_FLOAT_EQ(f.mCamera.GetFrom().y, from.y);
    EXPECT_NEAR(f.mCamera.GetTo().x, 30.0f, 0.5f) << "looking at the point";
}

TEST(GameCameraTest, EdgeScrollingFollowsThePointerOffTheScreen) {
    TCameraFixture f;
    f.mCamera.Advance(0.1f, 0.1f, TVector2(1.05f, 0.5f), kStill, 0, true);
    EXPECT_FALSE(f.mCamera.IsScrolling()) << "no controller accepts input";
    // The controller is local to this test and the global pointer refers to it, so the pointer is
    // set back to null before it goes out of scope.
    TGameGuiController controller;
    SetGameGuiController(&controller);
    // Not exclusive: only a pointer beyond the screen's edge scrolls.
    f.mCamera.Advance(0.1f, 0.1f, TVector2(0.95f, 0.5f), kStill, 0, true);
    // Pointer positions are fractions of the screen: 0.95 is near the right edge but still inside,
    // 1.05 is past it.
    EXPECT_FALSE(f.mCamera.IsScrolling());
    f.mCamera.Advance(0.1f, 0.1f, TVector2(1.05f, 0.5f), kStill, 0, true);
    EXPECT_TRUE(f.mCamera.IsScrolling());
    EXPECT_GT(f.mCamera.GetFrom().x, 0.0f) << "to the right";
    SetGameGuiController(nullptr);
}

class GameCameraViewTest : public TEntityFixture {
protected:
    // The entity type has to be described before Make can create one.
    void SetUp() override {
        TEntityFixture::SetUp();
        AddDescription(kThing, "Entity");
    }
    static constexpr uint32_t kThing = 61;
    TCameraFixture mFixture;
    // A short name for the fixture's camera. It must stay declared after mFixture, since members
    // are initialised in that order.
    TGameCamera& mCamera = mFixture.mCamera;
};

TEST_F(GameCameraViewTest, UserViewsHoldTheViewOrTheFollowedEntityAndRecallOnlyViews) {
    TEntity* minion = Make(kThing, TVector3(4.0f, 5.0f, 0.0f));
    // Stored while the camera is still free, so slot 1 holds a plain view, in contrast to slot 3
    // below.
    mCamera.StoreUserView(1);
    // Naming the entity does not start the follow; the next frame with the Follow bit does, which
    // is why Advance comes before the mode is checked.
    mCamera.FollowEntity(minion);
    mCamera.Advance(0.1f, 0.1f, kCentre, kStill, TGameCamera::Follow, true);
    ASSERT_EQ(mCamera.GetMode(), TGameCamera::ModeFollow);
    // In follow mode the slot takes the entity instead of the eye's position, and a reference with
    // it.
    mCamera.StoreUserView(3);
    EXPECT_EQ(mCamera.GetUserView(3)->mKind, TCameraView::Entity);
    EXPECT_EQ(mCamera.GetUserView(3)->mEntity, minion);
    EXPECT_EQ(minion->GetRefCount(), 3) << "the entity, the follow and the view";

    mCamera.RecallUserView(3);
    EXPECT_EQ(mCamera.GetMode(), TGameCamera::ModeFollow) << "an entity view is not recalled";
    mCamera.RecallUserView(1);
    EXPECT_EQ(mCamera.GetMode(), TGameCamera::ModeFly) << "a view ends the follow and flies";
    EXPECT_EQ(mCamera.GetFollowedEntity(), nullptr);
    // The flight goes to the view stored in slot 1, whose eye was at y = -20.
    TVector3 from, to;
    mCamera.GetFlyDestination(from, to);
    EXPECT_FLOAT_EQ(from.y, -20.0f);
    mCamera.ClearUserViews();
    // Recalling the view gave up the follow's reference and clearing the slots gives up the other,
    // so 3 falls to 1.
    EXPECT_EQ(minion->GetRefCount(), 1);
    // The slots run from 0 to 9; an index beyond them gives null.
    EXPECT_EQ(mCamera.GetUserView(10), nullptr);
}

// A follow asked while the camera cannot begin it (a turn under way, or
// held back) leaves the camera holding the entity; the request to stop
// following lets it go in every mode, as it does a followed one.
TEST_F(GameCameraViewTest, TheStopRequestLetsGoOfAnEntityTheCameraNeverBeganToFollow) {
    struct TCase {
        uint32_t Held; // the bits of the frames, kept through the stop
        TGameCamera::TMode Mode;
        const char* What;
    };
    // In the first three cases the held bits keep the follow from starting, so the mode is not
    // ModeFollow although the camera holds the entity. The last case follows normally and serves
    // as the comparison.
    const TCase cases[] = {{TGameCamera::MouseLook, TGameCamera::ModeMouseLook, "mouse look"},
                           {TGameCamera::DragRotate, TGameCamera::ModeDragRotate, "drag turn"},
                           {TGameCamera::NoFollowStart, TGameCamera::ModeFree, "held back"},
                           {0, TGameCamera::ModeFollow, "followed"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TCameraFixture f;
        TEntity* minion = Make(kThing, TVector3(4.0f, 5.0f, 0.0f));
        // One frame with the held bits puts the camera into its mode before the entity is named.
        f.Frame(c.Held);
        f.mCamera.FollowEntity(minion);
        f.Frame(c.Held | TGameCamera::Follow);
        ASSERT_EQ(f.mCamera.GetMode(), c.Mode);
        // One reference is the entity's own and one the camera's, which it takes whether or not
        // the follow has begun.
        EXPECT_EQ(minion->GetRefCount(), 2);
        f.Frame(c.Held | TGameCamera::Release);
        // A followed entity is let go once the camera has climbed back.
        for (int frame = 0; frame < 200 && f.mCamera.GetFollowedEntity(); ++frame) f.Frame(c.Held);
        EXPECT_EQ(f.mCamera.GetFollowedEntity(), nullptr);
        EXPECT_EQ(minion->GetRefCount(), 1);
    }
}

TEST_F(GameCameraViewTest, TheCameraBlockWritesAndReadsEveryViewAndSkipsAnIndexOutsideTen) {
    TEntity* minion = Make(kThing, TVector3(4.0f, 5.0f, 0.0f));
    mCamera.SetView(TVector3(1.5f, -2.25f, 12.0f), TVector3(1.5f, 3.0f, 0.0f), kUp);
    // The same view goes into a named entry and into slot 0, so Harbour's numbers can serve for
    // both in the expected text.
    mCamera.StoreNamedView("Harbour");
    mCamera.StoreUserView(0);
    mCamera.FollowEntity(minion);
    mCamera.Advance(0.1f, 0.1f, kCentre, kStill, TGameCamera::Follow, true);
    mCamera.StoreUserView(3);
    // Ends the follow; slot 3 keeps its own hold on the entity.
    mCamera.Stop();

    TTextSink sink;
    mCamera.WriteViews(sink.Filter());
    const std::string text = sink.Text();
    // Found with a small h although it was stored with a capital one: the IDs of names do not
    // depend on case.
    const TCameraView& harbour = *mCamera.FindNamedView(TResource::StrToID("harbour"));
    char expected[512];
    // Each %f prints six decimals, so 1.5 is written as 1.500000. User views come first in slot
    // order, then the named ones.
    std::snprintf(expected, sizeof expected,
                  "UserView=0\nViewName=User\nViewFrom=%f,%f,%f\nViewTo=%f,%f,%f\nViewUp=%f,%f,%f\n"
                  "UserView=3\nEntityID=%u\nATNView\nViewName=Harbour\nViewFrom=%f,%f,%f\n",
                  double(harbour.mFrom.x), double(harbour.mFrom.y), double(harbour.mFrom.z), double(harbour.mTo.x),
                  double(harbour.mTo.y), double(harbour.mTo.z), double(harbour.mUp.x), double(harbour.mUp.y),
                  double(harbour.mUp.z), minion->GetEntityID(), double(harbour.mFrom.x), double(harbour.mFrom.y),
                  double(harbour.mFrom.z));
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins with the expected part. Harbour's remaining lines are covered by reading the
    // text back.
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;

    // Read back into a camera of its own: equal views, the entity resolved
    // by its ID; a tenth slot does not exist and its keys are dropped.
    TCameraFixture other;
    TTextSource source(text + "UserView=10\nViewFrom=9,9,9\nStartEntityList\n");
    // The keyword reader keeps its current line between calls and sources. That is how
    // StartEntityList remains for the next reader, and why the line must be dropped before a new
    // source is read.
    ResetKeywordLine();
    other.mCamera.ReadViews(source.Filter());
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "StartEntityList"), 0) << "the next section is left to its reader";
    const TCameraView* read = other.mCamera.FindNamedView(TResource::StrToID("Harbour"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mKind, TCameraView::View);
    EXPECT_STREQ(read->mName.GetData(), "Harbour");
    // Equal to the six decimals of the text form.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(read->mFrom[axis], harbour.mFrom[axis], 1e-6f);
        EXPECT_NEAR(read->mTo[axis], harbour.mTo[axis], 1e-6f);
        EXPECT_NEAR(read->mUp[axis], harbour.mUp[axis], 1e-6f);
    }
    // A view read from text knows just the entity's ID. In a level the entities come after the
    // camera block, so the pointer is filled in by a separate step.
    EXPECT_EQ(other.mCamera.GetUserView(3)->mEntity, nullptr) << "until resolved";
    other.mCamera.ResolveUserViews();
    EXPECT_EQ(other.mCamera.GetUserView(3)->mEntity, minion);
    TTextSink again;
    other.mCamera.WriteViews(again.Filter());
    EXPECT_EQ(again.Text(), text) << "written again, the same text";

    // An ID that names no entity empties the view.
    TCameraFixture third;
    TTextSource gone("UserView=4\nEntityID=999\n");
    ResetKeywordLine();
    third.mCamera.ReadViews(gone.Filter());
    third.mCamera.ResolveUserViews();
    EXPECT_EQ(third.mCamera.GetUserView(4)->mKind, TCameraView::Empty);

    // A number no float holds leaves that point of the view as it was.
    TCameraFixture fourth;
    // The largest float is about 3.4e38, so 1e40 cannot be held. The rejection is limited to
    // ViewUp; ViewFrom from the same view is kept.
    TTextSource huge("UserView=1\nViewFrom=1,2,3\nViewUp=0,0,1e40\n");
    ResetKeywordLine();
    fourth.mCamera.ReadViews(huge.Filter());
    const TCameraView& view = *fourth.mCamera.GetUserView(1);
    EXPECT_FLOAT_EQ(view.mFrom.z, 3.0f);
    for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(std::isfinite(view.mUp[axis])) << axis;
    // Leaves no line from this source behind for a later test.
    ResetKeywordLine();
}

TEST(GameCameraCommandTest, TheConsoleStoresSetsListsAndDeletesNamedViews) {
    consoletest::TConsoleTyping console;
    TGameCamera& camera = GetGameCamera();
    // The console works on the global camera, so its named views are cleared here and again at the
    // end.
    camera.ClearNamedViews();
    EXPECT_EQ(console.Type("ListCameras"), (std::vector<std::string>{"***Cameras Start***", "***Cameras End***"}));
    // The reply is the same whether or not the name is known; that nothing happened shows in the
    // mode, which stays free. DeleteCamera answers in the same way.
    EXPECT_EQ(console.TypeOne("SetCamera Nowhere"), "Camera Set");
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFree);
    EXPECT_EQ(console.TypeOne("DeleteCamera Nowhere"), "Camera Deleted");

    camera.SetView(TVector3(3.0f, -7.0f, 15.0f), TVector3(3.0f, 0.0f, 0.0f), kUp);
    EXPECT_EQ(console.TypeOne("StoreCamera Quay"), "Camera Stored");
    EXPECT_EQ(console.TypeOne("StoreCamera Harbour"), "Camera Stored");
    std::vector<std::string> listed = console.Type("ListCameras");
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed.front(), "***Cameras Start***");
    EXPECT_EQ(listed.back(), "***Cameras End***");
    // The list is sorted by ID, not by alphabet, so the expected first name is worked out from the
    // IDs.
    const bool harbourFirst = TResource::StrToID("Harbour") < TResource::StrToID("Quay");
    EXPECT_EQ(listed[1], harbourFirst ? " Harbour" : " Quay") << "in the order of the names' IDs";

    // Moves the camera away from the stored view, so that the destination checked below can have
    // come only from Quay.
    camera.SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), kUp);
    EXPECT_EQ(console.TypeOne("SetCamera quay"), "Camera Set");
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFly);
    TVector3 from, to;
    camera.GetFlyDestination(from, to);
    EXPECT_FLOAT_EQ(from.x, 3.0f);
    EXPECT_FLOAT_EQ(from.y, -7.0f);
    EXPECT_EQ(console.TypeOne("DeleteCamera QUAY"), "Camera Deleted");
    EXPECT_EQ(camera.FindNamedView(TResource::StrToID("Quay")), nullptr);
    camera.Stop();
    camera.ClearNamedViews();
}

// A level in a scratch tree whose bin/ is the working directory (the
// layouts are then <root>/DynamicResources/Layouts).
class LevelCameraTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        fs::create_directories(mDir / "bin");
        fs::create_directories(mDir / "Resource");
        fs::create_directories(Layouts() / "Saves");
        // Layout paths are found relative to the working directory, so it has to be the scratch
        // bin before a level is loaded or saved.
        ASSERT_EQ(chdir((mDir / "bin").c_str()), 0);
        // The hook keeps a pointer to this fixture, so TearDown has to remove it with the handle
        // saved in mHook.
        mHook = Win32AddDebugOutputHook([this](const char* text) { mDebug += text; });
        // Number 20000 is the one the test's grid lines use, and 7 below is the description of its
        // entity. Both must exist before the layout is loaded.
        TEntSceneryDescription* tile = worldtest::AddSceneryDescription(20000);
        tile->mIsWalkable = true;
        tile->SetConstructedFrom(tile);
        worldtest::AddDescription(7, "Entity");
        // Drops a grid that an earlier test may have left, so the level starts with a new one.
        ReleaseWorldGrid();
    }
    void TearDown() override {
        // The grid is reset before the descriptions are cleared, as its tiles are built from them.
        GetWorldGrid().Reset();
        ReleaseWorldGrid();
        worldtest::ClearDescriptions();
        Win32RemoveDebugOutputHook(mHook);
        // The working directory lies inside mDir, which is destroyed after TearDown, so the old
        // one is restored first.
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
        TEntityFixture::TearDown();
    }
    fs::path Layouts() const { return fs::path(mDir.Path()) / "DynamicResources" / "Layouts"; }
    // The camera block of a saved file.
    std::string CameraBlock(const char* file) {
        std::string text = worldtest::ReadWholeFile(Layouts() / file);
        // The block runs from its heading up to, but not including, the entity list. If either
        // marker is missing the result is empty.
        size_t from = text.find("StartCameraInfo\n"), to = text.find("StartEntityList\n");
        return from == std::string::npos || to == std::string::npos ? "" : text.substr(from, to - from);
    }

    TScratchDir mDir;
    std::string mOldCwd;
    std::string mDebug;
    int mHook = 0;
};

TEST_F(LevelCameraTest, TheLevelsViewsComeBackAfterALoadAndSaveAgainUnchanged) {
    // The stream is a temporary that closes at the end of this statement, so the whole level is on
    // disk before it is loaded. Slot 3 names entity 40, which comes later in the text, and slot 12
    // is out of range on purpose.
    std::ofstream(Layouts() / "Views.lay", std::ios::binary)
        << "GridDimensions=2,2\n20000A,20000A\n20000A,20000A\n\n"
           "StartCameraInfo\n"
           "UserView=3\nEntityID=40\n"
           "UserView=12\nViewName=Lost\nViewFrom=1,1,1\n"
           "ATNView\nViewName=Harbour\nViewFrom=1.5,-2.25,12\nViewTo=1.5,3,0\nViewUp=0,0,1\n"
           "StartEntityList\nEntityDescriptionID=7\nEntityID=40\nPosition=2.000000,0.000000,0.000000\n"
           "Orientation=1.000000,0.000000,0.000000,0.000000\n---\n\nEndEntityList\n";
    ASSERT_EQ(worldtest::LoadLayout("Views"), 0) << mDebug;
    TGameCamera& camera = GetGameCamera();
    ASSERT_NE(FindEntity(40), nullptr);
    EXPECT_EQ(camera.GetUserView(3)->mEntity, FindEntity(40)) << "resolved after the load";
    EXPECT_NE(mDebug.find("\"UserView\" index 12 is not 0 to 9"), std::string::npos) << mDebug;
    EXPECT_NE(mDebug.find("Views.lay"), std::string::npos) << "the error names the file";
    const TCameraView* harbour = camera.FindNamedView(TResource::StrToID("Harbour"));
    ASSERT_NE(harbour, nullptr);
    EXPECT_FLOAT_EQ(harbour->mFrom.y, -2.25f);
    // The keys after a refused index are dropped with it, so the name Lost does not turn into a
    // view either.
    EXPECT_EQ(camera.FindNamedView(TResource::StrToID("Lost")), nullptr);

    // A script's stored-view call finds the level's view.
    EXPECT_TRUE(camera.RecallNamedView(TResource::StrToID("Harbour")));
    // Ends the flight that the recall began.
    camera.Stop();

    ASSERT_EQ(worldtest::SaveLayout("Saves/Views_1"), 0);
    const std::string block = CameraBlock("Saves/Views_1.lay");
    // The saved text differs from the one written by hand: slot 12 is gone and the numbers have
    // six decimals, so -2.25 has become -2.250000.
    EXPECT_EQ(block, "StartCameraInfo\nUserView=3\nEntityID=40\nATNView\nViewName=Harbour\n"
                     "ViewFrom=1.500000,-2.250000,12.000000\nViewTo=1.500000,3.000000,0.000000\n"
                     "ViewUp=0.000000,0.000000,1.000000\n");
    // Loading the saved level and saving it once more must give the same block, which shows that
    // nothing is lost or rounded further in a round trip. The entity is looked up again instead of
    // reusing a pointer from before the load.
    ASSERT_EQ(worldtest::LoadLayout("Saves/Views_1"), 0);
    EXPECT_EQ(camera.GetUserView(3)->mEntity, FindEntity(40));
    ASSERT_EQ(worldtest::SaveLayout("Saves/Views_2"), 0);
    EXPECT_EQ(CameraBlock("Saves/Views_2.lay"), block);
}

} // namespace
