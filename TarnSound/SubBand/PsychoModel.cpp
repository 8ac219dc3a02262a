/*
 * Estimates how much noise each sub-band can hide, from 16-bit samples. Initialise builds the
 * tables in a fixed order: partitions need the Bark values, and spreading and the masking limits
 * need the partitions. Analyse then runs AnalyseHalf twice per frame and keeps the larger ratio of
 * each band. Each pass goes from lines to partitions, where energy and unpredictability are spread
 * and turned into a noise level, then back to lines and bands. The sample history and the last two
 * spectra are kept per channel, so a channel's frames must arrive in order.
 */
#include "TarnSound/SubBand/PsychoModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TarnSound/SubBand/CodecTables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLineHertz = 44100.0 / kModelFFTSize; // 43.06640625
// Lines above the bandwidth: far above any signal, so their bands stay empty.
constexpr double kBeyondBandwidth = 6.0776765194240e13;
// Lines are raised to at least this energy, so the band sums stay above zero and the logarithm of
// the ratio stays finite.
constexpr double kEnergyFloor = 0.0005;

// Critical-band edges in Hz; bval = n + (f - E[n]) / (E[n+1] - E[n]).
constexpr double kBandEdges[27] = {0,    100,  200,  300,  400,  510,   630,   770,   920,
                                   1080, 1270, 1480, 1720, 2000, 2320,  2700,  3150,  3700,
                                   4400, 5300, 6400, 7700, 9500, 12000, 15500, 25000, 30000};

// For 450 Hz n is 4, between the edges 400 and 510, so the result is 4 + 50/110, about 4.45.
// Anything above the last edge is 26.
double BarkOf(double hertz) {
    if (hertz <= 0.0) return 0.0;
    for (int n = 0; n < 26; ++n)
        if (hertz <= kBandEdges[n + 1]) return n + (hertz - kBandEdges[n]) / (kBandEdges[n + 1] - kBandEdges[n]);
    return 26.0;
}

// Least required SNR by the Bark number a partition rounds to.
double MinimumSnrOfBark(int bark) {
    static const double low[10] = {20, 20, 20, 20, 20, 17, 15, 10, 7, 4.4};
    if (bark < 10) return low[bark < 0 ? 0 : bark];
    return bark <= 23 ? 4.5 : 3.5;
}

// The decade table is known by a few of its rows: 10 Hz to 15.8 Hz, 100 Hz,
// 944 Hz, its minimum at 3758 Hz and its last value at 29853 Hz (indices 0-5,
// 40, 79, 103 and 139 at 40 steps a decade). No closed formula gives these
// rows (the formula of type 1 is 145 dB at 10 Hz, not 96.69), so the other
// rows are the monotone cubic (Fritsch-Carlson) through them in dB: it
// passes every known row, falls from 10 Hz to the minimum at index 103 and
// rises after it, so the minimum stays where the known rows put it.
struct TDecadeTable {
    double mValues[140];
    TDecadeTable() {
        static const double x[] = {0, 1, 2, 3, 4, 5, 40, 79, 103, 139};
        static const double y[] = {96.69, 96.69, 96.26, 95.12, 93.53, 91.13, 26.58, 3.22, -5.35, 72.6};
        constexpr int n = 10;
        double secant[n - 1], slope[n];
        for (int i = 0; i < n - 1; ++i) secant[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
        slope[0] = secant[0];
        slope[n - 1] = secant[n - 2];
        for (int i = 1; i < n - 1; ++i) {
            // Secants of opposite sign mean an extremum, as at index 103, and a zero slope there
            // prevents overshoot. The two equal values at the start give a zero secant, which this
            // branch also keeps out of the division below.
            if (secant[i - 1] * secant[i] <= 0.0) {
                slope[i] = 0.0;
                continue;
            }
            // Weighted harmonic mean of the neighbouring secants.
            const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            // The shorter interval's secant gets the larger weight: at index 5, with intervals of
            // 1 and 35, the weights are 71 and 37.
            const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
            slope[i] = (w0 + w1) / (w0 / secant[i - 1] + w1 / secant[i]);
        }
        // A row that lies on a knot ends its left segment with t = 1 and so takes the knot's
        // value. The search stops at the last segment, which covers index 139.
        for (int k = 0; k < 140; ++k) {
            int i = 0;
            while (i < n - 2 && k > x[i + 1]) ++i;
            const double h = x[i + 1] - x[i], t = (k - x[i]) / h;
            const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
            const double h01 = t * t * (3 - 2 * t), h11 = t * t * (t - 1);
            mValues[k] = h00 * y[i] + h10 * h * slope[i] + h01 * y[i + 1] + h11 * h * slope[i + 1];
        }
    }
};

} // namespace

// Built on the first call; the pointer stays valid until the program ends.
const double* GetQuietDecadeTable() {
    static const TDecadeTable table;
    return table.mValues;
}

double QuietThresholdFormulaDb(double hertz) {
    // The lower clamp keeps 0 Hz from giving an infinite power. Above 18 kHz the curve stays flat.
    const double g = std::clamp(hertz / 1000.0, 0.01, 18.0);
    return 3.64 * std::pow(g, -0.8) - 6.8 * std::exp(-0.6 * (g - 3.4) * (g - 3.4)) +
           6.0 * std::exp(-0.15 * (g - 8.7) * (g - 8.7)) + 0.00096 * g * g * g * g;
}

double QuietThresholdDecadeDb(double hertz) {
    const double* table = GetQuietDecadeTable();
    const double x = 40.0 * std::log10(std::clamp(hertz, 10.0, 29853.0) / 10.0);
    // 100 Hz gives x = 40 and so table[40]. The cap keeps i + 1 inside the 140 values.
    const int i = std::min(int(x), 138);
    return (i + 1 - x) * table[i] + (x - i) * table[i + 1];
}

TPsychoModel::TPsychoModel() { Initialise(QuietTable, 22050.0, 5.5, 15.5); }

void TPsychoModel::Initialise(int quietType, double bandwidth, double noiseMaskingTone, double toneMaskingNoise) {
    for (int i = 0; i < kModelFFTSize; ++i) mWindow[i] = 0.5 * (1.0 - std::cos(2.0 * kPi * (i - 0.5) / kModelFFTSize));
    for (int k = 0; k < kModelLines; ++k) mBark[k] = BarkOf(k * kLineHertz);
    // Half a turn is enough: smaller transform sizes step through the same table with a larger
    // stride.
    for (int i = 0; i < kModelFFTSize / 2; ++i) mTwiddle[i] = std::polar(1.0, -2.0 * kPi * i / kModelFFTSize);
    for (int i = 0; i < kModelFFTSize; ++i) {
        // Mirrors ten bits, so 1 becomes 512 and 3 becomes 768. The constants 10 and 9 are tied to
        // a size of 1024.
        int reversed = 0;
        for (int bit = 0; bit < 10; ++bit)
            if (i & (1 << bit)) reversed |= 1 << (9 - bit);
        mBitReverse[i] = reversed;
    }
    ComputePartitions();
    ComputeSpreading();
    mNoiseMasking = noiseMaskingTone;
    for (int p = 0; p < mPartitionCount; ++p) {
        // With the default of 15.5 the floor of 24.5 holds up to Bark 9; a partition at Bark 12
        // gets 27.5.
        mToneMasking[p] = std::max(toneMaskingNoise + mPartitionBark[p], 24.5);
        mMinimumSnr[p] = MinimumSnrOfBark(int(mPartitionBark[p] + 0.5));
    }
    ComputeQuiet(quietType, bandwidth);
    // From cleared history the first prediction is zero, so the first analysis of a channel finds
    // each line above the energy floor fully unpredictable.
    std::memset(mChannels, 0, sizeof(mChannels));
}

void TPsychoModel::ComputePartitions() {
    mPartitionCount = 0;
    int first = 0;
    for (int k = 0; k < kModelLines; ++k) {
        // A partition ends once a line is more than 0.33 Bark above its first line. The lowest
        // lines are about 0.43 Bark apart, so each stands alone there.
        if (k == 0 || mBark[k] > mBark[first] + 0.33) {
            if (mPartitionCount == kModelPartitions) break; // never with these edges
            first = k;
            mFirstLine[mPartitionCount] = k;
            mLineCount[mPartitionCount] = 0;
            mPartitionBark[mPartitionCount] = 0.0;
            ++mPartitionCount;
        }
        const int p = mPartitionCount - 1;
        mPartitionOfLine[k] = p;
        ++mLineCount[p];
        mPartitionBark[p] += mBark[k];
    }
    // The sum becomes the mean Bark value. A partition is opened by a line it then counts, so the
    // divisor is at least 1.
    for (int p = 0; p < mPartitionCount; ++p) mPartitionBark[p] /= mLineCount[p];
}

void TPsychoModel::ComputeSpreading() {
    std::fill(std::begin(mSpread), std::end(mSpread), 0.0);
    for (int i = 0; i < mPartitionCount; ++i) {
        mSpreadNorm[i] = 0.0;
        for (int j = 0; j < mPartitionCount; ++j) {
            // Row i collects what masker j adds to partition i. For positive x the masker lies
            // below, and the curve falls by about 10 dB per unit of x; on the other side it falls
            // by about 25. At x = 0 the factor is about 1.
            const double x = 1.05 * (mPartitionBark[i] - mPartitionBark[j]);
            const double u = x - 0.5;
            // A dip that is 0 at x = 0.5 and 2.5 and reaches -8 dB at 1.5.
            const double t = (x >= 0.5 && x <= 2.5) ? 8.0 * (u * u - 2.0 * u) : 0.0;
            const double y = 15.811389 + 7.5 * (x + 0.474) - 17.5 * std::sqrt(1.0 + (x + 0.474) * (x + 0.474));
            const double s = y <= -100.0 ? 0.0 : std::pow(10.0, (t + y) / 10.0);
            mSpread[i * kModelPartitions + j] = s;
            mSpreadNorm[i] += s;
        }
    }
}

void TPsychoModel::ComputeQuiet(int quietType, double bandwidth) {
    for (int k = 0; k < kModelLines; ++k) {
        const double hertz = k * kLineHertz;
        // Tested before the type, so the cut-off applies to each kind of table. With a bandwidth
        // of 16000 the first line cut is 372. An unknown type falls through to the built-in table.
        if (hertz > bandwidth)
            mQuiet[k] = kBeyondBandwidth;
        else if (quietType == QuietFormula)
            mQuiet[k] = std::pow(10.0, QuietThresholdFormulaDb(hertz) / 10.0);
        else if (quietType == QuietDecadeTable)
            mQuiet[k] = std::pow(10.0, QuietThresholdDecadeDb(hertz) / 10.0);
        else
            mQuiet[k] = kQuietThreshold44100[k];
    }
}

// In-place radix-2 transform, X(k) = sum x(n) e^(-2 pi i n k / N).
void TPsychoModel::FFT(std::complex<double>* data) const {
    // Swapping only when i is the smaller index does each pair once; a second swap would undo the
    // first.
    for (int i = 0; i < kModelFFTSize; ++i)
        if (i < mBitReverse[i]) std::swap(data[i], data[mBitReverse[i]]);
    for (int size = 2; size <= kModelFFTSize; size *= 2) {
        const int half = size / 2, step = kModelFFTSize / size;
        for (int start = 0; start < kModelFFTSize; start += size)
            for (int j = 0; j < half; ++j) {
                const std::complex<double> odd = mTwiddle[j * step] * data[start + j + half];
                // Written before the sum, because it needs the old data[start + j].
                data[start + j + half] = data[start + j] - odd;
                data[start + j] += odd;
            }
    }
}

void TPsychoModel::Analyse(const int16_t* samples, int channel, double smr[32]) {
    TChannel& state = mChannels[std::clamp(channel, 0, kModelChannels - 1)];
    double second[32];
    AnalyseHalf(state, samples, smr);
    // Must follow the first half, whose samples and spectrum it takes as history.
    AnalyseHalf(state, samples + 576, second);
    for (int j = 0; j < 32; ++j) smr[j] = std::max(smr[j], second[j]);
}

void TPsychoModel::AnalyseHalf(TChannel& state, const int16_t* samples, double smr[32]) {
    // The newest 1056 samples: the last 480 of the previous buffer, then 576 new.
    std::memmove(state.mBuffer, state.mBuffer + 576, 480 * sizeof(int16_t));
    std::memcpy(state.mBuffer + 480, samples, 576 * sizeof(int16_t));

    std::complex<double> spectrum[kModelFFTSize];
    // The newest 32 of the 1056 samples are not used yet; they move to 448 to 479 in the next
    // pass.
    for (int i = 0; i < kModelFFTSize; ++i) spectrum[i] = state.mBuffer[i] * mWindow[i];
    FFT(spectrum);

    double energy[kModelLines], tonality[kModelLines];
    double* newR = state.mMagnitude[state.mOlder];
    double* newPhi = state.mPhase[state.mOlder];
    const double* lastR = state.mMagnitude[1 - state.mOlder];
    const double* lastPhi = state.mPhase[1 - state.mOlder];
    for (int k = 0; k < kModelLines; ++k) {
        double e = std::norm(spectrum[k]);
        double phi = std::arg(spectrum[k]);
        // The phase of a near-silent line carries no information, so it is fixed at 0.
        if (e < kEnergyFloor) {
            e = kEnergyFloor;
            phi = 0.0;
        }
        energy[k] = e;
        // Predicted from the two analyses before; the older slot then takes this one.
        const double predictedR = 2.0 * lastR[k] - newR[k];
        const double predictedPhi = 2.0 * lastPhi[k] - newPhi[k];
        const double r = std::sqrt(e);
        newR[k] = r;
        newPhi[k] = phi;
        // Distance between the measured and the predicted point, divided by the largest it can be:
        // 0 for a perfectly steady tone, 1 at most.
        const double dx = r * std::cos(phi) - predictedR * std::cos(predictedPhi);
        const double dy = r * std::sin(phi) - predictedR * std::sin(predictedPhi);
        const double denominator = r + std::fabs(predictedR);
        tonality[k] = denominator != 0.0 ? std::sqrt(dx * dx + dy * dy) / denominator : 0.0;
    }
    // The slot just written becomes the latest one, and the other is overwritten next time.
    state.mOlder = 1 - state.mOlder;

    double eb[kModelPartitions] = {}, cb[kModelPartitions] = {};
    for (int k = 0; k < kModelLines; ++k) {
        eb[mPartitionOfLine[k]] += energy[k];
        cb[mPartitionOfLine[k]] += tonality[k] * energy[k];
    }
    double noise[kModelPartitions];
    for (int i = 0; i < mPartitionCount; ++i) {
        double ecb = 0.0, ct = 0.0;
        const double* spread = mSpread + i * kModelPartitions;
        for (int j = 0; j < mPartitionCount; ++j) {
            if (spread[j] == 0.0) continue;
            ecb += spread[j] * eb[j];
            ct += spread[j] * cb[j];
        }
        const double c = std::clamp(ecb != 0.0 ? ct / ecb : 0.0, 0.05, 0.5);
        // This is -log10(2c), so the clamped range 0.5 to 0.05 maps to 0 for noise up to 1 for a
        // tone.
        const double tb = -0.301029996 - 0.434294482 * std::log(c);
        // With the defaults, noise asks for 5.5 dB and a tone for 24.5 dB or more, but never less
        // than the partition's minimum.
        const double snr = std::max(mMinimumSnr[i], tb * mToneMasking[i] + (1.0 - tb) * mNoiseMasking);
        const double bc = std::pow(10.0, -snr / 10.0);
        // Dividing by the norm undoes the gain of spreading, and dividing by the line count gives
        // noise per line.
        noise[i] = (mSpreadNorm[i] != 0.0 && mLineCount[i] != 0) ? ecb * bc / (mSpreadNorm[i] * mLineCount[i]) : 0.0;
    }
    double threshold[kModelLines];
    for (int k = 0; k < kModelLines; ++k) threshold[k] = std::max(noise[mPartitionOfLine[k]], mQuiet[k]);

    // Band j covers lines 16j to 16j + 16: neighbours share a line.
    for (int j = 0; j < 32; ++j) {
        double sum = 0.0, thresholds = 0.0, least = threshold[16 * j];
        for (int k = 16 * j; k <= 16 * j + 16; ++k) {
            sum += energy[k];
            thresholds += threshold[k];
            least = std::min(least, threshold[k]);
        }
        // The lower 13 bands are judged by their most sensitive line, as if all 17 lines had its
        // threshold; the higher ones use the summed threshold. Lines beyond the bandwidth make
        // that sum huge and the ratio strongly negative.
        smr[j] = 10.0 * std::log10(j <= 12 ? sum / (17.0 * least) : sum / thresholds);
    }
}
