#pragma once
// The descriptions of base entities (type 1) and building blocks (type 2).
// A building-block description holds the tuning values every building block
// made from it shares: attribute maxima, the three ratings, field of view,
// purchase cost, shadow and reflection settings, heat, whether it can be
// destroyed, selection rules, an area-effect definition, attached special
// effects, entity filters and the GUI icon names.
#include "DravexGame/Entities/EntityDescription.h"

#include <utility>

class TAreaEffectDefinition;
class TEntBuildingBlock;
class TEntity;
class TEntityFilterCriterion;
class TPatternSet;
class TShadowMesh;

class TEntBaseEntityDescription : public TEntityDescription {
public:
    int32_t GetType() const override;
    bool IsOfType(int32_t type) const override;
    // The tile-set test: false here; rooms, scenery and set pieces answer.
    virtual bool AcceptsTileSet(TPatternSet* patternSet);
};

class TEntBuildingBlockDescription : public TEntBaseEntityDescription {
public:
    static constexpr int kAttributeCount = 5;
    static constexpr int kSkinCount = 2;

    struct TSpecialEffectEntry {
        uint32_t mID;
        TString mParameters;
    };

    TEntBuildingBlockDescription();
    ~TEntBuildingBlockDescription() override;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override;
    bool IsOfType(int32_t type) const override;

    // True without an entity, else when every filter accepts it.
    bool MatchesFilters(TEntity* entity) const;
    bool GetConsidererClassMatches(int32_t minionType) const;
    int32_t GetConsiderPoints() const { return mConsiderPoints; }
    // PurchaseCost times the difficulty's ObjectCostScale, truncated.
    int32_t GetPurchaseCost() const;
    // One shadow mesh serves every entity of the description: made from the
    // first asking entity's clump when the description casts volumetric
    // shadows; null otherwise.
    TShadowMesh* GetShadowMesh(TEntBuildingBlock* entity);
    // The parameters of the first SpecialEffect entry with the ID, or "".
    TString GetSpecialEffectParameters(uint32_t id) const;
    // The icon name of the current layout skin, found once per skin.
    const TString& GetIconName();

    float mEvidenceRating = 0.0f;
    float mValueRating = 0.0f;
    float mThreatRating = 0.0f;
    float mFOVAngle = 0.3926991f;
    float mFOVRange = 20.0f;
    bool mPlayerBuildable = false;
    int32_t mConsidererClass = -1;
    int32_t mConsiderPoints = 2;
    float mResearchCashIncentiveModifier = 1.0f;
    bool mDestructible = true;
    int32_t mPurchaseCost = 50;
    bool mCanCastShadow = false;
    bool mCanCastVolumetricShadow = false;
    bool mCanBeReflected = true;
    float mLowDetailShaderDistance = 20.0f;
    bool mSelectable = true;
    bool mCanDeleteLast = true;
    float mHeatGenerated = 0.0f;
    float mRateOfDecay = 0.0f;
    TLibVector<TEntityFilterCriterion*> mFilters;
    float mAttributeMax[kAttributeCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    TLibVector<TString> mIconBaseNames;
    TAreaEffectDefinition* mAreaEffect = nullptr;
    TShadowMesh* mShadowMesh = nullptr;
    TLibVector<uint32_t> mShadowIgnoreTextures;
    TLibVector<TSpecialEffectEntry> mSpecialEffects;

private:
    void ReadIconBaseName(bool first);
    void ReadSpecialEffect();
};
