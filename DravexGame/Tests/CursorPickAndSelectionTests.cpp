// What lies under the cursor, whether a pattern fits where the player puts
// it, the selection and its floor marks.
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/MouseFrameTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/LinkIconOverlay.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"

#include <algorithm>

namespace {

using namespace roomtest;

// Counts the queued events whose id matches the one built from the name. It reads the manager's
// pending list without consuming it, so events of earlier steps still count unless a test calls
// ClearEvents first.
size_t CountEvents(const char* name) {
    const TEventID event(name);
    size_t count = 0;
    for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
    return count;
}

// Fixture for tests that ask the controller whether a pattern fits. The controller is a member and
// also the global GUI controller for the length of a test, so code that looks it up globally
// reaches the same object the test calls.
class PlacementTest : public TRoomFixture {
protected:
    void SetUp() override { SetGameGuiController(&mController); }
    // The global pointer is cleared while the controller is still alive, because the member goes
    // away with the fixture. DF_LevelDesign is a global as well: left on, it would let large
    // patterns pass unseen in whatever test runs next.
    void TearDown() override {
        SetGameGuiController(nullptr);
        DF_LevelDesign = false;
        TRoomFixture::TearDown();
    }
    // A pattern of every cell labelled, width x height, placing the floor.
    TPatternSet* Block(int width, int height, const char* tag) {
        // Builds the text form of a pattern: a symmetry line, the size line, then one line per
        // row. Block(2, 1, ...) gives the size "2,1" and the single row "*,*".
        std::string text =
            "FullRotationSymmetry\nTilePattern=" + std::to_string(width) + "," + std::to_string(height) + " for 500\n";
        for (int row = 0; row < height; ++row) {
            // The comma goes before each cell but the first, so a row has no trailing separator:
            // width 3 gives "*,*,*".
            for (int column = 0; column < width; ++column) text += column ? ",*" : "*";
            text += "\n";
        }
        return ReadSet(text, tag);
    }
    TWorldGuiController mController{true};
};

// Pins the size limit of the level design shortcut from both sides: 7 x 6 = 42 squares pass
// without a look at the floor, 5 x 8 = 40 do not. Being off the grid fails even in this mode.
TEST_F(PlacementTest, LevelDesignPassesLargeTestOnlyPatternsBlind) {
    MakeGrid(12, 12);
    // All 12 x 12 = 144 squares are marked as planned, so a pattern that really is checked against
    // the floor has something to fail on. Without this, the 42-square and the 40-square pattern
    // would both simply fit.
    for (int i = 0; i < 144; ++i) GetWorldGrid().GetTileByIndex(i)->mFlags |= TileFlagPlannedSite;
    DF_LevelDesign = true;
    EXPECT_TRUE(mController.TestPlacement(0, 0, Block(7, 6, "Big.pat"), true)) << "42 squares pass unseen";
    EXPECT_FALSE(mController.TestPlacement(0, 0, Block(5, 8, "Forty.pat"), true)) << "40 squares are looked at";
    EXPECT_FALSE(mController.TestPlacement(-1, 0, Block(1, 1, "One.pat"), true)) << "a square below the grid";
}

// Covers two separate rules with one two-square pattern: squares that are partly planned are
// refused even when planned ones are allowed, and fully planned squares are refused when the last
// argument does not allow them.
TEST_F(PlacementTest, APlannedAndUnplannedMixFailsAndPlannedNeedsTheFlag) {
    MakeGrid(8, 8);
    TPatternSet* set = Block(2, 1, "Pair.pat");
    // Only the right-hand square of the pair is planned at first, which makes the mix. The left
    // one follows further down, so that the second check sees two planned squares.
    GetWorldGrid().GetTile(1, 0)->mFlags |= TileFlagPlannedSite;
    // Remembered so that the end of the test can show that both checks left the record of the last
    // placed object alone.
    TEntity* lastPlaced = LastPlacedObject();
    EXPECT_FALSE(mController.TestPlacement(0, 0, set, true, true)) << "a mix";
    GetWorldGrid().GetTile(0, 0)->mFlags |= TileFlagPlannedSite;
    EXPECT_FALSE(mController.TestPlacement(0, 0, set, true, false));
    EXPECT_EQ(LastPlacedObject(), lastPlaced) << "tests are not placements";
}

// A bench whose one required hotspot lies a square ahead: a wall there
// blocks every critical hotspot, and that placement's event says so.
TEST_F(PlacementTest, ABlockedRequiredHotspotPostsItsEvent) {
    MakeGrid(8, 8);
    // The hotspot's offset of 2 in y is one grid square, as squares are two world units wide. A
    // bench at (3, 3) therefore needs (3, 4) to be free.
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Bench\nHotspot\nHotspotName=Front\n"
                                  "HotspotPosition=0,2,0\n---\nHealth=10\n---\n---\nNumInteractionSlots=1\n"
                                  "InteractionReason=UsingObject\nHotspotName=Front\n",
                                  "61030_Bench.desc");
    TPatternSet* set = ReadSet("FullRotationSymmetry\nTilePattern=1,1 for 61030\n*\n", "Bench.pat");
    GetATNManager()->ClearEvents();
    EXPECT_EQ(mController.TestPlacementHotspots(3, 3, set), 3) << "the square ahead is free";
    // The bench's own square stays open and just the one under its hotspot turns solid, so the
    // drop from 3 to 0 comes from the hotspot alone.
    GetWorldGrid().GetTile(3, 4)->mFlags |= TileFlagSolid;
    EXPECT_EQ(mController.TestPlacementHotspots(3, 3, set), 0);
    // Posts the event for the outcome of the hotspot test just above. The order matters: the test
    // call notes the reason and this call turns it into a queued event.
    mController.PostPlacementEvent(nullptr);
    EXPECT_EQ(CountEvents("EVENT_OP_ALL_CRITICAL_HOTSPOTS_BLOCKED"), 1u);
    // The event queue is shared by the whole process, so the event is removed before other tests
    // count theirs.
    GetATNManager()->ClearEvents();
}

// Checks how a marked square picks its picture and quarter turn from which neighbours are marked
// too. It uses no fixture, so it creates and releases the world grid itself.
TEST(TileIndicatorSetTest, TheShapeOfASquareFollowsItsUnmarkedSides) {
    GetWorldGrid().CreateGrid(8, 8);
    TImageSet images;
    // Two looks are enough here: a lone square has four open sides, and each square of a pair has
    // three.
    for (const char* name : {"Indicator_RoomLayout_3sides_A_01", "Indicator_RoomLayout_4sides_A_01"})
        images.AddImage(name, TRectangle(0, 1, 0, 1), 0, 8, 8);
    LoadIndicatorImages(&images);
    TTileIndicatorSet set(0);
    set.AddTile(3, 3);
    // Tiles are addressed by index, x + y * width. On this 8-wide grid (3, 3) is 3 + 3 * 8 = 27.
    EXPECT_EQ(set.GetTileShape(3 + 3 * 8).mImage, images.GetLabelID("Indicator_RoomLayout_4sides_A_01"));
    EXPECT_EQ(set.GetTileShape(3 + 3 * 8).mRotation, 0);
    set.AddTile(4, 3);
    // Added a second time on purpose: the set must ignore the duplicate, or the square would be
    // drawn twice.
    set.AddTile(4, 3);
    EXPECT_EQ(set.GetTiles().size(), 2u) << "a square is listed once";
    const int32_t threeSides = images.GetLabelID("Indicator_RoomLayout_3sides_A_01");
    EXPECT_EQ(set.GetTileShape(3 + 3 * 8).mImage, threeSides);
    // The neighbour at (4, 3) closes one side of each square. Mask 0xCF has bits 4 and 5 clear and
    // 0xFC has bits 0 and 1 clear, which lie half way round the eight bits from each other. The
    // two squares face each other, and so their rotations, 1 and 3, are two quarter turns apart.
    EXPECT_EQ(set.GetTileShape(3 + 3 * 8).mRotation, 1) << "mask 0xCF";
    EXPECT_EQ(set.GetTileShape(4 + 3 * 8).mRotation, 3) << "mask 0xFC";
    // The image set is a local variable, so the indicator code has to let go of its pictures
    // before the set leaves scope.
    LoadIndicatorImages(nullptr);
    ReleaseWorldGrid();
}

// Fixture with a selection manager, a controller and one crate in the game. The crate is not put
// in the scene, which does not matter until Process runs, since that drops entries whose entity is
// shown nowhere.
class SelectionTest : public TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(8, 8);
        SetGameGuiController(&mController);
        selectiontest::UseSelectionManager();
        GetATNManager()->ClearEvents();
        worldtest::AddDescription(61001, "Object", "Crate");
        // World position (4, 4) is grid square (2, 2), because a square is two units wide. The
        // marking test relies on this.
        mCrate = CreateEntity(61001, TVector3(4.0f, 4.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
        mCrate->AddToGame(Player());
    }
    // The selection manager goes first: its entries hold references to entities, so they must be
    // released before the base fixture clears up the room.
    void TearDown() override {
        selectiontest::EndSelectionManager();
        SetGameGuiController(nullptr);
        GetATNManager()->ClearEvents();
        TRoomFixture::TearDown();
    }
    TWorldGuiController mController{true};
    TEntity* mCrate = nullptr;
};

// Follows one entity from hovered to selected. The second argument of Select tells a hover (true)
// from a click (false), and just the click posts an event.
TEST_F(SelectionTest, HoverThenClickMakesOneSelectedEntryAndPostsOnce) {
    TSelectionManager& selection = *GetSelectionManager();
    selection.Select(mCrate, true);
    ASSERT_EQ(selection.GetEntries().size(), 1u);
    EXPECT_EQ(selection.GetEntries()[0].mKind, kHovered);
    EXPECT_EQ(CountEvents("EVENT_ENTITY_SELECTED"), 0u);
    // The click turns the existing hover entry into a selected one instead of adding a second, so
    // the entry count stays at one.
    selection.Select(mCrate, false);
    ASSERT_EQ(selection.GetEntries().size(), 1u);
    EXPECT_EQ(selection.GetEntries()[0].mKind, kSelected);
    EXPECT_EQ(CountEvents("EVENT_ENTITY_SELECTED"), 1u);
    // Hovering something already selected must change nothing. Otherwise moving the mouse over a
    // selected entity would list it twice or demote it to hovered.
    selection.Select(mCrate, true);
    EXPECT_EQ(selection.GetEntries().size(), 1u) << "a selected entity is not hovered";
    EXPECT_EQ(GetFirstSelectedEntity(), mCrate);
    mController.CloseInterface(false);
    EXPECT_EQ(GetFirstSelectedEntity(), nullptr) << "hiding the world deselects";
    EXPECT_EQ(CountEvents("EVENT_ALL_ENTITIES_DESELECTED"), 1u);
}

// An entity marks the square its position halves to, truncated toward zero:
// just left of the grid still marks column 0.
TEST_F(SelectionTest, EntitiesMarkTheSquaresUnderThemOnce) {
    // -1.5 / 2 = -0.75 truncates to column 0, where rounding down would give -1. 3.9 / 2 = 1.95
    // gives row 1, so the index is 0 + 1 * 8 = 8.
    TEntity* edge = CreateEntity(61001, TVector3(-1.5f, 3.9f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
    // 5.9 / 2 = 2.95 truncates to 2 on both axes. That is the crate's square, index 2 + 2 * 8 =
    // 18, so the twin adds nothing.
    TEntity* twin = CreateEntity(61001, TVector3(5.9f, 5.9f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
    TTileIndicatorSet set(0);
    set.AddEntityTiles({mCrate, edge, twin});
    // The squares are expected in the order in which the entities were given, 18 before 8, not
    // sorted by index.
    EXPECT_EQ(set.GetTiles(), (std::vector<int32_t>{2 + 2 * 8, 0 + 1 * 8})) << "the twin shares the crate's square";
}

// The crate has no model in the scene: the next frame drops its entries.
TEST_F(SelectionTest, AnEntityOutOfTheSceneDropsOutSilently) {
    TSelectionManager& selection = *GetSelectionManager();
    selection.Select(mCrate, false);
    // Selecting and highlighting each take a reference to the crate, which is why the count is
    // expected to fall by two once Process drops both.
    selection.HighlightEntity(mCrate);
    // Clears the event of the selection itself, so what is counted at the end can come only from
    // Process.
    GetATNManager()->ClearEvents();
    // Read after both entries exist. Taken any earlier, the difference of two at the end would not
    // hold.
    const int32_t references = mCrate->GetRefCount();
    // The node lives on the stack while the highlight is a global pointer to it. Process resets
    // that pointer, so nothing refers to the node after the test.
    TTrapNetworkNode node(mCrate);
    HighlightLinkNode(&node);
    ASSERT_EQ(GetHighlightedLinkNode(), &node);
    selection.Process();
    EXPECT_EQ(GetHighlightedLinkNode(), nullptr) << "the link highlight lasts one frame";
    EXPECT_TRUE(selection.GetEntries().empty());
    EXPECT_EQ(mCrate->GetRefCount(), references - 2);
    EXPECT_EQ(CountEvents("EVENT_ALL_ENTITIES_DESELECTED"), 0u);
}

// A character using the selected object is selected with it. One whose
// entry the next walk drops at once (its model shown nowhere) is left out:
// it is not selected again on every pass, with an event each time.
TEST_F(SelectionTest, AUserOfTheSelectedObjectThatIsShownNowhereIsNotSelectedEveryPass) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Bench\nHotspot\nHotspotName=Front\n"
                                  "HotspotPosition=0,2,0\n---\nHealth=10\n---\n---\nNumInteractionSlots=1\n"
                                  "InteractionReason=UsingObject\nHotspotName=Front\n",
                                  "61032_Bench.desc");
    worldtest::AddDescription(61033, "Character", "Walker");
    auto* bench = dynamic_cast<TEntObject*>(
        CreateEntity(61032, TVector3(2.0f, 2.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID()));
    ASSERT_NE(bench, nullptr);
    bench->AddToGame(Player());
    // Being in the scene is what keeps the bench's entry alive through Process. The walker is left
    // out of it for now, and that difference is what the first half of the test is about.
    mouseframetest::PutInScene(bench, "bench.gr2");
    ASSERT_GT(bench->GetSlotCount(), 0);
    TEntity* walker = CreateEntity(61033, TVector3(2.0f, 4.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
    walker->AddToGame(Player());
    // The walker becomes the user of slot 0 before the bench is selected, so the first pass
    // already finds a user to consider.
    bench->GetInteractionSlot(0)->StartInteraction(walker, bench);
    mController.SetFrontEndMode(false); // the world shows
    TSelectionManager& selection = *GetSelectionManager();
    selection.Select(bench, false);
    // Several passes are needed to see a repeat: if the walker were selected and dropped each
    // time, three passes would add three events to the bench's one.
    for (int pass = 0; pass < 3; ++pass) selection.Process();
    EXPECT_FALSE(selection.IsSelected(walker));
    EXPECT_EQ(CountEvents("EVENT_ENTITY_SELECTED"), 1u) << "the bench only";

    mouseframetest::PutInScene(walker, "walker.gr2");
    selection.Process();
    // A second pass with the walker shown checks that its selection is stable: the total stays at
    // two events, one for the bench and one for the walker.
    selection.Process();
    EXPECT_TRUE(selection.IsSelected(walker)) << "shown, the user is selected with the bench";
    EXPECT_EQ(CountEvents("EVENT_ENTITY_SELECTED"), 2u);
    // The walker was selected as the bench's user and not by a click, so ending the interaction is
    // enough for the next pass to let it go while the bench stays selected.
    bench->GetInteractionSlot(0)->EndInteraction();
    selection.Process();
    EXPECT_FALSE(selection.IsSelected(walker)) << "done with the bench, it is let go";
    // Both were put in the scene by this test, so it takes them out again. The cast gives the two
    // list elements one common type, without which the loop would not compile.
    for (TEntity* shown : {static_cast<TEntity*>(bench), walker}) GetWorldGrid().RemoveFromScene(shown->GetClump());
}

// Stepping through the player's characters of a type wraps at both ends and
// selects the one chosen; an unowned one is skipped.
TEST_F(SelectionTest, SteppingThroughCharactersOfATypeWrapsAndSelectsTheOneChosen) {
    worldtest::AddDescription(61002, "Character", "Walker");
    std::vector<TEntity*> walkers;
    // Three walkers belong to the player and the fourth to nobody. The fourth stays out of the
    // list, so the test never expects it as a step.
    for (int i = 0; i < 4; ++i) {
        TEntity* walker =
            CreateEntity(61002, TVector3(1.0f + float(i), 1.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
        walker->AddToGame(i == 3 ? nullptr : Player());
        if (i < 3) walkers.push_back(walker);
    }
    // The player's active characters in the entity table's order.
    std::vector<TEntity*> order;
    // The expected order is read from the table instead of being assumed from the order of
    // creation, since the stepping follows the table. The filter repeats the conditions a
    // character must meet: active, in the game and owned by the player.
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->IsKindOf(ET_Character) && entity->IsActive() && entity->IsInGame() &&
            entity->GetPlayer() == Player())
            order.push_back(entity);
    });
    // At least three, not exactly three, so other characters of the player in the table would not
    // break the test. Fewer would make the wrap cases point at the wrong entries.
    ASSERT_GE(order.size(), 3u);
    for (TEntity* walker : walkers) EXPECT_NE(std::find(order.begin(), order.end(), walker), order.end());
    const size_t last = order.size() - 1;
    // Each case gives the entity selected beforehand, the direction and the expected result. With
    // three walkers last is 2: forward from order[2] wraps to order[0], back from order[0] wraps
    // to order[2]. With nothing selected, or with an entity of another type such as the crate, a
    // forward step begins at order[0].
    const struct {
        TEntity* from;
        bool forward;
        TEntity* to;
    } cases[] = {
        {nullptr, true, order[0]},
        {order[0], true, order[1]},
        {order[last], true, order[0]},
        {order[0], false, order[last]},
        {order[last], false, order[last - 1]},
        {mCrate, true, order[0]},
    };
    TSelectionManager& selection = *GetSelectionManager();
    for (const auto& c : cases) {
        // The case number comes from the element's address, so the loop must go on taking its
        // elements by reference.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Each case starts from a known selection. Without this the entity chosen in the previous
        // case would be the starting point, which would spoil the case that starts from nothing.
        selection.DeselectAll();
        if (c.from) selection.Select(c.from, false);
        EXPECT_EQ(SelectNextEntityOfType(ET_Character, c.forward, Player(), false), c.to);
        EXPECT_EQ(GetFirstSelectedEntity(), c.to);
    }
    // Objects are stepped through without touching the selection.
    selection.DeselectAll();
    selection.Select(mCrate, false);
    // For objects the return value is the only result. The crate stays selected, whereas with
    // characters the selection moves along.
    EXPECT_NE(SelectNextEntityOfType(ET_Object, true, Player(), false), nullptr);
    EXPECT_EQ(GetFirstSelectedEntity(), mCrate);
}

// --- The ray pick ---

class CursorPickTest : public testing::Test {
protected:
    // The buffer takes the keyboard's address, so the keyboard has to be declared before it.
    // Members are built in the order of declaration, not in that of this list.
    CursorPickTest() : mBuffer(&mKeyboard) {}
    void SetUp() override {
        // Stands in for model files by giving bounding boxes as text. The case and the marker are
        // boxes one unit on a side standing on the floor; the ground is a slab of 200 x 200 with
        // its top at z = 0, which is why picks on it expect z near 0.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) == "case.gr2" || std::string(name) == "Indicator_Tag_A.COL") {
                text = "Bounds=-0.5,-0.5,0,0.5,0.5,1\n";
                return true;
            }
            // Other names are refused, "agent.gr2" among them, so an agent put in the scene under
            // that name gets no box from here.
            if (std::string(name) != "ground.gr2") return false;
            text = "Bounds=-100,-100,-1,100,100,0\n";
            return true;
        });
        agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\nLoyalty=100\nSmarts=100\n");
        agenttest::MakeCorridorFloor(61020, 8, nullptr);
        worldtest::AddDescriptionText("ObjType=Scenery\nObjName=Ground\nFilename=ground.gr2\n", "61021_Ground.desc");
        mGround = CreateEntity(61021, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
        mGround->AddToGame(nullptr);
        InScene(mGround, "ground.gr2");
        // The screen is opened before the controller is set up, and TearDown goes the other way:
        // the controller closes first, then the screen.
        ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        // Straight down onto (6, 6); the mouse in the middle of the screen.
        GetGameCamera().SetView(TVector3(6.0f, 6.0f, 20.0f), TVector3(6.0f, 6.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
        MoveMouse(0.0f);
    }
    // Entities go before their descriptions and the grid, because they refer to both. The model
    // source is process-wide and is reset last, so the boxes of this fixture do not reach other
    // tests.
    void TearDown() override {
        mController.Close();
        TScreen::Close3D();
        agenttest::DestroyAllEntitiesAndEvents();
        ReleaseEntityDescriptions();
        ReleaseWorldGrid();
        TElementClump::SetModelSource(nullptr);
    }
    static void InScene(TEntity* entity, const char* model) { mouseframetest::PutInScene(entity, model); }
    // Sets an absolute position, dx to the right of the middle of the screen. Calls do not add up:
    // 0.05 followed by 0.06 ends at 0.06, so a test that needs a real move must pass a different
    // value each time.
    void MoveMouse(float dx) {
        TVector2 middle(0.5f, 0.5f);
        TGuiController::ConvertDevicePosToScreen(&middle);
        mController.GetMouseState().SetPosition(TVector2(middle.x + dx, middle.y));
    }
    // Runs an empty frame. Its use is to move the frame count on, since the controller picks at
    // most once a frame and weighs mouse movement against the frames passed.
    static void NextFrame() {
        TScreen::StartFrame(true, true, 0);
        TScreen::EndFrame(true, true);
    }
    // Number of world ray tests logged so far. Comparing it before and after a call shows whether
    // the pick was made anew or reused, which the result alone would not tell.
    static int Picks() { return TGraphicsLog::Get().Count("T3DWorld::IntersectRay"); }
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
    TWorldGuiController mController{true};
    TEntity* mGround = nullptr;
};

TEST_F(CursorPickTest, APickStandsWhileTheMouseMovesLessThanATenthOverTheFrames) {
    const TVector3* point = mController.UpdateCursorPick();
    ASSERT_NE(point, nullptr);
    EXPECT_NEAR(point->x, 6.0f, 1e-3f);
    EXPECT_NEAR(point->z, 0.0f, 1e-3f);
    EXPECT_EQ(mController.GetEntityUnderCursor(), mGround);
    const int picks = Picks();
    // Called again in the same frame with the mouse at rest: the earlier result must be returned
    // without another ray.
    mController.UpdateCursorPick();
    EXPECT_EQ(Picks(), picks) << "once a frame";
    NextFrame();
    NextFrame();
    // The limit is a tenth of a unit shared over the frames since the pick. After two frames that
    // is 0.1 / 2 = 0.05, so a distance of 0.05 still keeps the old pick, and 0.06 is over the
    // limit and casts a new ray.
    MoveMouse(0.05f);
    mController.UpdateCursorPick();
    EXPECT_EQ(Picks(), picks) << "0.05 two frames on: 0.1 / 2";
    MoveMouse(0.06f);
    mController.UpdateCursorPick();
    EXPECT_EQ(Picks(), picks + 1);
}

// The frame fills the cursor record from the pointer: over (3, 4) its
// square, the world point and the ground under it.
TEST_F(CursorPickTest, EachFrameFillsTheCursorRecordFromThePointer) {
    using namespace mouseframetest;
    // A reference to the controller's own record, so the checks after the frame see what that
    // frame wrote.
    const TCursorRecord& record = mController.GetCursorRecord();
    // Moved from (6, 6) to (6, 8) so that column and row differ: 6 / 2 = 3 and 8 / 2 = 4. Swapped
    // axes would then show up.
    GetGameCamera().SetView(TVector3(6.0f, 8.0f, 20.0f), TVector3(6.0f, 8.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    const TVector2 over(0.5f, 0.5f); // straight below the camera: square (3, 4)
    MouseFrame(mController, mMouse, over);
    EXPECT_EQ(record.mGridX, 3);
    EXPECT_EQ(record.mGridY, 4);
    EXPECT_EQ(record.mEntityID, mGround->GetEntityID());
    EXPECT_TRUE(record.mHasWorldPoint);
    EXPECT_NEAR(record.mDevicePos.x, over.x, 1e-4f);
    EXPECT_NEAR(record.mDevicePos.y, over.y, 1e-4f);
}

// A panel's label over the middle of the screen hides the world from the
// record: it keeps the pointer's position and nothing under it; moved off
// the panel the square shows again. A bare panel is never hit itself, so
// the pointer rests on a label that the hit test can find.
TEST_F(CursorPickTest, OverAPanelTheCursorRecordKeepsOnlyThePointersPosition) {
    using namespace mouseframetest;
    const TCursorRecord& record = mController.GetCursorRecord();
    GetGameCamera().SetView(TVector3(6.0f, 8.0f, 20.0f), TVector3(6.0f, 8.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    // Panel and label are locals registered with the fixture's controller, which outlives them.
    // That is why the test ends by removing the panel.
    TDialog panel;
    TStatic label;
    panel.Initialize(&mController, &mController, "Panel", true);
    label.Initialize(&panel, &mController, "Label", true);
    panel.SetSize(TVector2(300.0f, 200.0f));
    label.SetCaption(TString("Busy"));
    label.SetSize(TVector2(100.0f, 100.0f));
    label.SetControlTrans(TVector2(10.0f, 10.0f), true);
    // The label's place on the screen is taken from its clip region after layout. The centre of
    // that region is then converted, because MouseFrame takes device positions.
    const TVector2 low = label.GetWorldClipRegion()->GetBL(), high = label.GetWorldClipRegion()->GetTR();
    TVector2 onLabel((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f);
    TGuiController::ConvertScreenPosToDevice(&onLabel);
    const TVector2 middle(0.5f, 0.5f); // square (3, 4)
    // Guards the test itself: if the label lay over the middle, the frames aimed at the bare world
    // would hit the panel instead.
    ASSERT_GT(std::fabs(onLabel.x - middle.x) + std::fabs(onLabel.y - middle.y), 0.1f);

    // The record is filled from the world first, so the empty values found over the label show
    // that it was cleared and not merely never set.
    MouseFrame(mController, mMouse, middle);
    ASSERT_EQ(record.mGridX, 3);
    MouseFrame(mController, mMouse, onLabel);
    ASSERT_EQ(mController.GetLastGuiControlUnderMouse(), &label);
    EXPECT_NEAR(record.mDevicePos.x, onLabel.x, 1e-4f);
    EXPECT_NEAR(record.mDevicePos.y, onLabel.y, 1e-4f);
    // Over the panel -1 stands for no square and 0 for no entity. The pointer's position is still
    // updated, so a reader must check the other fields before using the record as a place in the
    // world.
    EXPECT_EQ(record.mGridX, -1);
    EXPECT_EQ(record.mGridY, -1);
    EXPECT_EQ(record.mEntityID, 0u);
    EXPECT_FALSE(record.mHasWorldPoint);
    EXPECT_EQ(mController.UpdateCursorPick(), nullptr);

    MouseFrame(mController, mMouse, middle);
    EXPECT_EQ(mController.GetLastGuiControlUnderMouse(), nullptr);
    EXPECT_EQ(record.mGridX, 3);
    EXPECT_EQ(record.mGridY, 4);
    EXPECT_EQ(record.mEntityID, mGround->GetEntityID());
    EXPECT_TRUE(record.mHasWorldPoint);
    // Takes the panel off the controller before the local controls are destroyed at the end of the
    // scope.
    mController.RemoveControl(&panel);
}

// The right button over an item, through mouse frames, offers the item's
// menu when the local player owns it: its own items, and any body bag
// whoever's it is; another player's crate offers nothing.
TEST_F(CursorPickTest, ARightClickOffersTheMenuOfAnOwnItemOrOfAnyBodyBag) {
    using namespace mouseframetest;
    enttest::EnsureFullLocalPlayer();
    TPlayer* local = GetGameSession()->GetLocalPlayer();
    TPlayer* neutral = GetGameSession()->GetNeutralPlayer();
    // Were the two players the same, the neutral crate would count as the player's own and the
    // last case would mean nothing.
    ASSERT_NE(local, neutral);
    worldtest::AddDescriptionText("ObjType=Item\nObjName=BodyBag\n---\n---\n---\nItemType=BodyBag\n---\n",
                                  "61030_BodyBag.desc");
    worldtest::AddDescription(61031, "Item", "Crate");
    SetGameGuiController(&mController);
    GetGameCamera().SetView(TVector3(6.0f, 8.0f, 20.0f), TVector3(6.0f, 8.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f));
    enttest::TGameTimeStepper time;
    // The three cases separate kind from owner: someone else's body bag has a menu, the player's
    // own crate has one, and the same kind of crate under the neutral player has none.
    const struct {
        uint32_t description;
        bool local;
        bool menu;
    } cases[] = {{61030, false, true}, {61031, true, true}, {61031, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "description " << c.description << " local " << c.local);
        TEntity* item = CreateEntity(c.description, TVector3(6.0f, 8.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
        item->AddToGame(c.local ? local : neutral);
        // The item's box reaches up to z = 1, so the ray coming straight down meets it before the
        // ground.
        InScene(item, "case.gr2");
        // Empties the state stack and leaves the default state alone on it, so a menu opened by
        // one case cannot be taken for the result of the next.
        mController.PopToUIState(nullptr);
        mController.PushUIState(&GetDefaultUIState(), -1);
        // Away and back: the pick runs anew over the new item; the time
        // since the last click makes this one no double click.
        time.Step(0.5);
        MouseFrame(mController, mMouse, TVector2(0.9f, 0.9f));
        MouseFrame(mController, mMouse, TVector2(0.5f, 0.5f));
        ASSERT_EQ(mController.GetEntityUnderCursor(), item);
        // The right button goes down in this frame and up in the next. The state is checked only
        // after both, when the click is complete.
        MouseFrame(mController, mMouse, TVector2(0.5f, 0.5f), {false, true});
        MouseFrame(mController, mMouse, TVector2(0.5f, 0.5f));
        if (c.menu) {
            EXPECT_EQ(mController.GetUIState(-1), &GetObjectContextMenuState());
            EXPECT_EQ(GetContextMenuObject(), item);
        } else {
            // No new state on top is how a refused click shows itself.
            EXPECT_EQ(mController.GetUIState(-1), &GetDefaultUIState());
        }
        mController.PopToUIState(nullptr);
        // The item leaves the scene before it is destroyed, so the next case's item at the same
        // spot is the only one under the cursor.
        GetWorldGrid().RemoveFromScene(item->GetClump());
        item->Destroy();
    }
    DestroyContextDialogs(); // the menus were made on this controller
    SetGameGuiController(nullptr);
}

// An effect of the tests that notes how the console started it.
class TZqEffect : public TGameSFXInterface {
    DECLARE_CLASS_ID(TZqEffect)
public:
    // Notes itself on creation, because the console creates the effect and hands the test no
    // pointer. The pointer does not own the effect and shows just the latest one made.
    TZqEffect() : TGameSFXInterface(*GetEffectInterfaceManager()) { Last() = this; }
    static TZqEffect*& Last() {
        static TZqEffect* last = nullptr;
        return last;
    }
    void Start() override { mStarted = true; }
    void SetEntity(TEntity* entity) override { mTarget = entity; }
    void Process() override {}
    bool mStarted = false;
    TEntity* mTarget = nullptr;
    int mSize = 0;

protected:
    // Ties the name "Size" to the member, which is how the text "Size=4" after the colon on the
    // console line ends up in mSize.
    void RegisterParameters() override { RegisterParameter("Size", mSize); }
};

// "ClassCreate <effect>:<parameters>" plays the effect where the mouse
// points, aimed at what it hovers.
TEST_F(CursorPickTest, AnEffectMadeAtTheConsoleStartsUnderTheMouse) {
    // A still view keeps its pick: the mouse moves a hair to pick anew.
    MoveMouse(0.01f);
    NextFrame();
    const TVector3* point = mController.UpdateCursorPick();
    ASSERT_NE(point, nullptr);
    // Copied by value, so the later comparisons do not depend on what the pointer refers to after
    // the console command has run.
    const TVector3 under = *point;
    ASSERT_EQ(mController.GetHoverEntity(), mGround);
    SetGameGuiController(&mController);
    // The effect's constructor asks for the effect interface manager, so this has to come before
    // the console line.
    InitEffectInterface();
    // Cleared first, so that a non-null pointer afterwards proves that the command created an
    // effect.
    TZqEffect::Last() = nullptr;
    ExecuteConsoleLine("ClassCreate TZqEffect:Size=4");
    TZqEffect* effect = TZqEffect::Last();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->mSize, 4);
    EXPECT_TRUE(effect->mStarted);
    EXPECT_NEAR(effect->m_vPosition.x, under.x, 1e-3f) << "the pick point";
    EXPECT_NEAR(effect->m_vPosition.y, under.y, 1e-3f);
    EXPECT_NEAR(effect->m_vPosition.z, 0.0f, 1e-3f) << "on the ground";
    EXPECT_EQ(effect->mTarget, mGround) << "the hover entity";
    SetGameGuiController(nullptr);
    ShutdownEffectInterface();
}

// Separates two answers for the same cursor: the entity the ray hits and the one that counts as
// hovered. The ray comes down at x = 6, so agents at 7.2 and 7.3 stand 1.2 and 1.3 away, and the
// leeway ends between the two.
TEST_F(CursorPickTest, ACharacterWithinTheLeewayOfTheRayIsHovered) {
    struct Case {
        float mX;
        bool mHovered;
    };
    // Grows by 0.5 a round, since MoveMouse takes a position and not a step. The same value twice
    // would leave the mouse still and the old pick in force.
    float nudge = 0.0f;
    for (const Case& c : {Case{7.2f, true}, Case{7.3f, false}}) {
        SCOPED_TRACE(c.mX);
        TEntAgent* agent = agenttest::MakeAgent(TVector3(c.mX, 6.0f, 0.0f));
        InScene(agent, "agent.gr2");
        // A still view keeps its pick: the mouse moves a hair to pick anew.
        nudge += 0.5f;
        MoveMouse(nudge);
        NextFrame();
        EXPECT_EQ(mController.GetEntityUnderCursor(), mGround) << "the ray hits the ground";
        EXPECT_EQ(mController.GetHoverEntity(), c.mHovered ? agent : mGround);
        // Removed before the next round, so the agent at 7.2 cannot be the one hovered when the
        // agent at 7.3 is tested.
        agent->Destroy();
        NextFrame();
    }
}

// An item under the ray is the pick of the character carrying it.
TEST_F(CursorPickTest, ACarriedItemPicksItsCarrier) {
    worldtest::AddDescription(61022, "Item", "Case");
    // The carrier stands at (12, 12), well away from the cursor at (6, 6), so it can be picked
    // only by way of the item it carries.
    TEntAgent* carrier = agenttest::MakeAgent(TVector3(12.0f, 12.0f, 0.0f));
    TEntity* item = CreateEntity(61022, TVector3(6.0f, 6.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
    item->AddToGame(nullptr);
    InScene(item, "case.gr2");
    MoveMouse(0.01f);
    NextFrame();
    EXPECT_EQ(mController.GetEntityUnderCursor(), item) << "on the floor it is itself";
    // The item stays under the ray and nothing else changes, so the different answer comes from
    // the carrier alone.
    static_cast<TEntItem*>(item)->SetCarrier(carrier);
    MoveMouse(0.5f); // far enough to pick anew
    NextFrame();
    EXPECT_EQ(mController.GetEntityUnderCursor(), carrier);
    // Undoes the link before TearDown destroys both entities.
    static_cast<TEntItem*>(item)->SetCarrier(nullptr);
}

// The pick does not hold what a marker tags: a pick resting on a marker
// finds what lies under the cursor anew once the tagged entity is gone.
TEST_F(CursorPickTest, APickRestingOnAMarkerLetsGoOfTheTaggedEntityOnceItIsGone) {
    worldtest::AddDescription(TEntTagManager::kDescriptionID, "TagManager", "Tags");
    TEntAgent* agent = agenttest::MakeAgent(TVector3(6.0f, 6.0f, 0.0f));
    auto* tag = new TTagIcon(agent, 7);
    MoveMouse(0.01f);
    NextFrame();
    // The entity found is the tag manager itself, not the agent. What the marker stands for is
    // kept separately in the tagged entity of the pick result.
    ASSERT_EQ(mController.GetEntityUnderCursor(), TEntTagManager::GetCurrent());
    ASSERT_EQ(mController.GetCursorPickResult().mTaggedEntity, agent);
    // No frame passes and the mouse does not move after this, so by the usual rules the old pick
    // would stand. The getter has to notice that the tagged entity is gone and cast again.
    tag->Release();
    agent->Destroy();
    EXPECT_EQ(mController.GetEntityUnderCursor(), mGround);
    EXPECT_EQ(mController.GetCursorPickResult().mTaggedEntity, nullptr);
}

// The pick holds what a marker tags: an entity destroyed between two frames
// (a finished site destroys itself) stays allocated for whatever reads the
// record next, and the record's getter, which the click actions and the
// avatar's boost command read, drops it and picks anew.
TEST_F(CursorPickTest, AMarkersEntityDestroyedBeforeTheNextReadIsDroppedNotRead) {
    worldtest::AddDescription(TEntTagManager::kDescriptionID, "TagManager", "Tags");
    TEntAgent* agent = agenttest::MakeAgent(TVector3(6.0f, 6.0f, 0.0f));
    auto* tag = new TTagIcon(agent, 7);
    MoveMouse(0.01f);
    NextFrame();
    ASSERT_EQ(mController.GetEntityUnderCursor(), TEntTagManager::GetCurrent());
    ASSERT_EQ(mController.GetCursorPickResult().mTaggedEntity, agent);
    tag->Release();
    agent->Destroy();
    // Here a frame does pass between the destruction and the first read, unlike in the test
    // before.
    NextFrame();
    // Reads the member directly, not through the getter. The getter drops a destroyed entity, so
    // calling it first would hide the state that these two checks are about.
    ASSERT_NE(mController.mCursorPick.mTaggedEntity, nullptr);
    EXPECT_TRUE(mController.mCursorPick.mTaggedEntity->IsDestroyed()) << "still held, flagged destroyed";
    EXPECT_EQ(mController.GetCursorPickResult().mTaggedEntity, nullptr);
    EXPECT_EQ(mController.GetCursorPickResult().mOrder, nullptr);
    EXPECT_EQ(mController.GetEntityUnderCursor(), mGround);
}

// --- The "Default" state's clicks and a player-controlled agent's commands ---

class DefaultClickTest : public testing::Test {
protected:
    void SetUp() override {
        agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\nLoyalty=100\nSmarts=100\n");
        agenttest::MakeCorridorFloor(61010, 8, nullptr);
        worldtest::AddSceneryDescription(61011, "Ground");
        // World position (14, 14) is grid square (7, 7), the corner of the 8 x 8 floor that the
        // room tests below use.
        mGround = CreateEntity(61011, TVector3(14.0f, 14.0f, 0.0f), TQuaternion(1, 0, 0, 0), NewEntityID());
        mGround->AddToGame(nullptr);
        SetGameGuiController(&mController);
        selectiontest::UseSelectionManager();
        GetATNManager()->ClearEvents();
    }
    void TearDown() override {
        // A test may have made mLocal the session's local player. That object is a member of this
        // fixture, so the session gets its own player back before the member goes away.
        GetGameSession()->SetLocalPlayer(mSessionLocal);
        selectiontest::EndSelectionManager();
        SetGameGuiController(nullptr);
        agenttest::DestroyAllEntitiesAndEvents();
        ReleaseEntityDescriptions();
        ReleaseWorldGrid();
    }
    // Writes the controller's cursor fields directly, so these tests need no screen, camera or
    // ray. A click action sees the same fields a real pick would fill.
    void PointAt(TEntity* entity, const TVector3& point) {
        mController.mEntityUnderCursor = entity;
        mController.mCursorOnWorld = true;
        mController.mCursorPoint = point;
    }
    TWorldGuiController mController{true};
    TEntity* mGround = nullptr;
    // The players of the agent tests; they outlive the entities.
    TPlayer* mSessionLocal = GetGameSession()->GetLocalPlayer();
    // Two players that differ from each other and from the neutral one, for telling the agent's
    // own side from a foreign one.
    TPlayer mLocal{1, true};
    TPlayer mForeign{2, true};
};

// Goes through both buttons over a square without a room. The left click clears the selection
// first, and that also matters for the right click, which would otherwise be read with an agent
// selected.
TEST_F(DefaultClickTest, GroundDeselectsAndRightClickOutsideRoomsBuildsARoom) {
    // The corridor covers the grid: take one square out of it.
    TGridTile* free = GetWorldGrid().GetTile(7, 7);
    // Taken out through its room, so room and square agree that they no longer belong together. A
    // square still in the corridor would not offer to build.
    free->mRoom->RemoveTile(free);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(2.0f, 2.0f, 0.0f));
    GetSelectionManager()->Select(agent, false);
    PointAt(mGround, free->mCentre);
    TDefaultUIState& state = GetDefaultUIState();
    // Button 0 is the left one and 1 the right one. The choice pairs an action with whether it may
    // run now.
    TClickActionChoice left = state.GetClickAction(0);
    EXPECT_EQ(left.mAction, &GetDeselectAction());
    left.mAction->Execute(&mController);
    EXPECT_EQ(GetFirstSelectedEntity(), nullptr);

    TImageSet cursors;
    for (const char* look : {"Cursor_BuildRoom_Default_01", "Cursor_BuildRoom_Pressed_01", "Cursor_BuildRoom_NoGo_01"})
        cursors.AddImage(look, TRectangle(0, 1, 0, 1), 0, 32, 32);
    TClickActionChoice right = state.GetClickAction(1);
    ASSERT_EQ(right.mAction, &GetBuildRoomAction());
    EXPECT_TRUE(right.mEnabled);
    // The first argument selects the look: 0 is the default cursor, 1 the pressed one and 2 the
    // one for a refused action.
    EXPECT_EQ(right.mAction->GetCursor(0, &cursors), cursors.GetLabelID("Cursor_BuildRoom_Default_01"));
    EXPECT_EQ(right.mAction->GetCursor(2, &cursors), cursors.GetLabelID("Cursor_BuildRoom_NoGo_01"));
    EXPECT_EQ(right.mAction->GetCursor(1, &cursors), cursors.GetLabelID("Cursor_BuildRoom_Pressed_01"));
    right.mAction->Execute(&mController);
    // The action does not build anything itself. It queues a user message that asks for the choice
    // of room type, so the message is what is checked.
    ASSERT_FALSE(mController.mImmediateUserMessages.empty());
    EXPECT_EQ(mController.mImmediateUserMessages.back().ID, uint32_t(UserChooseRoomType));

    // With the square flagged like this, the right click is still looked up but comes back
    // disabled, so executing it is not for the caller to do.
    free->mFlags |= TileFlagSitePastPlanning;
    EXPECT_FALSE(state.GetClickAction(1).mEnabled) << "no room may be built here";
}

// A planned site's squares lose their default room and their pieces show
// as blueprints: a right click there opens the menu of the room to be, not
// the room types.
TEST_F(DefaultClickTest, ARightClickOnABlueprintPieceOpensTheRoomMenuNotTheRoomTypes) {
    TGridTile* planned = GetWorldGrid().GetTile(7, 7);
    planned->mRoom->RemoveTile(planned);
    PointAt(mGround, planned->mCentre);
    TDefaultUIState& state = GetDefaultUIState();
    // Same square, same entity, before the piece is a blueprint. The status set next is the only
    // change, so it alone accounts for the other action.
    ASSERT_EQ(state.GetClickAction(1).mAction, &GetBuildRoomAction()) << "a free square";
    static_cast<TEntScenery*>(mGround)->SetStatus(8);
    TClickActionChoice right = state.GetClickAction(1);
    ASSERT_NE(right.mAction, &GetBuildRoomAction());
    EXPECT_TRUE(right.mEnabled);
    right.mAction->Execute(&mController);
    ASSERT_FALSE(mController.mImmediateUserMessages.empty());
    EXPECT_EQ(mController.mImmediateUserMessages.back().ID, uint32_t(UserRoomContextMenu));
}

// Covers the orders of a directly controlled agent: no command without the flag, a disabled attack
// while unarmed, then who may be attacked, and at last walking and the matching cursors.
TEST_F(DefaultClickTest, APlayerControlledAgentTargetsAndWalksOnRightClicks) {
    TEntAgent* agent = agenttest::MakeAgent(TVector3(2.0f, 2.0f, 0.0f));
    TEntAgent* other = agenttest::MakeAgent(TVector3(6.0f, 2.0f, 0.0f));
    other->SetPlayer(GetGameSession()->GetNeutralPlayer());
    EXPECT_TRUE(agent->GetContextAction(mGround).DoesNothing()) << "not the player's";
    agent->SetAgentFlags(kAgentPlayerControlled);
    GetSelectionManager()->Select(agent, false);

    PointAt(other, other->GetPosition());
    TContextAction attack = agent->GetContextAction(other);
    EXPECT_FALSE(attack.DoesNothing());
    // A command that exists but is disabled differs from none at all: the player can be shown that
    // attacking is refused here.
    EXPECT_FALSE(attack.mEnabled) << "unarmed";
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1.5\n", "61041_Knife.desc");
    auto* knife =
        dynamic_cast<TEntItem*>(CreateEntity(61041, agent->GetPosition(), TQuaternion(1, 0, 0, 0), NewEntityID()));
    ASSERT_NE(knife, nullptr);
    // The knife joins the game under the agent's own player before it goes into the inventory.
    knife->AddToGame(agent->GetPlayer());
    agent->AddInventoryItem(knife, 0, 2);
    // Armed, the agent may attack a visible foreign character, or one of the
    // local player's own marked to be attacked.
    GetGameSession()->SetLocalPlayer(&mLocal);
    agent->SetPlayer(&mLocal);
    struct Case {
        const char* mWhat;
        TPlayer* mOwner;
        bool mInvisible;
        int32_t mTag;
        bool mEnabled;
    };
    // Visibility overrides the rest: an invisible agent is refused whether foreign or tagged for
    // killing. Among visible ones, a foreign agent may be attacked untagged, while one's own needs
    // the kill tag.
    for (const Case& c : {Case{"a visible foreign agent", &mForeign, false, kTagIgnore, true},
                          Case{"an invisible foreign agent", &mForeign, true, kTagIgnore, false},
                          Case{"the local player's own", &mLocal, false, kTagIgnore, false},
                          Case{"the local player's own tagged for killing", &mLocal, false, kTagKill, true},
                          Case{"an invisible one tagged for killing", &mLocal, true, kTagKill, false}}) {
        // The same agent serves all the cases, so owner, tag and visibility are each set or
        // cleared every round. Anything left alone would carry over from the case before.
        other->SetPlayer(c.mOwner);
        other->SetTag(c.mTag);
        if (c.mInvisible)
            other->SetAgentFlags(kAgentInvisible);
        else
            other->ClearAgentFlags(kAgentInvisible);
        EXPECT_EQ(agent->GetContextAction(other).mEnabled, c.mEnabled) << c.mWhat;
    }
    // The last case left the agent invisible and owned by the local player, so both are put right
    // before the attack is really ordered.
    other->ClearAgentFlags(kAgentInvisible);
    other->SetPlayer(&mForeign);
    attack = agent->GetContextAction(other);
    ASSERT_TRUE(attack.mEnabled);
    // Called directly, as the order action would do, to show that the command leads to a target
    // and not just to an enabled choice.
    attack.mCallback(agent, other);
    EXPECT_EQ(agent->GetTarget(), other);

    const TVector3 spot = GetWorldGrid().GetTile(5, 4)->mCentre;
    PointAt(mGround, spot);
    TClickActionChoice right = GetDefaultUIState().GetClickAction(1);
    ASSERT_EQ(right.mAction, &GetOrderAction());
    ASSERT_TRUE(right.mEnabled);
    right.mAction->Execute(&mController);
    auto* move = dynamic_cast<TCEntityActionMoveTo*>(agent->GetActionQueue().GetCurrent());
    ASSERT_NE(move, nullptr) << "a move is queued";
    // The move's target is mapped back to its tile, so the check does not hang on the exact point
    // within the square.
    EXPECT_EQ(PickedTile(move->GetTarget()), GetWorldGrid().GetTile(5, 4));

    // The order's cursor follows the command: the walk shows the henchman's
    // move, the target over a foreign character the attack.
    TImageSet cursors;
    for (const char* name : {"Cursor_MoveHenchman_Default_01", "Cursor_Attack_Default_01", "Cursor_Attack_NoGo_01"})
        cursors.AddImage(name, TRectangle(0, 1, 0, 1), 0, 32, 32);
    EXPECT_EQ(right.mAction->GetCursor(0, &cursors), cursors.GetLabelID("Cursor_MoveHenchman_Default_01"));
    PointAt(other, other->GetPosition());
    // The choice is fetched anew after the cursor has moved to the other agent. Both clicks give
    // the same order action, and its picture depends on the command under the cursor.
    right = GetDefaultUIState().GetClickAction(1);
    ASSERT_EQ(right.mAction, &GetOrderAction());
    EXPECT_EQ(right.mAction->GetCursor(0, &cursors), cursors.GetLabelID("Cursor_Attack_Default_01"));
    EXPECT_EQ(right.mAction->GetCursor(2, &cursors), cursors.GetLabelID("Cursor_Attack_NoGo_01"));
    EXPECT_EQ(right.mAction->GetCursor(1, &cursors), TImageSet::NotFound) << "no pressed picture in the set";
}

// A selected agent's ring has quarters for its group's heat: one from 1,
// two from 5 (7 shows two), four from 20; a group of agents without heat
// shows four empty quarters, a little heat below 1 none.
TEST_F(DefaultClickTest, AnAgentsRingShowsItsGroupsHeatInQuarters) {
    // The group must have a description before MakeGroup can create it, and the agent must be a
    // member, since the ring shows the heat of the group.
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    TEntAgentGroup* group = agenttest::MakeGroup();
    TEntAgent* agent = agenttest::MakeAgent(TVector3(4.0f, 4.0f, 0.0f));
    group->AddMember(agent);
    TSpriteFactory3D& batch = GetIndicatorBatch();
    // Traced by the limits: 7 is at least 5 but below 20, so two; 3 is at least 1, so one; 25 is
    // past 20, so four. Exactly 0 gives four empty quarters, while 0.5 lies between and gives
    // none.
    const struct {
        float heat;
        size_t quarters;
    } cases[] = {{7.0f, 2u}, {0.0f, 4u}, {3.0f, 1u}, {25.0f, 4u}, {0.5f, 0u}};
    for (const auto& c : cases) {
        group->SetCollectedHeat(c.heat);
        // Rendering empties the batch, so the count after drawing belongs to this case alone.
        // Without it the four quads of one case would be added to the next.
        batch.Render();
        GetSelectionManager()->DrawAgentHeat(agent, 255u);
        EXPECT_EQ(batch.GetQuads().size(), c.quarters) << c.heat;
    }
    batch.Render();
}

// Back in the game first drops the selection and only a second back leaves
// for the menu; a request to look at an entity (type 35) flies the camera
// there.
TEST_F(DefaultClickTest, BackDropsTheSelectionBeforeLeavingAndALookRequestFliesToTheEntity) {
    // A minimal state to lie below the default one, so that leaving the game has somewhere to go.
    // It is a local, hence the stack is emptied before the test ends.
    struct TMenu : TUIState {
        bool AllowsSaving() const override { return false; }
    } menu;
    mController.PushUIState(&menu, -1);
    mController.PushUIState(&GetDefaultUIState(), -1);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(5.0f, 3.0f, 0.0f));
    GetSelectionManager()->Select(agent, false);
    TGuiUserMessage back(nullptr, UserBack, nullptr);
    // False means that the message was consumed. The first back is used up by the deselection, so
    // the state stack stays as it is.
    EXPECT_FALSE(mController.GetUIState(-1)->HandleMessage(&back));
    EXPECT_EQ(GetFirstSelectedEntity(), nullptr);
    EXPECT_EQ(mController.GetUIState(mController.GetTopUIStateIndex()), &GetDefaultUIState()) << "still in the game";
    // With nothing selected any more, the same message now takes the default state off the stack
    // and uncovers the menu.
    mController.GetUIState(-1)->HandleMessage(&back);
    EXPECT_EQ(mController.GetUIState(mController.GetTopUIStateIndex()), &menu);

    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.GetCamera().SetView(TVector3(0.0f, -10.0f, 10.0f), TVector3(0.0f, 0.0f, 0.0f),
                                    TVector3(0.0f, 0.0f, 1.0f));
    TGuiUserMessage look(nullptr, 35, agent);
    EXPECT_FALSE(mController.GetUIState(-1)->HandleMessage(&look));
    EXPECT_EQ(mController.GetCamera().GetMode(), TGameCamera::ModeFly);
    TVector3 from, to;
    mController.GetCamera().GetFlyDestination(from, to);
    // The camera looks along its heading at the agent's feet.
    const float t = -from.z / (to.z - from.z);
    // t is where the line from the camera to its look-at point crosses the floor, z = 0. With
    // from.z = 10 and to.z = 0 it would be 1. The crossing has to be the agent's position, (5, 3),
    // whatever height the look-at point has.
    EXPECT_NEAR(from.x + t * (to.x - from.x), 5.0f, 1e-3f);
    EXPECT_NEAR(from.y + t * (to.y - from.y), 3.0f, 1e-3f);
    TGuiUserMessage none(nullptr, 35, nullptr);
    EXPECT_FALSE(mController.GetUIState(-1)->HandleMessage(&none)) << "nothing to look at is still consumed";
    // Takes the local menu state off the controller while it still exists.
    mController.PopToUIState(nullptr);
}

} // namespace

// Completes the DECLARE_CLASS_ID in the class and names its base. The class identity is what lets
// the console create the effect from the name "TZqEffect".
IMPLEMENT_CLASS_ID(TZqEffect)
IMPLEMENT_CLASS_DERIVATION_1(TZqEffect, TGameSFXInterface, "DravexGame/Tests/CursorPickAndSelectionTests.cpp")
