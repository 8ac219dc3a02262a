#pragma once
// Source waves with hand-made chunk layouts for the reader and encoder
// tests: a "fmt " chunk of chosen fields, then any chunks, then "data".
#include <cstdint>
#include <string>
#include <vector>

namespace sourcewave {

inline void PutU16(std::string& out, uint32_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8 & 0xFF));
}
inline void PutU32(std::string& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

struct TChunk {
    std::string mId;
    std::string mBody;
    uint32_t mClaimedSize = 0xFFFFFFFF; // the size field; the body's size when left alone
};

struct TLayout {
    uint16_t mTag = 1;
    uint16_t mChannels = 1;
    uint32_t mRate = 44100;
    uint16_t mBits = 16;
    std::vector<TChunk> mBefore;  // chunks before "fmt "
    std::vector<TChunk> mBetween; // chunks between "fmt " and "data"
    std::vector<int16_t> mSamples;
    uint32_t mClaimedDataSize = 0xFFFFFFFF;
};

inline void PutChunk(std::string& out, const TChunk& chunk) {
    out += chunk.mId;
    PutU32(out, chunk.mClaimedSize == 0xFFFFFFFF ? uint32_t(chunk.mBody.size()) : chunk.mClaimedSize);
    out += chunk.mBody;
}

inline std::string Bytes(const TLayout& layout) {
    std::string body = "WAVE";
    for (const TChunk& chunk : layout.mBefore) PutChunk(body, chunk);
    std::string fmt;
    PutU16(fmt, layout.mTag);
    PutU16(fmt, layout.mChannels);
    PutU32(fmt, layout.mRate);
    PutU32(fmt, layout.mRate * layout.mChannels * layout.mBits / 8);
    PutU16(fmt, layout.mChannels * layout.mBits / 8);
    PutU16(fmt, layout.mBits);
    PutChunk(body, TChunk{"fmt ", fmt});
    for (const TChunk& chunk : layout.mBetween) PutChunk(body, chunk);
    std::string data;
    for (int16_t sample : layout.mSamples) PutU16(data, uint16_t(sample));
    PutChunk(body, TChunk{"data", data, layout.mClaimedDataSize});
    std::string out = "RIFF";
    PutU32(out, uint32_t(body.size()));
    return out + body;
}

} // namespace sourcewave
