#pragma once
// TSubBandResource: one sub-band coded wave. The object holds the wave's
// 8-byte header and its block table and remembers in which file and at which
// position its body lies; the frames themselves are read block by block by
// the streams, never with the resource.
//
// Body layout (little-endian): the header as one 64-bit bit field, then one
// 10-byte entry per block, then the blocks back to back. Each block holds a
// run of whole frames, bit-packed, and starts on a byte boundary.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

class TSubBandResource;
class TBitStream;
struct EncoderOptions;

constexpr float kSecondsPerFrame = 0.026122449f;
constexpr uint32_t kSubBandSync = 7;
constexpr uint32_t kSubBandHeaderBytes = 8;
constexpr uint32_t kBlockEntryBytes = 10;
constexpr uint32_t kMaxBlockBytes = 8192;
constexpr uint32_t kMaxBlockBits = kMaxBlockBytes * 8;
constexpr uint32_t kMaxWaveChannels = 8;
constexpr int kRawFileNameSize = 260;
// The encoder quality of a wave that no compression rule names.
constexpr float kDefaultQuality = 4.0f;

// One entry of the block table. Offsets count from the start of the header.
struct TSubBandBlock {
    uint16_t mFirstFrame;
    uint16_t mFrameCount;
    uint32_t mOffset;
    uint16_t mByteSize;
};

// The fields of the 8-byte header.
struct TSubBandHeader {
    uint32_t mSync;
    uint32_t mFrameCount;
    uint32_t mChannelCount; // 1..8
    uint32_t mBlockCount;
    uint32_t mQualityCode; // quality x 10, 7 bits
    uint32_t mPeakGain;    // 0..127

    static TSubBandHeader Decode(const unsigned char bytes[kSubBandHeaderBytes]);
    void Encode(unsigned char bytes[kSubBandHeaderBytes]) const;
};

// The fewest bits any frame of that many channels can take: the frame's own
// fields and, per channel, its length and highest-band fields.
constexpr uint32_t MinimumFrameBits(uint32_t channels) { return 14 + 7 + 1 + 10 + channels * (14 + 5); }

struct TSubBandResourceTraits {
    typedef TSubBandResource TResourceClass;
    static const char* TypeName() { return "TSubBandResource"; }
    static constexpr int AsciiVersion = 0;
    static constexpr int BinaryVersion = 2;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = true;
    static constexpr bool Dependencies = false;
};

class TSubBandResourceFactory : public TResourceFactoryOf<TSubBandResourceTraits> {};

class TSubBandResource : public TResource {
public:
    typedef TString TText;

    TSubBandResource();
    TSubBandResource(const TSubBandResource& other) = default;
    TSubBandResource& operator=(const TSubBandResource& other) = default;
    ~TSubBandResource() override = default;

    // There is no text form: loading one does nothing, saving one fails.
    TError LoadAscii(TFileObj* file) override { return kErrOk; }
    TError SaveAscii(TFileObj* file) override { return kErrFail; }
    // Reads the header and the block table at the file's position and checks
    // them against each other and the file's length. On success the file is
    // left at the start of the body; on failure GetLastError names the file
    // and the fault.
    TError LoadBinary(TFileObj* file) override;
    // Compiles the resource's source wave into the body, at the quality the
    // compression rules give the file's name. On failure GetLastError names
    // the source and the fault.
    TError SaveBinary(TFileObj* file) override;
    bool IsValidVersion(uint32_t version, bool ascii) override { return !ascii && (version == 1 || version == 2); }
    TResourceFactory* GetFactory() override { return &mFactory; }

    float GetDuration() const { return float(mFrameCount) * kSecondsPerFrame; }
    uint32_t GetPeakGain() const { return mPeakGain; }
    uint32_t GetHeaderSize() const { return mHeaderSize; }
    void GetRawFile(TText& name) const { name = mRawFile; }
    uint32_t GetSync() const { return mSync; }
    uint32_t GetFrameCount() const { return mFrameCount; }
    uint32_t GetChannelCount() const { return mChannelCount; }
    uint32_t GetBlockCount() const { return mBlockCount; }
    float GetQuality() const { return mQuality; }
    const TLibVector<TSubBandBlock>& GetBlocks() const { return mBlocks; }
    const TText& GetLastError() const { return mLastError; }

    static TSubBandResourceFactory mFactory;

    // The path of the source wave: the bank's source folder and the entry's
    // source file; empty when the resource belongs to no bank.
    TText GetSourceWavePath() const;
    // Whether the source wave can be read as one; when it cannot,
    // GetLastError names the file and the fault. The resource system asks
    // this before it compiles the wave automatically, so that a broken or
    // missing source never replaces a compiled file made earlier.
    bool CheckSourceWave();

private:
    TError Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool ReadBlockTable(TFileObj* file);
    bool CheckBlockTable(TFileObj* file);
    // Encodes the source wave into the body at the file's position and sets
    // the header fields to what was written.
    bool CompressFromSource(TFileObj* file, const EncoderOptions& options);

    uint32_t mHeaderSize;
    char mRawFile[kRawFileNameSize];
    uint32_t mSync;
    uint32_t mFrameCount;
    uint32_t mChannelCount;
    uint32_t mBlockCount;
    float mQuality;
    uint32_t mPeakGain;
    TLibVector<TSubBandBlock> mBlocks;
    TText mLastError;
};

// One finished frame for the container writer: its bits and their count.
struct TSubBandFrameBits {
    const TBitStream* mBits;
    uint32_t mBitCount;
};

// Splits frames into blocks greedily: a block takes frames while its bits
// stay within 65,536, block 0 counting the header and table bits given.
// Offsets count from the end of the table.
TLibVector<TSubBandBlock> PartitionSubBandBlocks(const TSubBandFrameBits* frames, uint32_t frameCount,
                                                 uint32_t headerBits);

// Writes a whole body at the file's position: header, block table, blocks.
// Fails, writing nothing, when a frame is longer than a block can hold or
// there are more frames or blocks than the header can count.
bool WriteSubBandContainer(TFileObj* file, const TSubBandFrameBits* frames, uint32_t frameCount, uint32_t channelCount,
                           float quality, uint32_t peakGain, TLibVector<TSubBandBlock>* tableOut = nullptr);
