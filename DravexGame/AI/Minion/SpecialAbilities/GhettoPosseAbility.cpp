/*
 * Makes a henchman draw whole agent groups along behind him while a tune plays. Process walks
 * mState from 0 to 4: bring out the player and start the music, recruit, wait for the end time,
 * pack up, finish. Recruited agents are held in mVictims by reference count, and the destructor is
 * what lets them go, so they follow until the order itself is deleted. IsFollowing guards both
 * that release and the save, because an agent can leave the posse's hold at any time in between.
 */
#include "DravexGame/AI/Minion/SpecialAbilities/GhettoPosseAbility.h"

#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AbilityMoves.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <strings.h>

namespace {

const char* const kFollowHenchman = "FollowHenchman";
const uint32_t kGhettoInto = TResource::StrToID("ghetto_into");
const uint32_t kGhettoOutOf = TResource::StrToID("ghetto_outof");
constexpr int32_t kLoyalty = 1;

// Whether the posse still holds the agent: its forced override is the
// posse's own. Damage breaks the hold, and another henchman's ability may
// have forced its own since.
bool IsFollowing(const TEntAgent* agent) {
    // An inactive agent, or one whose override is no longer forced, is out at once. After that
    // only a different behaviour name rules it out: a missing slot or an empty name still counts
    // as following.
    if (!agent->IsActive() || !agent->IsOverrideForced()) return false;
    const TAgentBehaviour* slot = agent->GetBehaviourSlot(kBehaviourOverride, 0);
    const char* name = slot ? slot->GetName() : "";
    return !*name || strcasecmp(name, kFollowHenchman) == 0;
}

} // namespace

// The override is cancelled only where the posse still holds it, so another ability's override is
// left running. The reference is released either way, to match the AddRef in Recruit or PostLoad.
TGhettoPosseAbility::~TGhettoPosseAbility() {
    while (!mVictims.empty()) {
        TEntAgent* victim = mVictims.back();
        mVictims.pop_back();
        if (IsFollowing(victim)) victim->CancelOverrideBehaviour();
        victim->Release();
    }
}

int32_t TGhettoPosseAbility::GetPriority() {
    if (TEntMinion* owner = GetOwner(); mMusicTag && owner)
        GetGameAudioSound().UpdatePos(mMusicTag, owner->GetPosition());
    return 0;
}

void TGhettoPosseAbility::StartMusic(TEntMinion* henchman) {
    // A tune still playing (a load in state 0) stops before the next starts.
    if (mMusicTag) GetGameAudioSound().Stop(mMusicTag);
    // The tag is the only handle on the tune: GetPriority moves it, state 3 fades it and
    // OnMinionUnassigned stops it. Zero means that no tune is held.
    mMusicTag = GetGameAudioSound().Play("Music", "GhettoPosse", "GhettoPosse", henchman->GetPosition(), 1.0f, 0.0f);
}

void TGhettoPosseAbility::Recruit(TEntMinion* henchman) {
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesInRadius(henchman->GetPosition(), kSearchRadius, ET_Agent, found);
    for (TEntity* entity : found) {
        auto* agent = dynamic_cast<TEntAgent*>(entity);
        TEntAgentGroup* group = agent ? agent->GetGroup() : nullptr;
        TEntAgent* leader = group ? group->GetLeader() : nullptr;
        // Passes over a group that is already under a forced override. This also keeps a group
        // taken a moment ago from being added again when the search reaches its next member.
        if (!leader || leader->IsOverrideForced()) continue;
        // With a loyalty of 30, a roll of 29 refuses and a roll of 30 joins. The roll is made per
        // agent found, so a group that refused through one member can still join through the next.
        // Agents outside an agent type group join without a roll.
        if (agent->IsInAgentTypeGroup() && GameRandomPercent() < int32_t(agent->GetScale(kLoyalty))) continue;
        // Paid only for a group that joins.
        mRewardEP = GetAbilityReward(kAbility);
        // The whole group is taken, including members beyond the search radius, and the agent that
        // was won over becomes its leader.
        group->SetOverrideForAll(kFollowHenchman, true);
        group->SetLeader(agent);
        for (TEntAgent* member : group->GetMembers()) {
            member->AddRef();
            mVictims.push_back(member);
        }
    }
}

bool TGhettoPosseAbility::Process(TEntMinion* minion) {
    switch (mState) {
    case 0: {
        auto* player = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(kMusicPlayerDescription, NewEntityID()));
        // If the item can't be created the ability still runs, only without a player in the
        // henchman's hand.
        if (player) {
            player->AddToGame(minion->GetPlayer());
            minion->AddInventoryItem(player, 0, kCarriedHand);
        }
        PlayAbilityAnim(minion, kGhettoInto);
        StartMusic(minion);
        SettleOnFreeQuad(minion);
        mState = 1;
        return false;
    }
    case 1:
        Recruit(minion);
        // The minute starts with the recruiting, so the call spent on the opening does not shorten
        // it.
        mTimeToFinishOrder = GetGameTimer().GetFrameTime() + TTime::MakeSecondsFromFloat(kDurationSeconds);
        mState = 2;
        return false;
    case 2:
        if (GetGameTimer().GetFrameTime() >= mTimeToFinishOrder) mState = 3;
        return false;
    case 3: {
        // Looked up by item type because no pointer is kept, which also lets it work after a load.
        TEntItem* player = minion->FindInventoryItem(kGhettoBlaster);
        PlayAbilityAnim(minion, kGhettoOutOf);
        // Queued behind the closing animation, so the player stays in the hand until that has run.
        if (player) minion->QueueAction(new TCEntityActionDestroyEntity(player, 0.0f, false), 0);
        if (mMusicTag) GetGameAudioSound().StartFadeOut(mMusicTag, kMusicFadeSeconds, 0.0f, true);
        // Forgetting the tag leaves the fade alone; otherwise OnMinionUnassigned would stop the
        // tune short.
        mMusicTag = 0;
        mState = 4;
        return false;
    }
    default: return true;
    }
}

// Covers a henchman taken off the order midway, when state 3 has not yet cleared away the player
// and the tune.
void TGhettoPosseAbility::OnMinionUnassigned(TEntMinion* minion) {
    if (TEntItem* player = minion->FindInventoryItem(kGhettoBlaster)) player->Destroy();
    if (mMusicTag) GetGameAudioSound().Stop(mMusicTag);
    mMusicTag = 0;
    TSpecialAbilityOrder::OnMinionUnassigned(minion);
}

bool TGhettoPosseAbility::MoveOwnerTo(const TVector3& position) {
    TEntMinion* owner = mAssignedMinions.empty() ? nullptr : mAssignedMinions.front();
    if (!owner || !owner->IsKindOf(ET_Henchman)) return false;
    TCEntityAction* current = owner->GetCurrentAction();
    // Only an action of type 0 may be cut short for the player's command; during any other the
    // move is refused.
    if (current && current->GetType() != 0) return false;
    if (current) owner->FinishCurrentAction();
    owner->QueueAction(new TCEntityActionMoveTo(position, 0.0f), 0);
    return true;
}

TError TGhettoPosseAbility::Load(TAsciiInFilter& filter) {
    TError result = TSpecialAbilityOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 3, "State", "TimeToFinishOrder", "Victim");
        if (key < 0) break;
        if (key == 0) ReadKeywordInteger(mState);
        // To the microsecond: an end a float's rounding moved would come a
        // frame early or late when it lies within a hair of a frame's time.
        if (key == 1) mTimeToFinishOrder = ReadExactGameTimeAge();
        // Only the IDs are kept here. PostLoad turns them into agents, since an entity may not
        // have been read yet.
        if (key == 2) mLoadedVictimIDs.push_back(ReadRecordUnsigned());
    }
    return result;
}

TError TGhettoPosseAbility::Save(TAsciiOutFilter& out) {
    TError result = TSpecialAbilityOrder::Save(out);
    out.SPrintf("State=%d\n", mState);
    // Against the frame's time, as the end is set and compared: the timer's
    // running time moves on while the file is written (and the load's while
    // it is read), which would end the posse a frame early or late.
    WriteExactGameTimeAge(&out, "TimeToFinishOrder", mTimeToFinishOrder);
    // Only those it still holds: one that broke free follows no more after
    // a load.
    for (TEntAgent* victim : mVictims)
        if (IsFollowing(victim)) victim->WriteIDKey(out, "Victim");
    return result;
}

// Takes a new reference on each agent found and forces the override again; an ID that finds no
// agent is dropped. The music tag is not in the record, so the tune is started afresh.
TError TGhettoPosseAbility::PostLoad() {
    for (uint32_t id : mLoadedVictimIDs) {
        auto* victim = dynamic_cast<TEntAgent*>(FindEntity(id));
        if (!victim) continue;
        victim->AddRef();
        victim->SetOverrideBehaviour(kFollowHenchman, true);
        mVictims.push_back(victim);
    }
    mLoadedVictimIDs.clear();
    TError result = TSpecialAbilityOrder::PostLoad();
    if (TEntMinion* owner = GetOwner()) StartMusic(owner);
    return result;
}

void RegisterGhettoPosseAbility() {
    RegisterHenchmanAbilityCreator(TGhettoPosseAbility::kAbility,
                                   [](TEntHenchman*) -> TSpecialAbilityOrder* { return new TGhettoPosseAbility; });
}
