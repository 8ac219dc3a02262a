// Start-up of the sound library and its shared helpers.
#include <gtest/gtest.h>

#include "TarnBase/General/CPU.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnSound/SubBand/AlignedAlloc.h"
#include "TarnSound/SubBand/SoundLibrary.h"
#include "TarnSound/SubBand/SoundMaths.h"

#include "Platform/Win32/windows.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {}

TEST(TarnSound, LinksAgainstTheBaseLibraryHeap) { EXPECT_TRUE(GetAllocatorInstance().IsValid()); }

// Nothing in the body starts the library, so the processor flag and all three tables must already
// be filled when the test runs. The sine table takes 256 steps per turn: index 64 is a quarter
// turn (1) and 192 is three quarters (-1).
TEST(SoundLibraryStartUp, IdentifiesTheProcessorAndFillsTheTables) {
    EXPECT_TRUE(TCPU::m_bInitialised);
    EXPECT_FLOAT_EQ(FastSin_LUT[0], 0.0f);
    EXPECT_FLOAT_EQ(FastSin_LUT[64], 1.0f);
    EXPECT_FLOAT_EQ(FastSin_LUT[192], -1.0f);
    // Compared exactly, so the closing entry must repeat the first; a floating-point sine of 2 pi
    // would come out as a tiny non-zero number and fail.
    EXPECT_EQ(FastSin_LUT[256], FastSin_LUT[0]);
    // The argument runs from -1 to 1 as index / 128 - 1, so index 0 holds acos(-1) and index 128
    // holds acos(0).
    EXPECT_FLOAT_EQ(FastAcos_LUT[0], float(M_PI));
    EXPECT_FLOAT_EQ(FastAcos_LUT[128], float(M_PI / 2));
    EXPECT_FLOAT_EQ(FastAcos_LUT[256], 0.0f);
    // Entry i is 10 to the power -i / 32: entry 32 gives 0.1 and entry 256 gives 1e-8.
    EXPECT_FLOAT_EQ(s_fFastPow10_LUT[0], 1.0f);
    EXPECT_FLOAT_EQ(s_fFastPow10_LUT[32], 0.1f);
    EXPECT_FLOAT_EQ(s_fFastPow10_LUT[256], 1e-8f);
}

TEST(SoundLibraryStartUp, TimeStampsAdvanceAndIntervalsAreNotNegative) {
    uint32_t first = GetFastTimeStamp_MicroSeconds();
    TSoundStopWatch watch;
    uint32_t second = GetFastTimeStamp_MicroSeconds();
    // With first = 0xFFFFFFF0 and second = 0x10 the difference is 0xFFFFFFE0, which reads as -32
    // and passes, where a plain first <= second would fail.
    EXPECT_LE(int32_t(first - second), 0); // wrap-safe order
    EXPECT_GE(watch.ElapsedMicroSeconds(), 0);
}

TEST(SoundLibraryServices, LongDebugStringsGoOutIn128CharacterPieces) {
    std::vector<size_t> pieces;
    int hook = Win32AddDebugOutputHook([&](const char* text) { pieces.push_back(std::string(text).size()); });
    OutputLongDebugString(std::string(300, 'x').c_str());
    OutputLongDebugString(nullptr);
    // The hook writes to a local vector by reference, so it has to go before the test returns.
    Win32RemoveDebugOutputHook(hook);
    // 300 characters make 128 + 128 + 44, and the null call adds no piece.
    EXPECT_EQ(pieces, (std::vector<size_t>{128, 128, 44}));
    EXPECT_EQ(GetProcessMemory(), 0u);
}

TEST(SoundLibraryServices, LastWindowsErrorIsShownInAMessageBox) {
    Win32ClearMessageBoxScript();
    SetLastError(ERROR_FILE_NOT_FOUND);
    FormatLastWindowsError();
    SetLastError(12345); // no text for it: an empty box, nothing else
    FormatLastWindowsError();
    std::vector<Win32MessageBoxCall> log = Win32MessageBoxLog();
    // Stops the test here if a call is missing, because both entries are indexed below.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].caption, "Error");
    EXPECT_EQ(log[0].text, "The system cannot find the file specified.\r\n");
    EXPECT_EQ(log[0].type, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(log[1].text, "");
    Win32ClearMessageBoxScript();
}

TEST(SoundMaths, LevelsInDecibels) {
    // Zero has no logarithm, so silence gets a fixed floor of -400 dB.
    EXPECT_FLOAT_EQ(LinearLevelTodB(0.0f), -400.0f);
    EXPECT_FLOAT_EQ(LinearLevelTodB(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LinearLevelTodB(-0.5f), LinearLevelTodB(0.5f));
    EXPECT_NEAR(LinearLevelTodB(0.1f), -20.0f, 1e-4);
}

TEST(SoundMaths, RmsDividesByTheCountAndPeakVisitsTheStride) {
    const int16_t samples[4] = {16384, -32768, -16384, 100};
    // Samples 0 and 2 with stride 2, divided by sqrt(4): sqrt(2 * 2^28 / 2^30) / 2.
    EXPECT_NEAR(GetRMSLevel(samples, 4, 2), std::sqrt(0.5) / 2.0, 1e-9);
    const float values[3] = {3.0f, 100.0f, 4.0f};
    // 9 + 16 = 25 has the root 5; the divisor is the root of the count passed in, 3, although
    // stride 2 visits two values.
    EXPECT_NEAR(GetRMSLevelFloat(values, 3, 2), 5.0 / std::sqrt(3.0), 1e-9);
    EXPECT_EQ(GetPeakLevel(samples, 4, 2), 16384.0f);
    // The magnitude of -32768 does not fit in int16_t, so it has to be taken in a wider type.
    EXPECT_EQ(GetPeakLevel(samples, 4, 1), 32768.0f);
    EXPECT_EQ(GetPeakLevel(samples, 0, 1), 0.0f);
}

TEST(SoundMaths, RandomNumbersStayInTheirRanges) {
    std::srand(7);
    for (int i = 0; i < 20000; ++i) {
        float pms = RandomPMS(1.0f), ps = RandomPS(2.0f), unit = RandomUnit();
        ASSERT_TRUE(pms >= -1.0f && pms < 1.0f) << pms;
        ASSERT_TRUE(ps >= 0.0f && ps < 2.0f) << ps;
        ASSERT_TRUE(unit >= 0.0f && unit < 1.0f) << unit;
    }
}

TEST(SoundMaths, NumberListsAreReadUpToTheFirstFailure) {
    int numbers[8] = {};
    TString scale("990,32,690,24");
    EXPECT_EQ(ConvertCSVStringToArray(&scale, numbers, 64, 1), 4);
    EXPECT_EQ(numbers[0], 990);
    EXPECT_EQ(numbers[3], 24);

    int strided[8] = {};
    // The third argument limits how many numbers are read and the fourth is the stride, so two
    // numbers land at 0 and 3 and the elements between stay untouched.
    EXPECT_EQ(ConvertCSVStringToArray(&scale, strided, 2, 3), 2);
    EXPECT_EQ(strided[0], 990);
    EXPECT_EQ(strided[3], 32);
    EXPECT_EQ(strided[1], 0);

    float values[4] = {};
    TString floats("0.5, -1.25 3");
    EXPECT_EQ(ConvertCSVStringToArray(&floats, values, 4, 1), 3);
    EXPECT_FLOAT_EQ(values[1], -1.25f);

    TString none("none");
    EXPECT_EQ(ConvertCSVStringToArray(&none, numbers, 4, 1), 0);
    TString empty;
    EXPECT_EQ(ConvertCSVStringToArray(&empty, numbers, 4, 1), 0);
    EXPECT_EQ(ConvertCSVStringToArray(nullptr, numbers, 4, 1), 0);
}

TEST(SoundMaths, QuadraticsPassThroughTheirPoints) {
    TQuadraticCurve three;
    FitQuadratic3(three, 1.0f, 4.0f, 2.0f);
    const float points[3] = {1.0f, 4.0f, 2.0f};
    for (int t = 0; t < 3; ++t) EXPECT_FLOAT_EQ(EvaluateQuadratic(three, float(t), 0.0f, 1.0f), points[t]);
    TQuadraticCurve four;
    FitQuadratic4(four, 5.0f, 1.0f, 3.0f, -2.0f);
    // The time is mapped as (t - start) * rate: 10 gives 0 and 12 gives 1. There the curve meets
    // the two middle values; no quadratic could meet all four of these.
    EXPECT_FLOAT_EQ(EvaluateQuadratic(four, 10.0f, 10.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(EvaluateQuadratic(four, 12.0f, 10.0f, 0.5f), 3.0f);
}

TEST(SoundMaths, BitSearches) {
    EXPECT_EQ(LowestSetBit(0x50), 4);
    EXPECT_EQ(LowestSetBit(1), 0);
    // 22 is binary 10110, with bits 1, 2 and 4 set. The search counts from n = 1 and looks only
    // below the given bit count, so the third set bit is missed with 4 bits. Not found is reported
    // as 0.
    struct Case {
        uint32_t mask;
        int n, bits, found;
    } cases[] = {{22, 2, 8, 2}, {22, 1, 8, 1}, {22, 3, 8, 4},           {22, 3, 4, 0},
                 {22, 0, 8, 0}, {22, 1, 0, 0}, {0x80000000u, 1, 32, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(FindNthSetBit(c.mask, c.n, c.bits), c.found) << c.mask << " n " << c.n << " bits " << c.bits;
}

namespace {
std::vector<int> gOrder;
struct TTracked {
    // The id is the log's length at construction, so the log must be cleared first for ids to
    // start at 0. Destruction logs -1 - id, which keeps even id 0 distinct.
    TTracked() : mId(int(gOrder.size())) { gOrder.push_back(mId); }
    ~TTracked() { gOrder.push_back(-1 - mId); }
    int mId;
    char mPayload[20];
};
} // namespace

TEST(AlignedAlloc, ArraysKeepTheirCountAndBuildInOrder) {
    gOrder.clear();
    TTracked* array = NewAlignedArray<TTracked>(3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array) % 16, 0u);
    EXPECT_EQ(AlignedArrayCount(array), 3);
    // The count sits in the four bytes just before the first element.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(array) - 4), 3);
    DeleteAlignedArray(array);
    EXPECT_EQ(gOrder, (std::vector<int>{0, 1, 2, -3, -2, -1})); // destroyed in reverse
    EXPECT_EQ(NewAlignedArray<TTracked>(0), nullptr);
    DeleteAlignedArray<TTracked>(nullptr);

    void* single = AllocAligned16(100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(single) % 16, 0u);
    FreeAligned16(single);
}
