#pragma once
// The entity actions of agents and captives: switching a sensor off for a
// while (24), ending a dodge of a trap or sensor (26), damaging a building
// block (28), idling in a holding cell (30) and passing a message to the
// agent group (31).
#include "DravexGame/Characters/EntityActionTypes.h"

class TCEntityActionDisarmSensor : public TCEntityActionWithItem<kActionDisarmSensor> {
public:
    explicit TCEntityActionDisarmSensor(TEntity* sensor = nullptr)
        : TCEntityActionWithItem("DisarmSensor", "Sensor", sensor) {}
    void Start() override;
};

class TCEntityActionResetAvoidTrapAndSensor : public TCEntityActionNamed<kActionResetAvoidTrapAndSensor> {
public:
    TCEntityActionResetAvoidTrapAndSensor() : TCEntityActionNamed("ResetAvoidTrapAndSensor") {}
    void Start() override;
};

class TCEntityActionDamageEntity : public TCEntityActionNamed<kActionDamageEntity> {
public:
    explicit TCEntityActionDamageEntity(TEntity* block = nullptr, int32_t scale = 0, float amount = 0.0f)
        : TCEntityActionNamed("DamageEntity"), mBlock(block), mAmount(amount), mScale(scale) {}
    int32_t GetScale() const { return mScale; }
    TError Load(TAsciiInFilter& filter) override;
    void Start() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TActionEntityRef mBlock;
    float mAmount = 0.0f;
    int32_t mScale = 0;
};

class TCEntityActionImprisoned : public TCEntityActionWithItem<kActionImprisoned> {
public:
    TCEntityActionImprisoned() : TCEntityActionWithItem("Imprisoned", "Cell", nullptr) {}
    explicit TCEntityActionImprisoned(TEntity* cell)
        : TCEntityActionWithItem("Imprisoned", "Cell", cell), mTimer(30.0f) {}
    float GetTimer() const { return mTimer; }
    // The captive idles until the queue is cleared or its cell lets it out.
    bool Update() override;
    // The idle scene last chosen ("in_prison1" or "in_prison2"), 0 before one.
    uint32_t GetLastSceneID() const { return mLastSceneID; }

protected:
    // The timer is saved, so that a loaded captive plays its next scene when
    // the saved one would have, drawing from the game's generator then and
    // not at once; a record without it (an older save) starts at 0.
    void VisitFields(TActionFieldVisitor& v) override {
        TCEntityActionWithItem::VisitFields(v);
        v.Float("Timer", mTimer);
    }

private:
    float mTimer = 0.0f;
    uint32_t mLastSceneID = 0;
};

class TCEntityActionIssueGroupMsg : public TCEntityActionNamed<kActionIssueGroupMsg> {
public:
    explicit TCEntityActionIssueGroupMsg(uint32_t messageID = 0)
        : TCEntityActionNamed("IssueGroupMsg"), mMessageID(messageID) {}
    void Start() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.UInt("MessageID", mMessageID); }
    uint32_t mMessageID;
};
