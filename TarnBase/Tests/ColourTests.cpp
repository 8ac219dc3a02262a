/*
 * Pins down the arithmetic of the floating-point colours and of TPackColour, which keeps four
 * 8-bit channels in one word with alpha at the top, then red, green and blue. Packed results are
 * compared exactly, because rounding, carrying and clamping differ from one operation to the next
 * and callers can see the difference. Float results are mostly compared within a tolerance.
 */
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/RandomAlgorithms.h"
#include "TarnBase/Maths/RandomMersenne.h"

#include <gtest/gtest.h>

namespace {

// Packed colours written as (alpha, red, green, blue), as the tables read.
TPackColour ARGB(int a, int r, int g, int b) { return TPackColour(r, g, b, a); }

void ExpectRGB(const TColour& c, float r, float g, float b, float tol = 1e-6f) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}

} // namespace

TEST(TColour, DefaultsAndEquality) {
    ExpectRGB(TColour(), 1, 1, 1);
    TColourAlpha grey(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(grey.a, 1.0f);
    EXPECT_EQ(TColourHSVA().a, 1.0f);
    EXPECT_NE(TColour(0.0f, 0, 0), TColour(-0.0f, 0, 0));                 // bit patterns
    EXPECT_EQ(TColourAlpha(0.0f, 0, 0, 0), TColourAlpha(-0.0f, 0, 0, 0)); // float values

    TColourAlpha ca(0.1f, 0.2f, 0.3f, 0.4f);
    // Assigning a colour without alpha replaces red, green and blue and leaves the alpha of 0.4
    // alone.
    ca = TColour(0.7f, 0.8f, 0.9f);
    EXPECT_EQ(ca, TColourAlpha(0.7f, 0.8f, 0.9f, 0.4f));
}

TEST(TColour, PackingAndUnpacking) {
    // The scaled channel is rounded, not cut off: 0.5 * 255 is 127.5 and gives 0x80, where
    // truncation would give 0x7F.
    EXPECT_EQ(TPackColour(TColour(1.0f, 0.5f, 0.0f)).GetWord(), 0xFFFF8000u);
    EXPECT_EQ(TPackColour(TColour(0.2f, 0.4f, 0.6f)), ARGB(255, 51, 102, 153));
    TPackColour withAlpha;
    withAlpha.SetPack(TColour(0, 0, 1), 0x40);
    EXPECT_EQ(withAlpha.GetWord(), 0x400000FFu);
    EXPECT_EQ(TPackColour(TColourAlpha(0, 1, 0, 0.5f)).GetWord(), 0x8000FF00u);

    // Unpacking divides by 255, so 51 gives 0.2 and 102 gives 0.4.
    TColour back(ARGB(255, 51, 102, 153));
    EXPECT_FLOAT_EQ(back.r, 0.2f);
    EXPECT_FLOAT_EQ(back.g, 0.4f);
    EXPECT_FLOAT_EQ(back.b, 0.6f);
    TColourAlpha alpha(ARGB(51, 0, 0, 0));
    EXPECT_FLOAT_EQ(alpha.a, 0.2f);

    // Nothing is clamped: a channel above 1 carries into the next one up.
    EXPECT_EQ(TPackColour(TColour(0.0f, 0.0f, 256.0f / 255.499f)).GetWord(), 0xFF000100u);
}

TEST(TColour, HSV) {
    // Hue is in degrees, saturation and value run from 0 to 1. For (1, 0, 0.5) red is largest and
    // green minus blue is -0.5, so the hue is 60 * -0.5 = -30, which wraps to 330. Greys and black
    // have no hue and report 0.
    struct Case {
        TColour c;
        float h, s, v;
    } cases[] = {
        {TColour(1, 0.5f, 0), 30, 1, 1},         {TColour(0, 0, 1), 240, 1, 1}, {TColour(1, 0, 0.5f), 330, 1, 1},
        {TColour(0.5f, 0.5f, 0.5f), 0, 0, 0.5f}, {TColour(0, 0, 0), 0, 0, 0},   {TColour(0, 1, 0), 120, 1, 1},
    };
    for (const Case& c : cases) {
        float h, s, v;
        c.c.GetHSV(h, s, v);
        EXPECT_NEAR(h, c.h, 1e-4f) << c.c.r << "," << c.c.g << "," << c.c.b;
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
    }

    TColour c;
    c.SetFromHSV(30, 1, 1);
    ExpectRGB(c, 1, 0.5f, 0);
    c.SetFromHSV(720, 1, 1);
    ExpectRGB(c, 1, 0, 0);
    // -10 is not wrapped to 350, which would give a blue of about 0.17. The red comes from the
    // call before, so the order of these calls matters.
    c.SetFromHSV(-10, 1, 1);
    ExpectRGB(c, 1, 0, 0); // unchanged
    c.SetFromHSV(123, 0, 0.7f);
    ExpectRGB(c, 0.7f, 0.7f, 0.7f);

    // The argument is the share of saturation that is kept: 1 changes nothing, and 0 gives a grey
    // at the level of the largest channel, here 0.9.
    TColour red(1, 0, 0);
    red.Desaturate(0.5f);
    ExpectRGB(red, 1, 0.5f, 0.5f);
    TColour keep(0.3f, 0.6f, 0.9f);
    keep.Desaturate(1.0f);
    ExpectRGB(keep, 0.3f, 0.6f, 0.9f, 1e-6f);
    keep.Desaturate(0.0f);
    ExpectRGB(keep, 0.9f, 0.9f, 0.9f);

    // The HSV form gives the colour back.
    for (TColour in : {TColour(0.3f, 0.6f, 0.9f), TColour(0.9f, 0.1f, 0.4f), TColour(0.2f, 0.2f, 0.2f)}) {
        TColourAlpha out = TColourHSVA(in).GetColourAlpha();
        ExpectRGB(TColour(out), in.r, in.g, in.b, 1e-5f);
        EXPECT_EQ(out.a, 1.0f);
    }
    // A hue of 400 is not wrapped to 40 here: the colour comes out white, with its alpha carried
    // through.
    EXPECT_EQ(TColourHSVA(400.0f, 1, 1, 0.5f).GetColourAlpha(), TColourAlpha(1, 1, 1, 0.5f));
}

TEST(TColour, ArithmeticAndClip) {
    TColour c(0.5f, 0.5f, 0.5f);
    // The lower bound comes first, so here it lies above the upper one, and the two functions then
    // differ: Clip takes 0.5 to the upper bound 0, while SetClip takes it to the lower bound 1. In
    // SetClip only 3, which is not below 1, ends at 0.
    c.Clip(1, 0);
    ExpectRGB(c, 0, 0, 0);
    TColour d;
    d.SetClip(TColour(0.5f, -2, 3), 1, 0);
    ExpectRGB(d, 1, 1, 0);
    d.SetClip(TColour(0.5f, -2, 3), 0, 1);
    ExpectRGB(d, 0.5f, 0, 1);

    TColour mix;
    float t = 0.25f;
    mix.SetInterpolate(TColour(0, 0, 0), TColour(1, 0.5f, 0.2f), t);
    ExpectRGB(mix, 0.25f, 0.125f, 0.05f);
    mix.Mul(TColour(2, 2, 0));
    ExpectRGB(mix, 0.5f, 0.25f, 0);
    EXPECT_NEAR(TColour(1, 1, 1).GetIntensity(), 1.0f, 1e-6f);

    TColourAlpha ca(0.2f, 0.4f, 0.6f, 2.0f);
    ca.Clip(0, 1);
    EXPECT_EQ(ca.a, 1.0f);
}

TEST(TColour, SpreadDrawsThreeWordsAndClamps) {
    // Both generators start in the same state, so ref replays the words that Spread draws from
    // gen. Each word is scaled to 0 to 1 and centred on 0, so a width of 0.2 moves a channel by at
    // most 0.1 either way.
    TRandomAlgorithms<TMTRand> gen, ref;
    TColour c(0.5f, 0.0f, 1.0f);
    c.Spread(0.2f, gen);
    float expect[3] = {0.5f, 0.0f, 1.0f};
    for (float& e : expect) {
        float u = float(double(ref.iRand32()) / 4294967296.0);
        e = std::min(1.0f, std::max(0.0f, e + (u - 0.5f) * 0.2f));
    }
    ExpectRGB(c, expect[0], expect[1], expect[2]);
    // The next words agree only if both generators have moved on equally far, which shows that
    // Spread drew three words, even for channels it had to clamp.
    EXPECT_EQ(gen.iRand32(), ref.iRand32());
}

TEST(TPackColour, ChannelsAndWordOperations) {
    TPackColour p(0x11223344u);
    EXPECT_EQ(p.GetAlpha(), 0x11);
    EXPECT_EQ(p.GetRed(), 0x22);
    EXPECT_EQ(p.GetGreen(), 0x33);
    EXPECT_EQ(p.GetBlue(), 0x44);
    // Only the low eight bits are kept: 0x1AB stores 0xAB and does not spill into alpha.
    p.SetRed(0x1AB);
    EXPECT_EQ(p.GetWord(), 0x11AB3344u);
    p.SetRGB(TPackColour(0xFF010203u));
    EXPECT_EQ(p.GetWord(), 0x11010203u);
    // Channels are halved separately. Shifting the whole word would pass low bits down and give
    // 0x7FFFFFFF.
    EXPECT_EQ(TPackColour(0xFFFFFFFFu).Over2().GetWord(), 0x7F7F7F7Fu);
    EXPECT_EQ(TPackColour(0xFFFFFFFFu).Over4().GetWord(), 0x3F3F3F3Fu);
    p.Add(TPackColour(0x000000FFu)); // blue carries into green
    EXPECT_EQ(p.GetWord(), 0x11010302u);

    EXPECT_EQ(ARGB(255, 255, 255, 255).GetIntensity(), 255);
    EXPECT_EQ(ARGB(255, 255, 0, 0).GetIntensity(), 76);
}

TEST(TPackColour, MultiplyInterpolateAverage) {
    TPackColour m = ARGB(255, 128, 128, 128);
    m.Mul(ARGB(128, 255, 0, 0));
    EXPECT_EQ(m, ARGB(128, 128, 0, 0));
    TPackColour s = ARGB(128, 64, 64, 64);
    // Unlike Add, this clamps: alpha 128 * 2 is 256 and stays at 255.
    s.Mul(2.0f);
    EXPECT_EQ(s, ARGB(255, 128, 128, 128));

    TPackColour i;
    i.SetInterpolate(ARGB(0, 0, 0, 0), ARGB(255, 255, 100, 10), 0.5f);
    EXPECT_EQ(i, ARGB(128, 128, 50, 5)); // 127.5 rounds to even

    TPackColour avg;
    // Each input is halved before the sum, so 255 and 255 give 127 + 127 = 254. Four inputs are
    // averaged in pairs and then once more: blue 3 gives 1 + 1 = 2, and 2 with 2 stays 2.
    avg.SetAverage(0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(avg, ARGB(254, 254, 254, 254));
    avg.SetAverage(ARGB(255, 255, 255, 3), ARGB(255, 255, 255, 3), ARGB(0, 0, 1, 3), ARGB(0, 0, 1, 3));
    EXPECT_EQ(avg, ARGB(127, 127, 127, 2)); // every halving rounds down

    TPackColour wa;
    // Colours are weighted by alpha, so the transparent blue adds nothing and red stays 255, while
    // alpha is a plain average. When the alphas sum to 0 there is nothing to divide by, and the
    // whole word becomes 0.
    wa.SetAverageWA(ARGB(255, 255, 0, 0), ARGB(0, 0, 0, 255));
    EXPECT_EQ(wa, ARGB(127, 255, 0, 0));
    wa.SetAverageWA(ARGB(0, 1, 2, 3), ARGB(0, 4, 5, 6));
    EXPECT_EQ(wa.GetWord(), 0u);
    wa.SetAverageWA(ARGB(255, 200, 0, 0), ARGB(255, 100, 0, 0), ARGB(0, 0, 0, 0), ARGB(0, 0, 0, 0));
    EXPECT_EQ(wa, ARGB(127, 150, 0, 0));
}

TEST(TPackColour, Compositing) {
    const TPackColour half = ARGB(128, 255, 255, 255);
    // PostDraw lays other over self, and PreDraw puts other beneath self, so the first and fifth
    // rows are the same picture and agree. A front alpha of 0 or 255 gives the back or the front
    // exactly; in between, rounding down turns 255 into 254.
    struct Case {
        bool post;
        TPackColour self, other, expected;
    } cases[] = {
        {true, ARGB(255, 255, 0, 0), half, ARGB(255, 254, 127, 127)},
        {true, ARGB(0, 0, 0, 0), half, ARGB(127, 254, 254, 254)},
        {true, ARGB(10, 20, 30, 40), ARGB(0, 255, 255, 255), ARGB(10, 20, 30, 40)},
        {true, ARGB(10, 20, 30, 40), ARGB(255, 1, 2, 3), ARGB(255, 1, 2, 3)},
        {false, half, ARGB(255, 255, 0, 0), ARGB(255, 254, 127, 127)},
        {false, ARGB(0, 9, 9, 9), ARGB(77, 1, 2, 3), ARGB(77, 1, 2, 3)},
        {false, ARGB(255, 9, 9, 9), ARGB(77, 1, 2, 3), ARGB(255, 9, 9, 9)},
    };
    for (const Case& c : cases) {
        TPackColour target = c.self;
        if (c.post)
            target.PostDraw(c.other);
        else
            target.PreDraw(c.other);
        EXPECT_EQ(target.GetWord(), c.expected.GetWord()) << std::hex << c.self.GetWord() << " " << c.other.GetWord();
    }
}
