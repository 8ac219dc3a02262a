// Painting rooms: the room plan's squares and what they replace, the shape
// check, ordering the room or throwing the plan away, the construction
// dialog's "Forward" and the room types pane.
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/RoomDialogs.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/GUI/RoomStates.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/DepotPoints.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

using namespace roomtest;

// The pattern and scenery texts spell this number out as 61100, so the two must change together.
constexpr uint32_t kLabFloor = 61100;
constexpr uint32_t kLab = 61101;
constexpr uint32_t kStore = 61102;
constexpr uint32_t kSite = 1400;

// The fixture covers a 10 x 10 grid with one indoor corridor and offers a lab to paint into it.
// Tests paint through the controller, which owns the plan, then confirm or cancel and look at the
// squares, the ordered sites, the queued events and the stack of UI states. Sites outlive the plan
// that ordered them, so a test destroys the ones it leaves behind.
class RoomPlanTest : public TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(10, 10);
        TPatternSet* corridor = ReadSet("IsIndoorTileSet\n", "Corridor.pat");
        // The floor belongs to an indoor set, as the lab does, so the lab may replace it; the
        // outdoor room of the painting test may not.
        mFloor->SetPatternSet(corridor);
        MakeRoom(0, 9, 0, 9);
        AddScenery(kLabFloor, true);
        // The set lays kLabFloor on the squares painted, which is how the tests tell a planned
        // square from the corridor's floor.
        TPatternSet* lab = ReadSet("IsIndoorTileSet\nTilePattern=1,1 for 61100\n*\n", "Lab.pat");
        mLab = AddRoomDescription(kLab, "Corridor");
        // This reference is taken on behalf of the description that holds the set from the next
        // line on.
        lab->AcquireRef();
        mLab->mPatternSet = lab;
        // Priced per square: a plan of six squares costs 1500.
        mLab->mUnitCost = 250;
        worldtest::AddDescription(kSite, "BuildOrder", "Site");
        GetGameSession()->SetLocalPlayer(&mLocal);
        SetGameGuiController(&mController);
        // The event queue is global; Count() must see nothing from before the test.
        GetATNManager()->ClearEvents();
        mPlan().SetRoomDescription(mLab);
    }
    void TearDown() override {
        // The plan lets go of its squares and its description before the base class takes the
        // world down.
        mPlan().Forget();
        mPlan().SetRoomDescription(nullptr);
        SetGameGuiController(nullptr);
        // A test that switches on DF_LevelDesign has to switch it off itself, as it is not put
        // back here.
        DF_BuildInstant = false;
        GetDepotPoints().clear();
        GetATNManager()->ClearEvents();
        TRoomFixture::TearDown();
    }
    // A function in spite of its name. The plan is part of mController and lives as long as it
    // does.
    TRoomPlan& mPlan() { return mController.GetRoomPlan(); }
    // Both ranges are inclusive, and the squares go one by one through the controller's own entry
    // point, so each passes the same suitability checks as a single painted square. With remove
    // set the squares are taken back instead.
    void PaintRect(int x0, int x1, int y0, int y1, bool remove = false) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) mController.PaintRoomPlanTile(x, y, remove);
    }
    // Counts without taking events off the queue, so earlier ones keep counting until
    // ClearEvents().
    static int Count(const TEventID& event) {
        int count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
    // Gives the entrance check a depot to reach; without one Validate() answers
    // ValidateNoEntrance.
    static void ReachableDepot() { GetDepotPoints().push_back({nullptr, Tile(0, 0)->mCentre, true}); }

    // The player paints squares 2..3 x 2..3 from the default state and
    // confirms: the one site ordered, its menu open; null without one.
    TEntBuildOrder* PaintAndConfirmASite() {
        // With a depot and a plan two squares wide the shape passes, so confirming leads to a
        // site.
        ReachableDepot();
        mController.PushUIState(&GetDefaultUIState(), -1);
        mController.PushUIStateAbove(&GetBuildRoomState(), &GetDefaultUIState());
        PaintRect(2, 3, 2, 3);
        TGuiUserMessage accept(&mController, UserAccept, nullptr);
        mController.EventHandler(&accept);
        // More than one site gives null as well, which stops the caller at its ASSERT_NE.
        return TEntBuildOrder::GetSites().size() == 1 ? TEntBuildOrder::GetSites()[0] : nullptr;
    }
    // A full player of the test's: it has a message log.
    TPlayer mLocal{61001, true};
    // The order of these members matters: the buffer takes the keyboard's address, and both are
    // declared before the controller so that they are destroyed after it.
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TGameGuiController mController;
    TEntRoomDescription* mLab = nullptr;
};

TEST_F(RoomPlanTest, PaintingTakesOnlySuitableSquaresAndUnpaintingRestoresThem) {
    Paint(5, 5, 5, 5, mWall); // a wall square is not walkable
    // Four squares are painted, but (5, 5) is the wall, so three are held.
    PaintRect(4, 5, 4, 5);
    EXPECT_EQ(mPlan().GetSquares().size(), 3u);
    EXPECT_FALSE(mPlan().HoldsSquare(Tile(5, 5)));
    EXPECT_EQ(Tile(4, 4)->mDescription->GetDescriptionID(), kLabFloor);
    EXPECT_TRUE(Tile(4, 4)->mFlags & TileFlagPlannedSite);
    EXPECT_EQ(Tile(4, 4)->mRoom, nullptr) << "taken out of the corridor";
    // The plan keeps the description it replaced, and unpainting puts that one back.
    EXPECT_EQ(mPlan().GetSquares()[0].mSaved, mFloor);

    mController.PaintRoomPlanTile(4, 4, false); // painted twice, held once
    EXPECT_EQ(mPlan().GetSquares().size(), 3u);
    mController.PaintRoomPlanTile(4, 4, true);
    EXPECT_EQ(Tile(4, 4)->mDescription, mFloor);
    EXPECT_FALSE(Tile(4, 4)->mFlags & TileFlagPlannedSite);
    EXPECT_EQ(mPlan().GetSquares().size(), 2u);

    // Level design takes the wall too; an outdoor room never goes indoors.
    DF_LevelDesign = true;
    // The square refused above is accepted now, so it is the level design flag that lifts the
    // check.
    mController.PaintRoomPlanTile(5, 5, false);
    DF_LevelDesign = false;
    EXPECT_TRUE(mPlan().HoldsSquare(Tile(5, 5)));
    // Emptied before the type changes, so that the count below is about the outdoor room's square
    // alone.
    mPlan().Forget();
    TPatternSet* beach = ReadSet("IsOutdoorTileSet\nTilePattern=1,1 for 61100\n*\n", "Beach.pat");
    TEntRoomDescription* outdoor = AddRoomDescription(kStore, "Corridor");
    beach->AcquireRef();
    outdoor->mPatternSet = beach;
    mPlan().SetRoomDescription(outdoor);
    mController.PaintRoomPlanTile(1, 1, false);
    EXPECT_TRUE(mPlan().GetSquares().empty());
    EXPECT_EQ(Tile(1, 1)->mDescription, mFloor);
}

// Zero means an accepted shape. The width is judged before the entrance: the first strip has no
// depot either, yet the answer is 1. Level design waives both, as that strip then gives 0.
TEST_F(RoomPlanTest, ValidateNamesTheShape) {
    EXPECT_EQ(mPlan().Validate(), TRoomPlan::ValidateNothing) << "no square";
    PaintRect(2, 4, 2, 2);
    EXPECT_EQ(mPlan().Validate(), 1) << "one square wide";
    DF_LevelDesign = true;
    EXPECT_EQ(mPlan().Validate(), 0);
    DF_LevelDesign = false;
    // A second row makes the plan 3 x 2, wide enough, so the missing depot is now what is
    // reported.
    PaintRect(2, 4, 3, 3);
    EXPECT_EQ(mPlan().Validate(), TRoomPlan::ValidateNoEntrance) << "no depot to reach";
    ReachableDepot();
    EXPECT_EQ(mPlan().Validate(), 0);
    mPlan().SetRoomDescription(nullptr);
    EXPECT_EQ(mPlan().Validate(), TRoomPlan::ValidateNothing) << "no description";
    mPlan().SetRoomDescription(mLab);
}

TEST_F(RoomPlanTest, CancellingRestoresEverySquareAndPostsNothing) {
    PaintRect(2, 4, 2, 3);
    mController.FinishRoomPlan(TGameGuiController::FinishCancel);
    for (int y = 2; y <= 3; ++y)
        for (int x = 2; x <= 4; ++x) {
            EXPECT_EQ(Tile(x, y)->mDescription, mFloor);
            EXPECT_FALSE(Tile(x, y)->mFlags & TileFlagPlannedSite);
        }
    EXPECT_TRUE(mPlan().GetSquares().empty());
    EXPECT_TRUE(TEntBuildOrder::GetSites().empty());
    // Cancelling a plan that was never ordered is silent; not even a cancelled event is queued.
    EXPECT_TRUE(GetATNManager()->GetPendingEvents().empty());
}

TEST_F(RoomPlanTest, ConfirmingOrdersTheRoomOrBuildsItAtOnce) {
    ReachableDepot();
    PaintRect(2, 4, 2, 3);
    mController.FinishRoomPlan(TGameGuiController::FinishConfirm);
    ASSERT_EQ(TEntBuildOrder::GetSites().size(), 1u);
    TEntBuildOrder* site = TEntBuildOrder::GetSites()[0];
    EXPECT_EQ(site->GetFloorPlan().size(), 6u);
    EXPECT_EQ(site->GetRoomDescription(), mLab);
    EXPECT_EQ(site->GetPlayer(), &mLocal);
    // Any square of the floor plan leads back to its site, not just the first one painted.
    EXPECT_EQ(FindBuildOrderForTile(Tile(3, 3)), site);
    EXPECT_EQ(Count(EVENT_ROOM_BUILDING_ORDERED), 1);
    EXPECT_EQ(Count(EVENT_ROOM_BUILDING_VALID_NOW), 1);
    // Confirming hands the squares over to the site and leaves the plan empty for the next room.
    EXPECT_TRUE(mPlan().GetSquares().empty());
    // Has to go before the second half, which expects the list of sites to be empty.
    site->Destroy();

    // Instant building: the room stands in the same frame, the site is gone.
    GetATNManager()->ClearEvents();
    DF_BuildInstant = true;
    // Kept clear of the squares the first site used.
    PaintRect(6, 7, 6, 7);
    mController.FinishRoomPlan(TGameGuiController::FinishConfirm);
    EXPECT_TRUE(TEntBuildOrder::GetSites().empty());
    ASSERT_NE(Tile(6, 6)->mRoom, nullptr);
    // Opposite corners share one room, so the whole plan was built as a single room.
    EXPECT_EQ(Tile(6, 6)->mRoom, Tile(7, 7)->mRoom);
    EXPECT_EQ(Tile(6, 6)->mRoom->GetRoomDescription(), mLab);
    // A site that goes because its room is finished must not be announced as cancelled.
    EXPECT_EQ(Count(EVENT_ROOM_BUILDING_CANCELLED), 0);
}

// "Forward" with nothing pending: a missing entrance warns and builds, a too
// narrow room warns and is thrown away; with a message pending no warning.
TEST_F(RoomPlanTest, ForwardWarnsOfTheShapeAndBuildsOnlyAcceptedOnes) {
    // Lets the test look for a finished room right after Confirm(), without workers.
    DF_BuildInstant = true;
    RoomConstructionDialog dialog;
    dialog.Initialize(&mController, &mController, TControl::TText("RoomConstructionDialog"), true);
    dialog.SetRoomPlan(&mPlan());
    // The default state lies underneath so that the painting state has something to fall back to
    // when it is left.
    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.PushUIState(&GetBuildRoomState(), -1);

    PaintRect(2, 4, 2, 3); // no depot: no entrance
    dialog.Confirm();
    // A missing entrance warns but does not block: the warning and the order are both queued.
    EXPECT_EQ(Count(EVENT_ROOM_BUILD_NO_ENTRANCE), 1);
    EXPECT_EQ(Count(EVENT_UI_ORDER_BUILDROOM), 1);
    EXPECT_NE(Tile(3, 3)->mRoom, nullptr) << "built";
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState()) << "the painting state was left";

    mController.PushUIState(&GetBuildRoomState(), -1);
    dialog.SetRoomPlan(&mPlan());
    // Three squares by one fails the width check, and unlike a missing entrance this keeps the
    // player in the painting state.
    PaintRect(6, 8, 6, 6);
    dialog.Confirm();
    EXPECT_EQ(Count(EVENT_ROOM_BUILD_TOO_NARROW), 1);
    EXPECT_EQ(mController.GetUIState(-1), &GetBuildRoomState()) << "still painting";
    // Ordered all the same, a refused shape is thrown away.
    mController.FinishRoomPlan(TGameGuiController::FinishConfirm);
    EXPECT_TRUE(TEntBuildOrder::GetSites().empty());
    for (int x = 6; x <= 8; ++x) EXPECT_EQ(Tile(x, 6)->mDescription, mFloor) << "removed again";

    // With a message already waiting in the local player's log, the same narrow shape must not
    // raise the count of warnings from 1 to 2.
    mLocal.GetMessageLog()->AppendPendingEvent(TGameEvent(EVENT_ROOM_BUILD_SPLIT));
    PaintRect(6, 8, 6, 6);
    dialog.Confirm();
    EXPECT_EQ(Count(EVENT_ROOM_BUILD_TOO_NARROW), 1) << "warnings never queue behind pending messages";
    // A null target empties the whole stack, so the painting state is left here as well.
    mController.PopToUIState(nullptr);
    EXPECT_TRUE(mPlan().GetSquares().empty()) << "leaving the painting abandons the plan";
    // The dialog is a local and goes before the controller does, so it must be taken out of the
    // controller's children first.
    mController.RemoveControl(&dialog);
}

// Through the mouse, from (2, 2) to (5, 4): the left drag paints the twelve
// squares, the middle drag is the camera's and the right drag takes them
// back.
TEST_F(RoomPlanTest, ALeftDragPaintsTheRectangleAndARightDragTakesItBack) {
    using namespace mouseframetest;
    // The mouse works on the 3D view, so the screen is opened first. The inner block ends the
    // mouse's life before Close3D().
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    {
        TGameMouse mouse(mController);
        ASSERT_TRUE(mouse.IsStarted());
        mController.PushUIStateAbove(&GetBuildRoomState(), &GetDefaultUIState());
        // The camera looks at the middle of the rectangle. With two world units a square, middle
        // column 3.5 gives 7 and middle row 3 gives 6.
        mouse.LookDownAt(7.0f, 6.0f);
        // The pair says which buttons are held, left first and right second.
        mouse.Drag(2, 2, 5, 4, {true, false});
        EXPECT_EQ(mPlan().GetSquares().size(), 12u) << "columns 2 to 5, rows 2 to 4";
        EXPECT_TRUE(mPlan().HoldsSquare(Tile(5, 4)));
        EXPECT_TRUE(mPlan().HoldsSquare(Tile(2, 2)));
        // Index 2 is the middle button, which stays with the camera while painting.
        EXPECT_EQ(GetBuildRoomState().GetDragAction(2).mAction, &GetCameraDragAction());
        mouse.Drag(2, 2, 5, 4, {false, true});
        EXPECT_TRUE(mPlan().GetSquares().empty());
        EXPECT_EQ(Tile(3, 3)->mDescription, mFloor);
    }
    TScreen::Close3D();
}

// Through the mouse: the pointer rests on (2, 2), the button goes down
// there, the pointer moves to (4, 3) with the button held and the button
// comes up. The left button paints the six squares, the right one takes
// them back.
TEST_F(RoomPlanTest, AMouseDragPaintsTheRectangleAndARightDragTakesItBack) {
    using namespace mouseframetest;
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    {
        TGameMouse mouse(mController);
        ASSERT_TRUE(mouse.IsStarted());
        mController.PushUIStateAbove(&GetBuildRoomState(), &GetDefaultUIState());
        // Middle column 3 and middle row 2.5 give 6 and 5, at two world units a square.
        mouse.LookDownAt(6.0f, 5.0f);
        mouse.Drag(2, 2, 4, 3, {true, false});
        EXPECT_EQ(mPlan().GetSquares().size(), 6u) << "columns 2 to 4, rows 2 and 3";
        for (int column = 2; column <= 4; ++column)
            for (int row = 2; row <= 3; ++row)
                EXPECT_TRUE(mPlan().HoldsSquare(Tile(column, row))) << column << ", " << row;
        mouse.Drag(2, 2, 4, 3, {false, true});
        EXPECT_TRUE(mPlan().GetSquares().empty());
    }
    TScreen::Close3D();
}

TEST_F(RoomPlanTest, ConfirmingTheRoomOpensItsSitesContextMenu) {
    ReachableDepot();
    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.PushUIStateAbove(&GetBuildRoomState(), &GetDefaultUIState());
    // Queued by entering the painting state, before any square is painted.
    EXPECT_EQ(Count(EVENT_BUILDROOM_DIALOG), 1);
    PaintRect(2, 3, 2, 3);
    TGuiUserMessage accept(&mController, UserAccept, nullptr);
    mController.EventHandler(&accept);
    ASSERT_EQ(TEntBuildOrder::GetSites().size(), 1u);
    EXPECT_EQ(Count(EVENT_UI_ORDER_BUILDROOM), 1);
    ASSERT_NE(mController.GetUIState(-1), nullptr);
    EXPECT_EQ(mController.GetUIState(-1)->GetStateID(), StrToID("BlueprintContextMenu"));
    // The menu is closed before the site it shows is destroyed.
    mController.PopToUIState(nullptr);
    TEntBuildOrder::GetSites()[0]->Destroy();
}

// The blueprint menu's cancel button hands an unstarted site back to the
// plan and opens the painting state for it; a started one only closes it.
TEST_F(RoomPlanTest, CancellingConstructionReopensAnUnstartedBlueprintInThePlan) {
    TEntBuildOrder* site = PaintAndConfirmASite();
    ASSERT_NE(site, nullptr);
    // Hands the message straight to the top state, past the controller, so that the handler's
    // return value can be checked. It is false in both cases below.
    auto cancel = [&] {
        TGuiUserMessage message(nullptr, 10, nullptr);
        return mController.GetUIState(-1)->HandleMessage(&message);
    };
    ASSERT_EQ(mController.GetUIState(-1)->GetStateID(), StrToID("BlueprintContextMenu"));
    EXPECT_FALSE(cancel());
    EXPECT_EQ(mController.GetUIState(-1), &GetBuildRoomState());
    // The default state is at 0 and the painting state at 1: it took the menu's place instead of
    // lying on top of it.
    EXPECT_EQ(mController.GetTopUIStateIndex(), 1) << "the menu went";
    EXPECT_EQ(mPlan().GetBuildOrder(), site);
    EXPECT_EQ(mPlan().GetSquares().size(), 4u) << "the site's floor plan";
    // Leaving without confirming detaches the site from the plan but does not destroy it.
    mController.PopToUIState(&GetDefaultUIState());
    EXPECT_EQ(mPlan().GetBuildOrder(), nullptr);
    ASSERT_EQ(TEntBuildOrder::GetSites().size(), 1u) << "leaving keeps the site";

    // From phase 1 on the site counts as started, and the same message no longer opens the plan.
    site->SetBuildPhase(1);
    // The menu state must know its site before it is pushed; here no confirmation has set it.
    GetRoomContextMenuState().SetBlueprint(site);
    mController.PushUIStateAbove(&GetRoomContextMenuState(), &GetDefaultUIState());
    EXPECT_FALSE(cancel());
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState()) << "a started site only closes the menu";
    EXPECT_EQ(mPlan().GetBuildOrder(), nullptr);
    mController.PopToUIState(nullptr);
    site->Destroy();
}

// A site with dynamite planted is still revised from its menu, as the menu
// offers until the blast: confirming lets its workers go on, and leaving
// with Escape hands the site back as it was, its dynamite still planted.
TEST_F(RoomPlanTest, ASiteWithDynamitePlantedIsRevisedAndKeptWhetherConfirmedOrEscaped) {
    mLab->mUnitCost = 2000; // four squares: two crates of dynamite
    auto* dynamite = static_cast<TEntItemDescription*>(worldtest::AddDescriptionText(
        "ObjType=Item\nObjName=Dynamite\nItemType=Dynamite\n---\n---\n---\n---\n", "Dynamite.txt"));
    TEntBuildOrder* site = PaintAndConfirmASite();
    ASSERT_NE(site, nullptr);
    TGuiUserMessage accept(&mController, UserAccept, nullptr);
    // Kept apart from the pointer, so a lookup by ID can show that the site still exists before
    // the pointer is used.
    const uint32_t siteID = site->GetEntityID();
    ASSERT_EQ(site->GetDynamiteNeeded(), 2);
    TEntity* crate = CreateEntity(dynamite->GetDescriptionID(), Tile(1, 1)->mCentre,
                                  TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID());
    ASSERT_NE(crate, nullptr);
    // One of the two crates is delivered, which plants it but leaves the site in phase 0 and so
    // open to revision.
    site->ReceiveEntity(crate);
    ASSERT_TRUE(site->HasGraphicalStatus()) << "planted";
    ASSERT_EQ(site->GetBuildPhase(), 0);
    const TEntBuildOrder::TFloorPlan before = site->GetFloorPlan();

    // Starts a revision from the site's menu, which must be on top. A failed ASSERT leaves the
    // lambda and not the test, so the checks after a call still run.
    auto revise = [&] {
        ASSERT_EQ(mController.GetUIState(-1)->GetStateID(), StrToID("BlueprintContextMenu"));
        TGuiUserMessage edit(nullptr, UserEditRoom, nullptr);
        mController.GetUIState(-1)->HandleMessage(&edit);
        ASSERT_EQ(mController.GetUIState(-1), &GetBuildRoomState());
        ASSERT_EQ(mPlan().GetBuildOrder(), site);
        ASSERT_EQ(mPlan().GetSquares().size(), 4u);
    };
    auto expectAsBefore = [&](const char* how) {
        ASSERT_EQ(FindEntity(siteID), site) << how << ": the site stays";
        EXPECT_TRUE(site->IsActive()) << how;
        EXPECT_EQ(site->GetFloorPlan().size(), before.size()) << how;
        // Two crates were needed and one is planted; a revision that forgot it would ask for two
        // again.
        EXPECT_EQ(site->GetDynamiteNeeded(), 1) << how << ": the planted crate counts";
        EXPECT_TRUE(site->HasGraphicalStatus()) << how;
        ASSERT_NE(site->GetBuildRoomOrder(), nullptr) << how;
        EXPECT_FALSE(site->GetBuildRoomOrder()->IsFrozen()) << how << ": its workers go on";
        EXPECT_EQ(FindBuildOrderForTile(Tile(2, 2)), site) << how;
    };

    revise();
    ASSERT_NE(site->GetBuildRoomOrder(), nullptr);
    EXPECT_TRUE(site->GetBuildRoomOrder()->IsFrozen()) << "held while revised";
    // Confirming brings the site's menu back to the top, which the second revise() relies on.
    mController.EventHandler(&accept);
    expectAsBefore("confirmed");

    revise();
    TGuiUserMessage back(&mController, UserBack, nullptr);
    mController.EventHandler(&back);
    // Escape returns to the default state and, unlike confirming, does not reopen the menu.
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    expectAsBefore("escaped");
    mController.PopToUIState(nullptr);
    site->Destroy();
}

// Escape after revising a site hands it back as the revision found it: the
// squares painted are taken back, the ones unpainted are the site's again,
// and only a confirmed revision changes the site.
TEST_F(RoomPlanTest, EscapeAfterRevisingASiteHandsItBackAsItWas) {
    TEntBuildOrder* site = PaintAndConfirmASite();
    ASSERT_NE(site, nullptr);
    struct TLook {
        TEntSceneryDescription* mDescription;
        uint32_t mFlags;
    };
    // Takes in the site's four squares and the two in column 4 that the revision adds, row by row:
    // entry 2 is (4, 2).
    auto looks = [&] {
        std::vector<TLook> all;
        for (int y = 2; y <= 3; ++y)
            for (int x = 2; x <= 4; ++x) all.push_back({Tile(x, y)->mDescription, Tile(x, y)->mFlags});
        return all;
    };
    const std::vector<TLook> before = looks();
    // Connects the controller to the test's keyboard, so that Escape comes in as a key press and
    // not as a ready-made message.
    mController.Initialize(nullptr, nullptr, &mBuffer);
    auto reviseAndPaint = [&] {
        TGuiUserMessage edit(nullptr, UserEditRoom, nullptr);
        mController.GetUIState(-1)->HandleMessage(&edit);
        ASSERT_EQ(mController.GetUIState(-1), &GetBuildRoomState());
        PaintRect(4, 4, 2, 3);       // two squares more
        PaintRect(2, 2, 2, 2, true); // one of the site's taken away
        // Four squares, plus two, minus one.
        ASSERT_EQ(mPlan().GetSquares().size(), 5u);
    };
    reviseAndPaint();
    mKeyboard.KeyDown(KEY_ESCAPE);
    mController.ProcessGuiKeyboard();
    // The release is processed too, so the key does not stay down for the rest of the test.
    mKeyboard.KeyUp(KEY_ESCAPE);
    mController.ProcessGuiKeyboard();
    EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
    EXPECT_EQ(site->GetFloorPlan().size(), 4u);
    EXPECT_TRUE(mPlan().GetSquares().empty());
    const std::vector<TLook> after = looks();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].mDescription, before[i].mDescription) << "square " << i;
        // Compares just the two construction flags; other bits of the tiles may differ.
        EXPECT_EQ(after[i].mFlags & (TileFlagPlannedSite | TileFlagUnderConstruction),
                  before[i].mFlags & (TileFlagPlannedSite | TileFlagUnderConstruction))
            << "square " << i;
    }
    EXPECT_EQ(FindBuildOrderForTile(Tile(2, 2)), site);
    EXPECT_EQ(FindBuildOrderForTile(Tile(4, 2)), nullptr);

    // Confirmed, the same revision is the site's.
    GetRoomContextMenuState().SetBlueprint(site);
    // Escape went back to the default state, but the edit message needs the site's menu on top, so
    // it is opened by hand.
    mController.PushUIStateAbove(&GetRoomContextMenuState(), &GetDefaultUIState());
    reviseAndPaint();
    TGuiUserMessage accept(&mController, UserAccept, nullptr);
    mController.EventHandler(&accept);
    EXPECT_EQ(site->GetFloorPlan().size(), 5u);
    EXPECT_EQ(FindBuildOrderForTile(Tile(4, 2)), site);
    mController.PopToUIState(nullptr);
    // Disconnects the keyboard buffer again before the test ends.
    mController.Initialize(nullptr, nullptr, nullptr);
    site->Destroy();
}

// The dialog compares the frame stamp of the plan with the one it last showed and skips a refresh
// when the plan's is not newer. Two changes within one frame therefore look like one to it.
TEST_F(RoomPlanTest, TheDialogShowsThePlanOnlyWhenItChanged) {
    RoomConstructionDialog dialog;
    dialog.SetRoomPlan(&mPlan());
    PaintRect(2, 4, 2, 3);
    // A frame later: the stamp is newer than anything the dialog saw.
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    // Runs one empty frame to move the frame count on, so that the Stamp() below is newer.
    TScreen::StartFrame(true, true, 0);
    TScreen::EndFrame(true, true);
    TScreen::Close3D();
    mPlan().Stamp();
    dialog.Refresh();
    EXPECT_EQ(dialog.GetCostPerUnitText(), "$250");
    EXPECT_EQ(dialog.GetTotalCost(), 6 * 250);
    EXPECT_TRUE(dialog.IsCancelEnabled());
    // Five squares would cost 1250, but the plan's stamp is still that of the frame already shown,
    // so the total stays at 1500.
    mController.PaintRoomPlanTile(2, 2, true);
    dialog.Refresh();
    EXPECT_EQ(dialog.GetTotalCost(), 6 * 250) << "the same frame's stamp";
}

TEST_F(RoomPlanTest, TheTypesPaneListsRoomsInOrderAndStartsPainting) {
    TEntRoomDescription* store = AddRoomDescription(kStore, "Corridor");
    // Equal list orders, so the lab's place before the store does not come from this value.
    store->mListOrder = mLab->mListOrder = 3;
    worldtest::AddDescription(61103, "SetPiece", "Statue");
    for (uint32_t id : {kLab, kStore, 61103u}) mLocal.SetEntityAvailable(id, true, true, false);
    TRoomTypesPane pane;
    pane.Initialize(&mController, &mController, TControl::TText("RoomTypesDialog"), true);
    ASSERT_TRUE(pane.Rebuild());
    ASSERT_EQ(pane.GetItems().size(), 3u);
    EXPECT_EQ(pane.GetItems()[0]->GetDescriptionID(), kLab);
    EXPECT_EQ(pane.GetItems()[1]->GetDescriptionID(), kStore);
    EXPECT_EQ(pane.GetItems()[2]->GetDescriptionID(), 61103u) << "set pieces after every room";

    // A restricting resource keeps only the rooms that accept it, unless
    // levels are being designed.
    pane.SetFilter(mLab->GetPatternSet());
    // The filter is the lab's own pattern set. The store does not have it, and the set piece drops
    // out too.
    pane.Rebuild();
    ASSERT_EQ(pane.GetItems().size(), 1u);
    DF_LevelDesign = true;
    pane.Rebuild();
    EXPECT_EQ(pane.GetItems().size(), 3u);
    DF_LevelDesign = false;
    pane.SetFilter(nullptr);
    // Rebuilt without the filter, as the clicks below use positions in the full list: 0 is the lab
    // and 1 the store.
    pane.Rebuild();

    // Choosing a type from "Default" opens the painting in place of the types.
    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.PushUIStateAbove(&GetRoomTypesState(), &GetDefaultUIState());
    pane.SetRoomPlan(&mPlan());
    // Cleared so that the lab found afterwards can only come from the click.
    mPlan().SetRoomDescription(nullptr);
    pane.ItemClicked(0, nullptr);
    EXPECT_EQ(mPlan().GetRoomDescription(), mLab);
    // Choosing a type also removes its mark as new for the local player.
    EXPECT_FALSE(mLocal.IsNew(kLab));
    EXPECT_EQ(mController.GetUIState(-1), &GetBuildRoomState());
    EXPECT_EQ(mController.GetUIState(0), &GetDefaultUIState());
    // Changing the type while painting keeps the squares and comes back
    // without a new push.
    PaintRect(2, 3, 2, 3);
    // This lays the types over the painting state, which stays on the stack; that is why the plan
    // is not abandoned as it is when the state is popped.
    TGuiUserMessage change(&mController, UserChangeRoomType, nullptr);
    mController.EventHandler(&change);
    EXPECT_EQ(mController.GetUIState(-1), &GetRoomTypesState());
    EXPECT_EQ(mPlan().GetSquares().size(), 4u) << "covered, not abandoned";
    pane.ItemClicked(1, nullptr);
    // Top index 1 shows that the choice uncovered the painting state already there instead of
    // adding another.
    EXPECT_EQ(mController.GetTopUIStateIndex(), 1);
    EXPECT_EQ(mController.GetUIState(-1), &GetBuildRoomState());
    EXPECT_EQ(mPlan().GetRoomDescription(), store);
    EXPECT_EQ(mPlan().GetSquares().size(), 4u);
    mController.PopToUIState(nullptr);
    // The pane is a local, so it gives up the plan and leaves the controller before it goes out of
    // scope.
    pane.SetRoomPlan(nullptr);
    mController.RemoveControl(&pane);
}

} // namespace
