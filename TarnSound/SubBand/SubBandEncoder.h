#pragma once
// TSubBandEncoder: turns PCM into sub-band frames. Per frame and channel:
// the polyphase analysis filter bank gives 36 time slots of 32 sub-band
// samples; each band gets three scale factors (one per 12 slots), sent by
// the cheapest transmission pattern that keeps them; the masking model
// gives each band's signal-to-mask ratio and the band takes the coarsest
// quantiser whose signal-to-noise ratio covers it. There is no bit budget:
// frames grow and shrink with the signal and the quality.
#include <cstdint>
#include <memory>

#include "TarnBase/General/LibContainers.h"
#include "TarnSound/SubBand/BitStream.h"
#include "TarnSound/SubBand/PsychoModel.h"
#include "TarnSound/SubBand/SubBandResource.h"

class TFileObj;

struct EncoderOptions {
    float mQuality;
    float mBandwidth; // Hz
    int32_t mBandLimit;
    float mMinimumMNR; // dB
    int32_t mQuietThresholdType;
    float mNoiseMaskingTone; // dB
    float mToneMaskingNoise; // dB
    uint8_t mFlags[3];

    // The options of a quality (kept to 1..10), interpolated between the
    // rows of the quality table.
    static EncoderOptions FromQuality(float quality);
};

// One row of the quality table.
struct TEncoderQualityRow {
    const char* mName;
    float mBandwidth;
    float mMinimumMNR;
    int32_t mQuietThresholdType;
    float mNoiseMaskingTone;
    float mToneMaskingNoise;
};
const TEncoderQualityRow& GetEncoderQualityRow(int row); // 1..10

// The format's limit on a frame: its 14-bit length field.
constexpr uint32_t kMaxFrameBits = 16383;

class TSubBandEncoder {
public:
    TSubBandEncoder(int channels, const EncoderOptions& options, uint32_t sampleRate);
    TSubBandEncoder(const TSubBandEncoder&) = delete;
    TSubBandEncoder& operator=(const TSubBandEncoder&) = delete;
    ~TSubBandEncoder();

    // The channel's 1152 input samples of the next frame.
    int16_t* GetInputRow(int channel) { return mChannels[channel].mInput; }
    void ClearInput();
    // Encodes the input rows as the next frame.
    void EncodeFrame();
    // Writes the container of every frame so far at the file's position.
    bool WriteContainer(TFileObj* file);

    uint32_t GetFrameCount() const { return uint32_t(mFrames.size()); }
    const TSubBandFrameBits& GetFrame(uint32_t index) const { return mFrameList[index]; }
    uint32_t GetBlockCount() const { return uint32_t(mBlocks.size()); }
    const TLibVector<TSubBandBlock>& GetBlocks() const { return mBlocks; }
    uint32_t GetPeakGain() const { return mPeakGain; }
    float GetQuality() const { return mQuality; }
    float GetBandwidth() const { return mBandwidth; }
    int GetChannelCount() const { return mChannelCount; }
    // The last frame's allocation of a band and highest coded band.
    int GetAllocation(int channel, int band) const { return mChannels[channel].mAllocation[band]; }
    int GetHighestBand(int channel) const { return mChannels[channel].mHighestBand; }
    // The last frame's sub-band sample of a slot and band, before quantising.
    double GetSubBandSample(int channel, int slot, int band) const { return mChannels[channel].mSamples[slot][band]; }
    // The last frame's scale-factor indices as sent (after the transmission
    // pattern) and the pattern's selection code.
    int GetScaleFactorIndex(int channel, int part, int band) const {
        return mChannels[channel].mScaleIndex[part][band];
    }
    int GetSelection(int channel, int band) const { return mChannels[channel].mSelection[band]; }
    // How many frames had allocations lowered to fit the length field.
    uint32_t GetFramesLowered() const { return mFramesLowered; }

private:
    struct TChannel {
        int16_t mInput[1152];
        double mHistory[512];
        int mHistoryOffset;
        double mSamples[36][32]; // time slot, band
        int mScaleIndex[3][32];
        int mSelection[32];
        double mSmr[32];
        int mAllocation[32];
        int mHighestBand;
        int32_t mCodes[36][32];
        double mPeak;
    };

    void Analyse(TChannel& channel);
    void ChooseScaleFactors(TChannel& channel);
    void Allocate(TChannel& channel);
    void FitFrame();
    uint32_t FrameBits() const;
    void Quantise();
    void WriteFrame(int peak);

    float mQuality;
    float mMinimumMNR;
    int mQuietType;
    int mChannelCount;
    int mBandLimit;
    float mBandwidth;
    uint32_t mPeakGain;
    int mFramePeak;
    TLibVector<std::unique_ptr<TBitStream>> mFrames;
    TLibVector<TSubBandFrameBits> mFrameList;
    TLibVector<TSubBandBlock> mBlocks;
    TPsychoModel mModel;
    TChannel mChannels[kMaxWaveChannels];
    int mGroupMaximum[4];
    uint32_t mFramesLowered;
};

// Encodes a source wave file into a sub-band body written at the output
// file's position. The result says what was written, or why nothing was.
struct TEncodeResult {
    bool mOk = false;
    uint32_t mFrameCount = 0;
    uint32_t mChannelCount = 0;
    uint32_t mBlockCount = 0;
    float mQuality = 0.0f;
    uint32_t mPeakGain = 0;
    TLibVector<TSubBandBlock> mBlocks;
    TString mError;
};
TEncodeResult EncodeSourceWave(const char* sourcePath, TFileObj* output, const EncoderOptions& options);
