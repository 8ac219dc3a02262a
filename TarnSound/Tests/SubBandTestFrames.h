#pragma once
// Hand-made sub-band frames for the codec tests: a frame is described field
// by field and written with TBitStream, lengths patched in afterwards.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "TarnSound/SubBand/BitStream.h"
#include "TarnSound/SubBand/FrameDecoder.h"

struct TTestBand {
    int mAllocation = 0;
    int mSelection = 0;           // 0..3
    int mIndices[3] = {0, 0, 0};  // the indices the selection sends, in order
    std::vector<uint32_t> mCodes; // 12 codewords (grouped) or 36 codes
};

struct TTestChannel {
    std::vector<TTestBand> mBands; // bands 0..n
};

struct TTestFrame {
    int mPeak = 0;
    std::vector<uint8_t> mUserData;
    int mWidths[4] = {-1, -1, -1, -1}; // -1: the width the allocations need
    std::vector<TTestChannel> mChannels;
};

inline int SentIndices(int selection) { return selection == 0 ? 3 : selection == 2 ? 1 : 2; }

// Appends the frame at the stream's write position; returns its bit count.
inline uint32_t WriteTestFrame(TBitStream& out, const TTestFrame& frame) {
    int widths[4];
    for (int g = 0; g < 4; ++g) {
        int maximum = 0;
        for (const TTestChannel& channel : frame.mChannels)
            for (size_t b = 8 * g; b < channel.mBands.size() && b < size_t(8 * g + 8); ++b)
                maximum = std::max(maximum, channel.mBands[b].mAllocation);
        widths[g] = frame.mWidths[g] >= 0 ? frame.mWidths[g] : AllocationWidth(maximum);
    }
    const uint32_t start = out.GetBitPosition();
    out.WriteBits(0, 14);
    out.WriteBits(uint32_t(frame.mPeak), 7);
    out.WriteBits(frame.mUserData.empty() ? 0 : 1, 1);
    if (!frame.mUserData.empty()) {
        out.WriteBits(uint32_t(frame.mUserData.size() - 1), 5);
        for (uint8_t byte : frame.mUserData) out.WriteBits(byte, 8);
    }
    out.WriteBits(uint32_t(widths[0] + 5 * widths[1] + 25 * widths[2] + 125 * widths[3]), 10);
    for (const TTestChannel& channel : frame.mChannels) {
        const uint32_t lengthAt = out.GetBitPosition();
        out.WriteBits(0, 14);
        const uint32_t channelStart = out.GetBitPosition();
        out.WriteBits(uint32_t(channel.mBands.size() - 1), 5);
        for (size_t b = 0; b < channel.mBands.size(); ++b)
            out.WriteBits(uint32_t(channel.mBands[b].mAllocation), widths[b / 8]);
        for (const TTestBand& band : channel.mBands) {
            if (!band.mAllocation) continue;
            out.WriteBits(uint32_t(band.mSelection), 2);
            for (int i = 0; i < SentIndices(band.mSelection); ++i) out.WriteBits(uint32_t(band.mIndices[i]), 6);
        }
        for (const TTestBand& band : channel.mBands) {
            if (!band.mAllocation) continue;
            const TQuantClass& quant = GetQuantClass(band.mAllocation);
            const int bits = quant.mGrouped ? quant.mCodewordBits : quant.mSampleBits;
            for (uint32_t code : band.mCodes) out.WriteBits(code, bits);
        }
        const uint32_t end = out.GetBitPosition();
        out.SetBitPosition(lengthAt);
        out.WriteBits(end - channelStart, 14);
        out.SetBitPosition(end);
    }
    const uint32_t end = out.GetBitPosition();
    out.SetBitPosition(start);
    out.WriteBits(end - start, 14);
    out.SetBitPosition(end);
    return end - start;
}

// A band of one allocation whose codes are all `code` (codewords for grouped
// classes), with one scale-factor index for all three parts.
inline TTestBand UniformBand(int allocation, int index, uint32_t code) {
    TTestBand band;
    band.mAllocation = allocation;
    band.mSelection = 2;
    band.mIndices[0] = index;
    band.mCodes.assign(GetQuantClass(allocation).mGrouped ? 12 : 36, code);
    return band;
}
