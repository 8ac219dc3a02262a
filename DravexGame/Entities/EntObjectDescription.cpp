/*
 * Reads the text description of a furniture object, key by key, into the fields of
 * TEntObjectDescription. ReadAscii lets the scenery base class read first, then takes its own keys
 * until one fails to match. Interaction slots are read by nested readers from the same filter, so
 * the order of the text matters. The description owns those slots for its whole life, even the
 * ones a later reading drops.
 */
#include "DravexGame/Entities/EntObject.h"

#include "DravexGame/AI/Minion/ResearchManager.h"

#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"

namespace {

// A power key's value; any value above 0 makes the description take part
// in the power supply.
void ReadPower(int32_t& field, bool& takesPart) {
    ReadKeywordInteger(field);
    // The flag is only raised here, since three keys share it: a generator value of 5 followed by
    // a consumer value of 0 must still leave it true.
    if (field > 0) takesPart = true;
}

// The position of a name is its case number in ReadAscii, so a name put in the middle shifts the
// cases after it. Names 24 to 31 also pick their entry in kCapabilityBits by position.
const char* const kObjectKeys[] = {"---",
                                   "IsMaster",
                                   "IsSlave",
                                   "ResearchTimeRequired",
                                   "NumInteractionSlots",
                                   "BlocksTiles",
                                   "HasExpressLane",
                                   "CanSteal",
                                   "ValidConnection",
                                   "MinimumFunTime",
                                   "MaximumFunTime",
                                   "CoolDownTime",
                                   "PowerGenerator",
                                   "PowerConsumer",
                                   "PowerCapacitor",
                                   "PopulationBonus",
                                   "WorldDominationEffect",
                                   "WorldDominationPlottingBonus",
                                   "WorldDominationHeatBonus",
                                   "WorldDominationHenchmanReturnBonus",
                                   "WorldDominationLootingModifier",
                                   "WorldDominationGoldEnhancement",
                                   "TortureScale",
                                   "AgencyResponseTimeIncrease",
                                   "IsControlConsole",
                                   "IsMemoryBank",
                                   "IsResearchMachine",
                                   "IsTimeClock",
                                   "IsResearchDataBank",
                                   "IsTransferLoot",
                                   "IsPriorityTransferLoot",
                                   "RunForInteraction",
                                   "IsSecurityTannoy",
                                   "ListOrder",
                                   "ResearchCriticalFailure"};
constexpr int kObjectKeyCount = int(sizeof(kObjectKeys) / sizeof(kObjectKeys[0]));

// More interaction slots than any object could use: a count above it is damage.
constexpr int32_t kMostInteractionSlots = 1024;

// The capability bit of the bare keys from "IsControlConsole" on.
const uint32_t kCapabilityBits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x40, 0x80, 0x100};

} // namespace

TEntObjectDescription::TEntObjectDescription() {
    mCanCastShadow = true;
    mIsSpecial = true;
    mIsGhostWalkable = true;
}

// A slot sits in just one of the two lists, because ReadAscii moves a dropped slot from the first
// to the second, so none is deleted twice.
TEntObjectDescription::~TEntObjectDescription() {
    for (TInteractionDescription* interaction : mInteractions) delete interaction;
    for (TInteractionDescription* interaction : mRetiredInteractions) delete interaction;
}

TError TEntObjectDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntSceneryDescription::ReadAscii(filter);
    if (!result) return result;
    for (;;) {
        int key = MatchKeywordArray(kObjectKeys, &filter, kObjectKeyCount);
        // No match is the normal end of the object's keys, not an error; "---" does match and is
        // merely passed over.
        if (key < 0) return TError(kErrOk);
        switch (key) {
        case 0: break;
        // A bare key such as this sets its flag by being there, whereas "BlocksTiles" and
        // "CanSteal" take theirs from the value.
        case 1: mIsMaster = true; break;
        case 2: mIsSlave = true; break;
        case 3: ReadKeywordFloat(mResearchTimeRequired); break;
        case 4: {
            int32_t count = 0;
            ReadKeywordInteger(count);
            // Far more slots than any object has would make a slot for each
            // and read on past the file once per slot.
            if (count < 0 || count > kMostInteractionSlots) {
                ReportKeywordError("a slot count of 0 to %d was expected", kMostInteractionSlots);
                // With a count of 0 no slot is read here, and the slots from an earlier reading
                // are all retired below.
                count = 0;
            }
            // Read again (a patch of the descriptions), the slots are read
            // in place: every live object's slots point at them.
            mNumInteractionSlots = count;
            // The cast to size_t relies on the range check above, as a negative count would become
            // a huge one.
            for (size_t i = 0; i < size_t(count); ++i) {
                if (i < mInteractions.size())
                    mInteractions[i]->Clear();
                else
                    mInteractions.push_back(new TInteractionDescription);
                // A slot without a known reason leaves its keys to the next
                // reader; its status is not this reader's concern.
                mInteractions[i]->ReadAscii(filter);
            }
            // Going from 4 slots to 2 moves slots 3 and 2 to the retired list, where they stay
            // valid for objects still using them. A later return to 4 allocates two new slots and
            // does not take these back.
            while (mInteractions.size() > size_t(count)) {
                mRetiredInteractions.push_back(mInteractions.back());
                mInteractions.pop_back();
            }
            break;
        }
        case 5: mBlocksTiles = KeywordValueIsTrue(); break;
        case 6: mHasExpressLane = true; break;
        case 7: mCanSteal = KeywordValueIsTrue(); break;
        case 8: {
            int32_t id = 0;
            if (ReadKeywordInteger(id)) mValidConnections.push_back(uint32_t(id));
            break;
        }
        case 9: ReadKeywordFloat(mMinimumFunTime); break;
        case 10: ReadKeywordFloat(mMaximumFunTime); break;
        case 11: ReadKeywordFloat(mCoolDownTime); break;
        case 12: ReadPower(mPowerGenerator, mTakesPartInPower); break;
        case 13: ReadPower(mPowerConsumer, mTakesPartInPower); break;
        case 14: ReadPower(mPowerCapacitor, mTakesPartInPower); break;
        case 15: ReadKeywordInteger(mPopulationBonus); break;
        case 16: ReadKeywordInteger(mWorldDominationEffect); break;
        case 17: ReadKeywordInteger(mWorldDominationPlottingBonus); break;
        case 18: ReadKeywordInteger(mWorldDominationHeatBonus); break;
        case 19: ReadKeywordInteger(mWorldDominationHenchmanReturnBonus); break;
        case 20: ReadKeywordInteger(mWorldDominationLootingModifier); break;
        case 21: ReadKeywordInteger(mWorldDominationGoldEnhancement); break;
        case 22: {
            mTortureScale = TEntBuildingBlock::AttributeFromName(KeywordValue().GetData());
            break;
        }
        case 23: ReadKeywordFloat(mAgencyResponseTimeIncrease); break;
        // These cases must stay: without them key 32 would reach the default case and index entry
        // 8 of a table that ends at 7.
        case 32: // "IsSecurityTannoy" and "ListOrder" are known and ignored
        case 33: break;
        case 34: {
            // Researching that subject at this furniture ends in a critical
            // failure.
            int32_t subject = 0;
            // The sign is tested before the cast, since -1 would turn into a very large ID. The
            // object's own ID must already be set when this key is read.
            if (ReadKeywordInteger(subject) && subject > 0)
                AddResearchCriticalFailure(GetDescriptionID(), uint32_t(subject));
            else
                ReportKeywordError("\"ResearchCriticalFailure\" needs a subject description ID");
            break;
        }
        default:
            // Only keys 24 to 31 get here, so the index runs from 0 to 7; "IsResearchDataBank" is
            // key 28 and takes entry 4, 0x10.
            mCapabilities |= kCapabilityBits[key - 24];
            if (kCapabilityBits[key - 24] == IsResearchDataBank) mHasExpressLane = true;
            break;
        }
    }
}
