// Clicks on the tag markers that float over sites, rooms and characters:
// the left button pauses or resumes a site or selects what is tagged, the
// right button opens a site's own small menu, and building objects through
// a marker takes the site or room it tags.
#include "DravexGame/GUI/ClickAction.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Tests/SiteTestSupport.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "TarnBase/General/ConsoleVar.h"
#include "Platform/Win32/windows.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/Screen.h"

namespace {

using namespace roomtest;
using sitetest::kSite;

class TagMarkerClickTest : public sitetest::TSiteFixture {
protected:
    void SetUp() override {
        TSiteFixture::SetUp();
        worldtest::AddDescription(TEntTagManager::kDescriptionID, "TagManager", "Tags");
        selectiontest::UseSelectionManager();
        SetGameGuiController(&mController);
    }
    void TearDown() override {
        df_AllowTagPausing = true;
        SetGameGuiController(nullptr);
        // The pick holds what it names: it lets go before the entities go.
        mController.mCursorPick = TCursorPickResult();
        DestroyAllEntities();
        selectiontest::EndSelectionManager();
        TSiteFixture::TearDown();
    }
    // The cursor on the marker of the entity: the ray hits the tag manager,
    // and the pick names what the marker tags.
    void PointAtMarkerOf(TEntity* tagged) {
        ASSERT_NE(TEntTagManager::GetCurrent(), nullptr);
        mController.mEntityUnderCursor = TEntTagManager::GetCurrent();
        mController.mCursorPick = TCursorPickResult();
        mController.mCursorPick.mTaggedEntity = tagged;
    }
    TClickActionChoice Click(int button) { return GetDefaultUIState().GetClickAction(button); }
    const TWorldGuiController::TUserMessage* LastMessage() const {
        return mController.mImmediateUserMessages.empty() ? nullptr : &mController.mImmediateUserMessages.back();
    }
    TWorldGuiController mController{true};
};

TEST_F(TagMarkerClickTest, ALeftClickOnASitesMarkerPausesOrResumesItWhileTagPausingIsAllowed) {
    TEntBuildOrder* site = Site(2, 3, 2, 3);
    ASSERT_TRUE(site->IsPaused()) << "a new site waits for its start";
    PointAtMarkerOf(site);
    TClickActionChoice left = Click(0);
    ASSERT_EQ(left.mAction, &GetActivatePickAction());
    EXPECT_TRUE(left.mEnabled);
    left.mAction->Execute(&mController);
    EXPECT_FALSE(site->IsPaused()) << "resumed";
    PointAtMarkerOf(site); // resuming gave the site its turning marker
    Click(0).mAction->Execute(&mController);
    EXPECT_TRUE(site->IsPaused()) << "paused again";

    df_AllowTagPausing = false;
    Click(0).mAction->Execute(&mController);
    EXPECT_TRUE(site->IsPaused()) << "pausing through the marker is switched off";

    // A marker that tags nothing any more does nothing.
    mController.mCursorPick = TCursorPickResult();
    Click(0).mAction->Execute(&mController);
    EXPECT_EQ(GetFirstSelectedEntity(), nullptr);
}

TEST_F(TagMarkerClickTest, ALeftClickOnACharactersMarkerSelectsTheCharacter) {
    TTestWalker* walker = new TTestWalker(Tile(5, 5)->mCentre, NewEntityID());
    walker->AddToGame(Player());
    TTagIcon* tag = new TTagIcon(walker, 7);
    TEntBuildOrder* other = Site(8, 8, 8, 8);
    GetSelectionManager()->Select(other, false);
    PointAtMarkerOf(walker);
    TClickActionChoice left = Click(0);
    ASSERT_EQ(left.mAction, &GetActivatePickAction());
    left.mAction->Execute(&mController);
    EXPECT_EQ(GetFirstSelectedEntity(), walker);
    tag->Stop();
    tag->Release();
}

// A right click on the marker of a site with its build order opens the
// site's small menu with that marker; a site without the order offers the
// room menu instead. Building objects through the marker names the site
// and the pattern set of the block on its first planned square, or the
// room a marker tags.
TEST_F(TagMarkerClickTest, ARightClickOnASitesMarkerOpensItsMenuAndBuildingObjectsTakesWhatItTags) {
    TPatternSet* blocks = ReadSet("TilePattern=1,1 for 500\n*\n", "Blocks");
    mWall->SetPatternSet(blocks);
    Tile(2, 2)->mDescription = mWall;
    TEntBuildOrder* site = Site(2, 3, 2, 3);
    ASSERT_NE(site->GetBuildRoomOrder(), nullptr);
    PointAtMarkerOf(site);
    TClickActionChoice right = Click(1);
    ASSERT_EQ(right.mAction, &GetTagContextMenuAction());
    EXPECT_TRUE(right.mEnabled);
    right.mAction->Execute(&mController);
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->ID, uint32_t(UserTagContextMenu));
    EXPECT_EQ(LastMessage()->Data, site->GetTag()) << "the marker under the cursor";

    GetBuildObjectAction().Execute(&mController);
    ASSERT_EQ(LastMessage()->ID, uint32_t(UserRoomContextMenu));
    auto* request = static_cast<const TRoomContextRequest*>(LastMessage()->Data);
    EXPECT_EQ(request->mBuildOrder, site);
    EXPECT_EQ(request->mRoom, nullptr);
    EXPECT_EQ(request->mPatternSet, blocks);

    TEntRoom* room = MakeRoom(6, 8, 6, 8);
    ASSERT_NE(room, nullptr);
    PointAtMarkerOf(room);
    GetBuildObjectAction().Execute(&mController);
    request = static_cast<const TRoomContextRequest*>(LastMessage()->Data);
    EXPECT_EQ(request->mBuildOrder, nullptr);
    EXPECT_EQ(request->mRoom, room);
    EXPECT_EQ(request->mPatternSet, room->GetPatternSet());

    // A site without its order (one not yet in the game) offers the room
    // menu.
    auto* unordered = CreateEntity(kSite, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID());
    PointAtMarkerOf(unordered);
    EXPECT_EQ(Click(1).mAction, &GetBuildObjectAction());
    mController.mCursorPick = TCursorPickResult();
    EXPECT_EQ(Click(1).mAction, &GetNullClickAction()) << "a marker that tags nothing";
}

// A site that finished destroys itself in its frame while the pick rests on
// its marker; the click on the marker in the next frame, through the mouse
// pass, reads the pick anew and finds nothing to pause or select.
TEST_F(TagMarkerClickTest, AFinishedSitesMarkerClickedInTheNextFrameActsOnNothing) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "Indicator_Tag_A.COL") return false;
        text = "Bounds=-0.5,-0.5,0,0.5,0.5,1\n";
        return true;
    });
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    {
        mouseframetest::TGameMouse mouse(mController);
        ASSERT_TRUE(mouse.IsStarted());
        TEntBuildOrder* site = Site(5, 6, 5, 6);
        site->SetPaused(false);
        ASSERT_NE(site->GetTag(), nullptr);
        const TVector3 at = site->GetPosition();
        mouse.LookDownAt(at.x, at.y);
        mouse.Frame(TVector2(0.5f, 0.5f));
        ASSERT_EQ(mController.GetEntityUnderCursor(), TEntTagManager::GetCurrent());
        ASSERT_EQ(mController.GetCursorPickResult().mTaggedEntity, site);

        // Its last frame: the built room is done and the site goes (the pick
        // still holds it).
        site->SetBuildPhase(6);
        for (int frame = 0; frame < 3 && !site->IsDestroyed(); ++frame) {
            Win32AdvancePerformanceCounter(LONGLONG(2.5e9));
            GetGameTimer().Update();
            site->Process();
        }
        ASSERT_TRUE(site->IsDestroyed());
        mouse.Click(TVector2(0.5f, 0.5f), 0);
        EXPECT_EQ(GetFirstSelectedEntity(), nullptr);
        EXPECT_EQ(mController.GetCursorPickResult().mTaggedEntity, nullptr);
        mController.mCursorPick = TCursorPickResult();
    }
    TScreen::Close3D();
    TElementClump::SetModelSource(nullptr);
}

} // namespace
