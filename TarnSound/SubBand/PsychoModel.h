#pragma once
// TPsychoModel: the encoder's masking model. For each frame and channel it
// gives 32 signal-to-mask ratios in dB, one per sub-band: two 1024-point FFT
// analyses of 576 new samples each, unpredictability as the measure of
// tonality, 63 partitions of about a third of a Bark, a spreading function
// and a threshold in quiet. Lines above the encoder's bandwidth get a
// threshold so high that their bands are never coded.
#include <complex>
#include <cstdint>

#include "TarnBase/General/LibContainers.h"

constexpr int kModelFFTSize = 1024;
constexpr int kModelLines = kModelFFTSize / 2 + 1; // 513
constexpr int kModelPartitions = 63;
constexpr int kModelChannels = 8;

// Threshold in quiet: 0 the built-in table of 513 energies, 1 the formula
// in dB of frequency, 2 the table at 40 steps a decade from 10 Hz.
enum TQuietThresholdType : int { QuietTable = 0, QuietFormula = 1, QuietDecadeTable = 2 };

// The decade table's 140 values in dB (10 Hz upward).
const double* GetQuietDecadeTable();
// The threshold in quiet in dB at a frequency, types 1 and 2.
double QuietThresholdFormulaDb(double hertz);
double QuietThresholdDecadeDb(double hertz);

class TPsychoModel {
public:
    TPsychoModel();

    // Computes the fixed tables for these options and clears all state.
    void Initialise(int quietType, double bandwidth, double noiseMaskingTone, double toneMaskingNoise);
    // SMR[0..31] in dB for the channel's next 1152 samples.
    void Analyse(const int16_t* samples, int channel, double smr[32]);

    int GetPartitionCount() const { return mPartitionCount; }
    int GetPartitionOfLine(int line) const { return mPartitionOfLine[line]; }
    int GetLineCount(int partition) const { return mLineCount[partition]; }
    double GetPartitionBark(int partition) const { return mPartitionBark[partition]; }
    double GetQuietThreshold(int line) const { return mQuiet[line]; }
    double GetSpreading(int i, int j) const { return mSpread[i * kModelPartitions + j]; }

private:
    struct TChannel {
        int16_t mBuffer[1056];
        double mMagnitude[2][kModelLines];
        double mPhase[2][kModelLines];
        int mOlder; // the slot the next analysis overwrites
    };

    void ComputePartitions();
    void ComputeSpreading();
    void ComputeQuiet(int quietType, double bandwidth);
    void AnalyseHalf(TChannel& channel, const int16_t* samples, double smr[32]);
    void FFT(std::complex<double>* data) const;

    double mWindow[kModelFFTSize];
    double mBark[kModelLines];
    int mPartitionOfLine[kModelLines];
    int mPartitionCount;
    int mFirstLine[kModelPartitions];
    int mLineCount[kModelPartitions];
    double mPartitionBark[kModelPartitions];
    double mSpread[kModelPartitions * kModelPartitions];
    double mSpreadNorm[kModelPartitions];
    double mToneMasking[kModelPartitions];
    double mMinimumSnr[kModelPartitions];
    double mNoiseMasking;
    double mQuiet[kModelLines];
    std::complex<double> mTwiddle[kModelFFTSize / 2];
    int mBitReverse[kModelFFTSize];
    TChannel mChannels[kModelChannels];
};
