#pragma once
// TEntAgentGroup (entity type 27): what the agents of one group share: the
// kind of group, the purposes it may pursue with their thresholds, a leader,
// gathered heat, the time it may stay, its alert state, its memory, the
// tiles it has explored, the hostile characters it knows and the spawn point
// it will leave by. Each frame it picks every member's behaviour kind; once
// a second it looks around and places its members in formation.
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityByID.h"
#include "TarnBase/General/ConsoleVar.h"

#include <memory>
#include <vector>

class TAgentMemory;
class TEntAgent;
class TEntCharacter;
class TEntRoom;
class TEntSpawn;
class TGridTile;

enum AgentGroupType : int32_t {
    kAgentGroupNone = 0,
    kAgentGroupAgent,
    kAgentGroupTourist,
    kAgentGroupConspirator,
    kAgentGroupFreak,
    kAgentGroupPlayerControlled
};

enum AgentGroupPurpose : int32_t {
    kPurposeInvestigate = 0,
    kPurposeRetrieve,
    kPurposeSabotage,
    kPurposeAssault,
    kPurposeCount
};

enum AgentGroupState : int32_t { kGroupRelaxed = 0, kGroupAlert, kGroupAngry };

extern TCVar<bool> DF_AgentBehave;
extern TCVar<bool> DF_AgentLOS;
extern TCVar<bool> DF_AgentTargets;
extern TCVar<bool> DF_AgentsGoHome;

// Whether the character can walk from where it stands to the point.
bool AgentCanReach(TEntCharacter* character, const TVector3& point);

class TEntAgentGroupDescription : public TEntityDescription {
public:
    struct TOverride {
        int32_t mAttribute = -1;
        TString mBehaviour;
        float mFraction = 0.0f;
    };

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_AgentGroup; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_AgentGroup, type); }

    int32_t mAgentType = kAgentGroupNone;
    bool mCanBePanicked = false;
    bool mTrackObjects = true;
    bool mTrackCharacters = true;
    bool mTrackExploration = true;
    bool mPlayerFriendly = true;
    TString mStandardBehaviour;
    TString mEscapeBehaviour;
    std::vector<TOverride> mOverrideBehaviours;
};

class TEntAgentGroup : public TEntity {
public:
    struct TTarget {
        TEntCharacter* mCharacter;
        float mForce;
    };

    static constexpr int kMaxGroupSize = 7;
    static TIDHashTable<TEntAgentGroup>& GetInstances();
    // The group the console works on, by entity ID (0 for none).
    static uint32_t& ActiveGroupID();
    static TEntAgentGroup* GetActiveGroup();

    TEntAgentGroup(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t id);
    ~TEntAgentGroup() override;

    // --- Entity operations ---
    bool ShouldSave() override { return true; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void SetCounted(bool counted) override;

    const TEntAgentGroupDescription* GetGroupDescription() const;
    int32_t GetAgentType() const;
    bool IsTouristType() const { return GetAgentType() == kAgentGroupTourist; }
    bool IsAgentType() const { return GetAgentType() == kAgentGroupAgent; }
    bool IsConspiratorOrPlayerControlled() const {
        return GetAgentType() == kAgentGroupConspirator || GetAgentType() == kAgentGroupPlayerControlled;
    }

    // --- Members ---
    void AddMember(TEntAgent* agent);
    void RemoveMember(TEntAgent* agent);
    void RemoveMemberAndDestroy(TEntAgent* agent);
    void RemoveMemberAndRelease(TEntAgent* agent, bool shrink);
    TEntAgent* GetLeader();
    TEntAgent* PeekLeader() const { return mLeader; }
    void SetLeader(TEntAgent* agent) { mLeader = agent; }
    TEntAgent* ChooseLeaderExcept(TEntAgent* excluded);
    void OnMemberIncapacitated(TEntAgent* agent);
    const std::vector<TEntAgent*>& GetMembers() const { return mMembers; }
    static int GetMaxGroupSize() { return kMaxGroupSize; }
    int32_t GetMaxSize() const { return mMaxSize; }

    // --- Behaviour ---
    int32_t GetBehaviourKind(TEntAgent* agent);
    bool ShouldLeave();
    void SetOverrideForAll(const char* name, bool breakable);
    void CancelOverrideForAll();
    void AdjustAllModifiers(int index, float amount);

    // --- Purposes ---
    void AddOperation(int32_t purpose);
    uint32_t GetOperationSet() const { return mOperationSet; }
    bool HasPurpose(int32_t purpose) const { return (mOperationSet & (1u << purpose)) != 0; }
    void SetThresholds(float investigate, float retrieve, float sabotage, float assault);
    float GetThreshold(int32_t purpose) const { return purpose >= 0 && purpose < 4 ? mThresholds[purpose] : 0.0f; }
    void AddInterestingItem(uint32_t descriptionID) { mInterestingItems.push_back(descriptionID); }
    bool FindInterestingItem(uint32_t descriptionID) const;
    static const char* GetPurposeName(int32_t purpose);
    static int32_t ParsePurposeLetter(const char* text);

    // --- Heat and time ---
    void CollectHeat(TEntAgent* agent, TEntity* object);
    void OnObjectInvestigated(TEntAgent* agent, TEntity* object);
    void ReduceCollectedHeat(float amount);
    void ReduceCollectedHeatByDescription(TEntAgent* agent, TEntityDescription* description);
    void SetCollectedHeat(float value) { mCollectedHeat = value; }
    float GetCollectedHeat() const { return mCollectedHeat; }
    void SetTemporaryHeat(float heat, float seconds) {
        mTemporaryHeat = heat;
        mTemporaryTimer = seconds;
    }
    float GetTemporaryHeat() const { return mTemporaryHeat; }
    void UpdateMissionTime();
    void ForceLeave();
    float GetMissionTime() const { return mMissionTime; }
    void SetMissionTime(float seconds) { mMissionTime = seconds; }
    const TDate& GetStartDate() const { return mStartDate; }
    void SetStartDate(const TDate& date) { mStartDate = date; }

    // --- State ---
    void SetGroupState(int32_t state);
    int32_t GetGroupState() const { return mGroupState; }
    bool IsSpottedByCamera() const;
    void MarkSpottedByCamera();
    void OnObjectDestroyed(TEntAgent* agent, TEntity* object);
    void HandleMessage(TEntAgent*, uint32_t) {}
    // The spawn point the group leaves by, while it stands: once it is
    // destroyed the group has none and books another.
    TEntSpawn* GetEscapeSpawn() const;
    TEntity* GetAgency() const { return mAgency; }
    // The link the sending law agency sets (not owned).
    void SetAgency(TEntity* agency) { mAgency = agency; }

    // --- Scripted targets ---
    void SetPreferedObject(uint32_t id, int32_t reason) {
        mPreferedObjectID = id;
        mPreferedObjectInteractionReason = reason;
    }
    bool HasPreferedObject() const { return mPreferedObjectID != 0; }
    uint32_t GetPreferedObjectID() const { return mPreferedObjectID; }
    int32_t GetPreferedObjectInteractionReason() const { return mPreferedObjectInteractionReason; }
    void SetPreferedRoomType(int32_t type) { mPreferedRoomType = type; }
    bool HasPreferedRoomType() const { return mPreferedRoomType != -1; }
    int32_t GetPreferedRoomType() const { return mPreferedRoomType; }
    void SetLeaveWhenExplored(bool leave) { mLeaveWhenExplored = leave; }

    // --- Copies and whole-system upkeep ---
    void CopyGroupState(TEntAgentGroup* other);
    void MergeMemoryFrom(TEntAgentGroup* other);
    static void RemoveFromAllGroupMemories(TEntRoom* room);
    static void RefreshAllRoomMemories();
    // A room made or reshaped during play over tiles a group has explored
    // joins that group's memory, as the refresh after a load would add it.
    static void AddRoomToExplorerMemories(TEntRoom* room);

    // --- Perception ---
    TAgentMemory* GetMemory() const { return mMemory.get(); }
    bool IsTileExplored(int index) const;
    bool IsPositionExplored(const TVector3& position) const;
    void SetTileExplored(int index);
    void ExploreTile(int index);
    void ExplorePosition(const TVector3& position);
    void ExploreFromMember(TEntAgent* member, float angle);
    void ExploreEntity(TEntity* entity);
    bool IsRoomExplored(TEntRoom* room);
    const std::vector<uint32_t>& GetExploredTiles() const { return mExploredTiles; }
    void ScanEntities();
    void ConsiderObject(TEntity* entity);
    void ConsiderCharacter(TEntCharacter* character, bool noticed);
    void NoticeCharacter(TEntCharacter* character) { ConsiderCharacter(character, true); }
    TEntAgent* GetMemberThatCanSee(TEntCharacter* character);
    // Whether a member in cover might see the character (from the cover
    // tile, whatever the distance).
    bool HasMemberInCover() const;
    int32_t ChoosePurpose(TEntity* entity, float* rating, float* threshold);
    bool LeaderMeetsThreshold(TEntity* entity, int32_t purpose);
    void PanicMembers(TEntity* source, bool breakOverride);
    void UpdateCharacterMemory();
    // Drops the destroyed characters from the memory and the target list.
    void ForgetDestroyedCharacters();
    void UpdateRoomSearch();
    void UpdateTargets();
    // DF_AgentLOS and DF_AgentTargets, for the console's active group.
    void ShowDebugDisplays();
    void RemoveTarget(TEntCharacter* character);
    TEntCharacter* ChooseTarget(TEntAgent* member, float* score);
    TEntCharacter* FindAttackerTarget(TEntAgent* member, float* force);
    const std::vector<TTarget>& GetTargets() const { return mTargets; }

    // --- Formation ---
    void UpdateFormation();

private:
    void UnlinkMember(TEntAgent* agent);
    void CancelEscapeSpawn();
    void RoomOfTileToMemory(TGridTile* tile);
    // The object's heat joins the collected heat and the event is posted.
    void AddObjectHeat(TEntAgent* agent, TEntity* object, const TEventID& event);
    float WeightedRatingOf(TEntity* entity, float evidence, float value, float threat) const;
    void EnsureExploredTiles();
    // The attribute fractions of the active members over all members (0
    // without members or for an attribute that is none of the five).
    float MeanAttributeFraction(int32_t attribute) const;

    int32_t mGroupState = kGroupRelaxed;
    float mCollectedHeat = 0.0f;
    float mTemporaryHeat = 0.0f;
    float mTemporaryTimer = 0.0f;
    uint32_t mOperationSet = 0;
    std::vector<TEntAgent*> mMembers; // one reference each
    std::vector<uint32_t> mMemberIDs; // until resolved after loading
    int32_t mMaxSize = 0;
    std::vector<uint32_t> mExploredTiles;
    std::unique_ptr<TAgentMemory> mMemory;
    float mUpdateTimer = 0.0f;
    float mLOSTimer = 0.0f;
    float mMissionTime = 0.0f;
    TEntity* mAgency = nullptr;
    float mThresholds[kPurposeCount] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<TTarget> mTargets;
    std::vector<uint32_t> mInterestingItems;
    TEntAgent* mLeader = nullptr;
    uint32_t mLeaderID = 0;
    TDate mStartDate;
    TEntityByID<TEntSpawn> mEscapeSpawn; // booked while it stands
    uint32_t mPreferedObjectID = 0;
    int32_t mPreferedObjectInteractionReason = -1;
    int32_t mPreferedRoomType = -1;
    bool mLeaveWhenExplored = true;
    bool mMustLeave = false;
    bool mMissionTimeLoaded = false;
    bool mStartDateLoaded = false;
    // The formation's work lists, kept from one call to the next.
    std::vector<TEntAgent*> mFormationAgents;
    std::vector<TGridTile*> mFormationTiles;
};
