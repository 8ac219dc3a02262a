// The super agent's ability actions: when they may be chosen, Base Mayhem's
// hatch, Feminine Wiles' charm and Suppression Fire's bursts, their records
// and what each leaves when it ends or is interrupted.
#include "DravexGame/AI/Agent/AgentAbilityActions.h"
#include "DravexGame/AI/Agent/AgentActionsAssault.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/AgentRoomTestSupport.h"
#include "DravexGame/World/RoomDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace agenttest;

constexpr uint32_t kSuper = 3110, kMinion = 3111, kHenchman = 3112, kIndoorRoom = 1014;

// Puts one super agent at grid place (5, 5), without a player, into a game with a task manager and
// a minion order manager. Rooms, minions and attackers are added by the tests that need them, so a
// test that does not call RoomOverGrid runs with no room and a null mRoom.
class SuperAgentActionTest : public TAgentRoomFixture {
protected:
    void SetUp() override {
        TAgentRoomFixture::SetUp();
        CreateGameTaskManager();
        CreateMinionOrderManager();
        const std::string scales = "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n";
        AddAgentDescription(kAgent, scales);
        // The "---" lines divide the description into sections, and the ability keys belong in the
        // last one. The recharge of 30 is the value the tests below expect after an ability.
        worldtest::AddDescriptionText("ObjType=SuperAgent\nObjName=Super\n---\n" + scales +
                                          "---\n---\n---\n---\nAbilityDuration=25\nAbilityRecharge=30\n",
                                      "03110_Super.desc");
        for (auto [id, type] : {std::pair{kMinion, "Minion"}, {kHenchman, "Henchman"}})
            worldtest::AddDescriptionText(std::string("ObjType=") + type + "\n" + scales,
                                          std::to_string(id) + "_" + type + ".desc");
        // Base Mayhem creates its hatch from this description, so it has to exist before the
        // action runs.
        worldtest::AddDescription(TAgentActionBaseMayhem::kHatchDescription, "Object", "Hatch");
        mAgent = dynamic_cast<TEntSuperAgent*>(CreateEntity(kSuper, At(5, 5), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(mAgent, nullptr);
        mAgent->AddToGame(nullptr);
    }
    void TearDown() override {
        // Entities go first, while the order and task managers they may use still stand; the
        // managers then go in the reverse order of their creation.
        DestroyAllEntitiesAndEvents();
        if (mRoom) mRoom->mPatternSet = nullptr;
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        TAgentRoomFixture::TearDown();
    }
    // A room over the whole grid whose tile set is indoor or outdoor.
    void RoomOverGrid(bool indoor) {
        mRoom = AddRoomDescription(kIndoorRoom, "Lab");
        SetIndoor(indoor);
        MakeRoom(0, 11, 0, 11, kIndoorRoom);
    }
    // Can be called again after the room is made: the room's description is changed in place, and
    // the next Evaluate sees the new kind.
    void SetIndoor(bool indoor) {
        mRoom->mPatternSet = ReadSet(indoor ? "IsIndoorTileSet\n" : "IsOutdoorTileSet\n", "Lab.pat");
    }
    TEntMinion* AddMinion(uint32_t description, const TVector3& position) {
        auto* minion =
            dynamic_cast<TEntMinion*>(CreateEntity(description, position, kIdentityOrientation, NewEntityID()));
        minion->AddToGame(Player());
        return minion;
    }
    // Suppression Fire counts an agent as an attacker by its target and its combat phase, so both
    // are set here. An agent straight from MakeAgent does not count.
    TEntAgent* Attacker(const TVector3& position) {
        TEntAgent* attacker = MakeAgent(position);
        attacker->SetTarget(mAgent);
        attacker->SetCombatPhase(kPhaseAttackRanged);
        return attacker;
    }
    TEntSuperAgent* mAgent = nullptr;
    TEntRoomDescription* mRoom = nullptr;
};

TEST_F(SuperAgentActionTest, ASuperAgentCannotDieAndReadsItsRechargeWithTenSecondsByDefault) {
    mAgent->Die();
    EXPECT_TRUE(mAgent->IsActive());
    // Dying leaves the health at a tiny value above zero, so the agent stays active.
    EXPECT_FLOAT_EQ(mAgent->GetScale(kScaleHealth), 0.001f) << "the immortal minimum";
    mAgent->RestartAbilityCooldown();
    EXPECT_FLOAT_EQ(mAgent->GetRechargeTimer(), 30.0f);
    // Has the section dividers but no ability keys, so both duration and recharge fall back to 10
    // seconds.
    worldtest::AddDescriptionText("ObjType=SuperAgent\nObjName=Plain\n---\n---\n---\n---\n---\n", "03113_Plain.desc");
    auto* plain = dynamic_cast<TEntSuperAgent*>(CreateEntity(3113, At(6, 6), kIdentityOrientation, NewEntityID()));
    plain->RestartAbilityCooldown();
    EXPECT_FLOAT_EQ(plain->GetRechargeTimer(), 10.0f);
    EXPECT_FLOAT_EQ(plain->GetAbilityDuration(), 10.0f);
    plain->Destroy();
}

TEST_F(SuperAgentActionTest, TheStingPlaysOnceAlsoAcrossASave) {
    EXPECT_FALSE(mAgent->HasPlayedMusicSting());
    mAgent->Process();
    EXPECT_TRUE(mAgent->HasPlayedMusicSting());
    enttest::TTextSink sink;
    mAgent->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("MusicStingPlayed=1\n"), std::string::npos);
    // The flag is read both as a number and as a word, though Save writes it as 1.
    for (auto [text, played] : {std::pair{"MusicStingPlayed=1\n", true},
                                {"MusicStingPlayed=true\n", true},
                                {"MusicStingPlayed=0\n", false}}) {
        auto* copy = dynamic_cast<TEntSuperAgent*>(CreateEntity(kSuper, At(6, 6), kIdentityOrientation, NewEntityID()));
        enttest::TTextSource source(text);
        copy->TEntSuperAgent::Load(source.Filter());
        EXPECT_EQ(copy->HasPlayedMusicSting(), played) << text;
        copy->Destroy();
    }
}

TEST_F(SuperAgentActionTest, NoAbilityActionIsChosenDuringTheCoolDown) {
    // The indoor room, the minion close by and the three attackers meet the conditions of all five
    // actions. The first loop proves it with a score of 1 for each, so the zeros of the second
    // loop come from the cool-down alone.
    RoomOverGrid(true);
    AddMinion(kMinion, At(6, 5));
    for (int i = 0; i < 3; ++i) Attacker(At(5, 8 + i));
    for (int32_t type : {43, 44, 45, 46, 47}) {
        // CreateAgentAction hands over a new object that the caller must delete.
        std::unique_ptr<TAgentAction> action(CreateAgentAction(type));
        EXPECT_EQ(action->Evaluate(mAgent), 1.0f) << type;
    }
    mAgent->RestartAbilityCooldown();
    EXPECT_EQ(mAgent->GetRechargeTimer(), 30.0f);
    for (int32_t type : {43, 44, 45, 46, 47}) {
        std::unique_ptr<TAgentAction> action(CreateAgentAction(type));
        EXPECT_EQ(action->Evaluate(mAgent), 0.0f) << type;
    }
}

TEST_F(SuperAgentActionTest, BaseMayhemNeedsAnIndoorFloorThatIsNoDoor) {
    TAgentActionBaseMayhem mayhem;
    EXPECT_EQ(mayhem.Evaluate(mAgent), 0.0f) << "no room";
    RoomOverGrid(false);
    EXPECT_EQ(mayhem.Evaluate(mAgent), 0.0f) << "outdoors";
    SetIndoor(true);
    EXPECT_EQ(mayhem.Evaluate(mAgent), 1.0f);
    // The room is still indoors here; the flag on the tile under the agent is enough to rule the
    // action out.
    Tile(5, 5)->mFlags |= TileFlagFinishedDoor;
    EXPECT_EQ(mayhem.Evaluate(mAgent), 0.0f) << "in a doorway";
}

TEST_F(SuperAgentActionTest, BaseMayhemOpensAHatchSavesItAndClosesItAtTheEnd) {
    TAgentActionBaseMayhem mayhem;
    // Start only queues the walk and the turn. The later steps are taken by IsFinished, which has
    // to be called again and again: it opens the hatch once the agent has no walk or turn left,
    // and reports true when the action is over.
    mayhem.Start(mAgent);
    EXPECT_FALSE(mayhem.IsFinished(mAgent));
    ASSERT_NE(mAgent->FindActionOfType(kActionMoveTo), nullptr);
    auto* turn = static_cast<TCEntityActionTurnToFace*>(mAgent->FindActionOfType(kActionTurnToFace));
    ASSERT_NE(turn, nullptr);
    // The value is a squared distance: 4 means 2 units, one tile along a single axis. A diagonal
    // neighbour would give 2 * 2 + 2 * 2 = 8.
    EXPECT_FLOAT_EQ(GroundDistanceSquared(turn->GetTarget(), At(5, 5)), 4.0f) << "a straight neighbour";
    EXPECT_FALSE(mayhem.IsFinished(mAgent));
    EXPECT_EQ(mayhem.GetHatch(), nullptr) << "not before the agent stands and faces";
    // Stands for the walk and the turn having ended, so that the next IsFinished moves on to the
    // hatch.
    mAgent->ClearActions(0);
    EXPECT_FALSE(mayhem.IsFinished(mAgent));
    TEntity* hatch = mayhem.GetHatch();
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->GetDescription()->GetDescriptionID(), 2103u);
    EXPECT_NE(mAgent->FindActionOfType(kActionAnim), nullptr);

    enttest::TTextSink sink;
    mayhem.Save(sink.Filter());
    EXPECT_EQ(sink.Text(), "Hatch=" + std::to_string(hatch->GetEntityID()) + "\nState=2\n");
    TAgentActionBaseMayhem loaded;
    enttest::TTextSource source(sink.Text());
    loaded.Load(source.Filter());
    // The record holds the hatch by its entity ID, so the pointer is there only after this second
    // step, which needs the hatch to exist.
    ASSERT_TRUE(bool(loaded.ResolveReferences()));
    EXPECT_EQ(loaded.GetHatch(), hatch);
    EXPECT_EQ(loaded.GetState(), 2);
    // Two actions now refer to the same hatch. Aborting the loaded one destroys it and starts the
    // recharge but leaves no effect, and the first action must then cope with a hatch that has
    // gone.
    loaded.Abort(mAgent);
    EXPECT_TRUE(hatch->IsDestroyed()) << "an interrupted mayhem closes its hatch";
    EXPECT_EQ(mAgent->GetAbilityEffect(), nullptr);
    EXPECT_EQ(mAgent->GetRechargeTimer(), 30.0f);

    EXPECT_FALSE(mayhem.IsFinished(mAgent));
    EXPECT_TRUE(mayhem.IsFinished(mAgent)) << "a hatch already gone is no matter";
    EXPECT_EQ(mayhem.GetHatch(), nullptr);
    // The lasting effect comes from Finish, not from opening the hatch: after the abort above
    // there was none.
    mayhem.Finish(mAgent);
    ASSERT_NE(mAgent->GetAbilityEffect(), nullptr);
    EXPECT_EQ(mAgent->GetAbilityEffect()->GetType(), TSpecialAbilityEffect::KindBaseMayhem);
}

TEST_F(SuperAgentActionTest, FeminineWilesCharmsAPlainMinionIntoDesertingButNeverAHenchman) {
    AddMinion(kHenchman, At(6, 5));
    TEntMinion* minion = AddMinion(kMinion, At(7, 5));
    AddMinion(kMinion, At(9, 5)); // out of reach
    // The henchman one tile away is nearer but is passed over for the minion two tiles away.
    EXPECT_EQ(TAgentActionFeminineWiles::FindTarget(mAgent), minion);

    TAgentActionFeminineWiles interrupted;
    interrupted.Start(mAgent);
    // While charmed, the minion's own behaviour is switched off. Whichever way the action ends, by
    // Abort or by Finish, it has to be switched on again, or the minion would stay idle.
    EXPECT_FALSE(minion->IsBehaviourEnabled());
    interrupted.Abort(mAgent);
    EXPECT_TRUE(minion->IsBehaviourEnabled());
    EXPECT_FALSE(minion->HasActions());
    EXPECT_EQ(interrupted.GetTarget(), nullptr);

    TAgentActionFeminineWiles wiles;
    wiles.Start(mAgent);
    EXPECT_EQ(wiles.GetTarget(), minion);
    EXPECT_EQ(wiles.GetState(), TAgentActionFeminineWiles::StateApproach);
    EXPECT_NE(mAgent->FindActionOfType(kActionMoveTo), nullptr) << "the agent walks beside the minion";
    enttest::TTextSink sink;
    wiles.Save(sink.Filter());
    EXPECT_EQ(sink.Text(), "Target=" + std::to_string(minion->GetEntityID()) + "\nState=0\n");

    // Both sides must be done with their moves before the scene can begin, so the actions of both
    // are cleared. It then takes two calls of IsFinished until the minion has its animation.
    mAgent->ClearActions(0);
    minion->ClearActions(0);
    EXPECT_FALSE(wiles.IsFinished(mAgent));
    EXPECT_FALSE(wiles.IsFinished(mAgent));
    EXPECT_NE(minion->FindActionOfType(kActionAnim), nullptr) << "the minion plays its part";
    mAgent->ClearActions(0);
    // The call after the agent's animation takes the minion's loyalty, scale 1, down to zero or
    // less, which makes it want to desert. Its result is left open here, and the next call must
    // report the end.
    wiles.IsFinished(mAgent);
    EXPECT_LE(minion->GetScale(1), 0.0f);
    EXPECT_TRUE(minion->WantsToDesert());
    EXPECT_TRUE(wiles.IsFinished(mAgent));
    wiles.Finish(mAgent);
    EXPECT_EQ(mAgent->GetAbilityEffect(), nullptr) << "the charm has no lasting effect";
    EXPECT_EQ(mAgent->GetRechargeTimer(), 30.0f);
    EXPECT_TRUE(minion->IsBehaviourEnabled());
    EXPECT_EQ(wiles.GetTarget(), nullptr);
}

// Knocked out, the super agent lets go of its charm as when its behaviour is
// switched off: the charmed minion is free to take orders again.
TEST_F(SuperAgentActionTest, AKnockedOutSuperAgentLetsGoOfTheMinionItCharmed) {
    TEntMinion* minion = AddMinion(kMinion, At(7, 5));
    // The behaviour list is shared by the whole program, so it is emptied before the test's own
    // entry is read and again at the end.
    GetAgentBehaviours().Reset();
    enttest::TTextSource behaviours(
        "BehaviourEntry\nBehaviourName=Charm\nStandardAction=AA_SA_FEMININEWILES 0.9 0.9\n");
    GetAgentBehaviours().ReadFrom(behaviours.Filter());
    // The order matters: the behaviour is put in its slot, the slot is made current, and only then
    // can Update choose the action. As the single entry in the list, the charm has no rival.
    mAgent->SetBehaviour(kBehaviourStandard, "Charm", true);
    mAgent->SetCurrentBehaviour(kBehaviourStandard);
    mAgent->GetCurrentBehaviour()->Update(mAgent);
    const int32_t wiles = FindAgentActionType("AA_SA_FEMININEWILES");
    ASSERT_TRUE(mAgent->IsRunningAgentAction(wiles));
    ASSERT_FALSE(minion->IsBehaviourEnabled()) << "charmed";
    mAgent->Incapacitate(kScaleEndurance);
    EXPECT_FALSE(mAgent->IsRunningAgentAction(wiles));
    EXPECT_TRUE(minion->IsBehaviourEnabled());
    GetAgentBehaviours().Reset();
}

TEST_F(SuperAgentActionTest, SuppressionFireAimsAtTheBusiestSideUntilFewerThanTwoAttack) {
    // With this heading the attackers at (8, 5) and (8, 6) stand to the right and the one at (5,
    // 8) straight ahead, so the right side wins by two to one.
    mAgent->SetHeading(0.0f); // facing +y
    TEntAgent* ahead = Attacker(At(5, 8));
    TEntAgent* right[2] = {Attacker(At(8, 5)), Attacker(At(8, 6))};
    // Stands near but has no target and no combat phase, so it adds nothing to its side.
    TEntAgent* behind = MakeAgent(At(5, 2));
    TAgentActionSuppressionFire fire;
    EXPECT_EQ(fire.Evaluate(mAgent), 1.0f);
    EXPECT_EQ(TAgentActionSuppressionFire::BusiestSide(mAgent), 3);
    fire.Start(mAgent);
    auto* turn = static_cast<TCEntityActionTurnToFace*>(mAgent->FindActionOfType(kActionTurnToFace));
    ASSERT_NE(turn, nullptr);
    TVector3 aim(turn->GetTarget().x - mAgent->GetPosition().x, turn->GetTarget().y - mAgent->GetPosition().y, 0.0f);
    // The aim may stray by half of an eighth of a turn, 22.5 degrees, to either side. The sine of
    // that is about 0.383 and the cosine about 0.924, hence the limits 0.39 and 0.9 for a
    // direction of length 1.
    EXPECT_GT(aim.x, 0.9f) << "to the right, within an eighth of a turn";
    EXPECT_NEAR(std::abs(aim.y), 0.0f, 0.39f);

    EXPECT_FALSE(fire.IsFinished(mAgent)) << "the burst is still playing";
    mAgent->ClearActions(0);
    // Turned back to +y, so that the burst that now lands has the agent at (5, 8) in its cone
    // rather than those on the right it was aimed at.
    mAgent->SetHeading(0.0f);
    float health = ahead->GetScale(0), loyalty = ahead->GetScale(1);
    EXPECT_FALSE(fire.IsFinished(mAgent));
    EXPECT_FLOAT_EQ(ahead->GetScale(0), health - 10.0f) << "inside the cone";
    EXPECT_FLOAT_EQ(ahead->GetScale(1), loyalty - 10.0f);
    EXPECT_EQ(behind->GetScale(0), 100.0f);
    EXPECT_NE(mAgent->FindActionOfType(kActionTurnToFace), nullptr) << "another burst";

    // The new burst has to be cleared first, since IsFinished returns false while one is playing,
    // however few attackers are left.
    mAgent->ClearActions(0);
    right[0]->SetCombatPhase(kPhaseIdle);
    right[1]->SetCombatPhase(kPhaseIdle);
    EXPECT_TRUE(fire.IsFinished(mAgent)) << "one attacker left";
}

TEST_F(SuperAgentActionTest, RechargeScalesScoresTheLowestScaleAndRestsOnAReservedQuad) {
    TAgentActionRechargeScales rest;
    RoomOverGrid(true);
    ASSERT_NE(Tile(5, 5)->mArea, nullptr);
    EXPECT_EQ(rest.Evaluate(mAgent), 0.0f) << "every scale full";
    mAgent->SetScale(2, 0.25f * mAgent->GetMaxScale(2));
    // The score is what the lowest scale lacks: at a quarter of its maximum, 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(rest.Evaluate(mAgent), 0.75f);
    rest.Start(mAgent);
    EXPECT_NE(mAgent->FindActionOfType(kActionMoveTo), nullptr);
    EXPECT_TRUE(mAgent->HasQuadReservation());
    rest.Finish(mAgent);
    // The rest adds 10 points to the 25 the scale had.
    EXPECT_FLOAT_EQ(mAgent->GetScale(2), 35.0f);
    // The scale is still at 35 of 100 and would score 0.65, so the zero comes from the place
    // alone.
    mAgent->SetPosition(TVector3(-20.0f, -20.0f, 0.0f));
    EXPECT_EQ(rest.Evaluate(mAgent), 0.0f) << "off the areas";
}

TEST_F(SuperAgentActionTest, AnAssassinationThatFinishesEndsTheRunningAbilityAndOneAbortedDoesNot) {
    mAgent->StartAbilityEffect(CreateSpecialAbilityEffect(43));
    ASSERT_NE(mAgent->GetAbilityEffect(), nullptr);
    TAgentActionAssassinate stab;
    stab.Abort(mAgent);
    EXPECT_GT(mAgent->GetAbilityEffect()->GetTimer(), 0.0f) << "an interrupted stab keeps the effect";
    stab.Finish(mAgent);
    // Finish only runs the timer down to zero; the effect itself is removed by the agent's next
    // Process, so it can still be asked here.
    EXPECT_EQ(mAgent->GetAbilityEffect()->GetTimer(), 0.0f);
    mAgent->Process();
    EXPECT_EQ(mAgent->GetAbilityEffect(), nullptr);
}

// The standard behaviour gets the ability action just above or just below
// KillMinion (as AbilityAnAttack says), unless it has one; no other kind and
// no agent without an ability name gets one.
TEST_F(SuperAgentActionTest, AStandardBehaviourGetsTheAbilityActionAroundKillMinion) {
    GetAgentBehaviours().Reset();
    // The leader's and the follower's lists alike.
    enttest::TTextSource behaviours("BehaviourEntry\nBehaviourName=Hunt\nStandardAction=AA_KILLMINIONACTION 0.4 0.6\n"
                                    "StandardAction=AA_WANDERACTION 0.1 0.2\nBackupAction=AA_KILLMINIONACTION 0.4 0.6\n"
                                    "BehaviourEntry\nBehaviourName=Mayhem\nStandardAction=AA_SA_BASEMAYHEM 0.9 0.9\n"
                                    "BackupAction=AA_SA_BASEMAYHEM 0.9 0.9\n");
    GetAgentBehaviours().ReadFrom(behaviours.Filter());
    const std::string keys = "---\n---\n---\n---\n---\nAbilityName=AA_SA_BASEMAYHEM\n";
    worldtest::AddDescriptionText("ObjType=SuperAgent\nObjName=Attack\n" + keys + "AbilityAnAttack=true\n",
                                  "03114_Attack.desc");
    // "yes" is not taken as true, so this agent's ability does not count as an attack.
    worldtest::AddDescriptionText("ObjType=SuperAgent\nObjName=Sneak\n" + keys + "AbilityAnAttack=yes\n",
                                  "03115_Sneak.desc");
    const int32_t mayhem = FindAgentActionType("AA_SA_BASEMAYHEM");
    struct TCase {
        uint32_t mDescription;
        int32_t mKind;
        const char* mBehaviour;
        float mPriority; // < 0: the behaviour has no ability action
    };
    // For Hunt, an attack goes 0.01 above KillMinion's upper priority, 0.6 + 0.01 = 0.61, and any
    // other ability 0.01 below the lower one, 0.4 - 0.01 = 0.39. Mayhem already lists the action
    // and keeps its own 0.9.
    for (const TCase& c :
         {TCase{3114, kBehaviourStandard, "Hunt", 0.61f}, TCase{3115, kBehaviourStandard, "Hunt", 0.39f},
          TCase{3114, kBehaviourEscape, "Hunt", -1.0f}, TCase{kSuper, kBehaviourStandard, "Hunt", -1.0f},
          TCase{3114, kBehaviourStandard, "Mayhem", 0.9f}}) {
        auto* agent =
            dynamic_cast<TEntSuperAgent*>(CreateEntity(c.mDescription, At(6, 6), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(agent, nullptr);
        // Called through the base class, as code that knows only a TEntAgent would do; the ability
        // action must come in on that path too.
        static_cast<TEntAgent*>(agent)->SetBehaviour(c.mKind, c.mBehaviour, true);
        for (int32_t variant = 0; variant < 2; ++variant) {
            TAgentBehaviour* behaviour = agent->GetBehaviourSlot(c.mKind, variant);
            ASSERT_NE(behaviour, nullptr);
            TAgentAction* action = behaviour->FindAction(mayhem);
            const std::string label = std::to_string(c.mDescription) + " " + c.mBehaviour + " kind " +
                                      std::to_string(c.mKind) + " variant " + std::to_string(variant);
            if (c.mPriority < 0.0f) {
                EXPECT_EQ(action, nullptr) << label;
                // Has to skip the rest, which needs an action to look at.
                continue;
            }
            ASSERT_NE(action, nullptr) << label;
            EXPECT_FLOAT_EQ(action->GetMinPriority(), c.mPriority) << label;
            EXPECT_FLOAT_EQ(action->GetMaxPriority(), c.mPriority) << label;
            // FindAction returns a single action, so a second copy of the same type would show up
            // only in this count.
            size_t count = 0;
            for (TAgentAction* each : behaviour->GetActions()) count += each->GetType() == mayhem ? 1u : 0u;
            EXPECT_EQ(count, 1u) << label;
        }
        agent->Destroy();
    }
    GetAgentBehaviours().Reset();
}

// The weapon's range, 0 without one, and any distance while assassinating.
TEST_F(SuperAgentActionTest, TheWeaponReachesAnyDistanceOnlyWhileTheAgentAssassinates) {
    EXPECT_EQ(mAgent->GetWeaponRange(), 0.0f);
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=20\n", "03116_Rifle.desc");
    auto* rifle =
        dynamic_cast<TEntItem*>(CreateEntity(3116, mAgent->GetPosition(), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(rifle, nullptr);
    rifle->AddToGame(mAgent->GetPlayer());
    mAgent->AddInventoryItem(rifle, 0, 3);
    mAgent->SetCurrentWeapon(rifle);
    EXPECT_FLOAT_EQ(mAgent->GetWeaponRange(), 20.0f);
    mAgent->SetBehaviour(kBehaviourStandard, "", true);
    mAgent->SetCurrentBehaviour(kBehaviourStandard);
    for (auto [type, range] :
         {std::pair{TEntSuperAgent::kKillMinionAction, 20.0f}, std::pair{TEntSuperAgent::kAssassinateAction, 999.9f}}) {
        // Loading a saved record sets the action running at once, without any scoring, so the test
        // needs no victim for it.
        enttest::TTextSource running("StartAction=" + std::to_string(type) + ",0.5,0.5\n");
        mAgent->GetCurrentBehaviour()->Load(running.Filter());
        ASSERT_TRUE(mAgent->IsRunningAgentAction(type));
        // Asked through the character base class, so the longer reach must hold for callers that
        // do not know the agent's type.
        const TEntCharacter* character = mAgent;
        EXPECT_FLOAT_EQ(character->GetWeaponRange(), range) << type;
    }
}

} // namespace
