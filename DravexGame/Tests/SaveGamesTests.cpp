// The saved games and the load and save screen that shows them.
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadSaveDialog.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnInput/Mouse.h"
#include "TarnGUI/Controls/ListBox.h"
#include "TarnGUI/Controls/ListEntry.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Controls/TextEdit.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TestSupport/ScratchDir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SaveGamesTest : public mgrtest::TManagerFixture {
protected:
    void SetUp() override {
        TManagerFixture::SetUp();
        mManager.RegisterFactory(TStringTable::mFactory);
        mFiles.WriteFile("rules.rre", "PATHRULE \"./<Strings.txt>\" Tag=\"$1\" Type=\"TStringTable\"\n");
        mFiles.WriteFile("Resource/Strings.txt", "GUI_QUICK_SAVE_NAME\n<BEGIN>\nQuick save\n<END>\n"
                                                 "GUI_AUTO_SAVE_NAME\n<BEGIN>\nAuto save\n<END>\n"
                                                 "GUI_DEFAULT_SAVE_NAME\n<BEGIN>\nGame v1.2\n<END>\n"
                                                 "GUI_SAVE_COULD_NOT_OPEN_FILE\n<BEGIN>\nNo file\n<END>\n");
        mManager.AddBank(0, TName((mFiles / "Resource").c_str()), TName((mFiles / "rules.rre").c_str()), true, TName());
        LoadStringTable();
        auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
        config->m_ResourcePath = (mFiles / "Resource/").c_str();
        config->UserLayoutPath = "../Saves/";
        config->NumberOfAutoSaves = 3;
        SetGameConfig(config);
        fs::create_directories(mFiles / "Saves");
    }
    void TearDown() override {
        CancelPendingSave();
        ReleaseGameConfig();
        ReleaseStringTable();
        mManager.UnregisterFactory(TStringTable::mFactory);
        TManagerFixture::TearDown();
    }
    // A save whose file was last written that many hours ago.
    void Save(const std::string& name, int hoursAgo = 0) {
        std::string path = mFiles.WriteFile("Saves/" + name + ".lay", "GridDimensions=1,1\n");
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const TSaveRow& row : ListSaveGames()) names.push_back(row.Name.GetData());
        return names;
    }
    bool Exists(const std::string& leaf) { return fs::exists(mFiles / leaf); }

    TScratchDir mFiles;
};

} // namespace

TEST_F(SaveGamesTest, TheListShowsQuickThenAutomaticSavesThenABlankThenTheRestNewestFirst) {
    EXPECT_TRUE(Names().empty()) << "no separator without quick or automatic saves";
    Save("Old", 24 * 400); // over a year back: the date text alone would sort it wrongly
    Save("Auto save 2", 5);
    Save("Newer", 1);
    Save("Auto save", 2);
    Save("Quick save", 3);
    mFiles.WriteFile("Saves/notes.txt", "not a save");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Quick save", "Auto save", "Auto save 2", "", "Newer", "Old"}));
    EXPECT_EQ(ListSaveGames()[0].Date.GetLength(), 14) << ListSaveGames()[0].Date.GetData();
}

TEST_F(SaveGamesTest, NewAndAutomaticSaveNamesTakeTheFirstFreeSlot) {
    EXPECT_STREQ(MakeNewSaveName().GetData(), "Game v1 A") << "the name is cut at its first full stop";
    for (char letter = 'A'; letter <= 'Z'; ++letter) Save(std::string("Game v1 ") + letter);
    EXPECT_STREQ(MakeNewSaveName().GetData(), "Game v1 AA");

    Save("Auto save", 1);
    Save("Auto save 2", 3);
    EXPECT_STREQ(ChooseAutoSaveName().GetData(), "Auto save 3");
    Save("Auto save 3", 2);
    EXPECT_STREQ(ChooseAutoSaveName().GetData(), "Auto save 2") << "the oldest slot";
}

TEST_F(SaveGamesTest, RenamingNeedsAFreePlainNameAndLeavesNothingBehindOnFailure) {
    Save("First");
    Save("Second");
    EXPECT_EQ(RenameSaveGame("First", "Second"), RenameAlreadyExists);
    struct Case {
        const char* name;
    } invalid[] = {{""}, {"../Escaped"}, {"a/b"}, {"a\\b"}, {".."}, {"CON"}, {"tab\there"}};
    for (const Case& c : invalid) EXPECT_EQ(RenameSaveGame("First", c.name), RenameInvalid) << c.name;
    EXPECT_EQ(RenameSaveGame("Missing", "Third"), RenameInvalid);
    EXPECT_FALSE(Exists("Saves/Third.lay"));

    EXPECT_EQ(RenameSaveGame("First", "Third"), RenameDone);
    EXPECT_TRUE(Exists("Saves/Third.lay"));
    EXPECT_FALSE(Exists("Saves/First.lay"));
    EXPECT_TRUE(DeleteSaveGame("Third"));
    EXPECT_FALSE(DeleteSaveGame("Third"));
    EXPECT_FALSE(DeleteSaveGame("../Saves/Second"));
}

TEST(SaveFailureText, TheResultBitsChooseTheMessage) {
    EXPECT_EQ(GetSaveFailureTextID(0x18000), TResource::StrToID("GUI_SAVE_NOT_ENOUGH_SPACE"));
    EXPECT_EQ(GetSaveFailureTextID(0x14000), TResource::StrToID("GUI_SAVE_COULD_NOT_OPEN_FILE"));
    EXPECT_EQ(GetSaveFailureTextID(0x10000), TResource::StrToID("GUI_SAVE_UNKNOWN_REASON"));
}

TEST_F(SaveGamesTest, ARequestedSaveWaitsWhileSavingIsNotAllowed) {
    RequestSave("Scripted");
    UpdateRequestedSave(); // no session and no avatar: saving is not allowed
    EXPECT_FALSE(IsSavingAlertShown());
    EXPECT_STREQ(GetPendingSaveName().GetData(), "Scripted") << "the request waits";
    CancelPendingSave();
    EXPECT_TRUE(GetPendingSaveName().IsEmpty());
}

// A requested save shows the saving alert for a frame, is written on the
// next and hides it; a save that cannot be written (no level grid: the file
// is never opened) opens a box that says so.
TEST_F(SaveGamesTest, ARequestedSaveShowsTheAlertAFrameAndAFailureOpensABox) {
    TGameGuiController controller;
    SetGameGuiController(&controller);
    DF_LevelDesign = true;
    {
        FE_LoadSaveDialog screen;
        screen.Initialize(&controller, &controller, TString("FE_LoadSaveDialog"), false);
        TDialog* alert = GetSavingAlertDialog();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->GetControlName(), TString("SavingAlertIcon"));
        EXPECT_EQ(alert->GetParent(), &controller);
        EXPECT_TRUE(alert->IsHidden());

        const size_t boxes = GetTransientDialogs().size();
        RequestSave("Scripted");
        UpdateRequestedSave();
        EXPECT_FALSE(alert->IsHidden()) << "the alert shows first";
        EXPECT_EQ(GetTransientDialogs().size(), boxes) << "nothing written yet";
        UpdateRequestedSave();
        EXPECT_TRUE(alert->IsHidden());
        EXPECT_TRUE(GetPendingSaveName().IsEmpty());
        ASSERT_EQ(GetTransientDialogs().size(), boxes + 1);
        auto* box = dynamic_cast<TGenericYesNoBox*>(GetTransientDialogs().back());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(GetLastSaveFailure(), TResource::StrToID("GUI_SAVE_COULD_NOT_OPEN_FILE"));
        TVector2 anywhere(5.0f, 5.0f);
        EXPECT_EQ(alert->GetPointOver(anywhere), nullptr) << "a hidden alert takes no clicks";
        DeleteTransientDialogs();
    }
    EXPECT_EQ(GetSavingAlertDialog(), nullptr) << "it goes with its screen";
    DF_LevelDesign = false;
    SetGameGuiController(nullptr);
}

// --- The load and save screen ---

namespace {

class LoadSaveDialogTest : public SaveGamesTest {
protected:
    void SetUp() override {
        SaveGamesTest::SetUp();
        Save("Other", 1);
        Save("Quick save", 2);
        Save("Auto save", 3);
        mDialog.Initialize(nullptr, nullptr, TString("FE_LoadSaveDialog"), false);
        mDialog.SetHidden(true);
        mDialog.SetFadeEnabled(false);
        mDialog.SetHidden(false);
    }
    void TearDown() override { SaveGamesTest::TearDown(); }
    FE_LoadSaveDialog mDialog;
};

TEST_F(LoadSaveDialogTest, RowClicksSelectDeselectAndMirrorAcrossTheSeparator) {
    ASSERT_EQ(mDialog.GetRows().size(), 4u); // quick, auto, separator, other
    EXPECT_EQ(mDialog.GetRows()[2].Group, 2);
    EXPECT_TRUE(mDialog.m_Save.IsHidden()) << "no level in play";
    mDialog.Update();
    EXPECT_TRUE(mDialog.m_Load.IsHidden());
    EXPECT_TRUE(mDialog.m_Delete.IsHidden());

    mDialog.ClickRow(1, false);
    EXPECT_EQ(mDialog.GetSelectedRow(), 1);
    mDialog.Update();
    EXPECT_FALSE(mDialog.m_Load.IsHidden());
    mDialog.ClickRow(2, false); // the separator: the row across it
    EXPECT_EQ(mDialog.GetSelectedRow(), 3);
    mDialog.ClickRow(3, false); // the chosen row again
    EXPECT_EQ(mDialog.GetSelectedRow(), -1);

    // The screen takes the clicks beside its controls: one on its
    // background clears the selection.
    mDialog.ClickRow(1, false);
    TVector2 beside(-5000.0f, -5000.0f);
    EXPECT_EQ(mDialog.GetPointOver(beside), &mDialog);
    TGuiMouseClickMessage click(&mDialog, beside);
    mDialog.EventHandler(&click);
    EXPECT_EQ(mDialog.GetSelectedRow(), -1);
    EXPECT_EQ(mDialog.m_SaveList.GetSelectedRow(), -1);
    mDialog.ClickRow(1, false);
    EXPECT_EQ(mDialog.GetSelectedRow(), 1) << "no row was left chosen";
    mDialog.SetHidden(true);
    EXPECT_EQ(mDialog.GetPointOver(beside), nullptr) << "hidden, it takes nothing";
}

TEST_F(LoadSaveDialogTest, ADoubleClickInTheFrontEndLoadsAtOnceAndDeleteRemovesTheFile) {
    GetGameConfig()->AvatarChoice = 2;
    mDialog.ClickRow(3, true);
    EXPECT_EQ(GetGenericYesNoBoxCount(), 0);
    EXPECT_EQ(GetGameConfig()->StartLevel, TString("Other"));
    EXPECT_EQ(GetGameConfig()->RequestedState, 1);
    EXPECT_TRUE(GetGameConfig()->StatePending);
    EXPECT_EQ(GetGameConfig()->AvatarChoice, 0) << "the saved game names its avatar";

    mDialog.ClickRow(0, false);
    mDialog.DeleteSelected();
    EXPECT_FALSE(Exists("Saves/Quick save.lay"));
    EXPECT_EQ(mDialog.GetRows().size(), 3u);
    EXPECT_EQ(mDialog.GetSelectedRow(), -1);
}

} // namespace

namespace {

TEST_F(LoadSaveDialogTest, QuickLoadAsksAboutTheNewestFileOnlyWhileSavingIsAllowed) {
    TWorldGuiController controller{true};
    SetGameGuiController(&controller);
    Save("Auto save", 0); // the newest file, though listed after the quick save
    GetGameSession()->SetSavingAllowed(false);
    FE_LoadSaveDialog::QuickLoad();
    EXPECT_EQ(GetGenericYesNoBoxCount(), 0) << "no question while saving is not allowed";
    GetGameSession()->SetSavingAllowed(true);
    FE_LoadSaveDialog::QuickLoad();
    ASSERT_EQ(GetTransientDialogs().size(), 1u);
    auto* box = dynamic_cast<TGenericYesNoBox*>(GetTransientDialogs().back());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(GetGameConfig()->StartLevel, TString("Auto save")) << "nothing loads before the answer";
    TGuiButtonClickMessage yes(&box->GetYesButton());
    box->EventHandler(&yes);
    EXPECT_EQ(GetGameConfig()->StartLevel, TString("Auto save")) << "the answer loads the newest file";
    EXPECT_EQ(GetGameConfig()->RequestedState, 1);
    DeleteTransientDialogs();
    controller.TGuiController::Update();
    SetGameGuiController(nullptr);
}

} // namespace

namespace {

TEST_F(LoadSaveDialogTest, ANameTypedIntoTheListRenamesTheSaveOrReopensWithTheOldText) {
    ASSERT_EQ(mDialog.m_SaveList.GetNumRows(), 4);
    mDialog.ClickRow(3, false);
    EXPECT_EQ(mDialog.m_SaveList.GetSelectedRow(), 3) << "the list shows the selection";
    mDialog.BeginNameEdit();
    ASSERT_NE(mDialog.m_SaveList.GetEditBox(), nullptr);
    mDialog.m_SaveList.GetEditBox()->SetString(TControl::TText("Renamed"), true);
    mDialog.m_SaveList.EndEditEntry(); // Return
    EXPECT_TRUE(Exists("Saves/Renamed.lay"));
    EXPECT_FALSE(Exists("Saves/Other.lay"));
    TControl::TText shown;
    mDialog.m_SaveList.GetSelectedString(shown, 0);
    EXPECT_STREQ(shown.GetData(), "Renamed");

    // The refusal is a message box on the screen's state.
    TWorldGuiController controller{true};
    SetGameGuiController(&controller);
    TLoadSaveUIState& state = GetLoadSaveUIState();
    EXPECT_FALSE(state.HasOpenBox());
    mDialog.BeginNameEdit();
    mDialog.m_SaveList.GetEditBox()->SetString(TControl::TText("Quick save"), true);
    mDialog.m_SaveList.EndEditEntry();
    ASSERT_TRUE(state.HasOpenBox());
    EXPECT_STREQ(state.GetBoxTextID(), "GUI_SAVE_GAME_ALREADY_EXISTS");
    const TGenericYesNoBox* box = state.GetBox();
    EXPECT_TRUE(mDialog.IsEditingName()) << "the name opens for typing again";
    EXPECT_FALSE(mDialog.EndNameEditing()) << "ended silently";
    mDialog.m_SaveList.GetSelectedString(shown, 0);
    EXPECT_STREQ(shown.GetData(), "Renamed") << "the list keeps the old text";
    EXPECT_EQ(state.GetBox(), box) << "no second box";
    state.CloseBox();
    DeleteTransientDialogs();
    SetGameGuiController(nullptr);
}

// A second click on the selected row opens its name in the list itself
// (the screen's layout gives the list the select-row flag): the screen
// counts it as a name being typed. Save ends it, renaming the save it was
// opened on; Delete ends it before the row goes.
namespace {

// The screen's list of saves laid out as the screen's own layout would: rows
// of a fixed-width test font, 400 by 200, a click selecting a row.
TListBox& LaySaveList(FE_LoadSaveDialog& screen) {
    TFont* font = new TFont;
    font->SetMetrics(20, 20, 0);
    for (char16_t c = 32; c < 127; ++c) font->SetLetter(c, 8, TRectangle(0, 1, 0, 1));
    TListBox& list = screen.m_SaveList;
    list.SetFont(font);
    list.SetFixedSize(true);
    list.SetSize(TVector2(400.0f, 200.0f));
    list.SetFlags(TListBox::FlagSelectRow, TListBox::FlagSelectRow);
    return list;
}

} // namespace

TEST_F(LoadSaveDialogTest, ANameTheListOpensIsEndedBeforeSaveOrDelete) {
    // The screen in the game's controller, its list with the place and font
    // its layout gives it; the rows are clicked through the controller's
    // mouse pass.
    TMouse mouse;
    TWorldGuiController controller{true};
    controller.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(1024.0f, 768.0f));
    SetGameGuiController(&controller);
    auto* screen = new FE_LoadSaveDialog;
    screen->Initialize(&controller, &controller, TString("FE_LoadSaveDialog"), true);
    TListBox& list = LaySaveList(*screen);
    TFont* font = list.GetFont(); // released after the screen
    screen->SetHidden(true);
    screen->SetFadeEnabled(false);
    screen->SetHidden(false);
    auto frame = [&](TVector2 at, bool down) {
        mouse.ScriptButton(0, down);
        mouse.Poll();
        TMouseState& state = controller.GetMouseState();
        state.StartFrame(&mouse);
        state.SetPosition(at);
        controller.ProcessGuiMouse();
        state.EndFrame();
    };
    // A click on a row's name: the pointer rests on it, the button goes
    // down and comes up there.
    auto click = [&](int row) {
        controller.UpdateControlTrans(true);
        auto* entry = dynamic_cast<TListEntry*>(list.GetRow(row));
        ASSERT_NE(entry, nullptr);
        const TGuiClipRegion& region = *entry->GetEntry(0)->GetWorldClipRegion();
        const TVector2 at((region.GetBL().x + region.GetTR().x) * 0.5f, (region.GetBL().y + region.GetTR().y) * 0.5f);
        TVector2 probe = at;
        ASSERT_EQ(controller.GetPointOver(probe), entry->GetEntry(0)) << "the name is under the pointer";
        for (bool down : {false, true, false}) frame(at, down);
    };
    ASSERT_NO_FATAL_FAILURE(click(3));
    ASSERT_EQ(screen->GetSelectedRow(), 3);
    ASSERT_NO_FATAL_FAILURE(click(3));
    ASSERT_TRUE(list.HasEditEntry()) << "the list opened the name";
    EXPECT_TRUE(screen->IsEditingName());
    list.GetEditBox()->SetString(TControl::TText("Typed"), true);
    TGuiButtonClickMessage save(&screen->m_Save);
    screen->EventHandler(&save);
    EXPECT_FALSE(list.HasEditEntry());
    EXPECT_TRUE(Exists("Saves/Typed.lay"));
    EXPECT_FALSE(Exists("Saves/Other.lay"));
    EXPECT_TRUE(Exists("Saves/Quick save.lay")) << "no other save renamed";
    EXPECT_FALSE(GetLoadSaveUIState().HasOpenBox()) << "Save only ended the name";

    ASSERT_NO_FATAL_FAILURE(click(3)); // the selected row again: its name opens once more
    ASSERT_TRUE(list.HasEditEntry());
    list.GetEditBox()->SetString(TControl::TText("Gone"), true);
    screen->DeleteSelected(); // Delete's question answered yes
    EXPECT_FALSE(list.HasEditEntry());
    EXPECT_FALSE(Exists("Saves/Gone.lay"));
    EXPECT_FALSE(Exists("Saves/Typed.lay"));
    EXPECT_EQ(list.GetNumRows(), 3);
    list.EndEditEntry(); // nothing open: nothing reaches a freed row
    controller.RemoveControl(screen);
    delete screen;
    font->ReleaseRef();
    SetGameGuiController(nullptr);
}

// The screen put away while a name is open in its list (another screen
// summoned over it): the name ends and the key focus goes with the screen.
// The list used to take the key focus back as the edit ended, so keys went
// to a list nobody saw.
TEST_F(LoadSaveDialogTest, AScreenPutAwayWhileANameIsOpenKeepsNoKeyFocus) {
    TMouse mouse;
    TWorldGuiController controller{true};
    controller.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(1024.0f, 768.0f));
    SetGameGuiController(&controller);
    auto* screen = new FE_LoadSaveDialog;
    screen->Initialize(&controller, &controller, TString("FE_LoadSaveDialog"), true);
    TListBox& list = LaySaveList(*screen);
    TFont* font = list.GetFont(); // released after the screen
    screen->SetHidden(true);
    screen->SetFadeEnabled(false);
    screen->SetHidden(false);
    auto frame = [&](TVector2 at, bool down) {
        mouse.ScriptButton(0, down);
        mouse.Poll();
        TMouseState& state = controller.GetMouseState();
        state.StartFrame(&mouse);
        state.SetPosition(at);
        controller.ProcessGuiMouse();
        state.EndFrame();
    };
    auto click = [&](int row) {
        controller.UpdateControlTrans(true);
        auto* entry = dynamic_cast<TListEntry*>(list.GetRow(row));
        ASSERT_NE(entry, nullptr);
        const TGuiClipRegion& region = *entry->GetEntry(0)->GetWorldClipRegion();
        const TVector2 at((region.GetBL().x + region.GetTR().x) * 0.5f, (region.GetBL().y + region.GetTR().y) * 0.5f);
        for (bool down : {false, true, false}) frame(at, down);
    };
    ASSERT_NO_FATAL_FAILURE(click(3));
    ASSERT_NO_FATAL_FAILURE(click(3));
    ASSERT_TRUE(list.HasEditEntry()) << "the second click opened the name";
    ASSERT_EQ(controller.GetKeyboardFocus(), list.GetEditBox());
    list.GetEditBox()->SetString(TControl::TText("Typed"), true);

    screen->SetHidden(true);
    EXPECT_FALSE(list.HasEditEntry());
    EXPECT_TRUE(Exists("Saves/Typed.lay")) << "the name typed so far is kept";
    EXPECT_EQ(controller.GetKeyboardFocus(), nullptr) << "no key focus on the hidden list";
    EXPECT_EQ(controller.GetScrollFocus(), nullptr);

    controller.RemoveControl(screen);
    delete screen;
    font->ReleaseRef();
    SetGameGuiController(nullptr);
}

// The load screen fades out as it is put away, its fade run by a manager of
// the test's own. While it fades, neither the player's mouse (the
// controller's mouse pass) nor the scripted input reaches its rows or its
// buttons: a second click on the chosen row used to open its name for
// typing on a screen that was going away.
class TFadingLoadSaveDialog : public FE_LoadSaveDialog {
public:
    explicit TFadingLoadSaveDialog(TDynamicTaskManager* manager) : mManager(manager) {}
    TDynamicTaskManager* GetTaskManager() override { return mManager; }

private:
    TDynamicTaskManager* mManager;
};

TEST_F(LoadSaveDialogTest, AScreenFadingOutTakesNoClicks) {
    TDynamicTaskManager manager;
    TMouse mouse;
    TWorldGuiController controller{true};
    controller.GetClipRegion()->SetCorners(TVector2(0.0f, 0.0f), TVector2(1024.0f, 768.0f));
    SetGameGuiController(&controller);
    auto* screen = new TFadingLoadSaveDialog(&manager);
    screen->Initialize(&controller, &controller, TString("FE_LoadSaveDialog"), true);
    TListBox& list = LaySaveList(*screen);
    TFont* font = list.GetFont(); // released after the screen
    screen->SetFadeEnabled(false);
    screen->SetHidden(true);
    screen->SetFadeEnabled(true);
    screen->SetHidden(false);
    ASSERT_NE(screen->GetFadeIn(), nullptr) << "it fades in";
    auto click = [&](int row) {
        controller.UpdateControlTrans(true);
        auto* entry = dynamic_cast<TListEntry*>(list.GetRow(row));
        ASSERT_NE(entry, nullptr);
        const TGuiClipRegion& region = *entry->GetEntry(0)->GetWorldClipRegion();
        const TVector2 at((region.GetBL().x + region.GetTR().x) * 0.5f, (region.GetBL().y + region.GetTR().y) * 0.5f);
        for (bool down : {false, true, false}) {
            mouse.ScriptButton(0, down);
            mouse.Poll();
            TMouseState& state = controller.GetMouseState();
            state.StartFrame(&mouse);
            state.SetPosition(at);
            controller.ProcessGuiMouse();
            state.EndFrame();
        }
    };
    ASSERT_NO_FATAL_FAILURE(click(3));
    ASSERT_EQ(screen->GetSelectedRow(), 3) << "a screen fading in takes clicks";
    screen->Update();
    ASSERT_FALSE(screen->m_Load.IsHidden());

    screen->SetHidden(true);
    ASSERT_TRUE(screen->IsFadingOut());
    ASSERT_FALSE(screen->IsHidden());
    ASSERT_NO_FATAL_FAILURE(click(3));
    EXPECT_FALSE(list.HasEditEntry()) << "the chosen row's name stays closed";
    EXPECT_FALSE(screen->IsEditingName());
    EXPECT_EQ(controller.GetKeyboardFocus(), nullptr);
    EXPECT_FALSE(ClickShownControl("m_Load"));
    EXPECT_FALSE(ClickShownControl("m_Delete"));
    EXPECT_TRUE(Exists("Saves/Other.lay"));

    controller.RemoveControl(screen);
    delete screen;
    font->ReleaseRef();
    SetGameGuiController(nullptr);
}

// The screen deleted while a name is being typed (the game shut down with
// the load screen's edit open) ends the edit as the list would, renaming
// the save, before its rows go: the list's own teardown used to end it
// into the screen's freed rows.
TEST_F(LoadSaveDialogTest, AScreenDeletedWhileANameIsTypedEndsTheEditFirst) {
    auto* screen = new FE_LoadSaveDialog;
    screen->Initialize(nullptr, nullptr, TString("FE_LoadSaveDialog"), false);
    screen->SetHidden(true);
    screen->SetFadeEnabled(false);
    screen->SetHidden(false);
    screen->ClickRow(3, false);
    screen->BeginNameEdit();
    ASSERT_NE(screen->m_SaveList.GetEditBox(), nullptr);
    screen->m_SaveList.GetEditBox()->SetString(TControl::TText("Typed"), true);
    delete screen;
    EXPECT_TRUE(Exists("Saves/Typed.lay"));
    EXPECT_FALSE(Exists("Saves/Other.lay"));
}

// A save the folder cannot take opens the generic box on the screen's state
// with the reason; user type 1 closes it. A save folder that is a file
// cannot say how much space it has; a file that cannot be created cannot be
// opened.
TEST_F(LoadSaveDialogTest, AFailedSaveOpensTheGenericBoxWithTheReason) {
    TWorldGuiController controller{true};
    SetGameGuiController(&controller);
    TLoadSaveUIState& state = GetLoadSaveUIState();
    controller.PushUIState(&state, -1);
    GetWorldGrid().CreateGrid(1, 1);
    const struct {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
    } cases[] = {
        {"the save folder is a file",
         [&] {
             fs::remove_all(mFiles / "Saves");
             mFiles.WriteFile("Saves", "not a folder");
         },
         "GUI_SAVE_NOT_ENOUGH_SPACE"},
        {"a folder stands where the new file goes",
         [&] {
             fs::remove_all(mFiles / "Saves");
             fs::create_directories(mFiles / "Saves/Other.lay.tmp");
         },
         "GUI_SAVE_COULD_NOT_OPEN_FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (mDialog.GetSelectedRow() != 3) mDialog.ClickRow(3, false); // "Other"
        c.spoil();
        mDialog.SaveGame();
        ASSERT_TRUE(state.HasOpenBox());
        EXPECT_EQ(state.GetBoxTextID(), std::to_string(TResource::StrToID(c.reason)));
        EXPECT_EQ(state.GetBox()->GetLayout(), TControl::TText("FE_GenericMessageBox.csb"));
        TGuiUserMessage close(&controller, UserCancel, nullptr);
        EXPECT_FALSE(state.HandleMessage(&close));
        EXPECT_FALSE(state.HasOpenBox());
    }
    controller.PopToUIState(nullptr);
    DeleteTransientDialogs();
    ReleaseWorldGrid();
    SetGameGuiController(nullptr);
}

} // namespace
