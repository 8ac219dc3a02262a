#pragma once
// TEntLawAgency (entity type 28): one of the five agencies hunting the
// player, known by its Region number 0 to 4. It keeps a heat and a
// notoriety level (0 to 100), counts down to its next response, makes hyper
// checks while its heat has lately risen, and answers by sending agent
// groups, super-agent groups and tourist couples to the island through its
// spawn points. Agents coming home report what they stole and the heat
// their group gathered.
//
// Record, after the entity's block: "Region=", "NotorietyLevel=", then
// (not while an island transfer is saved) "HeatLevel=",
// "TimeUntilResponse=", "HyperChecksLeft=", "HyperTimer=" and one
// "AgentGroup=" per group; then "HeatDecreaseTimer=",
// "DesiredTouristPopulation=", "InvestigateTimer=", "Enabled=",
// "SuperAgentLocked=", "SuperAgentDefeated=", "SuperAgentDefeatable=",
// "SuperAgentChance=", "SuperAgentAttritionPiece=" (with a piece),
// "GoneMad=", "---".
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/IDHashTable.h"

#include <vector>

class TEntAgentGroup;
class TEntAgent;
class TGridTile;
template <class T>
class TCVar;

// Directly placed debug groups appear on their tile at once.
extern TCVar<bool> DF_AddInstant;

// One kind of agent an agency sends: from which heat and notoriety, for
// which purposes (bits 1 I, 2 R, 4 S, 8 A) and in what numbers.
struct TLawAgentEntry {
    uint32_t mAgentID = 0;
    int32_t mMinHeat = 0;
    int32_t mMinNotoriety = 0;
    uint32_t mPurposes = 0;
    int32_t mBaseSize = 1;
    int32_t mSizeStep = 0;
    int32_t mLeastIncrease = 0;
    int32_t mGreatestIncrease = 0;
    int32_t mLargestSize = 1;
};

// From a heat threshold on: a weight in percent and a threshold per purpose.
struct TLawMissionEntry {
    int32_t mHeatThreshold = 0;
    int32_t mWeights[4] = {0, 0, 0, 0};
    float mThresholds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class TEntLawAgencyDescription : public TEntityDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_LawAgency; }
    bool IsOfType(int32_t type) const override { return type == ET_LawAgency || type == 0; }
    // The entries open to the level, notoriety and purpose whose heat plus
    // notoriety minimum lies within 30 of the best of them.
    void SelectAgentEntries(int32_t level, int32_t notoriety, int32_t purpose,
                            std::vector<const TLawAgentEntry*>& out) const;

    // A description without a value keeps these; a zero hyper interval adds
    // no hyper checks.
    float mBaseResponseTime = 600.0f;
    float mHeatToTimeRatio = 0.0f;
    float mHyperMultiplier = 0.0f;
    float mHyperCheckInterval = 10.0f;
    float mTimePerHeatDecrease = 60.0f;
    std::vector<TLawAgentEntry> mAgentEntries;
    std::vector<TLawMissionEntry> mMissionEntries;
    uint32_t mBodyBagID = 0;
    int32_t mTouristPopulation = 0;
    int32_t mMaxTouristStayDays = 7;
    float mTouristThresholds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mHeatPerPanickedTourist = 0.0f;
    uint32_t mSwagBagID = 0;
    float mInvestigationTime = 10.0f;
    float mTemporaryHeatForAttack = 1.0f;
    float mTemporaryHeatLasts = 60.0f;
    float mIncreaseThreatModPerAttack = 0.1f;
    float mNotorietyDecreasePerObjectRetrieved = 5.0f;
    float mHeatDecreaseForNothingFound = 1.0f;
    uint32_t mSuperAgentID = 0;
    float mSuperAgentChance = 0.05f;
    float mSuperAgentThresholds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t mSuperAgentOperationType = 0;
    uint32_t mAttritionPieceID = 0;
    uint32_t mSuperAgentAttritionPieceID = 0;
    float mWorldDominationHeatInterval = 0.0f;
    int32_t mWorldDominationHeatDecay = 0;
    TString mAgencyLogo;
    uint32_t mMaleTouristID = 900;
    uint32_t mFemaleTouristID = 901;

private:
    bool mAgentEntriesRead = false;
    bool mMissionEntriesRead = false;
};

class TEntLawAgency : public TEntity {
public:
    static constexpr int32_t kAgencyCount = 5;
    static constexpr uint32_t kAgentGroupDescription = 1500;
    static constexpr uint32_t kTouristGroupDescription = 1501;
    static TIDHashTable<TEntLawAgency>& GetInstances();

    TEntLawAgency(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                  uint32_t id);
    ~TEntLawAgency() override;

    // --- Entity operations ---
    bool ShouldSave() override { return true; }
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;

    const TEntLawAgencyDescription* GetAgencyDescription() const;

    // --- Heat and notoriety ---
    void ChangeHeat(int32_t delta);
    void ChangeNotoriety(int32_t delta);
    void SetWorldHeat(int32_t heat);
    float GetResponseTime(int32_t notoriety) const;
    // min(HeatLevel + WorldHeat, 100).
    int32_t GetHeat() const;
    int32_t GetHeatLevel() const { return mHeatLevel; }
    int32_t GetWorldHeat() const { return mWorldHeat; }
    int32_t GetNotorietyLevel() const { return mNotorietyLevel; }
    float GetTimeUntilResponse() const { return mTimeUntilResponse; }
    int32_t GetHyperChecksLeft() const { return mHyperChecksLeft; }
    float GetInvestigateTimer() const { return mInvestigateTimer; }
    void SetTimeUntilResponse(float seconds) { mTimeUntilResponse = seconds; }
    int32_t GetDesiredTouristPopulation() const { return mDesiredTouristPopulation; }
    void SetDesiredTouristPopulation(int32_t count) { mDesiredTouristPopulation = count; }

    // --- Switches ---
    int32_t GetRegion() const { return mRegion; }
    void SetRegion(int32_t region) { mRegion = region; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsGoneMad() const { return mGoneMad; }
    void SetGoneMad(bool mad) { mGoneMad = mad; }
    bool IsSuperAgentLocked() const { return mSuperAgentLocked; }
    bool IsSuperAgentDefeated() const { return mSuperAgentDefeated; }
    bool IsSuperAgentDefeatable() const { return mSuperAgentDefeatable; }
    void SetSuperAgentLocked(bool on) { mSuperAgentLocked = on; }
    void SetSuperAgentDefeated(bool on) { mSuperAgentDefeated = on; }
    void SetSuperAgentDefeatable(bool on) { mSuperAgentDefeatable = on; }
    float GetSuperAgentChance() const { return mSuperAgentChance; }
    TEntity* GetSuperAgentAttritionPiece() const { return mSuperAgentPiece; }
    bool CanSendSuperAgent() const;
    void CallSuperAgent();

    // --- Values the agents read ---
    uint32_t GetSwagBagID() const;
    uint32_t GetBodyBagID() const;

    // --- Groups ---
    const std::vector<TEntAgentGroup*>& GetAgentGroups() const { return mAgentGroups; }
    TEntAgentGroup* AddAgentGroup(TEntAgentGroup* group);
    void RemoveAgentGroup(TEntAgentGroup* group);
    // The group's own Destroy: out of the list and unlinked, not destroyed.
    void ForgetAgentGroup(TEntAgentGroup* group);
    void OnAgentLeft(TEntAgent* agent, TEntAgentGroup* group);
    void SpawnTourists();
    TEntAgentGroup* CreateAgentGroup();
    TEntAgentGroup* CreateSuperAgentGroup();
    TEntAgentGroup* CreateMissionTouristGroup(uint32_t agentID, const TVector3& position);
    TEntAgentGroup* SendScriptedGroup(uint32_t agentID, int32_t count, int32_t spawnType, uint32_t itemID,
                                      int32_t purpose, uint32_t groupDescriptionID, float threshold, bool sendNow);
    bool SendDebugGroup(uint32_t agentID, int32_t count, const char* purposeLetter, uint32_t groupDescriptionID,
                        const TVector3& position);
    bool DispatchGroup(TEntAgentGroup* group, int32_t spawnType, bool acceptBusy, bool placeDirectly, TGridTile* tile);

private:
    void ProcessSuperAgentPiece();
    // Steps 6 and 7 of a frame: whether a group is to be sent.
    bool ProcessResponse(float dt);
    void SendResponse();
    int32_t CountAgentTypeGroups() const;
    void ReleasePiece();
    // A new group of the description at the agency, in the game.
    TEntAgentGroup* NewGroup(uint32_t descriptionID);
    // A new member of the description at the position, in the game and group.
    TEntAgent* NewMember(TEntAgentGroup* group, uint32_t agentID, const TVector3& position);
    // Refuses a group: out of the list, unlinked, released and destroyed.
    void DropGroup(TEntAgentGroup* group);

    int32_t mRegion = -1;
    int32_t mHeatLevel = 0;
    int32_t mWorldHeat = 0;
    int32_t mNotorietyLevel = 0;
    float mTimeUntilResponse = 0.0f;
    float mHyperTimer = 0.0f;
    int32_t mHyperChecksLeft = 0;
    float mHeatDecreaseTimer = 0.0f;
    float mInvestigateTimer = 0.0f;
    int32_t mDesiredTouristPopulation = 0;
    bool mEnabled = true;
    bool mGoneMad = false;
    bool mSuperAgentLocked = true;
    bool mSuperAgentDefeatable = false;
    bool mSuperAgentDefeated = false;
    float mSuperAgentChance = 0.05f;
    TEntity* mSuperAgentPiece = nullptr;       // counted
    std::vector<TEntAgentGroup*> mAgentGroups; // counted
    std::vector<uint32_t> mLoadedGroupIDs;
    uint32_t mLoadedPieceID = 0;
};

// The agency whose Region is the number, or null.
TEntLawAgency* FindLawAgency(int32_t region);
// The agency that sent the group of an agent, or null.
TEntLawAgency* AsLawAgency(TEntity* entity);
int32_t GetTotalNotoriety();
// Sum of every agency's min(HeatLevel + WorldHeat, 100).
int32_t GetTotalHeat();
void SetAllLawAgenciesEnabled(bool enabled);
void StartGlobalMadness();
void StopGlobalMadness();
// After a level is read: five agencies from descriptions 1550 to 1554 when
// the level has none.
void CreateLawAgenciesIfNone();

// The console's current agency (a Region number, 1 at start), spawn type
// (-1: any) and specific spawn point (0: none).
int32_t& CurrentLawAgencyRegion();
int32_t& DebugSpawnType();
uint32_t& DebugSpecificSpawnID();
void ResetLawAgencyDebugSettings();

// The cheat shortcuts: the current agency responds at once, or its heat or
// notoriety goes up or down by 5.
void SummonAgentShortcut();
void IncreaseHeatShortcut();
void DecreaseHeatShortcut();
void IncreaseNotorietyShortcut();
void DecreaseNotorietyShortcut();
