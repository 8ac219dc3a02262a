/*
 * Normalises a sound effect's values, measures its waves and chooses the bank and layer to play.
 * VerifyProperties replaces "not known" markers with real values and asks the properties host for
 * wave data and virtual channels, so the banks have to be filled before it runs. The choice
 * methods share mCurrentBank, while the current layer is kept inside each bank.
 */
#include "TarnSound/Managers/SfxProperties.h"

#include <cmath>
#include <cstring>

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxPropsHost.h"

namespace {
// Truncates toward zero into 32 bits, wrapping negative values as unsigned;
// NaN gives 0 and values beyond the int range saturate.
uint32_t TruncateToUnsigned(float value) {
    // The range tests come before the cast because converting NaN or an out-of-range float to int
    // is undefined. As an example, -1.5 becomes -1 and then 0xFFFFFFFF.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return 0x7FFFFFFFu;
    if (value <= -2147483648.0f) return 0x80000000u;
    return uint32_t(int32_t(value));
}

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
} // namespace

TSfxProperties::TSfxProperties() { std::memset(mEQLevels, 255, sizeof mEQLevels); }

void TSfxProperties::SetNames(const char* className, const char* subclassName, const char* categoryName) {
    mClassID = TResource::StrToID(className);
    mSubclassID = TResource::StrToID(subclassName);
    mCategoryID = TResource::StrToID(categoryName);
    TString fullName;
    // The full-name identifier is taken from the joined text, so names "a", "b" and "c" are looked
    // up as "a-b-c".
    fullName.SPrintf("%s-%s-%s", className, subclassName, categoryName);
    mFullNameID = TResource::StrToID(fullName);
}

// --- Verification ---

void TSfxProperties::VerifyProperties() {
    // A weight of zero counts as not set and becomes 1.
    if (float(mModeWeight) == 0.0f) mModeWeight = 1.0f;
    mVolume = Clamp01(mVolume);
    if (mMinRadius < 0.1f) mMinRadius = 0.1f;
    if (mMinRadius > mMaxRadius) mMinRadius = mMaxRadius;
    if (mMaxRadius < mMinRadius) mMaxRadius = mMinRadius;
    // The far end keeps its value; only the full-level zone is limited.
    if (mMaxRadius > 5000.0f) mMinRadius = 5000.0f;
    // -1 is the marker for an unknown length and is replaced by that of the longest wave in any
    // bank.
    if (float(mLength) == -1.0f) mLength = FindSoundLength(LengthLongest);
    TSfxPropsHost& host = GetSfxPropsHost();
    if (mVirtualChannelID == 0) mVirtualChannelID = TResource::StrToID("Spare #1");
    // Index 0 is the fallback when the host does not know the channel; a found index is cut to its
    // six bits.
    mVirtualChannelIndex = 0;
    const int channel = host.FindVirtualChannel(mVirtualChannelID);
    if (channel != -1) mVirtualChannelIndex = uint8_t(channel & 63);
    if (mFalloffMode >= 2) mFalloffMode = FalloffLogarithmic;
    // The marker -1 has to be replaced before the lower limit is applied, or it would end as
    // 0.0001 instead of 1. The limit keeps CalculateLogDistanceFromLevel from dividing by zero.
    if (float(mFalloff) == -1.0f) mFalloff = 1.0f;
    if (float(mFalloff) < 0.0001f) mFalloff = 0.0001f;
    mPanScale = Clamp01(mPanScale);
    // 255 means not yet known, so the lookup has to precede the limit of 127, which would
    // otherwise erase the marker.
    if (mPeakGain == 255) mPeakGain = uint8_t(FindSoundPeakGain() & 0xFF);
    if (mPeakGain > 127) mPeakGain = 127;
    mFXSendLevel = Clamp01(mFXSendLevel);
    mHFRollOff = Clamp01(mHFRollOff);
    mVolumeVariance = Clamp01(mVolumeVariance);
    // Comes last because the logarithmic case uses the final near radius and falloff. Taking 99%
    // of the minimum playable level puts the radius slightly beyond the distance where that level
    // is reached.
    if (mFalloffMode == FalloffLinear)
        mAudibleRadius = mMaxRadius;
    else
        mAudibleRadius = CalculateLogDistanceFromLevel(0.99f * host.GetMinimumPlayableLevel());
}

// Gives the distance at which the logarithmic curve has dropped to the level. With a near radius
// of 2, falloff 1 and level 0.01, the exponent is 2 and the result about 14.8; level 1 gives the
// near radius itself. Near radii below 1 count as 1.
float TSfxProperties::CalculateLogDistanceFromLevel(float level) const {
    const float nearRadius = mMinRadius < 1.0f ? 1.0f : mMinRadius;
    return nearRadius * std::exp(-std::log10(level) / float(mFalloff));
}

// --- Waves ---

float TSfxProperties::FindSoundLength(int which) const {
    TSfxPropsHost& host = GetSfxPropsHost();
    auto duration = [&host](const TSfxLayerInfo* layer) {
        TSfxWaveInfo info;
        return (layer && host.GetWaveInfo(layer->mFileID, info)) ? info.mDuration : 0.0f;
    };
    if (which == LengthLongest || which == LengthShortest) {
        const bool longest = which == LengthLongest;
        // The start values are also the results when no wave is known: 0 for the longest, 3600
        // seconds for the shortest.
        float result = longest ? 0.0f : NoWaveLength;
        for (const TSfxLayerBank& bank : mBanks) {
            for (int i = 0; i < bank.GetNumLayers(); ++i) {
                TSfxWaveInfo info;
                if (!host.GetWaveInfo(bank.GetLayer(i)->mFileID, info)) continue;
                if (longest ? info.mDuration > result : info.mDuration < result) result = info.mDuration;
            }
        }
        return result;
    }
    // Unlike the two searches above, a layer index or LengthCurrent looks only in the current
    // bank. A missing bank, layer or wave gives 0.
    const TSfxLayerBank* bank = CurrentBank();
    if (!bank) return 0.0f;
    if (which == LengthCurrent) return duration(bank->GetLayer(bank->GetCurrentLayer()));
    if (which >= 0) return duration(bank->GetLayer(which));
    return 0.0f;
}

unsigned TSfxProperties::FindSoundPeakGain() const {
    TSfxPropsHost& host = GetSfxPropsHost();
    unsigned peak = 0;
    for (const TSfxLayerBank& bank : mBanks) {
        for (int i = 0; i < bank.GetNumLayers(); ++i) {
            TSfxWaveInfo info;
            if (host.GetWaveInfo(bank.GetLayer(i)->mFileID, info) && info.mPeakGain > peak) peak = info.mPeakGain;
        }
    }
    return peak;
}

// --- Banks and layers ---

bool TSfxProperties::AddBank(const TSfxLayerBank& bank) {
    if (GetNumBanks() >= MaxBanks) return false;
    mBanks.push_back(bank);
    return true;
}

// Counts the layers of bank 0, whichever bank is current.
int TSfxProperties::GetNumLayers() const {
    const TSfxLayerBank* bank = GetBank(0);
    return bank ? bank->GetNumLayers() : 0;
}

TSfxLayerInfo* TSfxProperties::GetLayer(int layer, int bank) {
    TSfxLayerBank* found = GetBank(bank);
    return found ? found->GetLayer(layer) : nullptr;
}

uint32_t TSfxProperties::GetFileID() const {
    const TSfxLayerBank* bank = CurrentBank();
    const TSfxLayerInfo* layer = bank ? bank->GetLayer(bank->GetCurrentLayer()) : nullptr;
    return layer ? layer->mFileID : 0;
}

int TSfxProperties::DetermineBank() {
    mCurrentBank = 0;
    return 0;
}

int TSfxProperties::DetermineLayer() {
    TSfxLayerBank* bank = CurrentBank();
    return bank ? bank->NextLayer() : 0;
}

// Advances the choice through NextLayer just as DetermineLayer does, so calling both for one sound
// asks the bank for two steps.
TSfxLayerInfo* TSfxProperties::GetNextLayer() {
    TSfxLayerBank* bank = CurrentBank();
    return bank ? bank->GetLayer(bank->NextLayer()) : nullptr;
}

int TSfxProperties::GetPlayingLayer() const {
    const TSfxLayerBank* bank = CurrentBank();
    return bank ? bank->GetCurrentLayer() : 0;
}

int TSfxProperties::SelectBank(int n) {
    const uint32_t count = uint32_t(GetNumBanks());
    // The remainder is unsigned: with 3 banks, 5 selects bank 2, and -1 becomes 4294967295 and
    // selects bank 0, not the last one.
    mCurrentBank = count ? uint8_t(uint32_t(n) % count) : 0;
    return mCurrentBank;
}

int TSfxProperties::SelectBank(float fraction) {
    const float count = float(GetNumBanks());
    // With 4 banks, 0.5 gives 1.5 and selects bank 1, and 1.0 selects bank 3. Without banks the
    // product can be negative, but SelectBank then returns 0 without using it.
    return SelectBank(int(TruncateToUnsigned((count - 1.0f) * fraction)));
}

int TSfxProperties::SelectLayer(int n) {
    TSfxLayerBank* bank = CurrentBank();
    const uint32_t count = bank ? uint32_t(bank->GetNumLayers()) : 0;
    // Leaves before the remainder, which would divide by zero; this also covers a missing bank.
    if (count == 0) return 0;
    bank->SetCurrentLayer(int(uint32_t(n) % count));
    return bank->GetCurrentLayer();
}

int TSfxProperties::SelectLayer(float fraction) {
    const TSfxLayerBank* bank = CurrentBank();
    const float count = bank ? float(bank->GetNumLayers()) : 0.0f;
    return SelectLayer(int(TruncateToUnsigned((count - 1.0f) * fraction)));
}

// --- Instances ---

bool TSfxProperties::AddInstance() {
    // A limit of 0 means unlimited, and such instances are not counted. ReleaseInstance can still
    // be called for them because it stops at zero.
    if (mInstanceLimit == 0) return true;
    ++mInstanceCount;
    // The count includes the call that is refused: with a limit of 2, the third call leaves it at
    // 3 and returns false.
    return mInstanceCount <= mInstanceLimit;
}
