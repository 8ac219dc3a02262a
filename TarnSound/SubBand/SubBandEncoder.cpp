/*
 * Encodes 16-bit PCM into frames of 36 slots by 32 sub-bands. EncodeSourceWave drives the work: it
 * fills the input rows, calls EncodeFrame, clears the input, and writes the container once the
 * source ends. EncodeFrame filters each channel, picks scale factors, asks the model for
 * signal-to-mask ratios and allocates quantisers; it then fits all channels together into the size
 * limit, quantises and packs the bits. Each step leaves its results in the channel for the next,
 * so the order is fixed. The filter history runs on from one frame to the next.
 */
#include "TarnSound/SubBand/SubBandEncoder.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

#include "TarnSound/SubBand/CodecTables.h"
#include "TarnSound/SubBand/FrameDecoder.h"
#include "TarnSound/SubBand/WavFile.h"

namespace {

constexpr int kBands = 32;
constexpr int kSlots = 36;
constexpr int kMaxAllocation = 15;

const TEncoderQualityRow kQualityRows[10] = {
    {"1", 2756.25f, 0.0f, 0, 0.5f, 6.5f},   {"2", 5512.5f, 0.0f, 0, 1.5f, 9.5f},
    {"3", 8268.75f, 0.0f, 0, 3.5f, 12.5f},  {"4", 11025.0f, 0.0f, 0, 5.5f, 15.5f},
    {"5", 13781.25f, 0.0f, 0, 5.5f, 15.5f}, {"6", 16537.5f, 0.0f, 0, 5.5f, 15.5f},
    {"7", 19293.75f, 0.0f, 0, 5.5f, 15.5f}, {"8", 22050.0f, 0.0f, 0, 5.5f, 15.5f},
    {"9", 22050.0f, 0.0f, 1, 5.5f, 15.5f},  {"10", 22050.0f, 0.0f, 2, 5.5f, 15.5f},
};

// The matrixing table cos((2i + 1) k pi / 64), i = 0..15, k = 0..31, rounded
// to 9 decimal places; the other 16 outputs follow by symmetry.
struct TMatrixTable {
    double mCos[16][32];
    TMatrixTable() {
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 32; ++k) mCos[i][k] = std::round(std::cos((2 * i + 1) * k * M_PI / 64.0) * 1e9) / 1e9;
    }
};
const TMatrixTable& Matrix() {
    // Built on the first call; the language makes sure this happens once, even with several
    // threads.
    static const TMatrixTable table;
    return table;
}

// Quantiser facts of an allocation: SNR and the coefficients A and B.
struct TAllocationTable {
    double mSnr[16];
    double mA[16];
    double mB[16];
    TAllocationTable() {
        mSnr[0] = 0.0;
        mA[0] = mB[0] = 0.0;
        // The source tables are keyed by number of steps, so each allocation goes through its
        // quantiser's level count to find its rows. Doing this once keeps the search out of the
        // loops over samples.
        for (int a = 1; a <= kMaxAllocation; ++a) {
            const int steps = GetQuantClass(a).mLevels;
            for (const TStepValue& row : kQuantiserSnr)
                if (row.mSteps == steps) mSnr[a] = row.mValue;
            for (const TStepPair& row : kQuantiserCoefficients)
                if (row.mSteps == steps) {
                    mA[a] = row.mA;
                    mB[a] = row.mB;
                }
        }
    }
};
const TAllocationTable& Allocations() {
    static const TAllocationTable table;
    return table;
}

// Difference class of two neighbouring scale-factor indices.
int DifferenceClass(int d) {
    if (d <= -3) return 0;
    if (d < 0) return 1;
    if (d == 0) return 2;
    if (d <= 2) return 3;
    return 4;
}

// Bits needed to write a value up to the given maximum: 5 needs 3 bits, 8 needs 4. The widths run
// from 0 to 4, which is why WriteFrame can pack them in base 5.
constexpr int kWidthOfMaximum[16] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};

// Bits of the scale-factor indices a selection code sends.
constexpr int kIndicesSent[4] = {3, 2, 1, 2};

uint32_t SampleBits(int allocation) {
    if (!allocation) return 0;
    const TQuantClass& quant = GetQuantClass(allocation);
    // A frame has 36 samples per band. Grouped quantisers pack three samples into one codeword,
    // giving 12 codewords; the others send each sample by itself, so 4-bit samples take 144 bits.
    return quant.mGrouped ? 12u * uint32_t(quant.mCodewordBits) : 36u * uint32_t(quant.mSampleBits);
}

} // namespace

// Rows are numbered from 1; a number outside 1 to 10 gives the nearest end row.
const TEncoderQualityRow& GetEncoderQualityRow(int row) { return kQualityRows[std::clamp(row, 1, 10) - 1]; }

EncoderOptions EncoderOptions::FromQuality(float quality) {
    const float q = std::clamp(quality, 1.0f, 10.0f);
    const int i = int(std::floor(q));
    const float f = q - float(i);
    const TEncoderQualityRow& low = GetEncoderQualityRow(i);
    // At quality 10 there is no row above, so both ends of the mix are row 10.
    const TEncoderQualityRow& high = GetEncoderQualityRow(i < 10 ? i + 1 : 10);
    auto mix = [f](float a, float b) { return a + f * (b - a); };
    EncoderOptions options;
    options.mQuality = quality;
    options.mBandwidth = mix(low.mBandwidth, high.mBandwidth);
    options.mBandLimit = 32;
    options.mMinimumMNR = mix(low.mMinimumMNR, high.mMinimumMNR);
    // The cast drops the fraction, so the type changes only at whole qualities: 9.5 mixes types 1
    // and 2 to 1.5 and keeps 1.
    options.mQuietThresholdType = int(mix(float(low.mQuietThresholdType), float(high.mQuietThresholdType)));
    options.mNoiseMaskingTone = mix(low.mNoiseMaskingTone, high.mNoiseMaskingTone);
    options.mToneMaskingNoise = mix(low.mToneMaskingNoise, high.mToneMaskingNoise);
    options.mFlags[0] = options.mFlags[1] = options.mFlags[2] = 0;
    return options;
}

// The bandwidth is capped at half the sample rate, above which the samples carry no frequencies.
// The channel and band counts are clamped here because the loops below use them as limits without
// further tests.
TSubBandEncoder::TSubBandEncoder(int channels, const EncoderOptions& options, uint32_t sampleRate)
    : mQuality(options.mQuality), mMinimumMNR(options.mMinimumMNR), mQuietType(options.mQuietThresholdType),
      mChannelCount(std::clamp(channels, 1, int(kMaxWaveChannels))),
      mBandLimit(std::clamp(int(options.mBandLimit), 0, kBands)),
      mBandwidth(std::min(options.mBandwidth, float(sampleRate) / 2.0f)), mPeakGain(0), mFramePeak(0), mGroupMaximum{},
      mFramesLowered(0) {
    mModel.Initialise(mQuietType, mBandwidth, options.mNoiseMaskingTone, options.mToneMaskingNoise);
    // Starts the filter history and its offset at zero, so the first frame follows silence.
    // TChannel has to stay plain data for this to be valid.
    std::memset(mChannels, 0, sizeof(mChannels));
}

TSubBandEncoder::~TSubBandEncoder() = default;

// Leaves the filter history alone, since the next frame still needs the samples before it.
void TSubBandEncoder::ClearInput() {
    for (TChannel& channel : mChannels) std::memset(channel.mInput, 0, sizeof(channel.mInput));
}

void TSubBandEncoder::EncodeFrame() {
    double loudest = 0.0;
    for (int c = 0; c < mChannelCount; ++c) {
        TChannel& channel = mChannels[c];
        int peak = 0;
        // The cast to int lets -32768 count as 32768, so the scaled peak can reach exactly 1.
        for (int16_t sample : channel.mInput) peak = std::max(peak, std::abs(int(sample)));
        channel.mPeak = peak / 32768.0;
        loudest = std::max(loudest, channel.mPeak);
        Analyse(channel);
        ChooseScaleFactors(channel);
        // The model works from the PCM input, not from the sub-band samples. It has to run before
        // Allocate, which reads the ratios it stores.
        mModel.Analyse(channel.mInput, c, channel.mSmr);
        Allocate(channel);
    }
    // Runs after the channel loop because the size limit is shared by all channels, and because
    // the frame's size depends on every channel's allocations and scale-factor selections.
    FitFrame();
    Quantise();
    // The peak has to fit a 7-bit field: a loudest value of 0.5 gives 63 and full scale gives 127.
    mFramePeak = std::min(int(127.0 * loudest), 127);
    mPeakGain = std::max(mPeakGain, uint32_t(mFramePeak));
    WriteFrame(mFramePeak);
}

// The analysis filter bank: each slot's 32 new samples enter the history
// newest first, the history is windowed with C, and the 64 windowed sums are
// matrixed into 32 sub-band samples, S[i] = sum cos((2i + 1)(k - 16) pi / 64) z[k].
void TSubBandEncoder::Analyse(TChannel& channel) {
    const TMatrixTable& matrix = Matrix();
    for (int t = 0; t < kSlots; ++t) {
        const int offset = channel.mHistoryOffset;
        // The history is a ring of 512 samples, and the mask wraps the index. The last of the 32
        // new samples lands at the offset itself, so higher positions are always older.
        for (int i = 0; i < 32; ++i) channel.mHistory[(offset + i) & 511] = channel.mInput[32 * t + 31 - i] / 32768.0;
        double z[64];
        for (int i = 0; i < 64; ++i) {
            double sum = 0.0;
            for (int j = 0; j < 8; ++j)
                sum += kAnalysisWindow[i + 64 * j] * channel.mHistory[(offset + i + 64 * j) & 511];
            z[i] = sum;
        }
        // Folded by the cosine's symmetries onto cos((2i + 1) n pi / 64), n = 0..31.
        double y[32];
        // The cosine is even, so z[16 + n] and z[16 - n] share a factor and are added. Beyond n =
        // 32 it repeats with the sign changed, hence the subtraction of z[80 - n]. z[48] is left
        // out because its factor is cos((2i + 1) pi / 2) = 0.
        y[0] = z[16];
        for (int n = 1; n <= 16; ++n) y[n] = z[16 + n] + z[16 - n];
        for (int n = 17; n < 32; ++n) y[n] = z[16 + n] - z[80 - n];
        // Output 31 - i uses the same cosines as output i, with the sign changed for odd n.
        // Keeping the even and odd sums apart therefore gives two outputs for one set of
        // multiplications.
        for (int i = 0; i < 16; ++i) {
            double even = 0.0, odd = 0.0;
            for (int n = 0; n < 32; n += 2) even += matrix.mCos[i][n] * y[n];
            for (int n = 1; n < 32; n += 2) odd += matrix.mCos[i][n] * y[n];
            channel.mSamples[t][i] = even + odd;
            channel.mSamples[t][31 - i] = even - odd;
        }
        // Moves back by 32 so that the next slot's samples go in front of these: from 0 the offset
        // goes to 480. The oldest 32 samples are the ones overwritten.
        channel.mHistoryOffset = (offset - 32) & 511;
    }
}

void TSubBandEncoder::ChooseScaleFactors(TChannel& channel) {
    for (int b = 0; b < kBands; ++b) {
        int* index[3] = {&channel.mScaleIndex[0][b], &channel.mScaleIndex[1][b], &channel.mScaleIndex[2][b]};
        // Bands above the limit get fixed values that are never written, since Allocate gives them
        // no bits.
        if (b >= mBandLimit) {
            *index[0] = *index[1] = *index[2] = 63;
            channel.mSelection[b] = 2;
            continue;
        }
        for (int part = 0; part < 3; ++part) {
            double largest = 0.0;
            for (int t = 12 * part; t < 12 * part + 12; ++t)
                largest = std::max(largest, std::fabs(channel.mSamples[t][b]));
            int chosen = 0;
            // Searching from the end finds the highest index whose factor still covers the part's
            // peak. A silent part gets 62; a peak above every factor falls back to index 0.
            for (int i = 62; i >= 0; --i)
                if (largest <= kScaleFactorTable[i]) {
                    chosen = i;
                    break;
                }
            *index[part] = chosen;
        }
        // Copied first, because the cases below overwrite the entries the pointers refer to.
        const int i0 = *index[0], i1 = *index[1], i2 = *index[2];
        // Indices 20, 20, 24 have the differences 0 and -4, so classes 2 and 0, and read entry 10.
        // The digits of a pattern tell which part's index each of the three parts takes. Selection
        // 3 means the last two parts share an index, 1 the first two, 2 all three; WriteFrame
        // sends the indices accordingly, so the entries made equal here must match the code.
        switch (kScaleFactorPatterns[5 * DifferenceClass(i0 - i1) + DifferenceClass(i1 - i2)]) {
        case 122:
            channel.mSelection[b] = 3;
            *index[2] = i1;
            break;
        case 133:
            channel.mSelection[b] = 3;
            *index[1] = i2;
            break;
        case 113:
            channel.mSelection[b] = 1;
            *index[1] = i0;
            break;
        case 111:
            channel.mSelection[b] = 2;
            *index[1] = *index[2] = i0;
            break;
        case 222:
            channel.mSelection[b] = 2;
            *index[0] = *index[2] = i1;
            break;
        case 333:
            channel.mSelection[b] = 2;
            *index[0] = *index[1] = i2;
            break;
        case 444:
            // The digit 4 stands for the lower of the first and last index.
            channel.mSelection[b] = 2;
            *index[0] = *index[1] = *index[2] = std::min(i0, i2);
            break;
        default: channel.mSelection[b] = 0; break; // 123: all three sent
        }
    }
}

void TSubBandEncoder::Allocate(TChannel& channel) {
    const TAllocationTable& table = Allocations();
    for (int b = 0; b < kBands; ++b) {
        int chosen = 0;
        if (b < mBandLimit) {
            chosen = kMaxAllocation;
            // Takes the cheapest quantiser whose noise stays far enough below the mask. With a
            // minimum of 0 and a ratio of 10 it is the first with an SNR of at least 10; with a
            // ratio of 0 or less it is allocation 0, which costs no bits. When none is good
            // enough, the largest stays chosen.
            for (int a = 0; a <= kMaxAllocation; ++a)
                if (table.mSnr[a] - channel.mSmr[b] >= mMinimumMNR) {
                    chosen = a;
                    break;
                }
        }
        channel.mAllocation[b] = chosen;
    }
}

// The bits the frame will take with the current allocations.
uint32_t TSubBandEncoder::FrameBits() const {
    int maximum[4] = {};
    for (int c = 0; c < mChannelCount; ++c)
        for (int b = 0; b < kBands; ++b) maximum[b / 8] = std::max(maximum[b / 8], mChannels[c].mAllocation[b]);
    // The sizes here have to follow WriteFrame field by field, or FitFrame would judge by a wrong
    // length. These four are the frame header, 32 bits; each channel adds 19 more, so a silent
    // mono frame takes 51.
    uint32_t bits = 14 + 7 + 1 + 10;
    for (int c = 0; c < mChannelCount; ++c) {
        const TChannel& channel = mChannels[c];
        int highest = 0;
        for (int b = 0; b < kBands; ++b)
            if (channel.mAllocation[b]) highest = b;
        bits += 14 + 5;
        // Every band up to the highest used one sends its allocation, including those at 0, with a
        // width set by the largest allocation of its group of eight bands across all channels.
        for (int b = 0; b <= highest; ++b) bits += uint32_t(kWidthOfMaximum[maximum[b / 8]]);
        for (int b = 0; b < kBands; ++b)
            if (channel.mAllocation[b])
                bits += 2 + 6 * uint32_t(kIndicesSent[channel.mSelection[b]]) + SampleBits(channel.mAllocation[b]);
    }
    return bits;
}

// A frame's length field has 14 bits. When the allocations ask for more,
// the band with the most room between its quantiser's SNR and its SMR steps
// down one quantiser at a time until the frame fits: the noise rises first
// where it is masked best.
void TSubBandEncoder::FitFrame() {
    if (FrameBits() <= kMaxFrameBits) return;
    // Counts frames, not the steps taken within one.
    ++mFramesLowered;
    const TAllocationTable& table = Allocations();
    // The size is worked out again after every step, because lowering one band can also narrow the
    // allocation fields of its whole group or drop the highest band.
    while (FrameBits() > kMaxFrameBits) {
        TChannel* best = nullptr;
        int bestBand = 0;
        double bestRoom = -1e300;
        for (int c = 0; c < mChannelCount; ++c)
            for (int b = 0; b < kBands; ++b) {
                const int a = mChannels[c].mAllocation[b];
                if (!a) continue;
                const double room = table.mSnr[a] - mChannels[c].mSmr[b];
                // The strict comparison gives ties to the lowest channel, then the lowest band.
                if (room > bestRoom) {
                    bestRoom = room;
                    best = &mChannels[c];
                    bestBand = b;
                }
            }
        // No band has an allocation left to lower, so the loop would otherwise not end.
        if (!best) break;
        --best->mAllocation[bestBand];
    }
}

void TSubBandEncoder::Quantise() {
    const TAllocationTable& table = Allocations();
    // The group maxima and highest bands are taken afresh from the allocations FitFrame left,
    // since WriteFrame sizes its fields by them.
    std::fill(std::begin(mGroupMaximum), std::end(mGroupMaximum), 0);
    for (int c = 0; c < mChannelCount; ++c) mChannels[c].mHighestBand = 0;
    for (int t = 0; t < kSlots; ++t)
        for (int b = 0; b < kBands; ++b)
            for (int c = 0; c < mChannelCount; ++c) {
                TChannel& channel = mChannels[c];
                const int a = b < mBandLimit ? channel.mAllocation[b] : 0;
                mGroupMaximum[b / 8] = std::max(mGroupMaximum[b / 8], a);
                if (!a) {
                    channel.mCodes[t][b] = 0;
                    continue;
                }
                channel.mHighestBand = std::max(channel.mHighestBand, b);
                const TQuantClass& quant = GetQuantClass(a);
                // Each scale factor serves 12 slots, so slots 0 to 11 use part 0, 12 to 23 part 1
                // and 24 to 35 part 2.
                const double d = channel.mSamples[t][b] / kScaleFactorTable[channel.mScaleIndex[t / 12][b]];
                // With A = 0.75, B = -0.25 and 2 sample bits, for instance, d = -1 gives 0, d = 0
                // gives 1.5, cut to 1, and d = 1 gives 3, which the clamp below brings to 2 for 3
                // levels.
                const int code = int((d * table.mA[a] + table.mB[a] + 1.0) * double(1 << (quant.mSampleBits - 1)));
                // A sample exactly at its scale factor would reach one level
                // past the quantiser (and overflow a grouped codeword): it
                // takes the top level instead.
                channel.mCodes[t][b] = std::clamp(code, 0, quant.mLevels - 1);
            }
}

void TSubBandEncoder::WriteFrame(int peak) {
    auto frame = std::make_unique<TBitStream>();
    frame->Allocate(kMaxBlockBytes);
    // Holds the place of the frame length, which is known only once everything else is written.
    frame->WriteBits(0, 14);
    frame->WriteBits(uint32_t(peak), 7);
    frame->WriteBits(0, 1);
    int width[4];
    for (int g = 0; g < 4; ++g) width[g] = kWidthOfMaximum[mGroupMaximum[g]];
    // Four widths of 0 to 4 as digits in base 5: widths 4, 3, 2, 0 give 4 + 15 + 50 = 69. The
    // largest value, 624, fits the 10 bits.
    frame->WriteBits(uint32_t(width[0] + 5 * width[1] + 25 * width[2] + 125 * width[3]), 10);
    for (int c = 0; c < mChannelCount; ++c) {
        const TChannel& channel = mChannels[c];
        const uint32_t lengthAt = frame->GetBitPosition();
        frame->WriteBits(0, 14);
        const int n = channel.mHighestBand;
        frame->WriteBits(uint32_t(n), 5);
        for (int b = 0; b <= n; ++b) frame->WriteBits(uint32_t(channel.mAllocation[b]), width[b / 8]);
        for (int b = 0; b <= n; ++b) {
            if (!channel.mAllocation[b]) continue;
            const int selection = channel.mSelection[b];
            frame->WriteBits(uint32_t(selection), 2);
            frame->WriteBits(uint32_t(channel.mScaleIndex[0][b]), 6);
            // The first index is always sent. The second goes out only when all three differ, and
            // the third unless one index serves all.
            if (selection == 0) frame->WriteBits(uint32_t(channel.mScaleIndex[1][b]), 6);
            if (selection != 2) frame->WriteBits(uint32_t(channel.mScaleIndex[2][b]), 6);
        }
        for (int b = 0; b <= n; ++b) {
            const int a = channel.mAllocation[b];
            if (!a) continue;
            const TQuantClass& quant = GetQuantClass(a);
            if (quant.mGrouped) {
                const uint32_t levels = uint32_t(quant.mLevels);
                // Three successive codes become one number, the first being the lowest digit. With
                // 3 levels the codes 1, 2, 0 give 1 + 6 + 0 = 7, and no triple exceeds 26. This
                // holds only while every code is below the level count, which the clamp in
                // Quantise ensures.
                for (int t = 0; t < kSlots; t += 3)
                    frame->WriteBits(uint32_t(channel.mCodes[t][b]) + levels * uint32_t(channel.mCodes[t + 1][b]) +
                                         levels * levels * uint32_t(channel.mCodes[t + 2][b]),
                                     quant.mCodewordBits);
            } else {
                for (int t = 0; t < kSlots; ++t) frame->WriteBits(uint32_t(channel.mCodes[t][b]), quant.mSampleBits);
            }
        }
        const uint32_t end = frame->GetBitPosition();
        frame->SetBitPosition(lengthAt);
        // The channel's length leaves out its own 14-bit field. The position then has to go back
        // to the end, or the next channel would overwrite this one.
        frame->WriteBits(end - lengthAt - 14, 14);
        frame->SetBitPosition(end);
    }
    const uint32_t total = frame->GetBitPosition();
    frame->Trim();
    frame->SetBitPosition(0);
    // Unlike the channel lengths, the frame's length counts its own field and the whole header.
    frame->WriteBits(total, 14);
    frame->SetBitPosition(total);
    // The list holds plain pointers to streams that mFrames owns, so the pointer is taken before
    // the move. As each stream is allocated separately, it stays in place when mFrames grows.
    mFrameList.push_back(TSubBandFrameBits{frame.get(), total});
    mFrames.push_back(std::move(frame));
}

bool TSubBandEncoder::WriteContainer(TFileObj* file) {
    // Lets the container be written again without the blocks of the earlier call piling up.
    mBlocks.clear();
    return WriteSubBandContainer(file, mFrameList.data(), uint32_t(mFrameList.size()), uint32_t(mChannelCount),
                                 mQuality, mPeakGain, &mBlocks);
}

namespace {

// The encoder works with rounding to nearest and every exception masked,
// whatever the caller set; the caller's environment comes back at the end.
class TEncoderFloatingPoint {
public:
    TEncoderFloatingPoint() {
        // Saves the caller's settings before changing any, so the rounding mode set next is undone
        // by the destructor, along with exception flags raised while encoding.
        std::feholdexcept(&mSaved);
        std::fesetround(FE_TONEAREST);
    }
    ~TEncoderFloatingPoint() { std::fesetenv(&mSaved); }

private:
    std::fenv_t mSaved;
};

TEncodeResult Failed(const char* path, const char* what) {
    TEncodeResult result;
    char text[600];
    std::snprintf(text, sizeof(text), "Error in %s: %s", path, what);
    result.mError = text;
    return result;
}

} // namespace

TEncodeResult EncodeSourceWave(const char* sourcePath, TFileObj* output, const EncoderOptions& options) {
    TWavFile source;
    if (!source.OpenForReading(sourcePath)) {
        TEncodeResult result;
        result.mError = source.GetReadError();
        return result;
    }
    const TWavFormat& format = source.GetFormat();
    if (format.mFormatTag != 1) return Failed(sourcePath, "the samples are not PCM");
    // Tested before rows is filled, which has room for eight channels.
    if (format.mChannels > kMaxWaveChannels) return Failed(sourcePath, "more than eight channels");

    // Declared before the encoder, so its construction and the tables it builds also run under
    // these settings; every return below restores the caller's.
    TEncoderFloatingPoint floatingPoint;
    auto encoder = std::make_unique<TSubBandEncoder>(format.mChannels, options, format.mSampleRate);
    int16_t* rows[8];
    // Rows past the source's channels point at channel 0, so no entry is left unset.
    for (int c = 0; c < 8; ++c) rows[c] = encoder->GetInputRow(c < format.mChannels ? c : 0);
    while (source.ReadBlock(rows, kSamplesPerFrame, format.mChannels) > 0) {
        // Tested after a block has been read, so a source of exactly 65535 frames passes and only
        // a further one fails.
        if (encoder->GetFrameCount() == 0xFFFF) return Failed(sourcePath, "longer than 65535 frames");
        encoder->EncodeFrame();
        // Without this, a short last block could be followed by samples of the frame before it.
        encoder->ClearInput();
    }
    source.Close();
    if (!encoder->WriteContainer(output)) return Failed(sourcePath, "the sub-band file cannot be written");
    TEncodeResult result;
    // Set only after the container has been written; every failure above returns an error text
    // instead.
    result.mOk = true;
    result.mFrameCount = encoder->GetFrameCount();
    result.mChannelCount = uint32_t(encoder->GetChannelCount());
    result.mBlockCount = encoder->GetBlockCount();
    result.mQuality = encoder->GetQuality();
    result.mPeakGain = encoder->GetPeakGain();
    result.mBlocks = encoder->GetBlocks();
    return result;
}
