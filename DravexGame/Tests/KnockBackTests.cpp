// Blasts that throw characters back and flames along a line: who is moved
// or set on fire, which way a thrown character faces and what it plays.
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Tests/AbilityTestSupport.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>

namespace {

using namespace abilitytest;

// Each test gets the ability world plus one agent description whose five ratings are 100. The
// tests call the blast functions directly and then read the agent's action queue and orientation.
class KnockBackTest : public TAbilityFixture {
protected:
    void SetUp() override {
        TAbilityFixture::SetUp();
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    }
    // The grid buckets are updated by hand because no frame runs between making the agent and
    // calling the blast.
    TEntAgent* AgentAt(float x, float y) {
        TEntAgent* agent = agenttest::MakeAgent(TVector3(x, y, 0.0f));
        agent->UpdateGridBuckets();
        return agent;
    }
    // Null means that the queue is empty or that its last action is not an animation, so callers
    // can use it as "no fall was queued last". The type is tested before the static_cast, which
    // checks nothing itself.
    static const TCEntityActionAnim* LastAnim(TEntCharacter* character) {
        const auto& actions = character->GetActionQueue().GetActions();
        if (actions.empty() || actions.back()->GetType() != kActionAnim) return nullptr;
        return static_cast<const TCEntityActionAnim*>(actions.back());
    }
    static TCEntityAction* Wait() { return new TCEntityActionWait(TTime::MakeSecondsFromFloat(5.0f)); }
};

TEST_F(KnockBackTest, AWeakBlastTurnsTheCharacterToTheSourceAndPlaysTheShortFall) {
    TEntAgent* agent = AgentAt(10.0f, 10.0f);
    agent->QueueAction(Wait(), 0);
    KnockBackCharacter(agent, TVector3(10.0f, 6.0f, 0.0f), 1.0f, false);

    ASSERT_EQ(agent->GetActionQueue().GetCount(), 1) << "what it was doing is dropped";
    const TCEntityActionAnim* anim = LastAnim(agent);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetAnimID(), TResource::StrToID("blown_back_0"));
    EXPECT_EQ(anim->GetFlags(), 2);
    // Thrown north, it turns half round about z to face the blast in the south.
    const TQuaternion& q = agent->GetOrientation();
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    // A half turn about z is w = cos 90° = 0 and z = sin 90° = 1. The sign of z is left open, as q
    // and -q are the same rotation.
    EXPECT_NEAR(std::fabs(q.z), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(agent->GetPosition().y, 10.0f) << "the animation moves it, not the blast";
}

TEST_F(KnockBackTest, ACharacterWithDistanceAnimationsPlaysTheTilesItFliesAndGetsUp) {
    TEntAgent* agent = AgentAt(10.0f, 10.0f);
    agent->SetDistanceBlownBackAnims(true);
    // The agent stands on tile (5, 5) and is thrown towards larger y. With (5, 7) solid, (5, 6) is
    // the one tile left to fly over, hence the 1 in the animation's name despite a strength of
    // 100.
    GetWorldGrid().GetTile(5, 7)->mFlags |= TileFlagSolid; // a wall two tiles on
    KnockBackCharacter(agent, TVector3(10.0f, 6.0f, 0.0f), 100.0f, false);

    const auto& actions = agent->GetActionQueue().GetActions();
    ASSERT_EQ(actions.size(), 2u);
    auto* fall = static_cast<const TCEntityActionAnim*>(actions.front());
    EXPECT_EQ(fall->GetAnimID(), TResource::StrToID("blown_back_1")) << "stopped by the wall after one tile";
    EXPECT_EQ(fall->GetFlags(), 0x20);
    EXPECT_EQ(LastAnim(agent)->GetAnimID(), TResource::StrToID("collapse_to_stand"));
}

TEST_F(KnockBackTest, ProtectedActionsHoldTheCharacterUnlessForced) {
    for (bool force : {false, true}) {
        TEntAgent* agent = AgentAt(10.0f, 10.0f);
        // Queued with 2 where the first test used 0: the blast drops a wait queued with 0 but
        // keeps this one. Forced, the fall goes in behind the wait, so the wait is still at the
        // front in both rounds.
        agent->QueueAction(Wait(), 2);
        KnockBackCharacter(agent, TVector3(6.0f, 10.0f, 0.0f), 1.0f, force);
        EXPECT_EQ(LastAnim(agent) != nullptr, force) << force;
        EXPECT_EQ(agent->GetActionQueue().GetActions().front()->GetType(), kActionWait) << "protected action kept";
    }
}

TEST_F(KnockBackTest, CharactersOutOfTheWorldAreLeftAlone) {
    TEntAgent* agent = AgentAt(10.0f, 10.0f);
    agent->QueueAction(Wait(), 0);
    agent->SetActive(false);
    // Force is on here, so being inactive must hold the character back even then.
    KnockBackCharacter(agent, TVector3(6.0f, 10.0f, 0.0f), 8.0f, true);
    EXPECT_EQ(agent->GetActionQueue().GetCount(), 1);
    EXPECT_EQ(LastAnim(agent), nullptr);
    KnockBackCharacter(nullptr, TVector3(6.0f, 10.0f, 0.0f), 8.0f, true);
}

TEST_F(KnockBackTest, FlamesAlongASegmentHitOnlyCharactersCloseToIt) {
    TEntAgent* onLine = AgentAt(10.0f, 10.3f);
    TEntAgent* beside = AgentAt(10.0f, 11.0f);
    TEntAgent* beyond = AgentAt(16.0f, 10.0f);
    TLibVector<TEntity*> hit;
    // The segment runs along y = 10 from x = 6 to 14. The three agents are 0.3 beside it, 1.0
    // beside it and 2.0 past its end.
    AffectEntitiesAlongSegment(TVector2(6.0f, 10.0f), TVector2(14.0f, 10.0f), &hit);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0], onLine) << "not the one 1.0 beside the line nor the one past its end";
    (void)beside;
    (void)beyond;
    AffectEntitiesAlongSegment(TVector2(6.0f, 10.0f), TVector2(6.0f, 10.0f), nullptr); // no length, no list
}

} // namespace
