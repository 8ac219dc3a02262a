// The objectives screen: rows matched by objective ID across refreshes, the
// expanded state they keep, the console's complete reload, and the scroll
// and tab buttons.
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/GUI/Dialogs/EmpireStatsDialog.h"
#include "DravexGame/GUI/Dialogs/InformationDialogs.h"
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/GUI/Dialogs/ObjectivesDialog.h"
#include "DravexGame/GUI/ScreenStates.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "TarnBase/Resources/Resource.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnGUI/Controls/Button.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The tests drive the objectives and research dialogs without real mouse input: they build GUI
// messages by hand and pass them to the handlers. One fixture holds a lone ObjectivesDialog, the
// other a whole game controller that makes its own screens. In both, a test changes the local
// player's objectives, calls Refresh so the rows catch up, and then reads the rows back. The
// registered dialog, the registered controller and the graphics log are global, so what a test
// sets there has to be undone before its fixture goes away.
uint32_t ID(const char* name) { return TResource::StrToID(name); }

// Runs the dialog on its own, with no controller, so only explicit calls to Refresh bring list
// changes into the rows.
class ObjectivesDialogTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mList = MakeLocalPlayer()->GetObjectives();
        mDialog.Initialize(nullptr, nullptr, "m_pObjectivesDialog", false);
        // Registers the dialog globally, since the console command typed in a test is given no
        // dialog of its own to work on.
        SetObjectivesDialog(&mDialog);
    }
    void TearDown() override {
        // The dialog is a member of the fixture, so a pointer left registered would dangle once
        // the test object is destroyed.
        SetObjectivesDialog(nullptr);
        TPlayerFixture::TearDown();
    }
    // The IDs of the rows of a tab and whether each is expanded.
    std::vector<std::pair<uint32_t, bool>> Rows(int32_t tab = 0) {
        // Reading the rows in index order lets one vector comparison check count, order, identity
        // and expanded state together.
        std::vector<std::pair<uint32_t, bool>> rows;
        for (int i = 0; i < mDialog.GetList(tab).GetNumRows(); ++i)
            rows.push_back({mDialog.GetRow(tab, i)->GetObjectiveID(), mDialog.GetRow(tab, i)->IsExpanded()});
        return rows;
    }
    // Sends the row's own handler a click that names its expand button, which toggles the row. A
    // false result means the message was consumed. The row must exist, because the entry is used
    // without a null check.
    void ClickExpand(int row) {
        TObjectiveEntryLevel0* entry = mDialog.GetRow(0, row);
        TGuiButtonClickMessage click(&entry->GetExpand());
        EXPECT_FALSE(entry->EventHandler(&click)) << "consumed";
    }

    TObjectiveList* mList = nullptr;
    ObjectivesDialog mDialog;
};

TEST_F(ObjectivesDialogTest, RemovingTheMiddleObjectiveKeepsTheOtherRowsAndTheirExpandedState) {
    // The third argument is the parent's ID; 0 makes a top-level objective, which gets a row of
    // its own.
    for (const char* name : {"A", "B", "C"}) mList->SetStatus(ID(name), ObjectiveAvailable, 0);
    mDialog.Refresh();
    // This has to be an ASSERT, because the lines below dereference rows 0 and 2.
    ASSERT_EQ(Rows(), (std::vector<std::pair<uint32_t, bool>>{{ID("A"), true}, {ID("B"), true}, {ID("C"), true}}))
        << "new rows start expanded";
    EXPECT_TRUE(mDialog.GetRow(0, 0)->GetExpand().IsPressed());
    // The pointers are kept so that later checks can tell a kept row from a new one with the same
    // ID.
    TObjectiveEntryLevel0* first = mDialog.GetRow(0, 0);
    TObjectiveEntryLevel0* last = mDialog.GetRow(0, 2);
    EXPECT_TRUE(last->GetBottomLine().IsHidden()) << "the last row has no bottom line";
    EXPECT_FALSE(first->GetBottomLine().IsHidden());

    // New rows start expanded, so only a collapsed row can show that its state survived a refresh.
    ClickExpand(0);
    EXPECT_FALSE(first->IsExpanded());
    EXPECT_TRUE(first->GetDetailedDesc().IsHidden());
    EXPECT_FALSE(first->GetExpand().IsPressed());
    // ObjectiveNone takes B out of the rows at the next refresh, and C moves from index 2 to index
    // 1.
    mList->SetStatus(ID("B"), ObjectiveNone, 0);
    mDialog.Refresh();
    EXPECT_EQ(Rows(), (std::vector<std::pair<uint32_t, bool>>{{ID("A"), false}, {ID("C"), true}}));
    EXPECT_EQ(mDialog.GetRow(0, 0), first) << "the rows before and after stay";
    EXPECT_EQ(mDialog.GetRow(0, 1), last);

    // A new objective is appended as a new expanded row.
    mList->SetStatus(ID("D"), ObjectiveAvailable, 0);
    mDialog.Refresh();
    EXPECT_EQ(Rows(), (std::vector<std::pair<uint32_t, bool>>{{ID("A"), false}, {ID("C"), true}, {ID("D"), true}}));
    EXPECT_FALSE(last->GetBottomLine().IsHidden()) << "no longer the last row";
}

TEST_F(ObjectivesDialogTest, ReloadObjectivesRebuildsEveryRowExpandedAtTheNextRefresh) {
    for (const char* name : {"A", "B"}) mList->SetStatus(ID(name), ObjectiveAvailable, 0);
    mDialog.Refresh();
    // Both rows are collapsed first, so that finding them expanded later proves they were rebuilt.
    ClickExpand(0);
    ClickExpand(1);
    consoletest::TConsoleTyping console;
    console.Type("ReloadObjectives");
    EXPECT_EQ(Rows(), (std::vector<std::pair<uint32_t, bool>>{{ID("A"), false}, {ID("B"), false}}))
        << "nothing changes before the next refresh";
    mDialog.Refresh();
    // An ordinary refresh would have kept both rows collapsed, so the expanded state comes from
    // the reload.
    EXPECT_EQ(Rows(), (std::vector<std::pair<uint32_t, bool>>{{ID("A"), true}, {ID("B"), true}}));
}

TEST_F(ObjectivesDialogTest, SubObjectivesAreMatchedByIDAndShowTheirCompletion) {
    mList->SetStatus(ID("A"), ObjectiveAvailable, 0);
    // A nonzero parent ID nests the objective: A1 and A2 go under A, and A2x goes one level deeper
    // under A2.
    mList->SetStatus(ID("A1"), ObjectiveAvailable, ID("A"));
    mList->SetStatus(ID("A2"), ObjectiveAvailable, ID("A"));
    mList->SetStatus(ID("A2x"), ObjectiveAvailable, ID("A2"));
    mDialog.Refresh();
    ASSERT_EQ(Rows().size(), 1u) << "sub-objectives are not rows";
    TObjectiveEntryLevel0* row = mDialog.GetRow(0, 0);
    ASSERT_EQ(row->GetChildEntryCount(), 2u);
    // Children follow the order in which they were added, so A1 is child 0 and A2 is child 1.
    TObjectiveEntryLevel1* a2 = row->GetChildEntry(1);
    EXPECT_EQ(a2->GetObjectiveID(), ID("A2"));
    ASSERT_NE(a2->GetChildEntry(0), nullptr);
    EXPECT_EQ(a2->GetChildEntry(0)->GetObjectiveID(), ID("A2x"));
    // The second child must sit at least 10 units below the first, so the entries do not share one
    // place.
    EXPECT_GE(row->GetChildEntry(1)->GetControlTrans().y, row->GetChildEntry(0)->GetControlTrans().y + 10.0f);

    mList->SetStatus(ID("A2"), ObjectiveCompleted, ID("A"));
    mList->SetStatus(ID("A2x"), ObjectiveCompleted, ID("A2"));
    // Removing A1 in the same refresh moves A2 from child 1 to child 0, so matching by position
    // would pick the wrong entry.
    mList->SetStatus(ID("A1"), ObjectiveNone, ID("A"));
    mDialog.Refresh();
    ASSERT_EQ(row->GetChildEntryCount(), 1u);
    EXPECT_EQ(row->GetChildEntry(0), a2) << "the completed sub-objective's entry is kept";
    // The icon's pressed state is what marks an entry as completed.
    EXPECT_TRUE(a2->GetIcon().IsPressed());
    EXPECT_TRUE(a2->GetChildEntry(0)->GetPicture().IsPressed());
    // Completing the children does not complete the parent; A's icon changes only once A's own
    // status is set.
    EXPECT_FALSE(row->GetIcon().IsPressed());
    mList->SetStatus(ID("A"), ObjectiveCompleted, 0);
    mDialog.Refresh();
    EXPECT_TRUE(row->GetIcon().IsPressed());
}

TEST_F(ObjectivesDialogTest, TabsShowOneListAndNamesFindTheVisibleTabsControls) {
    mList->SetStatus(ID("A"), ObjectiveAvailable, 0);
    mDialog.Refresh();
    EXPECT_TRUE(mDialog.GetMainTab().IsPressed());
    EXPECT_FALSE(mDialog.GetList(0).IsHidden());
    EXPECT_TRUE(mDialog.GetList(1).IsHidden());
    // Both tabs' lists answer to the same name, and the lookup gives the one that is showing.
    EXPECT_EQ(mDialog.GetControlByHashedName(ID("m_objectiveList")), &mDialog.GetList(0));
    EXPECT_EQ(mDialog.GetControlByHashedName(ID("m_expand")), &mDialog.GetRow(0, 0)->GetExpand());

    // The tab click goes to the dialog's handler, not to a row's. Tab 0 is the main one and tab 1
    // the optional one.
    TGuiButtonClickMessage optional(&mDialog.GetOptionalTab());
    EXPECT_FALSE(mDialog.EventHandler(&optional));
    EXPECT_EQ(mDialog.GetTab(), 1);
    EXPECT_TRUE(mDialog.GetOptionalTab().IsPressed());
    EXPECT_FALSE(mDialog.GetMainTab().IsPressed());
    EXPECT_TRUE(mDialog.GetList(0).IsHidden());
    EXPECT_EQ(mDialog.GetControlByHashedName(ID("m_objectiveList")), &mDialog.GetList(1));
    EXPECT_EQ(mDialog.GetList(1).GetNumRows(), 0) << "no optional objective";
    // The row for A belongs to the main tab, which is now hidden, so its expand button must not be
    // found.
    EXPECT_EQ(mDialog.GetControlByHashedName(ID("m_expand")), nullptr);
}

// The controller makes the screens hidden with its in-game parts, and the
// console's reload reaches its objectives dialog.
class ScreenDialogsTest : public enttest::TPlayerFixture {
protected:
    // The controller is opened and taken out of front-end mode before it is registered and the
    // level is marked as in play. Each test then makes the local player before its first Update
    // and fetches dialogs only after it.
    void SetUp() override {
        TPlayerFixture::SetUp();
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        SetLevelInPlay(true);
    }
    void TearDown() override {
        SetLevelInPlay(false);
        // A test may already have closed the controller itself, so Close has to stand being called
        // twice.
        mController.Close();
        SetGameGuiController(nullptr);
        TPlayerFixture::TearDown();
    }
    // Declaration order matters: mBuffer takes the keyboard's address, so the keyboard must be
    // constructed first and destroyed last.
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    // Declared last and so destroyed first, while the mouse and buffer it was given still exist.
    TGameGuiController mController;
};

TEST_F(ScreenDialogsTest, TheInGameSetHoldsTheScreensHiddenAndReloadReachesItsObjectives) {
    TObjectiveList* list = MakeLocalPlayer()->GetObjectives();
    mController.Update();
    ObjectivesDialog* objectives = mController.GetObjectivesDialog();
    ASSERT_NE(objectives, nullptr);
    EXPECT_EQ(GetObjectivesDialog(), objectives);
    TControl* screens[] = {objectives,
                           mController.GetMessagesDialog(),
                           mController.GetMinionManagementTitleDialog(),
                           mController.GetResearchCardDialog(),
                           mController.GetResearchDialog(),
                           mController.GetEmpireStatsDialog()};
    for (TControl* screen : screens) {
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->IsHidden()) << screen->GetControlName().GetData();
    }

    list->SetStatus(ID("A"), ObjectiveAvailable, 0);
    objectives->Refresh();
    TObjectiveEntryLevel0* row = objectives->GetRow(0, 0);
    row->SetExpanded(false);
    consoletest::TConsoleTyping console;
    console.Type("ReloadObjectives");
    objectives->Refresh();
    // The row is fetched again because the reload rebuilds rows, and the earlier pointer may no
    // longer be valid.
    EXPECT_TRUE(objectives->GetRow(0, 0)->IsExpanded());
    mController.Close();
    // Closing the controller also clears the global registration of its objectives dialog.
    EXPECT_EQ(GetObjectivesDialog(), nullptr);
}

// A link followed in an objective's description opens the information
// screen on top of the objectives.
TEST_F(ScreenDialogsTest, ALinkInAnObjectivesDescriptionPushesTheInformationScreen) {
    MakeLocalPlayer();
    mController.Update();
    mController.PushUIState(&GetDefaultUIState(), -1);
    TGuiUserMessage open(nullptr, UserInfo, nullptr);
    HandleUIStateMessage(&open);
    // Index -1 reads the top of the state stack.
    ASSERT_EQ(mController.GetUIState(-1), &GetInfoUIState());
    // The link pushes the same state that is already on top, so only the depth can show that a
    // second one was added.
    const int depth = mController.GetTopUIStateIndex();
    TString target("example.xml");
    TGuiHyperlinkMessage link(mController.GetObjectivesDialog(), &target);
    EXPECT_FALSE(mController.GetObjectivesDialog()->EventHandler(&link)) << "consumed";
    EXPECT_EQ(mController.GetTopUIStateIndex(), depth + 1);
    EXPECT_EQ(mController.GetUIState(-1), &GetInfoUIState());
    mController.PopToUIState(&GetDefaultUIState());
}

// A frame of the shown objectives screen draws the picture of each row, of
// its sub-objective's row and of that one's own sub-objective once, as the
// renderer's record shows: the rows are groups nested in groups, and each
// is drawn in its parent's turn only.
TEST_F(ScreenDialogsTest, AFrameOfTheObjectivesScreenDrawsEachRowsPictureOnce) {
    TObjectiveList* list = MakeLocalPlayer()->GetObjectives();
    mController.Update();
    list->SetStatus(ID("A"), ObjectiveAvailable, 0);
    list->SetStatus(ID("A1"), ObjectiveAvailable, ID("A"));
    list->SetStatus(ID("A1x"), ObjectiveAvailable, ID("A1"));
    mController.PushUIState(&GetDefaultUIState(), -1);
    TGuiUserMessage open(nullptr, UserInfo, nullptr);
    HandleUIStateMessage(&open);
    ObjectivesDialog* objectives = mController.GetObjectivesDialog();
    ASSERT_FALSE(objectives->IsHidden());
    objectives->Refresh();
    TObjectiveEntryLevel0* row = objectives->GetRow(0, 0);
    ASSERT_NE(row, nullptr);
    TObjectiveEntryLevel1* sub = row->GetChildEntry(0);
    ASSERT_NE(sub, nullptr);
    TObjectiveEntryLevel2* subSub = sub->GetChildEntry(0);
    ASSERT_NE(subSub, nullptr);
    // Each picture its own texture, for the record to tell them apart.
    TSimpleIcon* pictures[] = {&row->GetIcon().Icon(), &sub->GetIcon().Icon(), &subSub->GetPicture().Icon()};
    std::vector<TTexture*> textures;
    for (TSimpleIcon* picture : pictures) {
        // The test keeps its own reference to each texture and gives it up at the end.
        textures.push_back(new TTexture(4, 4));
        picture->SetTexture(textures.back());
        // A 16 by 16 region gives each picture an area to draw.
        picture->GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(16.0f, 16.0f));
    }
    // The sizes and places the layout gives the rows, each below its
    // parent's text.
    for (TControlGroup* group :
         {static_cast<TControlGroup*>(subSub), static_cast<TControlGroup*>(sub), static_cast<TControlGroup*>(row)})
        group->SetSize(TVector2(200.0f, 200.0f));
    sub->SetControlTrans(TVector2(10.0f, 40.0f), true);
    subSub->SetControlTrans(TVector2(10.0f, 40.0f), true);
    // Brings the transforms up to date with the positions just set by hand, before the frame is
    // drawn.
    mController.UpdateControlTrans(true);
    // Drops earlier records, so that only the calls of this one frame are counted.
    TGraphicsLog::Get().Clear();
    mController.Render();
    std::map<const void*, int> quads;
    const void* texture = nullptr;
    // Replays the log in order: a SetTexture call whose first argument is 0 sets the current
    // texture, and each buffer render after it is credited to that texture.
    for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls()) {
        if (call.mName == "TRenderStateManager::SetTexture" && !call.mArgs.empty() && call.mArgs[0] == 0.0f)
            texture = call.mObject;
        if (call.mName == "TSimpleVertexBuffer::Render" && call.mArgs.size() >= 5)
            quads[texture] += int(call.mArgs[2]) / 4;
    }
    const char* names[] = {"the row's", "the sub-objective's", "its own sub-objective's"};
    // A texture that was never drawn reads as 0 from the map, so a missing picture fails here just
    // as a doubled one does.
    for (size_t i = 0; i < textures.size(); ++i) EXPECT_EQ(quads[textures[i]], 1) << names[i] << " picture";
    // The records hold bare object pointers, so they are cleared before the textures are released.
    TGraphicsLog::Get().Clear();
    // The icons let go of the textures before the test releases its own references.
    for (TSimpleIcon* picture : pictures) picture->SetTexture(nullptr);
    for (TTexture* made : textures) made->ReleaseRef();
    mController.PopToUIState(nullptr);
}

TEST_F(ScreenDialogsTest, PaidIncentivesAreLostOnlyAfterTheYesNoBoxConfirms) {
    AddDescription(700, "Object", "ObjName=Gizmo\n");
    AddDescription(80011, "StrongRoom");
    for (uint32_t id : {13045u, 13082u}) AddDescription(id, "Object");
    TPlayer* player = MakeLocalPlayer();
    TResearchManager* research = player->GetResearch();
    for (uint32_t id : {13045u, 13082u}) {
        TEntity* machine = Make(id);
        machine->AddToGame(player);
        research->UpdateResearchFurniture(machine);
    }
    // The row names subject 700 and machine 13082, both described above, so it has to be read
    // before the subject is suggested.
    TLibVector<const char*> rows{"700,13082,,,3,,900"};
    research->ReadCombinations(rows);
    research->SuggestSubject(700, false);
    MakeStrongRoom(80011, player, 3, 5000);
    // The player's cash is brought up to date after the strong room is made, so that the incentive
    // can be paid from it.
    player->UpdateCash();
    mController.Update();
    ResearchDialog& dialog = *mController.GetResearchDialog();
    // The screen starts hidden and is shown directly here, without going through a UI state.
    dialog.SetHidden(false);
    auto click = [&](TControl& control) {
        TGuiButtonClickMessage message(&control);
        dialog.EventHandler(&message);
    };
    click(dialog.GetSubjectButton(0));
    click(dialog.GetPayCashIncentive());
    // Without an elimination that was paid for, there would be nothing to lose and the rest of the
    // test would prove nothing.
    ASSERT_EQ(dialog.GetEliminatedCount(), 1);

    // The count taken beforehand shows that exactly one box was added, which makes the last dialog
    // the one to answer.
    const size_t boxes = GetTransientDialogs().size();
    click(dialog.GetChosenSubject());
    EXPECT_EQ(dialog.GetSubject(), 700u) << "nothing is dropped before the answer";
    ASSERT_EQ(GetTransientDialogs().size(), boxes + 1);
    auto* box = dynamic_cast<TGenericYesNoBox*>(GetTransientDialogs().back());
    ASSERT_NE(box, nullptr);
    TGuiButtonClickMessage yes(&box->GetYesButton());
    box->EventHandler(&yes);
    // Subject 0 stands for no chosen subject; confirming clears the choice and the paid
    // elimination together.
    EXPECT_EQ(dialog.GetSubject(), 0u);
    EXPECT_EQ(dialog.GetEliminatedCount(), 0);
    EXPECT_TRUE(dialog.GetChosenSubject().IsHidden());
}

} // namespace
