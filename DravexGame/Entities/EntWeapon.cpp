#include "DravexGame/Entities/EntWeapon.h"

#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"

namespace {

const char* const kWeaponTypeNames[kWeaponTypeCount] = {"Pistol", "Rifle",        "Sword", "Fists",
                                                        "Thrown", "Flamethrower", "Knife"};

int32_t WeaponTypeFromName(const char* name) {
    for (int32_t type = 0; type < kWeaponTypeCount; ++type)
        if (TKeywordString(name).Compare(kWeaponTypeNames[type], false) == 0) return type;
    return -1;
}

} // namespace

TError TEntWeaponDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntItemDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeyword(&filter, 11, "---", "Range", "MinRange", "Damage", "AttackType", "Ammo", "RadiusDamage",
                               "RateOfFire", "WeaponType", "MuzzleFlash", "OnlyVisibleInAttack");
        if (key < 0) break;
        switch (key) {
        case 1: ReadKeywordFloat(mRange); break;
        case 2: ReadKeywordFloat(mMinRange); break;
        case 3: ReadKeywordFloat(mDamage); break;
        case 4: mAttackType = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData()); break;
        case 5: mAmmo = KeywordValue().GetUnsignedInteger(); break;
        case 6: ReadKeywordFloat(mRadiusDamage); break;
        case 7: ReadKeywordFloat(mRateOfFire); break;
        case 8: {
            int32_t type = WeaponTypeFromName(KeywordValue().GetData());
            if (type < 0)
                ReportKeywordError("unknown weapon type \"%s\"", KeywordValue().GetData());
            else
                mWeaponType = type;
            break;
        }
        case 9: ReadKeywordInteger(mMuzzleFlash); break;
        case 10: mOnlyVisibleInAttack = KeywordValueIsTrue(); break;
        default: break;
        }
    }
    return result;
}

const TEntWeaponDescription* TEntWeapon::GetWeaponDescription() const {
    return dynamic_cast<const TEntWeaponDescription*>(GetDescription());
}

void TEntWeapon::Process() {
    TEntItem::Process();
    if (mFireTimer > 0.0f) mFireTimer -= GetGameTimer().GetFrameStepSeconds();
}

int32_t TEntWeapon::GetWeaponType() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d ? d->mWeaponType : WeaponPistol;
}

float TEntWeapon::GetRange() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d ? d->mRange : 0.0f;
}

float TEntWeapon::GetDamage() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d ? d->mDamage : 0.0f;
}

int32_t TEntWeapon::GetAttackType() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d ? d->mAttackType : 0;
}

bool TEntWeapon::IsOnlyVisibleInAttack() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d && d->mOnlyVisibleInAttack;
}

float TEntWeapon::GetMinimumRange() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    if (!d) return 0.0f;
    if (d->mMinRange != 0.0f) return d->mMinRange;
    if (d->mAmmo == 0) return 0.0f;
    auto* ammo = dynamic_cast<const TEntWeaponDescription*>(FindEntityDescription(d->mAmmo));
    return ammo ? ammo->mRadiusDamage : 0.0f;
}

void TEntWeapon::ResetFireTimer() {
    const TEntWeaponDescription* d = GetWeaponDescription();
    mFireTimer = d && d->mRateOfFire > 0.0f ? 1.0f / d->mRateOfFire : 0.0f;
}
