/*
 * Seeds, runs, saves and restores the generator in blocks of S words. randinit spreads a seed
 * block, or only fixed constants, over mMemory and then calls isaac, which rewrites mMemory in
 * place and fills mResults with the next block. mCount is the number of those results still to be
 * handed out, so a new block has to be followed by setting it.
 */
#include "TarnBase/Maths/RandomIsaac.h"

template <int N>
void TIsaacRand<N>::isaac() {
    uint32_t a = mA;
    uint32_t b = mB + (++mC);
    uint32_t* m = mMemory;
    for (int i = 0; i < S; ++i) {
        uint32_t x = m[i];
        switch (i & 3) {
        case 0: a ^= a << 13; break;
        case 1: a ^= a >> 6; break;
        case 2: a ^= a << 2; break;
        default: a ^= a >> 16; break;
        }
        // The index half way round wraps, so the first half of the loop reads words not yet
        // rewritten and the second half reads new ones: with S = 256, i = 200 reads m[72].
        a += m[(i + S / 2) & (S - 1)];
        uint32_t y = m[(x >> 2) & (S - 1)] + a + b;
        m[i] = y;
        b = m[(y >> (N + 2)) & (S - 1)] + x;
        mResults[i] = b;
    }
    mA = a;
    mB = b;
}

namespace {

void Mix(uint32_t w[8]) {
    w[0] ^= w[1] << 11;
    w[3] += w[0];
    w[1] += w[2];
    w[1] ^= w[2] >> 2;
    w[4] += w[1];
    w[2] += w[3];
    w[2] ^= w[3] << 8;
    w[5] += w[2];
    w[3] += w[4];
    w[3] ^= w[4] >> 16;
    w[6] += w[3];
    w[4] += w[5];
    w[4] ^= w[5] << 10;
    w[7] += w[4];
    w[5] += w[6];
    w[5] ^= w[6] >> 4;
    w[0] += w[5];
    w[6] += w[7];
    w[6] ^= w[7] << 8;
    w[1] += w[6];
    w[7] += w[0];
    w[7] ^= w[0] >> 9;
    w[2] += w[7];
    w[0] += w[1];
}

// One pass over the memory: each run of eight words takes the source words
// (when given), is mixed and stored.
void MixPass(uint32_t w[8], const uint32_t* source, uint32_t* memory, int size) {
    for (int i = 0; i < size; i += 8) {
        if (source)
            for (int k = 0; k < 8; ++k) w[k] += source[i + k];
        Mix(w);
        for (int k = 0; k < 8; ++k) memory[i + k] = w[k];
    }
}

} // namespace

template <int N>
void TIsaacRand<N>::randinit(bool useSeed) {
    mA = mB = mC = 0;
    uint32_t w[8];
    for (uint32_t& x : w) x = 0x9e3779b9u;
    for (int i = 0; i < 4; ++i) Mix(w);
    if (useSeed) {
        MixPass(w, mResults, mMemory, S);
        // The second pass lets the last seed words reach the first memory words too. Source and
        // target may be the same array because MixPass takes in eight words before it stores over
        // them.
        MixPass(w, mMemory, mMemory, S);
    } else {
        MixPass(w, nullptr, mMemory, S);
    }
    isaac();
    mCount = S;
}

template <int N>
void TIsaacRand<N>::SaveState(uint32_t* out) const {
    out[0] = StateMarker;
    out[1] = static_cast<uint32_t>(mCount);
    for (int i = 0; i < S; ++i) out[2 + i] = mResults[i];
    for (int i = 0; i < S; ++i) out[2 + S + i] = mMemory[i];
    out[2 + 2 * S] = mA;
    out[3 + 2 * S] = mB;
    out[4 + 2 * S] = mC;
    out[5 + 2 * S] = StateMarker;
}

template <int N>
TError TIsaacRand<N>::LoadState(const uint32_t* in, uint32_t size) {
    if (!in || size != StateSize) return kErrFail;
    // A count equal to S is valid, since iRand32 decrements before it indexes.
    if (in[0] != StateMarker || in[5 + 2 * S] != StateMarker || in[1] > static_cast<uint32_t>(S)) return kErrFail;
    mCount = static_cast<int32_t>(in[1]);
    for (int i = 0; i < S; ++i) mResults[i] = in[2 + i];
    for (int i = 0; i < S; ++i) mMemory[i] = in[2 + S + i];
    mA = in[2 + 2 * S];
    mB = in[3 + 2 * S];
    mC = in[4 + 2 * S];
    return kErrOk;
}

// The member bodies are defined here and not in the header, so another N needs its own line here;
// MixPass also needs S to be a multiple of 8.
template class TIsaacRand<4>;
template class TIsaacRand<8>;
