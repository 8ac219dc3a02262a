#pragma once
// TSubBandDecoder: reads one sub-band frame (1152 samples of every channel
// as 32 bands of 36 samples), dequantises it and adds every channel's bands,
// each multiplied by a gain per output, into the sub-band rows of the
// synthesis and optionally into a mono FX send row. Panning therefore
// happens per band in the sub-band domain.
//
// Frame layout, in the bit order of TBitStream:
//   14 frame length (bits from its first bit to the end of the last channel)
//    7 frame peak, 1 user-data flag [5 count - 1, 8 x count user data]
//   10 allocation-width code w0 + 5 w1 + 25 w2 + 125 w3 (width of the
//      allocation fields of bands 8g..8g+7)
//   per channel: 14 channel length (bits after this field), 5 highest coded
//      band n, allocation a[b] for b = 0..n, then for each coded band its
//      2-bit scale-factor selection and 6-bit indices, then its 36 samples.
// The quantisers are those of MPEG-1 Layer II; samples are stored band by
// band.
#include <cstdint>

#include "TarnSound/SubBand/BitStream.h"
#include "TarnSound/SubBand/FrameBuffer.h"

constexpr int kMaxDecodeChannels = 8;
constexpr int kScaleFactorCount = 64;

// One quantiser: the levels, the bits of one codeword, the bits of one
// sample (nb), whether three samples share a codeword, and the requantising
// factors C and D.
struct TQuantClass {
    int mLevels;
    int mCodewordBits;
    int mSampleBits;
    bool mGrouped;
    double mC;
    double mD;
};

// The quantiser of allocation a (1..15).
const TQuantClass& GetQuantClass(int allocation);
// 2 x 2^(-i/3) for i < 63; 1.0e-20 for 63.
double GetScaleFactor(int index);
// Bits the allocation fields take for a group whose largest allocation is m.
int AllocationWidth(int maximum);
// The three digits of a grouped codeword of a quantiser of 3, 5 or 9 levels,
// each less 2^(nb-1). Codewords past L^3 - 1 give the middle digit (silence).
const int8_t* GetGroupDigits(int levels, uint32_t codeword);

class alignas(16) TSubBandDecoder {
public:
    enum : uint8_t { FlagFXSend = 0x1 };

    TSubBandDecoder();
    TSubBandDecoder(const TSubBandDecoder&) = default;
    TSubBandDecoder& operator=(const TSubBandDecoder&) = default;

    void SetChannels(int channels);
    // Bands at and above count are neither read nor mixed.
    void SetMaxBand(int count);

    // Decodes one frame at the stream's read position with the SIMD path when
    // the processor has SSE, and stores back the position where it stopped.
    // False for a frame whose fields do not fit its own lengths or the
    // stream's data; the read position is then the end of the data.
    bool DecodeFrame(TBitStream& stream);
    bool DecodeFrameScalar(TBitReader& reader);
    bool DecodeFrameSIMD(TBitReader& reader);

    int GetFramePeak() const { return mFramePeak; }
    int GetChannels() const { return mChannelCount; }
    int GetHighestBand() const { return mHighestBand; }

    // gain[channel][output][band]; the stream writes it.
    float mGain[kMaxDecodeChannels][kOutputPlanes][kSubBands];
    TMultiChannelFrameBuffer* mOutput;
    int32_t mChannelCount;
    float mFXSendGain;
    TMonoFrameBuffer* mFXSend;
    uint8_t mFlags;
    int32_t mFramePeak;
    int32_t mHighestBand;

private:
    template <bool Simd>
    bool Decode(TBitReader& reader);
    template <bool Simd>
    bool DecodeChannel(TBitReader& reader, int channel, const int widths[4]);
    template <bool Simd>
    void MixBand(int channel, int band, const int32_t* codes, const TQuantClass& quant, const double factors[3]);
};
