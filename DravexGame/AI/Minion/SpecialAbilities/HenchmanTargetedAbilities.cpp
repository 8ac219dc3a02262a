/*
 * Carries out six henchman abilities aimed at an agent. The usual path through a Process is the
 * base class's checks, Approach until the target is near, queued moves and animations, a random
 * roll against an agent's smarts, and then the effect and the reward. All but the mind fog spread
 * this over several calls with a state number that is saved, so a loaded ability resumes at the
 * same step. The base's target, its timer and mAttackOver are shared by them all, and what an
 * ability switches off in its target it must switch on again, by a queued action or in its
 * destructor.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/HenchmanTargetedAbilities.h"

#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/CarryAnimationSets.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <cfloat>
#include <cmath>

namespace {

// Indexes for GetScale; kLoyalty is also passed to TakeDamage to say which scale the drain lowers.
constexpr int32_t kLoyalty = 1;
constexpr int32_t kSmarts = 2;
constexpr int32_t kKeptItemType = 23;

const uint32_t kIntoDrain = TResource::StrToID("into_willpower_drain");
const uint32_t kDrain = TResource::StrToID("willpower_drain");
const uint32_t kOutOfDrain = TResource::StrToID("outof_willpower_drain");
const uint32_t kConfused = TResource::StrToID("confused");
const uint32_t kIntoMindControl = TResource::StrToID("into_mindcontrol");
const uint32_t kMindControl = TResource::StrToID("mindcontrol");
const uint32_t kOutOfMindControl = TResource::StrToID("outof_mindcontrol");
const uint32_t kSmoothMM = TResource::StrToID("SpecialAbility_Smooth_M_M");
const uint32_t kSmoothSM = TResource::StrToID("SpecialAbility_Smooth_S_M");
const uint32_t kKaiserSmooth = TResource::StrToID("kaiser_smooth");
const uint32_t kMindFog = TResource::StrToID("mind_fog");
const uint32_t kTerror = TResource::StrToID("SpecialAbility_Terror");
const uint32_t kScared = TResource::StrToID("Victim_scared");
const uint32_t kPuppetryInto = TResource::StrToID("puppetry_into");
const uint32_t kPuppetryOutOf = TResource::StrToID("puppetry_outof");
// The number of entries must match the 4 given to PickGameRandomIndex in the puppetry's state 4.
const uint32_t kPuppetryLoops[4] = {TResource::StrToID("puppetry1"), TResource::StrToID("puppetry2"),
                                    TResource::StrToID("puppetry3"), TResource::StrToID("puppetry4")};

void PlayAnim(TEntCharacter* character, uint32_t anim, int32_t state = 0) { PlayAbilityAnim(character, anim, state); }

void TurnToFace(TEntCharacter* character, const TVector3& point) {
    character->QueueAction(new TCEntityActionTurnToFace(point), 0);
}

// True when the henchman is close enough; otherwise it chases the target.
bool Approach(TEntCharacter* henchman, TEntity* target, float distance) {
    // Measured on the ground plane only, height left out, and the limit itself counts as near: at
    // distance 4, offsets of 3 and 2 give 13 <= 16. Callers keep their state on false, so the test
    // is made again at a later call once the chase has been queued.
    float dx = target->GetPosition().x - henchman->GetPosition().x;
    float dy = target->GetPosition().y - henchman->GetPosition().y;
    if (dx * dx + dy * dy <= distance * distance) return true;
    henchman->QueueAction(new TCEntityActionChase(target, distance, false), 0);
    return false;
}

// Accepts null, so lists of victims can be tested without a check of their own.
bool IsPresent(const TEntity* entity) { return entity && entity->IsActive() && entity->IsInGame(); }

bool IsNonFreakAgent(TEntCharacter* character) {
    return character && character->IsKindOf(ET_Agent) && !character->IsKindOf(ET_Freak);
}

TEntAgentGroup* GroupOf(TEntity* target) {
    auto* agent = dynamic_cast<TEntAgent*>(target);
    return agent ? agent->GetGroup() : nullptr;
}

// Gives 0 when there is no group or leader, which leaves nothing to resist the rolls made against
// it.
float LeaderSmarts(TEntAgentGroup* group) {
    TEntAgent* leader = group ? group->GetLeader() : nullptr;
    return leader ? leader->GetScale(kSmarts) : 0.0f;
}

// Reads the one integer key of a state machine after the base's keys.
void LoadStateKey(TAsciiInFilter& filter, const char* key, int32_t& value) {
    while (MatchKeyword(&filter, 1, key) == 0) ReadKeywordInteger(value);
}

} // namespace

// --- Shared ---

bool TAgentTargetedAbility::CanTargetCharacter(TEntCharacter* character) { return IsNonFreakAgent(character); }

// Folds the base's result into three answers: 1 means finished, 0 means nothing to do in this
// call, and -1 means the ability's own steps may run. Callers therefore return on anything from 0
// up, with true only for 1.
int TAgentTargetedAbility::CommonChecks(TEntMinion* minion) {
    if (TTargetedAbility::Process(minion)) return 1;
    if (mAttackOver || !mTargetedShotTarget) return 0;
    return -1;
}

// --- Willpower Drain ---

void TWillPowerDrainAbility::DrainVictims(TEntMinion* henchman) {
    // Presence is tested at each pass, as a victim can leave the game or become inactive between
    // two of them. Each pass takes a fifth of kLoyaltyDrain.
    for (TEntCharacter* victim : mVictims)
        if (IsPresent(victim)) victim->TakeDamage(kLoyaltyDrain * 0.2f, kLoyalty, henchman, false);
}

bool TWillPowerDrainAbility::Process(TEntMinion* minion) {
    if (int checked = CommonChecks(minion); checked >= 0) return checked == 1;
    auto* target = dynamic_cast<TEntAgent*>(mTargetedShotTarget);
    TEntAgentGroup* group = GroupOf(target);
    // Done before the states, so the target leads its group from the first call that passes the
    // checks.
    if (group && group->GetLeader() != target) group->SetLeader(target);
    switch (mDrainState) {
    case 0:
        if (Approach(minion, mTargetedShotTarget, 4.0f)) mDrainState = 1;
        return false;
    case 1: {
        // The victims are turned towards this returned spot, not the henchman's present position,
        // because he may still have to step onto it.
        TVector3 spot = SettleOnFreeQuad(minion);
        TurnToFace(minion, mTargetedShotTarget->GetPosition());
        PlayAnim(minion, kIntoDrain);
        std::vector<TEntAgent*> members;
        if (group)
            members = group->GetMembers();
        else if (target)
            members.push_back(target);
        for (TEntAgent* member : members) {
            if (!IsPresent(member)) continue;
            // Other members are caught only if the henchman can see them. The target itself is
            // exempt from the sight test.
            if (member != target && !GetWorldGrid().CanSeeEntity(minion->GetPosition(), member)) continue;
            AddVictim(member);
            SettleOnFreeQuad(member);
            TurnToFace(member, spot);
        }
        mDrainState = 2;
        return false;
    }
    case 2:
        PlayAnim(minion, kDrain);
        for (TEntCharacter* victim : mVictims)
            if (IsPresent(victim) && !victim->HasActions()) PlayAnim(victim, kConfused);
        // The first pass only starts the animation, and each later one drains for the pass before
        // it. If kPasses were 3, the three calls here would drain 0, 1 and 1 times and state 3
        // once more, which makes 3 in all.
        if (mNumberOfTimes > 0) DrainVictims(minion);
        if (++mNumberOfTimes >= kPasses) mDrainState = 3;
        return false;
    case 3:
        DrainVictims(minion);
        PlayAnim(minion, kOutOfDrain);
        mDrainState = 4;
        return false;
    // The reward waits for this last step, so a drain broken off earlier pays nothing.
    case 4: mRewardEP = GetAbilityReward(kAbility); return true;
    default: return true;
    }
}

// The victims have no key here; only the step and the number of passes are this class's own.
TError TWillPowerDrainAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "DrainState", "NumberOfTimes");
        if (key < 0) break;
        ReadKeywordInteger(key == 0 ? mDrainState : mNumberOfTimes);
    }
    return result;
}

TError TWillPowerDrainAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    out.SPrintf("DrainState=%d\nNumberOfTimes=%d\n", mDrainState, mNumberOfTimes);
    return result;
}

// --- Mind Control ---

TMindControlAbility::~TMindControlAbility() {
    // Undoes what state 1 did to the target, but only with mAttackOver set, so a target that was
    // never taken over keeps its behaviour and flags untouched. It has to happen here because the
    // base's destructor runs afterwards.
    if (auto* agent = dynamic_cast<TEntAgent*>(mTargetedShotTarget); agent && mAttackOver) {
        agent->EnableBehaviour();
        agent->ClearAgentFlags(kAgentPlayerControlled);
    }
}

// Unlike the other abilities here, this one accepts freaks too.
bool TMindControlAbility::CanTargetCharacter(TEntCharacter* character) {
    return character && character->IsKindOf(ET_Agent);
}

bool TMindControlAbility::Process(TEntMinion* minion) {
    // Once the roll is made the state machine alone decides.
    if (mControlState < 2) {
        if (TTargetedAbility::Process(minion)) return true;
        if (mAttackOver || !mTargetedShotTarget) return false;
        auto* target = dynamic_cast<TEntAgent*>(mTargetedShotTarget);
        TEntAgentGroup* group = GroupOf(target);
        // An agent without a led group can't be controlled, and the ability ends before the
        // henchman sets off.
        if (!group || !group->GetLeader()) return true;
        // Leadership passes to someone else first, so the group is not left following an agent the
        // player steers.
        if (group->GetLeader() != target) group->ChooseLeaderExcept(target);
    }
    switch (mControlState) {
    case 0:
        if (Approach(minion, mTargetedShotTarget, 5.0f)) mControlState = 1;
        return false;
    case 1: {
        SettleOnFreeQuad(minion);
        TurnToFace(minion, mTargetedShotTarget->GetPosition());
        PlayAnim(minion, kIntoMindControl);
        auto* target = dynamic_cast<TEntAgent*>(mTargetedShotTarget);
        // The target's own smarts are the bar: at 40, a roll of 40 or more succeeds and 39 fails.
        // A failure goes straight to state 3, so the closing animation still plays but no reward
        // is set.
        if (target && target->GetScale(kSmarts) <= float(GameRandomPercent())) {
            StartAttackTimer(kControlSeconds);
            target->DisableBehaviour();
            // The agent's own behaviour must be off while the player commands it, or the two would
            // give it orders at once. The destructor reverses both calls.
            target->SetAgentFlags(kAgentPlayerControlled);
            if (TSelectionManager* selection = GetSelectionManager();
                selection && selection->GetFirstSelectedEntity() == minion) {
                // The player goes on with the controlled agent alone.
                selection->DeselectAll();
                selection->Select(target, false);
            }
            mControlState = 2;
        } else {
            mControlState = 3;
        }
        return false;
    }
    case 2:
        // Here the base's true means that the control has ended. It must not be returned directly,
        // as it is in states 0 and 1, because the henchman still has to come out of his pose in
        // state 3.
        if (TTargetedAbility::Process(minion)) {
            mRewardEP = GetAbilityReward(kAbility);
            mControlState = 3;
        } else {
            PlayAnim(minion, kMindControl);
        }
        return false;
    case 3:
        PlayAnim(minion, kOutOfMindControl);
        mControlState = 4;
        return false;
    default: return true;
    }
}

TError TMindControlAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    LoadStateKey(filter, "ControlState", mControlState);
    return result;
}

TError TMindControlAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    out.SPrintf("ControlState=%d\n", mControlState);
    return result;
}

// --- Smooth Operator ---

TSmoothOperatorAbility::~TSmoothOperatorAbility() {
    if (auto* target = dynamic_cast<TEntCharacter*>(mTargetedShotTarget)) target->EnableBehaviour();
}

// The target stops acting for itself as soon as it is chosen, before the henchman has reached it.
// The destructor gives the behaviour back however the ability ends.
void TSmoothOperatorAbility::SetTargetedShotTarget(TEntity* target) {
    TTargetedAbility::SetTargetedShotTarget(target);
    if (auto* character = dynamic_cast<TEntCharacter*>(target)) character->DisableBehaviour();
}

bool TSmoothOperatorAbility::Process(TEntMinion* minion) {
    if (int checked = CommonChecks(minion); checked >= 0) return checked == 1;
    auto* target = dynamic_cast<TEntCharacter*>(mTargetedShotTarget);
    if (!target) return true;
    switch (mSmoothState) {
    case 0:
        if (Approach(minion, target, 4.0f)) mSmoothState = 1;
        return false;
    case 1:
        // When the two can't meet yet, the henchman waits half a second and the state stays at 1,
        // so the question is asked again.
        if (minion->CanMeetCharacter(target, 0.0f)) {
            minion->QueueMeetCharacter(target, 0.0f);
            mSmoothState = 2;
        } else {
            minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(0.5f)), 0);
        }
        return false;
    case 2:
        // The target's empty queue is the sign that the meeting is over; starting sooner would put
        // the animation behind its remaining actions.
        if (target->HasActions()) return false;
        PlayAnim(target, kKaiserSmooth);
        // The henchman's animation is picked by the target's body type, so that the pair matches.
        PlayAnim(minion, GetCharacterBodyType(target) == 0 ? kSmoothSM : kSmoothMM);
        mSmoothState = 3;
        return false;
    case 3: {
        TEntAgentGroup* group = GroupOf(target);
        // Half of the leader's smarts is the bar: at 60, a roll of 30 succeeds and 29 fails. The
        // ability ends after this one roll either way, but only a success lowers the heat and
        // pays.
        if (group && LeaderSmarts(group) * 0.5f <= float(GameRandomPercent())) {
            group->ReduceCollectedHeat(kHeatReduction);
            group->SetTemporaryHeat(0.0f, 0.0f);
            mRewardEP = GetAbilityReward(kAbility);
        }
        return true;
    }
    default: return true;
    }
}

TError TSmoothOperatorAbility::Load(TAsciiInFilter& filter) {
    TError result = TTargetedAbility::Load(filter);
    LoadStateKey(filter, "SmoothState", mSmoothState);
    return result;
}

TError TSmoothOperatorAbility::Save(TAsciiOutFilter& out) {
    TError result = TTargetedAbility::Save(out);
    out.SPrintf("SmoothState=%d\n", mSmoothState);
    return result;
}

// --- Voodoo Mind Fog ---

bool TVoodooMindFogAbility::Process(TEntMinion* minion) {
    if (int checked = CommonChecks(minion); checked >= 0) return checked == 1;
    // There is no state number: this test repeats until the henchman is near, and the remaining
    // steps are then all queued in a single call.
    if (!Approach(minion, mTargetedShotTarget, 4.0f)) return false;
    auto* target = dynamic_cast<TEntAgent*>(mTargetedShotTarget);
    TEntAgentGroup* group = GroupOf(target);
    if (!group || !group->GetLeader()) return true;
    group->SetLeader(target);
    // Rolled once and kept, so that the confused animation and the loss of heat agree. The scale
    // is cut to a whole number: smarts of 40.9 need a roll of 40.
    bool fogged = GameRandomPercent() >= int32_t(target->GetScale(kSmarts));

    TVector3 henchmanSpot = SettleOnFreeQuad(minion);
    bool reserved = false;
    // Reserved now so the henchman can face the place where the target will stand, though the
    // target's own move there is queued further down.
    TVector3 targetSpot = ReserveQuadUnder(target, reserved);
    TurnToFace(minion, targetSpot);
    PlayAnim(minion, kMindFog, 1);
    StartAttackTimer(0.0f);

    target->DisableBehaviour();
    target->QueueAction(new TCEntityActionMoveTo(targetSpot, 0.0f), 0);
    TurnToFace(target, henchmanSpot);
    target->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(1.0f)), 0);
    if (fogged) PlayAnim(target, kConfused);
    // Comes after the move, turn, wait and animation, so the agent's own behaviour can't cut into
    // them. It is queued whether or not the fog worked, since the behaviour was switched off in
    // both cases.
    target->QueueAction(new TCEntityActionEnableBehaviour(true), 2);

    if (fogged) {
        // Lowers the collected heat by its own full amount, so a group with 35 is left with 0.
        group->ReduceCollectedHeat(group->GetCollectedHeat());
        group->SetTemporaryHeat(0.0f, 0.0f);
        group->SetMissionTime(group->GetMissionTime() - kMissionTimeCut);
        mRewardEP = GetAbilityReward(kAbility);
    }
    return false;
}

// --- Psychic Terror ---

bool TPsychicTerrorAbility::CanTargetCharacter(TEntCharacter* character) { return IsNonFreakAgent(character); }

void TPsychicTerrorAbility::Frighten(TEntCharacter* member, const TVector3& henchmanSpot) {
    // Switched off first so that the agent's behaviour adds nothing between the steps queued
    // below, the last of which switches it on again.
    member->DisableBehaviour();
    member->PutAwayHeldItems(true, false, kKeptItemType);
    SettleOnFreeQuad(member);
    TurnToFace(member, henchmanSpot);
    // A random delay for each member, so the group does not start its fright in step.
    member->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(GameRandomFraction())), 0);
    PlayAnim(member, kScared);
    member->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
}

bool TPsychicTerrorAbility::Process(TEntMinion* minion) {
    if (TTargetedAbility::Process(minion)) return true;
    if (mAttackOver || !mTargetedShotTarget) return false;
    auto* target = dynamic_cast<TEntAgent*>(mTargetedShotTarget);
    switch (mTerrorState) {
    case 0:
        if (Approach(minion, mTargetedShotTarget, 4.0f)) mTerrorState = 1;
        return false;
    case 1: {
        TVector3 spot = SettleOnFreeQuad(minion);
        TurnToFace(minion, mTargetedShotTarget->GetPosition());
        PlayAnim(minion, kTerror);
        TEntAgentGroup* group = GroupOf(target);
        // Half of the leader's smarts resists: at 60, a roll of 29 ends the ability and 30 lets it
        // go on. The henchman's animation is already queued by then, so he performs it even when
        // it fails, but without a reward.
        if (LeaderSmarts(group) * 0.5f > float(GameRandomPercent())) return true;
        if (group) {
            // A copy, so the loop does not depend on the group's own list while its members are
            // being changed.
            std::vector<TEntAgent*> members = group->GetMembers();
            for (TEntAgent* member : members)
                if (GetWorldGrid().HasLineOfSight(minion->GetPosition(), member->GetPosition())) Frighten(member, spot);
        }
        mTerrorState = 2;
        return false;
    }
    case 2:
        // Applied a call later than the fright and through the target alone, whether or not the
        // henchman had a line of sight to each member.
        ApplyOverride(target);
        StartAttackTimer(kPanicSeconds);
        mRewardEP = GetAbilityReward(kAbility);
        mTerrorState = 3;
        return false;
    // State 3 has nothing left to do; the ability ends when the base's Process at the top reports
    // true.
    default: return false;
    }
}

TError TPsychicTerrorAbility::Load(TAsciiInFilter& filter) {
    TError result = TGroupTargetedAbility::Load(filter);
    LoadStateKey(filter, "TerrorState", mTerrorState);
    return result;
}

TError TPsychicTerrorAbility::Save(TAsciiOutFilter& out) {
    TError result = TGroupTargetedAbility::Save(out);
    out.SPrintf("TerrorState=%d\n", mTerrorState);
    return result;
}

// --- Voodoo Puppetry ---

TVoodooPuppetryAbility::~TVoodooPuppetryAbility() {
    // A doll still held here belongs to a level being torn down.
    if (mDoll) mDoll->Release();
}

bool TVoodooPuppetryAbility::CanTargetCharacter(TEntCharacter* character) { return IsNonFreakAgent(character); }

// On success mDoll holds a reference of its own besides the henchman's inventory. If the item
// can't be made, mDoll stays null and the ability goes on without a doll.
void TVoodooPuppetryAbility::CreateDoll(TEntMinion* henchman) {
    auto* doll = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(kDollDescription, NewEntityID()));
    if (!doll) return;
    doll->AddToGame(henchman->GetPlayer());
    doll->AddRef();
    mDoll = doll;
    henchman->AddInventoryItem(doll, 0, kCarriedHand);
}

void TVoodooPuppetryAbility::DestroyDoll() {
    if (!mDoll) return;
    TEntItem* doll = mDoll;
    // Cleared before Destroy, so a call that comes back here finds no doll. The reference is
    // released last, to keep the object alive while Destroy runs.
    mDoll = nullptr;
    doll->Destroy();
    doll->Release();
}

bool TVoodooPuppetryAbility::Process(TEntMinion* minion) {
    // The result is kept instead of returned, because once the doll is out the ability must still
    // pass through states 5 and 6 to put it away.
    bool finished = TTargetedAbility::Process(minion);
    if (!mTargetedShotTarget) return false;
    switch (mVoodooState) {
    case 0:
        // A target gone before the doll is out ends the ability, as the
        // other abilities' checks do.
        if (finished) return true;
        if (Approach(minion, mTargetedShotTarget, 5.0f)) mVoodooState = 1;
        return false;
    case 1:
        if (finished) return true;
        SettleOnFreeQuad(minion);
        mVoodooState = 2;
        return false;
    case 2:
        if (finished) return true;
        CreateDoll(minion);
        TurnToFace(minion, mTargetedShotTarget->GetPosition());
        PlayAnim(minion, kPuppetryInto);
        mVoodooState = 3;
        return false;
    case 3:
        if (finished) {
            // The target was lost while the doll was being brought out: the override and the
            // reward are skipped, but the closing steps still run.
            mVoodooState = 5;
        } else {
            ApplyOverride(dynamic_cast<TEntAgent*>(mTargetedShotTarget));
            StartAttackTimer(kPuppetrySeconds);
            mRewardEP = GetAbilityReward(kAbility);
            mVoodooState = 4;
        }
        return false;
    case 4:
        if (finished)
            mVoodooState = 5;
        else
            PlayAnim(minion, kPuppetryLoops[PickGameRandomIndex(4)]);
        return false;
    case 5:
        PlayAnim(minion, kPuppetryOutOf);
        mVoodooState = 6;
        return false;
    // Left to a call after the closing animation was queued, so the doll is not taken from the
    // hand in the same step.
    case 6: DestroyDoll(); return true;
    default: return true;
    }
}

// Removes the doll when the henchman is pulled off before state 6. After a normal end mDoll is
// already null and DestroyDoll does nothing.
void TVoodooPuppetryAbility::OnMinionUnassigned(TEntMinion* minion) {
    DestroyDoll();
    TGroupTargetedAbility::OnMinionUnassigned(minion);
}

TError TVoodooPuppetryAbility::Load(TAsciiInFilter& filter) {
    TError result = TGroupTargetedAbility::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "VoodooState", "Doll");
        if (key < 0) break;
        if (key == 0) ReadKeywordInteger(mVoodooState);
        // Only the ID can be read at this point; PostLoad looks up the item itself.
        if (key == 1) mLoadedDollID = ReadRecordUnsigned();
    }
    return result;
}

TError TVoodooPuppetryAbility::Save(TAsciiOutFilter& out) {
    TError result = TGroupTargetedAbility::Save(out);
    out.SPrintf("VoodooState=%d\n", mVoodooState);
    if (mDoll) mDoll->WriteIDKey(out, "Doll");
    return result;
}

TError TVoodooPuppetryAbility::PostLoad() {
    // Zero stands for no doll in the record. The AddRef replaces the one CreateDoll took, so that
    // DestroyDoll or the destructor has a reference to release.
    if (mLoadedDollID) {
        if (auto* doll = dynamic_cast<TEntItem*>(FindEntity(mLoadedDollID))) {
            doll->AddRef();
            mDoll = doll;
        }
        mLoadedDollID = 0;
    }
    return TGroupTargetedAbility::PostLoad();
}

// Each creator makes a new object per call, so state numbers, victims and the doll are not shared
// between two henchmen using the same ability.
void RegisterHenchmanTargetedAbilities() {
    RegisterHenchmanAbilityCreator(TWillPowerDrainAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TWillPowerDrainAbility; });
    RegisterHenchmanAbilityCreator(TMindControlAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TMindControlAbility; });
    RegisterHenchmanAbilityCreator(TSmoothOperatorAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TSmoothOperatorAbility; });
    RegisterHenchmanAbilityCreator(TVoodooMindFogAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TVoodooMindFogAbility; });
    RegisterHenchmanAbilityCreator(TPsychicTerrorAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TPsychicTerrorAbility; });
    RegisterHenchmanAbilityCreator(TVoodooPuppetryAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TVoodooPuppetryAbility; });
}
