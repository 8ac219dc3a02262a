/*
 * Carries one model through the world for a limited time. SetModel takes the model over and puts
 * it in the world; after that each Update moves the position, turns the angle, writes both into
 * the model's world transform and counts the life down. The orbiting kind first sets the position
 * on its circle and leaves the rest to the base step.
 */
#include "DravexGame/Visuals/SpecialEffects/FlyingModel.h"

#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "TarnBase/Maths/Matrix4.h"

#include <cmath>

IMPLEMENT_CLASS_ID(TFlyingModel)
IMPLEMENT_CLASS_DERIVATION_1(TFlyingModel, TSpecialEffect, "Visuals/SpecialEffects/FlyingModel")
IMPLEMENT_ABSTRACT_CLASS_ID(TOrbitingModel)
IMPLEMENT_CLASS_DERIVATION_1(TOrbitingModel, TFlyingModel, "Visuals/SpecialEffects/FlyingModel")

void TFlyingModel::SetModel(TElementClump* model, T3DWorld* world, TLightingBase* lighting) {
    mModel = model;
    mWorld = world;
    if (!mModel) return;
    mModel->SetWorldTrans(TMatrix4::StaticI);
    mModel->SetLighting(lighting);
    if (mWorld) {
        mWorld->AddClump(mModel);
        mModel->SetWorld(mWorld);
    }
}

TFlyingModel::~TFlyingModel() {
    if (!mModel) return;
    if (mModel->IsInWorld() && mWorld) mWorld->RemoveClump(mModel);
    delete mModel;
}

bool TFlyingModel::Update(float dt) {
    // Half the step uses the old velocity and half the new, which is exact for constant
    // acceleration: from rest at -10 with dt 0.1 the position moves by -0.05.
    mPosition.AddMul(mVelocity, 0.5f * dt);
    mVelocity.AddMul(mAcceleration, dt);
    mPosition.AddMul(mVelocity, 0.5f * dt);
    mAngle += dt * mSpinSpeed;
    if (mModel) {
        TMatrix4 transform;
        transform.MakeRotateAxis(mSpinAxis, mAngle);
        transform.m[12] = mPosition.x;
        transform.m[13] = mPosition.y;
        transform.m[14] = mPosition.z;
        mModel->SetWorldTrans(transform);
    }
    mLife -= dt;
    return mLife > 0.0f;
}

bool TOrbitingModel::Update(float dt) {
    mOrbitAngle += dt * mOrbitSpeed;
    mPosition = TVector3(mCentre.x + mRadius * std::cos(mOrbitAngle), mCentre.y + mRadius * std::sin(mOrbitAngle),
                         mCentre.z + mBobHeight * std::sin(mOrbitAngle * mBobFactor));
    // The position was set afresh above, so a velocity shifts it by one frame's step and does not
    // pile up in it.
    return TFlyingModel::Update(dt);
}
