/*
 * Exercises the sub-band wave container from both ends: frames are built in memory, written as a
 * container, then read back through the header decoder, the resource loader and the frame decoder.
 * TFrameSet supplies the frames, Body turns them into container bytes, and Load places those bytes
 * behind a prefix in a scratch file, so that a position counted from the body cannot pass for one
 * counted from the file. The file stays open after a load, which lets tests check where the loader
 * left it. Other tests feed damaged containers or out-of-range values and expect a refusal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/SubBand/FrameDecoder.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TarnSound/Tests/SubBandTestFrames.h"

namespace {

// Frames for container tests: either real one-channel frames with a given
// peak, or raw bit strings of a given length.
struct TFrameSet {
    // Owns the bit strings that mFrames points into. Each stream sits behind its own pointer, so
    // growth of this vector leaves the addresses unchanged; the set must outlive every use of
    // mFrames.
    std::vector<std::unique_ptr<TBitStream>> mBits;
    std::vector<TSubBandFrameBits> mFrames;

    // The bit count comes from WriteTestFrame rather than from the trimmed buffer, because a frame
    // need not end on a byte boundary. Tests that decode the wave again use the peak as a frame
    // number.
    void AddDecodable(int peak, int allocation = 5, int bands = 1) {
        auto bits = std::make_unique<TBitStream>();
        bits->Allocate(8192);
        TTestFrame frame;
        frame.mPeak = peak;
        frame.mChannels.push_back(TTestChannel{std::vector<TTestBand>(bands, UniformBand(allocation, 3, 14))});
        const uint32_t count = WriteTestFrame(*bits, frame);
        bits->Trim();
        // The raw pointer is taken here, before the next line moves the owner away.
        mFrames.push_back(TSubBandFrameBits{bits.get(), count});
        mBits.push_back(std::move(bits));
    }
    void AddRaw(uint32_t bitCount, std::mt19937& random) {
        auto bits = std::make_unique<TBitStream>();
        // Rounded up to whole bytes: 1001 bits need 126.
        bits->Allocate((bitCount + 7) / 8);
        for (uint32_t written = 0; written < bitCount;) {
            // Sixteen bits at a time, then the rest: 1001 bits become 62 writes of 16 and one of
            // 9.
            const int n = bitCount - written < 16 ? int(bitCount - written) : 16;
            bits->WriteBits(random(), n);
            written += uint32_t(n);
        }
        mFrames.push_back(TSubBandFrameBits{bits.get(), bitCount});
        mBits.push_back(std::move(bits));
    }
};

// Writes the frames to a memory file and returns the container's bytes. The string gets an
// explicit length, since the bytes may include zeros. The checks are EXPECTs because a fatal
// ASSERT cannot be used in a function that returns a value.
std::string Body(const TFrameSet& set, uint32_t channels = 1, float quality = 4.0f, uint32_t peak = 90) {
    TManagedFileBuf file;
    EXPECT_TRUE(file.Open(0x4, 0));
    EXPECT_TRUE(
        WriteSubBandContainer(&file, set.mFrames.data(), uint32_t(set.mFrames.size()), channels, quality, peak));
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
}

std::string HeaderBytes(const TSubBandHeader& header) {
    unsigned char bytes[8];
    header.Encode(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), 8);
}

class SubBandResourceTest : public ::testing::Test {
protected:
    // Writes the body behind a few bytes of something else, as in a bank
    // file, and loads it from there.
    void TearDown() override {
        // Null until the first Load, and for the whole of a test that loads nothing.
        if (mFile) mFile->Close();
    }
    TError Load(const std::string& body, const std::string& leaf = "wave.sbw") {
        // Closes the file of an earlier Load, so that a test can load several bodies in turn.
        TearDown();
        mPath = mDir / leaf;
        mDir.WriteFile(leaf, std::string(kPrefix, 'R') + body);
        mFile = std::make_unique<TRealFile>();
        EXPECT_TRUE(mFile->Open(mPath.c_str(), 0x2));
        // LoadBinary starts at the current position, so the file must stand at the body and not at
        // the prefix.
        EXPECT_TRUE(mFile->Seek(kPrefix, TFileObj::SeekStart));
        // A fresh resource for each load: blocks or error text from an earlier one cannot leak
        // into the checks. References into the old block table end here.
        mWave = std::make_unique<TSubBandResource>();
        return mWave->LoadBinary(mFile.get());
    }
    // Reads from wave.sbw, so it fits only a Load under the default name. The offset counts from
    // the body; GetHeaderSize adds the body's place in the file, here 5.
    std::string ReadBack(uint32_t offset, uint32_t bytes) {
        return mDir.ReadFile("wave.sbw").substr(mWave->GetHeaderSize() + offset, bytes);
    }

    static constexpr int kPrefix = 5;
    TScratchDir mDir;
    std::string mPath;
    std::unique_ptr<TRealFile> mFile;
    std::unique_ptr<TSubBandResource> mWave;
};

} // namespace

TEST(SubBandHeader, FieldsSitAtTheirBits) {
    const TSubBandHeader header{7, 38, 8, 2, 40, 99};
    unsigned char bytes[8];
    header.Encode(bytes);
    uint64_t bits = 0;
    // Starts at byte 7 so that byte 0 ends up in the lowest bits, which makes the header one
    // little-endian 64-bit number.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
    EXPECT_EQ(bits & 0xF, 7u);
    EXPECT_EQ(bits >> 4 & 0xFFFF, 38u);
    EXPECT_EQ(bits >> 20 & 0x7, 7u); // eight channels
    EXPECT_EQ(bits >> 23 & 0xFFFF, 2u);
    EXPECT_EQ(bits >> 39 & 0x7F, 40u);
    EXPECT_EQ(bits >> 46 & 0x7F, 99u);
    // The fields take 4 + 16 + 3 + 16 + 7 + 7 = 53 bits; the remaining eleven must be zero.
    EXPECT_EQ(bits >> 53, 0u);

    const TSubBandHeader back = TSubBandHeader::Decode(bytes);
    EXPECT_EQ(back.mChannelCount, 8u);
    EXPECT_EQ(back.mQualityCode, 40u);
    EXPECT_EQ(back.mPeakGain, 99u);
    // Byte 2 holds bits 16 to 23, so the mask 0x8F clears its bits 4 to 6. The count is stored
    // less one: eight channels as 7, and a stored 0 reads as one.
    bytes[2] &= 0x8F; // channel bits 20-22 = 0
    EXPECT_EQ(TSubBandHeader::Decode(bytes).mChannelCount, 1u);
}

TEST(SubBandResourceType, FactoryAndVersions) {
    TResourceFactory& factory = TSubBandResource::mFactory;
    EXPECT_STREQ(static_cast<const char*>(factory.GetTypeName()), "TSubBandResource");
    EXPECT_EQ(factory.GetTypeID(), TResource::StrToID("TSubBandResource"));
    EXPECT_EQ(factory.GetVersion(true), 0);
    EXPECT_EQ(factory.GetVersion(false), 2);
    EXPECT_TRUE(factory.IsAsciiVersioned());
    EXPECT_TRUE(factory.HasAsciiForm());
    EXPECT_TRUE(factory.IsCompilable());
    EXPECT_FALSE(factory.HasDependencies());

    TResource* made = factory.Create();
    ASSERT_NE(made, nullptr);
    auto* wave = static_cast<TSubBandResource*>(made);
    EXPECT_EQ(wave->GetFactory(), &TSubBandResource::mFactory);
    // A new resource starts at 127, the largest value the seven-bit peak field can hold.
    EXPECT_EQ(wave->GetPeakGain(), 127u);
    EXPECT_EQ(wave->GetFrameCount(), 0u);
    // Probes one step outside the accepted range at each end: 0 and 3 are refused, 1 and 2 pass.
    EXPECT_FALSE(wave->IsValidVersion(0, false));
    EXPECT_TRUE(wave->IsValidVersion(1, false));
    EXPECT_TRUE(wave->IsValidVersion(2, false));
    EXPECT_FALSE(wave->IsValidVersion(3, false));
    EXPECT_FALSE(wave->IsValidVersion(2, true));
    EXPECT_TRUE(bool(wave->LoadAscii(nullptr)));
    EXPECT_FALSE(bool(wave->SaveAscii(nullptr)));
    factory.Destroy(made);
    // Destroying null must be harmless.
    factory.Destroy(nullptr);
}

TEST_F(SubBandResourceTest, AnEmptyWaveLoadsAndLeavesTheFileAtItsBody) {
    // No frames and no blocks, so the body is the eight header bytes with no table behind them.
    // The loader must put the file back to 5, not leave it at 13. Quality code 100 reads as 10.0.
    ASSERT_TRUE(bool(Load(HeaderBytes({7, 0, 2, 0, 100, 0}))));
    EXPECT_EQ(mWave->GetDuration(), 0.0f);
    EXPECT_EQ(mWave->GetHeaderSize(), uint32_t(kPrefix));
    EXPECT_EQ(mFile->GetPos(), kPrefix);
    EXPECT_EQ(mWave->GetChannelCount(), 2u);
    EXPECT_FLOAT_EQ(mWave->GetQuality(), 10.0f);
    TSubBandResource::TText raw;
    mWave->GetRawFile(raw);
    EXPECT_EQ(std::string(raw), mPath);
}

TEST_F(SubBandResourceTest, AWaveReadsBackItsHeaderAndBlockTable) {
    TFrameSet set;
    for (int i = 0; i < 38; ++i) set.AddDecodable(i);
    ASSERT_TRUE(bool(Load(Body(set, 1, 4.0f, 90))));
    EXPECT_EQ(mFile->GetPos(), kPrefix);
    EXPECT_EQ(mWave->GetFrameCount(), 38u);
    // 38 frames at 38.28125 frames a second last 0.99265 seconds.
    EXPECT_NEAR(mWave->GetDuration(), 0.99265306f, 1e-6);
    EXPECT_FLOAT_EQ(mWave->GetQuality(), 4.0f);
    EXPECT_EQ(mWave->GetPeakGain(), 90u);
    ASSERT_EQ(mWave->GetBlockCount(), 1u);
    const TSubBandBlock& block = mWave->GetBlocks()[0];
    // Counted from the start of the body: 8 header bytes and one table entry of 10. The file
    // prefix is not included.
    EXPECT_EQ(block.mOffset, 18u);
    EXPECT_EQ(block.mFirstFrame, 0u);
    EXPECT_EQ(block.mFrameCount, 38u);
}

TEST_F(SubBandResourceTest, TheLongestWaveSpansManyBlocks) {
    TFrameSet set;
    // 65535 is the most the 16-bit frame count can hold, and the mask keeps each peak within seven
    // bits. At 38.28125 frames a second this lasts about 1711.9 seconds.
    for (int i = 0; i < 65535; ++i) set.AddDecodable(i & 127, 0);
    ASSERT_TRUE(bool(Load(Body(set))));
    EXPECT_NEAR(mWave->GetDuration(), 1711.935f, 0.01f);
    EXPECT_GT(mWave->GetBlockCount(), 1u);
}

TEST_F(SubBandResourceTest, BlocksDecodeWhereTheTableSaysTheyAre) {
    // Large frames force several blocks; each block is read from the file the
    // way streams do and every frame must decode in order.
    TFrameSet set;
    for (int i = 0; i < 60; ++i) set.AddDecodable(i, 15, 4);
    ASSERT_TRUE(bool(Load(Body(set))));
    ASSERT_GT(mWave->GetBlockCount(), 2u);

    TSubBandDecoder decoder;
    auto rows = std::make_unique<TMultiChannelFrameBuffer>();
    decoder.mOutput = rows.get();
    decoder.SetChannels(1);
    int frame = 0;
    for (uint32_t b = 0; b < mWave->GetBlockCount(); ++b) {
        const TSubBandBlock& block = mWave->GetBlocks()[b];
        ASSERT_EQ(block.mFirstFrame, uint32_t(frame));
        // Block 0 is read from the start of the body, table and all.
        const uint32_t from = b == 0 ? 0 : block.mOffset;
        const std::string bytes = ReadBack(from, block.mOffset - from + block.mByteSize);
        TBitStream data;
        ASSERT_TRUE(data.Allocate(uint32_t(bytes.size())));
        std::memcpy(data.GetBuffer(), bytes.data(), bytes.size());
        // Skips the header's 64 bits and 80 bits for each table entry; the frames of block 0
        // follow without a gap.
        if (b == 0) data.SetReadPosition(64 + 80 * mWave->GetBlockCount());
        for (int f = 0; f < block.mFrameCount; ++f, ++frame) {
            ASSERT_TRUE(decoder.DecodeFrame(data)) << "frame " << frame;
            // Frame i was written with peak i, so a skipped or repeated frame shows up as a wrong
            // number.
            ASSERT_EQ(decoder.GetFramePeak(), frame);
        }
        // After the last frame less than one byte of the block may be left, so a size with spare
        // bytes in it would fail here.
        EXPECT_EQ((data.GetReadPosition() + 7) / 8, data.GetByteSize());
    }
    EXPECT_EQ(frame, 60);
}

TEST_F(SubBandResourceTest, FramesAreCopiedBitExactlyIntoLaterBlocks) {
    std::mt19937 random(1);
    TFrameSet set;
    // A block holds 65536 bits, and the first one also carries the header and both table entries,
    // which leaves 65312. One bit more would not fit.
    set.AddRaw(65536 - 64 - 2 * 80, random); // fills block 0 to the bit
    // This frame opens block 1 and ends at bit 1001, so the next one starts one bit into a byte
    // and must be shifted as it is copied. Together they make 1016 bits, exactly 127 bytes.
    set.AddRaw(1001, random);
    set.AddRaw(15, random);
    ASSERT_TRUE(bool(Load(Body(set))));
    ASSERT_EQ(mWave->GetBlockCount(), 2u);
    const TSubBandBlock& block = mWave->GetBlocks()[1];
    EXPECT_EQ(block.mFirstFrame, 1u);
    EXPECT_EQ(block.mFrameCount, 2u);
    EXPECT_EQ(block.mByteSize, 127u);
    EXPECT_EQ(block.mOffset, mWave->GetBlocks()[0].mOffset + mWave->GetBlocks()[0].mByteSize);

    const std::string bytes = ReadBack(block.mOffset, 127);
    TBitReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), 127 * 8);
    // The reader gets a copy with four zero bytes added, because the last read below starts at bit
    // 1016, just past the block's 127 bytes. The copy must live as long as the reader.
    std::string padded = bytes + std::string(4, '\0');
    reader.mBuffer = reinterpret_cast<const unsigned char*>(padded.data());
    for (int f = 1; f <= 2; ++f) {
        TBitReader original = set.mFrames[f].mBits->GetReader();
        for (uint32_t bit = 0; bit < set.mFrames[f].mBitCount; ++bit)
            ASSERT_EQ(reader.ReadBits(1), original.ReadBits(1)) << "frame " << f << " bit " << bit;
    }
    EXPECT_EQ(reader.mPosition, 1016u);
    EXPECT_EQ(reader.ReadBits(8), 0u); // zero padding
}

TEST(SubBandContainer, HeaderAndTableBeyondOneBlockLeaveBlockZeroEmpty) {
    // Null bit strings suffice, as partitioning needs only the lengths.
    std::vector<TSubBandFrameBits> frames(3, TSubBandFrameBits{nullptr, 1000});
    // The start position is already 8 bits beyond the first block's 65536. Block 0 stays in the
    // table with no frames, and all three frames go to block 1: 3000 bits, or 375 bytes.
    const auto blocks = PartitionSubBandBlocks(frames.data(), 3, 65536 + 8);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].mFrameCount, 0u);
    EXPECT_EQ(blocks[0].mByteSize, 0u);
    EXPECT_EQ(blocks[1].mFirstFrame, 0u);
    EXPECT_EQ(blocks[1].mFrameCount, 3u);
    EXPECT_EQ(blocks[1].mByteSize, 375u);
}

TEST(SubBandContainer, RefusesWhatTheFormatCannotHold) {
    TBitStream big;
    // One byte more than a block, so that the overlong frame is backed by real storage.
    big.Allocate(kMaxBlockBytes + 1);
    const TSubBandFrameBits tooLong{&big, kMaxBlockBits + 1};
    TManagedFileBuf file;
    ASSERT_TRUE(file.Open(0x4, 0));
    EXPECT_FALSE(WriteSubBandContainer(&file, &tooLong, 1, 1, 4.0f, 0));
    // Nine channels do not fit the three-bit field, which ends at eight. With no frames given, the
    // channel count is the one thing to refuse.
    EXPECT_FALSE(WriteSubBandContainer(&file, nullptr, 0, 9, 4.0f, 0));
    // Both refusals must come before the first byte is written.
    EXPECT_EQ(file.Length(), 0);
}

TEST_F(SubBandResourceTest, BrokenFilesFailWithAnErrorNamingTheFile) {
    TFrameSet set;
    for (int i = 0; i < 60; ++i) set.AddDecodable(i, 15, 4);
    const std::string good = Body(set);
    // The intact wave is loaded first, since the cases below take their block count, offset and
    // first frame from it.
    ASSERT_TRUE(bool(Load(good)));
    const uint32_t blocks = mWave->GetBlockCount();
    ASSERT_GE(blocks, 3u);
    // Patches one little-endian field in a copy of the body. Within a ten-byte entry the first
    // frame is at 0, the frame count at 2, the offset at 4 and the byte size at 8; the size of
    // block 1 is thus at byte 8 + 10 + 8 = 26.
    auto entry = [](std::string body, int index, int field, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) body[8 + 10 * index + field + i] = char(value >> (8 * i));
        return body;
    };
    // Copied out now, because each Load in the loop replaces mWave.
    const uint32_t offset1 = mWave->GetBlocks()[1].mOffset;
    TSubBandHeader moreFrames = TSubBandHeader::Decode(reinterpret_cast<const unsigned char*>(good.data()));
    moreFrames.mFrameCount += 1;

    // Each body breaks one rule and names a fragment of the expected message. The short table
    // keeps 12 of its bytes, one entry and a fifth of the next; the oversized block claims 9000
    // bytes against a limit of 8192.
    const struct {
        const char* name;
        std::string body;
        const char* says;
    } cases[] = {
        {"short header", good.substr(0, 5), "header is cut short"},
        {"bad sync", std::string(1, char(good[0] ^ 0x1)) + good.substr(1), "sync"},
        {"short table", good.substr(0, 8 + 12), "block table is cut short"},
        {"truncated blocks", good.substr(0, good.size() - 20), "past the end of the file"},
        {"block 0 moved", entry(good, 0, 4, 8 + 10 * blocks + 1, 4), "block 0 starts at byte"},
        {"frames skipped", entry(good, 1, 0, mWave->GetBlocks()[1].mFirstFrame + 1, 2), "starts at frame"},
        {"overlap", entry(good, 2, 4, offset1, 4), "overlaps"},
        {"oversized block", entry(good, 1, 8, 9000, 2), "more than a block may hold"},
        {"absurd frame count", entry(entry(good, 1, 2, 60000, 2), 2, 0, 65000, 2), "claims 60000 frames"},
        {"header count off", HeaderBytes(moreFrames) + good.substr(8), "header counts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(bool(Load(c.body, "broken.sbw")));
        const std::string error(mWave->GetLastError());
        EXPECT_NE(error.find(mPath), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // A failed load must not leave a partly read table behind.
        EXPECT_TRUE(mWave->GetBlocks().empty());
    }
    // A failed sync leaves the file just past the header.
    EXPECT_FALSE(bool(Load(cases[1].body, "broken.sbw")));
    // 5 + 8 = 13, whereas a load that succeeds returns to 5.
    EXPECT_EQ(mFile->GetPos(), kPrefix + 8);
}

TEST_F(SubBandResourceTest, CompilingAWaveOfNoBankFailsWritingNothing) {
    TManagedFileBuf out;
    ASSERT_TRUE(out.Open(0x4, 0));
    // Never loaded, so it has no wave to compile from; the output must stay empty and the error
    // text must say why.
    TSubBandResource wave;
    EXPECT_EQ(wave.SaveBinary(&out).GetCode(), 0x10000);
    EXPECT_EQ(out.Length(), 0);
    EXPECT_NE(std::string(wave.GetLastError()).find("no source wave"), std::string::npos);
}

TEST(SubBandContainer, QualityIsStoredTimesTenTruncated) {
    const struct {
        float quality;
        uint32_t code;
    } cases[] = {{10.0f, 100}, {4.0f, 40}, {4.59f, 45}, {1.0f, 10}};
    for (const auto& c : cases) {
        TManagedFileBuf file;
        ASSERT_TRUE(file.Open(0x4, 0));
        // A peak of 200 must come out as 127. Keeping just its low seven bits would give 72, so
        // this tells a clamp from a mask. Likewise 4.59 becomes 45, where rounding would give 46.
        ASSERT_TRUE(WriteSubBandContainer(&file, nullptr, 0, 2, c.quality, 200));
        const TSubBandHeader header = TSubBandHeader::Decode(file.GetBuffer());
        EXPECT_EQ(header.mQualityCode, c.code) << c.quality;
        EXPECT_EQ(header.mPeakGain, 127u);
        EXPECT_EQ(header.mChannelCount, 2u);
    }
}
