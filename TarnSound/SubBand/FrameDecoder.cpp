/*
 * Turns one frame of packed codes into band samples and adds them, scaled by a gain per output,
 * into the output planes and the FX send. DecodeFrame picks the vector or the plain path, Decode
 * reads the head of the frame, DecodeChannel checks a channel's side information before it reads
 * any samples, and MixBand dequantises one band and mixes it. The quantiser constants and digit
 * tables are shared by all decoders and stay unchanged once built. Mixing only adds, so the
 * buffers must be cleared before a period's first frame is decoded.
 */
#include "TarnSound/SubBand/FrameDecoder.h"

#include <cmath>
#include <cstring>

#include "TarnBase/General/CPU.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define TARN_SUBBAND_SSE 1
#endif

namespace {

// A sample is C x (code / 2^(nb-1) + D), with the code already less 2^(nb-1). For 7 levels nb is
// 3, C is 8/7 and D is 1/4, so field values 0..6 become -4..2 and then -6/7..6/7. For 3 grouped
// levels nb is 2, C is 4/3 and D is 1/2, so digits 0..2 give -2/3, 0 and 2/3.
TQuantClass MakeClass(int levels, int codewordBits, bool grouped) {
    const int nb = grouped ? (levels == 3 ? 2 : levels == 5 ? 3 : 4) : codewordBits;
    const double c = std::ldexp(1.0, nb) / levels;
    const double d = grouped ? 0.5 : std::ldexp(1.0, -(nb - 1));
    return TQuantClass{levels, codewordBits, nb, grouped, c, d};
}

struct TQuantTables {
    TQuantClass mClasses[16];
    double mScaleFactors[kScaleFactorCount];
    // Digits less 2^(nb-1), for every codeword the field can hold.
    int8_t mDigits3[32][3];
    int8_t mDigits5[128][3];
    int8_t mDigits9[1024][3];

    TQuantTables() {
        static const int levels[15] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535};
        static const int bits[15] = {5, 7, 3, 10, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16};
        mClasses[0] = TQuantClass{0, 0, 0, false, 0.0, 0.0};
        for (int a = 1; a <= 15; ++a)
            mClasses[a] =
                MakeClass(levels[a - 1], bits[a - 1], levels[a - 1] == 3 || levels[a - 1] == 5 || levels[a - 1] == 9);
        for (int i = 0; i < 63; ++i) mScaleFactors[i] = 2.0 * std::pow(2.0, -i / 3.0);
        mScaleFactors[63] = 1.0e-20;
        // The offsets 2, 4 and 8 are 2^(nb-1) for the nb of 2, 3 and 4 that MakeClass gives these
        // quantisers.
        FillDigits(mDigits3[0], 3, 32, 2);
        FillDigits(mDigits5[0], 5, 128, 4);
        FillDigits(mDigits9[0], 9, 1024, 8);
    }

    // Splits a codeword into base-L digits, lowest first: with 3 levels, 5 gives 2, 1, 0, stored
    // as 0, -1, -2. Codewords 27 to 31 are no valid triple and store -1 three times, which
    // dequantises to zero.
    static void FillDigits(int8_t* digits, int levels, int codewords, int offset) {
        const int valid = levels * levels * levels;
        for (int c = 0; c < codewords; ++c) {
            for (int k = 0, rest = c; k < 3; ++k, rest /= levels) {
                const int digit = c < valid ? rest % levels : (levels - 1) / 2;
                digits[3 * c + k] = int8_t(digit - offset);
            }
        }
    }
};

// Built by the first decoder ever constructed and kept for the process.
const TQuantTables& Tables() {
    static const TQuantTables tables;
    return tables;
}

constexpr int kWidthOfMaximum[16] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};

// Sample bits of one coded band.
uint32_t BandSampleBits(const TQuantClass& quant) {
    // Twelve grouped codewords carry the 36 samples: 3 levels take 12 x 5 = 60 bits, while 7
    // levels take 36 x 3 = 108.
    return quant.mGrouped ? 12u * uint32_t(quant.mCodewordBits) : 36u * uint32_t(quant.mSampleBits);
}

// Reads the 36 codes of a band, each less 2^(nb-1). Narrow codes are read
// several to a field and split here.
void ReadBandCodes(TBitReader& reader, const TQuantClass& quant, int32_t* codes) {
    if (quant.mGrouped) {
        for (int g = 0; g < 12; ++g) {
            const int8_t* digits = GetGroupDigits(quant.mLevels, reader.ReadBits(quant.mCodewordBits));
            codes[3 * g] = digits[0];
            codes[3 * g + 1] = digits[1];
            codes[3 * g + 2] = digits[2];
        }
        return;
    }
    const int nb = quant.mSampleBits;
    const int32_t offset = 1 << (nb - 1);
    // Keeps a combined field within 24 bits: nb 3 reads 8 codes at a time, so 36 codes take four
    // full reads and a last one of 4 codes. Codes wider than 8 bits are read singly.
    const int perRead = nb <= 8 ? 24 / nb : 1;
    const uint32_t mask = BitMask(nb);
    for (int t = 0; t < 36;) {
        const int count = 36 - t < perRead ? 36 - t : perRead;
        uint32_t word = reader.ReadBits(count * nb);
        // The earliest code sits in the lowest bits of the field, so the word is consumed from the
        // bottom up.
        for (int k = 0; k < count; ++k, word >>= nb) codes[t++] = int32_t(word & mask) - offset;
    }
}

} // namespace

// The mask keeps any value inside the table; allocation 0 yields the empty class, which the
// decoder skips before it gets here.
const TQuantClass& GetQuantClass(int allocation) { return Tables().mClasses[allocation & 15]; }

double GetScaleFactor(int index) { return Tables().mScaleFactors[index & 63]; }

int AllocationWidth(int maximum) { return maximum <= 0 ? 0 : kWidthOfMaximum[maximum > 15 ? 15 : maximum]; }

const int8_t* GetGroupDigits(int levels, uint32_t codeword) {
    const TQuantTables& tables = Tables();
    switch (levels) {
    case 3: return tables.mDigits3[codeword & 31];
    case 5: return tables.mDigits5[codeword & 127];
    default: return tables.mDigits9[codeword & 1023];
    }
}

TSubBandDecoder::TSubBandDecoder()
    : mOutput(nullptr), mChannelCount(0), mFXSendGain(0.0f), mFXSend(nullptr), mFlags(0), mFramePeak(0),
      mHighestBand(kSubBands - 1) {
    // Builds the shared tables now, so that the first decoded frame does not bear the cost.
    Tables();
    std::memset(mGain, 0, sizeof(mGain));
}

void TSubBandDecoder::SetChannels(int channels) {
    mChannelCount = channels < 0 ? 0 : channels > kMaxDecodeChannels ? kMaxDecodeChannels : channels;
}

void TSubBandDecoder::SetMaxBand(int count) {
    // A count of 0 gives -1, which makes the band loop in DecodeChannel run zero times.
    mHighestBand = (count < 0 ? 0 : count > kSubBands ? kSubBands : count) - 1;
}

bool TSubBandDecoder::DecodeFrame(TBitStream& stream) {
    TBitReader reader = stream.GetReader();
    const bool decoded = TCPU::SupportsSSE() ? DecodeFrameSIMD(reader) : DecodeFrameScalar(reader);
    // The reader is a copy, so the stream moves only here, after success and failure alike.
    stream.SetReadPosition(reader.mPosition);
    return decoded;
}

bool TSubBandDecoder::DecodeFrameScalar(TBitReader& reader) { return Decode<false>(reader); }

bool TSubBandDecoder::DecodeFrameSIMD(TBitReader& reader) {
#if TARN_SUBBAND_SSE
    return Decode<true>(reader);
#else
    return Decode<false>(reader);
#endif
}

template <bool Simd>
bool TSubBandDecoder::Decode(TBitReader& reader) {
    reader.mOverrun = false;
    // The frame length is read past and not used; the channel lengths below steer the decoding.
    reader.ReadBits(14);
    mFramePeak = int32_t(reader.ReadBits(7));
    if (reader.ReadBits(1)) {
        const uint32_t bytes = reader.ReadBits(5) + 1;
        reader.Skip(bytes * 8);
    }
    const uint32_t code = reader.ReadBits(10);
    // Unpacks four base-5 digits: 194 gives widths 4, 3, 2 and 1. Ten bits reach 1023, whose last
    // digit would be 8, hence the test for at most 4 on the next line.
    const int widths[4] = {int(code % 5), int(code / 5 % 5), int(code / 25 % 5), int(code / 125)};
    bool good = !reader.HasOverrun() && widths[3] <= 4;
    for (int channel = 0; good && channel < mChannelCount; ++channel)
        good = DecodeChannel<Simd>(reader, channel, widths);
    // Drops the rest of the data after a bad frame. Channels mixed before the failure stay in the
    // output.
    if (!good) reader.mPosition = reader.mLimit;
    return good;
}

template <bool Simd>
bool TSubBandDecoder::DecodeChannel(TBitReader& reader, int channel, const int widths[4]) {
    const uint32_t length = reader.ReadBits(14);
    const uint32_t start = reader.mPosition;
    // The sum is taken in 64 bits so that it cannot wrap and pass the test.
    if (reader.HasOverrun() || uint64_t(start) + length > reader.mLimit) return false;

    const int highest = int(reader.ReadBits(5));
    uint8_t allocation[kSubBands];
    for (int band = 0; band <= highest; ++band) allocation[band] = uint8_t(reader.ReadBits(widths[band >> 3]));

    // Entries of bands without an allocation stay unset; both later loops skip those bands.
    int8_t indices[kSubBands][3];
    uint32_t sampleBits = 0;
    for (int band = 0; band <= highest; ++band) {
        if (!allocation[band]) continue;
        int8_t* index = indices[band];
        // The selection tells which of the three 12-sample parts share an index: 0 none, 1 the
        // first two, 2 all three, 3 the last two.
        switch (reader.ReadBits(2)) {
        case 0:
            index[0] = int8_t(reader.ReadBits(6));
            index[1] = int8_t(reader.ReadBits(6));
            index[2] = int8_t(reader.ReadBits(6));
            break;
        case 1:
            index[0] = index[1] = int8_t(reader.ReadBits(6));
            index[2] = int8_t(reader.ReadBits(6));
            break;
        case 2: index[0] = index[1] = index[2] = int8_t(reader.ReadBits(6)); break;
        default:
            index[0] = int8_t(reader.ReadBits(6));
            index[1] = index[2] = int8_t(reader.ReadBits(6));
            break;
        }
        sampleBits += BandSampleBits(GetQuantClass(allocation[band]));
    }
    // Everything the samples need must lie inside the channel's own length,
    // which was checked against the data: no read below leaves the buffer.
    if (reader.HasOverrun() || uint64_t(reader.mPosition - start) + sampleBits > length) return false;

    // Bands above the limit still counted in the length check, but their samples are not read; the
    // jump to start + length below passes over them and any padding.
    const int last = highest < mHighestBand ? highest : mHighestBand;
    alignas(16) int32_t codes[kSamplesPerBand];
    for (int band = 0; band <= last; ++band) {
        if (!allocation[band]) continue;
        const TQuantClass& quant = GetQuantClass(allocation[band]);
        ReadBandCodes(reader, quant, codes);
        // C and the scale factor are merged once per part, so MixBand needs a single
        // multiplication for both.
        const double factors[3] = {quant.mC * GetScaleFactor(indices[band][0]),
                                   quant.mC * GetScaleFactor(indices[band][1]),
                                   quant.mC * GetScaleFactor(indices[band][2])};
        MixBand<Simd>(channel, band, codes, quant, factors);
    }
    reader.mPosition = start + length;
    return true;
}

template <>
void TSubBandDecoder::MixBand<false>(int channel, int band, const int32_t* codes, const TQuantClass& quant,
                                     const double factors[3]) {
    const double step = std::ldexp(1.0, -(quant.mSampleBits - 1));
    double samples[kSamplesPerBand];
    for (int t = 0; t < kSamplesPerBand; ++t) samples[t] = factors[t / 12] * (codes[t] * step + quant.mD);

    const int base = kSamplesPerBand * band;
    if (mOutput) {
        for (int output = 0; output < kOutputPlanes; ++output) {
            const double gain = mGain[channel][output][band];
            // Written as a negated comparison so that a NaN gain is skipped together with zero and
            // negative ones.
            if (!(gain > 0.0)) continue;
            float* row = mOutput->GetPlane(output) + base;
            for (int t = 0; t < kSamplesPerBand; ++t) row[t] += float(gain * samples[t]);
        }
    }
    if ((mFlags & FlagFXSend) && mFXSend && mFXSendGain > 0.0f) {
        float* row = mFXSend->GetPlane() + base;
        for (int t = 0; t < kSamplesPerBand; ++t) row[t] += float(mFXSendGain * samples[t]);
    }
}

#if TARN_SUBBAND_SSE
namespace {
// Row must be 16-byte aligned. It is for every band, since a band is 36 floats, 144 bytes, and the
// planes start on a 16-byte boundary. The 36 samples fill nine vectors exactly.
inline void AddScaled(float* row, const __m128* samples, float gain) {
    const __m128 g = _mm_set1_ps(gain);
    for (int v = 0; v < kSamplesPerBand / 4; ++v) {
        float* at = row + 4 * v;
        _mm_store_ps(at, _mm_add_ps(_mm_load_ps(at), _mm_mul_ps(g, samples[v])));
    }
}
} // namespace

template <>
void TSubBandDecoder::MixBand<true>(int channel, int band, const int32_t* codes, const TQuantClass& quant,
                                    const double factors[3]) {
    const __m128 step = _mm_set1_ps(std::ldexp(1.0f, -(quant.mSampleBits - 1)));
    const __m128 d = _mm_set1_ps(float(quant.mD));
    __m128 samples[kSamplesPerBand / 4];
    // Three vectors of four samples make up the 12 samples that share a factor. The aligned load
    // relies on the alignas of codes in DecodeChannel.
    for (int part = 0; part < 3; ++part) {
        const __m128 f = _mm_set1_ps(float(factors[part]));
        for (int v = 3 * part; v < 3 * part + 3; ++v) {
            const __m128 q = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(codes + 4 * v)));
            samples[v] = _mm_mul_ps(f, _mm_add_ps(_mm_mul_ps(q, step), d));
        }
    }
    const int base = kSamplesPerBand * band;
    if (mOutput) {
        for (int output = 0; output < kOutputPlanes; ++output) {
            const float gain = mGain[channel][output][band];
            if (gain > 0.0f) AddScaled(mOutput->GetPlane(output) + base, samples, gain);
        }
    }
    if ((mFlags & FlagFXSend) && mFXSend && mFXSendGain > 0.0f)
        AddScaled(mFXSend->GetPlane() + base, samples, mFXSendGain);
}
#endif
