/*
 * Runs a series of uniformity, state and timing checks over five random generators and writes the
 * results as text to the debugger. Control starts in UnitTest_RandomNumbers, which hands one
 * generator after another to TestRandomGenerator; that replays a saved state first, then counts
 * draws in bins, times the calls and prints samples. The steps share one generator object, so each
 * step continues the sequence where the step before left it. Findings are only printed: nothing is
 * returned or asserted, so a caller can't tell a good run from a bad one.
 */
#include "TarnBase/Maths/RandomSelfCheck.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/RandomIsaac.h"
#include "TarnBase/Maths/RandomLCG.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Maths/Vector.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

TCRTRand::TCRTRand() { SetSeed(GetTickCount()); }

// srand() sets state held by the C run time, not by this object. Two TCRTRand objects used on one
// thread therefore draw from one sequence, and seeding either restarts it for both, while mSeed in
// the other keeps its old value.
void TCRTRand::SetSeed(uint32_t seed) {
    mSeed = seed;
    srand(seed);
}

// On this platform rand() yields only 15 bits, so three calls are joined: the low 12 bits of r1 go
// to bits 12-23, the low 8 bits of r2 to bits 24-31 and the low 12 bits of r3 to bits 0-11. For r1
// = 1, r2 = 2 and r3 = 3 the result is 0x02001003. Each result moves the run time's sequence on by
// three.
uint32_t TCRTRand::iRand32() {
    uint32_t r1 = static_cast<uint32_t>(rand());
    uint32_t r2 = static_cast<uint32_t>(rand());
    uint32_t r3 = static_cast<uint32_t>(rand());
    return ((r1 & 0xFFFu) << 12) | (r2 << 24) | (r3 & 0xFFFu);
}

TError TCRTRand::LoadState(const uint32_t* in, uint32_t size) {
    // A null pointer or wrong size is refused before anything is reseeded, so the running sequence
    // stays as it was.
    if (!in || size != StateSize) return kErrFail;
    SetSeed(in[0]);
    return kErrOk;
}

namespace {

typedef TString TText;

template <class... Args>
void Print(const char* format, Args... args) {
    TText text;
    // Text without arguments skips the formatter, so a percent sign in it is printed as it stands.
    if constexpr (sizeof...(Args) == 0)
        text = format;
    else
        text.CreateFormattedString(format, args...);
    OutputDebugStringA(text);
}

// Even a perfectly uniform generator has some spread, about 1 / sqrt(mean count). With 100,000,000
// samples in 100 bins the mean is 1,000,000 and the ratio near 0.001, far under 0.02; with 10 per
// bin it is near 0.3 and the message appears by chance alone. With no samples the ratio is NaN,
// the comparison is false and nothing is printed.
void ReportBias(double sdOverMean, double threshold) {
    if (sdOverMean > threshold) Print("\n** Bias detected in random number generator **\n");
}

// Counts of iRandm(bins) over the samples, with their spread.
template <class Gen>
void CheckOneDimension(TRandomAlgorithms<Gen>& r, int samples, int bins, const char* title) {
    Print(title);
    // Room for 100 bins: callers must keep bins between 1 and 100, and iRandm(bins) must stay
    // below bins.
    int counts[100] = {};
    for (int i = 0; i < samples; ++i) ++counts[r.iRandm(bins)];
    double sum = 0.0;
    for (int b = 0; b < bins; ++b) {
        Print("%d ", counts[b]);
        sum += counts[b];
    }
    double factor = 1.0 / bins;
    double mean = sum * factor;
    double var = 0.0;
    // The spread is taken over all bins and divided by bins, not bins - 1, as the bins are the
    // whole set and not a sample of it.
    for (int b = 0; b < bins; ++b) var += (counts[b] - mean) * (counts[b] - mean);
    double sd = std::sqrt(var * factor);
    Print("\nsamples = %d. Mean = %3.2f (Expected %3.2f). sd/mean = %5.4f (Sd = %5.2f) (Expected 0.0).\n", samples,
          mean, double(samples) * factor, sd / mean, sd);
    ReportBias(sd / mean, 0.02);
}

template <class Gen>
void CheckTwoDimensions(TRandomAlgorithms<Gen>& r, int samples) {
    Print("\nChecking uniform distribution in 2 dimensions (10x10 window on points taken from "
          "[iRandm(2048),iRandm(2048)]\n");
    int grid[10][10] = {};
    for (int i = 0; i < samples; ++i) {
        // x and y are successive draws made in separate statements, which fixes their order. A
        // generator whose neighbouring values are related can pass the one-dimensional counts and
        // still fill this grid unevenly.
        int x = r.iRandm(2048);
        int y = r.iRandm(2048);
        if (x < 10 && y < 10) ++grid[x][y];
    }
    double total = 0.0;
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            Print("%4d ", grid[x][y]);
            total += grid[x][y];
        }
        Print("\n");
        Sleep(100);
    }
    Print("\n");
    // The factor 0.01 stands for the 100 cells. A cell is hit once in 2048 * 2048 = 4,194,304
    // pairs on average, so 100,000,000 samples give about 23.84 per cell.
    double mean = total * 0.01, var = 0.0;
    for (auto& row : grid)
        for (int c : row) var += (c - mean) * (c - mean);
    double sd = std::sqrt(var * 0.01);
    Print("\nsamples = %d. Mean = %3.2f (Expected %3.2f). sd / mean = %5.2f (sd=%5.2f) (Expected 0.0).\n", samples,
          mean, double(samples) * 100.0 / (2048.0 * 2048.0) / 100.0, sd / mean, sd);
    ReportBias(sd / mean, 0.1);
}

// Times `samples` calls of call, prints the row and, when values is given,
// ten further results.
template <class Call, class Value>
void TimeCall(const char* format, int samples, Call call, Value value) {
    TStopWatch watch;
    watch.Start();
    for (int i = 0; i < samples; ++i) call();
    int64_t micro = watch.Stop().GetInt64MicroSeconds();
    Print(format, samples, double(micro) * 0.000001, double(micro) * 0.00001333);
    // The test has to be made at compile time: with nullptr as value, the call value() in the
    // discarded branch would not compile.
    if constexpr (!std::is_same_v<Value, std::nullptr_t>) {
        Print("Values: ");
        for (int i = 0; i < 10; ++i) Print("%4.2f ", double(value()));
        Print("\n");
    }
}

template <class Gen>
void TimeDistributions(TRandomAlgorithms<Gen>& r, int samples) {
    // Writing each result to a volatile keeps the optimiser from dropping calls whose results are
    // otherwise unused. The conversion to double and the volatile add are part of the measured
    // time.
    volatile double sink = 0;
    auto keep = [&](auto v) { sink = sink + double(v); };
    TimeCall(
        "\nFunction=fRand(): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples, [&] { keep(r.fRand()); },
        [&] { return r.fRand(); });
    TimeCall(
        "\nFunction=iRand32(): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples, [&] { keep(r.iRand32()); },
        [&] { return r.iRand32(); });
    TimeCall(
        "\nFunction=iRand8(): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples, [&] { keep(r.iRand8()); },
        [&] { return r.iRand8(); });
    TimeCall(
        "\nFunction=iRandBits(12): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples,
        [&] { keep(r.iRandBits(12)); }, [&] { return r.iRandBits(12); });
    TimeCall(
        "\nFunction=iRandm(5433): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples,
        [&] { keep(r.iRandm(5433)); }, [&] { return r.iRandm(5433); });
    TimeCall(
        "\nFunction=iRandm(63): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples, [&] { keep(r.iRandm(63)); },
        [&] { return r.iRandm(63); });
    TimeCall(
        "\nFunction=iRandRange(-20,20): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples,
        [&] { keep(r.iRandRange(-20, 20)); }, [&] { return r.iRandRange(-20, 20); });
    TimeCall(
        "\nFunction=iRandRange(-200,200): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples,
        [&] { keep(r.iRandRange(-200, 200)); }, [&] { return r.iRandRange(-200, 200); });
    TimeCall(
        "\nFunction=Gauss(): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples, [&] { keep(r.Gauss(0, 1)); },
        [&] { return r.Gauss(0, 1); });
    TimeCall(
        "\nFunction=RandV3_Sphere(): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples,
        [&] { keep(r.RandV3_Sphere().z); }, nullptr);
    // Reseeding is timed last because it discards the sequence. The sphere check and the printed
    // samples then start from a tick-count seed and differ from run to run.
    TimeCall(
        "\nFunction=SetSeed(GetTickCount()): samples = %d. time = %9.7f s. CPU cycles=%3.1f\n", samples,
        [&] { r.SetSeed(GetTickCount()); }, nullptr);
}

// Sorts random directions by the nearest of 14 fixed ones, six along the axes and eight along the
// cube's diagonals, and compares the counts.
template <class Gen>
void CheckSphere(TRandomAlgorithms<Gen>& r, int samples) {
    TVector3 dirs[14] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},  {0, -1, 0},  {0, 0, 1},   {0, 0, -1},  {1, 1, 1},
                         {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, -1}};
    // Without unit length the diagonals would win too often. For v = (0.96, 0.28, 0) the +X axis
    // gives 0.96, while (1, 1, 1) gives 1.24 raw but only 0.72 once normalised.
    for (TVector3& d : dirs) d.Norm();
    int counts[14] = {};
    for (int i = 0; i < samples; ++i) {
        TVector3 v = r.RandV3_Sphere();
        float best = -1.0f;
        int bestIndex = 0;
        for (int d = 0; d < 14; ++d) {
            float dot = v.GetDot(dirs[d]);
            // The larger dot product of two unit vectors means the smaller angle. A tie keeps the
            // earlier entry.
            if (dot > best) {
                best = dot;
                bestIndex = d;
            }
        }
        ++counts[bestIndex];
    }
    Print("Bias values in v3 Sphere (should be ~= %d): ", int(double(samples) * 0.0679102));
    // The diagonal cells are larger than the axis cells. With 0.0679102 of the samples in each of
    // six axis cells, each diagonal gets (1 - 0.4075) / 8, about 0.0741; times 0.9138 that is
    // about 0.0677, level with the axes. Unscaled, an even generator would show a ratio near 0.04
    // and be reported. The total is summed after this step, so the mean fits the scaled counts.
    for (int d = 6; d < 14; ++d) counts[d] = static_cast<int>(float(counts[d]) * 0.9138f);
    int64_t total = 0;
    for (int c : counts) {
        Print("%d ", c);
        total += c;
    }
    Print("\n");
    double mean = double(total) / 14.0, var = 0.0;
    for (int c : counts) var += (c - mean) * (c - mean);
    double sd = std::sqrt(var / 14.0);
    Print("\nsamples = %d. Mean = %3.2f (Expected %3.2f). sd / mean = %5.2f (sd=%5.2f) (Expected 0.0).\n", samples,
          mean, double(total / 14), sd / mean, sd);
    ReportBias(sd / mean, 0.02);
}

template <class Gen>
void PrintSamples(TRandomAlgorithms<Gen>& r) {
    Print("\n20 Random Floats [0,1]:\n");
    for (int i = 0; i < 20; ++i) Print("%3.2f, ", double(r.fRand()));
    Print("\n");
    Print("\n20 Random Floats [-2,2]:\n");
    for (int i = 0; i < 20; ++i) Print("%3.2f, ", double(r.fRandRange(-2.0f, 2.0f)));
    Print("\n");
    Print("\n20 Indices in random order:\n");
    int indices[20];
    r.RandomIndices(indices, 20, 0);
    for (int i : indices) Print("%d, ", i);
    Print("\n");
    Print("\n'This is a crazy test string..', randomised in blocks of 5 chars:\n");
    char text[] = "This is a crazy test string.. ";
    // Six blocks of five make exactly the 30 characters of the text, counting its trailing space.
    // The terminator lies beyond them and stays in place; a changed text must keep to that
    // product.
    r.RandomiseArray(text, 6, 5);
    Print("%s", text);
    Print("\n");
    Print("\n 10 bytes of random data:\n");
    unsigned char data[10];
    r.RandomData(data, 10);
    for (unsigned char byte : data) {
        char bits[10];
        // The lowest bit is written first, so the byte 6 prints as 01100000.
        for (int b = 0; b < 8; ++b) bits[b] = (byte >> b) & 1 ? '1' : '0';
        bits[8] = ' ';
        bits[9] = '\0';
        Print("%s", bits);
    }
    Print("\n");
}

} // namespace

template <class Gen>
void TestRandomGenerator(TRandomAlgorithms<Gen>& r, int samples) {
    Print("SeedSize=%d, StateSize=%d\n", int(Gen::SeedSize), int(Gen::StateSize));

    TLibAllocator& heap = GetAllocatorInstance();
    uint32_t* block = reinterpret_cast<uint32_t*>(heap.Alloc(Gen::StateSize + 4));
    // The state is saved before the first draw, so that the 50 words drawn next can be replayed
    // from it.
    r.SaveState(block);
    uint32_t first[50];
    for (uint32_t& w : first) w = r.iRand32();
    // Moves the generator away from the saved sequence, so that a LoadState without effect shows
    // up as differing words. Its return value isn't looked at; a refused load is noticed the same
    // way, with one message for each word that differs.
    r.SetSeed(GetTickCount());
    r.LoadState(block, Gen::StateSize);
    for (uint32_t w : first)
        if (r.iRand32() != w) Print("** LOAD/SAVE state not working! random number sequence differs! **\n");
    heap.Unalloc(reinterpret_cast<unsigned char*>(block));

    CheckOneDimension(r, samples, 100,
                      "\nChecking uniform distribution 1 dimension (counts of each integer 0-99 from many samples of "
                      "iRandm(100) ):\n");
    CheckOneDimension(r, samples, 10,
                      "\nChecking uniform distribution 1 dimension (counts of each integer 0-9 from many samples of "
                      "iRandm(10) ):\n");
    CheckTwoDimensions(r, samples);
    TimeDistributions(r, samples);
    CheckSphere(r, samples);
    PrintSamples(r);
}

// The template's body is in this source file and the header only declares it, so another generator
// type needs its own line here or its callers won't link.
template void TestRandomGenerator(TRandomAlgorithms<TMTRand>&, int);
template void TestRandomGenerator(TRandomAlgorithms<TIsaacRand<4>>&, int);
template void TestRandomGenerator(TRandomAlgorithms<TIsaacRand<8>>&, int);
template void TestRandomGenerator(TRandomAlgorithms<TLCGRand>&, int);
template void TestRandomGenerator(TRandomAlgorithms<TCRTRand>&, int);

void UnitTest_RandomNumbers(int samples) {
    // Seeded here but tested last. TCRTRand saves only its seed, so a rand() call on this thread
    // before its turn would make the replay start at a different place from the first 50 words and
    // report a mismatch.
    TRandomAlgorithms<TCRTRand> crt;
    TRandomAlgorithms<TIsaacRand<4>> isaacSim;
    TRandomAlgorithms<TIsaacRand<8>> isaacCrypto;
    TRandomAlgorithms<TMTRand> mersenne;
    TRandomAlgorithms<TLCGRand> lcg;

    Print("\nTesting Mersenne Twister...\n");
    TestRandomGenerator(mersenne, samples);
    Print("\nTesting ISAAC (Sim)...\n");
    TestRandomGenerator(isaacSim, samples);
    Print("\nTesting ISAAC (Crypto)...\n");
    TestRandomGenerator(isaacCrypto, samples);
    Print("\nTesting Linear Congruent Generator...\n");
    TestRandomGenerator(lcg, samples);
    Print("\nTesting CRT rand()...\n");
    TestRandomGenerator(crt, samples);
    Print("Done!\n");
}
