/*
 * Does channel by channel arithmetic on colours held as plain floats. Each Set form writes the
 * result of its arguments, and Add, Sub and Mul pass the object itself as the first one; this
 * works because the new channels are all computed before Set stores them. Arithmetic clamps
 * nothing, so sums and products can leave 0..1 and need clipping before they are packed. HSV
 * values are made through TColour::GetHSV and turned back by GetColourAlpha.
 */
#pragma once
// Float colours: TColour (r, g, b), TColourAlpha (r, g, b, a) and TColourHSVA
// (hue in degrees, saturation, value, alpha), with their conversions to and
// from the packed form. Channels are 0..1 for displayable colours.
#include "TarnBase/Maths/ColourPack.h"

#include <cstring>

// Declared only, because Spread takes the generator by reference; Colour.cpp includes the full
// headers.
template <class Gen>
class TRandomAlgorithms;
class TMTRand;

namespace ColourDetail {
// The two clamps differ only where lo > hi: ClipHiLast then always gives hi.
inline float ClipLoFirst(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
// With lo = 1, hi = 0 and x = 0.5 this gives 0, where ClipLoFirst gives 1. NaN fails both tests
// and passes through either function.
inline float ClipHiLast(float x, float lo, float hi) {
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    return x;
}
} // namespace ColourDetail

class TColour {
public:
    TColour() : r(1.0f), g(1.0f), b(1.0f) {}
    TColour(float red, float green, float blue) : r(red), g(green), b(blue) {}
    // Defined below TColourAlpha, whose members are not known yet at this point.
    TColour(const TColourAlpha& c);
    TColour(TPackColour p) { SetUnpack(p); }
    TColour(const TColour&) = default;
    TColour& operator=(const TColour&) = default;

    // Bit patterns: 0.0 and -0.0 differ.
    bool operator==(const TColour& o) const { return std::memcmp(this, &o, sizeof(TColour)) == 0; }
    bool operator!=(const TColour& o) const { return !(*this == o); }

    // The alpha byte is dropped. Unpacking and then packing with ToByte returns the same byte: 200
    // becomes 0.7843, then 200.39, then 200.
    void SetUnpack(TPackColour p) {
        r = float(p.GetRed()) * kByteToUnit;
        g = float(p.GetGreen()) * kByteToUnit;
        b = float(p.GetBlue()) * kByteToUnit;
    }
    // The weights add up to 1, so a grey keeps its own level.
    float GetIntensity() const { return 0.3f * r + 0.59f * g + 0.11f * b; }

    void SetAdd(const TColour& c, const TColour& d) { Set(c.r + d.r, c.g + d.g, c.b + d.b); }
    void Add(const TColour& c) { SetAdd(*this, c); }
    void SetSub(const TColour& c, const TColour& d) { Set(c.r - d.r, c.g - d.g, c.b - d.b); }
    void Sub(const TColour& c) { SetSub(*this, c); }
    void SetMul(const TColour& c, float s) { Set(c.r * s, c.g * s, c.b * s); }
    void Mul(float s) { SetMul(*this, s); }
    void SetMul(const TColour& c, const TColour& d) { Set(c.r * d.r, c.g * d.g, c.b * d.b); }
    void Mul(const TColour& c) { SetMul(*this, c); }
    // t = 0 gives c and t = 1 gives d; t is not clamped, so values outside 0..1 extrapolate. t may
    // refer to a channel of this object, since nothing is stored until all three results are
    // known.
    void SetInterpolate(const TColour& c, const TColour& d, const float& t) {
        float u = 1.0f - t;
        Set(c.r * u + d.r * t, c.g * u + d.g * t, c.b * u + d.b * t);
    }
    // Below lo gives lo, else above hi gives hi: lo wins when lo > hi.
    void SetClip(const TColour& c, float lo, float hi) {
        using ColourDetail::ClipLoFirst;
        Set(ClipLoFirst(c.r, lo, hi), ClipLoFirst(c.g, lo, hi), ClipLoFirst(c.b, lo, hi));
    }
    // Raised to lo, then lowered to hi: hi wins when lo > hi.
    void Clip(float lo, float hi) {
        using ColourDetail::ClipHiLast;
        Set(ClipHiLast(r, lo, hi), ClipHiLast(g, lo, hi), ClipHiLast(b, lo, hi));
    }

    void SetFromHSV(float h, float s, float v);
    // Greys and black give hue 0, so the hue does not survive a conversion through them.
    void GetHSV(float& h, float& s, float& v) const;
    // Scales the saturation by factor: 1 keeps the colour, 0 makes it grey.
    void Desaturate(float factor);
    // Moves each channel by up to amount/2 either way, clamped to 0..1.
    void Spread(float amount, TRandomAlgorithms<TMTRand>& generator);

    void Set(float red, float green, float blue) {
        r = red;
        g = green;
        b = blue;
    }

    static constexpr float kByteToUnit = 1.0f / 255.0f;

    // operator== compares these as raw bytes, so a new member must not bring padding with it.
    float r, g, b;
};

class TColourAlpha {
public:
    TColourAlpha() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}
    TColourAlpha(float red, float green, float blue) : r(red), g(green), b(blue), a(1.0f) {}
    TColourAlpha(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    TColourAlpha(TPackColour p) { SetUnpack(p); }
    TColourAlpha(const TColourAlpha&) = default;
    TColourAlpha& operator=(const TColourAlpha&) = default;
    // Takes r, g and b and keeps alpha.
    TColourAlpha& operator=(const TColour& c) {
        r = c.r;
        g = c.g;
        b = c.b;
        return *this;
    }

    // Compares by value, unlike TColour: 0.0 equals -0.0, and a NaN channel makes a colour differ
    // from itself.
    bool operator==(const TColourAlpha& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const TColourAlpha& o) const { return !(*this == o); }

    void SetUnpack(TPackColour p) {
        r = float(p.GetRed()) * TColour::kByteToUnit;
        g = float(p.GetGreen()) * TColour::kByteToUnit;
        b = float(p.GetBlue()) * TColour::kByteToUnit;
        a = float(p.GetAlpha()) * TColour::kByteToUnit;
    }
    float GetIntensity() const { return 0.3f * r + 0.59f * g + 0.11f * b; }

    // Alpha takes part like the other channels: the sum of two opaque colours has alpha 2.
    void SetAdd(const TColourAlpha& c, const TColourAlpha& d) { Set(c.r + d.r, c.g + d.g, c.b + d.b, c.a + d.a); }
    void Add(const TColourAlpha& c) { SetAdd(*this, c); }
    void SetSub(const TColourAlpha& c, const TColourAlpha& d) { Set(c.r - d.r, c.g - d.g, c.b - d.b, c.a - d.a); }
    void Sub(const TColourAlpha& c) { SetSub(*this, c); }
    // Alpha is scaled as well, so an opaque colour times 0.5 becomes half transparent.
    void SetMul(const TColourAlpha& c, float s) { Set(c.r * s, c.g * s, c.b * s, c.a * s); }
    void Mul(float s) { SetMul(*this, s); }
    void SetMul(const TColourAlpha& c, const TColourAlpha& d) { Set(c.r * d.r, c.g * d.g, c.b * d.b, c.a * d.a); }
    void Mul(const TColourAlpha& c) { SetMul(*this, c); }
    void SetInterpolate(const TColourAlpha& c, const TColourAlpha& d, const float& t) {
        float u = 1.0f - t;
        Set(c.r * u + d.r * t, c.g * u + d.g * t, c.b * u + d.b * t, c.a * u + d.a * t);
    }
    void SetClip(const TColourAlpha& c, float lo, float hi) {
        using ColourDetail::ClipLoFirst;
        Set(ClipLoFirst(c.r, lo, hi), ClipLoFirst(c.g, lo, hi), ClipLoFirst(c.b, lo, hi), ClipLoFirst(c.a, lo, hi));
    }
    void Clip(float lo, float hi) {
        using ColourDetail::ClipHiLast;
        Set(ClipHiLast(r, lo, hi), ClipHiLast(g, lo, hi), ClipHiLast(b, lo, hi), ClipHiLast(a, lo, hi));
    }

    void Set(float red, float green, float blue, float alpha) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    float r, g, b, a;
};

inline TColour::TColour(const TColourAlpha& c) : r(c.r), g(c.g), b(c.b) {}

class TColourHSVA {
public:
    // Black and opaque, while the RGB classes start as white.
    TColourHSVA() : h(0.0f), s(0.0f), v(0.0f), a(1.0f) {}
    TColourHSVA(float hue, float sat, float val, float alpha) : h(hue), s(sat), v(val), a(alpha) {}
    explicit TColourHSVA(const TColour& c) : a(1.0f) { c.GetHSV(h, s, v); }
    // GetHSV knows no alpha, so alpha is copied first and the colour part goes through a temporary
    // TColour.
    explicit TColourHSVA(const TColourAlpha& c) : a(c.a) { TColour(c).GetHSV(h, s, v); }
    explicit TColourHSVA(TPackColour p) : TColourHSVA(TColourAlpha(p)) {}
    TColourHSVA(const TColourHSVA&) = default;
    TColourHSVA& operator=(const TColourHSVA&) = default;

    TColourAlpha GetColourAlpha() const;

    float h, s, v, a;
};
