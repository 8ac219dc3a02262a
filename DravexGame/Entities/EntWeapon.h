#pragma once
// TEntWeapon (entity type 17): an item a character fights with. It exists
// only in a character's hands (one lying in the world is destroyed on its
// next frame) and carries a reload timer; everything else is description
// data: type, range (long range means above 5), minimum range, damage and
// the scale it damages, ammunition, rate of fire and muzzle flash.
//
// The reload timer goes with the record while it runs, after the item's
// block (absent: ready to fire, as a record of before it was kept):
//
//   FireTimer=<seconds left>
//   ---
#include "DravexGame/Entities/EntItem.h"

// WeaponType values; any other name reads as kWeaponTypeCount (7).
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

// MuzzleFlash values: -1 None, 0 Default, 1 Pistol, 2 Automatic,
// 3 SuperHeadShot; a name outside these reads as 0.
int32_t MuzzleFlashFromName(const char* name);

class TEntWeaponDescription : public TEntItemDescription {
public:
    static constexpr float kLongRangeAbove = 5.0f;
    static constexpr float kDefaultReloadSeconds = 2.0f;

    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Weapon; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Weapon, type); }

    int32_t mWeaponType = WeaponPistol;
    bool mLongRange = true;
    float mRange = 10.0f;
    float mDamage = 1.0f;
    // Seconds between shots: the reciprocal of "RateOfFire".
    float mReloadInterval = kDefaultReloadSeconds;
    uint32_t mAmmo = 0;
    int32_t mAttackType = 0;
    int32_t mMuzzleFlash = -1;
    bool mOnlyVisibleInAttack = false;
    float mMinRange = 0.0f;
};

class TEntWeapon : public TEntItem {
public:
    using TEntItem::TEntItem;

    void Process() override;
    TError Save(TAsciiOutFilter& filter) override;
    TError Load(TAsciiInFilter& filter) override;

    const TEntWeaponDescription* GetWeaponDescription() const;
    int32_t GetWeaponType() const;
    float GetRange() const;
    float GetDamage() const;
    int32_t GetAttackType() const;
    bool IsLongRange() const;
    int32_t GetMuzzleFlash() const;
    bool IsOnlyVisibleInAttack() const;
    // "MinRange" when not 0, else the blast radius of the ammunition's
    // projectile, else 0.
    float GetMinRange() const;
    float GetMinimumRange() const { return GetMinRange(); }
    bool IsReadyToFire() const { return mFireTimer <= 0.0f; }
    void ResetFireTimer();
    float GetFireTimer() const { return mFireTimer; }
    void SetFireTimer(float seconds) { mFireTimer = seconds; }

private:
    // A saved timer within 0 and the reload interval is taken; another value
    // is named by its file and line and the weapon is ready.
    void ReadFireTimer();

    float mFireTimer = 0.0f;
};

class TEntCharacter;
bool IsWeaponItem(const TEntItem* item);
// A weapon whose "Range" is above 5.
bool IsLongRangeWeapon(const TEntItem* item);
// The first carried weapon whose description is in the character
// description's weapon list, or null.
TEntItem* FindListedWeapon(const TEntCharacter* character);
