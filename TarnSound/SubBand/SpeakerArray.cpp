/*
 * Turns a speaker layout from an INI section into one pan gain per output channel. Read fills the
 * speakers, joins their channel bits into one mask and numbers the outputs from it. Prepare then
 * sorts the speakers and copies them, output numbers included, into a ring that closes the circle.
 * GetPanResult works from that ring alone, so Prepare has to follow each Read; until it does, the
 * gains are all 0.
 */
#include "TarnSound/SubBand/SpeakerArray.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/SubBand/SpeakerConfigReader.h"

// Each row holds a single bit, in rising order from bit 0 to bit 17. AssignOutputChannels depends
// on this, since it compares a speaker's whole mask with one bit at a time.
const TSpeakerOutputDefinition SpeakerOutputDefinitions[kSpeakerOutputDefinitionCount] = {
    {"FRONT LEFT", "FL", 0x1},
    {"FRONT RIGHT", "FR", 0x2},
    {"FRONT CENTRE", "FC", 0x4},
    {"LOW_FREQUENCY", "LFE", 0x8},
    {"BACK LEFT", "BL", 0x10},
    {"BACK RIGHT", "BR", 0x20},
    {"FRONT LEFT OF CENTRE", "FLOC", 0x40},
    {"FRONT RIGHT OF CENTRE", "FROC", 0x80},
    {"BACK CENTRE", "BC", 0x100},
    {"SIDE LEFT", "SL", 0x200},
    {"SIDE RIGHT", "SR", 0x400},
    {"TOP CENTRE", "TC", 0x800},
    {"TOP FRONT LEFT", "TFL", 0x1000},
    {"TOP FRONT CENTRE", "TFC", 0x2000},
    {"TOP FRONT RIGHT", "TFR", 0x4000},
    {"TOP BACK LEFT", "TBL", 0x8000},
    {"TOP BACK CENTRE", "TBC", 0x10000},
    {"TOP BACK RIGHT", "TBR", 0x20000},
};

namespace {

// An odd number, so that the middle direction (k = 127) falls on the sound's own azimuth.
constexpr int kPanDirections = 255;
constexpr double kDegreesToRadians = 0.017453292519943278;

// A speaker takes part in the pan law only with a channel of the table and
// an output channel the accumulators have.
bool FeedsOutput(const TSpeaker& speaker) {
    return speaker.mChannelMask != 0 && speaker.mOutputChannel >= 0 &&
           speaker.mOutputChannel < TSpeakerArray::kMaxPanChannels;
}

// Into [0, 360): fmod keeps huge values from looping.
double WrapDegrees(double theta) {
    // fmod keeps the sign of its argument, so -30 stays -30 and becomes 330 in the next step. The
    // last test catches a tiny negative angle whose sum with 360 rounds to 360 itself.
    theta = std::fmod(theta, 360.0);
    if (theta < 0.0) theta += 360.0;
    if (theta >= 360.0) theta -= 360.0;
    return theta;
}

void SpeakerKey(char* key, size_t size, int number, const char* what) {
    // The number is padded to two digits: 3 with "Azimuth" gives "Speaker_03_Azimuth".
    std::snprintf(key, size, "Speaker_%.2d_%s", number, what);
}

} // namespace

// ---- TSpeaker ----

TSpeaker::TSpeaker()
    : mIndex(0), mOutputChannel(0), mChannelMask(0), mEnable(false), mAzimuth(0.0f), mElevation(0.0f), mDistance(1.0f),
      mLevel(1.0f), mBands{}, mReverbGain{0.5f, 0.5f}, mReverbDelay{0.0f, 0.0f} {}

// Returns true in every case; what could not be read shows only in the reports and in the values
// left behind.
bool TSpeaker::Read(const char* section, TIniFile& ini, int number) {
    TSpeakerConfigReader reader(section, ini);
    char key[64];
    mIndex = number;

    SpeakerKey(key, sizeof(key), number, "Enable");
    mEnable = reader.GetBool(key);

    SpeakerKey(key, sizeof(key), number, "ID");
    TString id;
    bool hasID = reader.GetString(key, id);
    const TSpeakerOutputDefinition* channel = TSpeakerArray::FindSpeakerChannelByShortName(id);
    // A mask of 0 marks a speaker without an output. It still takes its place in the ring, so the
    // share of the gain that falls to it is dropped rather than passed to its neighbours.
    mChannelMask = channel ? channel->mChannelMask : 0;
    if (!channel) {
        char what[128];
        if (hasID)
            std::snprintf(what, sizeof(what), "\"%.32s\" names no speaker channel; the speaker feeds no output",
                          id.GetData());
        else
            std::snprintf(what, sizeof(what), "is missing; the speaker feeds no output");
        reader.Report(key, what);
    }

    SpeakerKey(key, sizeof(key), number, "Azimuth");
    mAzimuth = reader.GetFloat(key);
    SpeakerKey(key, sizeof(key), number, "Elevation");
    mElevation = reader.GetFloat(key);
    SpeakerKey(key, sizeof(key), number, "Distance");
    mDistance = reader.GetFloat(key);
    SpeakerKey(key, sizeof(key), number, "Level");
    mLevel = reader.GetFloat(key);

    // GetFloatList writes only the entries it reads, so the rest have to be cleared first. Asking
    // for 0 numbers keeps a short or missing list from being reported.
    std::fill(std::begin(mBands), std::end(mBands), 0.0f);
    SpeakerKey(key, sizeof(key), number, "Bands");
    reader.GetFloatList(key, "", mBands, kBandCount, 0);

    for (int tap = 0; tap < kReverbTapCount; ++tap) {
        std::snprintf(key, sizeof(key), "Speaker_%.2d_Reverb_%.1d", number, tap);
        // The key holds gain, then delay. When it is missing, the default text makes both 0, not
        // the 0.5 gain the constructor sets.
        float pair[2] = {0.0f, 0.0f};
        reader.GetFloatList(key, "0.0f,0.0f", pair, 2, 2);
        mReverbGain[tap] = pair[0];
        mReverbDelay[tap] = pair[1];
    }
    return true;
}

// ---- TSpeakerArray ----

TSpeakerArray::TSpeakerArray()
    : mNameID(0), mModeID(0), mModeValue(0.0f), mConstantPower(false), mSpread(0.0f), mChannelMask(0),
      mChannelCount(0) {}

TSpeakerArray::~TSpeakerArray() = default;
TSpeakerArray::TSpeakerArray(const TSpeakerArray& other) = default;
TSpeakerArray& TSpeakerArray::operator=(const TSpeakerArray& other) = default;

void TSpeakerArray::Read(const char* section, TIniFile& ini) {
    TSpeakerConfigReader reader(section, ini);
    // Emptying both vectors keeps a second Read from adding to the first layout, and leaves no
    // ring of old speakers for GetPanResult to use.
    mSpeakers.clear();
    mRing.clear();

    mName = "";
    reader.GetString("ArrayName", mName);
    mNameID = TResource::StrToID(mName);
    mMode = "";
    reader.GetString("ArrayMode", mMode);
    mModeID = TResource::StrToID(mMode);
    // The mode is a label too ("5.1"): its leading number is its value.
    double mode = 0.0;
    // The result is ignored on purpose: for "5.1 side" the function returns false but still stores
    // 5.1. A label that starts with no number leaves 0.
    ReadSpeakerNumber(mMode.begin(), mMode.end(), mode);
    mModeValue = static_cast<float>(mode);
    mConstantPower = reader.GetBool("ConstantPower");

    int count = reader.GetInt("SpeakerCount", 1);
    // The count is brought into range before the reserve below, where a negative value would turn
    // into a huge size_t.
    if (count < 0) {
        reader.Report("SpeakerCount", "is negative; no speaker is read");
        count = 0;
    } else if (count > kMaxSpeakers) {
        reader.Report("SpeakerCount", "is more than 100; only the first 100 speakers are read");
        count = kMaxSpeakers;
    }
    mSpeakers.reserve(static_cast<size_t>(count));
    for (int number = 0; number < count; ++number) {
        TSpeaker speaker;
        speaker.Read(section, ini, number);
        mSpeakers.push_back(speaker);
    }

    mSpread = std::clamp(reader.GetFloat("Spread"), 0.0f, 180.0f);

    mChannelMask = 0;
    for (const TSpeaker& speaker : mSpeakers) mChannelMask |= speaker.mChannelMask;
    // Counts distinct channels, not speakers: FL, FR and a second FL give the mask 0x3 and a count
    // of 2.
    mChannelCount = std::popcount(mChannelMask);
    AssignOutputChannels();
}

// The set bits of the mask are numbered from bit 0 up; each speaker feeds the
// number of its own bit, so speakers of one channel share an output.
void TSpeakerArray::AssignOutputChannels() {
    int output = 0;
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t mask = 1u << bit;
        if (!(mChannelMask & mask)) continue;
        for (TSpeaker& speaker : mSpeakers) {
            // For FL, FR and LFE the mask is 0xB and the outputs are 0, 1 and 2. A speaker without
            // a channel matches no bit and keeps output 0, so its mask, not its output number,
            // tells whether it feeds anything.
            if (speaker.mChannelMask == mask) speaker.mOutputChannel = output;
        }
        ++output;
    }
}

// Has to stay a strict "less than", as std::sort requires. Speakers at the same azimuth may end up
// in either order.
bool TSpeakerArray::SpeakerSort(const TSpeaker& first, const TSpeaker& second) {
    return first.mAzimuth < second.mAzimuth;
}

void TSpeakerArray::Prepare() {
    std::sort(mSpeakers.begin(), mSpeakers.end(), SpeakerSort);
    mRing.clear();
    if (mSpeakers.empty()) return;
    mRing.reserve(mSpeakers.size() + 2);
    // The last speaker is repeated one turn earlier and the first one turn later. Speakers at 30,
    // 110, 250 and 330 give the ring -30, 30, 110, 250, 330, 390, so directions around 0 also lie
    // between two entries. Azimuths within [0, 360) are what makes the ring cover that whole
    // range.
    mRing.push_back(mSpeakers.back());
    mRing.back().mAzimuth -= 360.0f;
    mRing.insert(mRing.end(), mSpeakers.begin(), mSpeakers.end());
    mRing.push_back(mSpeakers.front());
    mRing.back().mAzimuth += 360.0f;
}

void TSpeakerArray::GetPanResult(float* out, int count, float azimuth, float spread) const {
    // Half the width of the arc: a spread of 0.25 with an array spread of 10 reaches 55 degrees to
    // each side. At 0 all the directions fall on the azimuth itself.
    double width = static_cast<double>(spread) * 180.0 + mSpread;
    if (!(width >= 0.0)) width = 0.0; // NaN too
    if (width > 180.0) width = 180.0;

    for (int c = 0; c < count; ++c) out[c] = 0.0f;
    double accumulators[kMaxPanChannels] = {};

    const size_t ringSize = mRing.size();
    if (ringSize > 1) {
        const double step = 2.0 * width / (kPanDirections - 1);
        for (int k = 0; k < kPanDirections; ++k) {
            double theta = WrapDegrees(azimuth - width + k * step);
            // The intervals are half open, so a direction exactly at a speaker belongs to one
            // interval only. Two speakers at the same azimuth form an empty interval that nothing
            // matches, which keeps gap above 0 in the divisions below. A NaN direction matches
            // none and is skipped.
            size_t i = 0;
            while (i + 1 < ringSize && !(mRing[i].mAzimuth <= theta && theta < mRing[i + 1].mAzimuth)) ++i;
            if (i + 1 >= ringSize) continue;
            const TSpeaker& a = mRing[i];
            const TSpeaker& b = mRing[i + 1];
            double gap = static_cast<double>(b.mAzimuth) - a.mAzimuth;
            double gainA;
            double gainB;
            if (mConstantPower) {
                // The position between the speakers becomes an angle from 0 to 90 degrees, so the
                // squares of the two gains sum to 1; halfway, both are about 0.707.
                double phi = (theta - a.mAzimuth) / gap * 90.0 * kDegreesToRadians;
                gainA = std::cos(phi);
                gainB = std::sin(phi);
            } else {
                // For theta 50 between speakers at 30 and 110 the gains are 60/80 = 0.75 and 20/80
                // = 0.25, which sum to 1.
                gainA = (b.mAzimuth - theta) / gap;
                gainB = (theta - a.mAzimuth) / gap;
            }
            if (FeedsOutput(a)) accumulators[a.mOutputChannel] += gainA;
            if (FeedsOutput(b)) accumulators[b.mOutputChannel] += gainB;
        }
    }
    // Outputs from 16 up keep the 0 set above. The sums are divided by the number of directions,
    // so spreading a sound averages its gains instead of raising them.
    const int filled = std::min(count, static_cast<int>(kMaxPanChannels));
    for (int c = 0; c < filled; ++c) out[c] = static_cast<float>(accumulators[c] / kPanDirections);
}

namespace {
// The sign is tested before the cast, which would turn a negative index into a large one.
const TSpeaker* SpeakerAt(const TSpeakerArray::TSpeakerVector& speakers, int i) {
    return (i >= 0 && static_cast<size_t>(i) < speakers.size()) ? &speakers[static_cast<size_t>(i)] : nullptr;
}
} // namespace

// After Prepare the index follows the azimuth order, not the numbering in the file; mIndex still
// holds the file's number.
float TSpeakerArray::GetSpeakerAzimuth(int i) const {
    const TSpeaker* speaker = SpeakerAt(mSpeakers, i);
    return speaker ? speaker->mAzimuth : 0.0f;
}

float TSpeakerArray::GetSpeakerElevation(int i) const {
    const TSpeaker* speaker = SpeakerAt(mSpeakers, i);
    return speaker ? speaker->mElevation : 0.0f;
}

float TSpeakerArray::GetSpeakerDistance(int i) const {
    const TSpeaker* speaker = SpeakerAt(mSpeakers, i);
    return speaker ? speaker->mDistance : 0.0f;
}

uint32_t TSpeakerArray::GetSpeakerChannelMask(int i) const {
    const TSpeaker* speaker = SpeakerAt(mSpeakers, i);
    return speaker ? speaker->mChannelMask : 0;
}

const TSpeakerOutputDefinition* TSpeakerArray::FindSpeakerChannelByFullName(const char* name) {
    if (!name) return nullptr;
    for (const TSpeakerOutputDefinition& row : SpeakerOutputDefinitions) {
        if (std::strcmp(row.mFullName, name) == 0) return &row;
    }
    return nullptr;
}

const TSpeakerOutputDefinition* TSpeakerArray::FindSpeakerChannelByShortName(const char* name) {
    if (!name) return nullptr;
    for (const TSpeakerOutputDefinition& row : SpeakerOutputDefinitions) {
        if (std::strcmp(row.mShortName, name) == 0) return &row;
    }
    return nullptr;
}

// Only a mask with exactly one row's bit is found; 0 or a combination of bits gives null.
const TSpeakerOutputDefinition* TSpeakerArray::FindSpeakerChannelByChannelMask(uint32_t mask) {
    for (const TSpeakerOutputDefinition& row : SpeakerOutputDefinitions) {
        if (row.mChannelMask == mask) return &row;
    }
    return nullptr;
}
