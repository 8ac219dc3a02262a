// Tags and captives, targets and attackers, weapon choice by range, and the
// combat-state, weapon and salute actions.
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityClassesPending.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"

#include <vector>

namespace {

using namespace animtest;

constexpr uint32_t kKnife = 3200;
constexpr uint32_t kRifle = 3201;
constexpr uint32_t kPistol = 3202;
constexpr uint32_t kUntaggable = 3203;
constexpr uint32_t kMinion = 3204;

class CharacterCombatTest : public CharacterAnimFixture {
protected:
    void SetUp() override {
        CharacterAnimFixture::SetUp();
        mModels["walker.gr2"] = std::string(kWalkerModel) +
                                "Animation=intoalertstance,0.5\nAnimation=intoattackstance,0.5\n"
                                "Animation=outofalertstance,0.5\nAnimation=outofattackstance,0.5\n";
        AddWeapon(kKnife, "Range=1.5\nWeaponType=Knife\n");
        AddWeapon(kRifle, "Range=20\nMinRange=5\nWeaponType=Rifle\nRateOfFire=2\n");
        AddWeapon(kPistol, "Range=10\nWeaponType=Pistol\n");
        AddCharacterDescription("CannotBeTagged\n", kUntaggable);
        auto* minion = new TEntMinionDescription;
        minion->SetDescriptionID(kMinion);
        ReadText("Health=100\n", [&](TAsciiInFilter& in) { minion->ReadAscii(in); });
        GetEntityDescriptions()->Insert(minion);
    }
    static void AddWeapon(uint32_t id, const char* text) {
        auto* weapon = new TEntWeaponDescription;
        weapon->SetDescriptionID(id);
        ReadText(std::string("ItemType=Weapon\nItemVisiblyCarried=true\n") + text,
                 [&](TAsciiInFilter& in) { weapon->ReadAscii(in); });
        GetEntityDescriptions()->Insert(weapon);
    }
    static TEntWeapon* Give(TEntCharacter* character, uint32_t weaponID) {
        auto* weapon = static_cast<TEntWeapon*>(character->CreateItemInHand(weaponID));
        character->StowHeldItem(weapon);
        return weapon;
    }
    TEntCharacter* Of(uint32_t descriptionID, const TVector3& at = TVector3(0.0f, 0.0f, 0.0f)) {
        auto* character = static_cast<TEntCharacter*>(
            CreateEntity(descriptionID, at, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
        character->AddToGame(nullptr);
        return character;
    }
    static size_t Count(const TEventID& event) {
        size_t count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
    static void Run(TEntCharacter* character, double seconds) {
        Frame(seconds);
        character->Process();
    }
};

// --- Tags and captives ---

TEST_F(CharacterCombatTest, TagsShowTheirIconAndPostTheirEvent) {
    TEntCharacter* agent = Added();
    agent->SetTag(kTagKill);
    ASSERT_NE(agent->GetTagIndicator(), nullptr);
    EXPECT_EQ(agent->GetTagIndicator()->GetTexture(), TResource::StrToID("Indicator_Tag_CharacterKill_01.tga"));
    EXPECT_EQ(Count(EVENT_TAG_KILL), 1u);
    agent->SetTag(kTagKill);
    EXPECT_EQ(Count(EVENT_TAG_KILL), 1u) << "an unchanged tag posts nothing";
    TEntCharacter* minion = Of(kMinion);
    minion->SetTag(kTagCapture, true);
    EXPECT_EQ(minion->GetTagIndicator()->GetTexture(), TResource::StrToID("Indicator_Tag_MinionCapture_01.tga"));
    EXPECT_EQ(Count(EVENT_TAG_CAPTURE), 0u) << "quiet";
    agent->SetTag(kTagIgnore);
    EXPECT_EQ(agent->GetTagIndicator(), nullptr);
    EXPECT_EQ(Count(EVENT_TAG_IGNORE), 1u);
}

TEST_F(CharacterCombatTest, AnUntaggableCharacterStaysIgnoredWithoutAnIcon) {
    TEntCharacter* tourist = Of(kUntaggable);
    tourist->SetTag(kTagKill);
    EXPECT_EQ(tourist->GetCharacterTag(), kTagIgnore);
    EXPECT_EQ(tourist->GetTagIndicator(), nullptr);
    EXPECT_EQ(Count(EVENT_TAG_IGNORE), 0u) << "it had no tag";
    EXPECT_FALSE(tourist->CanBeTagged());
}

TEST_F(CharacterCombatTest, CapturingTurnsKillIntoKillCaptiveAndReleasingBack) {
    TEntCharacter* agent = Added();
    agent->SetTag(kTagKill);
    agent->SetCaptured(true);
    EXPECT_EQ(agent->GetCharacterTag(), kTagKillCaptive);
    EXPECT_TRUE(agent->GetResetIncapacitatedOrder());
    agent->SetCaptured(false);
    EXPECT_EQ(agent->GetCharacterTag(), kTagKill);
    agent->SetTag(kTagSendTo);
    agent->SetCaptured(true);
    agent->SetCaptured(false);
    EXPECT_EQ(agent->GetCharacterTag(), kTagCapture);
}

TEST_F(CharacterCombatTest, RemovingATagOrForgettingClearsTheAttackersTargets) {
    TEntCharacter* agent = Added(TVector3(4.0f, 0.0f, 0.0f));
    TEntCharacter* first = Of(kMinion);
    TEntCharacter* second = Of(kMinion);
    agent->SetTag(kTagKill);
    first->SetTarget(agent);
    second->SetTarget(agent);
    EXPECT_EQ(agent->CountAttackers(false), 2);
    EXPECT_EQ(Count(EVENT_ATTACK), 2u);
    agent->SetTag(kTagIgnore);
    EXPECT_EQ(first->GetTarget(), nullptr);
    EXPECT_EQ(second->GetTarget(), nullptr);
    EXPECT_EQ(agent->CountAttackers(false), 0);

    first->SetTarget(agent);
    ForgetTargetInAllCharacters(agent);
    EXPECT_EQ(first->GetTarget(), nullptr);
}

TEST_F(CharacterCombatTest, ATargetThatFaintsEndsCombatAtTheNextStep) {
    TEntCharacter* agent = Added(TVector3(4.0f, 0.0f, 0.0f));
    TEntCharacter* minion = Of(kMinion);
    minion->SetTarget(agent);
    agent->Incapacitate(kScaleEndurance);
    minion->UpdateCombat();
    EXPECT_EQ(minion->GetTarget(), nullptr);
    EXPECT_EQ(minion->GetCombatPhase(), kPhaseIdle);
}

// --- Weapons ---

TEST_F(CharacterCombatTest, WeaponsAreChosenByRangeAndTag) {
    TEntCharacter* guard = Added();
    TEntWeapon* knife = Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    TEntCharacter* agent = Added(TVector3(8.0f, 0.0f, 0.0f));
    struct Case {
        float distance;
        int32_t tag;
        TEntItem* expected;
    } cases[] = {{8.0f, kTagIgnore, rifle},  {3.0f, kTagIgnore, knife}, {8.0f, kTagKill, rifle},
                 {8.0f, kTagCapture, knife}, {8.0f, kTagWeaken, knife}, {5.0f, kTagIgnore, rifle}};
    for (const Case& c : cases) {
        agent->SetTag(c.tag, true);
        EXPECT_EQ(guard->ChooseWeaponForRange(c.distance, agent), c.expected) << c.distance << " tag " << c.tag;
    }
    // Of two long-range weapons the one readiest to fire.
    TEntWeapon* pistol = Give(guard, kPistol);
    rifle->ResetFireTimer();
    EXPECT_EQ(guard->ChooseWeaponForRange(8.0f, nullptr), pistol);
}

TEST_F(CharacterCombatTest, SelectWeaponDrawsTheWeaponForTheDistance) {
    TEntCharacter* guard = Added();
    Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    TEntCharacter* agent = Added(TVector3(8.0f, 0.0f, 0.0f));
    guard->SetTarget(agent);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseDrawWeapon);
    guard->UpdateCombat();
    std::vector<int32_t> types;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionSetWeapon, kActionSetCombatState}));
    Run(guard, 0.05);
    EXPECT_EQ(guard->GetCurrentWeapon(), rifle);
}

TEST_F(CharacterCombatTest, AStaticTargetGetsTheWeaponForItsDistanceThenTheAttack) {
    GetWorldGrid().CreateGrid(16, 16);
    TEntCharacter* guard = Added(TVector3(2.0f, 2.0f, 0.0f));
    Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    TEntCharacter* post = Added(TVector3(10.0f, 2.0f, 0.0f));
    guard->SetStaticTarget(post);
    guard->AttackStaticTarget();
    std::vector<int32_t> types;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionSetWeapon, kActionSetCombatState}));
    Run(guard, 0.05);
    Run(guard, 0.6);
    EXPECT_EQ(guard->GetCurrentWeapon(), rifle);
    EXPECT_EQ(guard->GetCombatState(), kCombatAlert);
    guard->AttackStaticTarget();
    ASSERT_TRUE(guard->HasActions()) << "within the rifle's range: onto a quad of its own tile";
    auto* step = static_cast<TCEntityActionMoveTo*>(guard->GetCurrentAction());
    ASSERT_EQ(step->GetType(), kActionMoveTo);
    EXPECT_EQ(WorldToTile(step->GetTarget()), WorldToTile(guard->GetPosition()));
    TVector3 spot = step->GetTarget();
    guard->ClearActions(0);
    guard->SetPosition(spot);
    guard->AttackStaticTarget();
    ASSERT_TRUE(guard->HasActions());
    EXPECT_EQ(guard->GetCurrentAction()->GetType(), kActionSetCombatState) << "then into the attack stance";
}

// --- Combat-state, weapon and salute actions ---

TEST_F(CharacterCombatTest, PassiveToAttackingPassesThroughAlertWithBothStances) {
    TEntCharacter* guard = Added();
    TEntWeapon* knife = Give(guard, kKnife);
    guard->SetCurrentWeapon(knife);
    guard->QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
    EXPECT_TRUE(ModelOf(guard)->IsPlaying(ID("intoalertstance")));
    EXPECT_EQ(knife->GetCarryState(), kCarriedHand);
    Run(guard, 0.3);
    EXPECT_EQ(guard->GetCombatState(), kCombatPassive) << "the stance still plays";
    Run(guard, 0.3);
    EXPECT_EQ(guard->GetCombatState(), kCombatAlert);
    EXPECT_TRUE(ModelOf(guard)->IsPlaying(ID("intoattackstance")));
    Run(guard, 0.6);
    EXPECT_EQ(guard->GetCombatState(), kCombatAttacking);
    EXPECT_FALSE(guard->HasActions());
}

TEST_F(CharacterCombatTest, ACombatStateWithoutAWeaponChangesNothing) {
    TEntCharacter* guard = Added();
    guard->QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
    Run(guard, 0.05);
    EXPECT_FALSE(guard->HasActions());
    EXPECT_EQ(guard->GetCombatState(), kCombatPassive);
}

TEST_F(CharacterCombatTest, SetWeaponOfAWeaponDestroyedMeanwhileLeavesTheCurrentOne) {
    TEntCharacter* guard = Added();
    TEntWeapon* knife = Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    guard->SetCurrentWeapon(knife);
    guard->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
    guard->QueueAction(new TCEntityActionSetWeapon(rifle), 0);
    guard->DropInventoryItem(rifle);
    rifle->Destroy();
    Run(guard, 1.1);
    Run(guard, 0.05);
    EXPECT_FALSE(guard->HasActions());
    EXPECT_EQ(guard->GetCurrentWeapon(), knife);
}

TEST_F(CharacterCombatTest, SaluteWaitsMoreThanASecondThenTurnsSalutesAndTurnsBack) {
    SetGameCameraPosition(TVector3(0.0f, -20.0f, 20.0f));
    TEntCharacter* guard = Added();
    guard->QueueAction(new TCEntityActionSaluteCamera, 0);
    Run(guard, 1.1);
    EXPECT_EQ(guard->GetCurrentAction()->GetType(), kActionSaluteCamera) << "not after exactly 1.1 s";
    Run(guard, 0.05);
    std::vector<std::string> steps;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions())
        steps.push_back(action->GetDebugString().GetData());
    EXPECT_EQ(steps, (std::vector<std::string>{"TurnToFace(0,-20,20)", "Wait(2)", "TurnToFace(0,1,0)"}))
        << "without a salute animation the character stands for 2 s";
}

TEST_F(CharacterCombatTest, SaluteWithTheAnimationPlaysIt) {
    mModels["walker.gr2"] += "Animation=salute,1\n";
    TEntCharacter* guard = Added();
    guard->QueueAction(new TCEntityActionSaluteCamera, 0);
    Run(guard, 1.2);
    std::vector<int32_t> types;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionTurnToFace, kActionAnim, kActionTurnToFace}));
}

} // namespace
