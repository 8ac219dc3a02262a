// The world map's screens: the bar's world button opens the overview, which
// replays the queued world events first; a key ends the replay and every
// region shows its real minions again; message 37 chooses the view by what
// was clicked; the minion selections request and recall minions.
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldMapAlertIndicator.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/WorldEventLog.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace worldmaptest;

constexpr uint32_t kMinion = 7300;
constexpr uint32_t kAct = 60460;

class WorldMapScreenTest : public TWorldMapFixture {
protected:
    WorldMapScreenTest() : mBuffer(&mKeyboard) {}

    void SetUp() override {
        // The first region needs seven information; a control panel brings two.
        mFirstRegionText = "Secrecy=7\n";
        TWorldMapFixture::SetUp();
        AddDescription(13005, "Object", "IsControlConsole\nWorldDominationEffect=2\n");
        if (!GetGameTaskManager()) {
            CreateGameTaskManager();
            mMadeTasks = true;
        }
        mScreenSize = TScreen::m_vScreenSize;
        TScreen::m_vScreenSize = TVector2(1000.0f, 1000.0f);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        mController.PopToUIState(nullptr);
        mController.PushUIState(&GetDefaultUIState(), -1);
        Manager();
        CreateWorldMapParts(&mController);
    }
    void TearDown() override {
        mController.PopToUIState(nullptr);
        DestroyWorldMapParts(&mController);
        mController.Close();
        SetGameGuiController(nullptr);
        TScreen::m_vScreenSize = mScreenSize;
        if (GetGameTimer().IsGamePaused()) GetGameTimer().GameUnpause();
        GetGameTaskManager()->DestroyAll();
        TWorldMapFixture::TearDown();
        if (mMadeTasks) DestroyGameTaskManager();
    }

    TUIState* Top() { return mController.GetUIState(-1); }
    void Send(uint32_t type, void* data) { mController.SendUserMessage(type, data); }

    // A record of the piece in the region: before it the region held five
    // minions, two of which died.
    void QueueAttrition(uint32_t regionIndex, float timeStamp) {
        auto* piece = dynamic_cast<TEntWorldAttrition*>(Make(kAttritionPiece));
        ASSERT_NE(piece, nullptr);
        TRegionMinionStates before;
        before[kMinion].mPresent = 5;
        auto record = std::make_unique<TWorldAttritionEvent>(timeStamp, piece, Region(regionIndex), before);
        record->SetDeathList({{kMinion, 2}});
        Manager()->PostWorldEvent(std::move(record));
    }
    void SetPresent(uint32_t regionIndex, int32_t present) {
        TRegionMinionStates states;
        states[kMinion].mPresent = present;
        Region(regionIndex)->SetMinionState(states);
    }
    int32_t Present(uint32_t regionIndex) {
        auto found = Region(regionIndex)->GetMinionStates().find(kMinion);
        return found == Region(regionIndex)->GetMinionStates().end() ? 0 : found->second.mPresent;
    }

    bool mMadeTasks = false;
    TMouse mMouse;
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
    TGameGuiController mController;
    TVector2 mScreenSize;
};

TEST_F(WorldMapScreenTest, TheWorldButtonOpensTheOverviewOnceAndItsCloseButtonLeavesIt) {
    Send(UserWorldMap, nullptr);
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    EXPECT_EQ(mController.GetViewMode(), TGameGuiController::ViewWorldMap);
    EXPECT_FALSE(GetWorldMapParts().mTerritory->IsHidden());
    // A second press while the overview shows changes nothing.
    Send(UserWorldMap, nullptr);
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    EXPECT_EQ(mController.GetTopUIStateIndex(), 1);

    TGuiButtonClickMessage click(&GetWorldMapParts().mTerritory->GetClose());
    GetWorldMapParts().mTerritory->EventHandler(&click);
    EXPECT_EQ(Top(), &GetDefaultUIState());
    EXPECT_EQ(mController.GetViewMode(), TGameGuiController::ViewWorld);
    EXPECT_TRUE(GetWorldMapParts().mTerritory->IsHidden());
}

TEST_F(WorldMapScreenTest, TwoQueuedRecordsAreReplayedUntilAKeyRestoresEveryRegionAndEmptiesTheLog) {
    SetPresent(0, 3);
    SetPresent(1, 4);
    QueueAttrition(0, -30.0f);
    QueueAttrition(1, -10.0f);

    Send(UserWorldMap, nullptr);
    ASSERT_EQ(Top(), &GetWorldMapReplayUIState());
    EXPECT_EQ(mController.GetUIState(mController.GetTopUIStateIndex() - 1), &GetWorldMapUIState());
    EXPECT_EQ(GetWorldMapReplayUIState().GetStateID(), GetWorldMapRegionUIState().GetStateID());
    EXPECT_FALSE(GetWorldMapReplayUIState().AllowsSaving());
    EXPECT_TRUE(GetGameTimer().IsGamePaused());

    // The first frame starts the first record: its region goes back to the
    // state before the event, and the clock starts a second before it.
    GetWorldMapReplayUIState().Update();
    EXPECT_EQ(GetWorldMapReplayUIState().GetRegion(), Region(0));
    EXPECT_EQ(Present(0), 5);
    EXPECT_EQ(std::string(GetWorldMapParts().mTerritory->GetReplayTime().GetString().GetData()), "00:31 ago");
    EXPECT_FALSE(GetWorldMapParts().mTerritory->GetReplayTime().IsHidden());

    mKeyboard.KeyDown(KEY_SPACE);
    mKeyboard.Poll();
    EXPECT_FALSE(GetWorldMapReplayUIState().ProcessKeys(&mController));
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    EXPECT_TRUE(Manager()->GetEventLog().IsEmpty());
    EXPECT_EQ(Manager()->GetEventLog().GetSnapshotCount(), 0u);
    EXPECT_EQ(Present(0), 3);
    EXPECT_EQ(Present(1), 4);
    EXPECT_FALSE(GetGameTimer().IsGamePaused());
}

TEST_F(WorldMapScreenTest, AReplayRunsItsRecordsStepByStepAndPopsItselfWhenTheLogIsEmpty) {
    SetPresent(0, 3);
    QueueAttrition(0, -30.0f);
    Send(UserWorldMap, nullptr);
    ASSERT_EQ(Top(), &GetWorldMapReplayUIState());
    // Focus, wait, focus, deaths, wait: the camera arrives at once when the
    // target is reached, the waits end after a frame of real time.
    for (int frame = 0; frame < 200 && Top() == &GetWorldMapReplayUIState(); ++frame) {
        mClock.Step(0.05);
        GetRealTimeTimer().Update();
        GetWorldMapParts().mTable->GetGuiCamera().JumpToTarget();
        GetWorldMapReplayUIState().Update();
    }
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    EXPECT_TRUE(Manager()->GetEventLog().IsEmpty());
    EXPECT_EQ(Present(0), 3);
}

TEST_F(WorldMapScreenTest, Message37ChoosesTheViewByWhatWasClicked) {
    AddDescription(kAct, "ActOfInfamy", "RegionID=50000\nDuration=100\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct));
    ASSERT_NE(act, nullptr);
    Send(UserWorldMap, nullptr);

    Send(UserWorldMapSelect, Region(1));
    EXPECT_EQ(Top(), &GetWorldMapRegionUIState());
    EXPECT_EQ(GetWorldMapRegionUIState().GetRegion(), Region(1));
    EXPECT_EQ(GetWorldMapParts().mRegion->GetRegion(), Region(1));
    EXPECT_FALSE(IsWorldMapOverview());

    // The region already shown: nothing happens (the view is not entered
    // again, which would clear the overview flag).
    SetWorldMapOverview(true);
    Send(UserWorldMapSelect, Region(1));
    EXPECT_EQ(Top(), &GetWorldMapRegionUIState());
    EXPECT_TRUE(IsWorldMapOverview());
    EXPECT_EQ(mController.GetTopUIStateIndex(), 2);

    act->SetLocked(false);
    Send(UserWorldMapSelect, act);
    EXPECT_EQ(Top(), &GetWorldMapActUIState());
    EXPECT_EQ(mController.GetUIState(mController.GetTopUIStateIndex() - 1), &GetWorldMapUIState());
    EXPECT_EQ(GetWorldMapParts().mAct->GetAct(), act);

    // An act that is not available opens its region instead.
    act->SetLocked(true);
    Send(UserWorldMapSelect, act);
    EXPECT_EQ(Top(), &GetWorldMapRegionUIState());
    EXPECT_EQ(GetWorldMapRegionUIState().GetRegion(), Region(0));

    Send(UserWorldMapSelect, nullptr);
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    act->SetLocked(false);
}

TEST_F(WorldMapScreenTest, TheHomePoolsCountRequestsAndTheRegionsCountRecalls) {
    Send(UserWorldMap, nullptr);
    Send(UserWorldMapSelect, Region(0));
    ASSERT_EQ(Top(), &GetWorldMapRegionUIState());
    TWorldMapMinionSelection& home = GetWorldMapParts().mTerritory->GetMinionSelection();
    TWorldMapMinionSelection& abroad = GetWorldMapParts().mRegion->GetMinionSelection();
    Region(0)->AddRequested(kMinion);
    const size_t before = mController.mImmediateUserMessages.size();

    // Nothing is sent while both numbers of an entry are 0 or less.
    home.SetCounts(kMinion, 0, -1);
    home.Click(kMinion, +1);
    EXPECT_EQ(mController.mImmediateUserMessages.size(), before);

    // From the home pool the count asks for one more (none is free, so the
    // request stays as it was) ...
    home.SetCounts(kMinion, 1, 0);
    home.Click(kMinion, +1);
    ASSERT_EQ(mController.mImmediateUserMessages.size(), before + 1);
    EXPECT_EQ(mController.mImmediateUserMessages.back().ID, uint32_t(UserWorldMapRequest));
    EXPECT_EQ(Region(0)->GetRequestedCount(kMinion), 1);

    // ... while the same click on the region's selection calls one back.
    abroad.SetCounts(kMinion, 0, 1);
    abroad.Click(kMinion, +1);
    EXPECT_EQ(Region(0)->GetRequestedCount(kMinion), 0);
}

TEST_F(WorldMapScreenTest, TheQuickInfosShowOnlyOnceTheCameraIsNearAndNeverInATutorial) {
    const std::vector<TWorldMapQuickInfoDialog*>& quickInfos = GetWorldMapParts().mQuickInfos;
    ASSERT_EQ(quickInfos.size(), 20u);
    Send(UserWorldMap, nullptr);
    TWorldMapTableScene* table = GetWorldMapParts().mTable;
    table->GetGuiCamera().SetTargetOnPoint(TVector3(0.0f, 0.0f, 0.0f), 30.0f);
    table->GetGuiCamera().JumpToTarget();
    table->GetGuiCamera().SetTargetOnPoint(TVector3(0.0f, 0.0f, 0.0f), 5.5f);
    GetWorldMapUIState().Update();
    EXPECT_TRUE(quickInfos[0]->IsHidden()) << "the camera is still on its way";
    table->GetGuiCamera().JumpToTarget();
    GetWorldMapUIState().Update();
    EXPECT_FALSE(quickInfos[0]->IsHidden());
    EXPECT_EQ(std::string(quickInfos[0]->GetCash().GetString().GetData()), "");
    quickInfos[0]->Update();
    EXPECT_EQ(std::string(quickInfos[0]->GetCash().GetString().GetData()), "?") << "nothing is known of the region";

    GetWorldGrid().SetTutorialLevel(true);
    GetWorldMapUIState().Update();
    EXPECT_TRUE(quickInfos[0]->IsHidden());
    GetWorldGrid().SetTutorialLevel(false);
    // Leaving the overview hides them whatever the camera does.
    Send(UserWorldMapSelect, Region(0));
    EXPECT_TRUE(quickInfos[19]->IsHidden());
}

TEST_F(WorldMapScreenTest, AFigureOpensTheMinionViewWithItsTypesAbilitiesAndItsCloseGoesBackToTheRegion) {
    AddMinion(kMinion, "InfoModifier=3\nPerishModifier=0\n");
    Send(UserWorldMap, nullptr);
    TWorldMapFigureRequest figure;
    figure.mRegion = Region(2);
    figure.mDescriptionID = kMinion;
    Send(UserWorldMapShowMinion, &figure);
    ASSERT_EQ(Top(), &GetWorldMapMinionUIState());
    TWorldMapMinionDialog& dialog = *GetWorldMapParts().mMinion;
    const TString& info = LookupString(GetStringTable(), TResource::StrToID("GUI_WORLD_DOM_ABILITY_INCREASES_INFO"));
    EXPECT_STREQ(dialog.GetAbility(0).GetString().GetData(), info.GetData());
    for (int i = 1; i < 6; ++i) EXPECT_STREQ(dialog.GetAbility(i).GetString().GetData(), "") << i;

    TGuiButtonClickMessage close(&dialog.GetClose());
    dialog.EventHandler(&close);
    EXPECT_EQ(Top(), &GetWorldMapRegionUIState());
    EXPECT_EQ(GetWorldMapRegionUIState().GetRegion(), Region(2));
}

TEST_F(WorldMapScreenTest, TheRegionDialogsInformationBarHasADividerPerControlPanel) {
    EXPECT_EQ(GetWorldMapParts().mRegion->GetInfoPerPanel(), 2);
    Send(UserWorldMap, nullptr);
    Send(UserWorldMapSelect, Region(0));
    TWorldMapRegionDialog& dialog = *GetWorldMapParts().mRegion;
    // Seven needed: 7 / 2 = 3 dividers (not a multiple, so none less).
    EXPECT_EQ(dialog.GetShownDividerCount(), 3);
    EXPECT_FALSE(dialog.GetInfoBar().IsHidden()) << "nothing is known of the region yet";
    // Every activity button is off while no minion is there.
    TGuiButtonClickMessage hiding(&dialog.GetActivityButton(2));
    dialog.EventHandler(&hiding);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(dialog.GetActivityButton(i).IsEnabled()) << i;
}

// How many acts of the description are in the game.
int32_t ActsOf(uint32_t descriptionID) {
    int32_t count = 0;
    for (const TEntActOfInfamy* act : TEntActOfInfamy::GetAll())
        if (!act->IsDestroyed() && act->GetDescription()->GetDescriptionID() == descriptionID) ++count;
    return count;
}

TEST_F(WorldMapScreenTest, BuildingTheTableMakesOneEntityOfEachDescriptionFrom50300To51000) {
    for (uint32_t id : {50299u, 50300u, 50301u, 51000u, 51001u}) AddDescription(id, "ActOfInfamy", "RegionID=50000\n");
    // A level that already holds one (a save) keeps it alone.
    Make(50301)->AddToGame(GetGameSession()->GetLocalPlayer());
    DestroyWorldMapParts(&mController);
    CreateWorldMapParts(&mController);
    EXPECT_EQ(ActsOf(50299), 0);
    EXPECT_EQ(ActsOf(50300), 1);
    EXPECT_EQ(ActsOf(50301), 1);
    EXPECT_EQ(ActsOf(51000), 1);
    EXPECT_EQ(ActsOf(51001), 0);
    // The table built again (a new interface) makes none twice.
    DestroyWorldMapParts(&mController);
    CreateWorldMapParts(&mController);
    EXPECT_EQ(ActsOf(50300), 1);
    EXPECT_EQ(ActsOf(51000), 1);
}

TEST_F(WorldMapScreenTest, AnAvailableActStandsOnTheTableWhereAClickOpensItUntilActsAreSwitchedOff) {
    AddDescription(kAct, "ActOfInfamy", "RegionID=50000\nPosition=5,6\nDuration=100\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct));
    ASSERT_NE(act, nullptr);
    act->AddToGame(GetGameSession()->GetLocalPlayer());
    TWorldMapTableScene* table = GetWorldMapParts().mTable;
    ASSERT_NE(table, nullptr);
    const uint32_t name = TResource::StrToID(std::to_string(kAct).c_str());
    Send(UserWorldMap, nullptr);
    Frame(act, 0.1);
    TGui3DModel* blip = table->FindModelByName(name);
    ASSERT_NE(blip, nullptr) << "the overview shows the act's blip";
    EXPECT_FLOAT_EQ(blip->GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(blip->GetPosition().y, 6.0f);
    EXPECT_FLOAT_EQ(blip->GetPosition().z, 0.2f);

    blip->OnMouseButtonDown(0);
    mController.ProcessMessages();
    EXPECT_EQ(Top(), &GetWorldMapActUIState());
    EXPECT_EQ(GetWorldMapParts().mAct->GetAct(), act);

    // Without a model of its own the act has nothing to show in a detail
    // view; back on the overview its blip returns, and it goes once the
    // territory's switch hides the acts.
    Frame(act, 0.1);
    EXPECT_EQ(table->FindModelByName(name), nullptr);
    Send(UserWorldMapSelect, nullptr);
    Frame(act, 0.1);
    EXPECT_NE(table->FindModelByName(name), nullptr);
    table->ToggleDisplay(TWorldMapTableScene::ShowActs);
    Frame(act, 0.1);
    EXPECT_EQ(table->FindModelByName(name), nullptr);
    table->ToggleDisplay(TWorldMapTableScene::ShowActs);
    act->Destroy();
}

TEST_F(WorldMapScreenTest, TheTransferButtonShowsWhileATransferIsAvailableAndItsYesBeginsIt) {
    TWorldMapTerritoryDialog& territory = *GetWorldMapParts().mTerritory;
    Send(UserWorldMap, nullptr);
    territory.Update();
    EXPECT_TRUE(territory.GetIslandTransferButton().IsHidden());
    GetIslandTransfer().SetAvailable(true);
    territory.Update();
    ASSERT_FALSE(territory.GetIslandTransferButton().IsHidden());

    // The button only asks; the yes answer begins the transfer to the
    // configured second island and brings the island back.
    const int32_t boxes = GetGenericYesNoBoxCount();
    TGuiButtonClickMessage click(&territory.GetIslandTransferButton());
    territory.EventHandler(&click);
    EXPECT_EQ(GetGenericYesNoBoxCount(), boxes + 1);
    TIslandTransferCommand yes;
    yes.Execute();
    EXPECT_EQ(std::string(GetIslandTransfer().GetDestinationIslandName().GetData()), "Island_Two_Objectives.lay");
    EXPECT_FALSE(GetIslandTransfer().IsAvailable()) << "a transfer begins once";
    EXPECT_EQ(Top(), &GetDefaultUIState());
    EXPECT_EQ(GetGenericYesNoBoxCount(), boxes + 2) << "the box saying the transfer is under way";
    ResetIslandTransfer();
}

TEST_F(WorldMapScreenTest, TheTerritoryShowsTheAgencysHeatTheNotorietyTheCashAndTheIncome) {
    TWorldMapTerritoryDialog& territory = *GetWorldMapParts().mTerritory;
    mAgencies[0]->ChangeHeat(30);
    mAgencies[0]->SetWorldHeat(80);
    mAgencies[1]->ChangeNotoriety(12);
    territory.SetRegion(Region(0));
    EXPECT_EQ(territory.GetHeat().GetValue(), 100) << "heat and world heat, at most 100";
    EXPECT_EQ(territory.GetNotoriety().GetValue(), GetTotalNotoriety());
    EXPECT_GE(GetTotalNotoriety(), 12);
    ASSERT_TRUE(territory.GetCashDigits().IsBound());
    EXPECT_EQ(territory.GetCashDigits().GetDisplay()->GetValue(), GetGameSession()->GetLocalPlayer()->GetCash());
    EXPECT_EQ(territory.GetCashDigits().GetDisplay()->GetDigitCount(), 10);
    EXPECT_EQ(territory.GetIncomeDigits().GetDisplay()->GetValue(), GetWorldDominationIncome());
    EXPECT_EQ(territory.GetIncomeIntervalDigits().GetDisplay()->GetValue(), 5) << "the looting interval";
    // Without a region there is no agency and no heat.
    territory.SetRegion(nullptr);
    EXPECT_EQ(territory.GetHeat().GetValue(), 0);
}

TEST_F(WorldMapScreenTest, TheActDialogListsTheMinionsNeededAndPresentAndHidesItsNumbersWhileTheRegionIsUnknown) {
    AddMinion(kMinion, "");
    AddDescription(kAct, "ActOfInfamy", "RegionID=50001\nDuration=125\nMinionRequired=7300,2\nNotorietyIncrease=7\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct));
    ASSERT_NE(act, nullptr);
    SetPresent(1, 3);
    act->AddToGame(GetGameSession()->GetLocalPlayer());
    Frame(act, 0.0);
    TWorldMapActDialog& dialog = *GetWorldMapParts().mAct;
    dialog.SetAct(act);
    // Nothing is known of the region yet: the numbers are unknown.
    EXPECT_FALSE(dialog.GetUnknownInfo().IsHidden());
    // Enough information for the region's secrecy of 10.
    Manager()->AdjustInfoLevel(10);
    dialog.RefreshNumbers();
    EXPECT_FALSE(dialog.GetRequirement(0).IsHidden());
    EXPECT_EQ(std::string(dialog.GetRequirementNumber(0).GetString().GetData()), "2");
    EXPECT_EQ(std::string(dialog.GetResourceNumber(0).GetString().GetData()), "3") << "present in the region";
    for (int32_t row = 1; row < TWorldMapActDialog::kRows; ++row)
        EXPECT_TRUE(dialog.GetRequirement(row).IsHidden()) << row;
    EXPECT_EQ(dialog.GetMinutes().GetDisplay()->GetValue(), 2);
    EXPECT_EQ(dialog.GetSeconds().GetDisplay()->GetValue(), 5);
    EXPECT_EQ(dialog.GetInfamy().GetDisplay()->GetValue(), 7);
    EXPECT_TRUE(dialog.GetUnknownInfo().IsHidden());
    EXPECT_TRUE(dialog.GetCompleted().IsHidden());
    act->Destroy();
}

TEST_F(WorldMapScreenTest, TheAlertShowsTheLossesAndFadesOutTwoSecondsAfterTheLast) {
    TWorldMapAlertIndicator alert;
    alert.Bind(&mController, &mController);
    const int32_t before = GetWorldAttritionLossesToAnnounce();
    AddWorldAttritionLosses(3 - before);
    mClock.Step(1.5);
    alert.Update();
    AddWorldAttritionLosses(3);
    EXPECT_EQ(std::string(alert.GetDeaths().GetString().GetData()), "6");
    mClock.Step(1.0);
    alert.Update();
    EXPECT_FALSE(alert.GetIcon(2).IsHidden());
    EXPECT_EQ(alert.GetIcon(2).GetBlendColour().GetAlpha(), 127);
    EXPECT_EQ(GetWorldAttritionLossesToAnnounce(), 6);
    mClock.Step(1.5);
    alert.Update();
    EXPECT_EQ(GetWorldAttritionLossesToAnnounce(), 0);
    alert.Update();
    EXPECT_TRUE(alert.GetIcon(2).IsHidden());
    EXPECT_TRUE(alert.GetDeaths().IsHidden());
}

} // namespace
