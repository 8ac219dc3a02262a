#pragma once
// TFloat16: a float squeezed into 16 bits for the compact sound-effect
// records: bit 15 sign, bits 10-14 exponent code (unbiased exponent + 15),
// bits 0-9 the top ten mantissa bits, truncated. Exponents outside -15..15
// are clamped, so large values keep code 30 with their own mantissa, and
// code 0 reads back as zero whatever else it holds.
#include <cstdint>
#include <cstring>

class TFloat16 {
public:
    TFloat16() = default;
    TFloat16(float value) : mBits(Encode(value)) {}

    operator float() const { return Decode(mBits); }
    TFloat16& operator=(float value) {
        mBits = Encode(value);
        return *this;
    }
    uint16_t GetBits() const { return mBits; }

    static uint16_t Encode(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        const uint32_t exponentBits = (bits >> 23) & 0xFFu;
        if (exponentBits == 0) return 0; // zero or a denormal
        int exponent = int(exponentBits) - 127;
        if (exponent < -15) exponent = -15;
        if (exponent > 15) exponent = 15;
        const uint32_t sign = (bits >> 31) << 15;
        const uint32_t code = uint32_t(exponent + 15) << 10;
        const uint32_t mantissa = (bits >> 13) & 0x3FFu;
        return uint16_t(sign | code | mantissa);
    }

    static float Decode(uint16_t half) {
        const uint32_t code = (half >> 10) & 0x1Fu;
        if (code == 0) return 0.0f;
        const uint32_t bits =
            (uint32_t(half >> 15) << 31) | ((code - 15 + 127) << 23) | (uint32_t(half & 0x3FFu) << 13);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    uint16_t mBits = 0;
};
