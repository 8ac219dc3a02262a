// The game controller's in-game interface: the dialog set made and deleted
// in its order, the transient dialogs, the caption hook.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/GUI/DebugCommands.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/MessageText.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/RenderList.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnGUI/Framework/GuiControllerArray.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/System/SubtitleTrack.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/ConsoleVar.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Framework/Control.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Declared outside the unnamed namespace below: inside it, these would name variables private to
// this file, not the game's own console variables.
extern TCVar<bool> DF_ShowBlockedTiles;
extern TCVar<bool> DF_ShowExpressLane;

namespace {

using enttest::TPlayerFixture;
typedef std::vector<std::string> TLog;

// Shared by the two sources of deletions, ReadDeletedDialogs and TLoggedDialog, so that the order
// between them can be checked. It is global, so SetUp clears it for each test.
TLog g_Log;
// The game's debug output not yet read into the log.
std::string g_Output;

// The in-game dialogs the controller deleted, as its debug output names them,
// into the log in the order they went.
void ReadDeletedDialogs() {
    const std::string mark = "Game GUI: deleted ";
    // Takes whole lines off the front of the output; an unfinished last line stays for the next
    // call. "Game GUI: deleted m_pEmpireStats" becomes "delete m_pEmpireStats", and lines that do
    // not begin with the mark are dropped.
    for (size_t end = g_Output.find('\n'); end != std::string::npos; end = g_Output.find('\n')) {
        const std::string line = g_Output.substr(0, end);
        g_Output.erase(0, end + 1);
        if (line.rfind(mark, 0) == 0) g_Log.push_back("delete " + line.substr(mark.size()));
    }
}

// The controller's dialogs (their control names begin "m_p"), in the order
// they stand, less those that stood there already.
TLog DialogsBeside(TGameGuiController& controller, const TLog& before = {}) {
    TLog names;
    // Other children, whose names lack the prefix, are passed over. Passing an earlier result as
    // the second argument leaves the dialogs made since then.
    for (TControl* control : *controller.GetChildren()) {
        const std::string name = static_cast<const char*>(control->GetControlName());
        if (name.rfind("m_p", 0) == 0 && std::find(before.begin(), before.end(), name) == before.end())
            names.push_back(name);
    }
    return names;
}

// A transient dialog that logs its destruction.
class TLoggedDialog : public TControl {
public:
    explicit TLoggedDialog(const char* name) : mName(name) {}
    ~TLoggedDialog() override {
        // The output is read first, so that deletions the controller has already printed enter the
        // log ahead of this one. Without that, the log would show this dialog going before them.
        ReadDeletedDialogs();
        g_Log.push_back("delete " + mName);
        UnregisterTransientDialog(this);
    }

private:
    std::string mName;
};

class InGameInterfaceTest : public TPlayerFixture {
protected:
    // The string table is in place before the controller opens, and the controller is open before
    // it becomes the game's. The output hook comes last, after the log and the output are emptied,
    // so what the setup prints is not taken for part of a test.
    void SetUp() override {
        TPlayerFixture::SetUp();
        mStrings = new TStringTable;
        SetStringTable(mStrings);
        mController.Initialize(nullptr, &mMouse, &mBuffer);
        mController.Open();
        mController.SetFrontEndMode(false);
        SetGameGuiController(&mController);
        g_Log.clear();
        g_Output.clear();
        // The lambda captures nothing, so the text goes to a global and not to a member of the
        // fixture.
        mOutputHook = Win32AddDebugOutputHook([](const char* text) { g_Output += text; });
    }
    // The hook is removed first, so that closing the controller adds nothing to the output. The
    // controller is closed while it is still the game's, and the string table is released after
    // it. A bank mounted by the test goes before the factory that makes its resources.
    void TearDown() override {
        Win32RemoveDebugOutputHook(mOutputHook);
        mController.Close();
        if (mBank) {
            GetResourceManager().RemoveBank(mBank);
            GetResourceManager().UnregisterFactory(TStringTable::mFactory);
        }
        SetGameGuiController(nullptr);
        ReleaseStringTable();
        TPlayerFixture::TearDown();
    }
    // A resource tree holding the one file, readable as a string table.
    void MountStringTable(const char* name, const std::string& text) {
        // The factory is registered before the bank is added, so the type named in the rule is
        // known by then. The rule covers the one file: the part of the path in angle brackets
        // becomes its tag. A test that calls this leaves the unmounting to TearDown, which goes by
        // mBank.
        GetResourceManager().RegisterFactory(TStringTable::mFactory);
        mRoot.WriteFile("rules.rre", std::string("PATHRULE \"./<") + name + ">\" Tag=\"$1\" Type=\"TStringTable\"\n");
        mRoot.WriteFile(std::string("tree/") + name, text);
        mBank = GetResourceManager().AddBank(0, TResource::TName((mRoot / "tree").c_str()),
                                             TResource::TName((mRoot / "rules.rre").c_str()), true, TResource::TName());
        ASSERT_NE(mBank, nullptr);
    }
    TScratchDir mRoot;
    TResourceBank_I* mBank = nullptr;
    TStringTable* mStrings = nullptr;
    // The order of these members matters: the buffer is built from the address of the keyboard, so
    // the keyboard comes first. The controller is given the mouse and the buffer, and as it is
    // declared after them it is destroyed before them.
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer{&mKeyboard};
    TMouse mMouse;
    TGameGuiController mController;
    int mOutputHook = 0;
};

TEST_F(InGameInterfaceTest, TheSetIsMadeInItsOrderBeginsTheGameAndIsDeletedInItsOwnOrderThenTransientsNewestFirst) {
    MakeLocalPlayer();
    // Drops the events raised so far, so that the one found after the interface is made can only
    // come from making it.
    TakeEvents();
    // Starts away from the world view, so that the check for ViewWorld below shows that making the
    // interface switched the view. The dialogs already standing are noted too, and left out of the
    // later comparisons.
    mController.SetViewMode(TGameGuiController::ViewWorldMap);
    const TLog frontEnd = DialogsBeside(mController);
    mController.CreateInGameInterface();
    EXPECT_EQ(DialogsBeside(mController, frontEnd), (TLog{"m_pEmpireStats",
                                                          "m_pResearchDialog",
                                                          "m_pObjectivesDialog",
                                                          "m_pMessagesDialog",
                                                          "m_pMinionManagementTitleDialog",
                                                          "m_pGlossaryDialog",
                                                          "m_pHintVideoDialog",
                                                          "m_pCountdownDialog",
                                                          "m_pLaunchDialog",
                                                          "m_pHenchmanPane",
                                                          "m_pMainInterfaceBar",
                                                          "m_pHintVideoAlerts",
                                                          "m_pRoomTypesDialog",
                                                          "m_pFixtureTypesDialog",
                                                          "m_pRoomConstructionDialog",
                                                          "m_pResearchCardDialog",
                                                          "m_pRoomContextMenu",
                                                          "m_pSecurityContextMenu",
                                                          "m_pSecurityIDDialog",
                                                          "m_pCharacterContextMenu",
                                                          "m_pObjectContextMenu",
                                                          "m_pTagContextMenu",
                                                          "m_pWorldMapTerritoryDialog",
                                                          "m_pWorldMapRegionDialog",
                                                          "m_pWorldMapActDialog",
                                                          "m_pWorldMapAttritionDialog",
                                                          "m_pWorldMapMinionDialog",
                                                          "m_pRadioBroadcastDialog"}));
    EXPECT_EQ(TakeEvents(), TLog{"EVENT_BEGINGAME"});
    ASSERT_NE(mController.GetFixtureTypesDialog(), nullptr);
    EXPECT_EQ(GetPlacingObjectState().GetFixtureTypesDialog(), mController.GetFixtureTypesDialog())
        << "the placing mode shows the item list";
    EXPECT_TRUE(mController.GetFixtureTypesDialog()->IsHidden());
    EXPECT_EQ(mController.GetViewMode(), TGameGuiController::ViewWorld);
    EXPECT_FLOAT_EQ(mController.GetAutoSaveCountdown(), 600.0f) << "ten minutes by default";
    // A second call must not make a second set. The begin event serves as the sign: it would be
    // raised again if the work were repeated.
    mController.CreateInGameInterface();
    EXPECT_TRUE(TakeEvents().empty()) << "made once per game";

    // Two message boxes and the like are open when the game ends.
    auto* first = new TLoggedDialog("first");
    first->Initialize(&mController, &mController, TControl::TText("First"), true);
    RegisterTransientDialog(first);
    auto* second = new TLoggedDialog("second");
    second->Initialize(&mController, &mController, TControl::TText("Second"), true);
    RegisterTransientDialog(second);
    // Registered twice on purpose. The dialog must still be deleted a single time, which the one
    // "delete second" in the list below shows.
    RegisterTransientDialog(second);
    // Taken after the two boxes are added, as the state that a plain reset has to leave untouched.
    // The log is emptied as well, so that a deletion found after the reset belongs to the reset.
    const TLog made = DialogsBeside(mController, frontEnd);
    ReadDeletedDialogs();
    g_Log.clear();

    // Resetting the interface state keeps every dialog.
    mController.CloseInterface(false);
    ReadDeletedDialogs();
    EXPECT_TRUE(g_Log.empty());
    EXPECT_EQ(DialogsBeside(mController, frontEnd), made);
    EXPECT_TRUE(mController.HasInGameInterface());

    // The main menu is put on the state stack before the game's interface closes, and must be the
    // current state afterwards.
    mController.PushUIState(&GetMainMenuUIState(), -1);
    mController.CloseInterface(true);
    ReadDeletedDialogs();
    // The order is not the reverse of the making, except among the five world map dialogs. 25 of
    // the 28 dialogs made appear here; the glossary, hint video and security ID dialogs do not,
    // and it is the check for remaining children below that shows they went too. The transient
    // dialogs follow, the newer first.
    EXPECT_EQ(g_Log, (TLog{"delete m_pWorldMapMinionDialog",
                           "delete m_pWorldMapAttritionDialog",
                           "delete m_pWorldMapActDialog",
                           "delete m_pWorldMapRegionDialog",
                           "delete m_pWorldMapTerritoryDialog",
                           "delete m_pLaunchDialog",
                           "delete m_pCountdownDialog",
                           "delete m_pRadioBroadcastDialog",
                           "delete m_pEmpireStats",
                           "delete m_pMinionManagementTitleDialog",
                           "delete m_pRoomContextMenu",
                           "delete m_pSecurityContextMenu",
                           "delete m_pCharacterContextMenu",
                           "delete m_pObjectContextMenu",
                           "delete m_pTagContextMenu",
                           "delete m_pMessagesDialog",
                           "delete m_pObjectivesDialog",
                           "delete m_pMainInterfaceBar",
                           "delete m_pHenchmanPane",
                           "delete m_pRoomTypesDialog",
                           "delete m_pRoomConstructionDialog",
                           "delete m_pFixtureTypesDialog",
                           "delete m_pResearchDialog",
                           "delete m_pResearchCardDialog",
                           "delete m_pHintVideoAlerts",
                           "delete second",
                           "delete first"}));
    EXPECT_FALSE(mController.HasInGameInterface());
    EXPECT_EQ(DialogsBeside(mController, frontEnd), TLog{});
    EXPECT_EQ(mController.GetMainInterfaceBar(), nullptr);
    // The placing mode was handed the item list when the interface was made, so it must let go of
    // the pointer now that the list is deleted.
    EXPECT_EQ(GetPlacingObjectState().GetFixtureTypesDialog(), nullptr);
    EXPECT_TRUE(GetTransientDialogs().empty());
    EXPECT_EQ(mController.GetUIState(-1), &GetMainMenuUIState()) << "back to the main menu";
    EXPECT_NE(mController.GetInputFlags() & TWorldGuiController::InputStopFollowing, 0u);
}

// The first message greets the local player's avatar by name; without an
// avatar it still begins the game.
TEST_F(InGameInterfaceTest, TheWelcomeNamesTheLocalPlayersAvatar) {
    // {Char} is the part of the text replaced by the avatar's name. With the avatar's ID at 0
    // there is no name to put in, and the text shows "!!!" in its place.
    mStrings->Insert(TResource::StrToID("EVENT_BEGINGAME"), "Welcome to your island, {Char}.");
    TPlayer* player = MakeLocalPlayer();
    AddDescription(80010, "Minion");
    auto* avatar = dynamic_cast<TEntCharacter*>(Make(80010));
    ASSERT_NE(avatar, nullptr);
    avatar->SetName("The Keeper");
    avatar->AddToGame(player);
    struct Case {
        uint32_t avatarID;
        const char* text;
    };
    for (const Case& c : {Case{avatar->GetEntityID(), "Welcome to your island, The Keeper."},
                          Case{0, "Welcome to your island, !!!."}}) {
        player->SetDravexEntityID(c.avatarID);
        // Each round starts with no pending events, so the single event expected is the one just
        // raised. The interface is closed at the end of the round because a set that still stands
        // is not made again and would raise nothing.
        TakeEvents();
        mController.CreateInGameInterface();
        const auto& events = GetATNManager()->GetPendingEvents();
        ASSERT_EQ(events.size(), 1u) << c.text;
        std::string text;
        GetMessageText(true, events.front(), text);
        EXPECT_EQ(text, c.text);
        mController.CloseInterface(true);
    }
    TakeEvents();
}

TEST_F(InGameInterfaceTest, AVoiceOversLinesShowInTheSubtitleLineAndIDZeroHidesIt) {
    // Each entry is an ID, then its text between <BEGIN> and <END>. SUB_MISSING, used by the track
    // below, is left out on purpose.
    MountStringTable("Subtitles.txt", "SUB_A\n<BEGIN>\nHello there\n<END>\nSUB_B\n<BEGIN>\nGoodbye\n<END>\n");
    TButton* line = GetFloatingControls().Subtitle;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->IsHidden());
    // Folds visibility and text into one string. A hidden line reads "(hidden)" even if it still
    // holds the text shown last, so stale text cannot pass for a subtitle.
    auto shown = [line] {
        return line->IsHidden() ? std::string("(hidden)")
                                : std::string(static_cast<const char*>(line->GetTitleControl()->GetString()));
    };
    TSubtitleTrack track;
    // Each line gives a start time, an end time and an ID. Time 1.0 falls in the first span and
    // 2.5 in the second; 3.5 falls in a span whose ID has no text, and 4.5 comes after the last
    // span, so both hide the line.
    track.Read({"0.0,2.0,SUB_A", "2.0,3.0,SUB_B", "3.0,4.0,SUB_MISSING"}, 0);
    const struct {
        float mTime;
        const char* mShown;
    } frames[] = {{1.0f, "Hello there"}, {2.5f, "Goodbye"}, {3.5f, "(hidden)"}, {4.5f, "(hidden)"}};
    for (const auto& frame : frames) {
        track.Update(frame.mTime, true);
        EXPECT_EQ(shown(), frame.mShown) << frame.mTime;
    }
    ShowSubtitle(TResource::StrToID("SUB_A"));
    EXPECT_EQ(shown(), "Hello there");
    // The line is hidden by hand so that the repeated call can be told from one that acts: had the
    // same ID been shown again, the line would be visible.
    line->SetHidden(true);
    ShowSubtitle(TResource::StrToID("SUB_A"));
    EXPECT_TRUE(line->IsHidden()) << "the same ID again does nothing";
    // A different ID brings the line back into view, which gives the zero after it something to
    // hide.
    ShowSubtitle(TResource::StrToID("SUB_B"));
    ShowSubtitle(0);
    EXPECT_EQ(shown(), "(hidden)");
}

// Runs the save's countdown writer into a file in memory and returns the text. Without a countdown
// the result is empty, not a block of empty values.
std::string WrittenCountdown() {
    TManagedFileBuf file;
    EXPECT_TRUE(file.Open(0x4, 0));
    TAsciiOutFilter out;
    EXPECT_TRUE(out.Open(&file));
    WriteCountdownBlock(out);
    out.CloseLayer();
    // The length comes from the file, so the buffer needs no terminating zero.
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
}

// Runs the countdown reader over the text. The text is taken by value because the file works on a
// writable buffer; the copy lives until the reading is done.
void ReadCountdown(std::string text) {
    // The keyword line is kept outside the filter, and the reader leaves there the first line that
    // is not its own. Without the reset, a line left by an earlier read would be met again here.
    ResetKeywordLine();
    TFixedFileBuf file;
    ASSERT_TRUE(file.Open(reinterpret_cast<unsigned char*>(text.data()), int(text.size()), 0x2));
    TAsciiInFilter in;
    ASSERT_TRUE(in.Open(&file));
    ReadCountdownBlock(in);
    in.CloseLayer();
}

TEST_F(InGameInterfaceTest, ASaveHoldsTheCountdownLinesOnlyDuringACountdownAndTheyAreReadBack) {
    EXPECT_EQ(WrittenCountdown(), "") << "no countdown";
    auto* timer = new TCTimerATNResource(false, 0);
    // The timer has to be in the dynamic container, since the save writes the index the container
    // gives for an object and not the object itself.
    GetATNManager()->mDynamicContainer->AddObject(timer);
    TCNumberATNResource* stage = MakeNumberObject();
    // With these references the objects outlive the controller's hold on them, so they can be set,
    // cleared and read back. They are given up at the end of the test.
    timer->AddRef(); // the script's own references
    stage->AddRef();
    mController.SetCountdownObjects(stage, timer);
    TRootHash* container = GetATNManager()->mDynamicContainer;
    const std::string written = WrittenCountdown();
    EXPECT_EQ(written, "CountdownTimer=" + std::to_string(container->ObjectToID(timer)) +
                           "\nStageNumber=" + std::to_string(container->ObjectToID(stage)) + "\n");

    // Both are cleared first, so that finding them again proves they came from the text.
    mController.SetCountdownObjects(nullptr, nullptr);
    ReadCountdown(written + "Raining=false\n");
    EXPECT_EQ(mController.GetCountdownTimer(), timer);
    EXPECT_EQ(mController.GetCountdownStage(), stage);
    EXPECT_STREQ(GetKeywordText(), "Raining=false") << "the next block's line is left for its reader";

    // An index that names nothing gives no object; a missing line none.
    ReadCountdown("CountdownTimer=99999\n");
    EXPECT_EQ(mController.GetCountdownTimer(), nullptr);
    EXPECT_EQ(mController.GetCountdownStage(), nullptr);

    // The end of the game lets both go.
    mController.SetCountdownObjects(stage, timer);
    mController.CloseInterface(true);
    EXPECT_EQ(mController.GetCountdownTimer(), nullptr);
    EXPECT_EQ(WrittenCountdown(), "");
    timer->Release();
    stage->Release();
}

// The automatic save counts game time in the frames of a level in play and
// is written through the requested-save path into the save folder: none
// while the option is off; while saving is refused the due save waits and
// is written once it is allowed.
// The bar's numbers show nothing until the controller's first refresh,
// which logs one line with the real counts; the displays' placeholder is
// never drawn nor logged, and a frame that changes nothing logs nothing.
TEST_F(InGameInterfaceTest, TheBarsFirstRefreshLogsTheRealCountsOnce) {
    TPlayer* player = MakeLocalPlayer();
    AddDescription(80012, "Minion");
    // Two minions and no henchman make the middle number differ from the other two, so displays in
    // the wrong order would be noticed.
    for (int i = 0; i < 2; ++i) Make(80012)->AddToGame(player);
    // The bar's digits: glyphs 0 to 9 and the placeholder, one style each.
    GetResourceManager().RegisterFactory(TImageSet::mFactory);
    // The rule tags each .is file with its name less the extension, so the file written below
    // becomes Numbers_Small.
    mRoot.WriteFile("digits.rre", "PATHRULE \"./<*.is>\" Tag=\"$1\" Type=\"TImageSet\"\n");
    std::string digits;
    for (int glyph = 0; glyph < 11; ++glyph)
        digits += "Digit" + std::to_string(glyph) + " numbers.tga 0 0 0.1 1 8 16\n";
    mRoot.WriteFile("digits/Numbers_Small.is", digits);
    TResourceBank_I* bank =
        GetResourceManager().AddBank(0, TResource::TName((mRoot / "digits").c_str()),
                                     TResource::TName((mRoot / "digits.rre").c_str()), true, TResource::TName());
    ASSERT_NE(bank, nullptr);
    mController.CreateInGameInterface();
    MainInterfaceBarDialog* bar = mController.GetMainInterfaceBar();
    ASSERT_NE(bar, nullptr);
    // The bar already exists but has not been refreshed: an empty string here is different from
    // the "0" expected after the first frames.
    for (int display = 0; display < 3; ++display) EXPECT_EQ(bar->GetShownDigits(display), "") << display;

    // The capture starts after the interface is made, so that the log holds what the frames print.
    TDebugCapture capture;
    enttest::TGameTimeStepper time;
    SetLevelInPlay(true);
    // Three frames with the same counts: the first changes the numbers from nothing to real values
    // and logs them, and the other two have nothing new to log.
    for (int frame = 0; frame < 3; ++frame) {
        time.Step(0.1);
        mController.Update();
    }
    SetLevelInPlay(false);
    EXPECT_EQ(bar->GetShownDigits(0), "0");
    EXPECT_EQ(bar->GetShownDigits(1), "2");
    EXPECT_EQ(bar->GetShownDigits(2), "0");
    const std::string& log = capture.Text();
    const size_t first = log.find("Bar: cash ");
    ASSERT_NE(first, std::string::npos) << log;
    // The whole line must stand where the first "Bar: cash " was found. The next search starts one
    // character further on, so that it cannot find the same line again.
    EXPECT_EQ(log.find("Bar: cash 0, minions 2, henchmen 0\n"), first) << log;
    EXPECT_EQ(log.find("Bar: cash ", first + 1), std::string::npos) << "one line: " << log;
    EXPECT_EQ(log.find("890"), std::string::npos) << log;
    mController.CloseInterface(true);
    // The bank goes before the factory of its image sets, and the interface that drew with them is
    // closed before both.
    GetResourceManager().RemoveBank(bank);
    GetResourceManager().UnregisterFactory(TImageSet::mFactory);
}

TEST_F(InGameInterfaceTest, AnAutomaticSaveIsWrittenAfterItsMinutesOfGameTime) {
    TPlayer* player = MakeLocalPlayer();
    AddDescription(80011, "Minion");
    auto* avatar = dynamic_cast<TEntCharacter*>(Make(80011));
    ASSERT_NE(avatar, nullptr);
    avatar->AddToGame(player);
    player->SetDravexEntityID(avatar->GetEntityID());
    mStrings->Insert(TResource::StrToID("GUI_AUTO_SAVE_NAME"), "Auto save");
    auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
    // The layout path is relative to the resource path: Resource/ followed by ../Saves/ leads to
    // the Saves folder of the scratch directory. The file's name is the text of GUI_AUTO_SAVE_NAME
    // with the ending .lay.
    config->m_ResourcePath = (mRoot / "Resource/").c_str();
    config->UserLayoutPath = "../Saves/";
    config->NumberOfAutoSaves = 1;
    SetGameConfig(config);
    GetWorldGrid().CreateGrid(4, 4);
    TGameOptions& options = GetGameOptions();
    // The options are the game's own and outlive the test, so a copy is kept and put back at the
    // end.
    const TGameOptions kept = options;
    options.MinutesPerAutoSave = 1;
    const std::filesystem::path file = mRoot / "Saves/Auto save.lay";
    enttest::TGameTimeStepper time;
    mController.PopToUIState(nullptr); // the main menu allows no saving
    SetLevelInPlay(true);
    // Steps the game clock a second at a time with one controller update after each step. The
    // seconds given are therefore also the number of frames, and a save that takes some frames to
    // be written needs a few seconds more.
    auto play = [&](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            time.Step(1.0);
            mController.Update();
        }
    };

    options.AutoSaveEnabled = false;
    // 90 seconds is longer than the interval of one minute, so the missing file is due to the
    // option and not to the time.
    play(90);
    EXPECT_FALSE(std::filesystem::exists(file)) << "switched off";

    options.AutoSaveEnabled = true;
    // These 58 seconds count from when the option came on: had the 90 before them counted, the
    // file would be there already. Five more make 63, which leaves room for the frames that do the
    // writing.
    play(58);
    EXPECT_FALSE(std::filesystem::exists(file)) << "not a minute yet";
    play(5);
    EXPECT_TRUE(std::filesystem::exists(file)) << "a minute on, and the frames that write it";
    // Removed so that a file found later must be a new save.
    std::filesystem::remove(file);

    GetGameSession()->SetSavingAllowed(false);
    play(70);
    EXPECT_FALSE(std::filesystem::exists(file)) << "refused: it waits";
    GetGameSession()->SetSavingAllowed(true);
    // Three seconds are far less than a new interval, so the file comes from the save that fell
    // due during the refusal.
    play(3);
    EXPECT_TRUE(std::filesystem::exists(file)) << "written once allowed";

    SetLevelInPlay(false);
    // A save still waiting would otherwise run into the next test, after this one's grid and
    // configuration are released.
    CancelPendingSave();
    options = kept;
    mController.CloseInterface(true);
    ReleaseWorldGrid();
    ReleaseGameConfig();
}

namespace {

// A control that writes its drawing to the renderer's record.
class TDrawnProbe : public TControl {
public:
    void Render(const TLightingBase* lighting) override {
        // Records its own address as the object, so that WasDrawn can tell this probe's drawing
        // from the other calls in the record.
        TGraphicsLog::Get().Record("Probe::Render", {}, 0, this);
        TControl::Render(lighting);
    }
};

// Answers for the calls since the record was last cleared, so the caller has to clear it before
// the frame in question.
bool WasDrawn(const void* probe) {
    for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
        if (call.mName == "Probe::Render" && call.mObject == probe) return true;
    return false;
}

} // namespace

// The game's own controller, as the front end makes it: a quick save shows
// the saving alert in the frame drawn while the save runs, and the frame
// after the save no longer draws it.
TEST_F(InGameInterfaceTest, AQuickSaveDrawsTheSavingAlertInTheFrameOfTheSave) {
    TPlayer* player = MakeLocalPlayer();
    AddDescription(80013, "Minion");
    auto* avatar = dynamic_cast<TEntCharacter*>(Make(80013));
    ASSERT_NE(avatar, nullptr);
    avatar->AddToGame(player);
    player->SetDravexEntityID(avatar->GetEntityID());
    mStrings->Insert(TResource::StrToID("GUI_QUICK_SAVE_NAME"), "Quick save");
    auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
    config->m_ResourcePath = (mRoot / "Resource/").c_str();
    config->UserLayoutPath = "../Saves/";
    SetGameConfig(config);
    GetWorldGrid().CreateGrid(4, 4);
    // The fixture's controller steps aside for the game's own.
    mController.Close();
    // The game's pointer is cleared before the game makes its own controllers, so that the
    // controller read back below cannot be the fixture's.
    SetGameGuiController(nullptr);
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    CreateGameGuiControllers();
    TWorldGuiController* game = GetGameGuiController();
    ASSERT_NE(game, nullptr);
    TDialog* alert = GetSavingAlertDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetParent(), game) << "the dialogs' own controller";
    // As a child of the alert, the probe stands for it: it is drawn when the alert draws its
    // children, so the test need not know how the alert itself is drawn.
    auto* probe = new TDrawnProbe;
    probe->Initialize(alert, game, TControl::TText("Probe"), true);
    // Empties the state stack and puts the default state on it, so that the game is not left in
    // whatever state its controllers start with.
    game->PopToUIState(nullptr);
    game->PushUIState(&GetDefaultUIState(), -1);
    enttest::TGameTimeStepper time;
    SetLevelInPlay(true);
    auto frame = [&] {
        time.Step(0.1);
        GetGuiControllerArray()->ProcessGui();
        // Cleared between the GUI's processing and the drawing, so that an answer of true cannot
        // come from an earlier frame.
        TGraphicsLog::Get().Clear();
        EXPECT_TRUE(RenderFrame());
        return WasDrawn(probe);
    };
    EXPECT_FALSE(frame()) << "no save asked for";
    // This asks for the save without writing it. The next frame draws the alert while the file is
    // still absent; the one after finds the file written and the alert down. Writing at once would
    // leave no frame in which the alert could be seen.
    QuickSave();
    EXPECT_TRUE(frame()) << "the alert is up while the save waits for its frame";
    const std::filesystem::path file = mRoot / "Saves/Quick save.lay";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(frame()) << "written, and the alert gone";
    EXPECT_TRUE(std::filesystem::exists(file));

    SetLevelInPlay(false);
    // The probe belongs to the test, so it is taken off the alert and deleted before the
    // controllers and their dialogs are destroyed.
    alert->RemoveControl(probe);
    delete probe;
    if (auto* controller = dynamic_cast<TGameGuiController*>(game)) controller->CloseInterface(true);
    DestroyGameGuiControllers();
    TScreen::Close3D();
    ReleaseWorldGrid();
    ReleaseGameConfig();
    // The fixture closes its own controller again.
    mController.Open();
    SetGameGuiController(&mController);
}

// A screen over the game (the world map) hides the interface and the
// tutorial's box with it: hidden, the box gives up the modal focus, so that
// the screen's controls take the clicks, and takes it back as the game
// shows again; answered, it is gone for good.
TEST_F(InGameInterfaceTest, ATutorialBoxHiddenWithTheInterfaceLendsTheModalFocus) {
    ShowTutorialBox(TResource::StrToID("TUTORIAL_WELCOME"), TResource::StrToID("TUTORIAL_OK"),
                    TResource::StrToID("MB_NONE"), TResource::StrToID("MB_NONE"), TResource::StrToID("MB_TITLE"), 0);
    TGenericYesNoBox* box = GetTutorialBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(mController.GetModalFocus(), box);
    mController.ShowInterface(false);
    EXPECT_TRUE(box->IsHidden());
    EXPECT_EQ(mController.GetModalFocus(), nullptr) << "a hidden box takes no clicks";
    mController.ShowInterface(true);
    EXPECT_FALSE(box->IsHidden());
    EXPECT_EQ(mController.GetModalFocus(), box);

    mController.ShowInterface(false);
    // The box is closed while hidden. Showing the interface afterwards must not hand the focus
    // back to a box that no longer exists.
    CloseTutorialBox();
    mController.ShowInterface(true);
    EXPECT_EQ(mController.GetModalFocus(), nullptr);
    mController.CloseInterface(true);
}

// A question opened while the tutorial's box was hidden with the interface
// (the main bar takes clicks while a screen fades out) goes beneath the box
// as it shows again: the box holds the modal focus, is drawn over the
// question and alone takes the mouse, so a click on its button answers it
// rather than missing on the question's button of the same name.
TEST_F(InGameInterfaceTest, AClickAnswersTheTutorialBoxOverAQuestionOpenedWhileItWasHidden) {
    ShowTutorialBox(TResource::StrToID("TUTORIAL_OBJECTIVES"), TResource::StrToID("TUTORIAL_OK"),
                    TResource::StrToID("MB_NONE"), TResource::StrToID("MB_NONE"), TResource::StrToID("MB_TITLE"), 0);
    TGenericYesNoBox* box = GetTutorialBox();
    ASSERT_NE(box, nullptr);
    mController.ShowInterface(false);
    // The question opens while the box has lent out the focus, so it takes the focus for itself.
    // It is remembered here to be recognised once the box is answered.
    mController.AskLeaveTutorial();
    TControl* question = mController.GetModalFocus();
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question, box);
    mController.ShowInterface(true);
    ASSERT_EQ(mController.GetModalFocus(), box);

    // Both boxes have a button of this name. That the tutorial box is gone and the question still
    // there afterwards shows which one took the click.
    EXPECT_TRUE(ClickShownControl("YesButton"));
    EXPECT_EQ(GetTutorialBox(), nullptr) << "answered";
    EXPECT_EQ(mController.GetModalFocus(), question) << "the question has the focus back";
    EXPECT_TRUE(ClickShownControl("NoButton"));
    EXPECT_EQ(mController.GetTutorialMessageBox(), nullptr);
    EXPECT_EQ(mController.GetModalFocus(), nullptr);
    mController.CloseInterface(true);
    // The game timer is shared by the tests, so a player's pause must not be left on it.
    GetGameTimer().PlayerUnpause();
}

// A tutorial is not paused by the player: the key shows the no-pause box
// while the game stands, and closing the box lets it go on. While the game
// itself pauses the key does nothing.
TEST_F(InGameInterfaceTest, InATutorialThePauseKeyShowsTheNoPauseBoxAndClosingItGoesOn) {
    GetWorldGrid().CreateGrid(4, 4);
    // The flag sits on the world grid, which is why the grid is created first. It is cleared again
    // before the grid is released.
    GetWorldGrid().SetTutorialLevel(true);
    TGameTimer& timer = GetGameTimer();
    mController.TogglePauseInTutorial();
    auto* box = dynamic_cast<TGenericYesNoBox*>(mController.GetTutorialMessageBox());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(timer.IsPlayerPaused());
    // Its no alone closes it: the others have no command, and would leave
    // the game paused and the box remembered after it had gone (the next
    // pause key deleted it a second time).
    EXPECT_FALSE(box->GetYesButton().GetEnabled());
    EXPECT_FALSE(box->GetCancelButton().GetEnabled());
    EXPECT_TRUE(box->GetNoButton().GetEnabled());
    // The click is handed straight to the box's handler, with no mouse involved. The box closes in
    // answer to it, so the pointer is not used again and the checks go through the controller.
    TGuiButtonClickMessage no(&box->GetNoButton());
    box->EventHandler(&no);
    EXPECT_EQ(mController.GetTutorialMessageBox(), nullptr);
    EXPECT_FALSE(timer.IsPlayerPaused());

    // The game's pause and the player's pause are separate states of the timer. With the first one
    // on, the key must neither open the box nor set the second.
    timer.GamePause();
    mController.TogglePauseInTutorial();
    EXPECT_EQ(mController.GetTutorialMessageBox(), nullptr);
    EXPECT_FALSE(timer.IsPlayerPaused());
    timer.GameUnpause();
    GetWorldGrid().SetTutorialLevel(false);
    mController.CloseInterface(true);
    ReleaseWorldGrid();
}

// Outside the world view the island's worlds are hidden and the GUI's 2D
// world still draws; back in the world view the island shows again.
TEST_F(InGameInterfaceTest, FullScreenViewsHideTheIslandAndKeepTheGui) {
    T3DWorld island;
    AddRenderWorld(&island, 3.0f);
    // The controller is itself the GUI's 2D world, so its own address is what the render list
    // knows it by.
    T2DWorld* gui = &mController;
    for (int mode :
         {TGameGuiController::ViewMinionManagement, TGameGuiController::ViewWorldMap, TGameGuiController::ViewNone}) {
        mController.SetViewMode(mode);
        EXPECT_FALSE(IsRenderWorldVisible(&island)) << mode;
        EXPECT_TRUE(IsRenderWorldVisible(gui)) << mode;
        // Going back to the world view in each round makes the island visible again, so the next
        // mode has to hide it anew.
        mController.SetViewMode(TGameGuiController::ViewWorld);
        EXPECT_TRUE(IsRenderWorldVisible(&island)) << mode;
    }
    // The island is a local variable, so it leaves the render list before it goes out of scope.
    RemoveRenderWorld(&island);
}

TEST_F(InGameInterfaceTest, RotateTurnsTheEntityUnderTheMouseButRefusesScenery) {
    consoletest::TConsoleTyping console;
    AddDescription(300, "Scenery");
    AddDescription(301, "Item"); // an item is no scenery; an object is
    TEntity* rock = Make(300);
    TEntity* crate = Make(301);
    ASSERT_FALSE(crate->IsKindOf(ET_Scenery));
    // A controller that runs no pick: the entity under the mouse is set here.
    TWorldGuiController pointer;
    SetGameGuiController(&pointer);
    EXPECT_EQ(console.Type("Rotate 90").size(), 0u) << "nothing under the mouse";
    pointer.mEntityUnderCursor = rock;
    ASSERT_EQ(pointer.GetEntityUnderCursor(), rock);
    ASSERT_TRUE(rock->IsKindOf(ET_Scenery));
    EXPECT_EQ(console.TypeOne("Rotate 90"), "It's not safe to rotate scenery entities just like that.");
    // The w of an orientation without any turn is 1, so the refused command has left the rock as
    // it was.
    EXPECT_FLOAT_EQ(rock->GetOrientation().w, 1.0f);
    pointer.mEntityUnderCursor = crate;
    EXPECT_EQ(console.Type("Rotate 90").size(), 0u);
    TVector3 facing;
    // Reads where the entity's own X axis now points. A quarter turn about the vertical axis takes
    // (1, 0, 0) to (0, 1, 0).
    crate->GetOrientation().GetUnitXRotVector(facing);
    EXPECT_NEAR(facing.x, 0.0f, 1e-5f);
    EXPECT_NEAR(facing.y, 1.0f, 1e-5f) << "a quarter turn about the vertical axis";
    pointer.mEntityUnderCursor = nullptr;
    // The pointer controller is local to the test, so the fixture's controller takes its place as
    // the game's before the test ends.
    SetGameGuiController(&mController);

    EXPECT_EQ(console.TypeOne("Goto 3"), "Error parsing coords!");
    EXPECT_EQ(console.TypeOne("QueryID"), "Must specify a Entity ID to query");
    EXPECT_EQ(console.TypeOne("QueryID 987654"), "Entity does not exist in game");
}

TEST_F(InGameInterfaceTest, TheBlockedTileAndExpressLaneOverlaysMarkTheirTilesWhileSwitchedOn) {
    GetWorldGrid().CreateGrid(4, 4);
    selectiontest::UseSelectionManager();
    TWorldLayout& grid = GetWorldGrid();
    // One tile is marked for each overlay, at different places, so that an overlay reading the
    // other's flag would mark the wrong tile and be noticed.
    grid.GetTile(1, 2)->mFlags |= TileFlagSolid;
    grid.GetTile(3, 0)->mFlags |= 0x400000u;
    TTileIndicatorSet& blocked = GetSelectionManager()->GetIndicatorSet(2);
    TTileIndicatorSet& debug = GetSelectionManager()->GetIndicatorSet(15);
    // Draws both overlays in every call, whether they are switched on or not; the switches are
    // tested inside the drawing.
    auto frame = [this] {
        DrawTileDebugOverlays(mController);
        DrawBlockedTilesOverlay();
    };
    frame();
    EXPECT_FALSE(blocked.IsMarked(1, 2)) << "off by default";
    EXPECT_FALSE(debug.IsMarked(3, 0));
    DF_ShowBlockedTiles = true;
    DF_ShowExpressLane = true;
    frame();
    EXPECT_TRUE(blocked.IsMarked(1, 2));
    EXPECT_FALSE(blocked.IsMarked(3, 0));
    EXPECT_TRUE(debug.IsMarked(3, 0));
    EXPECT_FALSE(debug.IsMarked(1, 2));
    // The switch stays on and the flag alone goes, so the mark can vanish only if the set is built
    // again from the tiles.
    grid.GetTile(1, 2)->mFlags &= ~uint32_t(TileFlagSolid);
    frame();
    EXPECT_FALSE(blocked.IsMarked(1, 2)) << "the set is made afresh each frame";
    // The switches are global console variables and the marks belong to the shared selection
    // manager, so both are put back before the manager and the grid go.
    DF_ShowBlockedTiles = false;
    DF_ShowExpressLane = false;
    blocked.Clear();
    debug.Clear();
    selectiontest::EndSelectionManager();
    ReleaseWorldGrid();
}

TEST(Screenshots, NamesFollowTheComputerAndACounterOfTheRunSkippingNamesThatExist) {
    TScratchDir folder;
    // Takes the name that the counter would reach second, before the run has made any file.
    folder.WriteFile("PC1001.bmp", "taken before");
    const TString path((folder.Path() + "/").c_str());
    ResetScreenshotCounter();
    const TString first = NextScreenshotName(path, "PC1");
    EXPECT_STREQ(static_cast<const char*>(first), "PC1000.bmp");
    // The first picture is really saved, so PC1000 exists from here on. The counter then stands at
    // 1, finds PC1001 taken and goes on to PC1002.
    EXPECT_TRUE(TScreen::SaveScreen(path, first));
    EXPECT_STREQ(static_cast<const char*>(NextScreenshotName(path, "PC1")), "PC1002.bmp");
    // PC1002 was handed out but never saved, and still the next name is PC1003: the counter moves
    // on with each name given. The directories before PC1 are dropped.
    EXPECT_STREQ(static_cast<const char*>(NextScreenshotName(path, "../up/PC1")), "PC1003.bmp")
        << "the name is one file-name component";
    // Counting starts again from 0. PC1000 and PC1001 exist as files, while PC1002 was never
    // written and so is free.
    ResetScreenshotCounter();
    EXPECT_STREQ(static_cast<const char*>(NextScreenshotName(path, "PC1")), "PC1002.bmp");
    ResetScreenshotCounter();
}

TEST(CaptionHook, DollarNamesBecomeTheTableTextAndAnythingElseStaysAsItIs) {
    auto* strings = new TStringTable;
    strings->Insert(TResource::StrToID("MB_TITLE"), "Question");
    SetStringTable(strings);
    // A caption is replaced when, less the white space around it, it is a name between two dollar
    // signs that the table knows; the case of the name does not matter. An unknown name, an empty
    // one or a missing dollar sign gives the caption back unchanged, with its spaces.
    const struct {
        const char* mCaption;
        const char* mShown;
    } cases[] = {
        {"  $MB_TITLE$ ", "Question"},
        {"\t$mb_title$\r\n", "Question"},
        {"$X$", "$X$"},
        {" $X$ ", " $X$ "}, // no entry: untrimmed
        {"$$", "$$"},
        {"MB_TITLE", "MB_TITLE"},
        {"$MB_TITLE", "$MB_TITLE"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(static_cast<const char*>(LocaliseCaption(TString(c.mCaption))), c.mShown) << c.mCaption;
    ReleaseStringTable();
}

} // namespace
