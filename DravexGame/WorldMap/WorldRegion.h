#pragma once
// TEntWorldRegion (entity type 46, descriptions 50000 to 50019): one of the
// twenty regions of the world map. Minions sent there plot, steal or hide;
// the region gathers plotting points, turns loot into cash for the base,
// builds up heat that feeds its law agency's world heat and, as heat rises,
// draws that agency's attrition pieces. Every timer is a TIntervalTicker on
// the game's frame time, started at the region's first frame.
//
// Activity: 0 plotting, 1 stealing, 2 hiding; GetActivity answers 3 (empty)
// while the region has no minions and no requests.
//
// Record, after the entity's block: "Minion=<id>" per minion,
// "RequestedMinions=<description>,<requested>,<returning>" per minion state,
// "PlottingLevel=", "Activity=", "OldActivity=", "HidingTimeout=" (hiding
// only), "PlotTicker=", "StealTicker=", "CurrentAct=" (with an act), "Heat=",
// "HeatTicker=", "COJPTicker=", "COJPModifier=", "JusticeCheckTicker=",
// "---". Present counts are recounted from the minions after loading; an
// older record without the justice check's time starts it afresh.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/WorldMap/IntervalTicker.h"

#include <cstdint>
#include <map>
#include <vector>

class TEntCharacter;
class TElementClump;
class TEntWorldDominationManagerDescription;
class TEntLawAgency;
class TEntLawAgencyDescription;
template <class T>
class TCVar;

// Every region counts as breached whatever the information level.
extern TCVar<bool> DF_WorldMapAlwaysBreachSecrecy;
// The interval of every region's feedback ticker, seconds.
extern TCVar<float> WorldDomFeedbackInterval;

class TEntWorldRegionDescription : public TEntityDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_WorldRegion; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_WorldRegion, type); }

    // 0 to 9 against the largest value of every region description read.
    int32_t GetCashRating() const;
    int32_t GetJusticeRating() const;
    TString GetCameraDummyName() const;

    int32_t mRegion = 0;
    int32_t mJusticePresence = 10;
    int32_t mCashPotential = 1000;
    int32_t mSecrecy = 10;
    int32_t mInformationEntityThreshold = 101;
    TString mInsetGeometry;
};

struct TRegionMinionState {
    int32_t mPresent = 0;
    int32_t mRequested = 0;
    int32_t mReturning = 0;
};
typedef std::map<uint32_t, TRegionMinionState> TRegionMinionStates;

// Copies of minion states and death counts that acts and world events keep:
// the writer puts the key line, then "RegionMinionState=<description>,
// <present>,<requested>,<returning>" (or "Deaths=<description>,<count>") per
// entry; the reader takes lines while they are "---" or such entries.
void WriteRegionMinionStates(TAsciiOutFilter& filter, const char* key, const TRegionMinionStates& states);
void ReadRegionMinionStates(TAsciiInFilter& filter, TRegionMinionStates& states);
void WriteDeathCounts(TAsciiOutFilter& filter, const char* key, const std::map<uint32_t, int32_t>& deaths);
void ReadDeathCounts(TAsciiInFilter& filter, std::map<uint32_t, int32_t>& deaths);

class TEntWorldRegion : public TEntity {
public:
    enum TActivity : int32_t { Plotting = 0, Stealing = 1, Hiding = 2, Empty = 3 };

    using TEntity::TEntity;
    ~TEntWorldRegion() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    // Onto the world-map table (with its inset) while the table exists.
    void AddToWorld() override;
    void RemoveFromWorld() override;

    const TEntWorldRegionDescription* GetRegionDescription() const;
    // The region's inset on the table (its clickable marker), or null.
    TElementClump* GetInsetClump() const { return mInset; }
    // The law agency the region belongs to, or null.
    TEntLawAgency* GetLawAgency() const;
    // The description of the region's agency, or null.
    const TEntLawAgencyDescription* GetLawAgencyValues() const;

    // --- Minion states ---
    void SetMinionState(const TRegionMinionStates& states) { mMinionStates = states; }
    const TRegionMinionStates& GetMinionStates() const { return mMinionStates; }
    int32_t GetPresentCount(uint32_t descriptionID) const;
    int32_t GetRequestedCount(uint32_t descriptionID) const;
    void AddRequested(uint32_t descriptionID);
    void RemoveRequested(uint32_t descriptionID);
    bool FlagForReturn(uint32_t descriptionID);
    bool TakeReturn(uint32_t descriptionID);
    bool MinionArrives(TEntCharacter* minion);
    // Each minion appended comes with a reference for the list's owner.
    void CollectReturning(std::vector<TEntCharacter*>& out);
    // The first minion of the description leaves the region; the caller
    // receives the region's reference on it.
    TEntCharacter* TakeMinion(uint32_t descriptionID);
    bool HasRequestsOrReturns() const;
    void PurgeMinionState();
    void RemoveLostMinions();
    const std::vector<TEntCharacter*>& GetMinions() const { return mMinions; }

    // --- Activity and acts ---
    int32_t GetActivity() const;
    int32_t GetPlottingLevel() const { return mPlottingLevel; }
    float GetHidingTimeout() const { return mHidingTimeout; }
    void SetActivity(int32_t activity);
    void SetCurrentAct(TEntity* act);
    bool HasCurrentAct() const { return mCurrentAct != nullptr; }
    TEntity* GetCurrentAct() const { return mCurrentAct; }
    void CountActStarted() { ++mActsCounted; }
    void CountActSucceeded() { ++mActsCompleted; }
    float GetActivityProgress() const;

    // --- Heat, cash, plotting ---
    int32_t GetHeat() const { return mHeat; }
    int32_t CalculateHeat(bool print) const;
    int32_t GetCash(bool print);
    int32_t GetCashPotential(bool print) const;
    int32_t CalculatePlotting(bool print) const;
    // The region's name, plotting level and its plotting and cash
    // calculations, on the console.
    void PrintInfo();
    int32_t GetJusticePresenceModifier() const { return mJusticePresenceModifier; }

    // --- Information ---
    int32_t GetInfoLevel() const;
    int32_t GetActualInfoLevel() const;
    bool IsInfoKnown() const;

    // --- Modifiers ---
    void AddModifiers(int32_t justice, int32_t actTime, int32_t actRisk);
    int32_t GetJusticeModifier() const { return mJusticeModifier; }
    int32_t GetActTimeModifier() const;
    int32_t GetActRiskModifier() const { return mActRiskModifier; }
    int32_t GetActHeatModifier() const;
    int32_t GetInformationModifier() const { return mInformationModifier; }

    // Rolls attrition for the present minions (none while empty or hiding);
    // true when someone was lost, counted in the deaths by description.
    bool RollAttrition(int32_t risk, std::map<uint32_t, int32_t>& deaths);

    // An attrition piece of the description at the region model's agent
    // dummy of the number (the region's own place when the model has none).
    TEntity* CreateAttritionPiece(uint32_t descriptionID, int32_t dummyNumber);
    // Where the table shows the region's minion figure of the number.
    TVector3 GetMinionPosition(int32_t number) const;
    // Where the region's model stands on the table. Region models are laid
    // out in the table's own space while the region stands at the origin,
    // so this is the middle of the model's placed bounds; the model's own
    // point without bounds, the region's position without a model.
    TVector3 GetClumpPosition() const;

    // The region's timers (tests and the world-map screen read them).
    TIntervalTicker& PlotTicker() { return mPlotTicker; }
    TIntervalTicker& StealTicker() { return mStealTicker; }
    TIntervalTicker& JusticeCheckTicker() { return mJusticeCheckTicker; }
    TIntervalTicker& JusticeModifierTicker() { return mJusticeModifierTicker; }
    TIntervalTicker& HeatTicker() { return mHeatTicker; }
    bool AreTickersInitialised() const { return mTickersInitialised; }

private:
    void InitialiseTickers();
    TVector3 GetDummyPosition(const char* format, int32_t number) const;
    void RegisterWithManager();
    void AddMinionModifiers(TEntCharacter* minion, int32_t sign);
    void ProcessPlotting(float seconds);
    void ProcessStealing(float seconds);
    void ProcessJusticeCheck(float seconds);
    void ProcessJusticeModifier(float seconds);
    void ProcessHeat(float seconds);
    void ProcessInformation();
    void ProcessHiding(float seconds);
    void AbortCurrentAct();
    void ReleaseMinions();
    void DropInset();
    void ReleaseCurrentAct();

    TRegionMinionStates mMinionStates;
    std::vector<TEntCharacter*> mMinions;
    std::vector<uint32_t> mLoadedMinionIDs;
    int32_t mPlottingLevel = 0;
    int32_t mActivity = Stealing;
    int32_t mOldActivity = Stealing;
    float mHidingTimeout = 0.0f;
    TIntervalTicker mPlotTicker, mStealTicker, mJusticeCheckTicker, mJusticeModifierTicker, mHeatTicker,
        mFeedbackTicker;
    TEntity* mCurrentAct = nullptr; // counted
    uint32_t mLoadedActID = 0;
    int32_t mActsCounted = 0;
    int32_t mActsCompleted = 0;
    int32_t mHeat = 0;
    int32_t mJusticeModifier = 0;
    int32_t mActTimeModifier = 0;
    int32_t mActRiskModifier = 0;
    int32_t mActHeatModifier = 0;
    int32_t mInformationModifier = 0;
    int32_t mJusticePresenceModifier = 0;
    bool mTickersInitialised = false;
    TElementClump* mInset = nullptr;
    const TEntWorldDominationManagerDescription* mManagerDescription = nullptr;
    int32_t mCashCache = -1;
};

// What the world map reads of the characters and entities it moves about,
// for regions and attrition alike.
class TEntMinionDescription;
namespace worldmap {
// The minion values of a character's description, or null.
const TEntMinionDescription* MinionValues(const TEntCharacter* minion);
// The entity's description ID, 0 without one.
uint32_t DescriptionIDOf(const TEntity* entity);
// The short name of the entity's description, "" without one.
const char* ShortNameOf(const TEntity* entity);
} // namespace worldmap
