// The targeted henchman abilities: picking the target through the
// "EntityDispatch" state, victims, the attack timer and the record.
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedShotAbility.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/EmitterEffects/Lightning.h"
#include "DravexGame/Visuals/SpecialEffects/BladeTrail.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "TarnBase/Resources/Resource.h"

#include <string>

namespace {

using namespace minionstest;

// Exercises the orders that need a target, from the click that picks one to the release of the
// victims. Some tests assign an order to a minion and start its targeting; a click then runs
// through the dispatch state to the order's CanTarget checks, and either sets the target or ends
// the order. The others drive an order directly, with its victims, save text, weapon and the game
// clock. An order made with new ends through Cancel or when its last minion leaves, so a test that
// looks at an order or its trail after that holds a reference of its own.
constexpr uint32_t kBasic = 100;

// An ability that accepts the characters a test allows.
class TTestTargetedAbility : public TTargetedAbility {
public:
    explicit TTestTargetedAbility(int32_t kind = kTargetCharacter, bool disable = true)
        : TTargetedAbility(kind, disable) {}
    // The marker on the target is named "HenchmanAbility_" plus this name, so TestShotMarker and
    // the expected save text must change with it.
    TString GetName() const override { return "TestShot"; }
    TString GetStatusText(TEntMinion*) const override { return "test"; }
    // A plain pointer match: while mAllowed is still null, no real character passes.
    bool CanTargetCharacter(TEntCharacter* character) override { return character == mAllowed; }
    // The point (-1, 2, 0) is refused, and so is one with x at exactly 0.
    bool CanTargetPosition(const TVector3& position) override { return position.x > 0.0f; }
    TEntCharacter* mAllowed = nullptr;
};

// The effect the test ability's target carries.
uint32_t TestShotMarker() { return TResource::StrToID("HenchmanAbility_TestShot"); }

bool IsMarked(const TEntBuildingBlock* block) {
    for (const TEntBuildingBlock::TSpecialEffectRecord& record : block->GetSpecialEffects())
        if (record.mID == TestShotMarker()) return true;
    return false;
}

class TargetedAbilityTest : public TMinionFixture {
protected:
    // The player and both descriptions are set up here because the tests build their minions and
    // agents from them.
    void SetUp() override {
        TMinionFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        AddMinionDescription(kBasic, "Basic");
    }
    // Targeting ends first, while the entities that the controller and the dispatch handler may
    // name still exist; the base fixture goes last.
    void TearDown() override {
        mTargeting.End();
        agenttest::DestroyAllEntitiesAndEvents();
        TMinionFixture::TearDown();
    }
    // A minion assigned to a new ability that has started targeting.
    TTestTargetedAbility* StartAbility(TEntMinion* minion, int32_t kind = TTargetedAbility::kTargetCharacter) {
        // The caller gets a plain pointer without a reference: once the minion leaves, the order
        // is cancelled, so AddRef is needed to read it later.
        auto* order = new TTestTargetedAbility(kind);
        Manager().AssignMinion(minion, order);
        order->StartTargeting();
        return order;
    }
    // The state's click with a button; false when its action is disabled.
    bool Click(int button) { return mTargeting.Click(button); }
    TDispatchTarget* Handler() { return GetEntityDispatchState().GetDispatchHandler(); }
    abilitytest::TTargetingGui mTargeting;
    // Refers into mTargeting and must stay declared after it, since members are initialised in
    // declaration order.
    TWorldGuiController& mGui = mTargeting.mGui;
    TPlayer* mPlayer = nullptr;
};

TEST_F(TargetedAbilityTest, AClickOnAnAcceptedCharacterSetsTheTargetAndMarksIt) {
    TEntMinion* minion = AddMinion(kBasic, mPlayer);
    TEntAgent* refused = agenttest::MakeAgent(TVector3(4.0f, 4.0f, 0.0f));
    TEntAgent* accepted = agenttest::MakeAgent(TVector3(6.0f, 4.0f, 0.0f));
    TTestTargetedAbility* order = StartAbility(minion);
    order->mAllowed = accepted;
    ASSERT_NE(Handler(), nullptr);
    // Index -1 reads the top of the state stack and 0 its bottom, so the two differ only while
    // targeting is pushed.
    EXPECT_EQ(mGui.GetUIState(-1), &GetEntityDispatchState()) << "pushed above Default";
    EXPECT_EQ(mGui.GetUIState(0), &GetDefaultUIState());

    // The entity under the cursor is written straight into the controller, so no ray pick or mouse
    // frame is needed.
    mGui.mEntityUnderCursor = refused;
    EXPECT_FALSE(Click(1)) << "a refused target does nothing";
    EXPECT_EQ(mGui.GetUIState(-1), &GetEntityDispatchState());
    EXPECT_EQ(order->GetTargetedShotTarget(), nullptr);
    mGui.mEntityUnderCursor = accepted;
    EXPECT_TRUE(Click(1));
    EXPECT_EQ(mGui.GetUIState(-1), &GetDefaultUIState()) << "a dispatch pops the state";
    EXPECT_EQ(order->GetTargetedShotTarget(), accepted);
    EXPECT_TRUE(IsMarked(accepted));
    EXPECT_EQ(minion->GetOrder(), order) << "an accepted click keeps the minion on the order";
    EXPECT_EQ(Handler(), nullptr) << "leaving destroys the handler";

    // Set without a click, as the targeting state has already ended; this checks replacing and
    // clearing the target on their own.
    order->SetTargetedShotTarget(refused);
    EXPECT_FALSE(IsMarked(accepted)) << "a replaced target loses its marker";
    order->SetTargetedShotTarget(nullptr);
    EXPECT_FALSE(IsMarked(refused));
    minion->LeaveOrder();
}

// The marker is attached with the ability's own parameters: the target's
// record keeps them, and the target read back from it shows the marker
// again (and is saved the same), where the description knows none.
TEST_F(TargetedAbilityTest, AMarkedTargetReadBackFromItsRecordIsMarkedAgain) {
    TEntMinion* minion = AddMinion(kBasic, mPlayer);
    TEntAgent* target = agenttest::MakeAgent(TVector3(6.0f, 4.0f, 0.0f));
    TTestTargetedAbility* order = StartAbility(minion);
    order->mAllowed = target;
    mGui.mEntityUnderCursor = target;
    ASSERT_TRUE(Click(1));
    const uint32_t marker = TestShotMarker();
    ASSERT_TRUE(target->HasSpecialEffect(marker));
    enttest::TTextSink sink;
    target->Save(sink.Filter());
    const std::string saved = sink.Text();
    // The expected text stops at a comma inside the parameter list, so further parameters may
    // follow without failing the search.
    EXPECT_NE(saved.find("SpecialEffect=" + std::to_string(marker) +
                         "\nSpecialEffectParameters=TSFXAttractor:,Attach=1,sName=HenchmanAbility_TestShot,"),
              std::string::npos)
        << saved;

    // The text is read into a second agent that was never clicked, so its marker can only come
    // from the record.
    TEntAgent* loaded = agenttest::MakeAgent(TVector3(8.0f, 4.0f, 0.0f));
    enttest::TTextSource source(saved);
    loaded->Load(source.Filter());
    loaded->PostLoad();
    EXPECT_TRUE(loaded->HasSpecialEffect(marker)) << "started again with its parameters";
    enttest::TTextSink again;
    loaded->Save(again.Filter());
    EXPECT_NE(again.Text().find("SpecialEffectParameters=TSFXAttractor:"), std::string::npos);
    minion->LeaveOrder();
}

TEST_F(TargetedAbilityTest, LeavingTheTargetingWithoutAClickEndsTheOrder) {
    TEntMinion* minion = AddMinion(kBasic, mPlayer);
    TTestTargetedAbility* order = StartAbility(minion, TTargetedAbility::kTargetPosition);
    // The click below drops the minion's hold on the order; this reference keeps it readable for
    // IsDeleted until the Release at the end.
    order->AddRef();
    mGui.mCursorOnWorld = true;
    mGui.mCursorPoint = TVector3(-1.0f, 2.0f, 0.0f);
    EXPECT_FALSE(Click(1)) << "a refused point is no click";
    EXPECT_EQ(minion->GetOrder(), order);
    // Button 1 dispatches and was refused, which left the state up; button 0 pops it with no
    // target set, and that takes the minion off the order.
    EXPECT_TRUE(Click(0)) << "the other button leaves";
    EXPECT_EQ(mGui.GetUIState(-1), &GetDefaultUIState());
    EXPECT_EQ(minion->GetOrder(), nullptr);
    EXPECT_TRUE(order->IsDeleted()) << "the last minion leaving cancels the order";
    order->Release();
}

TEST_F(TargetedAbilityTest, VictimsAreListedOnceAndEnabledAgainWhenTheOrderGoes) {
    TEntAgent* agent = agenttest::MakeAgent(TVector3(4.0f, 4.0f, 0.0f));
    TEntAgent* other = agenttest::MakeAgent(TVector3(6.0f, 4.0f, 0.0f));
    // No minion is ever assigned, so nothing ends this order by itself and the test must cancel
    // it.
    auto* order = new TTestTargetedAbility;
    order->AddVictim(agent);
    order->AddVictim(agent);
    // Removing a character that is not listed must change neither the list nor that character's
    // behaviour.
    order->RemoveVictim(other);
    EXPECT_EQ(order->GetVictims().size(), 1u);
    EXPECT_FALSE(agent->IsBehaviourEnabled());
    EXPECT_TRUE(other->IsBehaviourEnabled());

    // Saved and loaded, the victim keeps one disable.
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    std::string text = sink.Text();
    auto* loaded = new TTestTargetedAbility;
    enttest::TTextSource source(text);
    loaded->Load(source.Filter());
    loaded->PostLoad();
    EXPECT_EQ(loaded->GetVictims().size(), 1u);
    // Both orders list the agent by now, yet one Cancel enables it again, so loading the list
    // added no second disable.
    order->Cancel();
    EXPECT_TRUE(agent->IsBehaviourEnabled()) << "the saved disable is given back by the order that took it";
    loaded->RemoveVictim(agent);
    EXPECT_TRUE(agent->IsBehaviourEnabled());
    loaded->Cancel();
}

// The finish time comes back to the microsecond, whatever the clock reads:
// it lies whole seconds of frames on, a hair from a frame's time, and one
// read back to the millisecond (of a float of the clock, a day on) finished
// the loaded order a frame apart from the saved one.
TEST_F(TargetedAbilityTest, TheFinishTimeIsStoredNegativeAndEndsTheOrder) {
    enttest::TGameTimeStepper clock;
    // Near 86400 s neighbouring float values lie 1/128 s apart, about 7.8 ms, so a finish time
    // passed through a float would not come back exact.
    clock.Step(86400.0 + 0.1 + 1e-4);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(4.0f, 4.0f, 0.0f));
    auto* order = new TTestTargetedAbility(TTargetedAbility::kTargetCharacter, false);
    order->SetTargetedShotTarget(agent);
    order->SetTargetPos(TVector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(order->Process(nullptr));
    order->StartAttackTimer(2.5f);
    enttest::TTextSink sink;
    order->Save(sink.Filter());
    std::string text = sink.Text();
    EXPECT_NE(text.find("TargetedShotTarget=" + std::to_string(agent->GetEntityID()) + "\n"), std::string::npos);
    // Only the minus sign is checked in the text; the value itself is compared after the round
    // trip below.
    EXPECT_NE(text.find("TimeWhenAttackFinishes=-"), std::string::npos);
    EXPECT_NE(text.find("AttackOver=true\nTargetPos=1.000000, 2.000000, 3.000000\n"), std::string::npos);

    auto* loaded = new TTestTargetedAbility;
    enttest::TTextSource source(text);
    loaded->Load(source.Filter());
    loaded->PostLoad();
    EXPECT_EQ(loaded->GetTimeWhenAttackFinishes(), order->GetTimeWhenAttackFinishes());
    EXPECT_EQ(loaded->GetTargetedShotTarget(), agent);
    EXPECT_TRUE(loaded->IsAttackOver());

    // The clock has not moved since the timer started, so the order goes on; the loop then takes
    // about 25 steps of 0.1 s to cover the 2.5 s.
    EXPECT_FALSE(order->Process(nullptr));
    while (GetGameTimer().GetFrameTime() < order->GetTimeWhenAttackFinishes()) clock.Step(0.1);
    EXPECT_TRUE(order->Process(nullptr)) << "the finish time has passed";
    order->Cancel();
    loaded->Cancel();
}

TEST_F(TargetedAbilityTest, AnElectroShockChainsToAtMostFourCloseVictims) {
    TEntMinion* henchman = AddMinion(kBasic, mPlayer);
    std::vector<TEntAgent*> agents;
    // Six agents stand in a row from x = 10 to x = 17.5, more than a chain may take, while the far
    // one is 37.5 units from the nearest of them.
    for (int i = 0; i < 6; ++i) agents.push_back(agenttest::MakeAgent(TVector3(10.0f + 1.5f * float(i), 10.0f, 0.0f)));
    TEntAgent* far = agenttest::MakeAgent(TVector3(40.0f, 40.0f, 0.0f));
    auto* order = new TTargetedShotAbility(TTargetedShotAbility::kElectroShock);
    EXPECT_TRUE(order->CanTargetIncapacitated());
    // Distance does not matter for a direct target; it only keeps the far agent out of the chain.
    EXPECT_TRUE(order->CanTargetCharacter(far));
    EXPECT_FALSE(order->CanTargetCharacter(henchman)) << "only agents";
    // The particle manager and the CHARGECANNON parameters must be in place before ChainAttack,
    // which starts the lightning effect of that name.
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    auto* chargeCannon = new TLightningParameters;
    chargeCannon->LoadStringA(
        TString("sEffectName=CHARGECANNON,sSFXClass=TSFXLightning,sEmitterClass=TLightningEmitter"));
    AddEffectParameters(chargeCannon);
    Manager().AssignMinion(henchman, order);
    order->ChainAttack(agents[0]);
    EXPECT_TRUE(order->IsAttackOver());
    // An upper bound, not an exact count: the chain may end with fewer victims.
    ASSERT_LE(order->GetVictims().size(), size_t(TTargetedShotAbility::kChainLength));
    EXPECT_EQ(order->GetVictims().front(), agents[0]);
    for (TEntCharacter* victim : order->GetVictims()) {
        EXPECT_NE(victim, far);
        EXPECT_FALSE(victim->IsBehaviourEnabled());
        EXPECT_EQ(std::count(order->GetVictims().begin(), order->GetVictims().end(), victim), 1);
    }
    TSFXLightning* shock = order->GetShockEffect();
    ASSERT_NE(shock, nullptr);
    EXPECT_STREQ(shock->m_sEffectType.GetData(), "CHARGECANNON");
    EXPECT_NE(shock->m_pBoltEmitter, nullptr) << "started";
    // The henchman takes entry 0, so victim i is entry i + 1; four victims make five entries.
    ASSERT_EQ(shock->m_Targets.size(), order->GetVictims().size() + 1) << "the henchman, then each victim";
    EXPECT_EQ(shock->m_Targets[0].entity, henchman);
    EXPECT_FALSE(shock->m_Targets[0].electrocute);
    EXPECT_EQ(shock->m_Targets[1].entity, agents[0]);
    EXPECT_TRUE(shock->m_Targets[1].electrocute);
    // Copied because leaving ends the order, and its own list with it.
    std::vector<TEntCharacter*> victims = order->GetVictims();
    henchman->LeaveOrder();
    for (TEntCharacter* victim : victims) EXPECT_TRUE(victim->IsBehaviourEnabled()) << "the order gave them back";
    // Taken down in the reverse order of the set-up, and only after the order and its lightning
    // have ended.
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
}

TEST_F(TargetedAbilityTest, OnlyTheEviscerateBladeDrawsATrailAndItEndsWithTheBlade) {
    for (uint32_t id : {15008u, 15505u})
        worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Blade\n---\nHealth=10\n---\nItemType=Weapon\n---\n",
                                      std::to_string(id) + "_Blade.desc");
    {
        // Lives on the stack within its own scope, so it is gone before the second ability is
        // made.
        TTargetedShotAbility shot(0, false);
        ASSERT_NE(shot.GetAttackWeapon(), nullptr);
        EXPECT_EQ(shot.GetBladeTrail(), nullptr);
    }
    auto* order = new TTargetedShotAbility(12, false);
    // Kind 12 carries the blade with id 15505, the only one the next test registers.
    ASSERT_NE(order->GetAttackWeapon(), nullptr);
    TBladeTrail* trail = order->GetBladeTrail();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->GetEntity(), order->GetAttackWeapon());
    EXPECT_NE(std::string(trail->GetParameters().GetData()).find("m_nQuads=30"), std::string::npos);
    // Keeps the trail alive after the order drops it, so that IsFinished can still be asked.
    trail->AddRef();
    // Weapon id 0 takes the blade away, and the trail attached to it must finish too.
    order->SetAttackWeapon(0);
    EXPECT_EQ(order->GetBladeTrail(), nullptr);
    EXPECT_TRUE(trail->IsFinished());
    trail->Release();
    order->Cancel();
}

TEST_F(TargetedAbilityTest, TheEviscerateTrailTurnsRedAndLongerWhileItsOwnerAttacks) {
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Blade\n---\nHealth=10\n---\nItemType=Weapon\n---\n",
                                  "15505_Blade.desc");
    auto* order = new TTargetedShotAbility(12, false);
    TBladeTrail* trail = order->GetBladeTrail();
    ASSERT_NE(trail, nullptr);
    trail->AddRef();
    // Red and 40 quads long while the owner attacks, gold and 30 again after.
    TEntMinion* owner = AddMinion(kBasic, mPlayer);
    TEntMinion* victim = AddMinion(kBasic, mPlayer, TVector3(2.0f, 0.0f, 0.0f));
    Manager().AssignMinion(owner, order);
    // Called for its side effect: this is where the order brings the trail in line with its
    // owner's combat phase. Without the call after each phase change, the checks would read the
    // old look.
    order->GetPriority();
    EXPECT_EQ(trail->GetNumQuads(), 30) << "the creation text's length outside the attack phase";
    owner->SetTarget(victim);
    owner->SetCombatPhase(kPhaseAttackRanged);
    order->GetPriority();
    // Lead and trail colour share their first three bytes, red here and gold below, and differ
    // only in the last one, 7F against 00.
    EXPECT_EQ(trail->GetLeadColour(), 0xC000007Fu);
    EXPECT_EQ(trail->GetTrailColour(), 0xC0000000u);
    EXPECT_EQ(trail->GetNumQuads(), 40);
    owner->SetCombatPhase(kPhaseIdle);
    order->GetPriority();
    EXPECT_EQ(trail->GetLeadColour(), 0xFFC0007Fu);
    EXPECT_EQ(trail->GetTrailColour(), 0xFFC00000u);
    EXPECT_EQ(trail->GetNumQuads(), 30);
    owner->SetTarget(nullptr);
    // The owner is the only minion on the order, so leaving ends it without a Cancel; the trail is
    // still readable through the reference taken above.
    owner->LeaveOrder();
    EXPECT_TRUE(trail->IsFinished()) << "the owner gone, the order and its trail end";
    trail->Release();
}

} // namespace
