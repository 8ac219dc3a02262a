#pragma once
// TEntActOfInfamy (entity type 51): a mission the player runs in a world
// region with the minions present there. It becomes available once the
// region's plotting level and the agencies' total notoriety reach its
// thresholds; while it runs, perish checks roll attrition against its
// minions, and after the last check it succeeds and pays its rewards, or it
// fails when no minion is left.
//
// States: 5 waiting for thresholds (initial, and after unlocking), 0
// available, 1 running, 2 waiting after a failure or abort, 4 waiting after
// a success, 3 finished for good.
//
// Record, after the entity's block: "Minion=<id>" per minion,
// "RoundsRemaining=", "Attrition=" (the ticker's time left),
// "TimeRemaining=", "TotalTime=", "Locked" (when locked), "State=",
// "Completed=", then "DeathList" and a "Deaths=<description>,<count>" line
// per entry. The block has no closing line.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/WorldMap/IntervalTicker.h"

#include <cstdint>
#include <map>
#include <vector>

class TActObjectiveIcon;
class TEntCharacter;
class TEntLawAgency;
class TFigureBase;
class TPieSprite;
class TEntWorldRegion;
class TWorldMapEntityModel;
class TWorldMapTableScene;
template <class T>
class TCVar;

// Every act counts as available, whatever its state.
extern TCVar<bool> DF_WorldDomShowAllActs;
// Acts become available without reaching their thresholds.
extern TCVar<bool> DF_WorldDomIgnoreActThresholds;

class TEntActOfInfamyDescription : public TEntityDescription {
public:
    enum TBlipStyle : int32_t { BlipNormal = 0, BlipObjective = 1 };
    struct TCountedID {
        uint32_t mID = 0;
        int32_t mCount = 0;
        bool operator==(const TCountedID&) const = default;
    };

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_ActOfInfamy; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_ActOfInfamy, type); }

    // 0 to 9: the perish checks against the most of any act description read.
    int32_t GetDangerRating() const;

    std::vector<uint32_t> mRewardAvailable;
    std::vector<TCountedID> mRewardActual;
    float mHenchmanSkillPointsReward = 0.0f;
    uint32_t mMissionBriefingText = 0;
    int32_t mCashReward = 0;
    int32_t mHeatIncrease = 0;
    int32_t mNotorietyIncrease = 0;
    float mDuration = 0.0f;
    int32_t mNumberOfPerishChecks = 0;
    float mPositionX = 0.0f;
    float mPositionY = 0.0f;
    int32_t mPlotThreshold = 0;
    int32_t mNotorietyThreshold = 0;
    uint32_t mRegionID = 0;
    int32_t mMaxNumberOfCompletions = 1;
    float mDelayBetweenAttempts = 30.0f;
    std::vector<TCountedID> mMinionRequired;
    bool mStartLocked = false;
    TString mBaseGeometry = "Mission_FigureBase_Objective_A.GR2";
    TString mImageName;
    float mDelayBetweenCompletions = 10.0f;
    int32_t mExclusionID = 0;
    bool mAutoRestart = false;
    std::vector<TCountedID> mTakeMinionOnCompletion;
    uint32_t mRewardSound = 0;
    uint32_t mFailSound = 0;
    int32_t mBlipStyle = BlipNormal;
};

class TEntActOfInfamy : public TEntity {
public:
    enum TState : int32_t {
        Available = 0,
        Running = 1,
        WaitingAfterFailure = 2,
        Finished = 3,
        WaitingAfterSuccess = 4,
        WaitingForThresholds = 5
    };

    TEntActOfInfamy(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                    uint32_t entityID);
    ~TEntActOfInfamy() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    // The act's figure on the world-map table (ActOfInfamyFigure.cpp): a
    // blip of its style in the overview, its own model in a detail view, a
    // flag once finished.
    void AddToWorld() override;
    void RemoveFromWorld() override;
    void UpdateTransform() override;

    const TEntActOfInfamyDescription* GetActDescription() const;

    bool IsAvailable();
    bool CanStart();
    void BeginAct();
    // Posts "mission aborted", then ends the act.
    void AbortAct();
    // Failure or abort: waits DelayBetweenAttempts before it is available.
    void EndAct();
    void CompleteAct();
    // Drops the minions lost to the act (no longer active, or gone home).
    void PruneMinions();

    // The description's duration and heat increase after the region's
    // act-time and act-heat modifiers.
    float GetDuration() const;
    int32_t GetHeatIncrease() const;

    void SetLocked(bool locked);
    bool IsLocked() const { return mLocked; }
    int32_t GetState() const { return mState; }
    int32_t GetCompleted() const { return mCompleted; }
    int32_t GetRoundsRemaining() const { return mRoundsRemaining; }
    float GetTimeRemaining() const { return mTimeRemaining; }
    float GetTotalTime() const { return mTotalTime; }
    TIntervalTicker& AttritionTicker() { return mAttrition; }
    TEntWorldRegion* GetRegion() const { return mRegion; }
    const std::vector<TEntCharacter*>& GetMinions() const { return mMinions; }
    const std::map<uint32_t, int32_t>& GetDeathList() const { return mDeathList; }
    // The figure's parts on the table (null while not shown): the model,
    // the pedestal, the progress pie and the objective icon.
    TWorldMapEntityModel* GetFigureModel() const { return mFigure; }
    TFigureBase* GetFigureBase() const { return mBase; }
    TPieSprite* GetProgressDisplay() const { return mProgress; }
    TActObjectiveIcon* GetObjectiveIcon() const { return mIcon; }
    // The two-part pie of a running or failed act, made when missing.
    void CreateProgressDisplay();
    // The replay shows the act whatever its state: a figure on the table is
    // made again for it.
    void SetReplayShown(bool shown);
    bool IsReplayShown() const { return mReplayShown; }

    // Every act in the game, in creation order.
    static const std::vector<TEntActOfInfamy*>& GetAll();
    // The exclusion IDs of the running acts.
    static const std::vector<int32_t>& GetRunningExclusions();

private:
    float LoadedAttritionInterval() const;
    TEntWorldRegion* FindRegion();
    void ProcessRunning(float seconds);
    void JoinExclusions();
    void LeaveExclusions();
    void PostOutcomeRecord(bool success);
    void ClearMinions();
    void TakeMinionsOnCompletion();
    void PayRewards();
    // Shows, hides or rebuilds the figure as the table and the view want.
    void ProcessFigure(float seconds);
    // A shown figure made again for the act's new state.
    void RebuildFigure();
    // The pie's parts from the act's times (ActOfInfamyFigure.cpp).
    void UpdateProgressDisplay();
    void ReleaseProgressDisplay();
    // Places the pedestal and the figure on it.
    void PlaceFigure();

    std::vector<TEntCharacter*> mMinions; // counted
    std::vector<uint32_t> mLoadedMinionIDs;
    TIntervalTicker mAttrition;
    int32_t mRoundsRemaining = -1;
    float mTimeRemaining = -1.0f;
    float mTotalTime = -1.0f;
    int32_t mCompleted = 0;
    TEntWorldRegion* mRegion = nullptr;
    bool mRegionLooked = false;
    bool mLocked = false;
    bool mReplayShown = false;
    std::map<uint32_t, int32_t> mDeathList;
    int32_t mState = WaitingForThresholds;
    // The figure's model and the table it stands on (the table owns it).
    TWorldMapEntityModel* mFigure = nullptr;
    TWorldMapTableScene* mFigureTable = nullptr;
    TFigureBase* mBase = nullptr;
    TPieSprite* mProgress = nullptr;
    TActObjectiveIcon* mIcon = nullptr;
    bool mBuiltForOverview = true;
    float mHeading = 0.0f;
};

// Locks or unlocks the act of the description; unlocking waits for the
// thresholds again, locking a running act aborts it. Nothing happens when
// no act has the description.
void SetActLocked(uint32_t descriptionID, bool locked);

// Gives the player count of the description: agents come as a mission
// tourist group of the agency; characters and items are made at the depot
// linked to the first spawn point that accepts characters; objects are
// placed in the base near it, or refunded with "no place for object".
void AwardActualResource(TPlayer* player, TEntLawAgency* agency, uint32_t descriptionID, int32_t count);

// The world map's count of running acts: counted from the acts themselves,
// so that acts destroyed with their level while running never leave a count
// behind.
int32_t GetRunningActCount();
