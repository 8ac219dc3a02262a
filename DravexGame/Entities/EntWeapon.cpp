/*
 * Reads weapon descriptions from keyword text, keeps the reload timer of each weapon entity, and
 * sorts carried items into weapons and other things. The weapon itself stores little but the
 * timer: its getters look their values up through GetWeaponDescription and fall back to a fixed
 * answer when that gives null. ResetFireTimer starts the timer, Process counts it down, and Save
 * and Load carry it across a saved game.
 */
#include "DravexGame/Entities/EntWeapon.h"

#include "DravexGame/Characters/Character.h"

#include "DravexGame/Entities/EntProjectile.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <strings.h>

int32_t MuzzleFlashFromName(const char* name) {
    static const char* const kNames[] = {"None", "Default", "Pistol", "Automatic", "SuperHeadShot"};
    // The result is the index less one, since the names start at -1: "pistol" matches at index 2
    // and gives 1. The bound of 5 must follow the table's length. A null name matches nothing and
    // gives 0, the same as "Default".
    for (int32_t i = 0; i < 5; ++i)
        if (name && strcasecmp(name, kNames[i]) == 0) return i - 1;
    return 0;
}

TError TEntWeaponDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntItemDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        // The result is the keyword's place in this list, so the case numbers follow its order,
        // and a new keyword also needs the count of 11 raised. "---" does not end the loop; the
        // first line that matches none of them does.
        int key = MatchKeyword(&filter, 11, "---", "WeaponType", "Range", "Damage", "RateOfFire", "Ammo", "AttackType",
                               "MuzzleFlash", "OnlyVisibleInAttack", "MinRange", "RadiusDamage");
        if (key < 0) break;
        switch (key) {
        case 1: mWeaponType = WeaponTypeFromName(KeywordValue().GetData()); break;
        case 2: ReadKeywordFloat(mRange); break;
        case 3: ReadKeywordFloat(mDamage); break;
        case 4: {
            // A rate of 0 (or below) would never reload: the default stays.
            float rate = 0.0f;
            if (!ReadKeywordFloat(rate)) break;
            // A rate of 4 shots a second becomes 0.25 s between shots.
            if (rate > 0.0f)
                mReloadInterval = 1.0f / rate;
            else
                ReportKeywordError("RateOfFire must be above 0; %g s between shots kept", double(mReloadInterval));
            break;
        }
        case 5: mAmmo = KeywordValue().GetUnsignedInteger(); break;
        case 6: {
            // A hit must damage some scale: the description is refused.
            int32_t scale = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData());
            if (scale < 0) {
                ReportKeywordError("unknown AttackType \"%s\"", KeywordValue().GetData());
                return TError(kErrFail);
            }
            mAttackType = scale;
            break;
        }
        case 7: mMuzzleFlash = MuzzleFlashFromName(KeywordValue().GetData()); break;
        case 8: mOnlyVisibleInAttack = true; break;
        case 9: ReadKeywordFloat(mMinRange); break;
        default: break; // "---", and a weapon description's stray "RadiusDamage"
        }
    }
    // Worked out after the loop, as "Range" can stand on any line or be absent. The default of 10
    // is long range; a range of exactly 5 is not.
    mLongRange = mRange > kLongRangeAbove;
    return result;
}

// Null both for a weapon without a description and for a description of another class, so callers
// test the result before use.
const TEntWeaponDescription* TEntWeapon::GetWeaponDescription() const {
    return dynamic_cast<const TEntWeaponDescription*>(GetDescription());
}

void TEntWeapon::Process() {
    if (IsActive() && GetCarryState() == NotCarried) {
        // Destroy may give up the last reference, so the method returns without touching the
        // object again.
        Destroy();
        return;
    }
    // The timer may stop a little below 0: 0.01 s left and a step of 0.03 s leave -0.02.
    // IsReadyToFire and Save therefore compare with 0 by sign, not for equality.
    if (mFireTimer > 0.0f) mFireTimer -= GetGameTimer().GetFrameStepSeconds();
    TEntItem::Process();
}

// A weapon saved between two shots fires its next one when the saved one
// does: a loaded weapon was ready at once and struck up to a reload early.
TError TEntWeapon::Save(TAsciiOutFilter& filter) {
    TError result = TEntItem::Save(filter);
    if (mFireTimer > 0.0f) filter.SPrintf("FireTimer=%s\n---\n", ExactFloatText(mFireTimer).text);
    return result;
}

TError TEntWeapon::Load(TAsciiInFilter& filter) {
    TError result = TEntItem::Load(filter);
    // Only a block that has its key has its closing line: the line after a
    // record without it is the next reader's.
    if (MatchKeyword(&filter, 1, "FireTimer") != 0) return result;
    ReadFireTimer();
    // The closing line is taken even when the value was refused, so that the next reader starts at
    // its own record.
    MatchKeyword(&filter, 1, "---");
    return result;
}

void TEntWeapon::ReadFireTimer() {
    float read = 0.0f;
    if (!ReadKeywordFloat(read)) return;
    const TEntWeaponDescription* d = GetWeaponDescription();
    const float interval = d ? d->mReloadInterval : TEntWeaponDescription::kDefaultReloadSeconds;
    // With an interval of 0.5 s, 0.5 is taken and 0.6 is reported. A NaN fails both comparisons
    // and is reported too. A refused value leaves the timer as it was.
    if (read >= 0.0f && read <= interval) {
        mFireTimer = read;
        return;
    }
    ReportKeywordError("FireTimer=%g is not within 0 and the reload interval of %g s; the weapon is ready to fire",
                       double(read), double(interval));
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

bool TEntWeapon::IsLongRange() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d && d->mLongRange;
}

int32_t TEntWeapon::GetMuzzleFlash() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d ? d->mMuzzleFlash : -1;
}

bool TEntWeapon::IsOnlyVisibleInAttack() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    return d && d->mOnlyVisibleInAttack;
}

float TEntWeapon::GetMinRange() const {
    const TEntWeaponDescription* d = GetWeaponDescription();
    if (!d) return 0.0f;
    // The description's own value wins. With "MinRange" 0 and ammunition whose mRadiusDamage is 3,
    // the result is 3. An ammunition ID that leads to no projectile description gives 0.
    if (d->mMinRange != 0.0f) return d->mMinRange;
    if (d->mAmmo == 0) return 0.0f;
    auto* ammo = dynamic_cast<const TEntProjectileDescription*>(FindEntityDescription(d->mAmmo));
    return ammo ? ammo->mRadiusDamage : 0.0f;
}

// Starts a full reload, whatever was left of the last one.
void TEntWeapon::ResetFireTimer() {
    const TEntWeaponDescription* d = GetWeaponDescription();
    mFireTimer = d ? d->mReloadInterval : TEntWeaponDescription::kDefaultReloadSeconds;
}

// A null item gives false, as dynamic_cast passes null through; FindListedWeapon relies on this.
bool IsWeaponItem(const TEntItem* item) { return dynamic_cast<const TEntWeapon*>(item) != nullptr; }

bool IsLongRangeWeapon(const TEntItem* item) {
    auto* weapon = dynamic_cast<const TEntWeapon*>(item);
    return weapon && weapon->IsLongRange();
}

TEntItem* FindListedWeapon(const TEntCharacter* character) {
    const TEntCharacterDescription* description = character->GetCharacterDescription();
    if (!description) return nullptr;
    const auto& listed = description->mWeaponIDs;
    // The inventory's order decides, not the order of the description's list. The character itself
    // must not be null.
    for (TEntItem* item : character->GetInventory()) {
        if (!IsWeaponItem(item) || !item->GetDescription()) continue;
        if (std::find(listed.begin(), listed.end(), item->GetDescription()->GetDescriptionID()) != listed.end())
            return item;
    }
    return nullptr;
}
