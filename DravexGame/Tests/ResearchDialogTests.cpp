// The research screen: choosing a subject and machines, the cash
// incentives and what they eliminate, "Forward", the started-research list
// and the console's base incentives; and the fixed elimination order.
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/Dialogs/InformationDialogs.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/ScreenStates.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "Platform/Win32/windows.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Framework/MouseState.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The subject's number also opens the combination rows the tests read, as in "700,13082,,,3,,900".
constexpr uint32_t kSubject = 700;
constexpr uint32_t kStrongRoom = 80010;
// Research machines by index: 0 13045, 1 13082, 2 13128, 3 13073, 4 13123.
constexpr uint32_t kMachines[] = {13045, 13082, 13128, 13073, 13123};

// Tests the dialog on its own, with neither parent nor controller. Machines, cash and combination
// rows are set up through the helpers, and clicks go straight to the dialog's event handler.
class ResearchDialogTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        // The modifier is picked so that products with the base incentives have a fraction, which
        // makes truncating and rounding give different costs.
        AddDescription(kSubject, "Object", "ObjName=Gizmo\nResearchCashIncentiveModifier=1.337\n");
        AddDescription(ResearchDialog::kCardDescription, "ResearchCard",
                       "ObjName=Card\n---\n---\n---\nItemType=ResearchCard\n---\n");
        AddDescription(kStrongRoom, "StrongRoom");
        for (uint32_t id : kMachines)
            AddDescription(id, "Object", "ObjName=Machine\n---\n---\n---\n---\nResearchTimeRequired=40\n");
        mPlayer = MakeLocalPlayer();
        mResearch = mPlayer->GetResearch();
        mDialog.Initialize(nullptr, nullptr, "m_pResearchDialog", false);
    }
    void TearDown() override {
        // The base incentives are global and one test changes them through the console.
        ResetBaseCashIncentives();
        // Posted events hold the cards: let them go first.
        mPlayer->GetMessageLog()->Clear();
        GetATNManager()->ClearEvents();
        TPlayerFixture::TearDown();
    }
    void Own(std::initializer_list<uint32_t> machines) {
        for (uint32_t id : machines) {
            TEntity* object = Make(id);
            object->AddToGame(mPlayer);
            // The manager has to be told about the machine before the dialog treats it as owned.
            mResearch->UpdateResearchFurniture(object);
        }
    }
    // The player's cash is what his strong rooms hold, so the money is put into one and the total
    // is then worked out again.
    void Cash(int32_t money) {
        MakeStrongRoom(kStrongRoom, mPlayer, 3, money);
        mPlayer->UpdateCash();
    }
    // A row gives the subject, then up to three machines, and ends with the result:
    // "700,13082,13045,,3,,900" researches 700 at two machines and yields 900. Reading a new row
    // for a subject takes the place of the earlier one.
    void Read(std::initializer_list<const char*> lines) {
        TLibVector<const char*> view(lines.begin(), lines.end());
        mResearch->ReadCombinations(view);
    }
    // The message bypasses the mouse, so it also reaches the dialog for a button that is disabled.
    // That is how the tests check that the dialog itself refuses the action and does not rely on
    // the button's state.
    void Click(TControl& control) {
        TGuiButtonClickMessage click(&control);
        mDialog.EventHandler(&click);
    }
    // Shows the screen with the subject suggested and chosen.
    void Choose() {
        mResearch->SuggestSubject(kSubject, false);
        mDialog.SetHidden(false);
        Click(mDialog.GetSubjectButton(0));
        // A failed assertion here leaves this helper but not the test that called it.
        ASSERT_EQ(mDialog.GetSubject(), kSubject);
    }

    TPlayer* mPlayer = nullptr;
    TResearchManager* mResearch = nullptr;
    ResearchDialog mDialog;
};

TEST_F(ResearchDialogTest, TheEliminationOrderOfASubjectIsFixed) {
    // Golden values: they change only if the permutation's hash does.
    struct Case {
        const char* row;
        std::vector<uint8_t> order;
    } cases[] = {
        {"700,13128,,,3,,900", {4, 0, 1, 3, 0xFF, 0xFF, 0xFF}},
        {"700,13082,13045,,3,,900", {3, 4, 2, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    // With all five machines owned, the order holds the indices of those the subject does not
    // need. The first row needs index 2, so 0, 1, 3 and 4 appear; the second needs 1 and 0, so 2,
    // 3 and 4 do. The rest of the seven places are filled with 0xFF.
    Own({13045, 13082, 13128, 13073, 13123});
    for (const Case& c : cases) {
        Read({c.row});
        uint8_t out[7];
        mResearch->GetEliminationOrder(out, kSubject);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 7), c.order) << c.row;
    }
    uint8_t none[7];
    mResearch->GetEliminationOrder(none, 0);
    EXPECT_EQ(std::vector<uint8_t>(none, none + 7), std::vector<uint8_t>(7, 0xFF)) << "no subject eliminates nothing";
}

TEST_F(ResearchDialogTest, EachIncentiveCostsTheModifierTimesItsBaseTruncatedUntilNoMachineIsLeft) {
    Own({13045, 13082, 13128, 13073, 13123});
    Read({"700,13128,,,3,,900"});
    Cash(100000);
    Choose();
    // Before truncation the products are 133.7, 267.4, 534.8 and 1069.6; rounding would give 134,
    // 267, 535 and 1070.
    const int32_t expected[] = {133, 267, 534, 1069}; // 1.337 x 100, 200, 400, 800
    int32_t cash = mPlayer->GetCash();
    for (int32_t cost : expected) {
        // The cost is read before the click, since paying moves the dialog on to the next base
        // incentive.
        EXPECT_EQ(mDialog.GetCashIncentiveCost(), cost);
        EXPECT_TRUE(mDialog.GetPayCashIncentive().IsEnabled());
        EXPECT_FALSE(mDialog.GetCashDigit(0).IsHidden());
        EXPECT_EQ(mDialog.GetCashDisplay().GetValue(), cost);
        Click(mDialog.GetPayCashIncentive());
        cash -= cost;
        EXPECT_EQ(mPlayer->GetCash(), cash);
    }
    EXPECT_EQ(mDialog.GetEliminatedCount(), 4);
    EXPECT_FALSE(mDialog.GetPayCashIncentive().IsEnabled()) << "only the needed machine is left";
    EXPECT_TRUE(mDialog.GetCashDigit(0).IsHidden());
    // Sent although the button is disabled: the dialog must neither take cash nor eliminate the
    // machine the subject needs.
    Click(mDialog.GetPayCashIncentive());
    EXPECT_EQ(mDialog.GetEliminatedCount(), 4);
    EXPECT_EQ(mPlayer->GetCash(), cash);
    // Index 2 is 13128, the machine the row asks for, and so the one without an eliminated icon.
    for (int i : {0, 1, 3, 4}) EXPECT_FALSE(mDialog.GetEliminatedIcon(i).IsHidden()) << i;
    EXPECT_TRUE(mDialog.GetEliminatedIcon(2).IsHidden());
}

TEST_F(ResearchDialogTest, AnUnaffordableIncentiveCannotBePaid) {
    Own({13045, 13082});
    Read({"700,13082,,,3,,900"});
    Cash(100);
    Choose();
    // The cost is still worked out when it cannot be met; what goes away is the button and the
    // digits.
    EXPECT_EQ(mDialog.GetCashIncentiveCost(), 133);
    EXPECT_FALSE(mDialog.GetPayCashIncentive().IsEnabled());
    EXPECT_TRUE(mDialog.GetCashDigit(0).IsHidden());
    Click(mDialog.GetPayCashIncentive());
    EXPECT_EQ(mDialog.GetEliminatedCount(), 0);
    EXPECT_EQ(mPlayer->GetCash(), 100);
}

TEST_F(ResearchDialogTest, EliminatingAChosenMachineDropsItAndDisablesForward) {
    Own({13045, 13082, 13128});
    Read({"700,13082,,,3,,900"});
    Cash(100000);
    Choose();
    // Machine 1 is needed, so either 0 or 2 is eliminated first. Asking the dialog which one keeps
    // the test independent of the permutation.
    const uint8_t first = mDialog.GetEliminationOrder()[0];
    ASSERT_NE(first, 1) << "the needed machine is never eliminated";
    Click(mDialog.GetFurniture(first));
    EXPECT_EQ(mDialog.GetSlot(0), int8_t(first));
    EXPECT_FALSE(mDialog.GetChosenMarker(0).IsHidden());
    // Forward depends on the number of choices and not on their being right: this machine is not
    // the one the subject needs, yet the button is enabled.
    EXPECT_TRUE(mDialog.GetForward().IsEnabled());
    Click(mDialog.GetFurniture(1));
    EXPECT_EQ(mDialog.GetSlot(1), -1) << "a choice beyond the required count is ignored";

    // The first incentive eliminates exactly the machine chosen above, which empties its slot and
    // leaves the choice one short again.
    Click(mDialog.GetPayCashIncentive());
    EXPECT_EQ(mDialog.GetSlot(0), -1);
    EXPECT_TRUE(mDialog.GetChosenMarker(0).IsHidden());
    EXPECT_FALSE(mDialog.GetForward().IsEnabled());
    Click(mDialog.GetFurniture(first));
    EXPECT_EQ(mDialog.GetSlot(0), -1) << "an eliminated machine cannot be chosen";
    // Machines 0 to 2 are owned, so 5 stands for one the player does not have.
    Click(mDialog.GetFurniture(5));
    EXPECT_EQ(mDialog.GetSlot(0), -1) << "nor one that is not owned";
    Click(mDialog.GetFurniture(1));
    EXPECT_TRUE(mDialog.GetForward().IsEnabled());
    Click(mDialog.GetChosenMarker(0));
    EXPECT_EQ(mDialog.GetSlot(0), -1) << "clicking a marker removes its choice";
    EXPECT_FALSE(mDialog.GetForward().IsEnabled());
}

TEST_F(ResearchDialogTest, ForwardStartsACardWithTheChosenMachinesAndClearsTheChoice) {
    Own({13045, 13082, 13128});
    Read({"700,13082,13045,,3,,900"});
    Choose();
    // The display counts the choices still to be made: 2 at first, then 1 after the first machine.
    EXPECT_EQ(mDialog.GetSlotsDisplay().GetValue(), 2);
    // Chosen in the order 1, 0. The card below must list 13082 before 13045, the order of the
    // clicks.
    Click(mDialog.GetFurniture(1));
    EXPECT_FALSE(mDialog.GetForward().IsEnabled()) << "one of two";
    EXPECT_EQ(mDialog.GetSlotsDisplay().GetValue(), 1);
    Click(mDialog.GetFurniture(0));
    ASSERT_TRUE(mDialog.GetForward().IsEnabled());
    Click(mDialog.GetForward());
    ASSERT_EQ(mResearch->GetResearchCards().size(), 1u);
    TEntResearchCard* card = mResearch->GetResearchCards().front();
    EXPECT_EQ(card->GetResearchSubject(), kSubject);
    ASSERT_EQ(card->GetFurnitureCount(), 2);
    EXPECT_EQ(card->GetResearchFurniture(0), 13082u);
    EXPECT_EQ(card->GetResearchFurniture(1), 13045u);
    // Starting the research clears the dialog, so a second click on Forward could not start the
    // same research again.
    EXPECT_EQ(mDialog.GetSubject(), 0u);
    EXPECT_TRUE(mDialog.GetChosenSubject().IsHidden());
    EXPECT_FALSE(mDialog.GetForward().IsEnabled());

    // Nothing updates the dialog in this fixture, so the list is refreshed by hand to pick up the
    // new card.
    mDialog.RefreshStartedResearch();
    EXPECT_FALSE(mDialog.GetStartedRow(0).IsHidden());
    EXPECT_TRUE(mDialog.GetStartedRow(1).IsHidden());
    EXPECT_STREQ(mDialog.GetStartedTitleName(), "GUI_InGame_Research_ProgressTitle_01");
    Click(mDialog.GetStartedSwap());
    EXPECT_TRUE(mDialog.IsHistoryMode());
    EXPECT_STREQ(mDialog.GetStartedTitleName(), "GUI_InGame_Research_HistoryTitle_01");
}

// The history lists what research has brought, oldest first, five at a
// time, with no progress shading; it pages apart from the progress list.
TEST_F(ResearchDialogTest, TheHistoryPagesThroughWhatResearchHasBrought) {
    // Six subjects, 800 to 805, all researched at machine 13045 and yielding 900 to 905: one more
    // result than the five rows can show.
    Read({"800,13045,,,1,,900", "801,13045,,,1,,901", "802,13045,,,1,,902", "803,13045,,,1,,903", "804,13045,,,1,,904",
          "805,13045,,,1,,905"});
    std::vector<TEntResearchCard*> cards;
    for (uint32_t i = 0; i < 6; ++i) {
        AddDescription(800 + i, "Object", "ObjName=Subject\n");
        AddDescription(900 + i, "Object", "ObjName=Result\n");
        // The cards are created directly and not added to the game, so the test holds their
        // references and gives them back at the end.
        auto* card = new TEntResearchCard(TVector3(0.0f, 0.0f, 0.0f), TQuaternion(),
                                          FindEntityDescription(ResearchDialog::kCardDescription), NewEntityID());
        card->SetResearchSubject(800 + i);
        card->AddResearchFurniture(13045);
        // Matches the card's subject and machine against the rows and unlocks the result, without
        // any research time passing.
        mResearch->ResolveResearch(card);
        cards.push_back(card);
    }
    ASSERT_EQ(mResearch->GetUnlockedDescIDs().size(), 6u);
    mDialog.SetHidden(false);
    Click(mDialog.GetStartedSwap());
    for (int l = 0; l < ResearchDialog::kStartedRows; ++l) {
        ASSERT_FALSE(mDialog.GetStartedRow(l).IsHidden()) << l;
        // Row 0 shows 900 and row 4 shows 904, so the results stand in the order they were
        // unlocked.
        EXPECT_EQ(mDialog.GetStartedRow(l).GetDescription(), FindEntityDescription(900 + uint32_t(l))) << l;
        EXPECT_EQ(mDialog.GetStartedRow(l).GetFlags(), TItemButton::FlagHelp) << l;
        EXPECT_TRUE(mDialog.GetStartedOverlay(l).IsHidden()) << l;
    }
    EXPECT_FALSE(mDialog.GetStartedPrev().IsEnabled());
    ASSERT_TRUE(mDialog.GetStartedNext().IsEnabled()) << "a sixth result";
    Click(mDialog.GetStartedNext());
    // The last row now shows the sixth result, 905. The list moved by one place and not by a whole
    // page, so the five rows stay filled, and there is nothing further to page to.
    EXPECT_EQ(mDialog.GetStartedRow(4).GetDescription(), FindEntityDescription(905));
    EXPECT_TRUE(mDialog.GetStartedPrev().IsEnabled());
    EXPECT_FALSE(mDialog.GetStartedNext().IsEnabled());
    Click(mDialog.GetStartedSwap());
    // The cards were never started as research in the game, so the progress list is empty even
    // though the history has six entries.
    EXPECT_TRUE(mDialog.GetStartedRow(0).IsHidden()) << "no research in progress";
    EXPECT_FALSE(mDialog.GetStartedPrev().IsEnabled()) << "the progress list has its own offset";
    for (TEntResearchCard* card : cards) card->Release();
}

TEST_F(ResearchDialogTest, ASubjectWithoutItsMachinesNeedsNoneAndNeverGoesForward) {
    Own({13045});
    Read({"700,13082,,,3,,900"});
    Choose();
    // The one owned machine is not the one the row needs. Since the needed machine is not owned,
    // the subject asks for no choices at all and the click fills no slot.
    Click(mDialog.GetFurniture(0));
    EXPECT_EQ(mDialog.GetSlot(0), -1);
    EXPECT_FALSE(mDialog.GetForward().IsEnabled());
    // One bit for each machine index: owning just 13045, index 0, gives 0x01.
    EXPECT_EQ(mDialog.GetOwnedMachines(), 0x01);
}

TEST_F(ResearchDialogTest, TheConsoleSetsABaseIncentiveInRange) {
    consoletest::TConsoleTyping console;
    // Valid indices run from 0 to 6, so 7 and -1 are the nearest values outside. A missing or
    // unreadable argument is reported differently, as a syntax error.
    EXPECT_EQ(console.TypeOne("Research_CashIncentive 7 5"), "Error: n outside range [0, 7).");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive -1 5"), "Error: n outside range [0, 7).");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive 2"), "Syntax error. Nothing happened.");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive"), "Syntax error. Nothing happened.");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive x 5"), "Syntax error. Nothing happened.");
    // None of the refused commands changed anything: index 2 still has its base of 400.
    EXPECT_FLOAT_EQ(GetBaseCashIncentive(2), 400.0f);
    EXPECT_EQ(console.TypeOne("Research_CashIncentive 0 50.5"), "Done.");
    EXPECT_FLOAT_EQ(GetBaseCashIncentive(0), 50.5f);

    Own({13045, 13082});
    Read({"700,13082,,,3,,900"});
    // The first incentive uses base 0, the one just set, so the new value shows in the cost.
    Choose();
    EXPECT_EQ(mDialog.GetCashIncentiveCost(), 67) << "1.337 x 50.5 = 67.5, truncated";
}

TEST_F(ResearchDialogTest, TheCardViewShowsItsMachinesShadedByTheResearchLeftAndEmptiesWhenTheCardDies) {
    auto* card = dynamic_cast<TEntResearchCard*>(CreateEntityAtOrigin(ResearchDialog::kCardDescription, NewEntityID()));
    ASSERT_NE(card, nullptr);
    card->SetResearchSubject(kSubject);
    card->AddResearchFurniture(13045);
    card->AddResearchFurniture(13082);
    ResearchCardDialog view;
    view.Initialize(nullptr, nullptr, "m_pResearchCardDialog", false);
    view.SetCard(card);
    EXPECT_EQ(view.GetSubjectPicture().GetDescription(), FindEntityDescription(kSubject));
    for (int i : {0, 1}) {
        EXPECT_FALSE(view.GetFurniturePicture(i).IsHidden()) << i;
        EXPECT_FALSE(view.GetShade(i).IsHidden()) << i;
    }
    EXPECT_TRUE(view.GetFurniturePicture(2).IsHidden()) << "two machines hide the third picture";
    EXPECT_TRUE(view.GetShade(2).IsHidden());
    view.Update();
    // The shade's height follows the research left: all 40 seconds of the machine remain, so it is
    // as tall as the picture.
    EXPECT_FLOAT_EQ(view.GetShade(0).GetSize().y, view.GetFurniturePicture(0).GetSize().y)
        << "no research done: the whole picture is shaded";

    // The view still refers to the card when it is destroyed; the next update notices and lets it
    // go.
    card->Destroy();
    view.Update();
    EXPECT_EQ(view.GetCard(), nullptr);
}

// An item list with nothing to show, asking for the wheel as the pointer
// comes over it.
class TEmptyItemList : public TItemListPane {
public:
    int GetItemCount() override { return 0; }
    void SetupItem(int, TItemButton*) override {}
    void ItemClicked(int, TItemButton*) override {}
};

// Shown, the screen takes the wheel; another control that asks for it in
// the controller's mouse pass gets it, and the screen hidden lets it go, so
// that the item list, the room pane or the camera have it again.
TEST_F(ResearchDialogTest, TheScreenGivesUpTheWheelWhenAnotherControlAsksAndWhenItHides) {
    // A controller and a screen of this test's own, because the fixture's dialog has no controller
    // and so nothing to hold the wheel for it.
    TGuiController controller;
    ResearchDialog screen;
    screen.Initialize(&controller, &controller, "m_pResearchDialog", true);
    TEmptyItemList items;
    items.Initialize(&controller, &controller, "m_pFixtureTypesDialog", true);
    // Does what a control does in a mouse pass: leaves its request in the mouse state for the
    // controller to act on. The request is cleared afterwards, so a later pass does not repeat it.
    auto ask = [&controller](TControl* control) {
        controller.GetMouseState().mScrollFocusRequest = control;
        controller.PostProcessGuiMouse();
        controller.GetMouseState().mScrollFocusRequest = nullptr;
    };
    screen.SetHidden(false);
    ASSERT_EQ(controller.GetScrollFocus(), &screen);
    ask(&items);
    EXPECT_EQ(controller.GetScrollFocus(), &items) << "the item list asked for it";
    ask(&screen);
    ASSERT_EQ(controller.GetScrollFocus(), &screen);
    screen.SetHidden(true);
    EXPECT_EQ(controller.GetScrollFocus(), nullptr) << "the hidden screen let it go";
    ask(&items);
    EXPECT_EQ(controller.GetScrollFocus(), &items);
    // Both controls are local and are destroyed before the controller, so they are taken out of it
    // first.
    controller.RemoveControl(&items);
    controller.RemoveControl(&screen);
}

// The research screen in the game's controller over "Default", played
// through the controller's mouse and keyboard passes: the buttons the test
// clicks are given a picture and a place, as the screen's layout gives
// them, and the slides run on the real-time clock.
class ResearchScreenTest : public ResearchDialogTest {
protected:
    static constexpr uint32_t kOtherSubject = 701;

    void SetUp() override {
        ResearchDialogTest::SetUp();
        // The clock is frozen before the real-time timer is reset, so the timer starts from the
        // stopped value and the slides move on when Settle advances it.
        Win32FreezePerformanceCounter();
        GetRealTimeTimer().ResetFrame();
        GetRealTimeTimer().Update();
        // The screen size is static and shared with the other tests; TearDown puts it back.
        mScreenSize = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1000.0f, 1000.0f);
        SetStringTable(new TStringTable);
        // With a modifier of 1 the first incentive for this subject costs its base of 100, well
        // within the cash given below.
        AddDescription(kOtherSubject, "Object", "ObjName=Widget\nResearchCashIncentiveModifier=1\n");
        Own({13045, 13082, 13128, 13073, 13123});
        // The research machine and the data bank that open the screen.
        AddDescription(902, "Object", "---\n---\n---\n---\nIsResearchDataBank\n");
        AddDescription(903, "Object", "---\n---\n---\n---\nIsResearchMachine\n");
        for (uint32_t id : {902u, 903u}) Make(id)->AddToGame(mPlayer);
        ASSERT_TRUE(mResearch->HasResearchFacilities());
        // Both subjects need one machine and leave four to eliminate, so an incentive can be paid
        // for either.
        Read({"700,13128,,,3,,900", "701,13045,,,3,,900"});
        Cash(100000);
        // The order of the suggestions is the order of the buttons: button 0 is kSubject and
        // button 1 is kOtherSubject.
        mResearch->SuggestSubject(kSubject, false);
        mResearch->SuggestSubject(kOtherSubject, false);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        mController.CreateInGameInterface();
        // The stack of screen states is emptied and the default state laid at its bottom, which is
        // where Escape from the research screen must lead.
        mController.PopToUIState(nullptr);
        mController.PushUIState(&GetDefaultUIState(), -1);
        mScreen = mController.GetResearchDialog();
        // Without their layouts the set's other dialogs spread over the
        // screen, where the layouts keep them clear of the research
        // screen's buttons: out of the way.
        const TGuiElement::TChildren dialogs = *mController.GetChildren();
        for (TControl* dialog : dialogs) dialog->SetHidden(true);
    }
    void TearDown() override {
        // Undone in reverse: the interface goes before its controller, and the player and
        // descriptions that the screens refer to go last, with the base class.
        mController.CloseInterface(true);
        mController.Close();
        SetGameGuiController(nullptr);
        ReleaseStringTable();
        TScreen::m_vScreenSize = mScreenSize;
        Win32ThawPerformanceCounter();
        ResearchDialogTest::TearDown();
    }
    // The bar's research button.
    void OpenTheScreen() {
        TGuiUserMessage message(nullptr, UserResearch, nullptr);
        mController.ProcessImmediateMessage(&message);
        Settle();
    }
    // The slides end.
    void Settle() {
        // Half a second is longer than a slide takes, so one update brings it to its end. Tests
        // call this before they look at a slide state or click on a screen that has just moved in.
        Win32AdvancePerformanceCounter(LONGLONG(0.5 * 1e9));
        GetRealTimeTimer().Update();
        mController.Update();
    }
    // Gives the button a picture and a place, and the screen point on it.
    void Place(TSimpleButton& button, TVector2 at, TVector2& onButton) {
        TTexture* picture = new TTexture(4, 4);
        button.Icon().SetTexture(picture);
        picture->ReleaseRef();
        button.Icon().GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(32.0f, 32.0f));
        button.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(32.0f, 32.0f));
        // A row lies in its group: the group takes the place and the row's
        // size.
        if (auto* group = dynamic_cast<TControlGroup*>(button.GetParent())) {
            group->GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(32.0f, 32.0f));
            group->SetControlTrans(at, true);
            button.SetControlTrans(TVector2(0.0f, 0.0f), true);
        } else {
            button.SetControlTrans(at, true);
        }
        // The world regions follow from the places just set and are out of date until this update,
        // so the centre is read after it.
        mController.UpdateControlTrans(true);
        const TGuiClipRegion& region = *button.Icon().GetWorldClipRegion();
        onButton = TVector2((region.GetBL().x + region.GetTR().x) * 0.5f, (region.GetBL().y + region.GetTR().y) * 0.5f);
        // A copy is handed to the controller, so the point returned to the caller stays as
        // computed.
        TVector2 probe = onButton;
        // Makes sure no other control covers the button; the click would otherwise go elsewhere
        // and the test would fail later for no visible reason.
        ASSERT_EQ(mController.GetPointOver(probe), &button.Icon()) << "the button is under the pointer";
    }
    void MouseFrame(TVector2 at, bool down) {
        mMouse.ScriptButton(0, down);
        mMouse.Poll();
        TMouseState& state = mController.GetMouseState();
        state.StartFrame(&mMouse);
        // Set after StartFrame has taken in the mouse, so the given place is the one the
        // controller's mouse pass works with.
        state.SetPosition(at);
        mController.ProcessGuiMouse();
        state.EndFrame();
        mController.Update();
    }
    // The pointer rests on the button, which goes down and comes up; the
    // screen's refreshes may take the picture between frames, so it is
    // given again before each. Each button keeps a place of its own.
    void Click(TSimpleButton& button) {
        // The new entry is already counted when its place is worked out: the first button gets 90,
        // 100 and the twentieth starts the next row at 50, 140. Places are 40 apart and buttons 32
        // wide, so no two overlap.
        auto [place, added] = mPlaces.try_emplace(&button, TVector2(0.0f, 0.0f));
        if (added)
            place->second =
                TVector2(50.0f + 40.0f * float(mPlaces.size() % 20), 100.0f + 40.0f * float(mPlaces.size() / 20));
        const TVector2 at = place->second;
        // One frame with the pointer resting, one with the button down and one with it up again:
        // the press needs the control under the pointer first, and the release completes the
        // click.
        for (bool down : {false, true, false}) {
            TVector2 onButton;
            ASSERT_NO_FATAL_FAILURE(Place(button, at, onButton));
            MouseFrame(onButton, down);
        }
    }
    // Both the press and the release are passed on, so a second call counts as a new press and not
    // as a key held down.
    void PressEscape() {
        mKeyboard.KeyDown(KEY_ESCAPE);
        mController.ProcessGuiKeyboard();
        mKeyboard.KeyUp(KEY_ESCAPE);
        mController.ProcessGuiKeyboard();
    }
    // Null when nothing is asked, and also when something other than a yes/no question has the
    // modal focus.
    TGenericYesNoBox* Box() { return dynamic_cast<TGenericYesNoBox*>(mController.GetModalFocus()); }
    // Answers the open question with its button.
    void Answer(bool yes) {
        TGenericYesNoBox* box = Box();
        ASSERT_NE(box, nullptr) << "a question is asked";
        // The cast gives both branches one type, so the same Click serves either button.
        ASSERT_NO_FATAL_FAILURE(Click(yes ? static_cast<TSimpleButton&>(box->GetYesButton()) : box->GetNoButton()));
        EXPECT_EQ(GetGenericYesNoBoxCount(), 0);
    }
    // Index -1 is the top of the state stack.
    TUIState* Top() { return mController.GetUIState(-1); }
    // Chooses the first subject and pays one incentive.
    void PayForTheFirstSubject() {
        ASSERT_NO_FATAL_FAILURE(Click(mScreen->GetSubjectButton(0)));
        ASSERT_EQ(mScreen->GetSubject(), kSubject);
        // The exact price is tested elsewhere; here it is enough that the cash went down, so there
        // is something to lose.
        const int32_t cash = mPlayer->GetCash();
        ASSERT_NO_FATAL_FAILURE(Click(mScreen->GetPayCashIncentive()));
        ASSERT_EQ(mScreen->GetEliminatedCount(), 1);
        ASSERT_LT(mPlayer->GetCash(), cash);
    }

    TVector2 mScreenSize;
    TMouse mMouse;
    TKeyboard mKeyboard;
    // Declared after the keyboard it points to, so the keyboard is built first and destroyed last.
    TKeyboardBuffer mBuffer{&mKeyboard};
    TGameGuiController mController;
    ResearchDialog* mScreen = nullptr;
    std::map<TSimpleButton*, TVector2> mPlaces;
};

// Paid incentives stay with their subject while the player looks at a
// research card and comes back, and while another screen is opened in
// between; choosing another subject or leaving by Escape asks first, and
// only "Yes" lets them go.
TEST_F(ResearchScreenTest, PaidIncentivesAreLostOnlyAfterThePlayerSaysYes) {
    // A card for the other subject, already in the game, gives the started list a row to click
    // while the first subject is the one being paid for.
    auto* card = dynamic_cast<TEntResearchCard*>(CreateEntityAtOrigin(ResearchDialog::kCardDescription, NewEntityID()));
    ASSERT_NE(card, nullptr);
    card->SetResearchSubject(kOtherSubject);
    card->AddResearchFurniture(13045);
    card->AddToGame(mPlayer);
    OpenTheScreen();
    ASSERT_EQ(Top(), &GetResearchUIState());
    ASSERT_NO_FATAL_FAILURE(PayForTheFirstSubject());

    // On to the card and back: the screen slides out and in again.
    ASSERT_NO_FATAL_FAILURE(Click(mScreen->GetStartedRow(0)));
    Settle();
    ResearchCardDialog* view = mController.GetResearchCardDialog();
    ASSERT_EQ(view->GetCard(), card);
    // The screen is closed but not reset: the subject and the elimination must be there when it
    // slides back in.
    EXPECT_EQ(mScreen->GetSlideState(), SlidingDialog::SlideClosed);
    ASSERT_NO_FATAL_FAILURE(Click(view->GetClose()));
    Settle();
    EXPECT_EQ(mScreen->GetSlideState(), SlidingDialog::SlideOpen);
    EXPECT_EQ(mScreen->GetSubject(), kSubject) << "back from the card";
    EXPECT_EQ(mScreen->GetEliminatedCount(), 1);

    // Another subject: asked, "No" keeps them.
    ASSERT_NO_FATAL_FAILURE(Click(mScreen->GetSubjectButton(1)));
    EXPECT_EQ(mScreen->GetSubject(), kSubject) << "not before the answer";
    ASSERT_NO_FATAL_FAILURE(Answer(false));
    EXPECT_EQ(mScreen->GetSubject(), kSubject);
    EXPECT_EQ(mScreen->GetEliminatedCount(), 1);

    // Escape: asked once however often it is pressed; "No" stays.
    PressEscape();
    PressEscape();
    EXPECT_EQ(Top(), &GetResearchUIState());
    EXPECT_EQ(GetGenericYesNoBoxCount(), 1);
    ASSERT_NO_FATAL_FAILURE(Answer(false));
    EXPECT_EQ(Top(), &GetResearchUIState());
    EXPECT_EQ(mScreen->GetEliminatedCount(), 1);

    // Another screen in between is not asked about: the incentives wait
    // with their subject for the next visit.
    TGuiUserMessage stats(nullptr, UserEmpireStats, nullptr);
    mController.ProcessImmediateMessage(&stats);
    Settle();
    // The other screen opened at once, with no question in the way, although an incentive had been
    // paid.
    ASSERT_NE(Top(), &GetResearchUIState());
    OpenTheScreen();
    EXPECT_EQ(mScreen->GetSubject(), kSubject);
    EXPECT_EQ(mScreen->GetEliminatedCount(), 1);

    // "Yes" to another subject: it is chosen with nothing paid.
    ASSERT_NO_FATAL_FAILURE(Click(mScreen->GetSubjectButton(1)));
    ASSERT_NO_FATAL_FAILURE(Answer(true));
    EXPECT_EQ(mScreen->GetSubject(), kOtherSubject);
    EXPECT_EQ(mScreen->GetEliminatedCount(), 0);

    // "Yes" to Escape leaves, and the next visit starts afresh.
    ASSERT_NO_FATAL_FAILURE(Click(mScreen->GetPayCashIncentive()));
    ASSERT_EQ(mScreen->GetEliminatedCount(), 1);
    PressEscape();
    ASSERT_NO_FATAL_FAILURE(Answer(true));
    EXPECT_EQ(Top(), &GetDefaultUIState());
    OpenTheScreen();
    // No subject and no eliminations: after "Yes" the choice is gone as well as the incentive,
    // unlike the visits above that were left without a question.
    EXPECT_EQ(mScreen->GetSubject(), 0u);
    EXPECT_EQ(mScreen->GetEliminatedCount(), 0);

    // Without incentives Escape leaves at once.
    PressEscape();
    EXPECT_EQ(Top(), &GetDefaultUIState());
    EXPECT_EQ(GetGenericYesNoBoxCount(), 0);
}

} // namespace
