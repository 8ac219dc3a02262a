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
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kSubject = 700;
constexpr uint32_t kStrongRoom = 80010;
// Research machines by index: 0 13045, 1 13082, 2 13128, 3 13073, 4 13123.
constexpr uint32_t kMachines[] = {13045, 13082, 13128, 13073, 13123};

class ResearchDialogTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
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
            mResearch->UpdateResearchFurniture(object);
        }
    }
    void Cash(int32_t money) {
        MakeStrongRoom(kStrongRoom, mPlayer, 3, money);
        mPlayer->UpdateCash();
    }
    void Read(std::initializer_list<const char*> lines) {
        TLibVector<const char*> view(lines.begin(), lines.end());
        mResearch->ReadCombinations(view);
    }
    void Click(TControl& control) {
        TGuiButtonClickMessage click(&control);
        mDialog.EventHandler(&click);
    }
    // Shows the screen with the subject suggested and chosen.
    void Choose() {
        mResearch->SuggestSubject(kSubject, false);
        mDialog.SetHidden(false);
        Click(mDialog.GetSubjectButton(0));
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
    const int32_t expected[] = {133, 267, 534, 1069}; // 1.337 x 100, 200, 400, 800
    int32_t cash = mPlayer->GetCash();
    for (int32_t cost : expected) {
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
    Click(mDialog.GetPayCashIncentive());
    EXPECT_EQ(mDialog.GetEliminatedCount(), 4);
    EXPECT_EQ(mPlayer->GetCash(), cash);
    for (int i : {0, 1, 3, 4}) EXPECT_FALSE(mDialog.GetEliminatedIcon(i).IsHidden()) << i;
    EXPECT_TRUE(mDialog.GetEliminatedIcon(2).IsHidden());
}

TEST_F(ResearchDialogTest, AnUnaffordableIncentiveCannotBePaid) {
    Own({13045, 13082});
    Read({"700,13082,,,3,,900"});
    Cash(100);
    Choose();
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
    const uint8_t first = mDialog.GetEliminationOrder()[0];
    ASSERT_NE(first, 1) << "the needed machine is never eliminated";
    Click(mDialog.GetFurniture(first));
    EXPECT_EQ(mDialog.GetSlot(0), int8_t(first));
    EXPECT_FALSE(mDialog.GetChosenMarker(0).IsHidden());
    EXPECT_TRUE(mDialog.GetForward().IsEnabled());
    Click(mDialog.GetFurniture(1));
    EXPECT_EQ(mDialog.GetSlot(1), -1) << "a choice beyond the required count is ignored";

    Click(mDialog.GetPayCashIncentive());
    EXPECT_EQ(mDialog.GetSlot(0), -1);
    EXPECT_TRUE(mDialog.GetChosenMarker(0).IsHidden());
    EXPECT_FALSE(mDialog.GetForward().IsEnabled());
    Click(mDialog.GetFurniture(first));
    EXPECT_EQ(mDialog.GetSlot(0), -1) << "an eliminated machine cannot be chosen";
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
    EXPECT_EQ(mDialog.GetSlotsDisplay().GetValue(), 2);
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
    EXPECT_EQ(mDialog.GetSubject(), 0u);
    EXPECT_TRUE(mDialog.GetChosenSubject().IsHidden());
    EXPECT_FALSE(mDialog.GetForward().IsEnabled());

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
    Read({"800,13045,,,1,,900", "801,13045,,,1,,901", "802,13045,,,1,,902", "803,13045,,,1,,903", "804,13045,,,1,,904",
          "805,13045,,,1,,905"});
    std::vector<TEntResearchCard*> cards;
    for (uint32_t i = 0; i < 6; ++i) {
        AddDescription(800 + i, "Object", "ObjName=Subject\n");
        AddDescription(900 + i, "Object", "ObjName=Result\n");
        auto* card = new TEntResearchCard(TVector3(0.0f, 0.0f, 0.0f), TQuaternion(),
                                          FindEntityDescription(ResearchDialog::kCardDescription), NewEntityID());
        card->SetResearchSubject(800 + i);
        card->AddResearchFurniture(13045);
        mResearch->ResolveResearch(card);
        cards.push_back(card);
    }
    ASSERT_EQ(mResearch->GetUnlockedDescIDs().size(), 6u);
    mDialog.SetHidden(false);
    Click(mDialog.GetStartedSwap());
    for (int l = 0; l < ResearchDialog::kStartedRows; ++l) {
        ASSERT_FALSE(mDialog.GetStartedRow(l).IsHidden()) << l;
        EXPECT_EQ(mDialog.GetStartedRow(l).GetDescription(), FindEntityDescription(900 + uint32_t(l))) << l;
        EXPECT_EQ(mDialog.GetStartedRow(l).GetFlags(), TItemButton::FlagHelp) << l;
        EXPECT_TRUE(mDialog.GetStartedOverlay(l).IsHidden()) << l;
    }
    EXPECT_FALSE(mDialog.GetStartedPrev().IsEnabled());
    ASSERT_TRUE(mDialog.GetStartedNext().IsEnabled()) << "a sixth result";
    Click(mDialog.GetStartedNext());
    EXPECT_EQ(mDialog.GetStartedRow(4).GetDescription(), FindEntityDescription(905));
    EXPECT_TRUE(mDialog.GetStartedPrev().IsEnabled());
    EXPECT_FALSE(mDialog.GetStartedNext().IsEnabled());
    Click(mDialog.GetStartedSwap());
    EXPECT_TRUE(mDialog.GetStartedRow(0).IsHidden()) << "no research in progress";
    EXPECT_FALSE(mDialog.GetStartedPrev().IsEnabled()) << "the progress list has its own offset";
    for (TEntResearchCard* card : cards) card->Release();
}

TEST_F(ResearchDialogTest, ASubjectWithoutItsMachinesNeedsNoneAndNeverGoesForward) {
    Own({13045});
    Read({"700,13082,,,3,,900"});
    Choose();
    Click(mDialog.GetFurniture(0));
    EXPECT_EQ(mDialog.GetSlot(0), -1);
    EXPECT_FALSE(mDialog.GetForward().IsEnabled());
    EXPECT_EQ(mDialog.GetOwnedMachines(), 0x01);
}

TEST_F(ResearchDialogTest, TheConsoleSetsABaseIncentiveInRange) {
    consoletest::TConsoleTyping console;
    EXPECT_EQ(console.TypeOne("Research_CashIncentive 7 5"), "Error: n outside range [0, 7).");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive -1 5"), "Error: n outside range [0, 7).");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive 2"), "Syntax error. Nothing happened.");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive"), "Syntax error. Nothing happened.");
    EXPECT_EQ(console.TypeOne("Research_CashIncentive x 5"), "Syntax error. Nothing happened.");
    EXPECT_FLOAT_EQ(GetBaseCashIncentive(2), 400.0f);
    EXPECT_EQ(console.TypeOne("Research_CashIncentive 0 50.5"), "Done.");
    EXPECT_FLOAT_EQ(GetBaseCashIncentive(0), 50.5f);

    Own({13045, 13082});
    Read({"700,13082,,,3,,900"});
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
    EXPECT_FLOAT_EQ(view.GetShade(0).GetSize().y, view.GetFurniturePicture(0).GetSize().y)
        << "no research done: the whole picture is shaded";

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
    TGuiController controller;
    ResearchDialog screen;
    screen.Initialize(&controller, &controller, "m_pResearchDialog", true);
    TEmptyItemList items;
    items.Initialize(&controller, &controller, "m_pFixtureTypesDialog", true);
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
    controller.RemoveControl(&items);
    controller.RemoveControl(&screen);
}

} // namespace
