#pragma once
// TSubBandPanner: turns a direction into one gain per output channel. It
// keeps the speaker arrays of "Speakers.cfg" whose channel mask the output
// device accepts, builds a pan matrix of 256 directions by 8 output channels
// from the chosen one, and hands streams interpolated rows of it (pan lines).
//
// Directions are positions: 1.0 is a full turn (position x 360 = degrees).
// Configure and SetSpread run on the thread that sets up the engine;
// Process and GeneratePanLine on the sound thread, and allocate nothing.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnSound/SubBand/SpeakerArray.h"

class TSubBandPanner : public TBaseAllocator {
public:
    typedef TLibVector<TSpeakerArray> TSpeakerArrayVector;
    typedef TLibVector<uint32_t> TChannelMaskVector;

    static constexpr int kMatrixRows = 256;
    static constexpr int kMatrixChannels = 8;
    static constexpr float kRowDegrees = 1.40625f; // 360 / 256
    static constexpr float kCentreGain = 0.71815503f;

    TSubBandPanner();
    ~TSubBandPanner();
    TSubBandPanner(const TSubBandPanner& other);
    TSubBandPanner& operator=(const TSubBandPanner& other);

    void Init() {}

    // Re-reads the arrays from "Speakers.cfg"; false when the file is missing.
    bool ReadSpeakerConfiguration();
    // Re-reads the arrays and builds the matrix from the one named (else the
    // first of mode 2.0, else none: every pan line is then silent).
    void Configure(TString name);

    TSpeakerArrayVector& GetSpeakerConfigList() { return mSpeakerArrays; }
    TSpeakerArray* GetSpeakerArray();
    const TSpeakerArray* GetSpeakerArray() const;
    int GetOutputChannels() const { return mOutputChannels; }
    TChannelMaskVector& GetValidChannelMasksVector() { return mValidChannelMasks; }
    void SetActivePins(uint32_t mask) { mActivePins = mask; }
    uint32_t GetActivePins() const { return mActivePins; }

    TSpeakerArray* FindSpeakerArrayName(const char* name);
    TSpeakerArray* FindSpeakerArrayType(float mode);
    TSpeakerArray* FindSpeakerArrayMask(uint32_t mask);
    TSpeakerArray* FindSpeakerArrayCount(int count);

    // Clamped to 0..1; the next Process rebuilds the matrix.
    void SetSpread(float spread);
    float GetSpread() const { return mSpread; }

    // Linear stereo: row r gives channel 0 1 - r/256 and channel 1 r/256;
    // channels 2 and 3 are cleared, 4 to 7 left as they are.
    void GenerateDefaultMatrix();
    // Rebuilds every row from the current array with the panner's spread.
    void GenerateSpeakerMatrix();
    // Rebuilds the matrix when the spread changed since it was built.
    void Process();

    // Gains of the 8 output channels for a sound at `position`, scaled by
    // gain and, below distance 1, pulled towards the centre line.
    void GeneratePanLine(float position, float* out, float gain, float distance) const;

    const float* GetMatrixRow(int row) const { return mPanMatrix[row & (kMatrixRows - 1)]; }

private:
    void GeneratePanLineExterior(float position, float* out, float gain) const;
    void GeneratePanLineInterior(float position, float* out, float gain, float distance) const;
    // The two matrix rows around position and the fraction between them.
    void FindRows(float position, const float*& a, const float*& b, float& fraction) const;
    int ActiveChannels() const;
    bool IsValidChannelMask(uint32_t mask) const;

    uint32_t mActivePins;
    int32_t mOutputChannels;
    float mSpread;
    float mMatrixSpread;
    TSpeakerArrayVector mSpeakerArrays;
    int mCurrentArray; // index into mSpeakerArrays, -1 for none
    TChannelMaskVector mValidChannelMasks;
    float mPanMatrix[kMatrixRows][kMatrixChannels];
    float mCentreLine[kMatrixChannels];
};
