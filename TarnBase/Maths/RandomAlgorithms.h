#pragma once
// TRandomAlgorithms<Gen>: every distribution the system draws from, on top of
// any generator. Integer ranges scale the low 16 bits of one word by a
// multiply and a shift (no division); floats are one word times 2^-32.
// Byte and bit draws come from a small bit buffer that saved generator
// states do not hold.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

#include <cmath>
#include <cstdint>
#include <cstring>

template <class Gen>
class TRandomAlgorithms : public Gen {
public:
    TRandomAlgorithms() : Gen(), mBitsLeft(0), mBitBuffer(0) {}
    TRandomAlgorithms(const TRandomAlgorithms&) = default;
    TRandomAlgorithms& operator=(const TRandomAlgorithms&) = default;

    using Gen::iRand32;

    // Integers.
    int32_t iRand31() { return static_cast<int32_t>(iRand32() >> 1); }
    uint32_t GetRandomBits() { return iRand32(); }
    // 0 .. m-1 for m from 1 to 65536.
    int iRandm(int m) { return static_cast<int>((U16() * static_cast<uint32_t>(m)) >> 16); }
    int GetRandom(int m) { return iRandm(m); }
    // lo .. hi, both included, for hi - lo < 65536.
    int iRandRange(int lo, int hi) { return lo + static_cast<int>((U16() * static_cast<uint32_t>(hi - lo + 1)) >> 16); }
    unsigned char iRand8() { return static_cast<unsigned char>(TakeBits(8)); }
    // The next n bits (1 to 31) of the bit buffer.
    uint32_t iRandBits(int n) { return TakeBits(n); }

    // Chances.
    bool OnceInNTimes(uint32_t n) { return U16() * n < 65536u; }
    bool Dice(uint32_t sides, uint32_t target) { return ((U16() * sides) >> 16) + 1 >= target; }
    bool Proportion(float p) { return static_cast<double>(iRand32()) * kOOWord < p; }
    bool Percent(float p) { return static_cast<double>(iRand32()) * 100.0 * kOOWord < p; }

    // Floats; each is exact before its final rounding to a float.
    float fRand() { return static_cast<float>(iRand32()) * kOOWordF; }
    float fRandExc() { return fRand(); }
    float GetRandom() { return fRand(); }
    float fRandExc2() { return static_cast<float>((static_cast<double>(iRand32()) + 0.5) * kOOWord); }
    float fRand8() { return static_cast<float>(iRand8()) * (1.0f / 255.0f); }
    float fRand8Exc() { return static_cast<float>(iRand8()) * (1.0f / 256.0f); }
    float fRand8Exc2() { return (static_cast<float>(iRand8()) + 0.5f) * (1.0f / 256.0f); }
    float fRandm(float m) { return static_cast<float>(static_cast<long double>(iRand32()) * m * kOOWordL); }
    float fRandRange(float lo, float hi) {
        long double span = static_cast<long double>(hi) - lo;
        return static_cast<float>(lo + static_cast<long double>(iRand32()) * span * kOOWordL);
    }
    float fRandRange(const TVector2& range) { return fRandRange(range.x, range.y); }

    // Box-Muller, cosine half only: two words per call, nothing kept.
    float Gauss(float mean, float sd) {
        double u1 = iRand32();
        double r = std::sqrt(-2.0 * std::log(1.0 - (u1 + 0.5) * kOOWord));
        float s = static_cast<float>(r * sd);
        double u2 = iRand32();
        return static_cast<float>(std::cos(u2 * kTwoPi * kOOWord) * s + mean);
    }

    // Vectors.
    TVector2 RandV2_Square() {
        float x = Signed(iRand32());
        float y = Signed(iRand32());
        return TVector2(x, y);
    }
    TVector2 RandV2_Circle() {
        double theta = static_cast<double>(iRand32()) * kTwoPi * kOOWord;
        return TVector2(static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)));
    }
    TVector3 RandV3_Cube() {
        float x = Signed(iRand32());
        float y = Signed(iRand32());
        float z = Signed(iRand32());
        return TVector3(x, y, z);
    }
    // z is uniform in [-1, 1), which spreads the directions evenly.
    TVector3 RandV3_Sphere() {
        float phi = static_cast<float>(static_cast<double>(iRand32()) * kTwoPi * kOOWord);
        double theta = std::acos(static_cast<double>(iRand32()) * kOOWord * 2.0 - 1.0);
        double st = std::sin(theta);
        return TVector3(static_cast<float>(st * std::sin(phi)), static_cast<float>(st * std::cos(phi)),
                        static_cast<float>(std::cos(theta)));
    }

    // Arrays.
    void RandomData(unsigned char* out, int length) {
        for (int i = 0; i < length; ++i) out[i] = iRand8();
    }
    void RandomFloats(float* out, int count) {
        for (int i = 0; i < count; ++i) out[i] = fRand();
    }
    void RandomFloatsRange(float* out, int count, float lo, float hi) {
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<float>(lo + (static_cast<long double>(hi) - lo) * iRand32() * kOOWordL);
    }
    // first .. first+count-1 shuffled; each position swaps with one drawn
    // from the whole array.
    void RandomIndices(int* out, int count, int first) {
        if (count <= 0) return;
        for (int i = 0; i < count; ++i) out[i] = first + i;
        for (int i = 0; i < count; ++i) {
            int j = iRandm(count);
            int t = out[i];
            out[i] = out[j];
            out[j] = t;
        }
    }
    // Shuffles count elements of size bytes: each element swaps with another
    // one. Fewer than two elements cannot be shuffled and stay as they are.
    void RandomiseArray(void* data, int count, int size) {
        if (count < 2 || size <= 0) return;
        unsigned char* bytes = static_cast<unsigned char*>(data);
        unsigned char* buffer = GetAllocatorInstance().Alloc(static_cast<uint32_t>(size));
        for (int i = 0; i < count; ++i) {
            int j;
            do j = iRandm(count);
            while (j == i);
            std::memcpy(buffer, bytes + size_t(j) * size, size);
            std::memcpy(bytes + size_t(j) * size, bytes + size_t(i) * size, size);
            std::memcpy(bytes + size_t(i) * size, buffer, size);
        }
        GetAllocatorInstance().Unalloc(buffer);
    }

private:
    static constexpr double kOOWord = 1.0 / 4294967296.0;
    static constexpr float kOOWordF = 1.0f / 4294967296.0f;
    static constexpr long double kOOWordL = 1.0L / 4294967296.0L;
    static constexpr double kTwoPi = static_cast<double>(6.2831855f);

    uint32_t U16() { return iRand32() & 0xFFFFu; }
    static float Signed(uint32_t u) { return static_cast<float>(static_cast<double>(u) * (2.0 * kOOWord) - 1.0); }

    uint32_t TakeBits(int n) {
        mBitsLeft -= n;
        if (mBitsLeft < 0) {
            mBitBuffer = iRand32();
            mBitsLeft = 32 - n;
        }
        uint32_t result = mBitBuffer & ((1u << n) - 1u);
        mBitBuffer >>= n;
        return result;
    }

    int32_t mBitsLeft;
    uint32_t mBitBuffer;
};
