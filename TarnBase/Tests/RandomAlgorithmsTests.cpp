/*
 * Tests the draws that TRandomAlgorithms builds on top of a word generator: ranges, chances,
 * floats, bits, vectors and shuffles. Two kinds of source are used. TScriptedRand replays chosen
 * words, which makes exact results and rounding limits checkable, and real generators supply many
 * draws for range and average checks. Small draws such as iRand8 take their bits from a buffer
 * that belongs to the algorithms and not to the generator, so a new script does not clear it, and
 * the tests use a new object where that matters.
 */
#include "TarnBase/Maths/RandomAlgorithms.h"
#include "TarnBase/Maths/RandomIsaac.h"
#include "TarnBase/Maths/RandomLCG.h"
#include "TarnBase/Maths/RandomMersenne.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <vector>

namespace {

// A generator that hands out the words a test gives it, then repeats the last.
class TScriptedRand {
public:
    std::vector<uint32_t> words{0};
    size_t next = 0;
    // The index stops at the last word, while next keeps counting. The list must hold at least one
    // word, since size() - 1 would wrap around for an empty one.
    uint32_t iRand32() { return words[std::min(next++, words.size() - 1)]; }
    void Script(std::vector<uint32_t> w) {
        words = std::move(w);
        next = 0;
    }
};

using TScripted = TRandomAlgorithms<TScriptedRand>;

} // namespace

TEST(TRandomAlgorithms, IntegerRanges) {
    TRandomAlgorithms<TMTRand> r;
    std::set<int> range;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(r.iRandm(1), 0);
        ASSERT_EQ(r.iRandRange(5, 5), 5);
        int v = r.iRandRange(-20, 20);
        ASSERT_GE(v, -20);
        ASSERT_LE(v, 20);
        range.insert(v);
        int m = r.iRandm(63);
        ASSERT_GE(m, 0);
        ASSERT_LT(m, 63);
        ASSERT_GE(r.iRand31(), 0);
    }
    // From -20 to 20 with both ends included there are 41 values, and each one must have turned
    // up.
    EXPECT_EQ(range.size(), 41u);

    TScripted s;
    // A range draw scales the low 16 bits: 0x1234 * 65536 >> 16 is 0x1234, and 0xFFFF * 100 >> 16
    // is 99. For -10 to 9 there are 20 values, so 0x8000 * 20 >> 16 is 10, which lands on 0.
    s.Script({0xABCD1234u, 0xFFFFFFFFu, 0x00008000u});
    EXPECT_EQ(s.iRandm(65536), 0x1234);
    EXPECT_EQ(s.iRandm(100), 99);
    EXPECT_EQ(s.iRandRange(-10, 9), 0);
}

TEST(TRandomAlgorithms, Chances) {
    TScripted s;
    struct Case {
        uint32_t word;
    } words[] = {{0}, {0xFFFF}, {0x7FFFFFFF}, {0xFFFFFFFFu}, {0x12345678}};
    // The outcomes below are certain whatever the generator gives, so they are tried with the
    // lowest and highest words and some between.
    for (const Case& c : words) {
        s.Script({c.word});
        EXPECT_TRUE(s.OnceInNTimes(0));
        EXPECT_TRUE(s.OnceInNTimes(1));
        EXPECT_TRUE(s.Dice(6, 1));
        EXPECT_FALSE(s.Dice(6, 7));
        EXPECT_FALSE(s.Proportion(0.0f));
        EXPECT_FALSE(s.Percent(0.0f));
        EXPECT_TRUE(s.Proportion(1.0f));
        EXPECT_TRUE(s.Percent(100.0f));
    }
    // The top word is below 1 exactly, though it rounds to 1.0 as a float.
    s.Script({0xFFFFFFFFu});
    EXPECT_TRUE(s.Proportion(1.0f));
    EXPECT_EQ(s.fRand(), 1.0f);
    // Floats just below 2^32 are 256 apart. 0xFFFFFF80 is midway between 0xFFFFFF00 and 2^32 and
    // rounds up to 1.0, while this word, one lower, rounds down.
    s.Script({0xFFFFFF7Fu});
    EXPECT_LT(s.fRand(), 1.0f);
    s.Script({0xFFFFFF80u});
    EXPECT_EQ(s.fRand(), 1.0f);
    s.Script({0x80000000u});
    EXPECT_EQ(s.fRandExc2(), 0.5f);
    // The comparison is strict: a word of exactly one half does not pass, and the word one below
    // it does.
    EXPECT_FALSE(s.Proportion(0.5f));
    s.Script({0x7FFFFFFFu});
    EXPECT_TRUE(s.Proportion(0.5f));
}

TEST(TRandomAlgorithms, BitBuffer) {
    TRandomAlgorithms<TMTRand> r, ref;
    // Both generators start from the same state, so the word drawn here is the one that r splits
    // into bytes, lowest byte first.
    uint32_t word = ref.iRand32();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.iRand8(), (word >> (8 * k)) & 0xFF);

    TScripted s;
    // Bits leave from the low end: 0xF12, then 0xCDE. The 0xAB left over is too short for a third
    // draw of 12.
    s.Script({0xABCDEF12u, 0x00000345u});
    EXPECT_EQ(s.iRandBits(12), 0xF12u);
    EXPECT_EQ(s.iRandBits(12), 0xCDEu);
    EXPECT_EQ(s.iRandBits(12), 0x345u); // the 8 bits left over are dropped

    // A fresh buffer for each case below.
    s = TScripted();
    // The bytes come out as 0, 0, 255. Dividing by 255 makes both ends, 0.0 and 1.0, reachable.
    s.Script({0x00FF0000u});
    EXPECT_EQ(s.fRand8(), 0.0f);
    EXPECT_EQ(s.fRand8(), 0.0f);
    EXPECT_EQ(s.fRand8(), 1.0f);
    s = TScripted();
    s.Script({0x00FF0000u});
    // Adding a half before dividing by 256 keeps both ends out: 0.5 / 256 = 1/512 and 255.5 / 256
    // = 511/512. The three declarators are evaluated in order, so each takes the next byte.
    float lo = s.fRand8Exc2(), lo2 = s.fRand8Exc2(), hi = s.fRand8Exc2();
    EXPECT_EQ(lo, 1.0f / 512.0f);
    EXPECT_EQ(lo2, lo);
    EXPECT_EQ(hi, 511.0f / 512.0f);
    s = TScripted();
    // This form divides by 256, so 0 is possible but 1 is not.
    s.Script({0xFFu});
    EXPECT_EQ(s.fRand8Exc(), 255.0f / 256.0f);

    unsigned char data[6];
    s = TScripted();
    // Six bytes take the whole first word and the two low bytes of the second.
    s.Script({0x04030201u, 0x00000605u});
    s.RandomData(data, 6);
    const unsigned char expected[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(data, expected, 6), 0);
}

TEST(TRandomAlgorithms, SavedStateReproducesDrawsButNotTheBitBuffer) {
    TRandomAlgorithms<TIsaacRand<4>> r;
    // StateSize counts bytes, hence the division to get 32-bit words.
    std::vector<uint32_t> block(TIsaacRand<4>::StateSize / 4);
    r.SaveState(block.data());
    std::vector<int> first;
    for (int i = 0; i < 30; ++i) first.push_back(r.iRandm(1000));
    ASSERT_TRUE(static_cast<bool>(r.LoadState(block.data(), TIsaacRand<4>::StateSize)));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(r.iRandm(1000), first[i]);

    // Bits buffered before the restore are still handed out first.
    TScripted s;
    s.Script({0x44332211u, 0x88776655u});
    EXPECT_EQ(s.iRand8(), 0x11);
    // Rewinding the script stands in for restoring a state. The next byte is still 0x22 from the
    // buffered word and not 0x11 again.
    s.next = 0;
    EXPECT_EQ(s.iRand8(), 0x22);
}

TEST(TRandomAlgorithms, Floats) {
    TRandomAlgorithms<TMTRand> r;
    for (int i = 0; i < 10000; ++i) {
        float f = r.fRandRange(-2.0f, 2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
        float m = r.fRandm(10.0f);
        ASSERT_GE(m, 0.0f);
        ASSERT_LE(m, 10.0f);
        float e = r.fRandExc2();
        ASSERT_GT(e, 0.0f);
        // The upper limit is included because a draw just below 1 can round to 1.0 as a float.
        ASSERT_LE(e, 1.0f);
    }
    TScripted s;
    // This word is a quarter of the full range, so 1 + 0.25 * 4 = 2, and 8 * 0.25 = 2 below.
    s.Script({0x40000000u});
    EXPECT_EQ(s.fRandRange(TVector2(1.0f, 5.0f)), 2.0f);
    s.Script({0x40000000u});
    EXPECT_EQ(s.fRandm(8.0f), 2.0f);

    float out[3];
    // The words stand for 0, 0.5 and 0.75 of the span from 10 to 20.
    s.Script({0, 0x80000000u, 0xC0000000u});
    s.RandomFloatsRange(out, 3, 10.0f, 20.0f);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 15.0f);
    EXPECT_EQ(out[2], 17.5f);
    s.Script({0x80000000u});
    s.RandomFloats(out, 1);
    EXPECT_EQ(out[0], 0.5f);
}

TEST(TRandomAlgorithms, GaussStaysWithinItsBound) {
    TScripted s;
    // The extreme first word gives the largest radius; the second picks cos = 1.
    s.Script({0xFFFFFFFFu, 0});
    float extreme = s.Gauss(0.0f, 1.0f);
    // The limit is sqrt(-2 ln 2^-33), about 6.764: the uniform value never gets closer to zero
    // than half a step of 2^-32, so the logarithm stays finite.
    EXPECT_NEAR(extreme, 6.764f, 0.001f);
    // With a first word of 0 the radius is practically zero, so the result is the mean.
    s.Script({0, 0});
    EXPECT_NEAR(s.Gauss(3.0f, 2.0f), 3.0f, 1e-3f);

    TRandomAlgorithms<TMTRand> r;
    double sum = 0, sumSq = 0;
    const int n = 50000;
    for (int i = 0; i < n; ++i) {
        float g = r.Gauss(0.0f, 1.0f);
        ASSERT_LT(std::fabs(g), 6.77f);
        sum += g;
        sumSq += double(g) * g;
    }
    // Over 50000 draws the mean has a standard error of about 0.0045 and the mean square one of
    // about 0.0063, so 0.03 leaves ample room for chance.
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(sumSq / n, 1.0, 0.03);
}

TEST(TRandomAlgorithms, Vectors) {
    TRandomAlgorithms<TMTRand> r;
    double zSum = 0;
    for (int i = 0; i < 5000; ++i) {
        EXPECT_NEAR(r.RandV2_Circle().GetLen(), 1.0f, 1e-5f);
        TVector3 v = r.RandV3_Sphere();
        ASSERT_NEAR(v.GetLen(), 1.0f, 1e-5f);
        zSum += v.z;
        TVector3 c = r.RandV3_Cube();
        ASSERT_TRUE(c.x >= -1 && c.x < 1 && c.y >= -1 && c.y < 1 && c.z >= -1 && c.z < 1);
    }
    // Unit vectors spread evenly over the sphere average to zero in z, so a lean towards one pole
    // would show here.
    EXPECT_NEAR(zSum / 5000, 0.0, 0.05);

    TScripted s;
    s.Script({0, 0xFFFFFFFFu});
    TVector2 sq = s.RandV2_Square();
    EXPECT_EQ(sq.x, -1.0f);
    EXPECT_EQ(sq.y, 1.0f); // the top word rounds up to 1 as a float
    s.Script({0x40000000u});
    TVector2 quarter = s.RandV2_Circle(); // a quarter turn: (sin, cos) = (1, 0)
    EXPECT_NEAR(quarter.x, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter.y, 0.0f, 1e-6f);
    // Zero words put z at the low end of its range, which is the south pole.
    s.Script({0, 0});
    TVector3 south = s.RandV3_Sphere();
    EXPECT_NEAR(south.z, -1.0f, 1e-6f);
}

TEST(TRandomAlgorithms, Shuffles) {
    TRandomAlgorithms<TMTRand> r;
    for (int round = 0; round < 50; ++round) {
        int out[20];
        r.RandomIndices(out, 20, 0);
        std::vector<int> sorted(out, out + 20);
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> ids(20);
        std::iota(ids.begin(), ids.end(), 0);
        // Equality after sorting proves that the result is a permutation of 0 to 19, with no index
        // missing or repeated.
        ASSERT_EQ(sorted, ids);
    }
    int offset[5];
    r.RandomIndices(offset, 5, 100);
    std::sort(offset, offset + 5);
    EXPECT_EQ(offset[0], 100);
    EXPECT_EQ(offset[4], 104);

    int untouched[2] = {7, 8};
    // A count of zero or less must write nothing, so both values have to survive these calls.
    r.RandomIndices(untouched, 0, 0);
    r.RandomIndices(untouched, -3, 0);
    r.RandomiseArray(untouched, 1, sizeof(int)); // one element: nothing to swap with
    r.RandomiseArray(untouched, 0, sizeof(int));
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 8);

    // Blocks of five characters move as wholes; the terminating zero stays.
    for (int round = 0; round < 20; ++round) {
        char text[] = "This is a crazy test string.. ";
        // Six blocks of five cover the 30 characters before the zero at index 30.
        r.RandomiseArray(text, 6, 5);
        EXPECT_EQ(text[30], '\0');
        std::multiset<std::string> blocks, expected;
        for (int b = 0; b < 6; ++b) {
            blocks.insert(std::string(text + 5 * b, 5));
            expected.insert(std::string("This is a crazy test string.. " + 5 * b, 5));
        }
        // The multisets ignore order but keep repeats, so they match only if no block was split,
        // lost or doubled.
        EXPECT_EQ(blocks, expected);
    }
}

TEST(TRandomAlgorithms, WorksOverEveryGenerator) {
    TRandomAlgorithms<TLCGRand> lcg;
    TRandomAlgorithms<TIsaacRand<8>> isaac;
    TRandomAlgorithms<TMTRand> mt;
    // The copy takes over the generator's state, so both must give the same bytes from here on.
    TRandomAlgorithms<TMTRand> copy(mt);
    for (int i = 0; i < 100; ++i) {
        ASSERT_LT(lcg.iRandm(10), 10);
        ASSERT_LT(isaac.fRand(), 1.0f);
        ASSERT_EQ(mt.iRand8(), copy.iRand8());
    }
}
