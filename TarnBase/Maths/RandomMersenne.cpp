/*
 * Fills, regenerates, saves and restores the 624-word state that iRand32 tempers and hands out.
 * Both SetSeed forms finish with RecalcSeed, which twists the whole state in place and sets mNext
 * to 0; InitState alone leaves mNext untouched.
 */
#include "TarnBase/Maths/RandomMersenne.h"

#include "TarnBase/General/Time.h"

TMTRand::TMTRand() {
    SetSeed(5489);
    RecalcSeed();
}

void TMTRand::InitState(uint32_t seed) {
    mState[0] = seed;
    for (uint32_t i = 1; i < N; ++i) mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
}

void TMTRand::SetSeed(uint32_t seed) {
    InitState(seed);
    RecalcSeed();
}

void TMTRand::SetSeed(const uint32_t* key, uint32_t length) {
    SetSeed(19650218u);
    if (!key || length == 0) return; // nothing to mix in
    uint32_t i = 1, j = 0;
    // Runs for the longer of state and key, so each key word is used at least once; a key of 3
    // words is repeated 208 times.
    for (uint32_t k = (N > length ? N : length); k; --k) {
        mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525u)) + key[j] + j;
        // Word 0 takes the last word's value so that the chain through mState[i - 1] continues
        // across the wrap.
        if (++i >= N) {
            mState[0] = mState[N - 1];
            i = 1;
        }
        if (++j >= length) j = 0;
    }
    for (uint32_t k = N - 1; k; --k) {
        mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941u)) - i;
        if (++i >= N) {
            mState[0] = mState[N - 1];
            i = 1;
        }
    }
    // Guarantees a state that is not all zero, from which the twist could produce nothing but
    // zeros.
    mState[0] = 0x80000000u;
    RecalcSeed();
}

// The low 32 bits of the microsecond clock modulo 397: only 397 distinct
// sequences can come of it.
void TMTRand::SetRandomSeed() {
    uint32_t now = static_cast<uint32_t>(GetGlobalTime().GetTime().GetInt64MicroSeconds());
    SetSeed(now % 397u);
}

void TMTRand::RecalcSeed() {
    uint32_t* s = mState;
    int i = 0;
    for (; i < N - M; ++i) s[i] = twist(s[i + M], s[i], s[i + 1]);
    // From i = 227 on, s[i + M - N] is a word already regenerated in this pass, starting with
    // s[0], so the loops must run upwards.
    for (; i < N - 1; ++i) s[i] = twist(s[i + M - N], s[i], s[i + 1]);
    s[N - 1] = twist(s[M - 1], s[N - 1], s[0]);
    mNext = 0;
}

void TMTRand::SaveState(uint32_t* out) const {
    out[0] = StateMarker;
    for (int i = 0; i < N; ++i) out[1 + i] = mState[i];
    out[N + 1] = static_cast<uint32_t>(N - mNext);
    out[N + 2] = StateMarker;
}

TError TMTRand::LoadState(const uint32_t* in, uint32_t size) {
    if (!in || size != StateSize) return kErrFail;
    uint32_t left = in[N + 1];
    // The bound keeps mNext within 0 to N; left = 0 gives N, which makes the next draw regenerate.
    if (in[0] != StateMarker || in[N + 2] != StateMarker || left > static_cast<uint32_t>(N)) return kErrFail;
    for (int i = 0; i < N; ++i) mState[i] = in[1 + i];
    mNext = N - static_cast<int32_t>(left);
    return kErrOk;
}
