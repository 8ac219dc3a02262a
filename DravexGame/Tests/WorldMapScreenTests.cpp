// The world map's screens: the bar's world button opens the overview, which
// replays the queued world events first; a key ends the replay and every
// region shows its real minions again; message 37 chooses the view by what
// was clicked; the minion selections request and recall minions.
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/WorldMapDialogs.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GuiCamera.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/WorldMapScreenSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/FigureBase.h"
#include "DravexGame/WorldMap/WorldAttrition.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/World2D.h"

#include <algorithm>
#include <numbers>
#include "DravexGame/WorldMap/MinionSelectionScene.h"
#include "DravexGame/Game/RenderList.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/WorldMap/WorldMapAlertIndicator.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/WorldEventLog.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "DravexGame/WorldMap/WorldMapUIStates.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnBase/General/Console.h"

#include "TarnGUI/Framework/SpriteFactory.h"

#include <gtest/gtest.h>

extern TCVar<bool> DF_CameraConstraints;

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace worldmaptest;

constexpr uint32_t kMinion = 7300;
constexpr uint32_t kAct = 60460;

class WorldMapScreenTest : public TWorldMapScreenFixture {
protected:
    void SetUp() override {
        // The first region needs seven information; a control panel brings two.
        mFirstRegionText += "Secrecy=7\n";
        TWorldMapScreenFixture::SetUp();
    }
    void BeforeInterface() override { AddDescription(13005, "Object", "IsControlConsole\nWorldDominationEffect=2\n"); }

    TUIState* Top() { return mController.GetUIState(-1); }
    void Send(uint32_t type, void* data) { mController.SendUserMessage(type, data); }

    // A piece of the description, lasting the seconds, in region 0 whose
    // view the player opened by clicking its model on the table; null when
    // it could not be opened.
    TEntWorldAttrition* OpenPieceView(uint32_t descriptionID, int seconds) {
        const std::string duration = std::to_string(seconds);
        AddDescription(descriptionID, "WorldAttrition",
                       "ObjName=Spies\nFilename=piece.gr2\nMinDuration=" + duration + "\nMaxDuration=" + duration +
                           "\nAttritionInterval=50\n");
        auto* piece = dynamic_cast<TEntWorldAttrition*>(Make(descriptionID));
        if (!piece) return nullptr;
        piece->AddToGame(GetGameSession()->GetLocalPlayer());
        piece->AttachToRegion(Region(0));
        Manager()->AdjustInfoLevel(8);
        Send(UserWorldMap, nullptr);
        Frame(piece, 0.1);
        TGui3DModel* model =
            GetWorldMapParts().mTable->FindModelByName(TResource::StrToID(std::to_string(descriptionID).c_str()));
        if (!piece->IsOnTable() || !model) return nullptr;
        model->OnMouseButtonDown(0);
        return Top() == &GetWorldMapAttritionUIState() && GetWorldMapAttritionUIState().GetPiece() == piece ? piece
                                                                                                            : nullptr;
    }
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
};

TEST_F(WorldMapScreenTest, TheWorldButtonOpensTheOverviewOnceAndItsCloseButtonLeavesIt) {
    Send(UserWorldMap, nullptr);
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    EXPECT_EQ(mController.GetViewMode(), TGameGuiController::ViewWorldMap);
    EXPECT_FALSE(GetWorldMapParts().mTerritory->IsHidden());
    // The island's camera takes no requests while the map shows.
    TGameCamera& camera = mController.GetCamera();
    mController.SetInputFlags(TGameCamera::FlyToAvatar);
    mController.Update();
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFree);
    // A second press while the overview shows changes nothing.
    Send(UserWorldMap, nullptr);
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    EXPECT_EQ(mController.GetTopUIStateIndex(), 1);

    TGuiButtonClickMessage click(&GetWorldMapParts().mTerritory->GetClose());
    GetWorldMapParts().mTerritory->EventHandler(&click);
    EXPECT_EQ(Top(), &GetDefaultUIState());
    EXPECT_EQ(mController.GetViewMode(), TGameGuiController::ViewWorld);
    EXPECT_TRUE(GetWorldMapParts().mTerritory->IsHidden());
    mController.SetInputFlags(TGameCamera::FlyToAvatar);
    mController.Update();
    EXPECT_EQ(camera.GetMode(), TGameCamera::ModeFly) << "back on the island it does";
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

TEST_F(WorldMapScreenTest, EachQuickInfoFloatsOverItsRegionAsTheTableCameraSeesIt) {
    // The regions in a grid ahead of the table camera's resting place.
    const TGuiCamera& resting = GetWorldMapParts().mTable->GetGuiCamera();
    for (uint32_t i = 0; i < 20; ++i)
        Region(i)->SetPosition(resting.GetFrom() + resting.GetDir() * 20.0f +
                               TVector3(float(i % 5) - 2.0f, 0.0f, (float(i / 5) - 1.5f) * 0.5f));
    DestroyWorldMapParts(&mController);
    CreateWorldMapParts(&mController);
    const std::vector<TWorldMapQuickInfoDialog*>& quickInfos = GetWorldMapParts().mQuickInfos;
    ASSERT_EQ(quickInfos.size(), 20u);
    const TCamera& camera = *GetWorldMapParts().mTable->GetCamera();
    std::set<std::pair<float, float>> places;
    for (uint32_t i = 0; i < 20; ++i) {
        TVector2 pixel;
        ASSERT_TRUE(TScreen::TransformFastV3ToScreenV2(camera, Region(i)->GetPosition(), pixel)) << i;
        const TVector3& at = quickInfos[i]->GetControlTrans();
        EXPECT_EQ(at.x, std::floor(pixel.x / 1000.0f * 1024.0f - 9.0f)) << i;
        EXPECT_EQ(at.y, std::floor(pixel.y / 1000.0f * 768.0f - 14.0f)) << i;
        places.insert({at.x, at.y});
    }
    EXPECT_EQ(places.size(), 20u) << "one place a region";
}

namespace {

// The first region has a model on the table, of the fixture's text.
class WorldMapRegionModelTest : public WorldMapScreenTest {
protected:
    explicit WorldMapRegionModelTest(std::string model) : mRegionModel(std::move(model)) {}
    void SetUp() override {
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            if (std::string(name) != "region0.gr2") return false;
            text = mRegionModel;
            return true;
        });
        mFirstRegionText = "Filename=region0.gr2\n";
        WorldMapScreenTest::SetUp();
    }
    void TearDown() override {
        WorldMapScreenTest::TearDown();
        TElementClump::SetModelSource(nullptr);
    }
    std::string mRegionModel;
};

// The model is laid out in the table's space, away from the region's own
// place, as the table's region models are.
class WorldMapLaidOutRegionTest : public WorldMapRegionModelTest {
protected:
    WorldMapLaidOutRegionTest() : WorldMapRegionModelTest("Radius=6\nBounds=-64,26,0,-56,34,1\n") {}
};

} // namespace

TEST_F(WorldMapLaidOutRegionTest, TheQuickInfoFloatsOverTheMiddleOfTheRegionsModel) {
    // The model's middle, (-60, 30, 0.5) from the region, ahead of the
    // table camera's resting place.
    const TGuiCamera& resting = GetWorldMapParts().mTable->GetGuiCamera();
    const TVector3 middle = resting.GetFrom() + resting.GetDir() * 20.0f;
    Region(0)->SetPosition(middle - TVector3(-60.0f, 30.0f, 0.5f));
    Region(0)->UpdateTransform();
    DestroyWorldMapParts(&mController);
    CreateWorldMapParts(&mController);
    TVector2 pixel;
    ASSERT_TRUE(TScreen::TransformFastV3ToScreenV2(*GetWorldMapParts().mTable->GetCamera(), middle, pixel));
    const TVector3& at = GetWorldMapParts().mQuickInfos.at(0)->GetControlTrans();
    EXPECT_EQ(at.x, std::floor(pixel.x / 1000.0f * 1024.0f - 9.0f));
    EXPECT_EQ(at.y, std::floor(pixel.y / 1000.0f * 768.0f - 14.0f));
}

TEST_F(WorldMapScreenTest, AFigureOpensTheMinionViewWithItsTypesAbilitiesAndItsCloseGoesBackToTheRegion) {
    constexpr uint32_t kOther = kMinion + 1;
    AddMinion(kMinion, "PerishModifier=1\n");
    AddMinion(kOther, "InfoModifier=3\nPerishModifier=0\n");
    TRegionMinionStates states;
    states[kMinion].mPresent = 2;
    states[kOther].mPresent = 1;
    Region(2)->SetMinionState(states);
    TWorldMapTableScene* table = GetWorldMapParts().mTable;
    table->RefreshRegion(Region(2));
    Send(UserWorldMap, nullptr);
    // The second kind's figure, clicked as the scene passes a left press on.
    const TGuiFigureStack* figure = table->GetFigureSlots(Region(2)).at(1);
    ASSERT_EQ(figure->GetMinionDescriptionID(), kOther);
    const TVector3 at = figure->GetStackPosition();
    figure->GetFigure()->OnMouseButtonDown(0);
    ASSERT_EQ(Top(), &GetWorldMapMinionUIState());
    TWorldMapMinionDialog& dialog = *GetWorldMapParts().mMinion;
    const TString& info = LookupString(GetStringTable(), TResource::StrToID("GUI_WORLD_DOM_ABILITY_INCREASES_INFO"));
    EXPECT_STREQ(dialog.GetAbility(0).GetString().GetData(), info.GetData());
    for (int i = 1; i < 6; ++i) EXPECT_STREQ(dialog.GetAbility(i).GetString().GetData(), "") << i;
    // The camera looks at a point 2.5 east of the figure from 10 away.
    const TGuiCamera& camera = table->GetGuiCamera();
    const TVector3 aim = camera.GetTargetPosition() + camera.GetTargetOrientation() * TGuiCamera::kForward * 10.0f;
    EXPECT_NEAR(aim.x, at.x + 2.5f, 1e-4f);
    EXPECT_NEAR(aim.y, at.y, 1e-4f);
    EXPECT_NEAR(aim.z, at.z, 1e-4f);

    TGuiButtonClickMessage close(&dialog.GetClose());
    dialog.EventHandler(&close);
    EXPECT_EQ(Top(), &GetWorldMapRegionUIState());
    EXPECT_EQ(GetWorldMapRegionUIState().GetRegion(), Region(2));
}

TEST_F(WorldMapScreenTest, AnAttritionPieceStandsOnTheTableWhileItsRegionIsKnownAndMinionsShowAndItsClickOpensIt) {
    constexpr uint32_t kShownPiece = kAttritionPiece + 1;
    AddDescription(kShownPiece, "WorldAttrition",
                   "ObjName=Spies\nFilename=piece.gr2\nMinDuration=100\nMaxDuration=100\n"
                   "AttritionInterval=50\nBaseGeometry=piece_base.gr2\n");
    TWorldMapTableScene* table = GetWorldMapParts().mTable;
    auto* hidden = dynamic_cast<TEntWorldAttrition*>(Make(kShownPiece));
    auto* piece = dynamic_cast<TEntWorldAttrition*>(Make(kShownPiece));
    ASSERT_NE(piece, nullptr);
    for (auto [entity, region] : {std::pair{hidden, 3u}, std::pair{piece, 0u}}) {
        entity->AddToGame(GetGameSession()->GetLocalPlayer());
        entity->AttachToRegion(Region(region));
    }
    // Enough information for region 0's secrecy of 7, not for region 3's 10.
    Manager()->AdjustInfoLevel(8);
    Send(UserWorldMap, nullptr);
    Frame(hidden, 0.1);
    Frame(piece, 0.1);
    EXPECT_FALSE(hidden->IsOnTable()) << "nothing is known of region 3";
    ASSERT_TRUE(piece->IsOnTable());
    ASSERT_NE(piece->GetBase(), nullptr);
    EXPECT_EQ(piece->GetBase()->GetClump()->GetRayWorld(), table->Get3DWorld());
    // Off with the table's minions, back with them.
    table->ToggleDisplay(TWorldMapTableScene::ShowMinions);
    Frame(piece, 0.1);
    EXPECT_FALSE(piece->IsOnTable());
    EXPECT_EQ(piece->GetBase(), nullptr);
    table->ToggleDisplay(TWorldMapTableScene::ShowMinions);
    Frame(piece, 0.1);
    ASSERT_TRUE(piece->IsOnTable());

    TGui3DModel* model = table->FindModelByName(TResource::StrToID(std::to_string(kShownPiece).c_str()));
    ASSERT_NE(model, nullptr);
    model->OnMouseButtonDown(0);
    EXPECT_EQ(Top(), &GetWorldMapAttritionUIState());
    EXPECT_STREQ(GetWorldMapParts().mAttrition->GetName().GetString().GetData(),
                 piece->GetDescription()->GetShortName().GetData());

    // Held by the replay, an ended piece stays until the replay ends.
    Send(UserWorldMapSelect, nullptr);
    auto record = std::make_unique<TWorldAttritionEvent>(GetGameTimer().GetFrameTimeSeconds(), piece, Region(0),
                                                         TRegionMinionStates());
    Manager()->PostWorldEvent(std::move(record));
    piece->AddRef();
    mController.PopUIState();
    Send(UserWorldMap, nullptr);
    ASSERT_EQ(Top(), &GetWorldMapReplayUIState());
    GetWorldMapReplayUIState().Update();
    EXPECT_TRUE(piece->IsHeldByReplay());
    piece->Destroy();
    EXPECT_TRUE(piece->IsOnTable()) << "still shown by the replay";
    TGui3DModel* shown = table->FindModelByName(TResource::StrToID(std::to_string(kShownPiece).c_str()));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPickMode(), TGui3DModel::PickNone) << "but no longer clicked";
    mController.PopUIState();
    EXPECT_FALSE(piece->IsHeldByReplay());
    EXPECT_EQ(piece->GetClump(), nullptr) << "gone with the replay";
    piece->Release();
    hidden->Destroy();
}

// A piece that runs out while a cut-scene covers its view is gone when the
// view comes back: the view shows none.
TEST_F(WorldMapScreenTest, AnAttritionPieceThatRanOutBehindACutSceneIsNoneWhenItsViewComesBack) {
    TEntWorldAttrition* piece = OpenPieceView(kAttritionPiece + 2, 1);
    ASSERT_NE(piece, nullptr);

    const uint32_t pieceID = piece->GetEntityID();
    mController.PushUIState(&GetCutSceneUIState(), -1);
    Frame(piece, 2.0); // runs out and destroys itself
    EXPECT_EQ(FindEntity(pieceID), nullptr) << "nobody held it: freed";
    mController.PopUIState();
    EXPECT_EQ(Top(), &GetWorldMapAttritionUIState());
    EXPECT_EQ(GetWorldMapAttritionUIState().GetPiece(), nullptr);
}

// Covered by a cut-scene and shown again, the view still shows its piece,
// and its close button leads back to the piece's region.
TEST_F(WorldMapScreenTest, AnAttritionViewCoveredAndResumedShowsItsPieceAndClosesToItsRegion) {
    TEntWorldAttrition* piece = OpenPieceView(kAttritionPiece + 3, 100);
    ASSERT_NE(piece, nullptr);

    mController.PushUIState(&GetCutSceneUIState(), -1);
    Frame(piece, 0.1);
    mController.PopUIState();
    ASSERT_EQ(Top(), &GetWorldMapAttritionUIState());
    TWorldMapAttritionDialog& dialog = *GetWorldMapParts().mAttrition;
    EXPECT_EQ(dialog.GetAttrition(), piece) << "the dialog shows the piece again";
    TGuiButtonClickMessage close(&dialog.GetCloseButton());
    dialog.EventHandler(&close);
    EXPECT_EQ(Top(), &GetWorldMapRegionUIState());
    EXPECT_EQ(GetWorldMapRegionUIState().GetRegion(), Region(0)) << "back to where it was opened";
    mController.PopUIState();
    piece->Destroy();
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
    // A right click on a model of the table returns to the overview.
    blip->OnMouseButtonDown(1);
    EXPECT_EQ(Top(), &GetWorldMapUIState());
    blip->OnMouseButtonDown(0);
    mController.ProcessMessages();
    ASSERT_EQ(Top(), &GetWorldMapActUIState());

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

// A level that starts without the world map's manager builds the table
// (its quick infos and one entity of each table description) as soon as
// the manager comes about, not when the map is first opened: a game saved
// before then and loaded builds it at once, and the two would otherwise
// hold different entities until the map opens.
TEST_F(WorldMapScreenTest, AManagerMadeAfterTheInterfaceBuildsTheTableAtOnce) {
    constexpr uint32_t kTablePiece = 50300;
    AddDescription(kTablePiece, "WorldAttrition");
    DestroyWorldMapParts(&mController);
    Manager()->Destroy();
    ASSERT_EQ(FindWorldDominationManager(), nullptr);
    CreateWorldMapParts(&mController);
    EXPECT_TRUE(GetWorldMapParts().mQuickInfos.empty()) << "no manager yet";

    // The interface bar asks for the manager every frame.
    ASSERT_NE(Manager(), nullptr);
    EXPECT_EQ(GetWorldMapParts().mQuickInfos.size(), 20u);
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    EXPECT_EQ(player->GetTypeCounts().GetCountByDescriptionID(kTablePiece), 1);
    Send(UserWorldMap, nullptr);
    EXPECT_EQ(player->GetTypeCounts().GetCountByDescriptionID(kTablePiece), 1) << "opening the map makes no second";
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

TEST_F(WorldMapScreenTest, TheRegionDialogShowsAKnownRegionsRatingsCashProgressAndMemoryCountdown) {
    AddMinion(kMinion, "");
    Arrive(Region(0), kMinion);
    ASSERT_EQ(Region(0)->GetActivity(), TEntWorldRegion::Stealing);
    // The region's secrecy of 7 is met only by what the world remembers.
    Manager()->AdjustMemoryLength(30);
    Manager()->AdjustInfoLevel(8);
    Manager()->AdjustInfoLevel(-8);
    ASSERT_TRUE(Region(0)->IsInfoKnown());
    Send(UserWorldMap, nullptr);
    Send(UserWorldMapSelect, Region(0));
    TWorldMapRegionDialog& dialog = *GetWorldMapParts().mRegion;
    const TEntWorldRegionDescription* description = Region(0)->GetRegionDescription();
    EXPECT_EQ(dialog.GetCashRating().GetDisplay()->GetValue(), description->GetCashRating());
    EXPECT_EQ(dialog.GetJusticeRating().GetDisplay()->GetValue(), description->GetJusticeRating());
    EXPECT_EQ(dialog.GetCashBar().GetValue(), std::min(Region(0)->GetCashPotential(false), 100));
    EXPECT_EQ(std::string(dialog.GetCashValue().GetString().GetData()),
              "$" + std::to_string(Region(0)->GetCash(false)));
    EXPECT_EQ(dialog.GetCompleteBar().GetValue(), int(Region(0)->GetActivityProgress() * 100.0f));
    char countdown[32];
    std::snprintf(countdown, sizeof(countdown), "%.01fs", double(Manager()->GetMemoryTimeLeft()));
    EXPECT_EQ(std::string(dialog.GetInfoTimeout().GetString().GetData()), countdown);
    EXPECT_FALSE(dialog.GetInfoStatus(1).IsHidden());
    EXPECT_TRUE(dialog.GetInfoStatus(0).IsHidden());

    // Known for itself again, plotting: no countdown, no cash.
    Manager()->AdjustInfoLevel(8);
    Region(0)->SetActivity(TEntWorldRegion::Plotting);
    dialog.Refresh();
    EXPECT_TRUE(dialog.GetInfoStatus(1).IsHidden());
    EXPECT_TRUE(dialog.GetInfoTimeout().IsHidden());
    EXPECT_FALSE(dialog.GetInfoStatus(0).IsHidden());
    EXPECT_EQ(dialog.GetCashBar().GetValue(), 0);
    EXPECT_EQ(std::string(dialog.GetCashValue().GetString().GetData()), "$0");
}

TEST_F(WorldMapScreenTest, TheActDialogShowsTheBriefingAndScrollsItsRegionAPageAtATime) {
    AddDescription(kAct, "ActOfInfamy", "RegionID=50001\nDuration=125\nMissionBriefingText=GUI_BRIEFING_HEIST\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct));
    ASSERT_NE(act, nullptr);
    act->AddToGame(GetGameSession()->GetLocalPlayer());
    TWorldMapActDialog& dialog = *GetWorldMapParts().mAct;
    dialog.SetAct(act);
    const TString& briefing = LookupString(GetStringTable(), act->GetActDescription()->mMissionBriefingText);
    ASSERT_NE(act->GetActDescription()->mMissionBriefingText, 0u);
    EXPECT_STREQ(dialog.GetMissionDescription().GetString().GetData(), briefing.GetData());

    // A window of 80 over content 300 high: pages of 80, the last one short.
    TScrollRegion& region = dialog.GetScrollRegion();
    region.SetSize(TVector2(304.0f, 80.0f));
    dialog.GetMissionDescription().SetSize(TVector2(280.0f, 300.0f));
    dialog.SetAct(act);
    const float top = region.GetTarget().y;
    ASSERT_EQ(top, region.GetTop()) << "a new act starts at the top";
    const float bottom = region.GetBottom();
    ASSERT_GT(bottom - top, 160.0f) << "more than two pages to scroll";
    ASSERT_LT(bottom - top, 240.0f);
    TGuiButtonClickMessage down(&dialog.GetScrollButton(false));
    TGuiButtonClickMessage up(&dialog.GetScrollButton(true));
    for (float expected : {top + 80.0f, top + 160.0f, bottom, bottom}) {
        dialog.EventHandler(&down);
        EXPECT_FLOAT_EQ(region.GetTarget().y, expected) << "down";
    }
    dialog.EventHandler(&up);
    EXPECT_FLOAT_EQ(region.GetTarget().y, bottom - 80.0f) << "up";
    dialog.SetAct(act);
    EXPECT_FLOAT_EQ(region.GetTarget().y, top) << "shown again from the top";
    dialog.EventHandler(&up);
    EXPECT_FLOAT_EQ(region.GetTarget().y, top) << "nothing above the top";
    // The dialog and the act view keep the act by ID: once it goes, they
    // hold none.
    GetWorldMapActUIState().SetAct(act);
    act->Destroy();
    EXPECT_EQ(dialog.GetAct(), nullptr);
    EXPECT_EQ(GetWorldMapActUIState().GetAct(), nullptr);
    dialog.Update();
    dialog.RefreshNumbers();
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

namespace {

uint32_t Texture(const char* name) { return TResource::StrToID(name); }

// The selection's stand with its five number dummies, and its numbers.
// A description's short name as the tooltips show it.
std::string ShortNameText(uint32_t descriptionID) {
    const TEntityDescription* description = FindEntityDescription(descriptionID);
    const char* name = description ? description->GetShortName().GetData() : nullptr;
    return name ? name : "";
}

class TSelectionModels {
public:
    TSelectionModels() {
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            const std::string file(name);
            if (file == "WorldMap_MinionSelect_A.gr2")
                text = "Radius=1.4\nBounds=-0.7,-0.5,0,0.7,0.5,2.6\n"
                       "Dummy=Pos_Dummy_NumberDisplay_Big01,-0.25,0.3,2.2,0,1,0\n"
                       "Dummy=Pos_Dummy_NumberDisplay_Big02,0.25,0.3,2.2,0,1,0\n"
                       "Dummy=Pos_Dummy_NumberDisplay_Small01,-0.4,0.3,1.6,0,1,0\n"
                       "Dummy=Pos_Dummy_NumberDisplay_Small02,0,0.3,1.6,0,1,0\n"
                       "Dummy=Pos_Dummy_NumberDisplay_Small03,0.4,0.3,1.6,0,1,0\n";
            else if (file.rfind("WorldMap_MinionSelect_NumberDisplay", 0) == 0)
                text = "Radius=0.3\nBounds=-0.2,-0.05,-0.2,0.2,0.05,0.2\n";
            else
                return false;
            return true;
        });
    }
    ~TSelectionModels() { TElementClump::SetModelSource(nullptr); }
};

} // namespace

TEST_F(WorldMapScreenTest, TheSelectionsStandsRowUpByDescriptionWithTheirCountAndPendingNumbers) {
    TSelectionModels models;
    TWorldMapMinionSelection& home = GetWorldMapParts().mTerritory->GetMinionSelection();
    TMinionSelectionScene* scene = home.GetScene();
    ASSERT_NE(scene, nullptr);
    home.SetCounts(7300, 0, 0);
    EXPECT_TRUE(scene->GetEntries().empty()) << "nothing for a type without minions";
    home.SetCounts(7400, 0, 3);
    home.SetCounts(7300, 5, 0);
    home.SetCounts(7200, 1, -2);
    ASSERT_EQ(scene->GetEntries().size(), 3u);
    const TMinionSelectionEntry* middle = scene->FindEntry(7300);
    const TMinionSelectionEntry* last = scene->FindEntry(7400);
    EXPECT_FLOAT_EQ(middle->GetStand()->GetPosition().x, 1.7f);
    EXPECT_FLOAT_EQ(last->GetStand()->GetPosition().x, 3.4f);

    // Count 5: 0 at Big01, 5 at Big02; a pending 0 is hidden.
    const TModelNumberDisplay& count = middle->GetCountDisplay();
    EXPECT_EQ(count.GetCurrentTexture(0), Texture("Numbers_D_5.tga")) << "Big02, the units";
    EXPECT_EQ(count.GetCurrentTexture(1), Texture("Numbers_D_0.tga")) << "Big01, the tens";
    EXPECT_FALSE(middle->GetNumber(TMinionSelectionEntry::Small01)->IsVisible());
    // Pending -2: minus, 0, 2 at Small01, 02, 03; pending 3: plus, 0, 3.
    struct {
        uint32_t description;
        const char* sign;
        const char* units;
    } pending[] = {{7200, "Numbers_D_minus.tga", "Numbers_D_2.tga"}, {7400, "Numbers_D_plus.tga", "Numbers_D_3.tga"}};
    for (const auto& row : pending) {
        const TMinionSelectionEntry* entry = scene->FindEntry(row.description);
        const TModelNumberDisplay& display = entry->GetPendingDisplay();
        EXPECT_EQ(display.GetCurrentTexture(2), Texture(row.sign)) << row.description;
        EXPECT_EQ(display.GetCurrentTexture(1), Texture("Numbers_D_0.tga")) << row.description;
        EXPECT_EQ(display.GetCurrentTexture(0), Texture(row.units)) << row.description;
        EXPECT_TRUE(entry->GetNumber(TMinionSelectionEntry::Small01)->IsVisible()) << row.description;
    }
    // The stand's dummies place the numbers.
    const TVector3 big01 = middle->GetNumber(TMinionSelectionEntry::Big01)->GetPosition();
    EXPECT_FLOAT_EQ(big01.x, 1.7f - 0.25f);
    EXPECT_FLOAT_EQ(big01.z, 2.2f);

    // Removing the first entry closes the row up.
    home.SetCounts(7200, 0, 0);
    EXPECT_EQ(scene->FindEntry(7200), nullptr);
    EXPECT_FLOAT_EQ(scene->FindEntry(7300)->GetStand()->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(scene->FindEntry(7400)->GetStand()->GetPosition().x, 1.7f);
    home.Clear();
    EXPECT_TRUE(scene->GetEntries().empty());
}

TEST_F(WorldMapScreenTest, TheStandAndCountSendPlusOneThePendingNumberMinusOneAndNothingWithoutMinions) {
    Send(UserWorldMap, nullptr);
    Send(UserWorldMapSelect, Region(0));
    TWorldMapMinionSelection& home = GetWorldMapParts().mTerritory->GetMinionSelection();
    home.SetCounts(kMinion, 2, 1);
    const TMinionSelectionEntry* entry = home.GetScene()->FindEntry(kMinion);
    ASSERT_NE(entry, nullptr);
    const size_t before = mController.mImmediateUserMessages.size();
    struct {
        TGui3DModel* model;
        uint32_t message;
    } clicks[] = {{entry->GetStand(), UserWorldMapRequest},
                  {entry->GetNumber(TMinionSelectionEntry::Big02), UserWorldMapRequest},
                  {entry->GetNumber(TMinionSelectionEntry::Small01), UserWorldMapRecall}};
    size_t sent = before;
    for (const auto& click : clicks) {
        click.model->OnMouseButtonDown(0);
        ASSERT_EQ(mController.mImmediateUserMessages.size(), ++sent);
        EXPECT_EQ(mController.mImmediateUserMessages.back().ID, click.message);
    }
    // The right button does nothing; nor does a click while both numbers
    // are 0 or less.
    entry->GetStand()->OnMouseButtonDown(1);
    home.SetCounts(kMinion, 0, -1);
    entry->GetNumber(TMinionSelectionEntry::Small03)->OnMouseButtonDown(0);
    EXPECT_EQ(mController.mImmediateUserMessages.size(), sent);
}

TEST_F(WorldMapScreenTest, TheCameraLooksThroughTheControlsCentreAtTheStandOfTheRowsIndex) {
    TSelectionModels models;
    Send(UserWorldMap, nullptr);
    TWorldMapMinionSelection& home = GetWorldMapParts().mTerritory->GetMinionSelection();
    for (uint32_t d : {7200u, 7300u, 7400u, 7500u, 7600u}) home.SetCounts(d, 1, 0);
    TMinionSelectionScene* scene = home.GetScene();
    *home.GetWorldClipRegion() = TGuiClipRegion(TRectangle(320.0f, 608.0f, 8.0f, 120.0f));
    auto centre = [&] {
        scene->Process();
        scene->GetGuiCamera().JumpToTarget();
        TGui3DModel* picked = scene->PickModel(scene->GetCamera()->GetRay(TVector2(0.5f, 0.5f)));
        for (const auto& [description, entry] : scene->GetEntries())
            if (entry->GetStand() == picked) return description;
        return 0u;
    };
    EXPECT_EQ(centre(), 7400u) << "centred, the middle stand";
    home.Scroll(+1);
    EXPECT_EQ(home.GetIndex(), 3);
    EXPECT_EQ(centre(), 7500u);
    home.Scroll(+5);
    EXPECT_EQ(centre(), 7600u) << "beyond the last, the last";
    home.SetIndex(0);
    home.Scroll(-1);
    EXPECT_EQ(home.GetIndex(), 0);
    EXPECT_EQ(centre(), 7200u);
    EXPECT_TRUE(scene->IsShown());
    EXPECT_FALSE(FindRenderWorld(scene->Get3DWorld())) << "the control draws the row itself";
}

namespace {

// The act's pedestal carries its model on a dummy 0.3 up.
class TPedestalModel {
public:
    TPedestalModel() {
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "Mission_FigureBase_Objective_A.GR2") return false;
            text = "Radius=1\nBounds=-1,-1,0,1,1,0.3\nDummy=Pos_Dummy_Character,0,0,0.3,0,1,0\n";
            return true;
        });
    }
    ~TPedestalModel() { TElementClump::SetModelSource(nullptr); }
};

void SetRealTime(float seconds) {
    GetRealTimeTimer().SetTime(TTime::MakeSecondsFromFloat(seconds));
    GetRealTimeTimer().ResetFrame();
    GetRealTimeTimer().Update();
}

uint32_t BlipAlpha(const TWorldMapEntityModel* figure) {
    const TRenderState* state = figure ? figure->GetClump()->GetRenderState() : nullptr;
    return state ? state->mTextureFactor >> 24 : 0;
}

const std::string& ModelName(const TWorldMapEntityModel* figure) {
    static const std::string none;
    return figure && !figure->GetClump()->GetGeometry().empty() ? figure->GetClump()->GetGeometry()[0].mName : none;
}

} // namespace

TEST_F(WorldMapScreenTest, ARunningActStandsOnAPedestalBesideItsProgressPieAndItsBlipFlashesInTheOverview) {
    TPedestalModel pedestal;
    AddMinion(kMinion, "ChanceOfPerishing=0\nPerishModifier=0\n");
    AddDescription(kAct, "ActOfInfamy", "Filename=act.gr2\nRegionID=50000\nPosition=5,6\nDuration=100\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct));
    ASSERT_NE(act, nullptr);
    act->AddToGame(GetGameSession()->GetLocalPlayer());
    Arrive(Region(0), kMinion);
    Send(UserWorldMap, nullptr);
    Send(UserWorldMapSelect, Region(0));
    act->BeginAct();
    ASSERT_EQ(act->GetState(), TEntActOfInfamy::Running);

    // In the region view the act's model stands on its pedestal, and the
    // pie shows the whole time to come while the region is unknown.
    Frame(act, 0.1);
    EXPECT_EQ(ModelName(act->GetFigureModel()), "act.gr2");
    ASSERT_NE(act->GetFigureBase(), nullptr);
    EXPECT_FLOAT_EQ(act->GetFigureModel()->GetPosition().z, act->GetPosition().z + 0.3f);
    TPieSprite* pie = act->GetProgressDisplay();
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->GetSegments().mSegments[0].mColour.GetWord(), TPackColour(128, 128, 128, 255).GetWord());
    EXPECT_EQ(pie->GetSegments().mSegments[1].mColour.GetWord(), TPackColour(255, 255, 255, 43).GetWord());
    EXPECT_FLOAT_EQ(pie->GetSegments().mSegments[0].mValue, 0.0f);
    EXPECT_FLOAT_EQ(pie->GetSegments().mSegments[1].mValue, 100.0f);
    EXPECT_FLOAT_EQ(pie->GetSegments().mTotal, 100.0f);
    EXPECT_FLOAT_EQ(pie->GetPosition().z, 0.2f);
    const auto& objects = GetWorldMapParts().mTable->Get2DWorld()->GetObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), pie), objects.end()) << "in the table's 2D world";
    // Once the region is known the first part is the time remaining.
    DF_WorldMapAlwaysBreachSecrecy = true;
    Frame(act, 10.0);
    DF_WorldMapAlwaysBreachSecrecy = false;
    EXPECT_FLOAT_EQ(pie->GetSegments().mSegments[0].mValue, act->GetTimeRemaining());
    EXPECT_FLOAT_EQ(pie->GetSegments().mSegments[1].mValue, 100.0f - act->GetTimeRemaining());
    EXPECT_FLOAT_EQ(pie->GetSegments().mTotal, 100.0f);

    // Back in the overview the "Normal" blip flashes between alpha 63 and
    // 255, by real time, and has no pedestal.
    Send(UserWorldMapSelect, nullptr);
    struct {
        float time;
        uint32_t alpha;
    } flashes[] = {{std::numbers::pi_v<float> / 16.0f, 255}, {3.0f * std::numbers::pi_v<float> / 16.0f, 63}};
    for (const auto& flash : flashes) {
        SetRealTime(flash.time);
        Frame(act, 0.1);
        EXPECT_EQ(ModelName(act->GetFigureModel()), "Mission_FigureBase_Objective_B.GR2");
        EXPECT_EQ(BlipAlpha(act->GetFigureModel()), flash.alpha) << flash.time;
    }
    EXPECT_EQ(act->GetFigureBase(), nullptr);

    // Finished, the act shows its flag without a pedestal in every view, and
    // the flag is not rebuilt when the view changes; the pie has gone.
    Frame(act, 100.0);
    ASSERT_EQ(act->GetState(), TEntActOfInfamy::Finished);
    Frame(act, 0.1);
    EXPECT_EQ(act->GetProgressDisplay(), nullptr);
    const TWorldMapEntityModel* flag = act->GetFigureModel();
    EXPECT_EQ(ModelName(flag), "Mission_Flag_Dravex.GR2");
    Send(UserWorldMapSelect, Region(0));
    Frame(act, 0.1);
    EXPECT_EQ(act->GetFigureModel(), flag) << "not rebuilt";
    EXPECT_EQ(act->GetFigureBase(), nullptr);
    // The replay shows it again as it stood, on its pedestal, until it ends.
    act->SetReplayShown(true);
    EXPECT_EQ(ModelName(act->GetFigureModel()), "act.gr2");
    EXPECT_NE(act->GetFigureBase(), nullptr);
    act->SetReplayShown(false);
    EXPECT_EQ(ModelName(act->GetFigureModel()), "Mission_Flag_Dravex.GR2");
    EXPECT_EQ(act->GetFigureBase(), nullptr);
    act->Destroy();
}

TEST_F(WorldMapScreenTest, TheSelectionDrawsIntoItsRectangle) {
    TSelectionModels models;
    Send(UserWorldMap, nullptr);
    TWorldMapMinionSelection& home = GetWorldMapParts().mTerritory->GetMinionSelection();
    for (uint32_t d : {7200u, kMinion, 7400u}) home.SetCounts(d, 1, 0);
    TMinionSelectionScene* scene = home.GetScene();
    *home.GetWorldClipRegion() = TGuiClipRegion(TRectangle(356.0f, 644.0f, 444.0f, 556.0f));
    const TGuiClipRegion& rect = *home.GetWorldClipRegion();
    const TVector2 low = rect.GetBL(), size = rect.GetSize();
    scene->Process();

    // Drawn over the interface: what the controller batched before (the
    // dialog's background) is drawn first, then the depth is cleared in the
    // rectangle and the row drawn into the control's viewport.
    TSpriteFactory* factory = home.GetParentGC() ? home.GetParentGC()->GetSpriteFactory() : nullptr;
    ASSERT_NE(factory, nullptr);
    const TSpriteVertex background[4] = {};
    ASSERT_TRUE(factory->IssueQuad(nullptr, background));
    TGraphicsLog::Get().Clear();
    home.Render(nullptr);
    const auto& calls = TGraphicsLog::Get().GetCalls();
    auto first = [&calls](const char* name) {
        return std::find_if(calls.begin(), calls.end(), [name](const TGraphicsCall& c) { return c.mName == name; });
    };
    ASSERT_NE(first("TSimpleVertexBuffer::Render"), calls.end());
    EXPECT_LT(first("TSimpleVertexBuffer::Render"), first("IDirect3DDevice9::Clear")) << "the background lies under";
    EXPECT_LT(first("IDirect3DDevice9::Clear"), first("T3DWorld::Render"));
    const TGraphicsCall* clear = TGraphicsLog::Get().Last("IDirect3DDevice9::Clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->mArgs, (std::vector<float>{float(D3DCLEAR_ZBUFFER), 1.0f, std::floor(low.x), std::floor(low.y),
                                                std::floor(low.x + size.x), std::floor(low.y + size.y)}));
    float viewport[4];
    ASSERT_TRUE(scene->GetControlViewport(viewport));
    const TGraphicsCall* set = TGraphicsLog::Get().Last("TScreen::SetViewport");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->mArgs, (std::vector<float>{viewport[0], viewport[1], viewport[2], viewport[3]}));
    EXPECT_EQ(TGraphicsLog::Get().Count("TScreen::ResetViewport"), 1);
}

namespace {

// The first region has a model on the table, so it has an overlay there.
class WorldMapTableClickTest : public WorldMapRegionModelTest {
protected:
    WorldMapTableClickTest() : WorldMapRegionModelTest("Radius=5\nBounds=-5,-5,0,5,5,1\n") {}
    void TearDown() override {
        WorldMapRegionModelTest::TearDown();
        DF_CameraConstraints = true;
    }
    TGui3DModel* BareTable() {
        TWorldMapTableScene* table = GetWorldMapParts().mTable;
        return table->GetModels().at(table->GetTableClump());
    }
};

} // namespace

TEST_F(WorldMapTableClickTest, HoverShowsTheRegionInTheTerritoryTheBareTableClearsItAndAClickOnItLeavesTheView) {
    Send(UserWorldMap, nullptr);
    TRegionOverlayModel* overlay = GetWorldMapParts().mTable->GetRegionOverlay(0);
    ASSERT_NE(overlay, nullptr);
    TWorldMapTerritoryDialog& territory = *GetWorldMapParts().mTerritory;
    overlay->OnMouseEnter();
    EXPECT_TRUE(overlay->mLit);
    EXPECT_EQ(territory.GetRegion(), Region(0));
    BareTable()->OnMouseEnter();
    EXPECT_FALSE(overlay->mLit);
    EXPECT_EQ(territory.GetRegion(), nullptr);

    // In a detail view the bare table changes nothing on hover; any button
    // but the re-pick returns to the overview.
    Send(UserWorldMapSelect, Region(0));
    BareTable()->OnMouseEnter();
    EXPECT_EQ(territory.GetRegion(), Region(0));
    BareTable()->OnMouseButtonDown(-1);
    EXPECT_EQ(Top(), &GetWorldMapRegionUIState());
    BareTable()->OnMouseButtonDown(0);
    EXPECT_EQ(Top(), &GetWorldMapUIState());
}

TEST_F(WorldMapTableClickTest, TheTableCameraTakesTheWheelAndCarriesTheListener) {
    Send(UserWorldMap, nullptr);
    TWorldMapTableScene* table = GetWorldMapParts().mTable;
    const uint32_t wheel = TWorldGuiController::InputWheelUp | TWorldGuiController::InputWheelDown;
    SfxManager.GetSoundWorlds().SetDefaultWorldActive();
    mController.SetInputFlags(TWorldGuiController::InputWheelUp);
    table->Process();
    EXPECT_EQ(mController.GetInputFlags() & wheel, 0u) << "the island camera will not zoom by it";
    const TGuiCamera& camera = table->GetGuiCamera();
    const TVector3 ear = camera.GetFrom() + camera.GetDir() * 2.0f;
    const TVector3& listener = SfxManager.GetListenerPosition();
    EXPECT_NEAR(listener.x, ear.x, 1e-4f);
    EXPECT_NEAR(listener.y, ear.y, 1e-4f);
    EXPECT_NEAR(listener.z, ear.z, 1e-4f);
}

// The debug free camera: with the constraints off the table's camera and
// the minion selection's fly by the player's camera controls; with them on
// each rests at its aim.
TEST_F(WorldMapTableClickTest, WithoutConstraintsTheTableCameraFliesByThePlayersControls) {
    Send(UserWorldMap, nullptr);
    TWorldMapTableScene* table = GetWorldMapParts().mTable;
    TMinionSelectionScene* selection = GetWorldMapParts().mTerritory->GetMinionSelection().GetScene();
    ASSERT_NE(selection, nullptr);
    const struct {
        const char* mName;
        TGui3DScene* mScene;
        TGuiCamera& mCamera;
    } scenes[] = {{"table", table, table->GetGuiCamera()}, {"selection", selection, selection->GetGuiCamera()}};
    mController.SetInputFlags(TWorldGuiController::InputMoveForwards);
    for (const auto& scene : scenes) {
        scene.mCamera.JumpToTarget();
        for (bool constrained : {true, false}) {
            DF_CameraConstraints = constrained;
            const TVector3 start = scene.mCamera.GetFrom();
            for (int frame = 0; frame < 10; ++frame) {
                mClock.Step(0.05);
                GetRealTimeTimer().Update();
                scene.mScene->Process();
            }
            const TVector3 moved = scene.mCamera.GetFrom() - start;
            if (constrained)
                EXPECT_LT(moved.GetLen(), 1e-3f) << scene.mName << " held at its aim";
            else
                EXPECT_GT(moved.GetLen(), 0.5f) << scene.mName << " flown forwards";
        }
        DF_CameraConstraints = true;
        scene.mCamera.JumpToTarget();
    }
}

// The selection's tooltip names the stand under the pointer: turning the row
// to the next stand hides it once, and the next one shown names the new kind.
TEST_F(WorldMapScreenTest, TheSelectionsTooltipGoesWhenThePointerMeetsAnotherStand) {
    TSelectionModels models;
    AddMinion(7200, "ObjName=Cook\n");
    AddMinion(kMinion, "ObjName=Thief\n");
    AddMinion(7400, "ObjName=Diver\n");
    Send(UserWorldMap, nullptr);
    TWorldMapTerritoryDialog& territory = *GetWorldMapParts().mTerritory;
    TWorldMapMinionSelection& home = territory.GetMinionSelection();
    for (uint32_t d : {7200u, kMinion, 7400u}) home.SetCounts(d, 1, 0);
    TMinionSelectionScene* scene = home.GetScene();
    // The selection at the middle of the screen, where the game's pointer
    // rests, with a frame picture hit as a rectangle; the strip's other parts,
    // which this test's layout leaves piled at their defaults, are out of the
    // way.
    territory.SetSize(TVector2(1024.0f, 1024.0f));
    home.SetSize(TVector2(288.0f, 112.0f));
    TTexture* frame = TTextureUtils::CreateBlank(8, 8);
    home.SetTexture(frame);
    frame->ReleaseRef();
    home.SetUseHitTestMap(false);
    for (TControl* part : *home.GetParent()->GetChildren())
        if (part != &home) part->SetHidden(true);
    const TGuiClipRegion& placed = *home.GetWorldClipRegion();
    for (int pass = 0; pass < 2; ++pass) {
        territory.UpdateControlTrans(true);
        const float scale = placed.GetSize().x / 288.0f;
        const TVector3& at = home.GetControlTrans();
        home.SetControlTrans(TVector2(at.x + (500.0f - placed.GetBL().x - placed.GetSize().x * 0.5f) / scale,
                                      at.y + (500.0f - placed.GetBL().y - placed.GetSize().y * 0.5f) / scale),
                             true);
    }
    territory.UpdateControlTrans(true);
    auto rest = [&] {
        // The pointer at the screen's middle, as the controller's mouse pass
        // sees it.
        mMouse.Poll();
        TMouseState& state = mController.GetMouseState();
        state.StartFrame(&mMouse);
        state.SetPosition(TVector2(500.0f, 500.0f));
        mController.ProcessGuiMouse();
        state.EndFrame();
        scene->Process();
        scene->GetGuiCamera().JumpToTarget();
        scene->Process();
        home.Update();
    };
    rest();
    ASSERT_EQ(mController.GetLastGuiControlUnderMouse(), &home);
    ASSERT_EQ(scene->GetHoveredDescription(), kMinion);
    TFloatingText* tip = GetFloatingControls().ToolTip;
    ASSERT_NE(tip, nullptr);
    mController.ShowToolTip();
    ASSERT_TRUE(mController.IsToolTipShowing());
    EXPECT_EQ(mController.GetToolTipOwner(), &home);
    const std::string first = tip->GetTitleControl()->GetString().GetData();
    EXPECT_EQ(first, ShortNameText(kMinion));
    rest();
    EXPECT_TRUE(mController.IsToolTipShowing()) << "still on the same stand";

    home.Scroll(1);
    rest();
    ASSERT_EQ(scene->GetHoveredDescription(), 7400u);
    EXPECT_FALSE(mController.IsToolTipShowing()) << "another stand under the pointer";
    mController.ShowToolTip();
    ASSERT_TRUE(mController.IsToolTipShowing());
    EXPECT_EQ(std::string(tip->GetTitleControl()->GetString().GetData()), ShortNameText(7400));
    rest();
    EXPECT_TRUE(mController.IsToolTipShowing()) << "hidden once only";
}

TEST_F(WorldMapScreenTest, TheMouseInTheControlsMiddleHoversTheCentredStandWhoseClickRequestsItsMinion) {
    TSelectionModels models;
    Send(UserWorldMap, nullptr);
    Send(UserWorldMapSelect, Region(0));
    TWorldMapMinionSelection& home = GetWorldMapParts().mTerritory->GetMinionSelection();
    for (uint32_t d : {7200u, kMinion, 7400u}) home.SetCounts(d, 1, 0);
    TMinionSelectionScene* scene = home.GetScene();
    // The control spans the middle of the screen, where the mouse rests.
    *home.GetWorldClipRegion() = TGuiClipRegion(TRectangle(356.0f, 644.0f, 444.0f, 556.0f));
    scene->Process();
    scene->GetGuiCamera().JumpToTarget();
    scene->Process();
    EXPECT_EQ(scene->GetHoveredDescription(), kMinion);

    const size_t before = mController.mImmediateUserMessages.size();
    mController.GetMouseState().SetFlags(TGui3DScene::kButtonDownBits[0]);
    scene->Process();
    mController.GetMouseState().SetFlags(0);
    ASSERT_EQ(mController.mImmediateUserMessages.size(), before + 1);
    EXPECT_EQ(mController.mImmediateUserMessages.back().ID, uint32_t(UserWorldMapRequest));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mController.mImmediateUserMessages.back().Data), uintptr_t(kMinion));

    // Outside the control nothing is hovered.
    *home.GetWorldClipRegion() = TGuiClipRegion(TRectangle(0.0f, 288.0f, 0.0f, 112.0f));
    scene->Process();
    EXPECT_EQ(scene->GetHoveredDescription(), 0u);
}
