/*
 * Fills a trap description from its block of text keys and turns it down when it names no usable
 * kind of trap, attack or cage gas. The object's own keys are read first; after that the position
 * of a matched key in the key table picks the switch case that stores its value, until the block
 * ends. Names become enum values or resource IDs through small lookup helpers. Keys left out keep
 * the defaults set in the class, and the checks on type and gas wait until the whole block has
 * been read.
 */
#include "DravexGame/Entities/EntTrap.h"

#include "DravexGame/Characters/AgentDescription.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <cstring>

namespace {

// Indexed by TrapType, so the order must follow the enum: "PalmTree" is entry 1 because
// TrapPalmTree is 1. A type added to the enum without a name here would leave a null entry, which
// the strcmp in NameIndex cannot take.
const char* const kTrapTypeNames[kTrapTypeCount] = {"GasCage",       "PalmTree",   "WindMachine",    "DangerTiles",
                                                    "PopUp",         "DoNotPress", "ChargeCannon",   "PitPunisher",
                                                    "ReleaseInsect", "FirePit",    "FireJetMachine", "MonkeyInnaBox"};

// Indexed by TrapGasEffect. kGasEffectNone serves as the length too, so "none" has no name that a
// file could give.
const char* const kGasEffectNames[kGasEffectNone] = {"EnduranceDrain", "HealthDrain", "AttentionDrain", "LoyaltyDrain",
                                                     "SmartsDrain"};

// A key's index here is its case number in ReadAscii, so a key put in the middle shifts the cases
// after it; add new ones at the end. Entry 0 closes the block.
const char* const kTrapKeys[] = {"---",
                                 "TrapType",
                                 "WindUpTime",
                                 "AttackDuration",
                                 "WindDownTime",
                                 "CamouflageFactor",
                                 "AttackType",
                                 "AttackStrength",
                                 "GasEffect",
                                 "TrapRange",
                                 "AttackRadius",
                                 "ReleaseInsectID",
                                 "MaxCharactersToTrap",
                                 "Category",
                                 "CheckScale",
                                 "DamageAnimation",
                                 "WindStrength",
                                 "SnapVictimOrientation",
                                 "MovementAnimation",
                                 "DisableReflections",
                                 "SnapVictimAnimation",
                                 "ThrowVictimAtEnd",
                                 "ExplosionEffect",
                                 "CannotCatchDravex",
                                 "DisableShadows",
                                 "SnapVictimPosition"};
constexpr int kTrapKeyCount = int(sizeof(kTrapKeys) / sizeof(kTrapKeys[0]));

// Seconds from the file, truncated to whole microseconds.
void ReadSeconds(TTime& time) {
    float seconds = 0.0f;
    // A value that cannot be read leaves the time alone, so the two-second default stands.
    if (ReadKeywordFloat(seconds)) time = TTime::MakeSecondsFromFloat(double(seconds));
}

// Whole names only, and case counts: "palmtree" gives -1, "PalmTree" gives 1.
int32_t NameIndex(const char* const* names, int32_t count, const char* name) {
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    return -1;
}

uint32_t ValueID() { return TResource::StrToID(KeywordValue().GetData()); }

} // namespace

int32_t TrapTypeFromName(const char* name) { return name ? NameIndex(kTrapTypeNames, kTrapTypeCount, name) : -1; }

TError TEntTrapDescription::ReadAscii(TAsciiInFilter& filter) {
    // A failure here returns before any trap key has been looked at.
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeywordArray(kTrapKeys, &filter, kTrapKeyCount);
        if (key <= 0) break;
        TKeywordString value = KeywordValue();
        switch (key) {
        case 1: {
            int32_t type = TrapTypeFromName(value.GetData());
            // An unknown name is passed over at this point; if no other TrapType line sets the
            // field, it is still -1 after the loop and the description is refused there.
            if (type >= 0) mTrapType = type;
            break;
        }
        case 2: ReadSeconds(mWindUpTime); break;
        case 3: ReadSeconds(mAttackDuration); break;
        case 4: ReadSeconds(mWindDownTime); break;
        case 5: ReadKeywordFloat(mCamouflageFactor); break;
        case 6: {
            // The damage of every attack lands on this scale: a name that is
            // none refuses the description, as an unknown TrapType does.
            int32_t scale = TEntBuildingBlock::AttributeFromName(value.GetData());
            if (scale < 0) {
                ReportKeywordError("unknown AttackType \"%s\"; the file is left out", value.GetData());
                return TError(kErrFail);
            }
            mAttackType = scale;
            break;
        }
        case 7: ReadKeywordFloat(mAttackStrength); break;
        case 8: {
            int32_t effect = NameIndex(kGasEffectNames, kGasEffectNone, value.GetData());
            // An unknown effect keeps the earlier value, by default kGasEffectNone, which matters
            // only to a gas cage.
            if (effect >= 0) mGasEffect = effect;
            break;
        }
        case 9: ReadKeywordFloat(mTrapRange); break;
        case 10: ReadKeywordFloat(mAttackRadius); break;
        case 11: mReleaseInsectID = value.GetUnsignedInteger(); break;
        case 12: mMaxCharactersToTrap = value.GetUnsignedInteger(); break;
        case 13: mCategory = TrapCategoryFromName(value.GetData(), true); break;
        case 14: mCheckScale = TEntBuildingBlock::AttributeFromName(value.GetData()); break;
        case 15: mDamageAnimation = ValueID(); break;
        case 16: ReadKeywordFloat(mWindStrength); break;
        case 17: mSnapVictimOrientation = value.Compare("true", false) == 0; break;
        case 18: mMovementAnimation = ValueID(); break;
        case 19: mDisableReflections = value.Compare("true", false) == 0; break;
        case 20: mSnapVictimAnimation = value.Compare("true", false) == 0; break;
        case 21: mThrowVictimAtEnd = value.Compare("true", false) == 0; break;
        case 22: mExplosionEffect = ValueID(); break;
        // The key's presence alone sets this flag; unlike the true/false keys around it, its value
        // is not looked at.
        case 23: mCannotCatchDravex = true; break;
        case 24: mDisableShadows = value.Compare("true", false) == 0; break;
        case 25: mSnapVictimPosition = value.Compare("true", false) == 0; break;
        default: break;
        }
    }
    // A trap never runs without its behaviour, nor a gas cage without a gas.
    if (mTrapType < 0) {
        ReportKeywordError("the trap description has no known TrapType; the file is left out");
        return TError(kErrFail);
    }
    // Tested only after the loop because TrapType and GasEffect may come in either order. Effects
    // 0 to 4 pass; a cage left at the default 5 is refused.
    if (mTrapType == TrapGasCage && (mGasEffect < 0 || mGasEffect >= kGasEffectNone)) {
        ReportKeywordError("the gas cage description has no known GasEffect; the file is left out");
        return TError(kErrFail);
    }
    return TError(kErrOk);
}
