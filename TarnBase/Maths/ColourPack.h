#pragma once
// TPackColour: a colour packed in one 32-bit word 0xAARRGGBB (blue in the
// lowest byte). Operations on whole words act on the 32-bit value, so a
// channel that leaves 0..255 carries into its neighbour; the packing from
// floats clamps nothing either.
#include <cstdint>

class TColour;
class TColourAlpha;

class TPackColour {
public:
    // Left unset.
    TPackColour() = default;
    TPackColour(uint32_t word) : mWord(word) {}
    TPackColour(int r, int g, int b, int a)
        : mWord((uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) |
                uint32_t(b & 0xFF)) {}
    TPackColour(const TColour& c) { SetPack(c); }
    TPackColour(const TColourAlpha& c) { SetPack(c); }
    TPackColour(const TPackColour&) = default;
    TPackColour& operator=(const TPackColour&) = default;

    uint32_t GetWord() const { return mWord; }
    operator uint32_t() const { return mWord; }

    int GetRed() const { return int((mWord >> 16) & 0xFF); }
    int GetGreen() const { return int((mWord >> 8) & 0xFF); }
    int GetBlue() const { return int(mWord & 0xFF); }
    int GetAlpha() const { return int(mWord >> 24); }
    void SetRed(int v) { SetByte(16, v); }
    void SetGreen(int v) { SetByte(8, v); }
    void SetBlue(int v) { SetByte(0, v); }
    void SetAlpha(int v) { SetByte(24, v); }

    void SetAdd(TPackColour p, TPackColour q) { mWord = p.mWord + q.mWord; }
    void Add(TPackColour p) { mWord += p.mWord; }
    void SetSub(TPackColour p, TPackColour q) { mWord = p.mWord - q.mWord; }
    void Sub(TPackColour p) { mWord -= p.mWord; }
    // p's red, green and blue under this colour's alpha.
    void SetRGB(TPackColour p) { mWord = (mWord & 0xFF000000u) | (p.mWord & 0x00FFFFFFu); }

    // Arguments 0..255; they are shifted together without masking.
    void SetPack(int r, int g, int b, int a) {
        mWord = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    void SetPack(const TColour& c);
    void SetPack(const TColour& c, int alpha);
    void SetPack(const TColourAlpha& c);

    // Every channel halved or quartered, rounding down: in place, or a new value.
    void SetOver2() { mWord = (mWord >> 1) & 0x7F7F7F7Fu; }
    void SetOver4() { mWord = (mWord >> 2) & 0x3F3F3F3Fu; }
    TPackColour Over2() const { return TPackColour((mWord >> 1) & 0x7F7F7F7Fu); }
    TPackColour Over4() const { return TPackColour((mWord >> 2) & 0x3F3F3F3Fu); }

    int GetIntensity() const { return (77 * GetRed() + 151 * GetGreen() + 28 * GetBlue()) >> 8; }

    // Each of the four channels scaled by p's channel / 255.
    void Mul(TPackColour p);
    // Red, green and blue scaled by s; alpha becomes 255.
    void Mul(float s);
    void SetInterpolate(TPackColour p, TPackColour q, float t);
    // Per-channel averages by halving, alpha included.
    void SetAverage(TPackColour p, TPackColour q) { mWord = Half(p.mWord) + Half(q.mWord); }
    void SetAverage(TPackColour p, TPackColour q, TPackColour r, TPackColour s) {
        mWord = Half(Half(p.mWord) + Half(q.mWord)) + Half(Half(r.mWord) + Half(s.mWord));
    }
    // Colour channels weighted by alpha; the alpha is the mean alpha.
    void SetAverageWA(TPackColour p, TPackColour q);
    void SetAverageWA(TPackColour p, TPackColour q, TPackColour r, TPackColour s);
    // p composited over this colour.
    void PostDraw(TPackColour p);
    // This colour composited over p.
    void PreDraw(TPackColour p);

    // The word ((a*256 + r)*256 + g)*256 + b, with carries.
    static uint32_t Compose(int r, int g, int b, int a) {
        return ((uint32_t(a) * 256u + uint32_t(r)) * 256u + uint32_t(g)) * 256u + uint32_t(b);
    }
    // The byte nearest to a unit value: c * 255.499, halves to even.
    static int ToByte(float c);

private:
    static uint32_t Half(uint32_t w) { return (w >> 1) & 0x7F7F7F7Fu; }
    void SetByte(int shift, int v) { mWord = (mWord & ~(0xFFu << shift)) | (uint32_t(v & 0xFF) << shift); }
    static void Composite(TPackColour& target, TPackColour under, TPackColour over, int overAlpha, int underAlpha);

    uint32_t mWord;
};
