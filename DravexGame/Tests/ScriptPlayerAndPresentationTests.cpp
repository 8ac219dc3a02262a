// The percepts that read the local player, the law agencies and regions of
// the world map, and the presentation: the GUI's top state, the tutorial
// cursor, voice-overs, event sounds and videos.
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/MovieWindowDialog.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "TarnGUI/Controls/Dialog.h"
#include "DravexGame/System/EventSoundPlayer.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnGUI/Framework/Control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scripttest::ElementNetwork;
using scripttest::ThrownMessage;

// One network for each percept, named for the tests. None of them takes a resource slot: the
// percepts read global game state (the session's local player, the world map, the GUI controller,
// the audio) and compare it with the parameters. A test therefore first sets up that state, then
// asks Value for the percept's float, or Failure for the message it throws.
const std::string kNetworks =
    ElementNetwork("Cash", "When=TATNPerceptPlayerCash $0 -> A") +
    ElementNetwork("Heat", "When=TATNPerceptPlayerHeat $0 $1 -> A") +
    ElementNetwork("Notoriety", "When=TATNPerceptPlayerNotoriety $0 $1 -> A") +
    ElementNetwork("ObjectiveAvailable", "When=TATNPerceptObjectiveAvailable $0 -> A") +
    ElementNetwork("ObjectiveComplete", "When=TATNPerceptObjectiveComplete $0 -> A") +
    ElementNetwork("EntityAvailable", "When=TATNPerceptGetEntityAvailable $0 -> A") +
    ElementNetwork("MinionsRequested", "When=TATNPerceptMinionsRequested $0 $1 -> A") +
    ElementNetwork("Defeated", "When=TATNPerceptIsSuperAgentDefeated $0 -> A") +
    ElementNetwork("Locked", "When=TATNPerceptIsSuperAgentLocked $0 -> A") +
    ElementNetwork("SuperAvailable", "When=TATNPerceptIsSuperAgentAvailable $0 -> A") +
    ElementNetwork("RegionMinions", "When=TATNPerceptEnoughMinionsInRegion $0 $1 $2 $3 -> A") +
    ElementNetwork("RegionActivity", "When=TATNPerceptIsRegionSetToActivity $0 $1 -> A") +
    ElementNetwork("GuiState", "When=TATNPerceptGuiIsInState $0 -> A") +
    ElementNetwork("GuiIdle", "When=TATNPerceptGuiIsIdle -> A") +
    ElementNetwork("VoiceOver", "When=TATNPerceptIsVoiceOverPlaying -> A") +
    ElementNetwork("EventSound", "When=TATNPerceptIsEventSoundPlaying -> A") +
    ElementNetwork("Video", "When=TATNPerceptIsVideoPlaying -> A");

constexpr uint32_t kStrongRoom = 50;
constexpr uint32_t kSuperAgent = 3101;
// Scripts name a region by its description ID, so the fifth region is kFirstRegion + 4 = 50004.
constexpr uint32_t kFirstRegion = 50000;

class ScriptPlayerAndPresentationTest : public scripttest::TElementFixture {
protected:
    ScriptPlayerAndPresentationTest() : TElementFixture(kNetworks) {}
    // The base fixture goes first. The session's own player is remembered before it is replaced,
    // so that TearDown can put it back; the test's player belongs to the fixture.
    void SetUp() override {
        TElementFixture::SetUp();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
        mPlayer = new TPlayer(7, true);
        GetGameSession()->SetLocalPlayer(mPlayer);
        // The game audio is pointed at a member of this fixture, which records the calls and lets
        // a test end a sound by its tag.
        SetGameAudioSound(&mSound);
        CreateSpecialEffectsGlobals(nullptr);
    }
    // Undoes SetUp and whatever global state a test may have touched. The audio is closed while
    // its sound is still attached, and the session gets its old player back before the test's
    // player is deleted as the very last step.
    void TearDown() override {
        GetGameAudio().Close();
        SetGameAudioSound(nullptr);
        // The controllers installed by the tests are locals that are out of scope by now, so the
        // global pointer to them is dropped before the rest is taken down.
        SetGameGuiController(nullptr);
        DestroySpecialEffectsGlobals();
        ResetLawAgencyDebugSettings();
        SetGameGuiController(nullptr);
        GuiFeatureInputOption = false;
        ResetIslandTransfer();
        GetGameSession()->SetLocalPlayer(mSessionLocal);
        TElementFixture::TearDown();
        delete mPlayer;
    }
    // A new agent is started for each question, so no answer depends on an agent used for an
    // earlier one; only the game state carries over.
    float Value(const char* network, const std::vector<int32_t>& parameters = {}) {
        return Perceive(Start(network, {}, parameters));
    }
    // Start and Perceive both run inside the lambda, so a message thrown by either is caught.
    std::string Failure(const char* network, const std::vector<int32_t>& parameters) {
        return ThrownMessage([&] { Value(network, parameters); });
    }

    // The world domination manager with its twenty regions, 50000 to 50019.
    TEntWorldDominationManager* MakeWorldMap() {
        // The descriptions of the manager and its regions are added before the manager is asked
        // for, as it can only build regions that are described.
        AddDescription(TEntWorldDominationManager::kDescriptionID, "WorldDominationManager");
        // The twenty regions are spread over the `Region` values 0 to 4 in turn, four to each:
        // 50007 gets 7 % 5 = 2.
        for (uint32_t i = 0; i < 20; ++i)
            AddDescription(kFirstRegion + i, "WorldRegion", "Region=" + std::to_string(i % 5) + "\n");
        return GetWorldDominationManager();
    }

    TPlayer* mSessionLocal = nullptr;
    TPlayer* mPlayer = nullptr;
    TRecordingSound mSound;

    // An agency of the region with the description's text (each its own
    // description, 1550 on).
    TEntLawAgency* MakeAgency(int32_t region, const std::string& text = "") {
        // The count starts at 0 for each test, so the first agency has ID 1550 and the second
        // 1551, whatever region they are put in.
        uint32_t id = 1550 + mAgencyCount++;
        AddDescription(id, "LawAgency", text);
        auto* agency = dynamic_cast<TEntLawAgency*>(Make(id));
        agency->SetRegion(region);
        return agency;
    }
    uint32_t mAgencyCount = 0;
};

// The answer has three values: 0 when the player has less than the parameter, 1 when exactly as
// much, 2 when more. With 500 in cash, asking for 501, 500 and 499 gives 0, 1 and 2.
TEST_F(ScriptPlayerAndPresentationTest, CashComparesThreeWayWithTheLocalPlayersCash) {
    AddDescription(kStrongRoom, "StrongRoom");
    MakeStrongRoom(kStrongRoom, mPlayer, 4, 500);
    // The strong room's 500 reaches the player's cash through this update. The assertion after it
    // stops the test if the starting amount is wrong, as the later answers would then mean
    // nothing.
    mPlayer->UpdateCash();
    ASSERT_EQ(mPlayer->GetCash(), 500);
    EXPECT_EQ(Value("Cash", {501}), 0.0f);
    EXPECT_EQ(Value("Cash", {500}), 1.0f);
    EXPECT_EQ(Value("Cash", {499}), 2.0f) << "one more than asked";
    // Asking for 0 separates the cases: a player with cash would give 2 here, so the 0 comes from
    // the absence of a player. TearDown sets the session's player again.
    GetGameSession()->SetLocalPlayer(nullptr);
    EXPECT_EQ(Value("Cash", {0}), 0.0f) << "no local player";
}

TEST_F(ScriptPlayerAndPresentationTest, ObjectivesAvailabilityAndOrderedMinionsOfTheLocalPlayer) {
    mPlayer->GetObjectives()->SetStatus(11, ObjectiveAvailable, 0);
    mPlayer->GetObjectives()->SetStatus(12, ObjectiveCompleted, 0);
    // Available and complete exclude each other: objective 12 is completed and so no longer counts
    // as available. An objective that is not in the list is neither.
    struct {
        uint32_t id;
        float available, complete;
    } const objectives[] = {{11, 1.0f, 0.0f}, {12, 0.0f, 1.0f}, {99, 0.0f, 0.0f}}; // 99: not in the list
    for (const auto& o : objectives) {
        EXPECT_EQ(Value("ObjectiveAvailable", {int32_t(o.id)}), o.available) << o.id;
        EXPECT_EQ(Value("ObjectiveComplete", {int32_t(o.id)}), o.complete) << o.id;
    }

    AddDescription(2000, "Object");
    AddDescription(2001, "Object");
    // Both descriptions exist, so the 0 for 2001 means that it was not made available to the
    // player and not that its ID is unknown.
    ASSERT_TRUE(mPlayer->SetEntityAvailable(2000, true, false, false));
    EXPECT_EQ(Value("EntityAvailable", {2000}), 1.0f);
    EXPECT_EQ(Value("EntityAvailable", {2001}), 0.0f);

    const uint32_t minion = TPlayer::kBasicMinionDescription + 1;
    AddDescription(minion, "Minion");
    // The percept asks whether at least so many are ordered: with 3 ordered, 3 is met and 4 is
    // not. By the same rule an unknown description, with 0 ordered, meets a request for 0.
    mPlayer->SetDesiredMinionCount(FindEntityDescription(minion), 3);
    EXPECT_EQ(Value("MinionsRequested", {int32_t(minion), 3}), 1.0f);
    EXPECT_EQ(Value("MinionsRequested", {int32_t(minion), 4}), 0.0f);
    EXPECT_EQ(Value("MinionsRequested", {5555, 0}), 1.0f) << "an unknown description has 0 ordered";
    EXPECT_EQ(Value("MinionsRequested", {5555, 1}), 0.0f);
}

// An agency's own heat and its world heat are added and cut off at 100, and only then are the
// agencies summed. Here 80 + 40 = 120 counts as 100 for each of the two, so the total is 200 and
// not 240. Index -1 asks for the total, other indexes for one agency.
TEST_F(ScriptPlayerAndPresentationTest, HeatCapsEachAgencyAtAHundredBeforeSumming) {
    TEntLawAgency* agencies[2];
    for (int i = 0; i < 2; ++i) {
        agencies[i] = MakeAgency(i + 1);
        agencies[i]->ChangeHeat(80);
        agencies[i]->SetWorldHeat(40);
    }
    EXPECT_EQ(Value("Heat", {200, -1}), 1.0f);
    EXPECT_EQ(Value("Heat", {100, 2}), 1.0f);
    // The first agency was made for region 1 and drops to 80 + 5 = 85, below the cap. The second
    // stays at 100, which makes the total 185.
    agencies[0]->SetWorldHeat(5);
    EXPECT_EQ(Value("Heat", {85, 1}), 1.0f);
    EXPECT_EQ(Value("Heat", {90, 1}), 0.0f);
    EXPECT_EQ(Value("Heat", {185, -1}), 1.0f);
    // A heat of 0 is asked for, which an agency without heat would reach, so the 0 answers come
    // from there being no such agency.
    EXPECT_EQ(Value("Heat", {0, 0}), 0.0f) << "index 0 names no agency here";
    EXPECT_EQ(Value("Heat", {0, 7}), 0.0f) << "outside 0 to 4";
}

// The answer has three values as with cash: asked for 20, an agency at 30 gives 2. Index -1 sums
// both agencies to 45, so 46 is not reached and 45 is met exactly. The agencies are found by their
// region and not by the order in which they were made.
TEST_F(ScriptPlayerAndPresentationTest, NotorietyReadsOneAgencyOrTheTotal) {
    MakeAgency(3)->ChangeNotoriety(30);
    MakeAgency(1)->ChangeNotoriety(15);
    EXPECT_EQ(Value("Notoriety", {30, 3}), 1.0f);
    EXPECT_EQ(Value("Notoriety", {20, 3}), 2.0f);
    EXPECT_EQ(Value("Notoriety", {46, -1}), 0.0f);
    EXPECT_EQ(Value("Notoriety", {45, -1}), 1.0f);
    EXPECT_EQ(Value("Notoriety", {0, 4}), 0.0f) << "no agency";
}

// A super agent is available only if the agency's description names one and it is neither locked
// nor defeated. The two flags are read separately and do not affect each other.
TEST_F(ScriptPlayerAndPresentationTest, SuperAgentFlagsAndAvailability) {
    TEntLawAgency* agencies[2] = {MakeAgency(0, "SuperAgentID=" + std::to_string(kSuperAgent) + "\n"), MakeAgency(-1)};
    struct {
        bool locked, defeated;
        uint32_t superAgent;
        float isLocked, isDefeated, available;
    } const cases[] = {
        {false, false, kSuperAgent, 0.0f, 0.0f, 1.0f},
        {true, false, kSuperAgent, 1.0f, 0.0f, 0.0f},
        {false, true, kSuperAgent, 0.0f, 1.0f, 0.0f},
        {false, false, 0, 0.0f, 0.0f, 0.0f}, // the description names no super agent
    };
    for (const auto& c : cases) {
        // The agency whose description names the super agent, or the one
        // whose description names none.
        TEntLawAgency& agency = *agencies[c.superAgent ? 0 : 1];
        // The percepts are asked about region 0 in each row. The agency under test is moved there
        // and the other one to -1, so that the lookup finds just the one.
        agencies[0]->SetRegion(c.superAgent ? 0 : -1);
        agencies[1]->SetRegion(c.superAgent ? -1 : 0);
        // Both flags are set in each row, also when false, because the first agency is used again:
        // the lock of the second row would otherwise still hold in the third.
        agency.SetSuperAgentLocked(c.locked);
        agency.SetSuperAgentDefeated(c.defeated);
        EXPECT_EQ(Value("Locked", {0}), c.isLocked);
        EXPECT_EQ(Value("Defeated", {0}), c.isDefeated);
        EXPECT_EQ(Value("SuperAvailable", {0}), c.available) << c.locked << c.defeated << c.superAgent;
    }
    // Region 4 has no agency. The flags then read as 0, and so does availability; nothing is
    // thrown.
    for (const char* network : {"Locked", "Defeated", "SuperAvailable"})
        EXPECT_EQ(Value(network, {4}), 0.0f) << network << ": no agency";
}

// A super agent is taken for being on a mission when it is the only member of a group of the agent
// kind in its agency's list. Alone among tourists, or beside a second agent, it stays available.
TEST_F(ScriptPlayerAndPresentationTest, ASuperAgentAloneInAnAgentMissionGroupIsNotAvailable) {
    // The descriptions come first, since the agents and groups made below are looked up by these
    // IDs.
    agenttest::AddAgentDescription(kSuperAgent, "");
    agenttest::AddAgentDescription(agenttest::kAgent, "");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    agenttest::AddGroupDescription(agenttest::kTouristGroup, "Tourist");
    TEntLawAgency& agency = *MakeAgency(0, "SuperAgentID=" + std::to_string(kSuperAgent) + "\n");
    // The lock is taken off explicitly, so that the groups alone decide the answers below.
    agency.SetSuperAgentLocked(false);

    TEntAgentGroup* tourists = agenttest::MakeGroup(agenttest::kTouristGroup);
    tourists->AddMember(agenttest::MakeAgent(TVector3(0, 0, 0), kSuperAgent));
    TEntAgentGroup* pair = agenttest::MakeGroup();
    pair->AddMember(agenttest::MakeAgent(TVector3(0, 0, 0), kSuperAgent));
    pair->AddMember(agenttest::MakeAgent(TVector3(2, 0, 0)));
    agency.AddAgentGroup(tourists);
    agency.AddAgentGroup(pair);
    EXPECT_EQ(Value("SuperAvailable", {0}), 1.0f) << "not an agent group; not alone";

    TEntAgentGroup* alone = agenttest::MakeGroup();
    alone->AddMember(agenttest::MakeAgent(TVector3(0, 0, 0), kSuperAgent));
    // This is the one change between the two answers: the earlier groups are still in the list, so
    // one lone group among several is enough.
    agency.AddAgentGroup(alone);
    EXPECT_EQ(Value("SuperAvailable", {0}), 0.0f);
    agenttest::DestroyAllEntitiesAndEvents();
}

// Unassigned minions are the ones requested for the region that have not
// arrived yet; assigned ones are present there.
TEST_F(ScriptPlayerAndPresentationTest, RegionMinionsCountUnassignedAssignedOrBoth) {
    const int32_t regionID = int32_t(kFirstRegion + 4);
    // Asked before MakeWorldMap, while there is no manager to look the region up in. The message
    // is the same as for an unknown region.
    EXPECT_EQ(Failure("RegionMinions", {regionID, 100, 0, 0}), "Could not find region") << "no manager";
    TEntWorldRegion* region = MakeWorldMap()->GetRegion(uint32_t(regionID));
    ASSERT_NE(region, nullptr);
    TRegionMinionStates states;
    // The two counts differ, 2 requested and 3 present, so that each way of counting gives its own
    // result.
    states[100].mRequested = 2;
    states[100].mPresent = 3;
    region->SetMinionState(states);
    // `assigned` chooses what is counted: 0 the requested minions (2), 1 the present ones (3),
    // another value both (5). The answer is 1 if the count reaches `number`: with 5 chosen, 5 is
    // met and 6 is not.
    struct {
        int32_t assigned, number;
        float value;
    } const cases[] = {{0, 2, 1.0f}, {0, 3, 0.0f}, {1, 3, 1.0f}, {1, 4, 0.0f},
                       {5, 5, 1.0f}, {5, 6, 0.0f}, {-1, 5, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(Value("RegionMinions", {regionID, 100, c.number, c.assigned}), c.value)
            << c.assigned << " " << c.number;

    // A minion type that is missing from the region's states counts as 0, so asking for 0 is met
    // and asking for 1 is not. Only an unknown region throws.
    EXPECT_EQ(Value("RegionMinions", {regionID, 101, 0, 0}), 1.0f) << "a type never counted has 0";
    EXPECT_EQ(Value("RegionMinions", {regionID, 101, 1, 1}), 0.0f);
    EXPECT_EQ(Failure("RegionMinions", {9, 100, 0, 0}), "Could not find region");
    // 50020 is one past the last region, 50019.
    EXPECT_EQ(Failure("RegionMinions", {int32_t(kFirstRegion + 20), 100, 0, 0}), "Could not find region");
}

TEST_F(ScriptPlayerAndPresentationTest, RegionActivityComparesTheCurrentActivity) {
    TEntWorldDominationManager* manager = MakeWorldMap();
    TEntWorldRegion* region = manager->GetRegion(kFirstRegion + 4);
    ASSERT_NE(region, nullptr);
    region->AddRequested(100); // a region with no minions and no requests is empty
    region->SetActivity(TEntWorldRegion::Hiding);
    const int32_t regionID = int32_t(kFirstRegion + 4);
    EXPECT_EQ(Value("RegionActivity", {regionID, TEntWorldRegion::Hiding}), 1.0f);
    EXPECT_EQ(Value("RegionActivity", {regionID, TEntWorldRegion::Stealing}), 0.0f);
    // Nothing was requested in this region, so it still reads as empty.
    EXPECT_EQ(Value("RegionActivity", {int32_t(kFirstRegion + 5), TEntWorldRegion::Empty}), 1.0f);
    // The ID 0 is let through with the answer 0, while another ID that names no region, such as 9,
    // throws.
    EXPECT_EQ(Value("RegionActivity", {0, 0}), 0.0f) << "region 0 reads no region";
    EXPECT_EQ(Failure("RegionActivity", {9, 2}), "Could not find region");
}

// A state of its own name, for the stack.
class TNamedUIState : public TUIState {
public:
    // The ID is made from the name in the same way as the IDs the tests pass as parameters, so the
    // two can be compared directly.
    explicit TNamedUIState(const char* name) : mStateID(TResource::StrToID(name)) {}
    uint32_t GetStateID() const override { return mStateID; }
    bool AllowsSaving() const override { return true; }

private:
    uint32_t mStateID;
};

TEST_F(ScriptPlayerAndPresentationTest, GuiStateIsTheTopStatesID) {
    const int32_t defaultID = int32_t(TResource::StrToID("Default"));
    // The percept has to answer while parts of the GUI are absent: first there is no controller at
    // all, then a controller whose stack is empty. Both give 0.
    EXPECT_EQ(Value("GuiState", {defaultID}), 0.0f) << "no controller";
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    EXPECT_EQ(Value("GuiState", {defaultID}), 0.0f) << "no state";
    TNamedUIState base("Default");
    TNamedUIState stats("EntityStats");
    controller.PushUIState(&base, -1);
    EXPECT_EQ(Value("GuiState", {defaultID}), 1.0f);
    // The first state is still on the stack below this one, so the next check shows that the
    // percept does not search the stack.
    controller.PushUIState(&stats, -1);
    EXPECT_EQ(Value("GuiState", {defaultID}), 0.0f) << "only the top state counts";
    EXPECT_EQ(Value("GuiState", {int32_t(TResource::StrToID("EntityStats"))}), 1.0f);
}

TEST_F(ScriptPlayerAndPresentationTest, VideosPlayInTheCutSceneStateOrAsWindowedDialogs) {
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    TNamedUIState base("Default");
    controller.PushUIState(&base, -1);
    EXPECT_EQ(Value("Video"), 0.0f);

    // A script's movie window closes itself at the end of its movie, which
    // runs among the special-effects tasks.
    TMovieWindowDialog* window = OpenMovieWindow(&controller, "Hint.bik", true, "pNewMovieWindowDialog");
    // The window is opened as a dialog of the controller. The state on top remains "Default", so
    // the percept must find the movie by its window and not by the state.
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetDescription().MovieFilename.GetData(), "Hint.bik") << "a movie named by its own file";
    EXPECT_EQ(Value("Video"), 1.0f) << "windowed, with the world view still on top";
    // The movie advances with the special-effects globals that SetUp created. The loop runs one
    // step more than the movie's length, which takes it past its last frame.
    for (int frame = 0; frame <= TBinkDecoder::GetMovieLength(); ++frame) GetSpecialEffectsGlobals()->Process();
    // The window is still open here, so the answer follows the movie and not the presence of its
    // dialog.
    EXPECT_EQ(Value("Video"), 0.0f) << "a movie at its end plays nothing";
    // The window notices the end of its movie in its own update and marks itself. The dialogs are
    // then deleted, so that the checks below see only the state stack.
    window->Update();
    EXPECT_TRUE(window->IsMarkedForDeletion()) << "it closes itself";
    DeleteTransientDialogs();

    // The cut-scene state counts as a playing video by being on top; no movie is opened for it
    // here.
    controller.PushUIState(&GetCutSceneUIState(), -1);
    EXPECT_EQ(Value("Video"), 1.0f) << "full-screen";
    controller.PopUIState();
    // A state whose ID comes from the name "UIState" must not be mistaken for the cut scene, so
    // that ID alone cannot be what the percept goes by.
    TNamedUIState unnamed("UIState");
    controller.PushUIState(&unnamed, -1);
    EXPECT_EQ(Value("Video"), 0.0f) << "another unnamed state is no cut scene";
}

// The percept gives 0 while the tutorial cursor is busy and 1 otherwise. The test builds a small
// GUI by hand, sends the cursor to a button in it and asks again at each frame of the move.
TEST_F(ScriptPlayerAndPresentationTest, GuiIsIdleUntilTheTutorialCursorFinishesAMove) {
    TWorldGuiController controller;
    TGuiElement root;
    root.Initialize(&root);
    root.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(1024, 768));
    // The button of a dialog, found by their names.
    TDialog panel;
    panel.Initialize(&root, nullptr, "Panel", true);
    controller.AddControl(&panel);
    TControl button;
    button.Initialize(&panel, nullptr, "Button", true);
    // A region of 20 by 20 placed at (600, 374) has its middle at (610, 384), level with the
    // cursor's start at (512, 384) and 98 to the right of it.
    button.GetClipRegion()->SetCorners(TVector2(0, 0), TVector2(20, 20));
    button.SetControlTrans(TVector2(600, 374), false);
    root.UpdateControlTrans(true);
    controller.mGuiRoot = &root;
    controller.mCursorPosition = TVector2(512.0f, 384.0f);
    // The controller and the controls are locals, so the former controller is kept and put back
    // before they go out of scope.
    TWorldGuiController* before = GetGameGuiController();
    SetGameGuiController(&controller);

    TTutorialCursor& cursor = GetTutorialCursor();
    EXPECT_EQ(Value("GuiIdle"), 1.0f);
    cursor.SetActive(controller, true);
    cursor.MoveTo(new TTutorialControlTarget(TResource::StrToID("Panel"), TResource::StrToID("Button")));
    int busyFrames = 0;
    // The limit of 40 frames keeps a cursor that never arrives from hanging the test; the idle
    // check after the loop fails instead.
    for (int frame = 0; frame < 40 && cursor.IsBusy(); ++frame) {
        EXPECT_EQ(Value("GuiIdle"), 0.0f) << frame;
        ++busyFrames;
        cursor.Update(controller);
    }
    // Shows that the loop ran and that the move takes several frames. A cursor that jumped at once
    // would leave the checks inside the loop unused.
    EXPECT_GT(busyFrames, 2);
    EXPECT_EQ(Value("GuiIdle"), 1.0f) << "arrived";
    cursor.SetActive(controller, false);
    SetGameGuiController(before);
    // The panel is destroyed before the controller, since locals go in reverse order, so the
    // controller has to forget it first.
    controller.RemoveControl(&panel);
}

TEST_F(ScriptPlayerAndPresentationTest, VoiceOverPlaysUntilItsSoundEnds) {
    EXPECT_EQ(Value("VoiceOver"), 0.0f);
    // A tag of 0 would mean that nothing was started. The tag is also what the recording sound
    // needs to end this one sound.
    uint32_t tag = GetGameAudio().PlaySpeech(TResource::StrToID("C"), TResource::StrToID("S"));
    ASSERT_NE(tag, 0u);
    EXPECT_EQ(Value("VoiceOver"), 1.0f);
    // The percept follows the sound directly: no update of the game audio is needed between the
    // end and the answer.
    mSound.End(tag);
    EXPECT_EQ(Value("VoiceOver"), 0.0f);
}

TEST_F(ScriptPlayerAndPresentationTest, EventSoundPlaysWhileTheListIsNotEmpty) {
    EXPECT_EQ(Value("EventSound"), 0.0f) << "no player running";
    // The event-sound player is made after the task manager and destroyed before it.
    CreateGameTaskManager();
    TEventSoundPlayer* player = CreateEventSoundPlayer();
    ASSERT_NE(player, nullptr);
    // The line ties the event to a sound but queues nothing, so the answer stays 0.
    player->AddTableLine("EVENT_A, SoundA");
    EXPECT_EQ(Value("EventSound"), 0.0f);
    player->QueueEventSound(TResource::StrToID("EVENT_A"));
    // A queued event counts at once, before Process has started its sound.
    EXPECT_EQ(Value("EventSound"), 1.0f) << "queued";
    player->Process();
    EXPECT_EQ(Value("EventSound"), 1.0f) << "playing";
    mSound.End(player->GetPlayingTag());
    // The end of the sound is only noticed in Process, which takes the event off the list. Without
    // this call the list would not yet be empty.
    player->Process();
    EXPECT_EQ(Value("EventSound"), 0.0f);
    DestroyEventSoundPlayer();
    DestroyGameTaskManager();
}

} // namespace
