/*
 * Builds and serves the table that turns a direction into channel gains. Configure drives the
 * setup: it reloads the arrays, picks one, prepares it and samples it into mPanMatrix. After that
 * a pan line is a lookup, in which FindRows yields two neighbouring rows and a fraction, and the
 * interior or exterior variant blends them into the caller's eight floats. SetSpread only records
 * a value; the rows follow when Process sees mSpread and mMatrixSpread differ. The valid channel
 * masks must be filled in before Configure, because arrays with other masks are dropped while
 * reading.
 */
#include "TarnSound/SubBand/Panner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace {

constexpr const char* kConfigFile = "Speakers.cfg";
constexpr const char* kArrayHeader = "[SpeakerArray]";
constexpr const char* kArraySection = "SpeakerArray";
constexpr float kFallbackMode = 2.0f;
// At distance 1 the interior blend reduces to the plain row, so distances above this limit skip
// it. The limit also keeps distances beyond 1 from extrapolating away from the centre line.
constexpr float kInteriorLimit = 0.999f;

} // namespace

// The initial mMatrixSpread lies outside the 0..1 that SetSpread can store, so the first Process
// rebuilds the matrix. With mOutputChannels at 0, pan lines stay silent until Configure finds an
// array.
TSubBandPanner::TSubBandPanner()
    : mActivePins(0), mOutputChannels(0), mSpread(0.0f), mMatrixSpread(-21.0f),
      mCurrentArray(-1), mPanMatrix{}, mCentreLine{} {
    GenerateDefaultMatrix();
    std::fill(std::begin(mCentreLine), std::end(mCentreLine), kCentreGain);
}

TSubBandPanner::~TSubBandPanner() = default;
// The current array is kept as an index, so a copy points into its own list.
TSubBandPanner::TSubBandPanner(const TSubBandPanner& other) = default;
TSubBandPanner& TSubBandPanner::operator=(const TSubBandPanner& other) = default;

bool TSubBandPanner::IsValidChannelMask(uint32_t mask) const {
    return std::find(mValidChannelMasks.begin(), mValidChannelMasks.end(), mask) != mValidChannelMasks.end();
}

bool TSubBandPanner::ReadSpeakerConfiguration() {
    // Both are reset before the file is looked up, so a failed read leaves no arrays rather than
    // the old ones. The matrix and mOutputChannels keep their values until Configure updates them.
    mSpeakerArrays.clear();
    mCurrentArray = -1;
    TResource* resource = GetResourceManager().GetResource(kConfigFile, 1);
    if (!resource) return false;
    // This check is what makes the static_cast below valid. Each path after a successful
    // GetResource has to release the reference.
    if (resource->GetFactory() != &TIniFile::mFactory) {
        ReportFileError(kConfigFile, 0, "is not an INI text file; no speaker array is read");
        resource->ReleaseRef();
        return false;
    }
    TIniFile& ini = *static_cast<TIniFile*>(resource);
    // The scan moves the file's read position, so it is put back before the reference is given up.
    const int savedPos = ini.GetPos();
    // Sections are visited by their header lines: the reader of each array
    // takes its keys from the lines below the header it is positioned on.
    for (int line = 0; line < ini.GetNumLines(); ++line) {
        if (std::strcmp(ini.GetLine(line), kArrayHeader) != 0) continue;
        ini.SetPos(line);
        TSpeakerArray array;
        array.Read(kArraySection, ini);
        // An empty mask list rejects every array.
        if (IsValidChannelMask(array.GetChannelMask())) mSpeakerArrays.push_back(array);
    }
    ini.SetPos(savedPos);
    resource->ReleaseRef();
    return true;
}

void TSubBandPanner::Configure(TString name) {
    ReadSpeakerConfiguration();
    TSpeakerArray* current = FindSpeakerArrayName(name);
    if (!current) current = FindSpeakerArrayType(kFallbackMode);
    // The finders return pointers into the vector, so the distance from its start is the index.
    mCurrentArray = current ? static_cast<int>(current - mSpeakerArrays.data()) : -1;
    if (current) current->Prepare();
    mOutputChannels = current ? current->GetSpeakerCount() : 0;
    // Runs without an array too, which zeroes the matrix.
    GenerateSpeakerMatrix();
}

// The pointer goes into mSpeakerArrays and dies with the next ReadSpeakerConfiguration.
TSpeakerArray* TSubBandPanner::GetSpeakerArray() {
    return mCurrentArray >= 0 ? &mSpeakerArrays[static_cast<size_t>(mCurrentArray)] : nullptr;
}

const TSpeakerArray* TSubBandPanner::GetSpeakerArray() const {
    return mCurrentArray >= 0 ? &mSpeakerArrays[static_cast<size_t>(mCurrentArray)] : nullptr;
}

TSpeakerArray* TSubBandPanner::FindSpeakerArrayName(const char* name) {
    for (TSpeakerArray& array : mSpeakerArrays) {
        if (array.GetName() == name) return &array;
    }
    return nullptr;
}

TSpeakerArray* TSubBandPanner::FindSpeakerArrayType(float mode) {
    for (TSpeakerArray& array : mSpeakerArrays) {
        // The comparison is exact, and the first match in file order wins.
        if (array.GetMode() == mode) return &array;
    }
    return nullptr;
}

TSpeakerArray* TSubBandPanner::FindSpeakerArrayMask(uint32_t mask) {
    for (TSpeakerArray& array : mSpeakerArrays) {
        if (array.GetChannelMask() == mask) return &array;
    }
    return nullptr;
}

TSpeakerArray* TSubBandPanner::FindSpeakerArrayCount(int count) {
    for (TSpeakerArray& array : mSpeakerArrays) {
        if (array.GetSpeakerCount() == count) return &array;
    }
    return nullptr;
}

void TSubBandPanner::SetSpread(float spread) {
    if (!(spread >= 0.0f)) spread = 0.0f; // NaN too
    if (spread > 1.0f) spread = 1.0f;
    mSpread = spread;
}

void TSubBandPanner::GenerateDefaultMatrix() {
    for (int r = 0; r < kMatrixRows; ++r) {
        // Row 64 gives 0.75 and 0.25. Row 255 still leaves 1/256 on channel 0.
        float share = static_cast<float>(r) / kMatrixRows;
        mPanMatrix[r][0] = 1.0f - share;
        mPanMatrix[r][1] = share;
        mPanMatrix[r][2] = 0.0f;
        mPanMatrix[r][3] = 0.0f;
    }
}

void TSubBandPanner::GenerateSpeakerMatrix() {
    std::memset(mPanMatrix, 0, sizeof(mPanMatrix));
    if (const TSpeakerArray* array = GetSpeakerArray()) {
        double direction = 0.0;
        for (int r = 0; r < kMatrixRows; ++r) {
            array->GetPanResult(mPanMatrix[r], kMatrixChannels, static_cast<float>(direction), mSpread);
            // 1.40625 is exact in binary, so the sum does not drift: row 255 is at 358.59375
            // degrees.
            direction += kRowDegrees;
        }
    }
    // Recorded even without an array, or Process would rebuild on each call.
    mMatrixSpread = mSpread;
}

void TSubBandPanner::Process() {
    if (mSpread != mMatrixSpread) GenerateSpeakerMatrix();
}

// Keeps loops within the eight columns, whatever speaker count the array reports.
int TSubBandPanner::ActiveChannels() const { return std::clamp(mOutputChannels, 0, kMatrixChannels); }

// Position 0.25 gives row 64 and fraction 0. Position -0.001 gives x = -0.256, so row 255 with
// fraction 0.744, blending towards row 0.
void TSubBandPanner::FindRows(float position, const float*& a, const float*& b, float& fraction) const {
    float x = position * kMatrixRows;
    float whole = std::floor(x);
    fraction = x - whole;
    int row = 0;
    // Infinity and NaN would make the fraction NaN, so they use row 0 unblended. The bound below
    // stays under 2^63, which keeps the cast to int64_t defined.
    if (!std::isfinite(whole)) {
        fraction = 0.0f;
    } else if (std::fabs(whole) < 9.0e18f) {
        // Two's complement keeps the low bits right for negative rows too.
        row = static_cast<int>(static_cast<int64_t>(whole) & (kMatrixRows - 1));
    } // beyond that every float is a multiple of 256: row 0
    a = mPanMatrix[row];
    b = mPanMatrix[(row + 1) & (kMatrixRows - 1)];
}

void TSubBandPanner::GeneratePanLine(float position, float* out, float gain, float distance) const {
    if (distance > kInteriorLimit)
        GeneratePanLineExterior(position, out, gain);
    else
        GeneratePanLineInterior(position, out, gain, distance);
}

void TSubBandPanner::GeneratePanLineExterior(float position, float* out, float gain) const {
    const float* a;
    const float* b;
    float f;
    FindRows(position, a, b, f);
    const int channels = ActiveChannels();
    for (int c = 0; c < channels; ++c) out[c] = (a[c] + (b[c] - a[c]) * f) * gain;
    for (int c = channels; c < kMatrixChannels; ++c) out[c] = 0.0f;
}

void TSubBandPanner::GeneratePanLineInterior(float position, float* out, float gain, float distance) const {
    const float* a;
    const float* b;
    float f;
    FindRows(position, a, b, f);
    const int channels = ActiveChannels();
    for (int c = 0; c < channels; ++c) {
        float d = a[c] + (b[c] - a[c]) * f;
        // Distance 0 gives the centre gain whatever the direction. With d = 1 and distance 0.5 the
        // result is about 0.859 times gain.
        out[c] = ((d - mCentreLine[c]) * distance + mCentreLine[c]) * gain;
    }
    for (int c = channels; c < kMatrixChannels; ++c) out[c] = 0.0f;
}
