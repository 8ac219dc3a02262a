#pragma once
// TBladeTrail: a trail drawn between two model dummies of an entity, made
// from a parameter text beginning "TBladeTrail:" (sDummyName[0],
// sDummyName[1], m_nQuads, m_leadColour, m_trailColour). Headless nothing is
// drawn: the trail keeps its parameters and runs until it is finished.
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Strings/StringInt.h"

class TEntity;

class TBladeTrail : public TGameTask {
    DECLARE_CLASS_ID(TBladeTrail)

public:
    // Holds a reference on the entity while it runs.
    TBladeTrail(TEntity* entity, const char* parameters);
    void Process() override {}

    TEntity* GetEntity() const { return mEntity; }
    const TString& GetParameters() const { return mParameters; }

protected:
    ~TBladeTrail() override;

private:
    TEntity* mEntity;
    TString mParameters;
};
