// Agents: their description, behaviours and their choice of action, escape
// attempts, the record, freaks and the agents' entity actions.
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/Freak.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <map>
#include <set>

namespace {

using namespace agenttest;
using chartest::ReadText;
using chartest::WriteText;

// Exercises agents through the game's own process-wide state: the timer, the entity descriptions,
// the world grid and the behaviour set. SetUp registers one agent and two group descriptions. The
// tests then build agents with MakeAgent and MakeGroup, feed text through the loaders or call an
// update by hand, and compare the outcome with numbers worked out beforehand. TTestAction replaces
// real agent actions where a choice must depend on known scores. Time stands still unless Frame
// moves it, and TearDown empties the shared state so that no test sees what another left.
class AgentTest : public testing::Test {
protected:
    void SetUp() override {
        // The counter is frozen before the timer is reset and updated, so the timer takes its
        // starting point from a still clock and no real time leaks into a test.
        Win32FreezePerformanceCounter();
        GetGameTimer().SetRate(1.0f);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        AddAgentDescription(kAgent, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        AddGroupDescription(kAgentGroup, "Agent");
        AddGroupDescription(kTouristGroup, "Tourist");
    }
    void TearDown() override {
        // Entities go first because they were built on pointers to the descriptions, which are
        // released on the next line.
        DestroyAllEntitiesAndEvents();
        ReleaseEntityDescriptions();
        ReleaseWorldGrid();
        // Behaviours read from text live in one shared set; without this a later test would find
        // the entries of an earlier one.
        GetAgentBehaviours().Reset();
        ResetKeywordLine();
        Win32ThawPerformanceCounter();
    }
    static void Frame(double seconds) {
        // The counter is moved in units of a billionth of a second: Frame(0.1) adds 100,000,000.
        // The timer has to be updated afterwards to notice the step.
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
    }
};

// An action whose evaluation and target a test sets.
class TTestAction : public TAgentAction {
public:
    // The type must be one the action type table knows wherever GetName is used, since the name is
    // looked up there and not stored.
    explicit TTestAction(int32_t type, float evaluation) : mType(type), mEvaluation(evaluation) {}
    float Evaluate(TEntAgent*) override {
        // Counting the calls lets a test tell an action that was passed over from one that was
        // asked and answered 0.
        ++mEvaluations;
        return mEvaluation;
    }
    void Start(TEntAgent*) override {}
    void Finish(TEntAgent*) override {}
    const char* GetName() const override { return GetAgentActionTypeInfo(mType).mName; }
    int32_t GetType() const override { return mType; }
    // The target is relative to the agent, so the distance depends on mOffset alone. The default
    // zero offset puts the target on the agent itself, which gives a distance factor of 1.
    void GetTargetPosition(TVector3& out, TEntAgent* agent) override { out = agent->GetPosition() + mOffset; }
    bool IsFinished(TEntAgent*) override { return mFinished; }
    int32_t mType;
    float mEvaluation;
    TVector3 mOffset{0.0f, 0.0f, 0.0f};
    int mEvaluations = 0;
    // Set by a test to make the behaviour give up this action at its next update.
    bool mFinished = false;
};

// Covers three things in turn: defaults for keys left out, values limited to their range, and the
// repeated trap damage key.
TEST_F(AgentTest, DescriptionDefaultsAndKeys) {
    TEntAgentDescription* plain = AddAgentDescription(3101, "Health=10\n");
    EXPECT_FLOAT_EQ(plain->mHeatRequired, 20.0f);
    EXPECT_FLOAT_EQ(plain->mEscapeTime, 120.0f);
    EXPECT_FLOAT_EQ(plain->mNotorietyFromGloat, 1.0f);
    EXPECT_EQ(plain->mMaxCashToSteal, 10000);
    EXPECT_TRUE(plain->mEveningWear.IsEmpty());

    // Access levels are held within 0 to 2: 7 comes out as 2, -1 as 0, and 1 is kept. The same
    // descriptions ask for an FOVRange of 50 and get 30.
    struct Case {
        const char* keys;
        int32_t accessLevel;
    } cases[] = {{"AccessLevel=7\n", 2}, {"AccessLevel=-1\n", 0}, {"AccessLevel=1\n", 1}};
    uint32_t id = 3110;
    for (const Case& c : cases) {
        TEntAgentDescription* description = AddAgentDescription(id++, "FOVRange=50\n", c.keys);
        EXPECT_EQ(description->mAgentAccessLevel, c.accessLevel) << c.keys;
        EXPECT_FLOAT_EQ(description->mFOVRange, 30.0f);
        EXPECT_FLOAT_EQ(description->mFOVAngle, 1.2566371f);
    }

    // Each line sets the slot of the trap type it names, and the match is case-sensitive. "Fire"
    // fills slot 1 with 0.5 and "Gas" slot 3 with 2, while "fire" matches no type and puts 0.25 in
    // slot 0, leaving slot 1 as it was. A slot without a line, such as 7, stays at 1.
    TEntAgentDescription* traps = AddAgentDescription(
        3120, "", "TrapDamageModifer=Fire 0.5\nTrapDamageModifer=Gas 2\nTrapDamageModifer=fire 0.25\nEscapeTime=60\n");
    EXPECT_FLOAT_EQ(traps->GetTrapDamageModifier(1), 0.5f);
    EXPECT_FLOAT_EQ(traps->GetTrapDamageModifier(3), 2.0f);
    EXPECT_FLOAT_EQ(traps->GetTrapDamageModifier(0), 0.25f) << "a lower-case name counts as None";
    EXPECT_FLOAT_EQ(traps->GetTrapDamageModifier(7), 1.0f);
    EXPECT_FLOAT_EQ(traps->mEscapeTime, 60.0f);
    EXPECT_TRUE(traps->IsOfType(ET_Agent) && traps->IsOfType(ET_Character) && !traps->IsOfType(ET_Minion));
}

// A new agent takes its description's access level; an agent of a saved game
// keeps the one its record held (an escort may have raised it).
TEST_F(AgentTest, AnAgentTakesItsDescriptionsAccessLevelUnlessASavedGameLoads) {
    AddAgentDescription(3130, "", "AccessLevel=2\n");
    EXPECT_EQ(MakeAgent(TVector3(0.0f, 0.0f, 0.0f), 3130)->GetAccessLevel(), 2);
    // Built by hand instead of with MakeAgent, because the level has to be set between
    // construction and AddToGame, the step that would otherwise take it from the description.
    auto* loaded =
        new TEntAgent(TVector3(2.0f, 0.0f, 0.0f), kIdentityOrientation, FindEntityDescription(3130), NewEntityID());
    loaded->SetAccessLevel(1); // as its record read it
    // The flag is global, so it is raised just around AddToGame and lowered at once; entities
    // added later must count as new ones.
    SetLoadingSavedGame(true);
    loaded->AddToGame(nullptr);
    SetLoadingSavedGame(false);
    EXPECT_EQ(loaded->GetAccessLevel(), 1);
}

TEST_F(AgentTest, BehaviourFileBuildsInstancesOfItsActions) {
    // One entry mixes a usable standard action, a backup action, a name that does not exist and a
    // known name that has no action behind it. The last two are dropped without spoiling the rest
    // of the file.
    ReadText("BehaviourEntry\nBehaviourName=Relax\nStandardAction=AA_WANDERACTION 0.1 0.4\n---\n"
             "BackupAction=AA_FOLLOWLEADERACTION 0.2 0.9\nStandardAction=AA_NOSUCHACTION 0 1\n"
             "StandardAction=AA_DRAWWEAPONACTION 0 1\n"
             "BehaviourEntry\nBehaviourName=TotalPanic\nStandardAction=AA_PANICACTION 0.5 1.0\n",
             [](TAsciiInFilter& in) { GetAgentBehaviours().ReadFrom(in); });
    TAgentBehaviours& set = GetAgentBehaviours();
    ASSERT_EQ(set.GetEntries().size(), 2u);
    // The lookup ignores case, and the second argument chooses the list: false takes the
    // StandardAction lines, true the BackupAction lines.
    std::unique_ptr<TAgentBehaviour> relax(set.CreateBehaviour("RELAX", false));
    ASSERT_EQ(relax->GetActions().size(), 1u) << "unknown names and type 28 make no action";
    EXPECT_EQ(relax->GetActions()[0]->GetType(), 22);
    // The evaluation is mapped onto the range given in the file: 0.1 + 0.5 * (0.4 - 0.1) = 0.25.
    EXPECT_FLOAT_EQ(relax->GetActions()[0]->GetPriority(0.5f), 0.25f);
    std::unique_ptr<TAgentBehaviour> follower(set.CreateBehaviour("Relax", true));
    ASSERT_EQ(follower->GetActions().size(), 1u);
    EXPECT_STREQ(follower->GetActions()[0]->GetName(), "AA_FOLLOWLEADERACTION");
    // An unknown name still yields a behaviour object, one with no entry and no actions, so
    // callers have to check GetEntry rather than the pointer.
    std::unique_ptr<TAgentBehaviour> unknown(set.CreateBehaviour("Nothing", false));
    EXPECT_EQ(unknown->GetEntry(), nullptr);
    EXPECT_TRUE(unknown->GetActions().empty());
    EXPECT_EQ(CreateAgentAction(28), nullptr);
    EXPECT_EQ(CreateAgentAction(53), nullptr);
}

TEST_F(AgentTest, DistanceFactorFallsToZeroAtAHundredUnitsAndIsOneBeyond) {
    const TVector3 origin(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(AgentActionDistanceFactor(origin, origin), 1.0f);
    // The factor is 1 - (d / 100)^2 with d measured on the ground plane: 30 and 40 give d = 50,
    // hence 1 - 0.25 = 0.75. Counting the height of 9 would give about 0.742 and fail.
    EXPECT_FLOAT_EQ(AgentActionDistanceFactor(origin, TVector3(30.0f, 40.0f, 9.0f)), 0.75f);
    EXPECT_FLOAT_EQ(AgentActionDistanceFactor(origin, TVector3(0.0f, 100.0f, 0.0f)), 0.0f);
    // Past 100 units the formula would turn negative; the factor goes back to 1 instead, so a very
    // distant target is not held back by its distance.
    EXPECT_FLOAT_EQ(AgentActionDistanceFactor(origin, TVector3(150.0f, 0.0f, 0.0f)), 1.0f);
}

TEST_F(AgentTest, TheBestActionWinsAndTiesKeepTheEarlierOne) {
    TEntAgent* agent = MakeAgent(TVector3(0.0f, 0.0f, 0.0f));
    TAgentBehaviour behaviour;
    // With a range of 0 to 1 the priority equals the evaluation. This action has its target on the
    // agent, so its score is 0.5 * 1 = 0.5, against 1.0 * 0.866 for the far one.
    auto* near = new TTestAction(1, 0.5f);
    auto* far = new TTestAction(2, 1.0f);
    far->mOffset = TVector3(30.0f, 40.0f, 0.0f); // factor 0.75: sqrt gives 0.866
    auto* tie = new TTestAction(3, 0.5f);
    behaviour.AddAction(near, 0.0f, 1.0f);
    behaviour.AddAction(far, 0.0f, 1.0f);
    behaviour.AddAction(tie, 0.0f, 1.0f);
    behaviour.Update(agent);
    EXPECT_EQ(behaviour.GetCurrentAction(), far);
    // The stored best is the priority before distance is applied, 1.0, whereas GetCurrentScore
    // multiplies in the square root of the distance factor and gives 0.866.
    EXPECT_FLOAT_EQ(behaviour.GetCurrentBest(), 1.0f);
    EXPECT_NEAR(behaviour.GetCurrentScore(agent), 0.866f, 0.001f);

    // An action whose maximum cannot beat the current score is not asked.
    auto* low = new TTestAction(4, 1.0f);
    // The upper limit of 0.8 lies below the running action's 0.866, so even the full evaluation of
    // 1.0 could not win.
    behaviour.AddAction(low, 0.0f, 0.8f);
    behaviour.Update(agent);
    EXPECT_EQ(low->mEvaluations, 0);
    EXPECT_EQ(behaviour.GetCurrentAction(), far);

    // Finished: the behaviour is left without action until one evaluates above 0.
    far->mFinished = true;
    // All four actions must evaluate to 0 here, otherwise one of them would take over in the same
    // update that drops the finished one.
    near->mEvaluation = tie->mEvaluation = low->mEvaluation = 0.0f;
    far->mEvaluation = 0.0f;
    behaviour.Update(agent);
    EXPECT_EQ(behaviour.GetCurrentAction(), nullptr);
    near->mEvaluation = tie->mEvaluation = 0.5f;
    behaviour.Update(agent);
    EXPECT_EQ(behaviour.GetCurrentAction(), near) << "equal scores: the earlier action";
}

// Starting a new agent action can queue entity actions that change weapon and combat state. Each
// row sets up inventory, group state and combat state, lets a behaviour start one action, and
// compares the queued steps as a short string.
TEST_F(AgentTest, ANewActionDrawsTheLongRangeWeaponByTheGroupsState) {
    // The weapons differ in reach: the rifle has a range of 20 with a minimum of 2, the knife a
    // range of 1, which makes the rifle the long-range one.
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\n"
                                  "Range=20\nMinRange=2\n",
                                  "17001_Rifle.desc");
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1\n",
                                  "17002_Knife.desc");
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Body\n---\nHealth=10\n---\nItemType=Character\n",
                                  "17003_Body.desc");
    enum Held { kNothing, kRifle, kKnife };
    struct Row {
        const char* mCase;
        bool mLongRange;
        bool mBody;
        Held mHeld;
        int32_t mGroupState;
        int32_t mCombatState;
        // The expected steps in queue order: "S" with a number sets that combat state, "Wrifle"
        // changes to the rifle. "Wrifle S1" means the rifle first, then state 1; an empty string
        // means nothing was queued.
        const char* mQueued;
    };
    const Row rows[] = {
        {"relaxed and passive", true, false, kRifle, kGroupRelaxed, kCombatPassive, ""},
        {"relaxed and attacking", true, false, kRifle, kGroupRelaxed, kCombatAttacking, "S0"},
        {"alert and passive", true, false, kRifle, kGroupAlert, kCombatPassive, "Wrifle S1"},
        {"alert and attacking", true, false, kRifle, kGroupAlert, kCombatAttacking, "S1"},
        {"angry and passive, the knife in hand", true, false, kKnife, kGroupAngry, kCombatPassive,
         "S0 Wrifle Wrifle S1"},
        {"angry and attacking", true, false, kRifle, kGroupAngry, kCombatAttacking, ""},
        {"a carried body", true, true, kRifle, kGroupAngry, kCombatAttacking, "S2"},
        {"no long-range weapon", false, false, kKnife, kGroupAlert, kCombatAttacking, "S1"},
        {"no long-range weapon and nothing in hand", false, false, kNothing, kGroupAlert, kCombatAttacking, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mCase);
        TEntAgent* agent = MakeAgent(TVector3(0.0f, 0.0f, 0.0f));
        TEntAgentGroup* group = MakeGroup();
        group->AddMember(agent);
        group->SetGroupState(row.mGroupState);
        // Creates an item from its description and puts it in the agent's inventory in the given
        // carrying state, returning it so that weapons can be compared by pointer later.
        auto item = [&](uint32_t description, int32_t state) {
            auto* made = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(description, NewEntityID()));
            agent->AddInventoryItem(made, 0, state);
            return made;
        };
        TEntItem* rifle = row.mLongRange ? item(17001, TEntItem::CarriedInPocket) : nullptr;
        TEntItem* knife = item(17002, row.mHeld == kKnife ? TEntItem::CarriedInHand : TEntItem::CarriedInPocket);
        if (row.mBody) item(17003, TEntItem::CarriedInPocket);
        if (row.mHeld != kNothing) agent->SetCurrentWeapon(row.mHeld == kRifle ? rifle : knife);
        agent->SetCombatState(row.mCombatState);
        // Setting up the weapon and combat state may itself queue steps; clearing here leaves just
        // those the behaviour adds.
        agent->ClearActions(2);
        // A long wait at the head keeps the queued steps from starting.
        agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(60)), 1);

        TAgentBehaviour behaviour;
        // A fresh behaviour has no current action, so this single one is bound to win with 0.5 and
        // counts as newly started, which is what triggers the weapon steps.
        behaviour.AddAction(new TTestAction(1, 0.5f), 0.0f, 1.0f);
        behaviour.Update(agent);
        std::string queued;
        for (TCEntityAction* action : agent->GetActionQueue().GetActions()) {
            // Skips waits, among them the one placed at the head above. Any other unexpected kind
            // of action shows up as "?" and fails the comparison.
            if (dynamic_cast<TCEntityActionWait*>(action)) continue;
            if (!queued.empty()) queued += " ";
            if (auto* state = dynamic_cast<TCEntityActionSetCombatState*>(action))
                queued += "S" + std::to_string(state->GetCombatState());
            else if (auto* weapon = dynamic_cast<TCEntityActionSetWeapon*>(action))
                queued += weapon->GetWeapon() == rifle ? "Wrifle" : "Wother";
            else
                queued += "?";
        }
        EXPECT_EQ(queued, row.mQueued);
        // Empties the queue, the long wait included, since the agent stays in the game while the
        // following rows run.
        agent->ClearActions(2);
    }
}

// Smarts set the number of attempts and the chance of each; the group type and torture training
// decide whether an escape may run at all.
TEST_F(AgentTest, EscapeAttemptsFollowSmartsAndTheGroup) {
    TEntAgentGroup* group = MakeGroup();
    TEntAgent* clever = MakeAgent(TVector3(0.0f, 0.0f, 0.0f));
    TEntAgent* dull = MakeAgent(TVector3(2.0f, 0.0f, 0.0f));
    group->AddMember(clever);
    group->AddMember(dull);
    dull->SetScale(kScaleSmarts, 0.0f);
    clever->InitEscapeAttempts();
    EXPECT_EQ(clever->GetEscapeAttemptsRemaining(), 3);
    EXPECT_EQ(clever->GetEscapeChance(), 10);
    // The description leaves EscapeTime at its default of 120, and shared among 3 attempts that
    // makes 40 between them.
    EXPECT_FLOAT_EQ(clever->GetTimeBetweenEscapeAttempts(), 40.0f);
    dull->InitEscapeAttempts();
    EXPECT_EQ(dull->GetEscapeAttemptsRemaining(), 1);
    EXPECT_EQ(dull->GetEscapeChance(), 0);
    dull->SetEscapeActive(true);
    EXPECT_TRUE(dull->GetAgentFlags() & kAgentEscapeRunning);
    // 2000 one-second steps run far beyond the escape time of 120, so the single attempt has had
    // its turn; with a chance of 0 it cannot succeed.
    for (int second = 0; second < 2000; ++second) dull->UpdateEscape(1.0f);
    EXPECT_FALSE(dull->HasEscaped());
    EXPECT_TRUE(dull->GetAgentFlags() & kAgentEscapeRunning) << "no roll frees an agent without Smarts";

    TEntAgentGroup* tourists = MakeGroup(kTouristGroup);
    TEntAgent* tourist = MakeAgent(TVector3(4.0f, 0.0f, 0.0f));
    tourists->AddMember(tourist);
    tourist->SetEscapeActive(true);
    EXPECT_FALSE(tourist->GetAgentFlags() & kAgentEscapeRunning);
    AddAgentDescription(3102, "Smarts=100\n", "TortureTrainingDescriptionID=105\n");
    TEntAgent* trained = MakeAgent(TVector3(6.0f, 0.0f, 0.0f), 3102);
    // Joins the same group in which the agent without Smarts could start an escape, so the refusal
    // below comes from the training key and not from the group.
    group->AddMember(trained);
    trained->SetEscapeActive(true);
    EXPECT_FALSE(trained->GetAgentFlags() & kAgentEscapeRunning);
}

TEST_F(AgentTest, FreshAgentsDecideAtDifferentMoments) {
    std::set<float> timers;
    // Each timer must fall in the range from 0 up to but not including 1. The set drops
    // duplicates, so a size of 5 at the end proves that all five differ.
    for (int i = 0; i < 5; ++i) {
        float timer = MakeAgent(TVector3(float(i), 0.0f, 0.0f))->GetBehaveTimer();
        EXPECT_GE(timer, 0.0f);
        EXPECT_LT(timer, 1.0f);
        timers.insert(timer);
    }
    EXPECT_EQ(timers.size(), 5u);
}

// The status panel's caption of an agent is its current behaviour's current
// action: when another action takes over, the next frame rewrites it.
TEST_F(AgentTest, TheStatusPanelsCaptionFollowsTheAgentsCurrentAction) {
    // The caption is found by hashing the action's type name into a string ID, so the table needs
    // an entry under exactly those names. It is installed globally and released at the end of the
    // test.
    auto* strings = new TStringTable;
    SetStringTable(strings);
    strings->Insert(TResource::StrToID(GetAgentActionTypeInfo(22).mName), "First errand");
    strings->Insert(TResource::StrToID(GetAgentActionTypeInfo(23).mName), "Second errand");
    TEntAgent* agent = MakeAgent(TVector3(2.0f, 4.0f, 0.0f));
    // The agent joins a group before a behaviour is set, because the group's description is what
    // names the standard behaviour.
    MakeGroup()->AddMember(agent);
    agent->SetCurrentBehaviour(kBehaviourStandard);
    TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
    ASSERT_NE(behaviour, nullptr);
    auto* first = new TTestAction(22, 0.5f);
    behaviour->AddAction(first, 0.0f, 1.0f);
    behaviour->Update(agent);
    {
        // The inner scope ends the panel's life before the string table is released and before
        // TearDown destroys the agent it shows.
        TCharacterStatusPanel panel;
        panel.Initialize(nullptr, nullptr, TControl::TText("CharacterStatus"), false);
        panel.SetEntity(agent);
        EXPECT_STREQ(panel.mStatus.GetString().GetData(), "First errand");
        behaviour->AddAction(new TTestAction(23, 0.9f), 0.0f, 1.0f);
        // With the first action finished, the new one takes over at the next update. The agent's
        // behaviour changes first and the panel is updated after it, as the caption is read from
        // the current action.
        first->mFinished = true;
        behaviour->Update(agent);
        ASSERT_EQ(behaviour->GetCurrentAction()->GetType(), 23);
        panel.Update();
        EXPECT_STREQ(panel.mStatus.GetString().GetData(), "Second errand");
        panel.SetEntity(nullptr);
    }
    ReleaseStringTable();
}

TEST_F(AgentTest, RecordWritesTheBehaviourOnlyWhileOneRunsAndCoolingInAscendingOrder) {
    TEntAgent* agent = MakeAgent(TVector3(2.0f, 4.0f, 0.0f));
    // The cooling times are set out of order on purpose, so the ascending order in the record has
    // to come from saving.
    agent->SetCooling(900, 2.5f);
    agent->SetCooling(12, 1.0f);
    agent->SetCooling(300, 4.0f);
    std::string text = WriteText([&](TAsciiOutFilter& out) { agent->Save(out); });
    EXPECT_EQ(text.find("BeginBehaviour"), std::string::npos);
    EXPECT_NE(text.find("CoolingInfo=12,1.000000\nCoolingInfo=300,4.000000\nCoolingInfo=900,2.500000\n"),
              std::string::npos)
        << text;

    TEntAgentGroup* group = MakeGroup();
    group->AddMember(agent);
    agent->SetCurrentBehaviour(kBehaviourStandard);
    TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
    ASSERT_NE(behaviour, nullptr);
    behaviour->AddAction(new TTestAction(22, 0.5f), 0.0f, 1.0f);
    behaviour->Update(agent);
    text = WriteText([&](TAsciiOutFilter& out) { agent->Save(out); });
    // The action is written as its type, then the lower and upper limit of its range, followed by
    // the best priority, here 0.5 on a range of 0 to 1.
    EXPECT_NE(text.find("BeginBehaviour=0, 0\nStartAction=22,0.000000,1.000000\nCurrentBest=0.500000\n"),
              std::string::npos)
        << text;

    // The copy starts at another position and without cooling times, so an identical record at the
    // end shows that the saved values were read back.
    TEntAgent* copy = new TEntAgent(TVector3(0, 0, 0), kIdentityOrientation, FindEntityDescription(kAgent), 77);
    TError result = 0;
    ReadText(text, [&](TAsciiInFilter& in) { result = copy->Load(in); });
    EXPECT_TRUE(result);
    EXPECT_EQ(copy->GetCurrentBehaviourKind(), kBehaviourStandard);
    ASSERT_NE(copy->GetCurrentBehaviour(), nullptr);
    // The record holds a type number and not the test's object, so loading has to make a new
    // action of type 22.
    EXPECT_EQ(copy->GetCurrentBehaviour()->GetCurrentAction()->GetType(), 22);
    EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { copy->Save(out); }), text);
}

// An agent saved in evening wear comes back in it.
TEST_F(AgentTest, EveningWearIsWornAgainAfterALoad) {
    // Two models that differ in their mesh name, which is how the test tells which clothes are
    // worn.
    std::map<std::string, std::string> models = {{"guest.gr2", "Radius=1\nMesh=day\nAnimation=idle,2\n"},
                                                 {"guest_evening.gr2", "Radius=1\nMesh=evening\nAnimation=idle,2\n"}};
    animtest::UseModelTable(models);
    AddAgentDescription(3160, "Filename=guest.gr2\nHealth=100\n", "EveningWear=guest_evening.gr2\n");
    auto meshOf = [](TEntCharacter* character) {
        TEntityElementClump* clump = character->GetClump();
        return clump && clump->GetNumMeshHeaders() ? clump->GetMeshHeader(0)->mName : std::string();
    };
    TEntAgent* guest = MakeAgent(TVector3(2.0f, 2.0f, 0.0f), 3160);
    // Passing true gives the evening model, provided the description names one under EveningWear.
    guest->CreateModel(true);
    ASSERT_EQ(meshOf(guest), "evening");
    std::string text = WriteText([&](TAsciiOutFilter& out) { guest->Save(out); });
    auto* loaded =
        new TEntAgent(TVector3(2.0f, 2.0f, 0.0f), kIdentityOrientation, FindEntityDescription(3160), NewEntityID());
    ReadText(text, [&](TAsciiInFilter& in) { loaded->Load(in); });
    // Entering the game builds the ordinary day model even after a load. PostLoad then swaps in
    // the evening one, so it has to come after both Load and AddToGame, and the animation must
    // survive the swap.
    loaded->AddToGame(nullptr);
    EXPECT_EQ(meshOf(loaded), "day");
    loaded->PostLoad();
    EXPECT_EQ(meshOf(loaded), "evening");
    EXPECT_NE(loaded->GetAnimation(), nullptr);
    // The model source is shared by all clumps, so it is taken away again to keep later tests off
    // this table.
    TElementClump::SetModelSource(nullptr);
}

TEST_F(AgentTest, ABehaviourSlotOutOfRangeFailsTheLoad) {
    // Either number can be out of range: the first line has a bad first value, 3, and the second a
    // bad second value, 2. A valid record above reads 0, 0.
    for (const char* line : {"BeginBehaviour=3, 0\n", "BeginBehaviour=1, 2\n"}) {
        TEntAgent* agent = new TEntAgent(TVector3(0, 0, 0), kIdentityOrientation, FindEntityDescription(kAgent), 90);
        // Saves the character part alone, so the appended line is the one behaviour entry in the
        // record and the cause of the failure.
        std::string text = WriteText([&](TAsciiOutFilter& out) { agent->TEntCharacter::Save(out); }) + line;
        TError result = 0;
        ReadText(text, [&](TAsciiInFilter& in) { result = agent->Load(in); });
        EXPECT_FALSE(result) << line;
        // This agent was never added to the game, so the test gives up its reference itself.
        agent->Release();
    }
}

TEST_F(AgentTest, AFreakWithoutSmartsDiesWhereAnAgentIsKnockedOut) {
    AddAgentDescription(3103, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    auto* freak = new TEntFreak(TVector3(0, 0, 0), kIdentityOrientation, FindEntityDescription(3103), NewEntityID());
    freak->AddToGame(nullptr);
    freak->AddRef(); // kept past its death for the checks
    TEntAgent* agent = MakeAgent(TVector3(4.0f, 0.0f, 0.0f));
    freak->SetScale(kScaleSmarts, 0.0f);
    agent->SetScale(kScaleSmarts, 0.0f);
    // Moves the clock by a tenth of a second so that both Process calls below work on a frame with
    // a length.
    Frame(0.1);
    freak->Process();
    agent->Process();
    EXPECT_EQ(freak->GetScale(kScaleHealth), 0.0f);
    EXPECT_GT(agent->GetScale(kScaleHealth), 0.0f);
    // Gives back the extra reference taken above, which kept the freak readable after its death.
    freak->Release();
}

TEST_F(AgentTest, DamageOnAnUnknownScaleFailsTheLoad) {
    TCEntityActionQueue queue(nullptr);
    TError result = 0;
    // The 28 here is an entity action type and has nothing to do with the agent action of the same
    // number. The scale name matches no known scale, and the error has to pass from the action up
    // through the queue's Load.
    ReadText("EntityActionType=28\nEntityActionState=0\nAmount=1.0\nScale=Charm\nEndEntityActionQueue\n",
             [&](TAsciiInFilter& in) { result = queue.Load(in); });
    EXPECT_FALSE(result);
}

TEST_F(AgentTest, ALoadedCaptivePicksAnIdleSceneAtItsFirstUpdate) {
    // The default constructor, the one used for loading, leaves the timer at 0, so the first
    // update finds it run out and picks a scene. That update also draws a new time from 0 up to 30
    // and reports the action as unfinished.
    TCEntityActionImprisoned loaded;
    EXPECT_EQ(loaded.GetTimer(), 0.0f);
    Frame(0.1);
    EXPECT_FALSE(loaded.Update());
    EXPECT_TRUE(loaded.GetLastSceneID() == TResource::StrToID("in_prison1") ||
                loaded.GetLastSceneID() == TResource::StrToID("in_prison2"));
    EXPECT_GE(loaded.GetTimer(), 0.0f);
    EXPECT_LT(loaded.GetTimer(), 30.0f);
    // The constructor that takes an entity starts with the full 30 instead, so a newly queued
    // captive waits before its first idle scene.
    TCEntityActionImprisoned queued(nullptr);
    EXPECT_EQ(queued.GetTimer(), 30.0f);
}

} // namespace
