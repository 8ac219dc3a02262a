/*
 * Drives the super agent's special abilities, and a rest that refills scales, through the same
 * cycle: Evaluate gives a score, Start queues work on the agent, IsFinished is polled, and Finish
 * or Abort ends it. The abilities with several phases keep them in mState; IsFinished moves one
 * phase on when the agent's action queue has run empty. An entity an ability works on, the hatch
 * or the charmed minion, is held through a TAgentActionTarget and has to be let go on both
 * endings. Saving writes that entity as an ID beside the state, and loading restores only the ID
 * until ResolveReferences finds the entity.
 */
#include "DravexGame/AI/Agent/AgentAbilityActions.h"

#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/Room.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>

// An agent that is not a super agent fails the cast and counts as not ready, so the ability scores
// built on this check come out as 0 for it.
bool TAgentActionSpecialAbility::IsAbilityReady(TEntAgent* agent) {
    auto* super = dynamic_cast<TEntSuperAgent*>(agent);
    return super && super->IsAbilityReady();
}

// The effect is chosen by the action's type number. A null effect is accepted and skipped, but the
// cool-down restarts either way.
void TAgentActionSpecialAbility::Finish(TEntAgent* agent) {
    auto* super = dynamic_cast<TEntSuperAgent*>(agent);
    if (!super) return;
    if (TSpecialAbilityEffect* effect = CreateSpecialAbilityEffect(GetType())) super->StartAbilityEffect(effect);
    super->RestartAbilityCooldown();
}

// The base Abort runs for any agent, since it clears the queued actions; only the cool-down needs
// a super agent.
void TAgentActionSpecialAbility::Abort(TEntAgent* agent) {
    if (auto* super = dynamic_cast<TEntSuperAgent*>(agent)) super->RestartAbilityCooldown();
    TAgentAction::Abort(agent);
}

// Three attackers score 1 and two score 0. They are counted only once the ability is known to be
// ready.
float TAgentActionPreternaturalSpeed::Evaluate(TEntAgent* agent) {
    return IsAbilityReady(agent) && agent->CountAttackers(true) > 2 ? 1.0f : 0.0f;
}

namespace {

const uint32_t kBaseMayhemAnim = TResource::StrToID("base_mayhem");
// Start attaches the attractor under this ID and Release removes it by the same ID, so the two
// must stay equal.
const uint32_t kWilesAttractor = TResource::StrToID("feminine_wiles_attractor");
const uint32_t kWilesAttack = TResource::StrToID("feminine_wiles_attack");
const uint32_t kWilesAttacked = TResource::StrToID("feminine_wiles_attacked");
// Played to the end, not interrupted by the agent's own moves.
constexpr int32_t kAbilityAnimFlags = 0x60;
constexpr int32_t kHatchAnimFlags = 2;

void QueueAnim(TEntCharacter* character, uint32_t animID, int32_t flags = 0) {
    character->QueueAction(new TCEntityActionAnim(animID, flags), 0);
}

// The unit vector the character faces in the ground plane.
TVector3 Facing(const TEntCharacter* character) {
    // The heading is in radians from the +y axis towards +x: 0 faces (0, 1) and pi/2 faces (1, 0).
    float heading = character->GetHeading();
    return TVector3(std::sin(heading), std::cos(heading), 0.0f);
}

// "State=" after the reference key, and both read back in any order.
TError SaveStateAndTarget(TAsciiOutFilter& out, const TAgentActionTarget& target, const char* key, int32_t state) {
    // Nothing is written for an empty or destroyed target, so a record may hold "State=" alone.
    target.Save(out, key);
    out.SPrintf("State=%d\n", state);
    return kErrOk;
}

// Reads until neither keyword matches. The index follows the argument order, 0 for the key and 1
// for "State"; a missing key leaves its value as it was, and a repeated one overwrites it.
TError LoadStateAndTarget(TAsciiInFilter& filter, TAgentActionTarget& target, const char* key, int32_t& state) {
    for (;;) {
        int index = MatchKeyword(&filter, 2, key, "State");
        if (index < 0) break;
        if (index == 0)
            target.LoadID();
        else
            ReadKeywordInteger(state);
    }
    return kErrOk;
}

} // namespace

// --- Base Mayhem ---

float TAgentActionBaseMayhem::Evaluate(TEntAgent* agent) {
    if (!IsAbilityReady(agent)) return 0.0f;
    TGridTile* tile = WorldToTile(agent->GetPosition());
    if (!tile || tile->IsSolid() || (tile->mFlags & TileFlagFinishedDoor) != 0) return 0.0f;
    return tile->GetRoom() && tile->GetRoom()->IsIndoorTileSet() ? 1.0f : 0.0f;
}

// Does one phase per call and returns true only when the tile is missing or the hatch has been
// closed. The phases depend on each other: the hatch takes its place from where the first phase
// brought the agent.
bool TAgentActionBaseMayhem::IsFinished(TEntAgent* agent) {
    switch (mState) {
    case StateTurn: {
        TGridTile* tile = WorldToTile(agent->GetPosition());
        // Off the grid the action ends here, before any hatch exists.
        if (!tile) return true;
        // Only the even neighbour indexes are candidates; a random pick of 3, for example, selects
        // neighbour 6.
        static const int kStraight[] = {0, 2, 4, 6};
        TGridTile* neighbour = tile->GetNeighbour(kStraight[PickGameRandomIndex(4)]);
        // The move comes before the turn, so the agent turns while standing at the tile centre.
        // Without a neighbour on the picked side the turn is left out and the agent keeps its
        // orientation.
        agent->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
        if (neighbour) agent->QueueAction(new TCEntityActionTurnToFace(neighbour->mCentre), 0);
        mState = StateOpenHatch;
        return false;
    }
    case StateOpenHatch: {
        // The hatch copies the agent's position and orientation, so it has to wait until the move
        // and the turn are over.
        if (agent->HasActions()) return false;
        TEntity* hatch = CreateEntity(kHatchDescription, agent->GetPosition(), agent->GetOrientation(), NewEntityID());
        if (hatch) {
            hatch->AddToGame(GetGameSession()->GetLocalPlayer());
            hatch->PlayAnimation(kBaseMayhemAnim, kHatchAnimFlags);
            // Keeps a counted reference for CloseHatch. If creation failed, mHatch stays empty and
            // the agent still plays its animation.
            mHatch.Set(hatch);
        }
        QueueAnim(agent, kBaseMayhemAnim, kAbilityAnimFlags);
        mState = StateAnimating;
        return false;
    }
    case StateAnimating:
        if (!agent->HasActions()) mState = StateCloseHatch;
        return false;
    // Reached by StateCloseHatch, one call after the animation ended, and by any state value
    // without a case of its own.
    default: CloseHatch(); return true;
    }
}

// Used by both endings and harmless without a hatch. A hatch already destroyed elsewhere is not
// destroyed twice, and the reference is dropped last so that the pointer stays valid until then.
void TAgentActionBaseMayhem::CloseHatch() {
    if (TEntity* hatch = mHatch.Get(); hatch && !hatch->IsDestroyed()) hatch->Destroy();
    mHatch.Clear();
}

// The hatch is an entity of its own, so clearing the agent's actions would leave it standing in
// the room.
void TAgentActionBaseMayhem::Abort(TEntAgent* agent) {
    CloseHatch();
    TAgentActionSpecialAbility::Abort(agent);
}

TError TAgentActionBaseMayhem::Load(TAsciiInFilter& filter) {
    return LoadStateAndTarget(filter, mHatch, "Hatch", mState);
}

TError TAgentActionBaseMayhem::Save(TAsciiOutFilter& out) { return SaveStateAndTarget(out, mHatch, "Hatch", mState); }

// --- Feminine Wiles ---

TEntCharacter* TAgentActionFeminineWiles::FindTarget(TEntAgent* agent) {
    // The first match in list order wins, not the nearest. CanMeetCharacter is asked last, only
    // for characters that passed the other tests.
    for (TEntCharacter* character : GetAllCharacters()) {
        if (!character->IsActive() || character->IsIncapacitated() || !character->IsBehaviourEnabled()) continue;
        if (!character->GetDescription() || character->GetDescription()->GetType() != ET_Minion) continue;
        if (!character->IsWithinRadius2D(agent->GetPosition(), kReach)) continue;
        if (agent->CanMeetCharacter(character, 0.0f)) return character;
    }
    return nullptr;
}

float TAgentActionFeminineWiles::Evaluate(TEntAgent* agent) {
    return IsAbilityReady(agent) && FindTarget(agent) ? 1.0f : 0.0f;
}

TEntCharacter* TAgentActionFeminineWiles::GetTarget() const { return mTarget.As<TEntCharacter>(); }

void TAgentActionFeminineWiles::Start(TEntAgent* agent) {
    // Set first so that a failed search ends the action: with no target, IsFinished returns true
    // at its first call. The search is repeated here because Evaluate stores nothing.
    mState = StateDone;
    TEntCharacter* target = FindTarget(agent);
    if (!target) return;
    mTarget.Set(target);
    // Keeps the minion from acting on its own during the charm. Release must switch the behaviour
    // on again, whichever way the action ends.
    target->DisableBehaviour();
    agent->PutAwayHeldItems(true, false, ItemCharacter);
    agent->QueueMoveBeside(target);
    mState = StateApproach;
    char parameters[128];
    // The filled text has 69 characters, well within the buffer; a longer one would be cut off by
    // snprintf.
    std::snprintf(parameters, sizeof parameters, "TSFXAttractor:,Attach=1,sName=%s,fKillDist=0.25",
                  "feminine_wiles_attractor");
    agent->AttachSpecialEffect(kWilesAttractor, parameters);
}

bool TAgentActionFeminineWiles::IsFinished(TEntAgent* agent) {
    TEntCharacter* target = GetTarget();
    // A target that did not come back with a loaded game ends the charm too.
    if (!target || !target->IsActive() || target->IsIncapacitated()) return true;
    switch (mState) {
    case StateApproach:
        // Both must be idle, so that the paired animations queued in the next phase begin
        // together.
        if (!agent->HasActions() && !target->HasActions()) mState = StateCharm;
        return false;
    case StateCharm:
        QueueAnim(agent, kWilesAttack, kAbilityAnimFlags);
        QueueAnim(target, kWilesAttacked, kAbilityAnimFlags);
        mState = StateCharming;
        return false;
    case StateCharming:
        if (agent->HasActions()) return false;
        // The amount exceeds whatever the minion can have left on scale 1. Desertion is still
        // forced only if that scale really reads empty afterwards.
        target->TakeDamage(FLT_MAX, 1, agent, false);
        if (auto* minion = dynamic_cast<TEntMinion*>(target); minion && minion->GetScale(1) <= 0.0f)
            minion->SetForceDesert(true);
        mState = StateDone;
        return false;
    default: return true;
    }
}

// The target is cleared last because EnableBehaviour needs it. With no target, only the attractor
// is removed.
void TAgentActionFeminineWiles::Release(TEntAgent* agent) {
    agent->RemoveSpecialEffect(kWilesAttractor);
    if (TEntCharacter* target = GetTarget()) target->EnableBehaviour();
    mTarget.Clear();
}

void TAgentActionFeminineWiles::Finish(TEntAgent* agent) {
    TAgentActionSpecialAbility::Finish(agent);
    Release(agent);
}

// The target's queue is cleared before Release, which forgets the target; afterwards GetTarget
// would have nothing to return.
void TAgentActionFeminineWiles::Abort(TEntAgent* agent) {
    if (TEntCharacter* target = GetTarget()) target->ClearActions(0);
    Release(agent);
    TAgentActionSpecialAbility::Abort(agent);
}

TError TAgentActionFeminineWiles::Load(TAsciiInFilter& filter) {
    return LoadStateAndTarget(filter, mTarget, "Target", mState);
}

TError TAgentActionFeminineWiles::Save(TAsciiOutFilter& out) {
    return SaveStateAndTarget(out, mTarget, "Target", mState);
}

// --- Suppression Fire ---

namespace {

std::vector<TEntCharacter*> AttackersAround(TEntAgent* agent) {
    std::vector<TEntCharacter*> attackers;
    agent->CollectAttackersWithin(TAgentActionSuppressionFire::kRadius, false, attackers);
    return attackers;
}

} // namespace

float TAgentActionSuppressionFire::Evaluate(TEntAgent* agent) {
    return IsAbilityReady(agent) && AttackersAround(agent).size() >= 3 ? 1.0f : 0.0f;
}

void TAgentActionSuppressionFire::Start(TEntAgent* agent) {
    TEntItem* weapon = agent->GetCurrentWeapon();
    // Only a return value of exactly 1 counts as long range. Any other value queues the passive
    // state ahead of the alert one.
    if (weapon && agent->IsCurrentWeaponLongRange() != 1)
        agent->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
    // The weapon is chosen now, while queuing, and not when the queued action runs.
    if (!weapon) agent->QueueAction(new TCEntityActionSetWeapon(agent->ChooseWeaponForRange(9999.9f, nullptr)), 0);
    agent->QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
    QueueBurst(agent);
}

// PointSideOfLine must return 0 to 3, as it indexes the counts directly. Counts of {1, 2, 2, 0}
// give side 1, and no attackers at all give side 0.
int32_t TAgentActionSuppressionFire::BusiestSide(TEntAgent* agent) {
    int32_t counts[4] = {0, 0, 0, 0};
    TVector3 facing = Facing(agent);
    for (TEntCharacter* attacker : AttackersAround(agent))
        ++counts[PointSideOfLine(agent->GetPosition(), attacker->GetPosition(), facing)];
    return int32_t(std::max_element(counts, counts + 4) - counts);
}

void TAgentActionSuppressionFire::QueueBurst(TEntAgent* agent) {
    static const uint32_t into = TResource::StrToID("into_suppression");
    static const uint32_t fire = TResource::StrToID("suppressing_fire");
    static const uint32_t fire2 = TResource::StrToID("suppressing_fire2");
    static const uint32_t outOf = TResource::StrToID("outof_suppression");
    constexpr float pi = std::numbers::pi_v<float>;
    // Ahead, behind, to the left and to the right, turned anticlockwise.
    static const float kSideTurn[4] = {0.0f, pi, pi / 2.0f, -pi / 2.0f};
    QueueAnim(agent, into);
    // The random part spreads the burst by up to pi/8 either way around the side's centre: a
    // fraction of 0 adds pi/8, 0.5 adds nothing and 1 takes pi/8 off.
    float turn = kSideTurn[BusiestSide(agent)] + pi / 8.0f - GameRandomFraction() * pi / 4.0f;
    TVector3 facing = Facing(agent);
    // Rotates the facing anticlockwise: facing (0, 1) with a turn of pi/2 becomes (-1, 0), the
    // agent's left.
    TVector3 direction(facing.x * std::cos(turn) - facing.y * std::sin(turn),
                       facing.x * std::sin(turn) + facing.y * std::cos(turn), 0.0f);
    TVector3 aim = agent->GetPosition();
    aim.x += direction.x;
    aim.y += direction.y;
    agent->QueueAction(new TCEntityActionTurnToFace(aim), 0);
    QueueAnim(agent, GameRandomFraction() > 0.5f ? fire2 : fire);
    QueueAnim(agent, outOf);
}

bool TAgentActionSuppressionFire::IsFinished(TEntAgent* agent) {
    // An empty queue means the burst has been played, so its damage is dealt now and along the
    // facing the burst left behind.
    if (agent->HasActions()) return false;
    std::vector<TEntCharacter*> attackers = AttackersAround(agent);
    auto attacking = std::count_if(attackers.begin(), attackers.end(),
                                   [](TEntCharacter* attacker) { return attacker->IsInAttackPhase(); });
    // Starting takes three attackers in the radius, but going on takes only two of them in their
    // attack phase.
    if (attacking < 2) return true;
    // The victims first: damage may take a character out of the list.
    std::vector<TEntCharacter*> victims;
    // Victims come from all active characters, not just the attackers, so bystanders in the cone
    // are hit too.
    TVector3 facing = Facing(agent);
    for (TEntCharacter* character : GetAllCharacters())
        if (character != agent && character->IsActive() && character->IsWithinRadius2D(agent->GetPosition(), kRadius) &&
            IsInViewCone2D(agent->GetPosition(), character->GetPosition(), facing, std::numbers::pi_v<float> / 4.0f))
            victims.push_back(character);
    for (TEntCharacter* victim : victims) {
        victim->TakeDamage(kDamage, 0, agent, false);
        victim->TakeDamage(kDamage, 1, agent, false);
    }
    // Picks the busiest side afresh, so the fire follows the attackers from burst to burst.
    QueueBurst(agent);
    return false;
}

// --- Recharging ---

float TAgentActionRechargeScales::Evaluate(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    if (!tile || !tile->mArea) return 0.0f;
    float lowest = 1.0f;
    for (int32_t scale = 0; scale < kScaleCount; ++scale) {
        // A scale with no maximum is skipped, which also avoids dividing by zero. Scales at 80 of
        // 100 and 25 of 50 make the lowest 0.5 and the score 0.5.
        float maximum = agent->GetMaxScale(scale);
        if (maximum > 0.0f) lowest = std::min(lowest, agent->GetScale(scale) / maximum);
    }
    return 1.0f - lowest;
}

void TAgentActionRechargeScales::Start(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    // Without an area or a free tile nothing is queued for the move, and the agent rests where it
    // stands.
    QueueMoveToFreeQuad(agent, tile && tile->mArea ? tile->mArea->PickFreeTile(1) : nullptr);
    for (const char* name : {"into_rejuvenate", "rejuvenate_idle", "outof_rejuvenate"})
        agent->QueueAction(new TCEntityActionAnim(TResource::StrToID(name), 0), 0);
}

// The gain comes only here, so an interrupted rest restores nothing. The scale index is passed as
// the attribute index, so the two numberings must agree.
void TAgentActionRechargeScales::Finish(TEntAgent* agent) {
    for (int32_t scale = 0; scale < kScaleCount; ++scale) agent->AdjustAttribute(scale, kRecharge);
}
