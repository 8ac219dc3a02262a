#pragma once
// TEntWorldDominationManager (entity type 47, description 50021): the
// world-map state that belongs to no single region. It holds the twenty
// world regions by index (description ID - 50000), the player's world
// information level and how long a drop of it is remembered, five world
// modifiers fed by base objects, looted cash waiting to be delivered to the
// base as a briefcase, the recalculation of each law agency's world heat from
// its regions, and the switch that enables world domination. One manager
// lives per level, made on first use by GetWorldDominationManager.
//
// World modifiers: 0 plotting points for every region, 1 looting interval
// percentage, 2 henchman return speed-up, 3 heat interval reduction, 4 loot
// bonus percentage.
//
// Minions sent abroad: each request for a minion of a description in a
// region is filled by a mission order that gathers the minion at a spawn
// point; the spawn point's transport takes the gathered minions away and a
// world helicopter flies them to their regions. Minions flagged to come back
// are picked up by a helicopter and re-enter the base as passengers of a
// spawn point. Two counts per description follow them: away (out of the
// base) and committed (unfilled requests, less those on their way back);
// both are rebuilt after loading, never saved.
//
// Record, after the entity's block: per request "RequestedID=",
// "RequestedForRegion=", "FilledByMinion=" (filled only) and "FinishRequest";
// "MissionOrder=" and "WaitingForSpawn=" (not in an island transfer);
// "WaitingToBeReturned=" per character; "ReturnRequest=" per region;
// "MemoryTimeLeft=", "CurrentInfoLevel=", "ActualInfoLevel=", "MemoryLength=",
// five "WorldModifier=<index>,<value>" (these left out while an island
// transfer is written), "CashToReturn=", "CashTickerTimeLeft=" (the seconds
// to the next cash delivery; not in a transfer), the flag "Disabled" when switched
// off, "ReturningHenchman=" and "ReturningDelay=" per henchman due back, the
// world event log after "EventQueue" (not empty, not in a transfer), "---".
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/WorldMap/IntervalTicker.h"
#include "DravexGame/WorldMap/WorldEventLog.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class TEntCharacter;
class TEntSpawn;
class TEntWorldHelicopter;
class TEntWorldRegion;
class TMissionOrder;

class TEntWorldDominationManagerDescription : public TEntityDescription {
public:
    enum TRatingKind { RatingPlotting = 0, RatingLooting = 1, RatingToughness = 2 };

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_WorldDominationManager; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_WorldDominationManager, type); }

    // 0 to 5: how many thresholds of the kind the value reaches (toughness
    // counts down from 5).
    int32_t GetRating(int32_t kind, int32_t value) const;

    int32_t mPlottingDecay = 0;
    float mPlottingInterval = 0.0f;
    float mLootingInterval = 0.0f;
    int32_t mChanceOfJusticePresence = 0;
    float mJusticePresenceCheckInterval = 0.0f;
    float mHenchmanReturnDelay = 0.0f;
    float mAttritionFocusDuration = 0.0f;
    float mActFocusDuration = 0.0f;
    float mCharacterFocusDuration = 0.0f;
    float mHidingDuration = 0.0f;
    std::array<std::array<int32_t, 5>, 3> mRatingThresholds{};
    int32_t mJusticePresenceIncrement = 0;
    int32_t mJusticePresenceIncrementInterval = 0;
};

class TEntWorldDominationManager : public TEntity {
public:
    static constexpr uint32_t kDescriptionID = 50021;
    static constexpr uint32_t kFirstRegionID = 50000;
    static constexpr int32_t kRegionCount = 20;
    static constexpr int32_t kWorldModifierCount = 5;
    static constexpr int32_t kAgencyCount = 5;
    // Made available to the local player when world domination is enabled.
    static constexpr uint32_t kEnabledEntityDescription = 1451;

    using TEntity::TEntity;
    ~TEntWorldDominationManager() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void AddToWorld() override {}

    const TEntWorldDominationManagerDescription* GetManagerDescription() const;

    // --- Regions ---
    TEntWorldRegion* GetRegion(uint32_t descriptionID) const;
    TEntWorldRegion* GetRegionByIndex(uint32_t index) const;
    void RegisterRegion(TEntWorldRegion* region);

    // --- Information level ---
    void AdjustInfoLevel(int32_t delta);
    void AdjustMemoryLength(int32_t delta);
    float GetMemoryTimeLeft() const { return mMemoryTimeLeft; }
    int32_t GetActualInfoLevel() const { return mActualInfoLevel; }
    int32_t GetCurrentInfoLevel() const { return mCurrentInfoLevel; }
    int32_t GetMemoryLength() const { return mMemoryLength; }

    // --- World modifiers (index 0 to 4; others are ignored and read 0) ---
    void AddWorldModifier(int32_t index, int32_t delta);
    int32_t GetWorldModifier(int32_t index) const;
    float GetLootingInterval() const;

    // --- Cash and heat ---
    void AddCashToReturn(int32_t amount) { mCashToReturn += amount; }
    int32_t GetCashToReturn() const { return mCashToReturn; }
    void SetHeatDirty() { mHeatDirty = true; }
    bool IsHeatDirty() const { return mHeatDirty; }
    void UpdateAgencyHeat(bool print);

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return mEnabled; }

    // An attrition piece of the description in a region of the agency, or
    // null when the agency holds too few regions for the draw.
    TEntity* CreateAttritionInAgencyRegion(int32_t agency, uint32_t descriptionID);

    // Rolls for each minion against the risk modifier; a lost henchman comes
    // back after a delay, any other lost minion is destroyed. True when
    // someone was lost; the deaths count them by description.
    bool RollAttrition(const std::vector<TEntCharacter*>& minions, int32_t risk, TEntWorldRegion* region,
                       std::map<uint32_t, int32_t>& deaths);

    // Queues a record for the world map's replay.
    void PostWorldEvent(std::unique_ptr<TWorldEvent> record) { mEventLog.Add(std::move(record)); }
    TWorldEventLog& GetEventLog() { return mEventLog; }

    // --- Minions abroad ---
    struct TMissionRequest {
        uint32_t mDescriptionID = 0;
        TEntCharacter* mFilledBy = nullptr; // counted
        TEntWorldRegion* mRegion = nullptr;
        uint32_t mLoadedRegionID = 0;
        uint32_t mLoadedMinionID = 0;
    };
    struct TReturningHenchman {
        TEntCharacter* mHenchman; // counted
        float mDelay;
    };
    static constexpr uint32_t kHelicopterDescriptionID = 50022;

    // One more minion of the description for the region, when one is free.
    void RequestMinion(uint32_t descriptionID, TEntWorldRegion* region);
    // One fewer: cancels an unfilled request or flags a present minion.
    void RecallMinion(uint32_t descriptionID, TEntWorldRegion* region);
    int32_t GetAwayCount(uint32_t descriptionID) { return mAwayCounts[descriptionID]; }
    int32_t GetCommittedCount(uint32_t descriptionID) { return mCommittedCounts[descriptionID]; }
    // Minions of the description the local player has in the base and
    // neither away nor promised.
    int32_t GetAvailableCount(uint32_t descriptionID);
    void FillRequest(TEntCharacter* minion);
    void CancelRequest(uint32_t descriptionID, TEntWorldRegion* region);
    // The region of the first unfilled request of the minion's kind, taken
    // off the list, or null.
    TEntWorldRegion* TakeRequestForMinion(TEntCharacter* minion);
    void AddAway(uint32_t descriptionID) { ++mAwayCounts[descriptionID]; }
    // A minion away from the base is gone for good.
    void RemoveAway(uint32_t descriptionID) { --mAwayCounts[descriptionID]; }
    void SubtractCommitted(uint32_t descriptionID, int32_t n) { mCommittedCounts[descriptionID] -= n; }
    // The character, with a reference of the list's own, waits for a spawn
    // point to bring it in.
    void AddWaitingToBeReturned(TEntCharacter* character);
    void AddReturningHenchman(TEntCharacter* henchman, float delay);
    bool IsReturningHenchman(const TEntity* entity) const;
    void CollectReturnRequests(TEntWorldHelicopter* helicopter);
    TEntWorldHelicopter* LaunchHelicopter();
    void LaunchHelicopterIfNone();

    const std::vector<TMissionRequest>& GetRequests() const { return mRequests; }
    TMissionOrder* GetMissionOrder() const { return mMissionOrder; }
    // The spawn point the gathered minions wait at, while it stands (the
    // play checks aim at its depot).
    TEntSpawn* GetWaitingForSpawn() const;
    // The ID of that spawn point, whether or not it still stands; 0 when the
    // minions wait for none.
    uint32_t GetWaitingForSpawnID() const { return mWaitingForSpawn.GetID(); }
    const std::vector<TEntCharacter*>& GetWaitingToBeReturned() const { return mWaitingToBeReturned; }
    const std::vector<TEntWorldRegion*>& GetReturnRequests() const { return mReturnRequests; }
    const std::vector<TReturningHenchman>& GetReturningHenchmen() const { return mReturningHenchmen; }
    void SetForceLaunch() { mForceLaunch = true; }

private:
    // The frame's mission steps.
    void LaunchGathered();
    void OrderUnfilledRequests();
    // A mission order whose spawn point went (its depot burnt or sold)
    // gathers at another open one; with none open, its minions go back to
    // the base and the next order waits for one.
    void KeepMissionSpawnPoint();
    void Depart();
    void BringBackWaiting();
    void ReturnHenchmen(float seconds);
    void MakeMissionOrder();
    void ReleaseMissionOrder();
    void ReleaseMissionLists();
    void RebuildCounts();
    void SaveMissions(TAsciiOutFilter& filter) const;
    void SaveHenchmen(TAsciiOutFilter& filter) const;
    bool LoadMissionKey(int key);

    void CreateRegions();
    void ReleaseRegions();
    void CountDownMemory(float seconds);
    void DeliverCash(float seconds);

    int32_t mActualInfoLevel = 0;
    int32_t mCurrentInfoLevel = 0;
    int32_t mMemoryLength = 0;
    std::array<int32_t, kWorldModifierCount> mWorldModifiers{};
    bool mEnabled = true;
    float mMemoryTimeLeft = -1.0f;
    bool mHeatDirty = false;
    int32_t mCashToReturn = 0;
    TIntervalTicker mCashTicker{1.0f, 1.0f};
    std::array<TEntWorldRegion*, kRegionCount> mRegions{};
    TWorldEventLog mEventLog;

    std::map<uint32_t, int32_t> mAwayCounts;
    std::map<uint32_t, int32_t> mCommittedCounts;
    std::vector<TMissionRequest> mRequests;
    TMissionRequest mRequestRead;           // the request a record is filling
    TMissionOrder* mMissionOrder = nullptr; // counted
    // Set from departure to launch; a spawn point destroyed meanwhile has
    // taken its vehicle along, which launches the helicopter.
    TEntityByID<TEntSpawn> mWaitingForSpawn;
    uint32_t mLoadedSpawnID = 0;
    bool mForceLaunch = false;
    std::vector<TEntWorldRegion*> mReturnRequests;
    std::vector<uint32_t> mLoadedReturnRequestIDs;
    std::vector<TEntCharacter*> mWaitingToBeReturned; // counted
    std::vector<TReturningHenchman> mReturningHenchmen;
    // Entity IDs read from a record, resolved after loading.
    std::vector<uint32_t> mLoadedWaitingIDs;
    std::vector<std::pair<uint32_t, float>> mLoadedHenchmen;
    uint32_t mHenchmanReadID = 0; // "ReturningHenchman" waiting for its delay
};

// The level's manager, made (with its regions, unless a level file is being
// read) on first use. Null only when the level has no manager description.
TEntWorldDominationManager* GetWorldDominationManager();
// The manager when one exists, without making one.
TEntWorldDominationManager* FindWorldDominationManager();
// A minion that regions and acts drop from their lists: no longer active,
// or a henchman the manager is bringing home.
bool IsLostMinion(const TEntity* minion);

// The stealing interval of the regions, seconds (0 without a manager).
float GetWorldDominationLootingInterval();
// The cash of every stealing region with the loot bonus (0 without a
// manager).
int32_t GetWorldDominationIncome();
