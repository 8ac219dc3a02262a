#pragma once
// TBladeTrail: a trail drawn between two model dummies of an entity, made
// from a parameter text beginning "TBladeTrail:" (sDummyName[0],
// sDummyName[1], m_nQuads, m_leadColour, m_trailColour). Headless nothing is
// drawn: the trail keeps its parameters, and the colours and length it is
// given while it runs, until it is finished.
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

class TEntity;

class TBladeTrail : public TGameTask {
    DECLARE_CLASS_ID(TBladeTrail)

public:
    // Holds a reference on the entity while it runs.
    TBladeTrail(TEntity* entity, const char* parameters);
    void Process() override {}

    TEntity* GetEntity() const { return mEntity; }
    const TString& GetParameters() const { return mParameters; }

    // Colours as 0xRRGGBBAA.
    void SetColours(uint32_t lead, uint32_t trail) {
        mLeadColour = lead;
        mTrailColour = trail;
    }
    void SetNumQuads(int32_t quads) { mNumQuads = quads; }
    uint32_t GetLeadColour() const { return mLeadColour; }
    uint32_t GetTrailColour() const { return mTrailColour; }
    int32_t GetNumQuads() const { return mNumQuads; }

protected:
    ~TBladeTrail() override;

private:
    TEntity* mEntity;
    TString mParameters;
    // Zero until changed; the parameter text holds the starting values.
    uint32_t mLeadColour = 0;
    uint32_t mTrailColour = 0;
    int32_t mNumQuads = 0;
};
