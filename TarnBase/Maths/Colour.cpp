/*
 * Packs float colours into 32-bit words, blends and composites the packed form, and converts
 * between RGB and HSV. Packed operations take each channel out as an int, work on it and rebuild
 * the word with Compose, which masks nothing, so results have to stay within 0..255. PostDraw and
 * PreDraw settle the fully clear and fully opaque cases and leave the rest to Composite. Both ways
 * back from HSV share SectorColour but treat hues past the circle differently.
 */
#include "TarnBase/Maths/Colour.h"

#include "TarnBase/Maths/RandomAlgorithms.h"
#include "TarnBase/Maths/RandomMersenne.h"

#include <cmath>

namespace {

constexpr float kTiny = 1e-15f;
constexpr float kOneSixtieth = 1.0f / 60.0f;

// The HSV sector rule: sector i of six, f the fraction within it. Returns
// false for a sector outside 0..5.
bool SectorColour(int i, float f, float s, float v, float& r, float& g, float& b) {
    // p is the lowest channel; q falls and t rises as f goes from 0 to 1. A hue of 90 with s = v =
    // 1 is sector 1, f = 0.5, so q = 0.5 and the colour is (0.5, 1, 0).
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        r = v;
        g = t;
        b = p;
        return true;
    case 1:
        r = q;
        g = v;
        b = p;
        return true;
    case 2:
        r = p;
        g = v;
        b = t;
        return true;
    case 3:
        r = p;
        g = q;
        b = v;
        return true;
    case 4:
        r = t;
        g = p;
        b = v;
        return true;
    case 5:
        r = v;
        g = p;
        b = q;
        return true;
    default: return false;
    }
}

} // namespace

// The factor stays just below 255.5 so that 1.0 gives 255; 255.5 would round to the even 256 and
// carry into the next channel. 0.5 gives 127.75, hence 128.
int TPackColour::ToByte(float c) { return static_cast<int>(std::lrintf(c * 255.499f)); }

void TPackColour::SetPack(const TColour& c) { mWord = Compose(ToByte(c.r), ToByte(c.g), ToByte(c.b), 255); }

void TPackColour::SetPack(const TColour& c, int alpha) {
    mWord = Compose(ToByte(c.r), ToByte(c.g), ToByte(c.b), alpha);
}

void TPackColour::SetPack(const TColourAlpha& c) {
    mWord = Compose(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

void TPackColour::Mul(TPackColour p) {
    auto scale = [](int by, int own) {
        return static_cast<int>(std::lrintf(float(by) * TColour::kByteToUnit * float(own)));
    };
    mWord = Compose(scale(p.GetRed(), GetRed()), scale(p.GetGreen(), GetGreen()), scale(p.GetBlue(), GetBlue()),
                    scale(p.GetAlpha(), GetAlpha()));
}

void TPackColour::Mul(float s) {
    auto scale = [s](int own) { return static_cast<int>(std::lrintf(float(own) * s)); };
    mWord = Compose(scale(GetRed()), scale(GetGreen()), scale(GetBlue()), 255);
}

void TPackColour::SetInterpolate(TPackColour p, TPackColour q, float t) {
    float u = 1.0f - t;
    auto mix = [u, t](int a, int b) { return static_cast<int>(std::lrintf(float(a) * u + float(b) * t)); };
    mWord = Compose(mix(p.GetRed(), q.GetRed()), mix(p.GetGreen(), q.GetGreen()), mix(p.GetBlue(), q.GetBlue()),
                    mix(p.GetAlpha(), q.GetAlpha()));
}

void TPackColour::SetAverageWA(TPackColour p, TPackColour q) {
    int a1 = p.GetAlpha(), a2 = q.GetAlpha();
    int sum = a1 + a2;
    // With no alpha in either colour there are no weights to divide by, so the result is clear
    // black. Otherwise red 200 at alpha 255 and red 100 at alpha 0 give red 200, alpha 127.
    if (sum == 0) {
        mWord = 0;
        return;
    }
    auto avg = [&](int c1, int c2) { return (c1 * a1 + c2 * a2) / sum; };
    mWord =
        Compose(avg(p.GetRed(), q.GetRed()), avg(p.GetGreen(), q.GetGreen()), avg(p.GetBlue(), q.GetBlue()), sum >> 1);
}

void TPackColour::SetAverageWA(TPackColour p, TPackColour q, TPackColour r, TPackColour s) {
    int a1 = p.GetAlpha(), a2 = q.GetAlpha(), a3 = r.GetAlpha(), a4 = s.GetAlpha();
    int sum = a1 + a2 + a3 + a4;
    if (sum == 0) {
        mWord = 0;
        return;
    }
    auto avg = [&](int c1, int c2, int c3, int c4) { return (c1 * a1 + c2 * a2 + c3 * a3 + c4 * a4) / sum; };
    mWord = Compose(avg(p.GetRed(), q.GetRed(), r.GetRed(), s.GetRed()),
                    avg(p.GetGreen(), q.GetGreen(), r.GetGreen(), s.GetGreen()),
                    avg(p.GetBlue(), q.GetBlue(), r.GetBlue(), s.GetBlue()), sum >> 2);
}

// over (alpha overAlpha) composited on under (alpha underAlpha), into target.
void TPackColour::Composite(TPackColour& target, TPackColour under, TPackColour over, int overAlpha, int underAlpha) {
    // d is the resulting alpha times 256 and k its reciprocal in fixed point, so both weights are
    // 16-bit fractions. Over 100 at alpha 128 on under 200 at alpha 255: d = 65280, k = 257, the
    // weights are 32896 and 32511, and the channel becomes 149.
    uint32_t d = uint32_t(255 - underAlpha) * uint32_t(overAlpha) + 256u * uint32_t(underAlpha);
    uint32_t k = d ? (1u << 24) / d : 0x4000u;
    if (k > 0x4000u) k = 0x4000u;
    uint32_t wUnder = ((uint32_t(255 - overAlpha) * k * uint32_t(underAlpha)) >> 8);
    uint32_t wOver = k * uint32_t(overAlpha);
    if (wUnder > 0xFFFFu) wUnder = 0xFFFFu;
    if (wOver > 0xFFFFu) wOver = 0xFFFFu;
    auto mix = [&](int u, int o) { return int((uint32_t(u) * wUnder + uint32_t(o) * wOver) >> 16); };
    target.mWord = Compose(mix(under.GetRed(), over.GetRed()), mix(under.GetGreen(), over.GetGreen()),
                           mix(under.GetBlue(), over.GetBlue()), int(d >> 8));
}

void TPackColour::PostDraw(TPackColour p) {
    int sa = p.GetAlpha();
    if (sa == 0) return;
    if (sa == 255) {
        mWord = p.mWord;
        return;
    }
    // Composite takes both colours by value, so target may be this same object.
    Composite(*this, *this, p, sa, GetAlpha());
}

void TPackColour::PreDraw(TPackColour p) {
    int fa = GetAlpha();
    if (fa == 0) {
        mWord = p.mWord;
        return;
    }
    if (fa == 255) return;
    Composite(*this, p, *this, fa, p.GetAlpha());
}

void TColour::GetHSV(float& h, float& s, float& v) const {
    float mx = std::fmax(r, std::fmax(g, b));
    float mn = std::fmin(r, std::fmin(g, b));
    v = mx;
    if (mx < kTiny) {
        s = 0.0f;
        h = 0.0f;
        return;
    }
    float d = mx - mn;
    s = d / mx;
    if (d == 0.0f) {
        h = 0.0f;
        return;
    }
    // mx is a copy of one channel, so comparing for equality is exact. (1, 0, 0.5) gives h = -0.5,
    // then -30, which is moved to 330.
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
}

void TColour::SetFromHSV(float h, float s, float v) {
    if (s < kTiny) {
        Set(v, v, v);
        return;
    }
    // Hues of 360 and more are not wrapped: 400 counts as 0, not 40.
    if (h >= 360.0f) h = 0.0f;
    float sector = std::floor(h * kOneSixtieth);
    // A negative hue has no sector and leaves the colour unchanged.
    if (!(sector >= 0.0f)) return;
    float f = h * kOneSixtieth - sector;
    float nr, ng, nb;
    if (SectorColour(static_cast<int>(sector), f, s, v, nr, ng, nb)) Set(nr, ng, nb);
}

// Hue and value stay: (1, 0.5, 0) has h = 30 and s = 1, and a factor of 0.5 gives (1, 0.75, 0.5).
void TColour::Desaturate(float factor) {
    float h, s, v;
    GetHSV(h, s, v);
    s *= factor;
    if (s < kTiny)
        Set(v, v, v);
    else
        SetFromHSV(h, s, v);
}

// Takes one number for each channel in the order r, g, b, even when amount is 0. u = 0.75 with
// amount 0.2 adds 0.05.
void TColour::Spread(float amount, TRandomAlgorithms<TMTRand>& generator) {
    auto move = [&](float c) {
        float u = static_cast<float>(static_cast<double>(generator.iRand32()) * (1.0 / 4294967296.0));
        c += (u - 0.5f) * amount;
        if (c <= 0.0f) return 0.0f;
        if (c >= 1.0f) return 1.0f;
        return c;
    };
    r = move(r);
    g = move(g);
    b = move(b);
}

TColourAlpha TColourHSVA::GetColourAlpha() const {
    float x = h * kOneSixtieth;
    TColourAlpha out(1.0f, 1.0f, 1.0f, a);
    // The sector is the integer part of h/60 (toward zero); hues outside
    // every sector give white.
    if (!(x > -1.0f && x < 6.0f)) return out;
    // No grey case is needed, as s = 0 makes p, q and t equal v. Hue 360 fails the test above and
    // gives white, where SetFromHSV takes it as 0.
    int i = static_cast<int>(x);
    float f = x - static_cast<float>(i);
    SectorColour(i, f, s, v, out.r, out.g, out.b);
    return out;
}
