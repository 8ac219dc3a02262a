// The description list the player buys from and the item list pane that
// shows it.
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "DravexGame/Entities/EntObject.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <gtest/gtest.h>

namespace {

class TCountingPane : public TItemListPane {
public:
    explicit TCountingPane(int items) : mItems(items) {}
    int GetItemCount() override { return mItems; }
    void SetupItem(int index, TItemButton*) override { mSetUp.push_back(index); }
    void ItemClicked(int index, TItemButton*) override { mClicked = index; }
    int mItems;
    // Grows with each SetupItem call, so a test clears it before the Relayout whose indices it
    // wants to compare.
    std::vector<int> mSetUp;
    // -1 stands for no click received yet.
    int mClicked = -1;
};

TEST(ItemListPane, ScrollsWithinItsItemsAndClampsOnToggling) {
    TCountingPane pane(6);
    pane.Relayout();
    EXPECT_EQ(pane.GetButtons().size(), 4u);
    // Six items on four buttons leave 6 - 4 = 2 as the greatest offset, so the last three of these
    // five steps change nothing.
    for (int i = 0; i < 5; ++i) pane.ScrollBy(1);
    EXPECT_EQ(pane.GetOffset(), 2);
    pane.mSetUp.clear();
    pane.Relayout();
    EXPECT_EQ(pane.mSetUp, (std::vector<int>{2, 3, 4, 5}));
    // Scrolling back past the start stops at item 0 instead of going negative.
    pane.ScrollBy(-10);
    EXPECT_EQ(pane.GetOffset(), 0);
    pane.ToggleSize(); // all six fit: no scrolling
    pane.ScrollBy(1);
    EXPECT_EQ(pane.GetOffset(), 0);
    EXPECT_EQ(pane.GetButtons().size(), 6u);

    TCountingPane ten(10);
    // Ten items on four buttons allow offsets up to 6, so all five steps count here.
    for (int i = 0; i < 5; ++i) ten.ScrollBy(1);
    EXPECT_EQ(ten.GetOffset(), 5);
    // The offset of 5 is not carried over into the other size; the pane starts again at the first
    // item.
    ten.ToggleSize();
    EXPECT_EQ(ten.GetOffset(), 0);

    // A click on the third visible button picks offset + 2.
    ten.ToggleSize();
    // The offset is 0 after toggling back, so three steps make it 3 and visible button 2 stands
    // for item 3 + 2 = 5.
    ten.ScrollBy(3);
    TGuiButtonClickMessage click(ten.GetButtons()[2]);
    EXPECT_FALSE(ten.EventHandler(&click));
    EXPECT_EQ(ten.mClicked, 5);
}

class DescriptionListTest : public enttest::TEntityFixture {
protected:
    // Registers a scenery description and sets its list order. Returns null if the registered
    // description turns out not to be scenery, so a caller that uses the result relies on the cast
    // having worked.
    TEntSceneryDescription* AddScenery(uint32_t id, int32_t listOrder) {
        auto* description = dynamic_cast<TEntSceneryDescription*>(AddDescription(id, "Scenery"));
        if (description) description->mListOrder = listOrder;
        return description;
    }
};

TEST_F(DescriptionListTest, SortsByListOrderAndKeepsTheSelectionAcrossRebuilds) {
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    // The player belongs to the session, so the test starts from an empty set of available
    // entities; otherwise the exact list sizes below could not be relied on.
    player->MakeAllUnavailable();
    AddScenery(61003, 5);
    AddScenery(61001, 5);
    AddScenery(61002, 1);
    for (uint32_t id : {61001u, 61002u, 61003u}) player->SetEntityAvailable(id, true, true, false);
    TEntityDescriptionList list;
    const auto& items = list.Refresh();
    // 61002 leads by its list order 1. The other two share order 5 and come out with the lower ID
    // first, although 61003 was added before 61001.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->GetDescriptionID(), 61002u);
    EXPECT_EQ(items[1]->GetDescriptionID(), 61001u);
    EXPECT_EQ(items[2]->GetDescriptionID(), 61003u);

    // Index 2 is 61003 at this point. The entry added next has list order 0 and pushes it one
    // place down.
    list.Select(2);
    list.SetPlacementActive(true);
    AddScenery(61004, 0);
    player->SetEntityAvailable(61004, true, true, false);
    // This list is a local one, not that of a registered GUI controller, so the test marks it
    // dirty by hand to get a rebuild.
    list.MarkDirty();
    EXPECT_EQ(list.Refresh().size(), 4u);
    // The selection follows the description and not the index: 61003 has moved from 2 to 3. An
    // index kept as it was would now point at 61001.
    EXPECT_EQ(list.Refresh()[list.GetSelectedIndex()]->GetDescriptionID(), 61003u);
    EXPECT_TRUE(list.IsPlacementActive());

    // Losing the chosen description ends the placement.
    player->SetEntityAvailable(61003, false, false, false);
    list.MarkDirty();
    list.Refresh();
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_FALSE(list.IsPlacementActive());
    // Three entries are left, so index 7 is out of range and the selection stays at none.
    list.Select(7);
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    player->MakeAllUnavailable();
}

// A unique description already owned: the button shows "Unique", the name
// and the cost; its help button opens the description's glossary entry.
TEST_F(DescriptionListTest, AnOwnedUniqueItemShowsItsMarkerNameAndCostAndItsHelpOpensTheGlossary) {
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    TEntSceneryDescription* vault = AddScenery(61006, 0);
    vault->mUnique = true;
    // Giving the player one vault in the game is what makes the unique description unavailable for
    // a further purchase.
    CreateEntity(61006, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID())
        ->AddToGame(player);
    TGlossaryManager glossary;
    // The key ends in the description ID 61006; the help button finds its entry by that key.
    glossary.ReadLines({"EVENT_GLOSSARY_ENTITY_61006,Base,The vault,vault.xml"});
    // The global pointer refers to a local object, so it has to be set back to null before the
    // test returns.
    SetGlossaryManager(&glossary);

    TItemButton button;
    button.Initialize(nullptr, nullptr, "Item[0]", false);
    button.SetDescription(vault);
    // Has to follow SetDescription: the cost is added as a second line to the name which that call
    // put there.
    button.AppendCost(500);
    EXPECT_FALSE(button.IsAvailable());
    EXPECT_FALSE(button.mUnique.IsHidden()) << "it cannot be bought again";
    EXPECT_FALSE(button.mName.IsHidden());
    EXPECT_EQ(std::string(button.mName.GetString().GetData()), std::string(vault->GetShortName().GetData()) + "\n$500");

    // The message names the help button as the one clicked but is handed to the item button, which
    // has to tell a click on its child from a click on itself.
    TGuiButtonClickMessage help(&button.mHelp);
    EXPECT_FALSE(button.EventHandler(&help)) << "consumed";
    EXPECT_EQ(glossary.GetOpenPage(), glossary.FindEntryIDByLink(TResource::StrToID("EVENT_GLOSSARY_ENTITY_61006")));
    // If the key were not found, both sides of the comparison above could be 0, so a real page is
    // asked for separately.
    EXPECT_NE(glossary.GetOpenPage(), 0u);
    SetGlossaryManager(nullptr);
}

TEST_F(DescriptionListTest, AvailabilityChangesMarkTheControllersListDirty) {
    TGameGuiController controller;
    // The availability change reaches the list through this global controller. It is a local
    // object, so it is unregistered at the end.
    SetGameGuiController(&controller);
    TEntityDescriptionList& list = controller.GetDescriptionList();
    // The list is made valid first, so that the invalid state seen later must come from the steps
    // in between.
    list.Refresh();
    EXPECT_TRUE(list.IsValid());
    AddScenery(61005, 0);
    GetGameSession()->GetLocalPlayer()->SetEntityAvailable(61005, true, true, false);
    EXPECT_FALSE(list.IsValid());
    GetGameSession()->GetLocalPlayer()->SetEntityAvailable(61005, false, false, false);
    SetGameGuiController(nullptr);
}

// Item buttons of security objects show the network a new one would join:
// a desk the first free one, with live arrows; a camera the default one
// that the placing mode hands to cameras. A desk's arrow steps the default,
// and the camera's button follows it on the pane's next frame.
TEST_F(DescriptionListTest, SecuritySelectorsShowTheNetworkANewObjectWouldJoin) {
    TGameGuiController controller;
    SetGameGuiController(&controller);
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    player->MakeAllUnavailable();
    AddDescription(61020, "SecurityDesk",
                   "---\n---\n---\nNumInteractionSlots=1\nInteractionReason=Working\nHotspotName=A\n");
    AddDescription(61021, "SecurityCamera");
    AddScenery(61022, 0);
    for (uint32_t id : {61020u, 61021u, 61022u}) player->SetEntityAvailable(id, true, true, false);
    auto* desk = dynamic_cast<TEntObject*>(
        CreateEntity(61020, TVector3(0.0f, 0.0f, 0.0f), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
    ASSERT_NE(desk, nullptr);
    desk->AddToGame(player);
    desk->SetSecurityID(3); // networks 0 and 3; 1 is the first free one
    TPlacingObjectState& placing = GetPlacingObjectState();
    // Entered before the pane is bound, so the default network is already 3 when the camera's
    // button is first filled.
    placing.Enter(TUIState::EnterPushed);
    ASSERT_EQ(GetDefaultSecurityID(), 3) << "the current network";

    TDescriptionListPane pane;
    pane.Bind(&controller.GetDescriptionList());
    // Looks a button up by its description instead of its position, so the test does not depend on
    // how the list sorts the three entries. Gives null if no button shows that ID.
    auto button = [&](uint32_t id) -> TItemButton* {
        for (TItemButton* b : pane.GetButtons())
            if (b->GetDescription() && b->GetDescription()->GetDescriptionID() == id) return b;
        return nullptr;
    };
    TItemButton *deskButton = button(61020), *cameraButton = button(61021), *plainButton = button(61022);
    ASSERT_TRUE(deskButton && cameraButton && plainButton);
    EXPECT_FALSE(deskButton->mSelector.IsHidden());
    EXPECT_EQ(deskButton->mSelector.GetShownID(), 1);
    EXPECT_FALSE(deskButton->mSelector.mNext.IsHidden());
    EXPECT_TRUE(deskButton->mSelector.mNext.IsEnabled());
    EXPECT_FALSE(cameraButton->mSelector.IsHidden());
    EXPECT_EQ(std::string(cameraButton->mSelector.mID.GetString().GetData()), "3");
    EXPECT_TRUE(cameraButton->mSelector.mPrev.IsHidden()) << "a camera's selector only shows";
    EXPECT_TRUE(plainButton->mSelector.IsHidden());

    // Up from 3 the next network is 0 (4 to 8 are free); the click is the
    // item button's, not a choice of the desk.
    TGuiButtonClickMessage next(&deskButton->mSelector.mNext);
    deskButton->mSelector.mNext.EventHandler(&next);
    EXPECT_EQ(GetDefaultSecurityID(), 0);
    EXPECT_EQ(controller.GetDescriptionList().GetSelectedIndex(), -1);
    EXPECT_EQ(cameraButton->mSelector.GetShownID(), 3) << "until the next frame";
    // The arrow changed only the default network; it is the pane's Update that brings the shown
    // numbers in line with it.
    pane.Update();
    EXPECT_EQ(cameraButton->mSelector.GetShownID(), 0);
    EXPECT_EQ(deskButton->mSelector.GetShownID(), 1) << "a desk keeps the free network";

    // Without the selector flag (the research cards) it stays hidden.
    cameraButton->SetFlags(TItemButton::FlagHelp);
    // Setting the same description again makes the button apply the changed flags.
    cameraButton->SetDescription(cameraButton->GetDescription());
    EXPECT_TRUE(cameraButton->mSelector.IsHidden());

    // The pane lets go of the list before the controller that holds it is unregistered. The
    // placing state is a shared object, so the Exit pairs with the Enter above and later tests do
    // not start inside the mode.
    pane.Bind(nullptr);
    placing.Exit(TUIState::ExitPopped);
    player->MakeAllUnavailable();
    SetGameGuiController(nullptr);
}

} // namespace

// --- The placing mode ---

namespace {

// Counts the events still waiting in the queue whose ID matches the name. The queue is left as it
// is, so a caller clears it first to count only its own events.
int CountEvents(const char* name) {
    int count = 0;
    for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
        if (event.GetEvent() == TEventID(name)) ++count;
    return count;
}

TEST_F(DescriptionListTest, PlacingTurnsByQuarterTurnsAndNamesItsState) {
    TGameGuiController controller;
    SetGameGuiController(&controller);
    TPlacingObjectState& state = GetPlacingObjectState();
    TEntSceneryDescription* bench = AddScenery(61006, 0);
    GetGameSession()->GetLocalPlayer()->SetEntityAvailable(61006, true, true, false);

    state.Enter(TUIState::EnterPushed);
    // The ID depends on whether a placement is active: the same state answers differently further
    // down without being entered again.
    EXPECT_EQ(state.GetStateID(), StrToID("PlaceObjects"));
    // Nothing chosen: a cancel closes the mode, clicks are the default ones
    // with the ghost removed.
    EXPECT_NE(state.GetClickAction(0).mAction, &GetNullClickAction());

    controller.GetDescriptionList().SetPreset(bench);
    controller.GetDescriptionList().SetPlacementActive(true);
    EXPECT_EQ(state.GetStateID(), StrToID("PlacingObject"));
    // Drops whatever was queued so far, so that the count of 4 below covers the rotations alone.
    GetATNManager()->ClearEvents();
    // From 0 the four clicks give 1, 2, 3 and then 0 again, as the rotation counts quarter turns
    // modulo 4.
    controller.SetPlacementRotation(0);
    for (int click = 0; click < 4; ++click) {
        // Button 1 turns the object during a placement. The choice is asked for anew before each
        // turn, as it depends on the current state.
        TClickActionChoice rotate = state.GetClickAction(1);
        ASSERT_TRUE(rotate.mEnabled);
        rotate.mAction->Execute(&controller);
        EXPECT_EQ(controller.GetPlacementRotation(), (click + 1) % 4);
    }
    EXPECT_EQ(CountEvents("EVENT_PREVIEW_OBJECT_ROTATED"), 4);
    EXPECT_EQ(state.GetClickAction(2).mAction, &GetNullClickAction());

    // While an object is chosen a cancel is ignored (and consumed).
    TGuiUserMessage cancel(&controller, UserCancel, nullptr);
    EXPECT_FALSE(state.HandleMessage(&cancel));
    EXPECT_TRUE(controller.GetDescriptionList().IsPlacementActive());
    state.Exit(TUIState::ExitPopped);
    GetATNManager()->ClearEvents();
    GetGameSession()->GetLocalPlayer()->SetEntityAvailable(61006, false, false, false);
    SetGameGuiController(nullptr);
}

} // namespace
