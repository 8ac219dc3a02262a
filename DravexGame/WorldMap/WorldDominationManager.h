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
// Record, after the entity's block: "MemoryTimeLeft=", "CurrentInfoLevel=",
// "ActualInfoLevel=", "MemoryLength=", five "WorldModifier=<index>,<value>"
// (these left out while an island transfer is written), "CashToReturn=", the
// flag "Disabled" when switched off, and "---".
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/WorldMap/IntervalTicker.h"

#include <array>
#include <cstdint>

class TEntWorldRegion;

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

private:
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
};

// The level's manager, made (with its regions, unless a level file is being
// read) on first use. Null only when the level has no manager description.
TEntWorldDominationManager* GetWorldDominationManager();
// The manager when one exists, without making one.
TEntWorldDominationManager* FindWorldDominationManager();

// The stealing interval of the regions, seconds (0 without a manager).
float GetWorldDominationLootingInterval();
// The cash of every stealing region with the loot bonus (0 without a
// manager).
int32_t GetWorldDominationIncome();
