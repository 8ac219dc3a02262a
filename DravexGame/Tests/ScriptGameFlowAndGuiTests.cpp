// The game-flow, GUI and tutorial effects, each run on an agent's cursor the
// way the runtime runs it: the end of the game, the pause, game rules and
// console flags, the GUI controls scripts find, highlight, enable and click,
// the tutorial cursor, the scripted message box, messages with hint videos
// and tutorial pop-ups.
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Visuals/SpecialEffects/GuiEffects.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnGUI/Framework/GuiClipRegion.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/System/GameConfig.h"
#include "TarnGUI/Controls/Dialog.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnGUI/Framework/Control.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Each network's $0, $1 and so on are filled from the integers a test passes to Run, and @Control
// or @Entity names the slot filled from its objects. Rule and node B of BoxRule wait for an event
// no test posts, so an agent that gets there stays there. BoxRule leaves node A only when
// EVENT_MB_YES arrives, which is how a test sees that an answer reached the script.
const char* const kNetworks = R"(# one effect a network, its parameters from the start integers
Network=GameOver
Node=A
Effect=TATNEffectGameOver
Network=GameOverVideo
Node=A
Effect=TATNEffectAddGameOverVideo
Network=Pause
Node=A
Effect=TATNEffectPauseGame
Network=RunRule
Node=A
Effect=TATNEffectRunGameRuleATN $0
Network=Rule
Node=A
When=TATNPerceptWaitForEvent "EVENT_NEVER" -> A
Network=BoxRule
Node=A
Effect=TATNEffectGUISummonDialog "MSG" "OK" "MB_NONE" "NO" 1 "TITLE"
When=TATNPerceptWaitForEvent "EVENT_MB_YES" -> B
Node=B
Effect=TATNEffectGUISummonDialog "DONE" "MB_NONE" "MB_NONE" "MB_NONE" 1 0
When=TATNPerceptWaitForEvent "EVENT_NEVER" -> B
Network=DebugFlag
Node=A
Effect=TATNEffectSetDebugFlag $0 $1
Network=TakeOver
Node=A
Effect=TATNEffectGUITakeOver $0
Network=GetControl
Slot=Control:GUI Control
Node=A
Effect=TATNEffectGUIGetControl $0 $1 @Control
Network=Highlight
Slot=Control:GUI Control
Node=A
Effect=TATNEffectGUIHighlightControl $0 @Control
Network=MoveToControl
Slot=Control:GUI Control
Node=A
Effect=TATNEffectGUIMoveCursorToControl @Control
Network=ClickControl
Slot=Control:GUI Control
Node=A
Effect=TATNEffectGUIClickControl @Control
Network=EnableAll
Node=A
Effect=TATNEffectGUIEnableAllControls
Network=Enable
Slot=Control:GUI Control
Node=A
Effect=TATNEffectGUIEnableControl $0 @Control
Network=Disable
Slot=Control:GUI Control
Node=A
Effect=TATNEffectGUIDisableControl $0 @Control
Network=Feature
Node=A
Effect=TATNEffectGUIEnableFeature $0 $1
Network=MoveToPosition
Slot=Entity:Entity
Node=A
Effect=TATNEffectGUIMoveCursorToPosition $0 $1 @Entity
Network=ClickPosition
Slot=Entity:Entity
Node=A
Effect=TATNEffectGUIClickPosition $0 $1 $2 @Entity
Network=Drag
Node=A
Effect=TATNEffectGUIDragPosition $0 $1 $2 $3 $4
Network=MouseButton
Node=A
Effect=TATNEffectGUISetMouseButton $0 $1
Network=DefaultState
Node=A
Effect=TATNEffectGUIReturnToDefaultState
Network=Summon
Node=A
Effect=TATNEffectGUISummonDialog $0 $1 $2 $3 $4 $5
Network=Dismiss
Node=A
Effect=TATNEffectGUIDismissDialog
Network=LogMessage
Node=A
Effect=TATNEffectGuiLogMessageToPlayer $0 $1
Network=PopUp
Slot=Control:GUI Control
Node=A
Effect=TATNEffectAddTutorialPopUp $0 @Control
Network=RemovePopUps
Node=A
Effect=TATNEffectRemoveTutorialPopUps
)";

// The number under which AddDravex files its description and then makes the entity; the two uses
// have to agree.
constexpr uint32_t kDravexDescription = 160;

// Script integers are signed while name hashes are not, so the hash is cast here. Places that
// compare with an unsigned field, such as a box request's Message, cast it back with uint32_t.
int32_t ID(const char* name) { return int32_t(TResource::StrToID(name)); }

typedef std::vector<std::string> TLog;

// A UI state that logs how it leaves.
class TLoggingState : public TUIState {
public:
    // The log is borrowed, not copied, so it has to outlive the state; a test declares the log
    // first and the state after it.
    explicit TLoggingState(TLog* log) : mLog(log) {}
    void Exit(int code) override { mLog->push_back("Exit " + std::to_string(code)); }
    bool AllowsSaving() const override { return false; }

private:
    TLog* mLog;
};

// A console command that keeps the arguments it was run with.
class TRecordingCommand : public TCCmd {
public:
    TRecordingCommand() : TCCmd("ScriptTestFlag", "kept for the game-flow tests") {}
    // Null argument text becomes an empty string, because building a std::string from a null
    // pointer is undefined.
    void Execute(const TText& arguments) override { mArguments.push_back(arguments.GetData() ?: ""); }
    std::vector<std::string> mArguments;
};

// The effects reach the interface through the global game controller, so the fixture installs its
// own controller there, with one open dialog and two buttons that are found by their names.
// Everything a test leaves behind in global state, such as rules, pop-ups, options and features,
// has to be undone in TearDown, or the next test would start from it.
class GameFlowAndGuiEffectsTest : public minionstest::TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        // The level's list may already hold rules, so their number is kept and TearDown removes
        // just those added after it.
        mRulesBefore = GetWorldGrid().GetGameRuleAgents().size();
        // The open "HUD" dialog holds the two buttons.
        mHud.Initialize(&mController, &mController, "HUD", true);
        // The parent is the dialog, not the controller: effects look a button up by the pair of
        // names, first "HUD" and then "BuildButton".
        mButton.Initialize(&mHud, &mController, "BuildButton", true);
        mOtherButton.Initialize(&mHud, &mController, "MapButton", true);
        // Installed last, when the dialog and its buttons are already in place.
        SetGameGuiController(&mController);
    }
    // The order matters. Cursor, pop-ups, boxes and states are closed while the controller is
    // still installed as the global one; after that the global pointer is cleared, and the script
    // agents are stopped last.
    void TearDown() override {
        // Switching the cursor off ends its action and deletes its targets.
        GetTutorialCursor().SetActive(mController, false);
        CloseAllTutorialPopUps();
        DeleteTransientDialogs();
        DestroyContextDialogs();
        // The qualified call runs the base class's update itself, without anything a derived
        // controller might add to it.
        mController.TGuiController::Update(); // closed boxes go
        mController.PopToUIState(nullptr);
        SetGameGuiController(nullptr);
        mRunner.Stop();
        // The game rules the test started stop and leave the level's list.
        std::vector<TATNAgent*>& rules = GetWorldGrid().GetGameRuleAgents();
        // New rules are added at the back, so taking them from the back leaves the earlier ones in
        // place. Each agent is terminated before it is popped, since back() no longer reaches it
        // afterwards.
        while (rules.size() > mRulesBefore) {
            rules.back()->Terminate();
            rules.pop_back();
        }
        // The tutorial flag, the video hints and the interface features are global and are changed
        // by some of the tests, so they are put back whether or not this test touched them.
        GetWorldGrid().SetTutorialLevel(false);
        GetGameOptions().VideoHintsEnabled = true;
        GetGameSession()->ResetGuiFeatures();
        TMinionFixture::TearDown();
    }

    // Runs the network's effect with the integers and slot objects (null
    // leaves a slot empty).
    int32_t Run(const char* network, std::initializer_list<int32_t> integers = {},
                std::initializer_list<TATNObject*> objects = {}) {
        // Start takes the objects before the integers, the other way round from Run's own
        // parameters. The agent is kept in mAgent so that a test can still read its slots after
        // the run, and the value returned is the effect's own result code.
        mAgent = mRunner.Start(network, objects, integers);
        return scripttest::TScriptRunner::Execute(mAgent);
    }
    std::string RunForMessage(const char* network, std::initializer_list<int32_t> integers = {},
                              std::initializer_list<TATNObject*> objects = {}) {
        // For effects that are expected to throw: the same start as Run, but the result is the
        // text of the exception, which the tests compare word for word.
        mAgent = mRunner.Start(network, objects, integers);
        return scripttest::TScriptRunner::ExecuteForMessage(mAgent);
    }

    // Makes a script object that holds two names and nothing else. Whether such a control is open
    // is not checked here, so Control("Closed", "BuildButton") is a valid object whose lookup
    // finds nothing.
    static TGUIControlATNResource* Control(const char* dialog, const char* control) {
        auto* resource = new TGUIControlATNResource;
        resource->mDialogName = ID(dialog);
        resource->mControlName = ID(control);
        // Objects made while scripts run belong in the dynamic container, whose size the
        // GetControl test counts.
        GetATNManager()->mDynamicContainer->AddObject(resource);
        return resource;
    }
    // Each call makes a new script object for the same button, so two calls test that effects
    // compare the control found and not the object naming it.
    static TGUIControlATNResource* Build() { return Control("HUD", "BuildButton"); }

    // The description has to be added before Make can build an entity from its number. The cast
    // gives null if the entity made is of another class.
    TEntDravex* AddDravex() {
        AddDescription(kDravexDescription, "Dravex",
                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        return dynamic_cast<TEntDravex*>(Make(kDravexDescription));
    }

    // Reads the networks once per test; every agent of the test is started from it and stopped in
    // TearDown.
    scripttest::TScriptRunner mRunner{kNetworks};
    TATNAgent* mAgent = nullptr;
    size_t mRulesBefore = 0;
    TPlayer* mPlayer = nullptr;
    // Declared before the dialog and the buttons, and members are destroyed in reverse order, so
    // the controls go before the controller and the dialog they were initialised with.
    TGameGuiController mController;
    TDialog mHud;
    TControl mButton;
    TControl mOtherButton;
};

// Each case ends the game once and checks which of two ways out was taken: the credits state on
// top of the stack, or a pending change of the game's state. The cases share one configuration,
// player and controller, so each part of that is reset inside the loop.
TEST_F(GameFlowAndGuiEffectsTest, TheCreditsRollOnlyForAnActiveDravexOutsideTheTutorials) {
    struct TCase {
        bool mDravex, mDestroyed, mTutorial, mCredits;
    };
    // The credits need all three conditions. The second row fails on the tutorial level alone, the
    // third on the destroyed entity alone, and the last has no entity to find.
    const TCase cases[] = {
        {true, false, false, true},
        {true, false, true, false},
        {true, true, false, false}, // no longer active
        {false, false, false, false},
    };
    TGameConfig* config = new TGameConfig(TString("absent.cfg"), TString(""));
    SetGameConfig(config);
    for (const TCase& c : cases) {
        // Every case ends with this flag set, the credits case when its state is popped, so it has
        // to be cleared before the next one can be judged.
        config->StatePending = false;
        // Forgets the entity of the case before, which the row without a Dravex depends on.
        mPlayer->SetDravexEntityID(0);
        TEntDravex* dravex = c.mDravex ? AddDravex() : nullptr;
        if (dravex) {
            dravex->AddToGame(nullptr);
            mPlayer->SetDravexEntityID(dravex->GetEntityID());
            dravex->AddRef(); // kept in the table while destroyed
            if (c.mDestroyed) dravex->Destroy();
        }
        GetWorldGrid().SetTutorialLevel(c.mTutorial);
        TWorldGuiController* controller = GetGameGuiController();
        // An index below 0 means an empty stack. The default state is pushed once and stays for
        // the later cases, while the credits go on top of it and are popped again.
        if (controller->GetTopUIStateIndex() < 0) controller->PushUIState(&GetDefaultUIState(), -1);
        EXPECT_EQ(Run("GameOver"), kEffectDone);
        // The credits of a finished game, or the front end at the next tick.
        const bool credits = controller->GetUIState(-1) == &GetCreditsUIState();
        EXPECT_EQ(credits, c.mCredits) << c.mDravex << c.mDestroyed << c.mTutorial;
        // Exactly one of the two ways is taken at this point: with credits showing nothing is
        // pending yet, and without them the change is pending at once.
        EXPECT_EQ(config->StatePending, !c.mCredits) << c.mDravex << c.mDestroyed << c.mTutorial;
        if (credits) {
            EXPECT_TRUE(GetCreditsUIState().IsEndOfGame());
            // Leaving the credits is what asks for the front end, so the flag that was false a
            // moment ago is now true.
            controller->PopUIState();
            EXPECT_TRUE(config->StatePending) << "the credits of a finished game lead to the front end";
        }
        // Gives back the reference taken above, before all entities are destroyed for the next
        // case.
        if (dravex) dravex->Release();
        DestroyAllEntities();
    }
    // Cleared first, so that a flag still false after the run proves the effect left it alone.
    config->StatePending = false;
    EXPECT_EQ(Run("GameOverVideo"), kEffectDone);
    EXPECT_FALSE(config->StatePending) << "the video effect does nothing";
    ReleaseGameConfig();
}

// One effect does both directions, so the second run checks the toggle and also leaves the global
// timer running for the tests that follow.
TEST_F(GameFlowAndGuiEffectsTest, PauseTogglesTheGamePause) {
    EXPECT_EQ(Run("Pause"), kEffectDone);
    EXPECT_TRUE(GetGameTimer().IsGamePaused());
    EXPECT_EQ(Run("Pause"), kEffectDone);
    EXPECT_FALSE(GetGameTimer().IsGamePaused());
}

TEST_F(GameFlowAndGuiEffectsTest, AGameRuleStartsOnTheNetworkOfTheObjectIDAndNothingStartsForOtherIDs) {
    TATNNetwork* rule = GetATNManager()->FindNetwork(TResource::StrToID("Rule"));
    ASSERT_NE(rule, nullptr);
    // A reference to the level's own list, so that size() shows what each run changed.
    std::vector<TATNAgent*>& rules = GetWorldGrid().GetGameRuleAgents();
    const size_t before = rules.size();
    EXPECT_EQ(Run("RunRule", {rule->GetID()}), kEffectDone);
    // An ASSERT, because the next line reads back(), which needs a list that is not empty.
    ASSERT_EQ(rules.size(), before + 1);
    EXPECT_STREQ(rules.back()->GetNetworkName().GetData(), "Rule");

    // No object, and an object that is no network. The control lives in the
    // dynamic container, whose IDs are counted apart from the data's: when
    // its number happens to name a network there, it is left out.
    std::vector<int32_t> notNetworks = {0, -1, 987654};
    const int32_t control = Build()->GetID();
    if (!GetATNManager()->GetNetworkObject(control)) notNetworks.push_back(control);
    // The count stays at one above the start for every ID, so these runs neither start a rule nor
    // stop the one already running.
    for (int32_t id : notNetworks) {
        EXPECT_EQ(Run("RunRule", {id}), kEffectDone) << id;
        EXPECT_EQ(rules.size(), before + 1) << id;
    }
}

// The command is looked up by the ID it has as a live object. The value is reduced to a flag on
// the way: 5 arrives as the text "1" and 0 as "0". An ID that matches no command gives a result
// code and no exception.
TEST_F(GameFlowAndGuiEffectsTest, ADebugFlagRunsItsCommandWithOneOrZeroAndAnUnknownIDIsNotDone) {
    TRecordingCommand command;
    EXPECT_EQ(Run("DebugFlag", {int32_t(command.GetID()), 5}), kEffectDone);
    EXPECT_EQ(Run("DebugFlag", {int32_t(command.GetID()), 0}), kEffectDone);
    EXPECT_EQ(command.mArguments, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(Run("DebugFlag", {ID("NoSuchCommandAnywhere"), 1}), kEffectNotDone);
}

TEST_F(GameFlowAndGuiEffectsTest, TakingOverTheGuiSwitchesTheTutorialCursorAndLocksInput) {
    // Removes the controller the fixture installed, to show that the effect still reports done and
    // leaves the cursor inactive.
    SetGameGuiController(nullptr);
    EXPECT_EQ(Run("TakeOver", {1}), kEffectDone) << "no in-game controller: done, nothing taken";
    EXPECT_FALSE(GetTutorialCursor().IsActive());
    TWorldGuiController& controller = mController;
    SetGameGuiController(&controller);
    EXPECT_EQ(Run("TakeOver", {1}), kEffectDone);
    EXPECT_TRUE(GetTutorialCursor().IsActive());
    // The player's input is locked for as long as the script holds the interface, and is given
    // back together with the cursor by the call with 0.
    EXPECT_FALSE(controller.IsInputEnabled());
    EXPECT_EQ(Run("TakeOver", {0}), kEffectDone);
    EXPECT_FALSE(GetTutorialCursor().IsActive());
    EXPECT_TRUE(controller.IsInputEnabled());
}

TEST_F(GameFlowAndGuiEffectsTest, GetControlFillsTheSlotOnlyForAnOpenControl) {
    TRootHash* container = GetATNManager()->mDynamicContainer;
    // Started and executed in two steps, unlike Run, so that the container can be counted in
    // between. The slot starts empty and the effect has to fill it.
    mAgent = mRunner.Start("GetControl", {nullptr}, {ID("HUD"), ID("BuildButton")});
    int objects = container->Size();
    ASSERT_EQ(scripttest::TScriptRunner::Execute(mAgent), kEffectDone);
    auto* found = dynamic_cast<TGUIControlATNResource*>(mRunner.Data(mAgent, 0));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mDialogName, ID("HUD"));
    EXPECT_EQ(found->mControlName, ID("BuildButton"));
    // The object in the slot stores names; GetControl resolves them to the real button.
    EXPECT_EQ(found->GetControl(), &mButton);
    EXPECT_EQ(container->Size(), objects + 1);

    // Two ways to miss: a dialog that is not open, and an open dialog without such a button. Both
    // must leave the object the slot already held.
    for (const char* dialog : {"ClosedDialog", "HUD"}) {
        TGUIControlATNResource* held = Build();
        mAgent = mRunner.Start("GetControl", {held}, {ID(dialog), ID("NoSuchButton")});
        // Counted after Build and Start, so the object made for the slot is already included and
        // any difference comes from the effect.
        objects = container->Size();
        EXPECT_EQ(scripttest::TScriptRunner::Execute(mAgent), kEffectNotDone) << dialog;
        EXPECT_EQ(mRunner.Data(mAgent, 0), held) << dialog;
        EXPECT_EQ(container->Size(), objects) << "the object made for the lookup went again";
    }
}

// Every effect on a "Control" slot: an empty slot and a control that is not
// open are not done and change nothing; a typed read of another class
// throws.
TEST_F(GameFlowAndGuiEffectsTest, ControlEffectsAreNotDoneWithoutAnOpenControl) {
    struct TCase {
        const char* mNetwork;
        // The list's elements live as long as the array of cases, because aggregate initialisation
        // extends them. Giving this struct a constructor that stores its list parameter would
        // leave the member pointing at dead elements.
        std::initializer_list<int32_t> mIntegers;
        int32_t mMissing; // the code for an empty slot or a closed control
    };
    // Highlight is the exception: with nothing to highlight it still reports done, while the other
    // four report not done.
    const TCase cases[] = {
        {"MoveToControl", {}, kEffectNotDone}, {"ClickControl", {}, kEffectNotDone}, {"Enable", {1}, kEffectNotDone},
        {"Disable", {1}, kEffectNotDone},      {"Highlight", {1}, kEffectDone},
    };
    for (const TCase& c : cases) {
        // A list holding one null is an empty slot, which is different from passing no objects at
        // all.
        EXPECT_EQ(Run(c.mNetwork, c.mIntegers, {nullptr}), c.mMissing) << c.mNetwork;
        EXPECT_EQ(Run(c.mNetwork, c.mIntegers, {Control("Closed", "BuildButton")}), c.mMissing) << c.mNetwork;
        // A number object in the slot is of the wrong class. That is an error in the script and
        // throws, where a missing control just gives a result code.
        EXPECT_EQ(RunForMessage(c.mNetwork, c.mIntegers, {MakeNumberObject()}),
                  "resource Control could not be cast to type TGUIControlATNResource")
            << c.mNetwork;
    }
    // Checked once after all the cases: none of the fifteen runs may have moved the cursor, listed
    // a control or made a highlight.
    EXPECT_FALSE(GetTutorialCursor().IsBusy());
    EXPECT_TRUE(mController.GetAllowedControls().empty());
    EXPECT_TRUE(mController.GetBlockedControls().empty());
    EXPECT_TRUE(TGuiHighlightEffect::GetAll().empty());
}

// The effects just start an action and return at once; no mouse frame is processed here, so the
// cursor is still in the first state. The click also replaces the move that was under way.
TEST_F(GameFlowAndGuiEffectsTest, TheTutorialCursorMovesToAndClicksAnOpenControl) {
    EXPECT_EQ(Run("MoveToControl", {}, {Build()}), kEffectDone);
    EXPECT_EQ(GetTutorialCursor().GetState(), TTutorialCursor::Moving);
    EXPECT_EQ(Run("ClickControl", {}, {Build()}), kEffectDone);
    EXPECT_EQ(GetTutorialCursor().GetState(), TTutorialCursor::Clicking);
}

TEST_F(GameFlowAndGuiEffectsTest, EnableAndDisableKeepEachControlOnceOnOneListAndEnableAllClearsBoth) {
    using TList = TLibVector<TControl*>;
    // References to the controller's live lists, so every check below sees the state after the
    // latest run.
    const TLibVector<TControl*>& enabled = mController.GetAllowedControls();
    const TLibVector<TControl*>& disabled = mController.GetBlockedControls();
    // Run twice through two different script objects for one button, and the list still holds it
    // once.
    Run("Disable", {1}, {Build()});
    Run("Disable", {1}, {Build()});
    EXPECT_EQ(disabled, TList{&mButton});
    // A click on a disabled control fails the controller's filter.
    EXPECT_FALSE(mController.IsControlAllowed(&mButton));
    // While the allowed list is empty, any control that is not blocked passes the filter.
    EXPECT_TRUE(mController.IsControlAllowed(&mOtherButton));
    // Once the allowed list has an entry the filter turns round: the other button was never
    // disabled, yet it is now refused because it is not on the list.
    Run("Enable", {1}, {Build()});
    Run("Enable", {1}, {Build()});
    EXPECT_EQ(enabled, TList{&mButton});
    EXPECT_TRUE(disabled.empty()) << "enabling takes it off the disabled list";
    EXPECT_FALSE(mController.IsControlAllowed(&mOtherButton)) << "only the enabled control passes";
    Run("Enable", {0}, {Build()});
    EXPECT_TRUE(enabled.empty());

    // Both lists are empty here. This puts MapButton on the disabled list, the next line puts
    // BuildButton on the enabled list, and the third asks to take BuildButton off a disabled list
    // it is not on, so both lists stay as they are.
    Run("Disable", {1}, {Control("HUD", "MapButton")});
    Run("Enable", {1}, {Build()});
    Run("Disable", {0}, {Build()});
    EXPECT_EQ(disabled, TList{&mOtherButton}) << "Disable 0 takes only that control off";
    EXPECT_EQ(enabled, TList{&mButton}) << "Disable 0 leaves the enabled list";
    EXPECT_EQ(Run("EnableAll"), kEffectDone);
    EXPECT_TRUE(enabled.empty());
    EXPECT_TRUE(disabled.empty());
}

TEST_F(GameFlowAndGuiEffectsTest, HighlightingTwiceTakesTheHighlightAwayAndCentresAContextMenu) {
    mController.PushUIState(&GetDefaultUIState(), -1);
    // A context menu state has to be on top, since that is the condition under which the effect
    // moves the menu.
    mController.PushUIState(&GetObjectContextMenuState(), -1);
    TContextDialog* menu = GetContextDialogs()->mObject;
    // A known size makes the centred place predictable: 412 plus half of 200 is 512, and 334 plus
    // half of 100 is 384, the middle of a 1024 by 768 screen.
    menu->SetSize(TVector2(200.0f, 100.0f));
    EXPECT_EQ(Run("Highlight", {1}, {Build()}), kEffectDone);
    TGuiHighlightEffect* highlight = TGuiHighlightEffect::Find(ID("HUD"), ID("BuildButton"));
    ASSERT_NE(highlight, nullptr);
    EXPECT_TRUE(highlight->IsWaitingForControl());
    EXPECT_FLOAT_EQ(menu->GetControlTrans2D().x, 412.0f);
    EXPECT_FLOAT_EQ(menu->GetControlTrans2D().y, 334.0f);

    // The highlight is found again by its two names and removed, although the script object passed
    // in is a new one.
    EXPECT_EQ(Run("Highlight", {1}, {Build()}), kEffectDone);
    EXPECT_EQ(TGuiHighlightEffect::Find(ID("HUD"), ID("BuildButton")), nullptr);
    // The value 0 still makes a highlight; it decides whether it waits for its control, not
    // whether it appears.
    EXPECT_EQ(Run("Highlight", {0}, {Build()}), kEffectDone);
    highlight = TGuiHighlightEffect::Find(ID("HUD"), ID("BuildButton"));
    ASSERT_NE(highlight, nullptr) << "a third call highlights again";
    EXPECT_FALSE(highlight->IsWaitingForControl());

    // Puts the default state back on top and moves the menu to a place that is not the centre, so
    // that any centring would show in its position.
    mController.PopUIState();
    menu->SetControlTrans(TVector2(1.0f, 2.0f), true);
    Run("Highlight", {-3}, {Control("HUD", "MapButton")});
    ASSERT_NE(TGuiHighlightEffect::Find(ID("HUD"), ID("MapButton")), nullptr);
    EXPECT_FALSE(TGuiHighlightEffect::Find(ID("HUD"), ID("MapButton"))->IsWaitingForControl())
        << "only a value above 0 indicates";
    EXPECT_FLOAT_EQ(menu->GetControlTrans2D().x, 1.0f) << "only the context menus are centred";
}

TEST_F(GameFlowAndGuiEffectsTest, CursorMovesClicksAndDragsGoToGroundPointsOrTheEntity) {
    TTutorialCursor& cursor = GetTutorialCursor();
    // With no entity in the slot, the two integers are taken as the point on the ground.
    EXPECT_EQ(Run("MoveToPosition", {3, 4}, {nullptr}), kEffectDone);
    EXPECT_EQ(cursor.GetState(), TTutorialCursor::Moving);

    TEntDravex* dravex = AddDravex();
    // Taken before the click, so that a reference held for the cursor's target shows up as a
    // higher count.
    const int32_t references = dravex->GetRefCount();
    auto* entity = static_cast<TCEntityATNResource*>(dravex->CreateATNResource());
    EXPECT_EQ(Run("ClickPosition", {3, 4, 1}, {entity}), kEffectDone);
    EXPECT_EQ(cursor.GetState(), TTutorialCursor::Clicking);
    EXPECT_GT(dravex->GetRefCount(), references) << "the click's target holds the entity";

    EXPECT_EQ(Run("Drag", {0, 0, 5, 5, 2}), kEffectDone);
    EXPECT_EQ(cursor.GetState(), TTutorialCursor::Dragging);
    // A button the mouse does not have starts nothing.
    EXPECT_EQ(Run("ClickPosition", {3, 4, 7}, {nullptr}), kEffectDone);
    EXPECT_FALSE(cursor.IsBusy());
}

TEST_F(GameFlowAndGuiEffectsTest, MouseButtonsFeaturesAndTheDefaultStateFollowTheirParameters) {
    // Any value other than 0 presses, so 9 puts button 1 down. The numbers 5 and -1 fall outside
    // the buttons there are, and the trackers stay as they were.
    EXPECT_EQ(Run("MouseButton", {1, 9}), kEffectDone);
    EXPECT_EQ(Run("MouseButton", {5, 1}), kEffectDone) << "no such button: ignored";
    EXPECT_EQ(Run("MouseButton", {-1, 1}), kEffectDone);
    EXPECT_FALSE(mController.GetTracker(0).IsPressed());
    EXPECT_TRUE(mController.GetTracker(1).IsPressed()) << "the tracker saw its button go down";
    EXPECT_FALSE(mController.GetTracker(2).IsPressed());
    // The value 0 releases the button.
    Run("MouseButton", {1, 0});
    EXPECT_FALSE(mController.GetTracker(1).IsPressed());

    // Bits 0x04 and 0x08 are the session's features 0 and 1.
    EXPECT_EQ(Run("Feature", {0x0C, 0}), kEffectDone);
    EXPECT_FALSE(GetGameSession()->GetGuiFeature(0));
    EXPECT_FALSE(GetGameSession()->GetGuiFeature(1));
    Run("Feature", {0x08, 7});
    EXPECT_TRUE(GetGameSession()->GetGuiFeature(1));
    EXPECT_FALSE(GetGameSession()->GetGuiFeature(0));

    // Opened here so that the return to the default state below has a pop-up to close.
    Run("PopUp", {ID("TIP")}, {Build()});
    TLog log;
    // This state lives on the test's stack while the controller keeps a pointer to it, so it must
    // be off the state stack before the test returns. The DefaultState run does that.
    TLoggingState over(&log);
    mController.PushUIState(&GetDefaultUIState(), -1);
    mController.PushUIState(&over, -1);
    GetTutorialCursor().SetActive(mController, true);
    EXPECT_EQ(Run("DefaultState"), kEffectDone);
    EXPECT_TRUE(mController.IsDefaultStateOnTop()) << "the real stack went back to Default";
    // One entry shows that the state on top was left once, with exit code 0.
    EXPECT_EQ(log, TLog{"Exit 0"});
    EXPECT_TRUE(GetTutorialCursor().IsActive()) << "not the end of a game: the cursor stays";
    EXPECT_TRUE(GetTutorialPopUps().empty()) << "the pop-ups close with the interface state";
}

TEST_F(GameFlowAndGuiEffectsTest, TheDialogTypePlacesTheScriptedBoxAndDecidesItsModalFocus) {
    struct TCase {
        int32_t mType;
        // Whether the box takes the modal focus; among these types 1 and 7 do not.
        bool mModal;
        TVector2 mOrigin;
        float mWidths, mHeights; // the position in box widths and heights
    };
    // The origin is a fraction of the parent and the offset a fraction of the box. Type 2 starts
    // at the parent's right edge and moves back one full width, so the box ends flush with that
    // edge; type 0 starts at the middle and moves back half its size both ways, so it is centred.
    const TCase cases[] = {
        {0, true, {0.5f, 0.5f}, -0.5f, -0.5f}, {1, false, {0.5f, 0.5f}, -0.5f, -0.5f},
        {2, true, {1.0f, 0.0f}, -1.0f, 0.0f},  {4, true, {0.0f, 0.0f}, 0.0f, 0.0f},
        {6, true, {1.0f, 0.0f}, -1.0f, 0.0f},  {7, false, {1.0f, 0.0f}, -1.0f, 0.0f},
    };
    for (const TCase& c : cases) {
        // Depends on the Dismiss at the end of the previous round, because a second box is refused
        // while one is open.
        ASSERT_EQ(Run("Summon", {ID("MSG"), ID("YES"), ID("NO"), ID("CANCEL"), c.mType, ID("TITLE")}), kEffectDone);
        TGenericYesNoBox* box = GetTutorialBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLayout(), TControl::TText("TutorialBox.csb"));
        EXPECT_EQ(mController.GetModalFocus() == box, c.mModal) << c.mType;
        EXPECT_EQ(box->GetOriginInParent(), c.mOrigin) << c.mType;
        // The offset is checked against the size the box really has, so the test does not depend
        // on the layout's measurements.
        const TVector2 size = box->GetSize();
        EXPECT_FLOAT_EQ(box->GetControlTrans2D().x, c.mWidths * size.x) << c.mType;
        EXPECT_FLOAT_EQ(box->GetControlTrans2D().y, c.mHeights * size.y) << c.mType;
        EXPECT_EQ(Run("Dismiss"), kEffectDone);
        EXPECT_FALSE(IsTutorialBoxOpen());
        EXPECT_EQ(mController.GetModalFocus(), nullptr) << "closing gives the focus back";
    }
}

// A waiting highlight shows only while its control does; one without the
// wait is twice the control's size; a highlight whose control cannot be
// found ends; a saved highlight finds its control again and still waits.
TEST_F(GameFlowAndGuiEffectsTest, AHighlightFollowsItsControlAndIsSavedByItsTwoNames) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(4, 4), 0) << files.Debug();
    *mButton.GetWorldClipRegion() = TGuiClipRegion(TRectangle(100.0f, 200.0f, 50.0f, 90.0f));
    // The hidden dialog hides the button inside it, although the button itself was not touched.
    mHud.ShowControl(false);
    // There is no delete for these effects here: a highlight is marked finished and leaves the
    // list of all highlights when the effects are next processed.
    auto* waiting = new TGuiHighlightEffect(ID("HUD"), ID("BuildButton"), true);
    ASSERT_EQ(waiting->GetControl(), &mButton);
    EXPECT_TRUE(waiting->Update(0.1f));
    EXPECT_FALSE(waiting->IsShown()) << "the dialog is hidden";
    mHud.ShowControl(true);
    EXPECT_TRUE(waiting->Update(0.1f));
    EXPECT_TRUE(waiting->IsShown());
    // The middle of the region: (100 + 200) / 2 is 150 across and (50 + 90) / 2 is 70 down.
    EXPECT_FLOAT_EQ(waiting->GetSprite().GetPosition().x, 150.0f);
    EXPECT_FLOAT_EQ(waiting->GetSprite().GetPosition().y, 70.0f);

    auto* plain = new TGuiHighlightEffect(ID("HUD"), ID("BuildButton"), false);
    // The control is 200 - 100 = 100 wide, so twice that is 200 and half of the sprite is 100. The
    // waiting highlight loaded below keeps the control's own width, which gives a half width of
    // 50.
    EXPECT_FLOAT_EQ(plain->GetSprite().GetHalfWidth(), 100.0f) << "twice the width of 100";
    auto* lost = new TGuiHighlightEffect(ID("Closed"), ID("BuildButton"), false);
    // False from Update means the effect is over, as no control has these names.
    EXPECT_FALSE(lost->Update(0.1f));
    for (TGuiHighlightEffect* effect : {plain, lost}) effect->SetFinished();
    GetSpecialEffectsGlobals()->Process();
    // The finished two are gone and the waiting one is left, so the save holds one highlight.
    ASSERT_EQ(TGuiHighlightEffect::GetAll().size(), 1u);

    // The game saved, ended (its effects go with it) and the save loaded:
    // the level's effects are read back from its file.
    ASSERT_EQ(worldtest::SaveLayout("Saves/Highlight"), 0) << files.Debug();
    // Ended by hand before loading, so that a highlight found afterwards can only have come from
    // the file.
    waiting->SetFinished();
    GetSpecialEffectsGlobals()->Process();
    ASSERT_TRUE(TGuiHighlightEffect::GetAll().empty());
    ASSERT_EQ(worldtest::LoadLayout("Saves/Highlight"), 0) << files.Debug();
    // The load made the session's players anew; its local player is the
    // one the fixture gives back at the end.
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    const std::string text = files.Saved("Highlight");
    ASSERT_NE(text.find("m_iDialogName"), std::string::npos) << text;
    // The dialog's name has to be written before the control's.
    EXPECT_LT(text.find("m_iDialogName"), text.find("m_iControlName")) << text;
    ASSERT_EQ(TGuiHighlightEffect::GetAll().size(), 1u) << "the loaded one only";
    TGuiHighlightEffect* loaded = TGuiHighlightEffect::Find(ID("HUD"), ID("BuildButton"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetControl(), &mButton);
    // Still waiting for its control: hidden with its dialog, pulsing at the
    // control's own size when shown.
    EXPECT_TRUE(loaded->IsWaitingForControl());
    EXPECT_FLOAT_EQ(loaded->GetSprite().GetHalfWidth(), 50.0f);
    mHud.ShowControl(false);
    EXPECT_TRUE(loaded->Update(0.1f));
    EXPECT_FALSE(loaded->IsShown());
    loaded->SetFinished();
    GetSpecialEffectsGlobals()->Process();
}

// A saved highlight read back before the in-game dialogs exist finds no
// control; once its control exists, the effects' frame gives the frame that
// control's size (twice it, for a highlight that does not wait).
TEST_F(GameFlowAndGuiEffectsTest, AHighlightReadBeforeItsDialogExistsTakesItsControlsSizeOnceItDoes) {
    *mButton.GetWorldClipRegion() = TGuiClipRegion(TRectangle(100.0f, 200.0f, 50.0f, 90.0f));
    auto* saved = new TGuiHighlightEffect(ID("HUD"), ID("BuildButton"), false);
    TString line;
    // The saved text is kept in memory, so that it can be read back at a moment when the dialog is
    // missing.
    saved->SaveString(line);
    saved->SetFinished();
    GetSpecialEffectsGlobals()->Process();
    ASSERT_TRUE(TGuiHighlightEffect::GetAll().empty());

    // Takes the dialog out of the controller without destroying it, so a lookup by name fails
    // while the button's region stays valid for later.
    mController.RemoveControl(&mHud); // the level's dialogs are not made yet
    // The object is asked for as a TDynamicSerialise and comes back as a void pointer, so it must
    // be cast to that same type and not straight to the highlight's class.
    void* made = TClassIDFactory::CreateClassAs("TGuiHighlightEffect", TDynamicSerialise::CLASS_ID);
    ASSERT_NE(made, nullptr);
    static_cast<TDynamicSerialise*>(made)->LoadStringA(line);
    TGuiHighlightEffect* loaded = TGuiHighlightEffect::Find(ID("HUD"), ID("BuildButton"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetControl(), nullptr);
    mController.AddControl(&mHud);
    // The highlight repeats its search during this step, so nobody has to tell it that the dialog
    // has arrived.
    GetSpecialEffectsGlobals()->Process();
    ASSERT_EQ(loaded->GetControl(), &mButton);
    EXPECT_FLOAT_EQ(loaded->GetSprite().GetHalfWidth(), 100.0f) << "twice the width of 100";
    EXPECT_TRUE(loaded->IsShown());
}

TEST_F(GameFlowAndGuiEffectsTest, OneScriptedBoxAtATimeWithItsYesButtonHighlightedUntilItCloses) {
    // This caption stands for a button the box does not have; the button still exists but is not
    // enabled.
    const int32_t none = ID("MB_NONE");
    EXPECT_EQ(Run("Dismiss"), kEffectDone) << "nothing open";
    // The order is message, yes, no, cancel, type and title, and a title of 0 is accepted.
    ASSERT_EQ(Run("Summon", {ID("MSG"), ID("OK"), none, none, 0, 0}), kEffectDone);
    TGenericYesNoBox* box = GetTutorialBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetYesButton().GetEnabled());
    EXPECT_FALSE(box->GetNoButton().GetEnabled());
    EXPECT_FALSE(box->GetCancelButton().GetEnabled());
    ASSERT_EQ(TGuiHighlightEffect::GetAll().size(), 1u);
    TGuiHighlightEffect* highlight = TGuiHighlightEffect::GetAll().front();
    EXPECT_TRUE(highlight->IsWaitingForControl());
    EXPECT_EQ(highlight->GetControl(), &box->GetYesButton());

    // Refused is a code of its own, apart from not done, and the box already open stays the same
    // object.
    EXPECT_EQ(Run("Summon", {ID("OTHER"), ID("OK"), none, none, 0, 0}), kEffectRefused);
    EXPECT_EQ(GetTutorialBox(), box);

    // Yes posts its event for the scripts, closes the box and ends the
    // highlight.
    GetATNManager()->ClearEvents();
    TGuiButtonClickMessage click(&box->GetYesButton());
    EXPECT_FALSE(box->EventHandler(&click)) << "consumed";
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"EVENT_MB_YES"});
    EXPECT_FALSE(IsTutorialBoxOpen());
    // The closed box is marked and not yet deleted, so the pointer may still be read here. The
    // controller's update below deletes it, and after that the pointer must not be used.
    EXPECT_TRUE(box->IsMarkedForDeletion());
    EXPECT_TRUE(highlight->IsFinished());
    mController.TGuiController::Update(); // the box goes with its parent's update
    EXPECT_EQ(GetGenericYesNoBoxCount(), 0);

    // A box without a Yes caption gets no highlight, although its No button can be used.
    ASSERT_EQ(Run("Summon", {ID("OTHER"), none, ID("NO"), none, 0, 0}), kEffectDone);
    EXPECT_EQ(TGuiHighlightEffect::Find(ID("GenericYesNoBox"), ID("YesButton")), nullptr)
        << "no Yes button, no highlight";
    EXPECT_EQ(Run("Dismiss"), kEffectDone);
}

// A game rule's box without the modal focus, saved while it stands: the
// loaded game shows it again as the script gave it, and its Yes takes the
// loaded script on. A save from before boxes were kept loads without one,
// and its script never goes on.
TEST_F(GameFlowAndGuiEffectsTest, ARulesBoxSavedWhileItStandsIsShownAgainAtLoadAndItsYesGoesOn) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(4, 4), 0) << files.Debug();
    TATNNetwork* rule = GetATNManager()->FindNetwork(TResource::StrToID("BoxRule"));
    ASSERT_NE(rule, nullptr);
    ASSERT_EQ(Run("RunRule", {rule->GetID()}), kEffectDone);
    // The rule is started by one call and runs its node when the manager processes its agents, so
    // a few frames are given for the box to appear.
    for (int frame = 0; frame < 3; ++frame) GetATNManager()->Process();
    ASSERT_TRUE(IsTutorialBoxOpen());
    ASSERT_EQ(mController.GetModalFocus(), nullptr);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Box"), 0) << files.Debug();
    const std::string text = files.Saved("Box");
    // The saved order is message, yes, no, cancel, title and type, with the type last, where the
    // effect takes the type before the title. BoxRule therefore gives MSG, OK, MB_NONE, NO, TITLE
    // and 1.
    const std::string line = "TutorialBox=" + std::to_string(uint32_t(ID("MSG"))) + " " +
                             std::to_string(uint32_t(ID("OK"))) + " " + std::to_string(uint32_t(ID("MB_NONE"))) + " " +
                             std::to_string(uint32_t(ID("NO"))) + " " + std::to_string(uint32_t(ID("TITLE"))) + " 1\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    {
        std::string older = text;
        // Removing just this line leaves a save that is otherwise the same, with the script still
        // waiting for an answer.
        older.erase(at, line.size());
        // Binary mode keeps the line ends as they are. The unnamed stream is destroyed at the end
        // of the statement, which flushes and closes the file before it is loaded.
        std::ofstream(files.Layouts() / "Saves" / "Older.lay", std::ios::binary) << older;
    }

    // The game ends (its boxes and effects go with it) and each save loads.
    const auto endGame = [this] {
        DeleteTransientDialogs();
        mController.TGuiController::Update();
        // The loop just marks the highlights; they are taken off the list when the effects are
        // processed afterwards.
        for (TGuiHighlightEffect* effect : TGuiHighlightEffect::GetAll()) effect->SetFinished();
        GetSpecialEffectsGlobals()->Process();
    };
    // A failed ASSERT in here leaves the lambda and not the test, so the test has to check again
    // for itself what it needs after each load.
    const auto load = [&](const char* name) {
        endGame();
        ASSERT_FALSE(IsTutorialBoxOpen());
        ASSERT_EQ(worldtest::LoadLayout(name), 0) << files.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
        for (int frame = 0; frame < 3; ++frame) GetATNManager()->Process();
    };
    // The script was saved after its node had run, so loading does not run the effect again, and
    // without the saved line no box appears.
    load("Saves/Older");
    EXPECT_FALSE(IsTutorialBoxOpen()) << "an older save keeps no box";
    GetATNManager()->ClearEvents();

    load("Saves/Box");
    ASSERT_TRUE(IsTutorialBoxOpen());
    TGenericYesNoBox* box = GetTutorialBox();
    TTutorialBoxRequest shown;
    ASSERT_TRUE(GetTutorialBoxRequest(shown));
    EXPECT_EQ(shown.Message, uint32_t(ID("MSG")));
    EXPECT_EQ(shown.Title, uint32_t(ID("TITLE")));
    EXPECT_EQ(shown.DialogType, 1);
    EXPECT_EQ(mController.GetModalFocus(), nullptr) << "still without the modal focus";
    EXPECT_TRUE(box->GetYesButton().GetEnabled());
    // The script gave MB_NONE for No and the caption NO for Cancel, so it is the Cancel button
    // that works.
    EXPECT_FALSE(box->GetNoButton().GetEnabled()) << "the saved captions";
    EXPECT_TRUE(box->GetCancelButton().GetEnabled());
    EXPECT_EQ(TGuiHighlightEffect::GetAll().size(), 1u) << "the saved highlight, no second";

    TGuiButtonClickMessage yes(&box->GetYesButton());
    // The click enters at the button here, not at the box as in the test above, so the way from
    // the button to its box is covered too.
    box->GetYesButton().EventHandler(&yes);
    mController.TGuiController::Update();
    // Gives the loaded agent frames in which to see the Yes event, move to node B and open that
    // node's box.
    for (int frame = 0; frame < 3; ++frame) GetATNManager()->Process();
    ASSERT_TRUE(GetTutorialBoxRequest(shown)) << "the loaded script went on to its next box";
    // The message of node B, which the script can reach only through the answer.
    EXPECT_EQ(shown.Message, uint32_t(ID("DONE")));
    // The second box has no Yes caption and so makes no highlight of its own; finding none
    // therefore shows that the loaded one has ended.
    EXPECT_EQ(TGuiHighlightEffect::Find(ID("GenericYesNoBox"), ID("YesButton")), nullptr)
        << "the answer ends the loaded highlight";
    endGame();
}

TEST_F(GameFlowAndGuiEffectsTest, AMessageIsPostedAndItsHintVideoPlaysOrIsOfferedOutsideTheTutorials) {
    struct TCase {
        int32_t mMessage, mAutoplay;
        bool mHints, mTutorial;
        size_t mEvents, mAutoShow, mAlerts;
    };
    // Compare the third and fourth rows: a tutorial level stops a video from being offered, while
    // the fifth shows that autoplay ignores the tutorial. With hints off, the last row still posts
    // its message but has no video either way.
    const TCase cases[] = {
        {0, 1, true, false, 0, 0, 0},    // nothing at all
        {500, 1, true, false, 1, 1, 0},  // plays by itself
        {500, 0, true, false, 1, 0, 1},  // offered
        {500, 0, true, true, 1, 0, 0},   // not offered in a tutorial
        {500, 1, true, true, 1, 1, 0},   // but plays by itself there
        {500, 1, false, false, 1, 0, 0}, // video hints off
    };
    for (const TCase& c : cases) {
        GetATNManager()->ClearEvents();
        TLibVector<uint32_t>& pendingVideos = mPlayer->GetMessageLog()->m_pendingHintVids;
        // The offered videos are cleared for each case, whereas the auto-show entries add up, so
        // for those the difference from the size before is checked.
        pendingVideos.clear();
        const size_t autoShow = mPlayer->GetAutoShowEntries().size();
        GetGameOptions().VideoHintsEnabled = c.mHints;
        GetWorldGrid().SetTutorialLevel(c.mTutorial);
        EXPECT_EQ(Run("LogMessage", {c.mMessage, c.mAutoplay}), kEffectDone);
        const size_t events = GetATNManager()->GetPendingEvents().size();
        EXPECT_EQ(events, c.mEvents) << c.mMessage << c.mAutoplay << c.mHints << c.mTutorial;
        if (events) {
            // The message's number is itself the event's ID, so a script can wait for the message.
            EXPECT_EQ(GetATNManager()->GetPendingEvents()[0].GetEvent().mID, uint32_t(c.mMessage));
        }
        EXPECT_EQ(mPlayer->GetAutoShowEntries().size() - autoShow, c.mAutoShow)
            << c.mAutoplay << c.mHints << c.mTutorial;
        EXPECT_EQ(pendingVideos.size(), c.mAlerts) << c.mAutoplay << c.mHints << c.mTutorial;
    }
}

// The cursor clicking a pop-up's control finds it by name every frame: the
// script closing its pop-ups mid-press ends the click, and the cursor stays
// the script's.
TEST_F(GameFlowAndGuiEffectsTest, APopUpClosedWhileTheCursorPressesItsControlEndsTheClick) {
    ASSERT_EQ(Run("PopUp", {ID("TIP")}, {Build()}), kEffectDone);
    ASSERT_EQ(Run("TakeOver", {1}), kEffectDone);
    // The target is a control inside the pop-up, named by its dialog and its own name, so it
    // disappears together with the pop-up.
    ASSERT_EQ(Run("ClickControl", {}, {Control("TutorialPopUpDialog", "Message")}), kEffectDone);
    TTutorialCursor& cursor = GetTutorialCursor();
    ASSERT_EQ(cursor.GetState(), TTutorialCursor::Clicking);
    // Each call is one mouse frame. The cursor needs some of them to travel, so the loop stops at
    // the first frame with a button down and gives up after 100.
    for (int frame = 0; frame < 100 && mController.mMouseButtons == 0; ++frame) mController.ProcessGuiMouse();
    ASSERT_EQ(mController.mMouseButtons, uint32_t(TTutorialCursor::ButtonDown)) << "on the control: pressed";
    mController.ProcessGuiMouse();
    // The frame after the press reports the button as held and no longer as newly down, so the
    // click is in its middle when the pop-ups are closed.
    ASSERT_EQ(mController.mMouseButtons, uint32_t(TTutorialCursor::ButtonHeld));

    EXPECT_EQ(Run("RemovePopUps"), kEffectDone);
    // In this frame the cursor looks for its control, finds none, returns to idle and lets the
    // button go.
    mController.ProcessGuiMouse();
    EXPECT_EQ(cursor.GetState(), TTutorialCursor::Idle) << "the control is gone: the click ends";
    EXPECT_EQ(mController.mMouseButtons, 0u);
    EXPECT_TRUE(cursor.IsActive());
    EXPECT_FALSE(mController.IsInputEnabled()) << "the script still holds the interface";
}

TEST_F(GameFlowAndGuiEffectsTest, APopUpPointsAtAnOpenControlAndAnEmptyControlThrows) {
    // An empty slot throws here, where the other control effects return a code, and its text
    // differs from the one for an object of the wrong class.
    EXPECT_EQ(RunForMessage("PopUp", {ID("TIP")}, {nullptr}), "resource Control not found");
    // A named control that is not open is no error: the effect reports done and makes no pop-up.
    EXPECT_EQ(Run("PopUp", {ID("TIP")}, {Control("Closed", "BuildButton")}), kEffectDone);
    EXPECT_TRUE(GetTutorialPopUps().empty());
    EXPECT_EQ(Run("PopUp", {ID("TIP")}, {Build()}), kEffectDone);
    EXPECT_EQ(Run("PopUp", {ID("TIP2")}, {Control("HUD", "MapButton")}), kEffectDone);
    // Unlike the scripted message box, several pop-ups may be open together, and one RemovePopUps
    // closes them all.
    ASSERT_EQ(GetTutorialPopUps().size(), 2u);
    // The pop-up hangs on the controller itself and not on the dialog whose button it points at.
    EXPECT_EQ(GetTutorialPopUps()[0]->GetParent(), &mController);
    EXPECT_EQ(Run("RemovePopUps"), kEffectDone);
    EXPECT_TRUE(GetTutorialPopUps().empty());
}

} // namespace
