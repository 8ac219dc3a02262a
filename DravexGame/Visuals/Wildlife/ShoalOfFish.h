#pragma once
// TShoalOfFish: a small flock of flat fish sprites swimming round a swim
// centre that circles an anchor in a pool or the sea. The clump effect of a
// model's shoal dummy makes it, moves its anchor with the model and finishes
// it; the game task manager owns it. Each fish closes a fraction of the gap
// to its goal every frame, so the fish settle within a few frames wherever
// the swim centre goes.
#include "DravexGame/System/GameTask.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

// Where the shoals of fish in the sea swim (the aquariums' are not listed).
std::vector<TVector3>& GetFishShoalPositions();

class TShoalOfFish : public TGameTask {
    DECLARE_CLASS_ID(TShoalOfFish)

public:
    struct TFish {
        TVector3 mTargetOffset;
        TVector3 mPosition;
        TVector3 mDirection;
        TVector2 mSize;
        float mWigglePhase;
    };

    TShoalOfFish(int32_t count, int32_t dummy, uint32_t texture, const TVector3& anchor, float shoalRadius,
                 float circleRadius);
    void Process() override;

    TVector3 m_vSwimCentre;
    std::vector<TFish> m_pFish;
    int32_t m_iNumFish;
    int32_t m_iDummyIndex;
    uint32_t m_uTexture;
    TVector3 m_vAnchor;
    float m_fShoalRadius;
    float m_fCircleRadius;
    float m_fHeading;

protected:
    ~TShoalOfFish() override = default;
};
