/*
 * Converts seven room values into the 37 floats of the reverb network and moves the values to and
 * from INI text. One key table drives both reading and writing, so names, order and ranges stand
 * in one place. Read sets the name, then the defaults, then the section's keys, and finally
 * recomputes the block. The base values are public and ReadGroup changes them without touching the
 * block, so Recompute must follow any such change before the block is used.
 */
#include "TarnSound/SubBand/ReverbParameters.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/SubBand/ReverbIniReader.h"

namespace {

// The seven values, in the order they are written, with what a missing key reads as.
struct TReverbKey {
    const char* mName;
    // A pointer to member, so one loop can read or write each of the seven fields.
    float TReverbParameters::*mField;
    // Used for a key missing from the section and not the same as SetDefaults: a missing
    // ReverbTime reads as 2.0, where a set without a readable version keeps 1.08.
    float mReadDefault;
    float mLow;
    float mHigh;
};

const TReverbKey kKeys[] = {
    {"RoomSize", &TReverbParameters::mRoomSize, 25.0f, 0.0f, FLT_MAX},
    {"ReverbTime", &TReverbParameters::mReverbTime, 2.0f, 0.0f, FLT_MAX},
    {"InputDamping", &TReverbParameters::mInputDamping, 0.5f, 0.0f, 1.0f},
    {"FDNDamping", &TReverbParameters::mFDNDamping, 0.5f, 0.0f, 1.0f},
    {"Spread", &TReverbParameters::mSpread, 3.0f, -FLT_MAX, FLT_MAX},
    {"EarlyLevel", &TReverbParameters::mEarlyLevel, 0.5f, -FLT_MAX, FLT_MAX},
    {"TailLevel", &TReverbParameters::mTailLevel, 0.5f, -FLT_MAX, FLT_MAX},
};

void KeyName(char* buffer, size_t size, const char* prefix, const char* name) {
    std::snprintf(buffer, size, "%s_%s", prefix, name);
}

} // namespace

// The factor is 1/340, so 25 metres at 44100 Hz give about 3242.6 samples.
float ReverbRoomSamples(float rate, float roomSize) { return float(double(rate) * double(roomSize) * 0.0029411765); }

void ComputeReverbBlock(float roomSize, float reverbTime, float inputDamping, float fdnDamping, float spread,
                        float earlyLevel, float tailLevel, float rate, float* block) {
    const double d = ReverbRoomSamples(rate, roomSize);
    // The gain per sample that falls to 0.001 (-60 dB) after reverbTime seconds: 2 s at 44100 Hz
    // are 88200 samples, and g to the power 88200 is 0.001. A time of 0 makes the exponent
    // infinite and g 0.
    const double g = std::pow(1e-3, 1.0 / (double(reverbTime) * double(rate)));
    // 0.00074571214 is about 1/1341, so 1341 units scale to d * 0.63245, the shortest of the four
    // lengths below.
    const double s = d * 0.63245 * 0.00074571214;
    const double spreadValue = spread;
    // Spread pulls the a and b lengths apart. At 0 both groups are equal, 159 and 772; a positive
    // spread lengthens a1 and shortens b1.
    const double a1 = 159.0 + 0.1255341 * spreadValue;
    const double a2 = 931.0 + 3.0 * spreadValue * 0.85046 - a1;
    const double b1 = 159.0 - 0.568366 * spreadValue;
    const double b2 = float(931.0 + 3.0 * spreadValue * -0.126815 - b1);

    // Block layout: 0 to 4 levels, damping, a delay and its gain; 5 to 8 early delays; 9 to 12
    // their gains; 13 to 24 six delay and gain pairs; 25 to 28 damping; 29 to 36 four delay and
    // gain pairs. The caller's array must hold all 37.
    block[0] = earlyLevel;
    block[1] = tailLevel;
    block[2] = inputDamping;
    block[3] = float(210.0 * s);
    block[4] = 0.75f;
    // The added 5 keeps each early delay at 5 samples or more, even for a room size of 0.
    const double early[4] = {d * 0.41 + 5.0, d * 0.3 + 5.0, d * 0.155 + 5.0, 5.0};
    for (int k = 0; k < 4; ++k) {
        block[5 + k] = float(early[k]);
        block[9 + k] = float(std::pow(g, double(float(early[k]))));
    }
    const double stages[6][2] = {{a1 * s, 0.75}, {a2 * s, 0.625}, {(1341.0 - a2) * s, 0.625},
                                 {b1 * s, 0.75}, {b2 * s, 0.625}, {(1341.0 - b2) * s, 0.625}};
    for (int i = 0; i < 6; ++i) {
        block[13 + 2 * i] = float(stages[i][0]);
        block[14 + 2 * i] = float(stages[i][1]);
    }
    for (int j = 0; j < 4; ++j) block[25 + j] = fdnDamping;
    const double lengths[4] = {d, d * 0.81649, d * 0.7071, d * 0.63245};
    for (int j = 0; j < 4; ++j) {
        const float delay = float(lengths[j]);
        block[29 + 2 * j] = delay;
        // The gain follows from the line's own length, so long and short lines die away in the
        // same time. With the default values the longest line, about 3242.6 samples, gets about
        // -0.625.
        block[30 + 2 * j] = float(-std::pow(g, double(delay)));
    }
}

TReverbParameters::TReverbParameters() : mID(0) { SetDefaults(); }

void TReverbParameters::SetDefaults() {
    mRoomSize = 25.0f;
    mReverbTime = 1.08f;
    mInputDamping = 0.496f;
    mFDNDamping = 0.45f;
    mSpread = 2.64f;
    mEarlyLevel = 0.481f;
    mTailLevel = 0.426f;
    Recompute();
}

void TReverbParameters::Recompute() {
    ComputeReverbBlock(mRoomSize, mReverbTime, mInputDamping, mFDNDamping, mSpread, mEarlyLevel, mTailLevel, BlockRate,
                       mBlock);
}

// The ID is derived from the name here, so renaming has to go through this call or FindReverb
// would search for the old ID. Null counts as an empty name.
void TReverbParameters::SetName(const char* name) {
    mName = name ? name : "";
    mID = TResource::StrToID(mName);
}

void TReverbParameters::Read(const char* name, TIniFile& ini, int version) {
    TReverbIniReader reader(ini);
    Read(name, reader, reader.FindHeader(name), version);
}

void TReverbParameters::Read(const char* name, TReverbIniReader& reader, int header, int version) {
    SetName(name);
    // Comes before the version test and fills the block too, so an early return leaves a complete
    // set and nothing of an earlier Read.
    SetDefaults();
    if (version < 1 || version > 3) return;
    ReadGroup(reader, header, "Base");
    Recompute();
}

void TReverbParameters::ReadGroup(TReverbIniReader& reader, int header, const char* prefix) {
    char keys[7][64];
    const char* known[7];
    for (int i = 0; i < 7; ++i) {
        KeyName(keys[i], sizeof(keys[i]), prefix, kKeys[i].mName);
        known[i] = keys[i];
    }
    reader.CheckKeys(header, known, 7);
    for (int i = 0; i < 7; ++i) {
        const TReverbKey& key = kKeys[i];
        this->*key.mField = reader.GetFloat(header, keys[i], key.mReadDefault, key.mLow, key.mHigh);
    }
    // The cap is applied without a report, as the table's range for RoomSize has no upper limit of
    // its own: 250 becomes 100.
    if (mRoomSize > kMaxReverbRoomSize) mRoomSize = kMaxReverbRoomSize;
}

void TReverbParameters::Write(TAsciiOutFilter& out) const {
    out << "[" << static_cast<const char*>(mName) << "]\n";
    WriteGroup(out, "Base");
}

void TReverbParameters::WriteGroup(TAsciiOutFilter& out, const char* prefix) const {
    for (const TReverbKey& key : kKeys) {
        char name[64];
        KeyName(name, sizeof(name), prefix, key.mName);
        out << static_cast<const char*>(name) << "=";
        out << this->*key.mField;
        out << "\n";
    }
}

void TReverbParameters::Describe(TString& text, const char* indent, const char* prefix) const {
    char line[512];
    std::snprintf(line, sizeof(line), "%sRoomSize:     %f\n", prefix, double(mRoomSize));
    text.Append(line);
    const struct {
        const char* label;
        float value;
    } rest[] = {{"ReverbTime:   ", mReverbTime}, {"InputDamping: ", mInputDamping}, {"FDNDamping:   ", mFDNDamping},
                {"Spread:       ", mSpread},     {"EarlyLevel:   ", mEarlyLevel},   {"TailLevel:    ", mTailLevel}};
    for (const auto& entry : rest) {
        std::snprintf(line, sizeof(line), "%s%s%s%f\n", indent, prefix, entry.label, double(entry.value));
        text.Append(line);
    }
}
