#pragma once
// TPlayer: one side of the game. The session always holds the neutral side
// (ID 0) and the sides 1001 and 1002, all lightweight; a level adds its own
// full players, the last of which is the local, human player. A player holds
// its money figure (the strong rooms hold the money itself), what it may
// build, what it knows from the glossary, its base alert level with the
// alert sound, its type counts, the minion recruitment and population
// figures and, for a full player only, the record parts: objectives,
// research, empire statistics, security networks and the message log.
//
// Level-file record (full players only), one "Key=value" line each:
//   Player, PlayerName, DravexEntityID, Cash, EntityAvailable=<id> <0|1>,
//   KnownGlossary, WatchedVideo, AutoShowEntry, AlertStatus, Objectives,
//   ResearchData=3, EmpireStats2, MessageLogData=2, MinionRecruitmentCost,
//   MinionRecruitmentRate, DesiredMinionCount=<desc>,<count>,
//   PopulationLimit, SecondsSinceLastAutoSpawned, MinionRecruitmentTimer
//   (when it is not the 1 second a change of the recruitment sets).
// While the island transfer saves or restores a player, the lines Player,
// DravexEntityID, AlertStatus, Objectives, MessageLogData and
// PopulationLimit are left out.
//
// Game thread only.
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"

#include <cstdint>

class TAlertHistory;
class TAsciiInFilter;
class TAsciiOutFilter;
class TEmpireStats;
class TEntity;
class TEntityDescription;
class TGameEvent;
class TObjectiveList;
class TResearchManager;
class TSecurityNetworks;
template <class T>
class TCVar;

class TPlayer : public TBaseAllocator {
public:
    static constexpr int kMinionTypeCount = 13;
    static constexpr uint32_t kBasicMinionDescription = 100;

    enum TAlertStatus : int32_t { AlertGreen = 0, AlertAmber = 1, AlertRed = 2 };
    // "Green", "Amber", "Red"; null outside 0..2.
    static const char* AlertStatusName(int32_t status);
    // The exact name's status, or -1.
    static int32_t AlertStatusFromName(const char* name);

    TPlayer(int32_t id, bool full);
    virtual ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    int32_t GetPlayerID() const { return mID; }
    bool IsFull() const { return mFull; }
    bool HasMessageLog() const { return mMessageLog != nullptr; }
    uint32_t GetDravexEntityID() const { return mDravexEntityID; }
    void SetDravexEntityID(uint32_t id) { mDravexEntityID = id; }
    const TString& GetName() const { return mName; }
    void SetName(const char* name) { mName = name; }

    // The record after the "Player=" line; stops at the first line it does
    // not know, which stays for the level reader. Status 0.
    TError Load(TAsciiInFilter& filter);
    TError Save(TAsciiOutFilter& filter);

    // --- Money ---
    void AddMoney(int32_t mode, int32_t amount);
    void RemoveMoney(int32_t mode, int32_t amount);
    // Cash = the money of every strong room.
    void UpdateCash();
    int32_t GetCash() const { return mCash; }

    // --- Availability ---
    bool SetEntityAvailable(uint32_t descriptionID, bool available, bool isNew, bool notify);
    bool IsEntityAvailable(uint32_t descriptionID) const;
    void SetNewFlag(uint32_t descriptionID, bool value);
    bool IsNew(uint32_t descriptionID) const;
    void MakeAllAvailable();
    void MakeAllUnavailable();

    // --- Glossary ---
    void SetKnownGlossary(uint32_t id, bool known);
    bool IsGlossaryKnown(uint32_t id) const { return mKnownGlossary.count(id) != 0; }
    void SetWatchedVideo(uint32_t id, bool watched);
    bool IsVideoWatched(uint32_t id) const { return mWatchedVideos.count(id) != 0; }
    void AddAutoShowEntry(uint32_t id);
    const TLibList<uint32_t>& GetAutoShowEntries() const { return mAutoShowEntries; }

    // --- Alerts and messages ---
    void SetAlertStatus(int32_t level);
    int32_t GetAlertStatus() const { return mAlertStatus; }
    uint32_t GetAlertSound() const { return mAlertSound; }
    void AddToMessageLog(const TGameEvent& event);
    void NotifyOutOfCash(TEntity* entity);
    void NotifyUndeliverableCash(TEntity* entity);

    void RecountObjectCapabilities(TEntity* object);
    int32_t GetCapabilityCount(int index) const { return mCapabilityCounts[index]; }

    // --- Cursor checks ---
    bool OwnsEntity(TEntity* entity) const;

    // --- Avatar bonus factors ---
    float GetShortStayAgentsFactor() const;
    float GetLoyalWorkersReduction() const;
    float GetLoyalWorkersIncrease() const;

    // --- Minion recruitment and population (PlayerRecruitment.cpp) ---
    void SetRecruitment(int32_t batch, int32_t cost, int32_t interval);
    int32_t GetRecruitmentBatch() const { return mRecruitmentBatch; }
    int32_t GetRecruitmentCost() const { return mRecruitmentCost; }
    int32_t GetRecruitmentInterval() const { return mRecruitmentInterval; }
    float GetRecruitmentTimer() const { return mRecruitmentTimer; }
    float GetSecondsSinceLastAutoSpawn() const { return mSecondsSinceLastAutoSpawn; }
    int32_t GetDesiredMinionCount(const TEntityDescription* minionDescription) const;
    void SetDesiredMinionCount(const TEntityDescription* minionDescription, int32_t count);
    int32_t GetDesiredMinionCountByIndex(int32_t index) const;
    void AddPopulationBonus(int32_t n) { mPopulationBonus += n; }
    void RemovePopulationBonus(int32_t n) { mPopulationBonus -= n; }
    int32_t GetPopulationBonus() const { return mPopulationBonus; }
    void SetPopulationLimit(int32_t n) { mPopulationLimit = n; }
    void ClearPopulationLimit() { mPopulationLimit = -1; }
    int32_t GetPopulationLimit() const { return mPopulationLimit; }
    int32_t GetPopulationCap() const;
    int32_t GetMinionCount();
    bool IsOverOrdered() const { return mOverOrdered; }
    void CheckMinionOrders();
    void AutoRecruit();
    void BalanceMinionTypes();

    // --- Parts ---
    TEntityTypeCounts& GetTypeCounts() { return *mTypeCounts; }
    TLibMap<uint32_t, int32_t>& GetUniqueObjectsPlaced() { return mUniqueObjectsPlaced; }
    TObjectiveList* GetObjectives() const { return mObjectives; }
    TResearchManager* GetResearch() const { return mResearch; }
    TEmpireStats* GetEmpireStats() const { return mEmpireStats; }
    TSecurityNetworks* GetSecurityNetworks() const { return mSecurityNetworks; }
    TAlertHistory* GetMessageLog() const { return mMessageLog; }

    // Once per game frame, for the local player only.
    void Process();

private:
    typedef TLibMap<uint32_t, bool> TAvailabilityMap;

    // The map a description belongs to, or null.
    TAvailabilityMap* MapFor(const TEntityDescription* description);
    const TAvailabilityMap* FindEntry(uint32_t descriptionID) const;
    bool IsLocal() const;
    TEntity* GetAvatar(int32_t bonusType, float& modifier) const;
    bool LoadEmpireStats(TAsciiInFilter& filter);
    void LoadDesiredMinionCount();
    void ResetRecruitment();
    void RestoreGlossary();
    void ShowNextAutoShowEntry();

    int32_t mID;
    uint32_t mDravexEntityID = 0;
    TString mName;
    bool mFull;
    int32_t mCash = 0;
    TTime mNextOutOfCashTime = TTime::Zero;
    TTime mNextUndeliverableCashTime = TTime::Zero;
    int32_t mCapabilityCounts[2] = {0, 0};
    // Minion management.
    int32_t mDesiredMinionCounts[kMinionTypeCount] = {};
    bool mOverOrdered = false;
    int32_t mPopulationBonus = 0;
    int32_t mPopulationLimit = -1;
    float mSecondsSinceLastAutoSpawn = 0.0f;
    float mRecruitmentTimer = 1.0f;
    int32_t mRecruitmentBatch = 0;
    int32_t mRecruitmentCost = 0;
    int32_t mRecruitmentInterval = 0;
    uint32_t mLastSpawnDepotID = 0;
    int32_t mLastSeenMinionCount = -1;
    bool mGlossaryRestorationPending = false;
    TAvailabilityMap mRooms;
    TAvailabilityMap mObjects;
    TAvailabilityMap mOthers;
    int32_t mAlertStatus = AlertGreen;
    uint32_t mAlertSound = 0;
    TLibSet<uint32_t> mKnownGlossary;
    TLibSet<uint32_t> mWatchedVideos;
    TLibList<uint32_t> mAutoShowEntries;
    TEntityTypeCounts* mTypeCounts;
    TLibMap<uint32_t, int32_t> mUniqueObjectsPlaced;
    TObjectiveList* mObjectives = nullptr;
    TResearchManager* mResearch = nullptr;
    TEmpireStats* mEmpireStats = nullptr;
    TSecurityNetworks* mSecurityNetworks = nullptr;
    TAlertHistory* mMessageLog = nullptr;
};

extern TCVar<float> MessageFrequencyOutOfCash;
extern TCVar<float> MessageFrequencyUndeliverableCash;
