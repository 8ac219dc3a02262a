// The context menus: their dialogs placed at the mouse, the requests that
// open and close their states, the room menu's detonation question, the tag
// context's worker search and the centring that tutorials ask for.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {

using namespace roomtest;

// Sets up a screen of 1024 x 768, a controller with only the default state on it and a string
// table with one text. Opening a menu pushes its state above the default one and closing it pops
// back, so IsDefaultStateOnTop is how the tests see that a menu has closed.
class ContextMenuTest : public TRoomFixture {
protected:
    void SetUp() override {
        TRoomFixture::SetUp();
        // TearDown destroys the players only if this set-up made them, so a session that came with
        // players keeps them.
        mMadePlayers = GetGameSession()->GetPlayers().empty();
        if (mMadePlayers) GetGameSession()->CreatePlayers();
        mScreen = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1024.0f, 768.0f);
        SetGameGuiController(&mController);
        mController.PushUIState(&GetDefaultUIState(), -1);
        auto* strings = new TStringTable;
        strings->Insert(TResource::StrToID("MB_ROOMDETONATIONUNSAFE"), TString("Not while it holds up the base"));
        SetStringTable(strings);
    }
    void TearDown() override {
        // The states go first: a menu state lets go of its entity and hides its dialog on leaving,
        // so both must still be there. The global controller pointer is cleared before mController
        // itself dies with the fixture.
        mController.PopToUIState(nullptr);
        DeleteTransientDialogs();
        DestroyContextDialogs();
        // The qualified name runs the base class's update, not an override in TGameGuiController.
        mController.TGuiController::Update();
        SetGameGuiController(nullptr);
        ReleaseStringTable();
        TScreen::m_vScreenSize = mScreen;
        TRoomFixture::TearDown();
        if (mMadePlayers) GetGameSession()->DestroyPlayers();
    }
    // Sends a request through the shared handler, as the click actions do.
    void Request(uint32_t userType, void* data) {
        TGuiUserMessage message(&mController, userType, data);
        HandleUIStateMessage(&message);
    }
    // Hands the message straight to one state, past the controller, and returns the state's
    // answer: false when the state has dealt with it, true when it should go on to others. The
    // data is a number, such as an entity ID, carried in the pointer.
    bool Send(TUIState& state, uint32_t userType, uintptr_t data) {
        TGuiUserMessage message(nullptr, userType, reinterpret_cast<void*>(data));
        return state.HandleMessage(&message);
    }
    static TGenericYesNoBox* OpenBox() {
        return GetTransientDialogs().empty() ? nullptr : dynamic_cast<TGenericYesNoBox*>(GetTransientDialogs().back());
    }

    TGameGuiController mController;
    TVector2 mScreen;
    bool mMadePlayers = false;
};

TEST_F(ContextMenuTest, ADialogAtTheMouseStaysInsideTheScreen) {
    TContextDialogSet* dialogs = GetContextDialogs();
    ASSERT_NE(dialogs, nullptr);
    struct TCase {
        TContextDialog* mDialog;
        TVector2 mMouse, mExpected;
    };
    // With a 200 x 100 dialog and the mouse at (500, 400), the character menu is centred at (400,
    // 350), the room menu starts 25 above the pointer, the object menu 75 left and 25 above, the
    // security menu 50 below. Near the corners the result is clamped: (10, 10) would give (-90,
    // -40) and becomes (0, 0), and (1020, 760) would give (920, 710) and becomes 1024 - 200 = 824
    // and 768 - 100 = 668.
    const TCase cases[] = {
        {dialogs->mCharacter, {500.0f, 400.0f}, {400.0f, 350.0f}}, // centred on the pointer
        {dialogs->mRoom, {500.0f, 400.0f}, {400.0f, 375.0f}},
        {dialogs->mObject, {500.0f, 400.0f}, {425.0f, 375.0f}},
        {dialogs->mSecurity, {500.0f, 400.0f}, {400.0f, 450.0f}}, // below the pointer
        {dialogs->mCharacter, {10.0f, 10.0f}, {0.0f, 0.0f}},
        {dialogs->mCharacter, {1020.0f, 760.0f}, {824.0f, 668.0f}},
    };
    for (const TCase& c : cases) {
        c.mDialog->SetSize(TVector2(200.0f, 100.0f));
        mController.GetMouseState().SetPosition(c.mMouse);
        c.mDialog->PlaceAtMouse();
        EXPECT_FLOAT_EQ(c.mDialog->GetControlTrans2D().x, c.mExpected.x) << c.mMouse.x << "," << c.mMouse.y;
        EXPECT_FLOAT_EQ(c.mDialog->GetControlTrans2D().y, c.mExpected.y) << c.mMouse.x << "," << c.mMouse.y;
    }
}

TEST_F(ContextMenuTest, ARequestOpensItsMenuWithTheEntityHeldAndASecondClosesIt) {
    MakeGrid(4, 1);
    TEntRoom* room = MakeRoom(0, 1, 0, 0);
    Request(UserObjectContextMenu, room);
    EXPECT_EQ(mController.GetUIState(-1), &GetObjectContextMenuState());
    EXPECT_EQ(GetContextMenuObject(), room);
    // Counted while the menu is open, so it includes the state's own reference; closing must bring
    // it down by exactly one.
    const int32_t shown = room->GetRefCount();
    EXPECT_FALSE(GetContextDialogs()->mObject->IsHidden());
    Request(UserObjectContextMenu, room);
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    EXPECT_EQ(room->GetRefCount(), shown - 1) << "let go on leaving";
    EXPECT_EQ(GetContextMenuObject(), nullptr);
    EXPECT_TRUE(GetContextDialogs()->mObject->IsHidden());

    static TRoomContextRequest request;
    // The second field is the room and the third the pattern set for the item list, which this
    // check does without.
    request = {nullptr, room, nullptr};
    Request(UserRoomContextMenu, &request);
    EXPECT_EQ(mController.GetUIState(-1)->GetStateID(), StrToID("RoomContextMenu"));
    EXPECT_EQ(GetContextMenuRoom(), room);
    EXPECT_FALSE(Send(GetRoomContextMenuState(), UserCancel, 0));
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    EXPECT_EQ(GetContextMenuRoom(), nullptr);
}

// The room menu's objects and traps buttons furnish the room: the item list
// takes the category and the room's tile set and the menu's pattern set,
// and the placing mode replaces the menu above "Default".
TEST_F(ContextMenuTest, TheObjectsAndTrapsButtonsOpenThePlacingModeForTheRoom) {
    MakeGrid(4, 1);
    TEntRoom* room = MakeRoom(0, 1, 0, 0);
    // A set apart from the room's own, so that the two filters of the item list can be told from
    // each other.
    TPatternSet* held = ReadSet("IsIndoorTileSet\n", "Held.pat");
    const struct {
        uint32_t mButton;
        int32_t mCategory;
    } cases[] = {{11, TEntityDescriptionList::CategoryFurniture}, {14, TEntityDescriptionList::CategoryTraps}};
    for (const auto& button : cases) {
        static TRoomContextRequest request;
        request = {nullptr, room, held};
        Request(UserRoomContextMenu, &request);
        EXPECT_FALSE(Send(GetRoomContextMenuState(), button.mButton, 0)) << button.mButton;
        EXPECT_EQ(mController.GetUIState(-1), &GetPlacingObjectState()) << button.mButton;
        EXPECT_EQ(mController.GetUIState(mController.GetTopUIStateIndex() - 1), &GetDefaultUIState())
            << "the menu is gone";
        EXPECT_EQ(GetContextMenuRoom(), nullptr);
        const TEntityDescriptionList& list = mController.GetDescriptionList();
        EXPECT_EQ(list.GetCategory(), button.mCategory);
        EXPECT_EQ(list.GetFilterA(), room->GetPatternSet());
        EXPECT_EQ(list.GetFilterB(), held);
        mController.PopUIState();
    }
    // The controller's list still filters by this test's sets, so the filter is reset to drop both
    // pointers.
    mController.GetDescriptionList().SetFilter(TEntityDescriptionList::CategoryAll, nullptr, nullptr);
}

TEST_F(ContextMenuTest, DetonationAsksFirstAndAnUnsafeRoomIsExplainedNotDeleted) {
    MakeGrid(4, 1);
    TEntRoom* catwalk = MakeRoom(0, 1, 0, 0, kCatwalkRoom);
    // The question comes before the safety check, so the room must be unsafe from the start for
    // the second box to appear.
    ASSERT_FALSE(catwalk->IsSafeToDelete());
    static TRoomContextRequest request;
    request = {nullptr, catwalk, nullptr};

    // A box already open: the choice only closes the menu.
    CreateGenericYesNoBox("busy", nullptr, nullptr, nullptr, false, 0, "");
    Request(UserRoomContextMenu, &request);
    EXPECT_FALSE(Send(GetRoomContextMenuState(), 28, catwalk->GetEntityID()));
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    EXPECT_EQ(GetGenericYesNoBoxCount(), 1);
    // The open box would block the question that the next part is after, so it has to go first.
    DeleteTransientDialogs();

    Request(UserRoomContextMenu, &request);
    EXPECT_FALSE(Send(GetRoomContextMenuState(), 28, catwalk->GetEntityID()));
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    TGenericYesNoBox* question = OpenBox();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetLayout(), TControl::TText("gamemessagebox.csb")) << "it has a yes command";
    // The click is made by hand and given to the box, as no mouse is involved; its yes command
    // finds the room unsafe and opens the second box instead of marking the room for deletion.
    TGuiButtonClickMessage yes(&question->GetYesButton());
    question->EventHandler(&yes);
    mController.TGuiController::Update();

    TGenericYesNoBox* unsafe = OpenBox();
    ASSERT_NE(unsafe, nullptr);
    EXPECT_NE(unsafe, question);
    EXPECT_EQ(unsafe->GetMessage().GetString(), TControl::TText("Not while it holds up the base"));
    EXPECT_EQ(mController.GetModalFocus(), unsafe);
    EXPECT_FALSE(catwalk->IsDeletionPending());
}

TEST_F(ContextMenuTest, ATagWithoutWorkersPassesTheSearchOnAndAFinishedTagClosesItsMenu) {
    MakeGrid(4, 1);
    TEntRoom* room = MakeRoom(0, 1, 0, 0);
    // The test holds its own reference to the icon, given up by Release at the end, so the icon
    // outlives Stop and the menu's closing.
    auto* tag = new TTagIcon(room, 7);
    Request(UserTagContextMenu, tag);
    TTagContextMenuState& state = GetTagContextMenuState();
    EXPECT_EQ(mController.GetUIState(-1), &state);
    EXPECT_EQ(state.GetStateID(), StrToID("TagContextMenu"));
    state.SetTag(tag); // the same icon again is safe
    EXPECT_TRUE(Send(state, 34, 0)) << "no order, no worker: the message goes on";
    EXPECT_TRUE(GetContextDialogs()->mTag->mReturn.IsHidden());

    // Stop alone leaves the menu open; the state notices it in its next update and then closes
    // itself and drops the icon.
    tag->Stop();
    state.Update();
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    EXPECT_EQ(state.GetTag(), nullptr);
    tag->Release();
}

// The worker search picks one of the order's minions by the game's random
// pick, ((r & 0xFFFF) x n) >> 16, and selects it.
TEST_F(ContextMenuTest, TheTagsWorkerSearchSelectsTheMinionTheRandomPickNames) {
    MakeGrid(4, 1);
    selectiontest::UseSelectionManager();
    CreateMinionOrderManager();
    worldtest::AddDescription(61003, "Item", "Box");
    worldtest::AddDescription(61004, "Minion", "Worker");
    auto* box = dynamic_cast<TEntItem*>(CreateEntity(61003, Tile(0, 0)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(box, nullptr);
    box->AddToGame(Player());
    box->CreateMoveItemOrder(Tile(3, 0));
    TMinionOrder* order = box->GetStoreOrder();
    ASSERT_NE(order, nullptr);
    std::vector<TEntMinion*> minions;
    for (int i = 0; i < 3; ++i) {
        auto* minion =
            dynamic_cast<TEntMinion*>(CreateEntity(61004, Tile(1, 0)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(minion, nullptr);
        minion->AddToGame(Player());
        GetMinionOrderManager()->AssignMinion(minion, order);
        // Kept in the order of assignment, since the expected index below counts the order's
        // minions that way.
        minions.push_back(minion);
    }
    auto* tag = new TTagIcon(box, 7);
    Request(UserTagContextMenu, tag);
    TTagContextMenuState& state = GetTagContextMenuState();
    for (uint32_t seed : {1u, 2u, 5u, 9u}) {
        // The seed is set twice: once to read the number the search will draw, and again so that
        // the search draws that same number.
        GetGameRandom().SetSeed(seed);
        const uint32_t r = GetGameRandom().iRand32();
        GetGameRandom().SetSeed(seed);
        EXPECT_FALSE(Send(state, 34, 0)) << "a worker was found";
        // The low 16 bits times 3, shifted right by 16, give 0 to 2 and never 3: 0x8000 gives
        // 98304 >> 16 = 1, and the largest, 0xFFFF, gives 196605 >> 16 = 2.
        EXPECT_EQ(GetFirstSelectedEntity(), minions[((r & 0xFFFFu) * 3u) >> 16]) << "seed " << seed;
    }
    // The menu closes before the icon and the entities go, and the entities go before the managers
    // that serve them.
    mController.PopToUIState(&GetDefaultUIState());
    tag->Stop();
    tag->Release();
    DestroyAllEntities();
    DestroyMinionOrderManager();
    selectiontest::EndSelectionManager();
}

// "Find a worker" on the tag a room's demolition shows selects one of the
// minions the demolition order has.
TEST_F(ContextMenuTest, FindAWorkerOnARoomsDemolitionTagSelectsOneOfItsMinions) {
    MakeGrid(4, 1);
    selectiontest::UseSelectionManager();
    CreateMinionOrderManager();
    worldtest::AddDescription(61006, "Minion", "Worker");
    TEntRoom* room = MakeRoom(0, 1, 0, 0);
    // Marking the room creates both the demolition order and the tag that shows it. The order
    // carries the minions, and the search must reach it from the tag.
    room->SetDeletionPending(true);
    TMinionOrder* order = GetMinionOrderManager()->FindOrder(int32_t(room->GetDeletionOrderID()));
    ASSERT_NE(order, nullptr);
    TTagIcon* tag = room->GetDeletionTag();
    ASSERT_NE(tag, nullptr);
    std::vector<TEntity*> minions;
    for (int i = 0; i < 2; ++i) {
        auto* minion =
            dynamic_cast<TEntMinion*>(CreateEntity(61006, Tile(3, 0)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(minion, nullptr);
        minion->AddToGame(Player());
        GetMinionOrderManager()->AssignMinion(minion, order);
        minions.push_back(minion);
    }
    Request(UserTagContextMenu, tag);
    TTagContextMenuState& state = GetTagContextMenuState();
    ASSERT_EQ(mController.GetUIState(-1), &state);
    EXPECT_FALSE(Send(state, 34, 0)) << "a worker was found";
    // No seed is set, so either minion is a right answer.
    EXPECT_NE(std::find(minions.begin(), minions.end(), GetFirstSelectedEntity()), minions.end());
    mController.PopToUIState(&GetDefaultUIState());
    DestroyAllEntities();
    DestroyMinionOrderManager();
    selectiontest::EndSelectionManager();
}

// The owner stops the icon and its entity goes in the same frame, before
// the menu's own update closes it: the worker search and the look at the
// entity do nothing rather than read the freed entity.
TEST_F(ContextMenuTest, AStoppedTagsMenuIgnoresTheSearchAndTheLookOnceItsEntityIsGone) {
    MakeGrid(4, 1);
    selectiontest::UseSelectionManager();
    worldtest::AddDescription(61005, "Item", "Box");
    auto* box = dynamic_cast<TEntItem*>(CreateEntity(61005, Tile(0, 0)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(box, nullptr);
    box->AddToGame(Player());
    auto* tag = new TTagIcon(box, 7);
    Request(UserTagContextMenu, tag);
    TTagContextMenuState& state = GetTagContextMenuState();
    ASSERT_EQ(mController.GetUIState(-1), &state);
    // From here the menu is still open on a stopped icon. The test's own reference keeps the icon
    // alive, but the icon names no entity any more, so neither button has one to work with.
    tag->Stop();
    DestroyAllEntities();
    EXPECT_EQ(tag->GetEntity(), nullptr);
    EXPECT_TRUE(Send(state, 34, 0)) << "no search: the message goes on";
    // The look is taken by the state although it does nothing, while the search is passed on.
    EXPECT_FALSE(Send(state, 35, 0));
    EXPECT_EQ(GetFirstSelectedEntity(), nullptr);
    state.Update();
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    tag->Release();
    selectiontest::EndSelectionManager();
}

// "Destroy" runs the player's delete order on the menu's object: a built
// one is marked (build state 3), a blueprint goes at once; each posts the
// order's event and the menu closes.
TEST_F(ContextMenuTest, DestroyRunsTheDeleteOrderOnTheMenusObject) {
    MakeGrid(8, 1);
    worldtest::AddDescription(61005, "Object", "Bench");
    // Status 0 is the built object and 8 the blueprint; each gets a tile of its own, 2 and 4,
    // because the built one is only marked and still stands there in the second round.
    for (int32_t status : {0, 8}) {
        auto* object = dynamic_cast<TEntObject*>(
            CreateEntity(61005, Tile(status ? 4 : 2, 0)->mCentre, kIdentityOrientation, NewEntityID()));
        ASSERT_NE(object, nullptr);
        object->AddToGame(GetGameSession()->GetLocalPlayer());
        object->SetStatus(status);
        // The extra reference keeps the blueprint readable after it is destroyed, until the
        // Release at the end of the round.
        object->AddRef();
        Request(UserObjectContextMenu, object);
        TObjectContextDialog& menu = *GetContextDialogs()->mObject;
        ASSERT_TRUE(menu.mObjDestroy.IsEnabled()) << status;
        // Clearing first makes the count of one belong to this click.
        GetATNManager()->ClearEvents();
        TGuiButtonClickMessage click(&menu.mObjDestroy);
        EXPECT_FALSE(menu.EventHandler(&click));
        EXPECT_EQ(selectiontest::CountPendingEvents(EVENT_UI_ORDER_OBJECTDELETE), 1) << status;
        if (status == 0)
            EXPECT_EQ(object->GetStatus(), 3);
        else
            EXPECT_TRUE(object->IsDestroyed()) << "a blueprint goes at once";
        EXPECT_TRUE(mController.IsDefaultStateOnTop()) << status;
        object->Release();
    }
}

// The menu's "Move" follows the item's own answer: an item lying in the
// game may be moved, one a character carries off may not.
TEST_F(ContextMenuTest, MoveIsOfferedForAnItemOnlyWhileItMayBeUsed) {
    MakeGrid(4, 1);
    worldtest::AddDescription(61006, "Item", "ItemType=Weapon\n");
    auto* gun = dynamic_cast<TEntItem*>(CreateEntity(61006, Tile(0, 0)->mCentre, kIdentityOrientation, NewEntityID()));
    ASSERT_NE(gun, nullptr);
    gun->AddToGame(Player());
    auto* walker = new TTestWalker(Tile(1, 0)->mCentre, NewEntityID());
    walker->AddToGame(Player());
    TObjectContextDialog& menu = *GetContextDialogs()->mObject;
    // The last round puts the item down again to show that the button comes back. Each round
    // closes and reopens the menu, so the button is set for the carrier of that moment.
    for (bool carried : {false, true, false}) {
        gun->SetCarrier(carried ? walker : nullptr);
        Request(UserObjectContextMenu, gun);
        EXPECT_EQ(menu.mObjMove.IsEnabled(), !carried) << carried;
        EXPECT_EQ(menu.mObjMove.IsHidden(), carried) << carried;
        mController.PopToUIState(&GetDefaultUIState());
    }
    gun->SetCarrier(nullptr);
    DestroyAllEntities();
}

TEST_F(ContextMenuTest, ACharacterMenuClosesWhenItsCharacterLeavesTheGame) {
    MakeGrid(4, 1);
    auto* walker = new TTestWalker(Tile(1, 0)->mCentre, NewEntityID());
    walker->AddToGame(Player());
    Request(UserCharacterContextMenu, walker);
    TCharacterContextMenuState& state = GetCharacterContextMenuState();
    ASSERT_EQ(mController.GetUIState(-1), &state);
    EXPECT_FALSE(GetContextDialogs()->mCharacter->IsHidden());
    // The state looks at its character in each update: while the character is in the game nothing
    // happens, and the first update after Destroy closes the menu and drops the pointer.
    state.Update();
    EXPECT_EQ(mController.GetUIState(-1), &state) << "in the game, on no depot: it stays";
    walker->Destroy();
    state.Update();
    EXPECT_TRUE(mController.IsDefaultStateOnTop());
    EXPECT_EQ(state.GetCharacter(), nullptr);
    EXPECT_TRUE(GetContextDialogs()->mCharacter->IsHidden());
}

TEST_F(ContextMenuTest, CentringMovesOnlyTheMenuOnTop) {
    MakeGrid(4, 1);
    TEntRoom* room = MakeRoom(0, 1, 0, 0);
    TContextDialog* menu = GetContextDialogs()->mCharacter;
    menu->SetSize(TVector2(300.0f, 100.0f));
    // The dialog exists and has a size, but its state is not on the stack, so centring must leave
    // it where it is.
    CentreContextMenu();
    EXPECT_FLOAT_EQ(menu->GetControlTrans2D().x, 0.0f) << "no menu open";
    Request(UserCharacterContextMenu, room);
    CentreContextMenu();
    // The dialog is 300 x 100, so (1024 - 300) / 2 = 362 across and (768 - 100) / 2 = 334 down.
    EXPECT_FLOAT_EQ(menu->GetControlTrans2D().x, 362.0f);
    EXPECT_FLOAT_EQ(menu->GetControlTrans2D().y, 334.0f);
}

} // namespace
