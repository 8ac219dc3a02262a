#pragma once
// TEntProjectile (entity type 29): an item launched towards a target point.
// It flies straight and level, or on a ballistic arc, lands, may bounce and
// roll, counts down its fuse and blows up: through an explosion effect, or by
// direct damage at the target. Leaving the grid destroys it unexploded.
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/IDHashTable.h"

#include <string>

class TEntProjectileDescription : public TEntItemDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Projectile; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Projectile, type); }

    bool mWeaponArcs = false;
    float mRange = 0.0f;
    float mDamage = 0.0f;
    float mRadiusDamage = 0.0f;
    float mMinSpeed = 0.0f;
    float mMaxSpeed = 0.0f;
    float mExplodeDelay = 0.0f;
    float mMinRange = 0.0f;
    std::string mCreateAt;
    std::string mExplosionEffect;
    bool mExplodeOnContact = false;
    int32_t mAttackType = 0;
    uint32_t mLandAnimation = 0;
    uint32_t mFlyingAnimation = 0;
    bool mPanicEveryone = false;
};

class TEntProjectile : public TEntItem {
public:
    static constexpr float kGravity = 9.81f;
    // How far short of its target an arcing projectile with a landing
    // animation comes down.
    static constexpr float kLandPullBack = 5.0f;
    static constexpr uint32_t kLandingFigureID = 200;

    static TIDHashTable<TEntProjectile>& GetProjectileTable();

    TEntProjectile(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t id);
    ~TEntProjectile() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void AddToGame(TPlayer* player) override;
    void Process() override;

    const TEntProjectileDescription* GetProjectileDescription() const;
    void SetTarget(const TVector3& target);
    void BlowUp();
    float GetExplodeTimer() const { return mExplodeTimer; }
    float GetSpeed() const { return mSpeed; }
    float GetVerticalVel() const { return mVerticalVel; }
    float GetDistanceToTarget() const { return mDistanceToTarget; }
    const TVector3& GetTargetPos() const { return mTargetPos; }

private:
    float mDistanceToTarget = 0.0f;
    TVector3 mTargetPos{0.0f, 0.0f, 0.0f};
    float mExplodeTimer = 0.0f;
    float mVerticalVel = 0.0f;
    float mSpeed = 0.0f;
};

// Creates a projectile of the description at the launcher's CreateAt point
// (searched on the launcher, then on a character's weapon), facing the
// target in the ground plane, and aims it; null when the description makes
// no projectile.
TEntProjectile* LaunchProjectile(TEntity* launcher, uint32_t descriptionID, const TVector3& target);
