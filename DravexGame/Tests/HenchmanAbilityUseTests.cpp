// Henchman abilities as the player uses them: the ability's use (what the
// ability buttons and keys call), the targeting state and the click on it
// (or leaving it with the other button), the game's frames, and for the
// records a save of the level and a load as a later run of the program
// reads it (its game timer starts again at 0).
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/SpecialAbilities/GatherRetinueAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/GhettoPosseAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/HenchmanTargetedAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/SupportAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedShotAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/WindWalkAbility.h"
#include "DravexGame/AI/Minion/Orders/RechargeScalesOrder.h"
#include "DravexGame/Characters/AnimCallbacks.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/EntityDispatchState.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/MoveRoute.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ElementClump.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

namespace {

using namespace minionstest;

constexpr uint32_t kSmartAgent = 88302; // Smarts 100: every roll against it fails
constexpr uint32_t kDullAgent = 88303;  // Smarts 1: the rolls of the seeded generator succeed
constexpr uint32_t kBasicSpawn = 88304;
constexpr uint32_t kGeniusAgent = 88305; // Smarts 200: even half of it beats every roll
constexpr uint32_t kWorker = 88306;
constexpr uint32_t kFirstHenchman = 88310;

// The henchman's model: his walk, his attack (whose contact point is where
// a shot lands), his rejuvenation and his gathering of a retinue.
const char* const kHenchmanModel =
    "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n"
    "Animation=idle,2\nAnimation=walking,1,0,1.5 1.5\n"
    "Animation=running,0.8,0,3.0 3.0\nAnimation=attack1,1.0\n"
    "Animation=into_rejuvenate,0.5\nAnimation=rejuvenate,2.0\nAnimation=Gather_Retinue,1.5\n"
    "AnimEvent=attack1,0.5,Contact Point,muzzle, shell\n";

// Panic has two actions: a member that runs it after a load runs the whole
// behaviour, not only the action it was saved in.
const char* const kBehaviours = "BehaviourEntry\nBehaviourName=Relax\nStandardAction=AA_WANDERACTION 0.1 0.4\n"
                                "BehaviourEntry\nBehaviourName=TotalPanic\nStandardAction=AA_PANICACTION 0.5 1.0\n"
                                "StandardAction=AA_WANDERACTION 0.1 0.2\nBackupAction=AA_PANICACTION 0.5 1.0\n"
                                "BackupAction=AA_WANDERACTION 0.1 0.2\n";

class HenchmanAbilityUseTest : public TMinionFixture {
protected:
    // The test's changes to the shared ability table go with it.
    THenchmanAbilityTableKeeper mAbilityTable;
    void SetUp() override {
        TMinionFixture::SetUp();
        SetGameAudioSound(&mSound);
        // The sample data's models are read from the project's data set.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) == "henchman.gr2") {
                text = kHenchmanModel;
                return true;
            }
            const char* source = std::getenv("DRAVEX_SOURCE_DIR");
            std::ifstream file(std::string(source ? source : ".") + "/data/Resource/" + name);
            if (!file) return false;
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            return true;
        });
        RegisterAnimCallbacks();
        ASSERT_EQ(mFiles.LoadFloor(16, 16), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
        enttest::TTextSource behaviours(kBehaviours);
        GetAgentBehaviours().Reset();
        GetAgentBehaviours().ReadFrom(behaviours.Filter());
        const char* scales = "Health=100\nAttention=100\nEndurance=100\n";
        agenttest::AddAgentDescription(kSmartAgent, std::string(scales) + "Loyalty=100\nSmarts=100\n");
        agenttest::AddAgentDescription(kDullAgent, std::string(scales) + "Loyalty=100\nSmarts=1\n");
        // Loyal to nobody: he follows a posse whatever the roll.
        agenttest::AddAgentDescription(kGeniusAgent, std::string(scales) + "Loyalty=0\nSmarts=200\n");
        AddMinionDescription(kWorker, "Basic");
        agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
        AddDescription(kBasicSpawn, "Spawn", "---\n---\nSpawnType=2\n");
        DF_FullyTrainedHenchmen = true;
        GetGameRandom().SetSeed(5489);
    }
    void TearDown() override {
        mTargeting.End();
        DF_FullyTrainedHenchmen = false;
        agenttest::DestroyAllEntitiesAndEvents();
        GetAgentBehaviours().Reset();
        TElementClump::SetModelSource(nullptr);
        TMinionFixture::TearDown();
        SetGameAudioSound(nullptr);
    }

    // A henchman whose second slot holds the ability, learned; more adds
    // description lines.
    TEntHenchman* Henchman(const char* ability, const TVector3& at, const std::string& more = "") {
        uint32_t id = kFirstHenchman + uint32_t(FindHenchmanAbility(ability));
        if (!FindEntityDescription(id))
            AddDescription(id, "Henchman",
                           std::string("Filename=henchman.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\n"
                                       "Endurance=100\nAdvancementSchemeType=Henchman\nSpecialAbility=") +
                               ability + "\n" + more);
        auto* henchman = dynamic_cast<TEntHenchman*>(AddMinion(id, GetGameSession()->GetLocalPlayer(), at));
        EXPECT_NE(henchman, nullptr);
        return henchman;
    }
    // An agent group of the description in a row from the point, 1.5 apart;
    // the first leads.
    TEntAgentGroup* Group(int count, uint32_t description, const TVector3& from) {
        TEntAgentGroup* group = agenttest::MakeGroup();
        for (int i = 0; i < count; ++i) {
            TEntAgent* agent = agenttest::MakeAgent(TVector3(from.x + 1.5f * float(i), from.y, from.z), description);
            agent->UpdateGridBuckets();
            group->AddMember(agent);
        }
        group->SetLeader(group->GetMembers().front());
        return group;
    }
    // The targeting state's click with the button (1 dispatches, 0 leaves)
    // on the entity under the cursor, or on the ground point; false when
    // the state refuses it.
    bool Click(int button, TEntity* entity, const TVector3* point = nullptr) {
        TWorldGuiController& gui = mTargeting.mGui;
        gui.mEntityUnderCursor = entity;
        gui.mCursorOnWorld = point != nullptr;
        if (point) gui.mCursorPoint = *point;
        bool clicked = mTargeting.Click(button);
        gui.mEntityUnderCursor = nullptr;
        return clicked;
    }
    // Frames of the game: the timer, every entity, the planning queue and
    // the game's task pass (the minion orders among them), until done says
    // so (asked before each frame); the number of frames played.
    int Frames(int count, double seconds = 0.25, const std::function<bool()>& done = {}) {
        int frame = 0;
        for (; frame < count && !(done && done()); ++frame) {
            mClock.Step(seconds);
            ProcessEntities();
            AdvancePlanningQueue();
            GetGameTaskManager()->Process();
        }
        return frame;
    }
    // Saves the level and loads it in a later run of the program, whose game
    // timer starts at 0, or later in this run (after the seconds).
    void SaveAndLoad(const char* name, bool newRun, double laterSeconds = 200.0) {
        ASSERT_EQ(worldtest::SaveLayout((std::string("Saves/") + name).c_str()), 0) << mFiles.Debug();
        if (newRun) {
            GetGameTimer().SetTime(TTime::Zero);
            GetGameTimer().ResetFrame();
            GetGameTimer().Update();
        } else {
            mClock.Step(laterSeconds);
        }
        ASSERT_EQ(worldtest::LoadLayout((std::string("Saves/") + name).c_str()), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
    }
    template <class T>
    static T* Find(uint32_t id) {
        return dynamic_cast<T*>(FindEntity(id));
    }
    static bool Targeting() {
        TWorldGuiController* gui = GetGameGuiController();
        return gui && gui->GetUIState(-1) == &GetEntityDispatchState();
    }

    levelsave::TLevelFiles mFiles;
    TRecordingSound mSound;
    abilitytest::TTargetingGui mTargeting;
};

// --- Rewards ---

TEST_F(HenchmanAbilityUseTest, AnAbilityPaysOnlyWhenItDidWhatItIsFor) {
    const float start = 20.0f, reward = GetAbilityReward(2);
    struct TCase {
        const char* name;
        const char* ability;
        uint32_t agents; // the agents near the henchman (none: 0)
        int leaves;      // times the targeting is left before the click
        bool spent;      // the charge is spent
        float paid;
    } cases[] = {
        {"left targeting", "Telepathic Mind Control", kSmartAgent, 3, false, 0.0f},
        {"failed roll", "Telepathic Mind Control", kSmartAgent, 0, true, 0.0f},
        {"roar with nobody near", "Roar", 0, 0, true, 0.0f},
        {"roar at an agent", "Roar", kSmartAgent, 0, true, reward},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEntHenchman* henchman = Henchman(c.ability, TVector3(6.0f, 6.0f, 0.0f));
        TEntAgentGroup* group = c.agents ? Group(2, c.agents, TVector3(9.0f, 6.0f, 0.0f)) : nullptr;
        TEntAgent* target = group ? group->GetMembers().front() : nullptr;
        bool targeted = FindHenchmanAbility(c.ability) == TMindControlAbility::kAbility;
        for (int i = 0; i < c.leaves; ++i) {
            ASSERT_TRUE(henchman->UseSpecialAbility(1));
            ASSERT_TRUE(Targeting());
            EXPECT_TRUE(Click(0, target)) << "the other button leaves";
            EXPECT_FALSE(Targeting());
            EXPECT_EQ(henchman->GetOrder(), nullptr);
            EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), start) << "leaving pays nothing";
            EXPECT_LE(henchman->GetSlot(1).mTimeUntilNextUse, 0.0f) << "and keeps the charge";
        }
        if (c.leaves == 0) {
            ASSERT_TRUE(henchman->UseSpecialAbility(1));
            if (targeted) {
                ASSERT_TRUE(Click(1, target));
            }
            Frames(200, 0.25, [&] { return henchman->GetOrder() == nullptr; });
            EXPECT_EQ(henchman->GetOrder(), nullptr) << "the ability is over";
        }
        EXPECT_EQ(henchman->GetSlot(1).mTimeUntilNextUse > 0.0f, c.spent);
        EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), start + c.paid);
        Frames(8);
        EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), start + c.paid) << "paid once";
        henchman->Destroy();
        if (group)
            for (TEntAgent* member : std::vector<TEntAgent*>(group->GetMembers())) member->Destroy();
        Frames(1);
    }
}

// --- The shot lands ---

TEST_F(HenchmanAbilityUseTest, AnElectroShockChainsThroughTheContactPointAndEndsAfterItsShot) {
    AddDescription(TTargetedShotAbility::WeaponDescriptionFor(TTargetedShotAbility::kElectroShock), "Weapon",
                   "---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1.5\nMinRange=0\nDamage=5\n"
                   "AttackType=Health\nRateOfFire=1\nWeaponType=Knife\n");
    // At arm's length from the first agent.
    TEntHenchman* henchman = Henchman("Electro Shock Treatment", TVector3(6.8f, 8.0f, 0.0f));
    TEntAgentGroup* group = Group(3, kSmartAgent, TVector3(8.0f, 8.0f, 0.0f));
    TEntAgent* first = group->GetMembers().front();
    ASSERT_TRUE(henchman->UseSpecialAbility(1));
    ASSERT_TRUE(Click(1, first));
    auto* order = dynamic_cast<TTargetedShotAbility*>(henchman->GetOrder());
    ASSERT_NE(order, nullptr);
    order->AddRef();
    // The henchman runs to the agent and strikes; the attack's contact point
    // lands the shot.
    Frames(120, 0.1, [&] { return order->IsAttackOver(); });
    ASSERT_TRUE(order->IsAttackOver()) << "the contact point was reached";
    EXPECT_EQ(order->GetVictims().size(), 3u) << "the shock leapt to every agent in reach";
    for (TEntAgent* member : group->GetMembers()) {
        EXPECT_FLOAT_EQ(member->GetScale(2), 100.0f - 50.0f);
        EXPECT_FALSE(member->IsBehaviourEnabled());
    }
    EXPECT_EQ(henchman->GetOrder(), order) << "the victims are held for three seconds";
    Frames(40, 0.1, [&] { return henchman->GetOrder() == nullptr; });
    EXPECT_EQ(henchman->GetOrder(), nullptr) << "the order ends after its shot";
    EXPECT_TRUE(order->IsDeleted());
    EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), 20.0f + GetAbilityReward(TTargetedShotAbility::kElectroShock));
    order->Release();
    for (TEntAgent* member : group->GetMembers())
        EXPECT_TRUE(member->IsBehaviourEnabled()) << "the order gave them back";
}

// The sample henchman's attack has two contact points close together: a
// frame can pass both. The shot lands at the first; the second, reached
// inside the same event pass once the attack's time is up, leaves the
// order for its next step to end.
TEST_F(HenchmanAbilityUseTest, ASuperHeadShotWhoseAttackHasTwoContactPointsLandsOnceAndEnds) {
    if (!std::getenv("DRAVEX_SOURCE_DIR")) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
    constexpr int32_t kSuperHeadShot = 0;
    AddDescription(TTargetedShotAbility::WeaponDescriptionFor(kSuperHeadShot), "Weapon",
                   "---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1.5\nMinRange=0\nDamage=30\n"
                   "AttackType=Health\nRateOfFire=1\nWeaponType=Knife\n");
    const uint32_t marksman = kFirstHenchman + 100;
    AddDescription(marksman, "Henchman",
                   "Filename=Models/henchman.gr2\nHealth=100\nLoyalty=100\nSmarts=100\nAttention=100\n"
                   "Endurance=100\nAdvancementSchemeType=Henchman\nSpecialAbility=Super Head Shot\n");
    // At arm's length from the agent.
    auto* henchman = dynamic_cast<TEntHenchman*>(
        AddMinion(marksman, GetGameSession()->GetLocalPlayer(), TVector3(6.8f, 8.0f, 0.0f)));
    ASSERT_NE(henchman, nullptr);
    TAnimationModel* model = henchman->GetClump() ? henchman->GetClump()->GetAnimationModel() : nullptr;
    ASSERT_NE(model, nullptr) << "the data set's henchman model";
    TEntAgentGroup* group = Group(2, kSmartAgent, TVector3(8.0f, 8.0f, 0.0f));
    TEntAgent* target = group->GetMembers().front();
    ASSERT_TRUE(henchman->UseSpecialAbility(1));
    ASSERT_TRUE(Click(1, target));
    auto* order = dynamic_cast<TTargetedShotAbility*>(henchman->GetOrder());
    ASSERT_NE(order, nullptr);
    order->AddRef();
    Frames(160, 0.25, [&] { return henchman->GetOrder() == nullptr; });
    EXPECT_TRUE(order->IsAttackOver()) << "the contact point was reached";
    EXPECT_EQ(henchman->GetOrder(), nullptr) << "the order ended after its shot";
    EXPECT_TRUE(order->IsDeleted());
    order->Release();
    EXPECT_FLOAT_EQ(target->GetScale(0), 100.0f - 30.0f) << "the shot landed once";
    EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), 20.0f + GetAbilityReward(kSuperHeadShot));
    Frames(8);
    EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), 20.0f + GetAbilityReward(kSuperHeadShot)) << "paid once";
}

// --- Attack timers over a save ---

// Each ability is saved with its attack timer running and loaded in a new
// run, and again later in the same run: it ends as much game time after
// the load as it had left when it was saved. A loaded Psychic Terror's
// group panics (the whole behaviour) until then.
TEST_F(HenchmanAbilityUseTest, AnAttackTimerKeepsItsTimeLeftOverALoad) {
    struct TCase {
        const char* ability;
        float seconds; // the attack timer's length
    } cases[] = {{"Telepathic Mind Control", 45.0f}, {"Psychic Terror", 20.0f}, {"Voodoo Puppetry", 45.0f}};
    for (const TCase& c : cases)
        for (bool newRun : {true, false}) {
            SCOPED_TRACE(std::string(c.ability) + (newRun ? ", new run" : ", same run"));
            TEntHenchman* henchman = Henchman(c.ability, TVector3(6.0f, 6.0f, 0.0f));
            TEntAgentGroup* group = Group(2, kDullAgent, TVector3(9.0f, 6.0f, 0.0f));
            const uint32_t henchmanID = henchman->GetEntityID(), groupID = group->GetEntityID();
            ASSERT_TRUE(henchman->UseSpecialAbility(1));
            ASSERT_TRUE(Click(1, group->GetMembers().front()));
            auto* order = dynamic_cast<TTargetedAbility*>(henchman->GetOrder());
            ASSERT_NE(order, nullptr);
            order->AddRef();
            Frames(80, 0.25, [&] { return order->IsAttackOver() || order->IsDeleted(); });
            const bool over = order->IsAttackOver();
            order->Release();
            ASSERT_TRUE(over);
            Frames(8); // two seconds into the attack
            const float left = (order->GetTimeWhenAttackFinishes() - GetGameTimer().GetFrameTime()).GetFloatSeconds();
            EXPECT_NEAR(left, c.seconds - 2.0f, 0.3f);

            SaveAndLoad("Timer", newRun);
            henchman = Find<TEntHenchman>(henchmanID);
            group = Find<TEntAgentGroup>(groupID);
            ASSERT_NE(henchman, nullptr);
            ASSERT_NE(group, nullptr);
            order = dynamic_cast<TTargetedAbility*>(henchman->GetOrder());
            ASSERT_NE(order, nullptr);
            EXPECT_NEAR((order->GetTimeWhenAttackFinishes() - GetGameTimer().GetFrameTime()).GetFloatSeconds(), left,
                        0.01f);
            const bool panic = FindHenchmanAbility(c.ability) == TPsychicTerrorAbility::kAbility;
            // A second before its time the ability still runs.
            Frames(int((left - 1.0f) / 0.25f));
            EXPECT_EQ(henchman->GetOrder(), order);
            if (panic)
                for (TEntAgent* member : group->GetMembers()) {
                    EXPECT_TRUE(member->IsOverrideForced());
                    TAgentBehaviour* behaviour = member->GetCurrentBehaviour();
                    ASSERT_NE(behaviour, nullptr);
                    EXPECT_STREQ(behaviour->GetName(), "TotalPanic");
                    EXPECT_EQ(behaviour->GetActions().size(), 2u) << "the whole behaviour, not the saved action";
                }
            // Its end plays out within two seconds after.
            Frames(12, 0.25, [&] { return henchman->GetOrder() == nullptr; });
            EXPECT_EQ(henchman->GetOrder(), nullptr);
            for (TEntAgent* member : group->GetMembers()) EXPECT_FALSE(member->IsOverrideForced());
            agenttest::DestroyAllEntitiesAndEvents();
            Frames(1);
        }
}

// --- Forced behaviours belong to their ability ---

TEST_F(HenchmanAbilityUseTest, AFailedPsychicTerrorLeavesAnotherHenchmansPosseRunning) {
    TEntHenchman* posse = Henchman("Ghetto Posse", TVector3(4.0f, 4.0f, 0.0f));
    TEntAgentGroup* group = Group(2, kGeniusAgent, TVector3(6.0f, 4.0f, 0.0f));
    ASSERT_TRUE(posse->UseSpecialAbility(1));
    TMinionOrder* posseOrder = posse->GetOrder();
    Frames(20, 0.25, [&] { return group->GetMembers().front()->IsOverrideForced(); });
    for (TEntAgent* member : group->GetMembers()) ASSERT_TRUE(member->IsOverrideForced());

    TEntHenchman* terror = Henchman("Psychic Terror", TVector3(6.0f, 7.0f, 0.0f));
    ASSERT_TRUE(terror->UseSpecialAbility(1));
    ASSERT_TRUE(Click(1, group->GetMembers().back()));
    Frames(40, 0.25, [&] { return terror->GetOrder() == nullptr; });
    EXPECT_EQ(terror->GetOrder(), nullptr) << "the leader's Smarts beat the roll";
    EXPECT_FLOAT_EQ(terror->GetEvilPoints(), 20.0f);
    EXPECT_EQ(posse->GetOrder(), posseOrder);
    for (TEntAgent* member : group->GetMembers()) {
        EXPECT_TRUE(member->IsOverrideForced()) << "the posse goes on";
        ASSERT_NE(member->GetBehaviourSlot(kBehaviourOverride, 0), nullptr);
    }
}

// --- Voodoo Puppetry's target leaves ---

TEST_F(HenchmanAbilityUseTest, AVoodooPuppetryWhoseTargetBoardsItsTransportEnds) {
    TEntHenchman* henchman = Henchman("Voodoo Puppetry", TVector3(4.0f, 4.0f, 0.0f));
    TEntAgentGroup* group = Group(1, kDullAgent, TVector3(16.0f, 4.0f, 0.0f));
    TEntAgent* target = group->GetMembers().front();
    auto* spawn = dynamic_cast<TEntSpawn*>(
        CreateEntity(kBasicSpawn, TVector3(18.0f, 4.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(spawn, nullptr);
    spawn->AddToGame(nullptr);
    ASSERT_TRUE(henchman->UseSpecialAbility(1));
    ASSERT_TRUE(Click(1, target));
    auto* order = dynamic_cast<TVoodooPuppetryAbility*>(henchman->GetOrder());
    ASSERT_NE(order, nullptr);
    order->AddRef();
    // The agent is out of reach: the henchman has yet to walk up to him.
    spawn->AddPassenger(target);
    Frames(8, 0.25, [&] { return henchman->GetOrder() == nullptr; });
    EXPECT_EQ(henchman->GetOrder(), nullptr) << "nobody left to chase";
    EXPECT_TRUE(order->IsDeleted());
    EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), 20.0f);
    order->Release();
}

// --- Wind Walk over a save ---

TEST_F(HenchmanAbilityUseTest, AWindWalkSavedInEachStepFinishesItsJump) {
    for (int32_t step : {1, 2}) {
        SCOPED_TRACE(step);
        TEntHenchman* henchman = Henchman("Wind Walk", TVector3(4.0f, 4.0f, 0.0f));
        const uint32_t henchmanID = henchman->GetEntityID();
        const TVector3 point(20.0f, 16.0f, 0.0f);
        ASSERT_TRUE(henchman->UseSpecialAbility(1));
        ASSERT_TRUE(Click(1, nullptr, &point));
        auto* order = dynamic_cast<TWindWalkAbility*>(henchman->GetOrder());
        ASSERT_NE(order, nullptr);
        Frames(10, 0.1, [&] { return order->GetWindWalkState() >= step; });
        ASSERT_EQ(order->GetWindWalkState(), step);

        SaveAndLoad("WindWalk", true);
        henchman = Find<TEntHenchman>(henchmanID);
        ASSERT_NE(henchman, nullptr);
        ASSERT_NE(henchman->GetOrder(), nullptr);
        Frames(80, 0.1, [&] { return henchman->GetOrder() == nullptr; });
        EXPECT_EQ(henchman->GetOrder(), nullptr) << "the walk ended";
        TGridTile* tile = GetWorldGrid().GetTile(10, 8);
        ASSERT_NE(tile, nullptr);
        EXPECT_NEAR(henchman->GetPosition().x, tile->mCentre.x, 0.01f);
        EXPECT_NEAR(henchman->GetPosition().y, tile->mCentre.y, 0.01f);
        EXPECT_FLOAT_EQ(henchman->GetEvilPoints(), 20.0f + GetAbilityReward(TWindWalkAbility::kAbility));
        henchman->Destroy();
        Frames(1);
    }
}

// --- Terror Tactics over a save ---

TEST_F(HenchmanAbilityUseTest, TerrorTacticsKeepsItsTimeLeftOverALoad) {
    for (bool newRun : {true, false}) {
        SCOPED_TRACE(newRun ? "new run" : "same run");
        TEntHenchman* henchman = Henchman("Terror Tactics", TVector3(6.0f, 6.0f, 0.0f));
        const uint32_t henchmanID = henchman->GetEntityID();
        ASSERT_TRUE(henchman->UseSpecialAbility(1));
        ASSERT_NE(dynamic_cast<TTerrorTacticsAbility*>(henchman->GetOrder()), nullptr);
        Frames(200, 1.0); // 40 s of the pose left
        SaveAndLoad("Terror", newRun);
        henchman = Find<TEntHenchman>(henchmanID);
        ASSERT_NE(henchman, nullptr);
        ASSERT_NE(henchman->GetOrder(), nullptr);
        Frames(39, 1.0);
        EXPECT_NE(henchman->GetOrder(), nullptr) << "a second before its time";
        Frames(3, 1.0, [&] { return henchman->GetOrder() == nullptr; });
        EXPECT_EQ(henchman->GetOrder(), nullptr) << "no fresh four minutes after the load";
        henchman->Destroy();
        Frames(1);
    }
}

// A Grenade Jig and a Facade of Normality saved with 3 s left end 3 s
// after the load, not a whole jig or facade later.
TEST_F(HenchmanAbilityUseTest, AJigAndAFacadeKeepTheirEndOverALoad) {
    const struct {
        const char* mAbility;
        int mSeconds;
    } cases[] = {{"Grenade Jig", 20}, {"Facade of Normality", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mAbility);
        TEntHenchman* henchman = Henchman(c.mAbility, TVector3(6.0f, 6.0f, 0.0f));
        const uint32_t henchmanID = henchman->GetEntityID();
        ASSERT_TRUE(henchman->UseSpecialAbility(1));
        ASSERT_NE(henchman->GetOrder(), nullptr);
        Frames(4 * (c.mSeconds - 3)); // 3 s left
        ASSERT_NE(henchman->GetOrder(), nullptr);
        SaveAndLoad("Ability", true);
        henchman = Find<TEntHenchman>(henchmanID);
        ASSERT_NE(henchman, nullptr);
        ASSERT_NE(henchman->GetOrder(), nullptr);
        Frames(10); // 2.5 s
        EXPECT_NE(henchman->GetOrder(), nullptr) << "half a second before its end";
        Frames(4, 0.25, [&] { return henchman->GetOrder() == nullptr; });
        EXPECT_EQ(henchman->GetOrder(), nullptr) << "it ends when it would have without the load";
        henchman->Destroy();
        Frames(1);
    }
}

// A Ghetto Posse saved with 10 s of its tune left breaks up 10 s after the
// load. The save is written within a frame and takes the timer's running
// time with it (a third of a second here): the end is kept against the
// frame's time, as it was set and is compared, not a frame early.
TEST_F(HenchmanAbilityUseTest, AGhettoPosseBreaksUpOverALoadInTheFrameTheSavedOneWould) {
    TEntHenchman* henchman = Henchman("Ghetto Posse", TVector3(6.0f, 6.0f, 0.0f));
    const uint32_t henchmanID = henchman->GetEntityID();
    ASSERT_TRUE(henchman->UseSpecialAbility(1));
    auto state = [&] {
        auto* posse = dynamic_cast<TGhettoPosseAbility*>(henchman->GetOrder());
        return posse ? posse->GetState() : -1;
    };
    Frames(8, 0.25, [&] { return state() == 2; });
    ASSERT_EQ(state(), 2) << "the tune plays for a minute from this frame";
    Frames(200); // 10 s left
    Win32AdvancePerformanceCounter(LONGLONG(0.3 * 1e9));
    SaveAndLoad("Posse", true);
    henchman = Find<TEntHenchman>(henchmanID);
    ASSERT_NE(henchman, nullptr);
    ASSERT_EQ(state(), 2);
    Frames(39);
    EXPECT_EQ(state(), 2) << "a frame before its end";
    Frames(1);
    EXPECT_GE(state(), 3) << "it breaks up when it would have without the load";
    henchman->Destroy();
    Frames(1);
}

// A henchman's gathering ends in direct control and ten seconds of cool-down
// with his orders locked. Frames of 33333 microseconds leave the cool-down
// 100 microseconds over zero before its last frame; a save a frame in keeps
// 9966.667 ms of it. Loaded in a later run (its timer from 0) it ends in the
// frame the played-on one does; a save without the end (an older one) reads
// the whole milliseconds and ends a frame sooner.
TEST_F(HenchmanAbilityUseTest, ADirectControlCoolDownEndsOverALoadInTheFrameThePlayedOnOneDoes) {
    constexpr double kStep = 0.033333;
    TEntHenchman* henchman = Henchman("Ghetto Posse", TVector3(6.0f, 6.0f, 0.0f));
    const uint32_t henchmanID = henchman->GetEntityID();
    ASSERT_EQ(henchman->GetSlot(0).GetAbilityIndex(), FindHenchmanAbility("Gather Retinue"));
    ASSERT_TRUE(henchman->UseSpecialAbility(0));
    Frames(600, kStep, [&] { return henchman->IsInCoolDownPeriod(); });
    ASSERT_TRUE(henchman->IsInCoolDownPeriod()) << "the gathering hands him to the player";
    Frames(1, kStep);
    ASSERT_EQ(worldtest::SaveLayout("Saves/CoolDown"), 0) << mFiles.Debug();
    const std::string saved = mFiles.Saved("CoolDown");
    ASSERT_NE(saved.find("CoolDownPeriodLeft=9966\n"), std::string::npos);

    auto ended = [&] { return !Find<TEntHenchman>(henchmanID)->IsInCoolDownPeriod(); };
    const int played = Frames(400, kStep, ended);
    ASSERT_EQ(played, 300);
    EXPECT_FALSE(henchman->IsOrderLocked());

    // The save as it is, then without its end.
    const size_t end = saved.find("CoolDownPeriodEnd=");
    ASSERT_NE(end, std::string::npos);
    std::string older = saved;
    older.erase(end, saved.find('\n', end) + 1 - end);
    const struct {
        const char* mWhat;
        const std::string& mText;
        int mFrames;
    } cases[] = {{"this save", saved, played}, {"an older save", older, played - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        std::ofstream(mFiles.Layouts() / "Saves" / "CoolDown.lay", std::ios::binary) << c.mText;
        GetGameTimer().SetTime(TTime::Zero);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        ASSERT_EQ(worldtest::LoadLayout("Saves/CoolDown"), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
        henchman = Find<TEntHenchman>(henchmanID);
        ASSERT_NE(henchman, nullptr);
        ASSERT_TRUE(henchman->IsInCoolDownPeriod());
        EXPECT_TRUE(henchman->IsOrderLocked());
        EXPECT_EQ(Frames(400, kStep, ended), c.mFrames);
        EXPECT_FALSE(henchman->IsOrderLocked());
    }
    henchman->Destroy();
    Frames(1);
}

// An ability that ends with its last minion, read with none (its minion's
// record gone from the file, or naming no order), goes at the load: nobody
// would ever end it, and it would outlive the level.
TEST_F(HenchmanAbilityUseTest, AJigReadWithoutItsMinionGoesAtTheLoad) {
    TEntHenchman* henchman = Henchman("Grenade Jig", TVector3(6.0f, 6.0f, 0.0f));
    const std::string henchmanID = std::to_string(henchman->GetEntityID());
    ASSERT_TRUE(henchman->UseSpecialAbility(1));
    ASSERT_NE(henchman->GetOrder(), nullptr);
    const int32_t jigID = henchman->GetOrder()->GetOrderID();
    const std::string jigLine = "MinionOrderID=" + std::to_string(jigID) + "\n";
    Frames(4);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Jig"), 0) << mFiles.Debug();
    std::string text = mFiles.Saved("Jig");
    for (const std::string& line : {"AssignedMinion=" + henchmanID + "\n", jigLine}) {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        text.erase(at, line.size());
    }
    std::ofstream(mFiles.Layouts() / "Saves" / "Jig.lay", std::ios::binary) << text;
    ASSERT_EQ(worldtest::LoadLayout("Saves/Jig"), 0) << mFiles.Debug();

    EXPECT_EQ(GetMinionOrderManager()->FindOrder(jigID), nullptr);
    Frames(4);
}

// --- The recharge and the retinue over a save ---

// A henchman rejuvenating on the recharge order gains a thirtieth of each
// scale's maximum a second, the seconds of the save included.
TEST_F(HenchmanAbilityUseTest, ARejuvenatingHenchmanKeepsTheTimeSinceHisLastRechargeOverALoad) {
    TEntHenchman* henchman = Henchman("Roar", TVector3(6.0f, 6.0f, 0.0f));
    const uint32_t henchmanID = henchman->GetEntityID();
    henchman->SetScale(2, 10.0f); // low on Smarts
    Frames(20, 0.25, [&] { return henchman->HasLastRechargeTime(); });
    ASSERT_TRUE(henchman->HasLastRechargeTime()) << "the recharge order took him";
    Frames(4);
    const float smarts = henchman->GetScale(2);
    const TTime since = GetGameTimer().GetFrameTime() - henchman->GetLastRechargeTime();

    SaveAndLoad("Recharge", true);
    henchman = Find<TEntHenchman>(henchmanID);
    ASSERT_NE(henchman, nullptr);
    const TTime loadedAt = GetGameTimer().GetFrameTime();
    Frames(20, 0.25, [&] { return henchman->GetLastRechargeTime() > loadedAt; });
    // The first recharge after the load counts every second since the last
    // one before the save.
    const float gained = henchman->GetScale(2) - smarts;
    const float seconds = (since + (henchman->GetLastRechargeTime() - loadedAt)).GetFloatSeconds();
    EXPECT_GT(seconds, since.GetFloatSeconds());
    EXPECT_NEAR(gained, 100.0f * seconds / 30.0f, 1e-3f);
}

// The retinue is recruited in the ability's first second only: loaded
// later, in a new run, the order asks for nobody new.
TEST_F(HenchmanAbilityUseTest, AGatherRetinueLoadedAfterItsFirstSecondRecruitsNobodyNew) {
    TEntHenchman* henchman =
        Henchman("Gather Retinue", TVector3(6.0f, 6.0f, 0.0f), "PotentialFollower=" + std::to_string(kWorker) + "\n");
    ASSERT_TRUE(henchman->UseSpecialAbility(0));
    TMinionOrder* retinue = henchman->GetOrder();
    ASSERT_NE(retinue, nullptr);
    const int32_t retinueID = retinue->GetOrderID();
    EXPECT_EQ(retinue->GetRequiredMinions(), RetinueSize + 1) << "recruiting";
    Frames(5); // the henchman still gathers them
    EXPECT_EQ(retinue->GetRequiredMinions(), 0) << "the recruiting is over";

    SaveAndLoad("Retinue", true);
    TMinionOrder* loaded = Manager().FindOrder(retinueID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRequiredMinions(), 0) << "it does not start again";
}

} // namespace
