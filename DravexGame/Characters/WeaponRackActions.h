#pragma once
// Arming at a weapon rack and giving the weapon back. Both actions are
// planners: Start looks at the situation and queues right behind itself the
// steps that bring the character to the rack's access point, the last of
// them a fresh copy of itself, which then does the hand-over; Update
// finishes at once.
#include "DravexGame/Characters/EntityActionTypes.h"

class TEntEquipmentStorage;

class TCEntityActionGetWeaponFromRack : public TCEntityActionNamed<kActionGetWeaponFromRack> {
public:
    // Holds one reservation on the rack's weapon stock while it exists.
    explicit TCEntityActionGetWeaponFromRack(TEntity* rack = nullptr);
    ~TCEntityActionGetWeaponFromRack() override;
    TError ResolveReferences() override;
    void Start() override;
    TEntity* GetRack() const { return mRack.Get(); }
    // The rack whose stock holds this action's reservation, or null.
    const TEntEquipmentStorage* GetReservedAt() const { return mReservedAt; }

protected:
    void VisitFields(TActionFieldVisitor& v) override { v.Entity("WeaponRack", mRack); }
    void Reserve();

    TActionEntityRef mRack;
    TEntEquipmentStorage* mReservedAt = nullptr;
};

class TCEntityActionReturnWeaponToRack : public TCEntityActionNamed<kActionReturnWeaponToRack> {
public:
    explicit TCEntityActionReturnWeaponToRack(TEntity* weapon = nullptr, TEntity* rack = nullptr)
        : TCEntityActionNamed("ReturnWeaponToRack"), mWeaponRack(rack), mWeapon(weapon) {}
    void Start() override;
    TEntity* GetRack() const { return mWeaponRack.Get(); }

protected:
    void VisitFields(TActionFieldVisitor& v) override;
    TActionEntityRef mWeaponRack, mWeapon;
};
