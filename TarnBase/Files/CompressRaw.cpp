/*
 * Packs a block of bytes by replacing repeats within the last 1024 bytes with two-byte tokens, and
 * unpacks it again. A block is a 4-byte size, then groups of a flag byte and up to 8 items; a set
 * flag bit marks a token, a clear one a literal. A zero token ends the block. Both directions add
 * to static size counters that run on across calls.
 */
#include "TarnBase/Files/CompressRaw.h"

#include <climits>
#include <cstring>
#include <vector>

int TCompressRaw::CompSizeIn = 0;
int TCompressRaw::CompSizeOut = 0;
int TCompressRaw::DecompSizeOut = 0;

namespace {

constexpr int kWindow = 1024;
constexpr int kMaxLength = 65;
constexpr int kMinLength = 3;
constexpr int kHashSize = 997;

// Reads three bytes, so the caller must make sure they exist.
int Hash(const unsigned char* p) { return (p[0] + 256 * p[1] + 65536 * p[2]) % kHashSize; }

// Collects items into groups of 8 behind their flag byte.
class TGroupWriter {
public:
    explicit TGroupWriter(unsigned char* out) : mOut(out) { Begin(); }
    void Literal(unsigned char byte) {
        *mOut++ = byte;
        Next();
    }
    void Token(unsigned int token) {
        *mFlag |= static_cast<unsigned char>(1u << mCount);
        *mOut++ = static_cast<unsigned char>(token);
        *mOut++ = static_cast<unsigned char>(token >> 8);
        Next();
    }
    unsigned char* End() {
        // The token may fill the group, and Begin then has already written a zero flag byte past
        // the end that is returned.
        Token(0);
        // The end token closed a group of 8: no empty group follows.
        if (mCount == 0) --mOut;
        return mOut;
    }

private:
    void Begin() {
        mFlag = mOut++;
        *mFlag = 0;
        mCount = 0;
    }
    void Next() {
        if (++mCount == 8) Begin();
    }
    unsigned char* mOut;
    unsigned char* mFlag;
    int mCount;
};

} // namespace

int TCompressRaw::GetDecompSize(const unsigned char* block) {
    int32_t size;
    std::memcpy(&size, block, 4);
    return size;
}

// dst must have room for size + size / 8 + 8 bytes, enough for input without repeats and the flag
// byte written ahead. A size of 0 gives 7 bytes: header, flag byte and end token.
unsigned char* TCompressRaw::Compress(const unsigned char* src, int size, unsigned char* dst) {
    if (size < 0) size = 0;
    int32_t header = size;
    std::memcpy(dst, &header, 4);
    TGroupWriter out(dst + 4);
    // Counts, per hash, the positions in the window. Zero proves that no earlier match exists and
    // saves the search; nonzero may be a mere collision.
    std::vector<uint16_t> counters(kHashSize, 0);
    // The hash of position p exists when three bytes start there.
    auto add = [&](int p) {
        if (p + 2 < size) ++counters[static_cast<size_t>(Hash(src + p))];
        int old = p - kWindow;
        if (old >= 0) --counters[static_cast<size_t>(Hash(src + old))];
    };
    int pos = 0;
    while (pos < size) {
        int longest = size - pos < kMaxLength ? size - pos : kMaxLength;
        int bestLength = 0, bestDistance = 0;
        if (longest >= kMinLength && counters[static_cast<size_t>(Hash(src + pos))] != 0) {
            int farthest = pos < kWindow ? pos : kWindow;
            // Nearest first, and a later candidate must be longer to win, so ties keep the
            // shortest distance. A match may run past pos into the bytes being coded.
            for (int d = 1; d <= farthest && bestLength < longest; ++d) {
                const unsigned char* earlier = src + pos - d;
                int need = bestLength < kMinLength ? kMinLength : bestLength + 1;
                // Compare from the end of what is needed: most candidates fail there.
                if (earlier[need - 1] != src[pos + need - 1]) continue;
                int length = 0;
                while (length < need && earlier[length] == src[pos + length]) ++length;
                if (length < need) continue;
                while (length < longest && earlier[length] == src[pos + length]) ++length;
                bestLength = length;
                bestDistance = d;
            }
        }
        if (bestLength >= kMinLength) {
            // Distance - 1 fills the low 10 bits, length - 2 the high 6. For "aaaaaa", one literal
            // is followed by distance 1, length 5: 0 + 1024 * 3 = 3072. Lengths start at 3, so a
            // match never yields the zero end token.
            out.Token(static_cast<unsigned int>((bestDistance - 1) + 1024 * (bestLength - 2)));
            // Each position must be added once and in order, also inside a match, or the counters
            // lose step with the window.
            for (int i = 0; i < bestLength; ++i) add(pos + i);
            pos += bestLength;
        } else {
            out.Literal(src[pos]);
            add(pos);
            ++pos;
        }
    }
    unsigned char* end = out.End();
    CompSizeIn += size;
    CompSizeOut += static_cast<int>(end - dst);
    return end;
}

const unsigned char* TCompressRaw::Decompress(const unsigned char* src, unsigned char* dst) {
    // INT_MAX turns the input checks off: the block must be complete and dst must hold the size in
    // its header.
    return Decompress(src, INT_MAX, dst, GetDecompSize(src));
}

// Returns the place just after the end token, or null on bad input, when dst may already be partly
// filled.
const unsigned char* TCompressRaw::Decompress(const unsigned char* src, int srcLength, unsigned char* dst,
                                              int dstCapacity) {
    if (srcLength < 4) return nullptr;
    int size = GetDecompSize(src);
    if (size < 0 || size > dstCapacity) return nullptr;
    DecompSizeOut += size;
    const unsigned char* in = src + 4;
    const unsigned char* inEnd = srcLength == INT_MAX ? nullptr : src + srcLength;
    auto has = [&](int n) { return !inEnd || inEnd - in >= n; };
    int produced = 0;
    for (;;) {
        if (!has(1)) return nullptr;
        unsigned char flags = *in++;
        // Eight literals, copied at once. The end token sets a flag bit, so the last group never
        // comes here.
        if (flags == 0) {
            if (!has(8) || size - produced < 8) return nullptr;
            std::memcpy(dst + produced, in, 8);
            in += 8;
            produced += 8;
            continue;
        }
        for (int bit = 0; bit < 8; ++bit) {
            if (!(flags & (1u << bit))) {
                if (!has(1) || produced >= size) return nullptr;
                dst[produced++] = *in++;
                continue;
            }
            if (!has(2)) return nullptr;
            unsigned int token = in[0] | (static_cast<unsigned int>(in[1]) << 8);
            in += 2;
            if (token == 0) return in;
            int length = static_cast<int>(token >> 10) + 2;
            int distance = static_cast<int>(token & 0x3FF) + 1;
            if (distance > produced || length > size - produced) return nullptr;
            // Byte by byte: a length beyond the distance repeats the data.
            for (int i = 0; i < length; ++i, ++produced) dst[produced] = dst[produced - distance];
        }
    }
}
