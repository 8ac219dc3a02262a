#pragma once
// The actions that put the avatar's and the henchmen's effects into the
// queue, behind the walk and animation leading up to them: boosting the
// minion orders at an entity, applying the result of the avatar's gloat and
// giving a henchman evil points. Each finishes in the frame it starts.
#include "DravexGame/Characters/EntityActionTypes.h"

class TCEntityActionBoostOrders : public TCEntityActionWithItem<kActionBoostOrders> {
public:
    explicit TCEntityActionBoostOrders(TEntity* entity = nullptr)
        : TCEntityActionWithItem("BoostOrders", "EntityToBoostOrdersOn", entity) {}
    void Start() override;
};

class TCEntityActionApplyGloatMechanics : public TCEntityActionNamed<kActionApplyGloatMechanics> {
public:
    TCEntityActionApplyGloatMechanics() : TCEntityActionNamed("ApplyGloatMechanics") {}
    void Start() override;
};

class TCEntityActionGainEvilPoints : public TCEntityActionOfType<kActionGainEvilPoints> {
public:
    explicit TCEntityActionGainEvilPoints(float evilPoints = 0.0f) : mEP(evilPoints) {}
    TString GetDebugString() const override;
    void Start() override;
    float GetEvilPoints() const { return mEP; }

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Float("EP", mEP); }
    float mEP;
};
