/*
 * Runs a group of agents that share a leader, a purpose, collected heat, explored tiles and a
 * memory of rooms and objects. Process drives it each frame: it settles the leader, then the
 * targets, then each member's behaviour, and does the costlier exploring and scanning once a
 * second. The leader's behaviour is worked out from the group's state and the other members follow
 * it. When the group should leave, an escape spawn is booked, and that booking has to be cancelled
 * when the plan or the group ends. The group holds a reference on each member from joining until
 * unlinking.
 */
#include "DravexGame/Characters/AgentGroup.h"

#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Entities/EntityPool.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/LawAgency.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

TCVar<bool> DF_AgentBehave("DF_AgentBehave", "Enables processing of agent behaviour.", true);
TCVar<bool> DF_AgentLOS("DF_AgentLOS", "Enables display of agents' line of sight.", false);
TCVar<bool> DF_AgentTargets("DF_AgentTargets", "Enables display of agent groups' targets.", false);
// While set, ShouldLeave is true for every group that has a leader, tourists included.
TCVar<bool> DF_AgentsGoHome("DF_AgentsGoHome", "Tells all agents to get ta ...", false);

namespace {

// The tile indicator set the developer displays share.
constexpr int kDebugIndicatorSet = 15;

// ReadAscii stores the index plus one as the agent type, so the order here must follow the group
// type constants: "Tourist" at index 1 becomes type 2.
const char* const kAgentTypeNames[] = {"Agent", "Tourist", "Conspirator", "Freak", "PlayerControlled"};

float AgentBoredomScale() {
    TGameSession* session = GetGameSession();
    return session ? session->GetDifficultySettings().GetAgentBoredomScale() : 1.0f;
}

float LocalStayFactor() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player ? player->GetShortStayAgentsFactor() : 1.0f;
}

// The test for leading a group. It is stricter than the one in OnMemberIncapacitated, where a
// captured member still counts as long as it is not incapacitated.
bool IsLeaderUsable(const TEntAgent* agent) {
    return agent && !agent->IsIncapacitated() && agent->IsInGame() && !agent->IsCaptured();
}

} // namespace

// --- Description ---

TError TEntAgentGroupDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntityDescription::ReadAscii(filter);
    bool overridesStarted = false;
    // In the order of keys 2 to 6 below, which index this array after subtracting 2. Any value
    // other than exactly "true" sets the flag to false.
    bool* const flags[] = {&mCanBePanicked, &mTrackObjects, &mTrackCharacters, &mTrackExploration, &mPlayerFriendly};
    for (;;) {
        // The 10 is the number of names that follow and has to grow with them. The branches below
        // use each name's position, so a new name belongs at the end.
        int key = MatchKeyword(&filter, 10, "---", "AgentType", "CanBePanicked", "TrackObjects", "TrackCharacters",
                               "TrackExploration", "PlayerFriendly", "StandardBehaviour", "EscapeBehaviour",
                               "OverrideBehaviour");
        if (key < 0) break;
        std::string value = key > 0 ? std::string(KeywordValue().GetData()) : std::string();
        if (key == 1) {
            // Reset first, so an unknown type name leaves kAgentGroupNone rather than the earlier
            // type.
            mAgentType = kAgentGroupNone;
            for (int32_t type = 0; type < 5; ++type)
                if (value == kAgentTypeNames[type]) mAgentType = type + 1;
        } else if (key >= 2 && key <= 6) {
            *flags[key - 2] = value == "true";
        } else if (key == 7) {
            mStandardBehaviour = value.c_str();
        } else if (key == 8) {
            mEscapeBehaviour = value.c_str();
        } else if (key == 9) {
            // The first override of a reading drops the entries held before, and the rest append.
            // Their order matters, because GetBehaviourKind takes the first entry that applies.
            if (!overridesStarted) mOverrideBehaviours.clear();
            overridesStarted = true;
            TOverride entry;
            // The value is an attribute, a behaviour name and a fraction. With "A Flee 0.3" first
            // is 1, nameStart 2 and nameEnd 6, which gives "A", "Flee" and 0.3.
            size_t first = value.find(' ');
            entry.mAttribute = TEntBuildingBlock::AttributeFromName(value.substr(0, first).c_str());
            size_t nameStart = first == std::string::npos ? value.size() : value.find_first_not_of(' ', first);
            size_t nameEnd = value.find(' ', nameStart);
            entry.mBehaviour = value.substr(nameStart, nameEnd - nameStart).c_str();
            // Without a third word nameEnd is npos; the min then points at the end of the text and
            // the fraction becomes 0.
            const char* number = value.c_str() + std::min(value.size(), nameEnd);
            entry.mFraction = std::strtof(number, nullptr);
            mOverrideBehaviours.push_back(entry);
        }
    }
    return result;
}

// --- Construction ---

TIDHashTable<TEntAgentGroup>& TEntAgentGroup::GetInstances() {
    static TIDHashTable<TEntAgentGroup> table(4, kEntityTableLog2Size, kEntityTableLog2Size);
    return table;
}

TEntAgentGroup::TEntAgentGroup(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t id)
    : TEntity(position, orientation, description, id) {
    GetInstances().Insert(this);
    // Random starting values spread the once-a-second work of groups created together over
    // different frames.
    mUpdateTimer = GameRandomFraction();
    mLOSTimer = GameRandomFraction();
    // The stay in seconds, 600 at a boredom scale of 1. AddToGame multiplies it by the local
    // player's factor, unless the time came from a saved game.
    mMissionTime = AgentBoredomScale() * 600.0f;
    LinkProcessList(this);
}

// Gives back the references taken in AddMember. After Destroy the list is already empty and there
// is nothing left to do here.
TEntAgentGroup::~TEntAgentGroup() {
    GetInstances().Remove(this);
    for (TEntAgent* member : mMembers) {
        member->SetGroup(nullptr);
        member->Release();
    }
}

const TEntAgentGroupDescription* TEntAgentGroup::GetGroupDescription() const {
    // Null when the description is missing or of another class, so callers test the result and
    // fall back to defaults.
    return ClassCast<const TEntAgentGroupDescription>(GetDescription());
}

int32_t TEntAgentGroup::GetAgentType() const {
    const TEntAgentGroupDescription* description = GetGroupDescription();
    return description ? description->mAgentType : kAgentGroupNone;
}

void TEntAgentGroup::EnsureExploredTiles() {
    if (!mExploredTiles.empty()) return;
    int bits = GetWorldGrid().GetNumTiles();
    // One bit per tile in 32-bit words, rounded up: 32 tiles need one word, 33 need two.
    if (bits > 0) mExploredTiles.assign(size_t((bits - 1) / 32 + 1), 0u);
}

void TEntAgentGroup::AddToGame(TPlayer* player) {
    TEntity::AddToGame(player);
    EnsureExploredTiles();
    if (!mMemory) mMemory = std::make_unique<TAgentMemory>();
    // A group read from a saved game keeps the stay and arrival it had.
    if (mMissionTime != -1.0f && !mMissionTimeLoaded) mMissionTime *= LocalStayFactor();
    if (!mStartDateLoaded) mStartDate = GetGameClock().GetDate();
    // Set directly and not through SetGroupState, so freaks start out angry without an
    // EVENT_AGENTGROUP_ANGRY being posted.
    if (GetAgentType() == kAgentGroupFreak) mGroupState = kGroupAngry;
}

void TEntAgentGroup::SetCounted(bool counted) {
    // The events report changes only, so setting the same value again posts nothing.
    if (counted == IsCounted()) return;
    TEntity::SetCounted(counted);
    PostGameEvent(
        TGameEvent(counted ? EVENT_AGENTGROUP_BECOMING_VALID : EVENT_AGENTGROUP_BECOMING_INVALID, this, nullptr));
}

void TEntAgentGroup::Destroy() {
    if (IsDestroyed()) return;
    mExploredTiles.clear();
    mMemory.reset();
    // Takes members from the back until none is left. A member may unlink itself during its own
    // Destroy; UnlinkMember then finds nothing and returns.
    while (!mMembers.empty()) {
        TEntAgent* member = mMembers.back();
        member->Destroy();
        UnlinkMember(member);
    }
    if (TEntLawAgency* agency = AsLawAgency(mAgency)) agency->ForgetAgentGroup(this);
    mAgency = nullptr;
    CancelEscapeSpawn();
    mTargets.clear();
    // The active group is kept by ID, so it is cleared here before it can name a destroyed group.
    if (ActiveGroupID() == GetEntityID()) ActiveGroupID() = 0;
    TEntity::Destroy();
}

// --- Per frame ---

void TEntAgentGroup::Process() {
    if (!IsActive()) return;
    if (mMembers.empty()) {
        Destroy();
        return;
    }
    float dt = GetGameTimer().GetFrameStepSeconds();
    // A leader that is incapacitated, captured or out of the game is replaced before behaviours
    // are chosen, because the other members copy the leader's. The new leader starts from
    // kBehaviourNone and gets its own kind in the loop below.
    if (!IsLeaderUsable(mLeader)) {
        mLeader = nullptr;
        if (TEntAgent* leader = ChooseLeaderExcept(nullptr)) leader->SetCurrentBehaviour(kBehaviourNone);
    }
    // The group has no movement of its own and stands where its leader stands. Without a leader
    // nobody can lead it out, so the escape booking is given back.
    if (mLeader)
        mPosition = mLeader->GetPosition();
    else
        CancelEscapeSpawn();
    if (mTemporaryTimer > 0.0f) {
        mTemporaryTimer -= dt;
        if (mTemporaryTimer <= 0.0f) mTemporaryHeat = 0.0f;
    }
    UpdateTargets();
    // Loops over a copy, since a change of behaviour may make a member leave and alter mMembers.
    for (TEntAgent* member : std::vector<TEntAgent*>(mMembers)) member->SetCurrentBehaviour(GetBehaviourKind(member));
    if (GetActiveGroup() == this) ShowDebugDisplays();
    // A time of -1 means a stay without a limit. The countdown pauses while the leader has an
    // action and its behaviour's current action flag is set.
    if (mMissionTime != -1.0f) {
        TAgentBehaviour* behaviour = mLeader ? mLeader->GetCurrentBehaviour() : nullptr;
        bool paused = mLeader && mLeader->GetCurrentAction() && behaviour && behaviour->GetCurrentActionFlag();
        if (!paused) mMissionTime -= dt;
    }
    mLOSTimer -= dt;
    if (mLOSTimer <= 0.0f) {
        mLOSTimer = 1.0f;
        for (TEntAgent* member : mMembers) ExploreFromMember(member, 0.0f);
    }
    mUpdateTimer -= dt;
    // The timer restarts at 1 and does not carry over what a long frame overshot, so the work runs
    // at most once per frame. The formation is updated without a leader too; searching, memory and
    // scanning need one.
    if (mUpdateTimer <= 0.0f) {
        mUpdateTimer = 1.0f;
        UpdateFormation();
        if (mLeader) {
            UpdateRoomSearch();
            UpdateCharacterMemory();
            ScanEntities();
        }
    }
}

// The console's group shows what it has explored and whom it fights.
void TEntAgentGroup::ShowDebugDisplays() {
    TSelectionManager* selection = DF_AgentLOS ? GetSelectionManager() : nullptr;
    if (selection && HasWorldGrid()) {
        TWorldLayout& grid = GetWorldGrid();
        TTileIndicatorSet& marks = selection->GetIndicatorSet(kDebugIndicatorSet);
        for (int index = 0; index < grid.GetNumTiles(); ++index) {
            if (!IsTileExplored(index)) continue;
            int column = 0, row = 0;
            grid.GetTileByIndex(index)->GetCoords(column, row);
            marks.AddTile(column, row);
        }
    }
    TWorldGuiController* controller = DF_AgentTargets ? GetGameGuiController() : nullptr;
    if (!controller) return;
    for (const TTarget& target : mTargets) {
        TString text;
        text.SPrintf("%s force: %.0f", target.mCharacter->GetName().GetData(), target.mForce);
        controller->DrawWorldText(target.mCharacter->GetPosition(), text.GetData(), nullptr);
    }
}

// --- Members ---

void TEntAgentGroup::AddMember(TEntAgent* agent) {
    // The first member leads without being tested; Process replaces it on the next frame if it
    // cannot.
    if (mMembers.empty()) mLeader = agent;
    if (GetAgentType() == kAgentGroupPlayerControlled) agent->SetAgentFlags(kAgentPlayerControlled);
    mMembers.push_back(agent);
    agent->SetGroup(this);
    agent->AddRef();
    // Counts everyone who joined, and leaving does not lower it except through
    // RemoveMemberAndRelease. ShouldLeave divides by it, so lost members weigh as zero health.
    ++mMaxSize;
    const TEntAgentGroupDescription* description = GetGroupDescription();
    agent->SetBehaviour(kBehaviourStandard, description ? description->mStandardBehaviour.GetData() : "", true);
    agent->SetBehaviour(kBehaviourEscape, description ? description->mEscapeBehaviour.GetData() : "", true);
}

// Every way out of the group ends here. The release comes last because it may free the agent, and
// the member is erased before a new leader is chosen so that it cannot be picked again.
void TEntAgentGroup::UnlinkMember(TEntAgent* agent) {
    // A dying member may have left already from its own Destroy.
    auto found = std::find(mMembers.begin(), mMembers.end(), agent);
    if (found == mMembers.end()) return;
    agent->SetGroup(nullptr);
    mMembers.erase(found);
    std::erase_if(mTargets, [agent](const TTarget& t) { return t.mCharacter == agent; });
    if (mLeader == agent) {
        mLeader = nullptr;
        ChooseLeaderExcept(nullptr);
    }
    agent->Release();
}

void TEntAgentGroup::RemoveMember(TEntAgent* agent) {
    if (std::find(mMembers.begin(), mMembers.end(), agent) != mMembers.end()) UnlinkMember(agent);
}

void TEntAgentGroup::RemoveMemberAndDestroy(TEntAgent* agent) {
    if (std::find(mMembers.begin(), mMembers.end(), agent) == mMembers.end()) return;
    // UnlinkMember drops the group's reference. This extra one keeps the agent alive for the
    // agency's call and for Destroy.
    agent->AddRef();
    UnlinkMember(agent);
    if (TEntLawAgency* agency = AsLawAgency(mAgency)) agency->OnAgentLeft(agent, this);
    if (agent->IsActive()) agent->Destroy();
    agent->Release();
}

void TEntAgentGroup::RemoveMemberAndRelease(TEntAgent* agent, bool shrink) {
    if (std::find(mMembers.begin(), mMembers.end(), agent) == mMembers.end()) return;
    UnlinkMember(agent);
    // With shrink the departure is no loss to the group. If one of four healthy members leaves,
    // the health share in ShouldLeave is 3/3; without shrink it is 3/4.
    if (shrink) --mMaxSize;
}

TEntAgent* TEntAgentGroup::GetLeader() {
    if (!mLeader) ChooseLeaderExcept(nullptr);
    return mLeader;
}

// Takes the first usable member in joining order. When there is none, mLeader is left unchanged,
// so callers clear it beforehand.
TEntAgent* TEntAgentGroup::ChooseLeaderExcept(TEntAgent* excluded) {
    for (TEntAgent* member : mMembers)
        if (member != excluded && IsLeaderUsable(member)) return mLeader = member;
    return nullptr;
}

void TEntAgentGroup::OnMemberIncapacitated(TEntAgent* agent) {
    if (agent == mLeader) {
        mLeader = nullptr;
        // A usable successor means that the group carries on, and nothing is reset.
        if (ChooseLeaderExcept(agent)) return;
    }
    for (TEntAgent* member : mMembers)
        if (!member->IsIncapacitated()) return;
    // Reached only when every member is incapacitated. The scale that brought down this last one
    // decides what the group loses: with attention its explored tiles, with smarts its heat and
    // what it had investigated.
    if (agent->GetIncapacitatingScale() == kScaleAttention) {
        std::fill(mExploredTiles.begin(), mExploredTiles.end(), 0u);
        for (TEntAgent* member : mMembers) {
            member->ResetThreatModifier();
            member->ClearAgentFlags(kAgentGroupAttacked | kAgentCaptured);
        }
    } else if (agent->GetIncapacitatingScale() == kScaleSmarts) {
        mCollectedHeat = mTemporaryHeat = mTemporaryTimer = 0.0f;
        if (mMemory) mMemory->ClearInvestigatedForHeat();
    }
}

// --- Behaviour ---

int32_t TEntAgentGroup::GetBehaviourKind(TEntAgent* agent) {
    // The checks run from strongest to weakest: no behaviour at all, a forced override, the
    // leader's kind for followers, and only then the choice made from the group's state. The
    // escape spawn is booked and cancelled on this last path, so followers normally never touch
    // it.
    if (!DF_AgentBehave || !agent->IsInGame() || !agent->IsBehaviourEnabled() || agent->IsIncapacitated() ||
        agent->IsInPrisonInteraction())
        return kBehaviourNone;
    if (agent->IsOverrideForced()) return kBehaviourOverride;
    if (mLeader && agent != mLeader) return mLeader->GetCurrentBehaviourKind();
    bool leave = ShouldLeave();
    if (leave && !GetEscapeSpawn()) {
        // Only law agents take what the pool offers even when busy.
        TEntLawAgency* agency = AsLawAgency(mAgency);
        bool notAgents = GetAgentType() != kAgentGroupAgent;
        // Without a law agency the region is -1. If no spawn is found, GetEscapeSpawn stays null
        // and the next call tries again.
        TEntSpawn* spawn = GetEntityPool().Spawn(agent, true, int32_t(mMembers.size()),
                                                 agency ? agency->GetRegion() : -1, -1, notAgents, notAgents);
        mEscapeSpawn = spawn;
        if (spawn) spawn->AddBooking();
    } else if (!leave && mEscapeSpawn.IsSet()) {
        CancelEscapeSpawn();
    }
    const TEntAgentGroupDescription* description = GetGroupDescription();
    if (description)
        for (const auto& entry : description->mOverrideBehaviours) {
            // An entry applies once the group's mean drops below its fraction: with 0.5, a mean of
            // 0.4 triggers it and 0.5 does not.
            if (MeanAttributeFraction(entry.mAttribute) >= entry.mFraction) continue;
            // An override already running is kept, so it is not set again on every frame.
            if (agent->GetCurrentBehaviourKind() == kBehaviourOverride) return kBehaviourOverride;
            // A member an ability forces (a puppet, a terrified or charmed
            // one) keeps that ability's behaviour.
            for (TEntAgent* member : mMembers)
                if (!member->IsOverrideForced())
                    member->SetBehaviour(kBehaviourOverride, entry.mBehaviour.GetData(), true);
            return kBehaviourOverride;
        }
    // Tourists keep their standard behaviour even when they should leave. Other groups escape only
    // once a spawn is booked.
    return !IsTouristType() && leave && GetEscapeSpawn() ? kBehaviourEscape : kBehaviourStandard;
}

bool TEntAgentGroup::ShouldLeave() {
    if (!mLeader) return false;
    if (DF_AgentsGoHome || mMustLeave) return true;
    if (IsTouristType()) {
        int hour = GetGameClock().GetDate().GetHour();
        // Hours 19 to 21 inclusive, so from 19:00 to 21:59. Outside them tourists stay, whatever
        // the length of their stay or their panic.
        if (hour < 19 || hour > 21) return false;
        const TEntLawAgency* agency = AsLawAgency(mAgency);
        const TEntLawAgencyDescription* values = agency ? agency->GetAgencyDescription() : nullptr;
        if (values && WholeDaysBetween(mStartDate, GetGameClock().GetDate()) >= values->mMaxTouristStayDays)
            return true;
        return (mLeader->GetAgentFlags() & kAgentPanicked) != 0;
    }
    const TEntAgentDescription* leaderDescription = mLeader->GetAgentDescription();
    // These two purposes come first: a group that also has assault or sabotage is judged by its
    // heat here and not by its unsearched rooms. An unmet goal still falls through to the time and
    // health tests.
    if (HasPurpose(kPurposeRetrieve) || HasPurpose(kPurposeInvestigate)) {
        if (leaderDescription && leaderDescription->mHeatRequired <= mCollectedHeat) return true;
    } else if ((HasPurpose(kPurposeAssault) || HasPurpose(kPurposeSabotage)) && mLeaveWhenExplored && mMemory &&
               mMemory->CountUnsearchedRooms() == 0) {
        return true;
    }
    if (mMissionTime != -1.0f && mMissionTime <= 0.0f) return true;
    if (mMembers.empty() || mMaxSize <= 0) return false;
    float sum = 0.0f;
    for (TEntAgent* member : mMembers) sum += member->GetAttributeFraction(kScaleHealth);
    const TEntAgentDescription* first = mMembers.front()->GetAgentDescription();
    // Health is averaged over everyone who joined. If four joined and two remain at half health,
    // the share is 1.0 / 4 = 0.25, and a guts level of 0.3 makes the group leave.
    return first && sum / float(mMaxSize) < first->mGutsLevel;
}

void TEntAgentGroup::SetOverrideForAll(const char* name, bool breakable) {
    for (TEntAgent* member : mMembers) member->SetOverrideBehaviour(name, breakable);
}

void TEntAgentGroup::CancelOverrideForAll() {
    for (TEntAgent* member : mMembers) member->CancelOverrideBehaviour();
}

void TEntAgentGroup::AdjustAllModifiers(int index, float amount) {
    for (TEntAgent* member : mMembers) member->AddModifier(index, amount);
}

// Inactive members add nothing to the sum but still count in the divisor, so they pull the mean
// down.
float TEntAgentGroup::MeanAttributeFraction(int32_t attribute) const {
    if (mMembers.empty() || attribute < 0 || attribute >= kScaleCount) return 0.0f;
    float sum = 0.0f;
    for (TEntAgent* member : mMembers)
        if (member->IsActive()) sum += member->GetAttributeFraction(attribute);
    return sum / float(mMembers.size());
}

TEntSpawn* TEntAgentGroup::GetEscapeSpawn() const { return mEscapeSpawn.Get(); }

// Each AddBooking on the escape spawn is matched by this call. It may be called at any time, as
// without a spawn it only clears the reference.
void TEntAgentGroup::CancelEscapeSpawn() {
    if (TEntSpawn* spawn = GetEscapeSpawn()) spawn->CancelBooking();
    mEscapeSpawn.Clear();
}

// --- Purposes ---

void TEntAgentGroup::AddOperation(int32_t purpose) {
    // Purposes are bits of one set, so several can hold at once; -1 empties the set and other
    // values out of range are ignored.
    if (purpose == -1)
        mOperationSet = 0;
    else if (purpose >= 0 && purpose < kPurposeCount)
        mOperationSet |= 1u << purpose;
}

void TEntAgentGroup::SetThresholds(float investigate, float retrieve, float sabotage, float assault) {
    mThresholds[kPurposeInvestigate] = investigate;
    mThresholds[kPurposeRetrieve] = retrieve;
    mThresholds[kPurposeSabotage] = sabotage;
    mThresholds[kPurposeAssault] = assault;
}

bool TEntAgentGroup::FindInterestingItem(uint32_t descriptionID) const {
    return std::find(mInterestingItems.begin(), mInterestingItems.end(), descriptionID) != mInterestingItems.end();
}

const char* TEntAgentGroup::GetPurposeName(int32_t purpose) {
    static const char* const kNames[kPurposeCount] = {"Investigate", "Retrieve", "Sabotage", "Assault"};
    return purpose >= 0 && purpose < kPurposeCount ? kNames[purpose] : "NotValid";
}

// The match is exact and case sensitive. The -1 for other text is also the value with which
// AddOperation empties the set.
int32_t TEntAgentGroup::ParsePurposeLetter(const char* text) {
    static const char* const kLetters[kPurposeCount] = {"I", "R", "S", "A"};
    for (int32_t purpose = 0; purpose < kPurposeCount; ++purpose)
        if (std::strcmp(text, kLetters[purpose]) == 0) return purpose;
    return -1;
}

// --- Heat and time ---

// A member steals the object: a blip on the minimap, and the theft posted.
void TEntAgentGroup::CollectHeat(TEntAgent* agent, TEntity* object) {
    MiniMapAddBlip(9, agent->GetPosition());
    AddObjectHeat(agent, object, EVENT_OBJECT_BEING_STOLEN);
}

void TEntAgentGroup::OnObjectInvestigated(TEntAgent* agent, TEntity* object) {
    AddObjectHeat(agent, object, EVENT_OBJECT_BEING_INVESTIGATED);
}

void TEntAgentGroup::AddObjectHeat(TEntAgent* agent, TEntity* object, const TEventID& event) {
    // Only building blocks carry heat, but the event is posted for any object.
    if (auto* block = dynamic_cast<TEntBuildingBlock*>(object)) mCollectedHeat += block->GetHeatGenerated();
    PostGameEvent(TGameEvent(event, object->GetDescription(), agent->GetDescription()));
}

void TEntAgentGroup::ReduceCollectedHeat(float amount) { mCollectedHeat = std::max(0.0f, mCollectedHeat - amount); }

// Does nothing for descriptions other than those of building blocks; the agent is not used.
void TEntAgentGroup::ReduceCollectedHeatByDescription(TEntAgent*, TEntityDescription* description) {
    auto* block = dynamic_cast<TEntBuildingBlockDescription*>(description);
    if (block) ReduceCollectedHeat(block->mHeatGenerated);
}

void TEntAgentGroup::UpdateMissionTime() {
    float scale = AgentBoredomScale();
    // A boredom scale of 0 would divide by zero: the stay is left as it is.
    if (!IsAgentType() || mMembers.empty() || mMissionTime == -1.0f || scale <= 0.0f) return;
    float sum = 0.0f;
    for (TEntAgent* member : mMembers) sum += member->GetScale(kScaleAttention) + member->GetScale(kScaleLoyalty);
    // Replaces the remaining stay. With both factors at 1 and two members at 100 attention and 100
    // loyalty, the sum is 400 and the stay 180 * 400 / (2 * 200) = 180 seconds.
    mMissionTime = LocalStayFactor() * 180.0f * sum / (scale * float(mMembers.size()) * 200.0f);
}

void TEntAgentGroup::ForceLeave() {
    mMissionTime = 0.0f;
    mPreferedRoomType = 21;
    mPreferedObjectID = 0;
    // This flag is what lasts: tourists do not look at mMissionTime, and UpdateMissionTime may
    // raise it again.
    mMustLeave = true;
}

// --- State ---

void TEntAgentGroup::SetGroupState(int32_t state) {
    // Posted on the change to angry only, so repeated calls do not repeat the event.
    if (state == kGroupAngry && mGroupState != kGroupAngry)
        PostGameEvent(TGameEvent(EVENT_AGENTGROUP_ANGRY, this, nullptr));
    mGroupState = state;
}

bool TEntAgentGroup::IsSpottedByCamera() const {
    // A group without a leader counts as spotted.
    return !mLeader || (mLeader->GetAgentFlags() & kAgentSpottedByCamera) != 0;
}

void TEntAgentGroup::MarkSpottedByCamera() {
    for (TEntAgent* member : mMembers) member->MarkSpottedByCamera();
}

void TEntAgentGroup::OnObjectDestroyed(TEntAgent*, TEntity* object) { MiniMapAddBlip(10, object->GetPosition()); }

// --- Copies ---

void TEntAgentGroup::CopyGroupState(TEntAgentGroup* other) {
    mGroupState = other->mGroupState;
    mCollectedHeat = other->mCollectedHeat;
    mOperationSet = other->mOperationSet;
    // This group's own booking is cancelled before the reference is overwritten. The copied spawn
    // is then booked once more, so that each group has a booking of its own to cancel.
    CancelEscapeSpawn();
    TEntSpawn* spawn = other->GetEscapeSpawn();
    mEscapeSpawn = spawn;
    if (spawn) spawn->AddBooking();
    mLeaveWhenExplored = other->mLeaveWhenExplored;
    mMustLeave = other->mMustLeave;
    mExploredTiles = other->mExploredTiles;
    mMissionTime = other->mMissionTime;
    mAgency = other->mAgency;
    std::copy(other->mThresholds, other->mThresholds + kPurposeCount, mThresholds);
    mInterestingItems = other->mInterestingItems;
    if (!mMemory) mMemory = std::make_unique<TAgentMemory>();
    if (!other->mMemory) return;
    for (const auto& room : other->mMemory->GetRoomEntries()) {
        // Called for its effect: it makes sure that the room has an entry even when it holds no
        // objects.
        mMemory->GetRoomEntry(room->mRoom);
        if (other->mMemory->HasSearchedRoom(room->mRoom)) mMemory->MarkRoomSearched(room->mRoom);
        for (const auto& entry : room->mObjectEntries) {
            AgentObjectEntry* copy = mMemory->AddObject(entry->mObject);
            if (!copy) continue;
            copy->mInvestigated = entry->mInvestigated;
            copy->mInterested = entry->mInterested;
            copy->mWaitTimer = entry->mWaitTimer;
        }
    }
}

// Adds what the other group knows and takes nothing away. Unlike CopyGroupState it leaves objects
// known here untouched, with their own flags and timers.
void TEntAgentGroup::MergeMemoryFrom(TEntAgentGroup* other) {
    if (!other->mMemory) return;
    if (!mMemory) mMemory = std::make_unique<TAgentMemory>();
    for (const auto& room : other->mMemory->GetRoomEntries()) {
        if (!mMemory->KnowsRoom(room->mRoom)) mMemory->GetRoomEntry(room->mRoom);
        if (!mMemory->HasSearchedRoom(room->mRoom) && other->mMemory->HasSearchedRoom(room->mRoom))
            mMemory->MarkRoomSearched(room->mRoom);
        for (const auto& entry : room->mObjectEntries) {
            if (mMemory->KnowsObject(entry->mObject)) continue;
            AgentObjectEntry* copy = mMemory->AddObject(entry->mObject);
            if (!copy) continue;
            copy->mInvestigated = entry->mInvestigated;
            copy->mInterested = entry->mInterested;
            copy->mWaitTimer = entry->mWaitTimer;
            // Only objects new to this group get this far, so the heat of an investigated one is
            // added once, however often two groups merge.
            if (!copy->mInvestigated) continue;
            if (auto* block = dynamic_cast<TEntBuildingBlock*>(entry->mObject))
                mCollectedHeat += block->GetHeatGenerated();
            // The event needs an agent's description, so without a leader the heat is added but
            // nothing is posted.
            if (mLeader)
                PostGameEvent(TGameEvent(EVENT_OBJECT_BEING_INVESTIGATED, entry->mObject->GetDescription(),
                                         mLeader->GetDescription()));
        }
    }
}

void TEntAgentGroup::RemoveFromAllGroupMemories(TEntRoom* room) {
    GetInstances().ForEach([room](TEntAgentGroup* group) {
        // Every group, in the game or not: none may keep the room's address.
        if (group->mMemory && group->mMemory->KnowsRoom(room)) group->mMemory->ForgetRoom(room);
    });
}
