#pragma once
// TBladeTrail: the fading ribbon a swung blade leaves in the air. Once a
// game frame it records the positions of two marker points of its entity's
// model (the blade's ends) into a ring of m_nQuads + 2 entries and draws the
// ribbon between consecutive entries, oldest first, its colour running from
// the lead colour at the oldest end to the trail colour at the blade. After
// every (re)allocation of the ring it waits two frames, then starts the
// ribbon collapsed at the blade. It ends by itself once its entity is
// inactive. Made from a parameter text beginning "TBladeTrail:"
// (sDummyName[0], sDummyName[1], m_nQuads, m_leadColour, m_trailColour).
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TEntity;
class TSpriteFactory3D;

class TBladeTrailParameters : public TParameters {
public:
    TString sDummyName[2] = {TString("<UNKNOWN>"), TString("<UNKNOWN>")};
    TPackColour m_leadColour{0xFF00007Fu};
    TPackColour m_trailColour{0xFF00007Fu};
    int m_nQuads = 0;

protected:
    void RegisterParameters() override;
};

class TBladeTrail : public TGameTask {
    DECLARE_CLASS_ID(TBladeTrail)

public:
    struct TEntry {
        TVector3 mA;
        TVector3 mB;
    };

    // Holds a reference on the entity while it runs.
    TBladeTrail(TEntity* entity, const char* parameters);
    void Process() override;
    // One frame; false once the entity is inactive.
    bool Update();

    TEntity* GetEntity() const { return mEntity; }
    const TString& GetParameters() const { return mParameters; }

    // Colours as 0xRRGGBBAA.
    void SetColours(uint32_t lead, uint32_t trail);
    // A new ring of that many segments: the warm-up starts again and the
    // recorded ribbon is dropped.
    void SetQuads(int32_t quads);
    void SetNumQuads(int32_t quads) { SetQuads(quads); }
    uint32_t GetLeadColour() const;
    uint32_t GetTrailColour() const;
    int32_t GetNumQuads() const { return mValues.m_nQuads; }
    const std::vector<TEntry>& GetRing() const { return mRing; }
    int32_t GetCurrent() const { return mCurrent; }
    int32_t GetWarmUp() const { return mWarmUp; }

protected:
    ~TBladeTrail() override;

private:
    void Allocate();
    void Record(int32_t entry);
    TVector3 PointPosition(int32_t point) const;
    // Into the weapon sprite layer, while the model is in a 3D world.
    void DrawRibbon(TSpriteFactory3D& batch) const;

    TEntity* mEntity;
    TString mParameters;
    TBladeTrailParameters mValues;
    int32_t mPoints[2] = {-1, -1};
    bool mBones[2] = {false, false};
    std::vector<TEntry> mRing;
    int32_t mCurrent = 0;
    int32_t mWarmUp = 2;
};
