#pragma once
// TEntWorldAttrition (entity type 50): a threat placed in a world region for
// a limited time, by the region's justice-presence check, a law agency or a
// script. While attached it adds its justice, act time and act risk
// modifiers to the region, and at every attrition interval rolls for the
// region's minions; a minion who fails is lost (a henchman comes back later
// instead) and the losses are posted to the world event log.
//
// While the piece is active, its region's information is known and the
// table shows minions (or while the replay holds it) its model stands on the
// world-map table, on its base geometry when the description names one, and
// a click on it opens the attrition view.
//
// Record, after the entity's block: "Region=<id>", "TimeToRun=",
// "AttritionTicker=" (no closing line).
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/WorldMap/IntervalTicker.h"

class TEntWorldRegion;
class TFigureBase;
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
    // Into the table's 3D world with the base geometry; pickable while
    // active.
    void AddToWorld() override;
    void RemoveFromWorld() override;
    // The base geometry carries the model when there is one.
    void UpdateTransform() override;

    const TEntWorldAttritionDescription* GetAttritionDescription() const;
    // Sets the region and adds the piece's modifiers to it.
    void AttachToRegion(TEntWorldRegion* region);
    // A script's piece: placed at the description's Position in the region
    // of its "Region" index.
    void PlaceFromDescription();
    TEntWorldRegion* GetRegion() const { return mRegion; }
    float GetTimeToRun() const { return mTimeToRun; }
    TIntervalTicker& AttritionTicker() { return mAttritionTicker; }
    // The replay shows the piece even once it has ended; let go, an ended
    // piece leaves the table.
    void SetHeldByReplay(bool held);
    bool IsHeldByReplay() const { return mHeldByReplay; }
    // The model stands in the table's 3D world.
    bool IsOnTable() const;
    TFigureBase* GetBase() const { return mBase; }

private:
    void SetRegion(TEntWorldRegion* region);
    void AddModifiersToRegion(int32_t sign);
    void Roll(int32_t ticks);
    // Makes, shows, hides or deletes the model as the piece's state asks.
    void ShowOnTable();

    TEntWorldRegion* mRegion = nullptr; // counted
    uint32_t mLoadedRegionID = 0;
    float mTimeToRun = 0.0f;
    TIntervalTicker mAttritionTicker;
    bool mHeldByReplay = false;
    TFigureBase* mBase = nullptr;
};
