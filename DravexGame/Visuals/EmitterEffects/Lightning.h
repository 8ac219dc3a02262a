#pragma once
// Lightning between a source and target entities. TSFXLightning holds the
// targets, times the strikes and picks the strike points (sparks fly from
// about one in five); TLightningEmitter grows each strike's bolt as a tree
// of segments from the source through the points in order, fades it and
// draws it. The segments live in a fixed pool of 256 that wraps.
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"

#include <cstdint>
#include <vector>

class TLightningParameters : public TSharedParticleParameters {
    DECLARE_CLASS_ID(TLightningParameters)

public:
    TString fnLightningTex;
    float fEffectDuration = 0.0f;
    float fInitialEnergy = 0.0f;
    float fForkCreateRate = 0.0f;
    float fEnergyLossRate = 0.0f;
    float fForkEngeryTransfer = 0.0f;
    float fAngleDeviation = 0.0f;
    float fMinFingerLength = 0.0f;
    float fMaxFingerLength = 0.0f;
    int32_t iStrikePoints = 0;
    float fMinStrikeRate = 0.0f;
    float fMaxStrikeRate = 0.0f;
    float fBeamWidth = 0.0f;

protected:
    void RegisterParameters() override;
};

class TLightningEmitter : public TDVParticleEmitter {
    DECLARE_CLASS_ID(TLightningEmitter)

public:
    static constexpr int32_t kPoolSize = 256;

    struct TSegment {
        TVector3 start{0.0f, 0.0f, 0.0f};
        TVector3 end{0.0f, 0.0f, 0.0f};
        float energy = 0.0f;
        int32_t childCount = 0;
        TSegment* children[4] = {nullptr, nullptr, nullptr, nullptr};
    };

    TLightningEmitter();

    void Setup() override;
    void Process() override;
    void Draw(TSpriteFactory3D& batch) override;
    // A new bolt from the source through the points, in order.
    void AddStrike(const TVector3& source, const std::vector<TVector3>& points);

    uint32_t m_uTextureID = 0;
    TSegment m_Segments[kPoolSize];
    float m_fStrikeStartTime = 0.0f;
    float m_fForkTimer;
    int32_t m_iSegmentCount = 0;
    std::vector<TVector3> m_PendingPoints;
    TLightningParameters* m_pLightningParameters = nullptr; // not owned

protected:
    ~TLightningEmitter() override = default;

private:
    TSegment* NewSegment(TSegment* parent, const TVector3& start, const TVector3& end, float energy);
    bool GrowBranch(TSegment& leaf);
};

class TSFXLightning;
class TCharacterSkeletonEffect;

// A new lightning of the effect type with the caller's own reference, or
// null when the type's prototype is missing or is no lightning.
TSFXLightning* CreateLightning(uint32_t effectType);
// The holder's end of a lightning: its targets go, the bolt ends, the
// reference is dropped and the pointer cleared. Null is left alone.
void EndLightning(TSFXLightning*& effect);

class TSFXLightning : public TEffectInterface {
    DECLARE_CLASS_ID(TSFXLightning)

public:
    TSFXLightning();

    // A target: an entity, the dummy of its model the bolt strikes (-1: a
    // random point of its model), and whether a struck character is
    // electrocuted: it then shows its skeleton while it stays a target
    // (struck at its dummy 3 unless one is given).
    void AddTarget(TEntity* entity, int32_t dummy, bool electrocute);
    // The entity's first target goes, its skeleton with it.
    void RemoveTarget(TEntity* entity);
    void Start() override;
    void Process() override;
    void FinishIfUnattached() override {}
    // Lets every target go and ends the bolt.
    void SetFinished() override;

    struct TTarget {
        TEntity* entity; // counted
        int32_t dummy;
        bool electrocute;
        TCharacterSkeletonEffect* skeleton; // counted; null unless electrocuted
    };
    std::vector<TTarget> m_Targets;
    float m_fStrikeTimer = 0.0f;
    TLightningEmitter* m_pBoltEmitter = nullptr; // counted

protected:
    ~TSFXLightning() override;

private:
    // The point of a target's model the bolt goes to; false without a model.
    static bool TargetPoint(const TTarget& target, TVector3& point);
    void Strike();
};
