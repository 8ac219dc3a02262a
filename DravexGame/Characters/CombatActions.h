#pragma once
// The combat-state, weapon and salute actions: SetCombatState moves a
// character one step at a time between Passive, Alert and Attacking with the
// stance animation of each step; SetWeapon makes a carried weapon the
// current one; SaluteCamera turns the character to the camera, salutes and
// turns it back.
#include "DravexGame/Characters/EntityActionTypes.h"

class TEntItem;

class TCEntityActionSetCombatState : public TCEntityActionOfType<kActionSetCombatState> {
public:
    explicit TCEntityActionSetCombatState(int32_t state = -1) : mCombatState(state) {}
    TError Load(TAsciiInFilter& filter) override;
    void Start() override;
    bool Update() override;
    void Stop() override;
    TString GetDebugString() const override;
    int32_t GetCombatState() const { return mCombatState; }
    uint32_t GetAnimID() const { return mAnimID; }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    int32_t mCombatState = -1;
    uint32_t mAnimID = 0;
};

// The weapon is held by its entity ID and looked up when the action runs, so
// a weapon destroyed while the action waits is simply not made current.
class TCEntityActionSetWeapon : public TCEntityActionNamed<kActionSetWeapon> {
public:
    explicit TCEntityActionSetWeapon(TEntity* weapon = nullptr);
    void Start() override;
    TEntItem* GetWeapon() const;

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.EntityID("Weapon", mWeaponID); }
    uint32_t mWeaponID = 0;
};

class TCEntityActionSaluteCamera : public TCEntityActionNamed<kActionSaluteCamera> {
public:
    TCEntityActionSaluteCamera() : TCEntityActionNamed("SaluteCamera") {}
    void Start() override;
    bool Update() override;

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.TimePoint("StartTimeDiff", "StartTime", mStartTime); }
    TTime mStartTime{0};
};

// The character description whose salute raises its best weapon instead.
constexpr uint32_t kWeaponSaluteDescription = 511;
