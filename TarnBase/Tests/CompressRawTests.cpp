/*
 * Checks a byte compressor whose blocks hold a 4-byte size, the packed data and an end marker.
 * Exact blocks pin down the format and the choice of match, a large pseudo-random text checks the
 * round trip, and damaged blocks must be refused with null. The helpers size their buffers with
 * the compressor's own functions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnBase/Files/CompressRaw.h"

namespace {

std::vector<unsigned char> Compress(const std::string& text) {
    std::vector<unsigned char> out(static_cast<size_t>(TCompressRaw::GetMaxCompSize(static_cast<int>(text.size()))));
    unsigned char* end = TCompressRaw::Compress(reinterpret_cast<const unsigned char*>(text.data()),
                                                static_cast<int>(text.size()), out.data());
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

std::string Decompress(const std::vector<unsigned char>& block) {
    std::string out(static_cast<size_t>(TCompressRaw::GetDecompSize(block.data())), 0);
    const unsigned char* end =
        TCompressRaw::Decompress(block.data(), static_cast<int>(block.size()),
                                 reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()));
    // Decompressing must consume the block to its last byte, end marker included.
    EXPECT_EQ(end, block.data() + block.size());
    return out;
}

std::vector<unsigned char> Bytes(std::initializer_list<int> values) {
    std::vector<unsigned char> out;
    for (int v : values) out.push_back(static_cast<unsigned char>(v));
    return out;
}

} // namespace

TEST(TCompressRaw, KnownBlocks) {
    // Reading the first block: 12 is the size, least significant byte first. The bits of 0x18 are
    // used from the lowest, 0 for a plain byte and 1 for a two-byte token: a, b, c, a token, then
    // the 0, 0 end token. Token 0x02, 0x1C means distance 2 + 1 = 3 and length (0x1C >> 2) + 2 =
    // 9, so three bytes become twelve.
    struct Case {
        std::string input;
        std::vector<unsigned char> block;
    } cases[] = {
        {"abcabcabcabc", Bytes({12, 0, 0, 0, 0x18, 'a', 'b', 'c', 0x02, 0x1C, 0, 0})},
        {"abcdefgh", Bytes({8, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 1, 0, 0})},
        {std::string(100, 'z'), Bytes({100, 0, 0, 0, 0x0E, 'z', 0x00, 0xFC, 0x00, 0x80, 0, 0})},
        {"q", Bytes({1, 0, 0, 0, 2, 'q', 0, 0})},
        {"", Bytes({0, 0, 0, 0, 1, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compress(c.input), c.block) << c.input;
        EXPECT_EQ(Decompress(c.block), c.input);
    }
}

TEST(TCompressRaw, NearestOfEquallyLongMatchesWins) {
    std::vector<unsigned char> block = Compress("abcXabcYabc");
    // a b c X, token(4,3), Y, token(4,3): the second repeat refers 4 back.
    EXPECT_EQ(block, Bytes({11, 0, 0, 0, 0xD0, 'a', 'b', 'c', 'X', 0x03, 0x04, 'Y', 0x03, 0x04, 0, 0}));
}

TEST(TCompressRaw, RoundTripsLargeDataAndBlocksBackToBack) {
    std::string text;
    uint32_t state = 7;
    for (int i = 0; i < 50000; ++i) {
        // A fixed seed and wrapping 32-bit arithmetic give the same text on every run.
        state = state * 1664525u + 1013904223u;
        text += static_cast<char>("abcdefgh  \n"[(state >> 24) % 11]);
    }
    std::vector<unsigned char> first = Compress(text), second = Compress("tail");
    EXPECT_LT(first.size(), text.size());
    std::vector<unsigned char> both = first;
    both.insert(both.end(), second.begin(), second.end());
    std::string out(text.size(), 0);
    // This form gets no input length, so it must find the end of the first block from the data
    // itself.
    const unsigned char* next = TCompressRaw::Decompress(both.data(), reinterpret_cast<unsigned char*>(out.data()));
    EXPECT_EQ(out, text);
    ASSERT_EQ(next, both.data() + first.size());
    std::string tail(4, 0);
    TCompressRaw::Decompress(next, reinterpret_cast<unsigned char*>(tail.data()));
    EXPECT_EQ(tail, "tail");
}

TEST(TCompressRaw, DamagedBlocksNeverWritePastTheOutput) {
    std::vector<unsigned char> good = Compress(std::string(100, 'z'));
    std::vector<unsigned char> shortSize = good;
    shortSize[0] = 10;                                                                    // claims 10 bytes, holds 100
    std::vector<unsigned char> reachesBack = Bytes({5, 0, 0, 0, 0x01, 0x05, 0x00, 0, 0}); // distance 6 at 0
    // Seven bytes cover the size, the flags, z and half of the first token.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + 7);
    for (const auto& block : {shortSize, reachesBack, truncated}) {
        // The buffer has exactly the size the header claims, so one extra byte would land outside
        // it.
        std::vector<unsigned char> out(static_cast<size_t>(TCompressRaw::GetDecompSize(block.data())));
        EXPECT_EQ(TCompressRaw::Decompress(block.data(), static_cast<int>(block.size()), out.data(),
                                           static_cast<int>(out.size())),
                  nullptr);
    }
    std::vector<unsigned char> out(10);
    EXPECT_EQ(TCompressRaw::Decompress(shortSize.data(), out.data()), nullptr);
}
