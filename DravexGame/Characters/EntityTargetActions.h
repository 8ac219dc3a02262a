#pragma once
// Actions on another entity: Chase runs after a target until the owner is
// close enough; MoveEntity slides an entity in a straight line at a fixed
// speed; DestroyEntity destroys an entity at once or after a fade.
#include "DravexGame/Characters/EntityActionTypes.h"

class TCEntityActionChase : public TCEntityActionOfType<kActionChase> {
public:
    explicit TCEntityActionChase(TEntity* target = nullptr, float minDistance = 3.0f, bool ignoreReservations = false)
        : mMinDistance(minDistance), mChaseTarget(target), mIgnoreReservations(ignoreReservations) {}
    bool Update() override;
    void Stop() override;
    TString GetDebugString() const override;
    float GetMinDistance() const { return mMinDistance; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    float mMinDistance;
    TActionEntityRef mChaseTarget;
    bool mIgnoreReservations;
};

class TCEntityActionDestroyEntity : public TCEntityActionNamed<kActionDestroyEntity> {
public:
    explicit TCEntityActionDestroyEntity(TEntity* entity = nullptr, float fadeTime = 0.0f, bool fade = false)
        : TCEntityActionNamed("DestroyEntity"), mEntity(entity), mFadeOut(fade), mFadeTime(fadeTime) {}
    void Start() override;
    TEntity* GetEntity() const { return mEntity.Get(); }
    bool GetFadeOut() const { return mFadeOut; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TActionEntityRef mEntity;
    bool mFadeOut;
    float mFadeTime;
};

class TCEntityActionMoveEntity : public TCEntityActionNamed<kActionMoveEntity> {
public:
    explicit TCEntityActionMoveEntity(TEntity* entity = nullptr,
                                      const TVector3& destination = TVector3(0.0f, 0.0f, 0.0f), float speed = 0.0f)
        : TCEntityActionNamed("MoveEntity"), mMoveDest(destination), mMoveSpeed(speed), mEntity(entity) {}
    bool Update() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TVector3 mMoveDest;
    float mMoveSpeed;
    TActionEntityRef mEntity;
};
