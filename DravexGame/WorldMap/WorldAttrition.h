#pragma once
// TEntWorldAttrition (entity type 50): a threat placed in a world region for
// a limited time, by the region's justice-presence check, a law agency or a
// script. While attached it adds its justice, act time and act risk
// modifiers to the region, and at every attrition interval rolls for the
// region's minions; a minion who fails is lost (a henchman comes back later
// instead) and the losses are posted to the world event log.
//
// Record, after the entity's block: "Region=<id>", "TimeToRun=",
// "AttritionTicker=" (no closing line).
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/WorldMap/IntervalTicker.h"

class TEntWorldRegion;
template <class T>
class TCVar;

// Prints the attrition rolls on the console.
extern TCVar<bool> DF_WorldMapShowAttritionWorking;

class TEntWorldAttritionDescription : public TEntityDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_WorldAttrition; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_WorldAttrition, type); }
    // The string-table text of ThreatDescription, empty without one.
    TString GetThreatText() const;

    float mMinDuration = 0.0f;
    float mMaxDuration = 0.0f;
    float mAttritionInterval = 0.0f;
    int32_t mAttritionRiskModifier = 0;
    float mPositionX = 0.0f;
    float mPositionY = 0.0f;
    TString mBaseGeometry;
    int32_t mRegion = -1;
    int32_t mJusticeModifier = 0;
    int32_t mAOITimeModifier = 0;
    int32_t mAOIRiskModifier = 0;
    uint32_t mThreatDescription = 0;
};

class TEntWorldAttrition : public TEntity {
public:
    using TEntity::TEntity;
    ~TEntWorldAttrition() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;

    const TEntWorldAttritionDescription* GetAttritionDescription() const;
    // Sets the region and adds the piece's modifiers to it.
    void AttachToRegion(TEntWorldRegion* region);
    // A script's piece: placed at the description's Position in the region
    // of its "Region" index.
    void PlaceFromDescription();
    TEntWorldRegion* GetRegion() const { return mRegion; }
    float GetTimeToRun() const { return mTimeToRun; }
    TIntervalTicker& AttritionTicker() { return mAttritionTicker; }
    void SetHeldByReplay(bool held) { mHeldByReplay = held; }
    bool IsHeldByReplay() const { return mHeldByReplay; }

private:
    void SetRegion(TEntWorldRegion* region);
    void AddModifiersToRegion(int32_t sign);
    void Roll(int32_t ticks);

    TEntWorldRegion* mRegion = nullptr; // counted
    uint32_t mLoadedRegionID = 0;
    float mTimeToRun = 0.0f;
    TIntervalTicker mAttritionTicker;
    bool mHeldByReplay = false;
};
