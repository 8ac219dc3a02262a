#pragma once
// Models that move on their own for a short time: TFlyingModel throws one
// on a ballistic path while it tumbles (debris, the mining blast's rock
// fragments); TOrbitingModel carries one round a circle that bobs up and
// down (the figures circling an object under a special ability). The
// creator fills in the motion and lets it run until its life is over.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "TarnBase/Maths/Vector.h"

class T3DWorld;
class TElementClump;
class TLightingBase;

class TFlyingModel : public TSpecialEffect {
    DECLARE_CLASS_ID(TFlyingModel)

public:
    TFlyingModel() = default;
    // Takes the model over, puts it at the origin with the lighting and adds
    // it to the world.
    void SetModel(TElementClump* model, T3DWorld* world, TLightingBase* lighting);
    // Midpoint steps of the motion and the tumble; false once the life is
    // over.
    bool Update(float dt) override;

    TElementClump* GetModel() const { return mModel; }

    float mLife = 1.0f; // seconds left
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TVector3 mVelocity{0.0f, 0.0f, 0.0f};
    TVector3 mAcceleration{0.0f, 0.0f, 0.0f};
    TVector3 mSpinAxis{0.0f, 0.0f, 1.0f};
    float mAngle = 0.0f;     // radians
    float mSpinSpeed = 0.0f; // radians per second

protected:
    // The model leaves its world and goes.
    ~TFlyingModel() override;

private:
    TElementClump* mModel = nullptr; // owned
    T3DWorld* mWorld = nullptr;
};

class TOrbitingModel : public TFlyingModel {
    DECLARE_CLASS_ID(TOrbitingModel)

public:
    TOrbitingModel(const TVector3& centre, float radius, float bobHeight, float bobFactor)
        : mCentre(centre), mRadius(radius), mBobHeight(bobHeight), mBobFactor(bobFactor) {}
    // Places the model on the circle, then flies it from there.
    bool Update(float dt) override;

    TVector3 mCentre;
    float mRadius;
    float mOrbitSpeed = 0.0f; // radians per second
    float mBobHeight;
    float mBobFactor; // the bob's frequency as a multiple of the orbit angle
    float mOrbitAngle = 0.0f;

protected:
    ~TOrbitingModel() override = default;
};
