#pragma once
// TEntWeapon (entity type 17): an item a character fights with. Its
// description gives its range (long range means above 5), minimum range,
// damage and the scale it damages, its ammunition and rate of fire; the
// weapon counts its fire timer down each frame and is ready to fire at or
// below 0.
#include "DravexGame/Entities/EntItem.h"

// WeaponType values.
enum TWeaponType : int32_t {
    WeaponPistol = 0,
    WeaponRifle,
    WeaponSword,
    WeaponFists,
    WeaponThrown,
    WeaponFlamethrower,
    WeaponKnife,
    kWeaponTypeCount
};

class TEntWeaponDescription : public TEntItemDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Weapon; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Weapon, type); }

    float mRange = 0.0f;
    float mMinRange = 0.0f;
    float mDamage = 0.0f;
    int32_t mAttackType = 0;
    uint32_t mAmmo = 0;
    // The blast radius of a weapon used as another weapon's ammunition.
    float mRadiusDamage = 0.0f;
    float mRateOfFire = 1.0f;
    int32_t mWeaponType = WeaponPistol;
    int32_t mMuzzleFlash = -1;
    bool mOnlyVisibleInAttack = false;
};

class TEntWeapon : public TEntItem {
public:
    using TEntItem::TEntItem;

    void Process() override;

    const TEntWeaponDescription* GetWeaponDescription() const;
    int32_t GetWeaponType() const;
    float GetRange() const;
    float GetDamage() const;
    int32_t GetAttackType() const;
    bool IsLongRange() const { return GetRange() > 5.0f; }
    bool IsOnlyVisibleInAttack() const;
    // "MinRange" when not 0, else the ammunition's blast radius, else 0.
    float GetMinimumRange() const;
    bool IsReadyToFire() const { return mFireTimer <= 0.0f; }
    void ResetFireTimer();
    float GetFireTimer() const { return mFireTimer; }
    void SetFireTimer(float seconds) { mFireTimer = seconds; }

private:
    float mFireTimer = 0.0f;
};
