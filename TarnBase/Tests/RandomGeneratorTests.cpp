/*
 * Checks the random generators against values worked out elsewhere: std::mt19937 and literal words
 * for TMTRand, a literal block for TIsaacRand, the bare recurrence for TLCGRand. Draw() and Save()
 * turn a run of draws and a state block into vectors, so two generators can be compared whole. The
 * typed GeneratorState suite puts the stateful generators through one save and load contract,
 * while the plain tests fix block layout, distributions and the table behind TFastBits. Drawing
 * changes a generator, so the tests copy, save or reseed before a comparison that needs the
 * earlier state.
 */
#include "TarnBase/Maths/RandomFastBits.h"
#include "TarnBase/Maths/RandomIsaac.h"
#include "TarnBase/Maths/RandomLCG.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Maths/Vector.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Takes the generator by reference, so the draws advance the caller's object; some tests drop the
// result and use this only to skip ahead. With n = 0 nothing is drawn and the vector is empty.
template <class Gen>
std::vector<uint32_t> Draw(Gen& g, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(g.iRand32());
    return out;
}

// StateSize counts bytes, hence the division: 2508 bytes for TMTRand become 627 words. SaveState()
// is given a bare pointer, so the block must be allocated at full size beforehand.
template <class Gen>
std::vector<uint32_t> Save(const Gen& g) {
    std::vector<uint32_t> block(Gen::StateSize / 4);
    g.SaveState(block.data());
    return block;
}

} // namespace

TEST(TMTRand, SeedGivesPublishedSequence) {
    TMTRand mt;
    mt.SetSeed(5489);
    EXPECT_EQ(Draw(mt, 3), (std::vector<uint32_t>{3499211612u, 581869302u, 3890346734u}));

    // Across several regenerations and for another seed too.
    std::mt19937 ref(12345);
    mt.SetSeed(12345);
    // 2000 draws run through more than three blocks of 624 words. ASSERT stops at the first
    // difference, because later values would differ as well.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(mt.iRand32(), ref()) << i;
}

TEST(TMTRand, DefaultStartsAtThe625thValue) {
    std::mt19937 ref(5489);
    // A default TMTRand is not the same as SetSeed(5489): its first draw is what that seed gives
    // after 624 values have been passed over.
    ref.discard(624);
    TMTRand mt;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mt.iRand32(), ref());
}

TEST(TMTRand, KeySeedingStartsFromARegeneratedState) {
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    TMTRand a, b;
    a.SetSeed(key, 4);
    b.SetSeed(key, 4);
    // Equal keys must give equal runs, although the check below shows that the run differs from
    // the published one for this key.
    EXPECT_EQ(Draw(a, 10), Draw(b, 10));

    // The published init_by_array for this key starts 1067595299 955945823.
    TMTRand c;
    c.SetSeed(key, 4);
    EXPECT_NE(c.iRand32(), 1067595299u);
}

TEST(TMTRand, CopyIsIndependent) {
    TMTRand a;
    // 700 is more than the 624 words of a block, so the copy is taken partway through a later one.
    // The 1000 draws that follow cross a regeneration, and a copy sharing state with its source
    // would continue from there instead of repeating them.
    Draw(a, 700);
    TMTRand b(a);
    std::vector<uint32_t> fromA = Draw(a, 1000);
    EXPECT_EQ(Draw(b, 1000), fromA);
    TMTRand c;
    c = b;
    EXPECT_EQ(c.iRand32(), b.iRand32());
}

// The chosen seed can't be read back, so the test tries seeds 0 to 396 and looks for one whose
// first draw matches.
TEST(TMTRand, SetRandomSeedGivesOneOf397Sequences) {
    TMTRand mt;
    mt.SetRandomSeed();
    uint32_t first = mt.iRand32();
    bool found = false;
    TMTRand probe;
    for (uint32_t s = 0; s < 397 && !found; ++s) {
        probe.SetSeed(s);
        found = probe.iRand32() == first;
    }
    EXPECT_TRUE(found);
}

// Save, draw 50, reseed, restore, draw 50: both runs agree.
template <class Gen>
class GeneratorState : public ::testing::Test {};
using StatefulGenerators = ::testing::Types<TMTRand, TIsaacRand<4>, TIsaacRand<8>, TLCGRand>;
TYPED_TEST_SUITE(GeneratorState, StatefulGenerators);

TYPED_TEST(GeneratorState, RestoreRepeatsTheRun) {
    TypeParam g;
    // The generator carries on between rounds, so the saves fall after 0, 50 + 13 = 63 and 113 +
    // 600 = 713 draws. For the 16-word TIsaacRand<4>, 50 draws also span several blocks.
    for (int skip : {0, 13, 600}) {
        Draw(g, skip);
        std::vector<uint32_t> block = Save(g);
        std::vector<uint32_t> first = Draw(g, 50);
        // Moves the generator to an unrelated state, so a LoadState() that reported success
        // without restoring anything would fail the comparison.
        g.SetSeed(987654);
        ASSERT_TRUE(static_cast<bool>(g.LoadState(block.data(), TypeParam::StateSize)));
        EXPECT_EQ(Draw(g, 50), first) << skip;
    }
}

TYPED_TEST(GeneratorState, WrongSizeIsRefusedAndStateKept) {
    TypeParam g;
    std::vector<uint32_t> block = Save(g);
    // The copy yields the value expected after a restore without advancing g.
    TypeParam probe(g);
    uint32_t expected = probe.iRand32();
    g.SetSeed(42);
    TypeParam seeded(g);
    // Sizes one word too small and one word too large are tried next to 0. For the one-word
    // TLCGRand the middle case is 0 again.
    for (uint32_t size : {0u, TypeParam::StateSize - 4, TypeParam::StateSize + 4}) {
        EXPECT_FALSE(static_cast<bool>(g.LoadState(block.data(), size))) << size;
    }
    EXPECT_FALSE(static_cast<bool>(g.LoadState(nullptr, TypeParam::StateSize)));
    EXPECT_EQ(g.iRand32(), seeded.iRand32());
    // The same block loads once the size is right, which shows that the size or the null pointer
    // caused the refusals above and not the contents.
    g.LoadState(block.data(), TypeParam::StateSize);
    EXPECT_EQ(g.iRand32(), expected);
}

TEST(TMTRand, StateBlockLayoutAndBadBlocks) {
    TMTRand mt;
    mt.SetSeed(5489);
    mt.iRand32();
    std::vector<uint32_t> block = Save(mt);
    // The 627 words are a marker, 624 words of state, the number of words left at index 625, and
    // the marker again. One draw out of 624 leaves 623.
    ASSERT_EQ(block.size(), 627u);
    EXPECT_EQ(block[0], 0x4d655477u);
    EXPECT_EQ(block[625], 623u);
    EXPECT_EQ(block[626], 0x4d655477u);

    struct Case {
        int word;
        uint32_t value;
    } bad[] = {{0, 0}, {626, 1}, {625, 625}, {625, 0xFFFFFFFFu}};
    // Each case damages one word of a good block: either marker, or the count. 625 is one more
    // than a block holds, and 0xFFFFFFFF would read as -1 if taken as signed.
    for (const Case& c : bad) {
        std::vector<uint32_t> broken = block;
        broken[c.word] = c.value;
        EXPECT_FALSE(static_cast<bool>(mt.LoadState(broken.data(), TMTRand::StateSize))) << c.word;
    }

    // A block saved with no words left regenerates at the first draw.
    TMTRand ref;
    ref.SetSeed(5489);
    Draw(ref, 624);
    std::vector<uint32_t> exhausted = Save(ref);
    EXPECT_EQ(exhausted[625], 0u);
    TMTRand loaded;
    ASSERT_TRUE(static_cast<bool>(loaded.LoadState(exhausted.data(), TMTRand::StateSize)));
    std::mt19937 std5489(5489);
    std5489.discard(624);
    EXPECT_EQ(loaded.iRand32(), std5489());
}

TEST(TIsaacRand, ZeroSeedGivesReferenceBlock) {
    TIsaacRand<8> isaac;
    isaac.SetSeed(0);
    // The expected words belong to the block that follows this extra step. They are compared in
    // memory order through GetSeed(), since iRand32() hands words out from the highest index down.
    isaac.RecalcSeed();
    const uint32_t expected[] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f,
                                 0x433f1afb, 0xedec154a, 0xd8370487, 0x46ca4f9a};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(isaac.GetSeed()[i], expected[i]) << i;
}

TEST(TIsaacRand, BlocksAreHandedOutFromTheTop) {
    TIsaacRand<4> isaac;
    // Copied before drawing, because the seventeenth draw would replace the block that GetSeed()
    // points to.
    std::vector<uint32_t> block(isaac.GetSeed(), isaac.GetSeed() + 16);
    for (int i = 15; i >= 0; --i) EXPECT_EQ(isaac.iRand32(), block[i]);

    isaac.RecalcSeed();
    // After an explicit RecalcSeed() the next draw comes from word 14, one below the top word 15.
    EXPECT_EQ(isaac.iRand32(), isaac.GetSeed()[14]);

    TIsaacRand<4> copy(isaac);
    // 40 draws need more than two further blocks of 16, so the copy must carry what produces new
    // blocks and not just the current words.
    EXPECT_EQ(Draw(copy, 40), Draw(isaac, 40));
}

TEST(TIsaacRand, StateBlockSizesAndBadCount) {
    // Both sizes equal 2 * SeedSize + 24: 2 * 64 + 24 = 152 and 2 * 1024 + 24 = 2072.
    EXPECT_EQ(TIsaacRand<4>::StateSize, 152u);
    EXPECT_EQ(TIsaacRand<8>::StateSize, 2072u);
    EXPECT_EQ(TIsaacRand<8>::SeedSize, 1024u);
    TIsaacRand<4> small;
    std::vector<uint32_t> block = Save(small);
    EXPECT_EQ(block.front(), 0x49534143u);
    EXPECT_EQ(block[1], 16u);
    EXPECT_EQ(block.back(), 0x49534143u);
    // Word 1 is the number of words left, 16 in a fresh generator; 17 would point past the block.
    block[1] = 17;
    EXPECT_FALSE(static_cast<bool>(small.LoadState(block.data(), TIsaacRand<4>::StateSize)));

    // A small block handed to the large generator is refused by its size.
    TIsaacRand<8> big;
    std::vector<uint32_t> smallBlock = Save(TIsaacRand<4>());
    EXPECT_FALSE(static_cast<bool>(big.LoadState(smallBlock.data(), TIsaacRand<4>::StateSize)));
}

TEST(TLCGRand, Recurrence) {
    TLCGRand lcg;
    // The default state is 0, so the first step leaves just the increment 150889. The second gives
    // 150889 * 4097 = 618192233, which modulo 714025 is 560608.
    EXPECT_EQ(lcg.iRand16(), 150889);
    EXPECT_EQ(lcg.iRand16(), static_cast<int>((150889u * 4096u + 150889u) % 714025u));

    TLCGRand fresh;
    EXPECT_FLOAT_EQ(fresh.GetRandom(), 150889.0f / 714024.0f);

    // Both ends of GetRandom(): the state after a step is 714024 or 0.
    TLCGRand top(TLCGRand::ConvertSeed(0));
    uint32_t before714024 = 0, before0 = 0;
    // 4096 and the odd modulus 714025 share no factor, so each state has exactly one predecessor,
    // and trying all of them is sure to find the two wanted here.
    for (uint32_t x = 0; x < 714025; ++x) {
        uint32_t next = TLCGRand::Step(x);
        if (next == 714024) before714024 = x;
        if (next == 0) before0 = x;
    }
    top.SetSeed(before714024);
    EXPECT_EQ(top.GetRandom(), 1.0f);
    top.SetSeed(before0);
    EXPECT_EQ(top.GetRandom(), 0.0f);

    TLCGRand pair(7);
    uint32_t a = TLCGRand::Step(7), b = TLCGRand::Step(a);
    // One 32-bit draw takes two steps. From 7 they give a = 179561 (0x2BD69) and b = 186995
    // (0x2DA73); the shift pushes the top bits of a out, leaving 0xBD69DA73.
    EXPECT_EQ(pair.iRand32(), (a << 16) ^ (b & 0xFFFF));
    EXPECT_EQ(pair.GetSeed(), b);

    TLCGRand range(99);
    for (int i = 0; i < 1000; ++i) {
        int v = range.GetRandom(6015);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6015);
    }
    EXPECT_EQ(TLCGRand::ConvertSeed(714025 + 5), 5u);
}

TEST(TLCGRand, GaussUsesItsSpare) {
    TLCGRand lcg(1234);
    lcg.GetGauss();
    uint32_t afterFirst = lcg.GetSeed();
    lcg.GetGauss();
    EXPECT_EQ(lcg.GetSeed(), afterFirst); // the second value was kept

    TLCGRand many(5);
    double sum = 0, sumSq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double g = many.GetGauss();
        sum += g;
        sumSq += g * g;
    }
    // With 20000 draws the standard error is about 0.007 for the mean and 0.01 for the mean
    // square, so 0.05 leaves wide room. The fixed seed makes the outcome repeatable.
    EXPECT_NEAR(sum / n, 0.0, 0.05);
    EXPECT_NEAR(sumSq / n, 1.0, 0.05);
}

TEST(TLCGRand, BiasedDraws) {
    // The fraction t0 that a generator at state x yields.
    auto t0 = [](uint32_t x) { return float((TLCGRand::Step(x) * 4096u) / 714025u) / 4096.0f; };
    // t0 has 12 bits and stays below 1. From seed 1 the step gives 154985, which scales to 889, so
    // t = 889 / 4096, about 0.217. Each draw below moves the state, hence the reseeding before the
    // next.
    for (uint32_t seed : {1u, 500u, 70000u, 400000u, 714000u}) {
        float t = t0(seed);
        TLCGRand g(seed);
        EXPECT_NEAR(g.GetBiasedRandom(1.0f, 1.0f), t, 1e-6f);
        g.SetSeed(seed);
        // Weights (0, 1) make the density rise linearly, so F(x) = x^2 and the draw is the square
        // root of t. Weights (1, 0) mirror it: F(x) = 1 - (1 - x)^2.
        EXPECT_NEAR(g.GetBiasedRandom(0.0f, 1.0f), std::sqrt(t), 1e-5f);
        g.SetSeed(seed);
        EXPECT_NEAR(g.GetBiasedRandom(1.0f, 0.0f), 1.0f - std::sqrt(1.0f - t), 1e-5f);
        // Equal Bezier weights are a flat density: the draw is t0 again.
        g.SetSeed(seed);
        EXPECT_NEAR(g.GetBiasedRandom(2.0f, 2.0f, 2.0f), t, 1e-4f);
        g.SetSeed(seed);
        EXPECT_NEAR(g.GetBiasedRandom(1.0f, 1.0f, 1.0f, 1.0f), t, 1e-4f);
        // A straight curve x(u) = u with flat weights: t0 again.
        g.SetSeed(seed);
        EXPECT_NEAR(g.GetBiasedRandom(1.0f, TVector2(1.0f / 3, 1.0f), TVector2(2.0f / 3, 1.0f), 1.0f), t, 1e-4f);
        // Quadratic (0, 0, 1) has F(t) = t^3 / 3: the draw is the cube root of t0.
        g.SetSeed(seed);
        // The cube root is steep near 0 and would magnify small errors of the solve; at t = 0.05
        // its slope is already down to about 2.5.
        if (t > 0.05f) {
            EXPECT_NEAR(g.GetBiasedRandom(0.0f, 0.0f, 1.0f), std::cbrt(t), 1e-3f) << seed;
        }
    }
    // The density vanishes at the start value: the solve stops at t0 = 0.
    uint32_t zeroState = 0;
    // Looks for a state whose next value is at most 174, since 174 * 4096 is still below 714025
    // and the 12-bit fraction becomes 0.
    for (uint32_t x = 0; x < 714025; ++x)
        if ((TLCGRand::Step(x) * 4096u) / 714025u == 0) {
            zeroState = x;
            break;
        }
    TLCGRand z(zeroState);
    EXPECT_EQ(z.GetBiasedRandom(0.0f, 1.0f, 1.0f), 0.0f);
}

TEST(TLCGRand, StateIsOneWordWithoutTheSpare) {
    TLCGRand g(321);
    uint32_t block = 0;
    g.SaveState(&block);
    // The block is the bare state, with no marker words around it.
    EXPECT_EQ(block, 321u);
}

TEST(TFastBits, TableAndCounter) {
    TFastBits fb;
    TLCGRand lcg;
    uint32_t word0 = lcg.GetRandomBits();
    uint32_t word1 = lcg.GetRandomBits();
    EXPECT_EQ(fb.GetBits(), word1 ^ word0); // count 1: Bits[1] ^ Bits[0]
    // The low and high bytes each pick a table word and the two are XORed. 0x34 and 0x1200 each
    // bring in entry 0 once, so it cancels and entries 0x34 and 0x12 remain. Equal bytes, as in
    // 0x1212, cancel to 0.
    EXPECT_EQ(TFastBits::GetFastBits(0x1234),
              TFastBits::GetFastBits(0x34) ^ TFastBits::GetFastBits(0x1200) ^ TFastBits::GetFastBits(0));
    EXPECT_EQ(TFastBits::GetFastBits(0x1212), 0u);
    EXPECT_EQ(TFastBits::GetFastBits(0), 0u);

    TFastBits a, b;
    // 65535 and 131071 agree in their low 16 bits, and the counter uses no more than those.
    a.SetSeed(65535);
    b.SetSeed(131071);
    EXPECT_EQ(a.GetBits(), b.GetBits());

    TFastBits r;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_LT(r.GetRandom(7), 7);
        float f = r.GetRandom();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}
