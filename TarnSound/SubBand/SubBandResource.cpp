/*
 * Loads and compiles a sub-band wave container: a packed 64-bit header, a block table, then blocks
 * of frames joined bit to bit. Loading reads and checks the header and table, not the frames, and
 * on success leaves the file back at the header. Compiling finds the source wave through the
 * resource's bank entry, runs the encoder and fills the same fields a load would. The container
 * writer near the end and the table check in the middle keep the same layout rules, so a change to
 * one needs the matching change in the other. The load and compile failures share one reporting
 * routine, which names the file, so that name is stored first.
 */
#include "TarnSound/SubBand/SubBandResource.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/ResourceErrorReport.h"
#include "TarnSound/SubBand/BitStream.h"
#include "TarnSound/SubBand/CompressionRules.h"
#include "TarnSound/SubBand/SubBandEncoder.h"
#include "TarnBase/General/NotificationManager.h"
#include "TarnBase/General/NotificationRecords.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnSound/SubBand/WavFile.h"

// Its address also serves as an identity: the guard below compares factory pointers to recognise
// sub-band waves.
TSubBandResourceFactory TSubBandResource::mFactory;

namespace {

// Built byte by byte, low byte first, so the result depends on neither alignment nor machine byte
// order: 0x34 0x12 gives 0x1234.
uint16_t ReadU16(const unsigned char* at) { return uint16_t(at[0] | at[1] << 8); }
uint32_t ReadU32(const unsigned char* at) { return LoadWordLE(at); }
void PutU16(unsigned char* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}
// The full value goes into the first call because PutU16 keeps just the low 16 bits.
void PutU32(unsigned char* at, uint32_t value) {
    PutU16(at, value);
    PutU16(at + 2, value >> 16);
}

// Size in bits of the header plus a table of this many blocks, which the partition charges against
// block 0's room.
uint32_t TableBits(uint32_t blocks) { return (kSubBandHeaderBytes + kBlockEntryBytes * blocks) * 8; }

} // namespace

// --- Header ------------------------------------------------------------------

TSubBandHeader TSubBandHeader::Decode(const unsigned char bytes[kSubBandHeaderBytes]) {
    // Starting from the last byte leaves byte 0 in the lowest bits, so each shift below is a bit
    // offset from the start of the header. The fields end at bit 53 and the bits above are
    // ignored.
    uint64_t bits = 0;
    for (int i = kSubBandHeaderBytes - 1; i >= 0; --i) bits = bits << 8 | bytes[i];
    TSubBandHeader header;
    header.mSync = uint32_t(bits & 0xF);
    header.mFrameCount = uint32_t(bits >> 4 & 0xFFFF);
    // The three bits hold the channel count less one, so 0 to 7 mean 1 to 8 channels.
    header.mChannelCount = uint32_t(bits >> 20 & 0x7) + 1;
    header.mBlockCount = uint32_t(bits >> 23 & 0xFFFF);
    header.mQualityCode = uint32_t(bits >> 39 & 0x7F);
    header.mPeakGain = uint32_t(bits >> 46 & 0x7F);
    return header;
}

// Mirrors Decode, and the two must change together. Each field is masked to its width so that an
// oversized value can't spill into its neighbour. A channel count of 0 would wrap to 7 and decode
// as 8, so the caller has to pass at least 1.
void TSubBandHeader::Encode(unsigned char bytes[kSubBandHeaderBytes]) const {
    const uint64_t bits = uint64_t(mSync & 0xF) | uint64_t(mFrameCount & 0xFFFF) << 4 |
                          uint64_t((mChannelCount - 1) & 0x7) << 20 | uint64_t(mBlockCount & 0xFFFF) << 23 |
                          uint64_t(mQualityCode & 0x7F) << 39 | uint64_t(mPeakGain & 0x7F) << 46;
    for (uint32_t i = 0; i < kSubBandHeaderBytes; ++i) bytes[i] = uint8_t(bits >> (8 * i));
}

// --- Resource ------------------------------------------------------------------

namespace {

// Before the resource system compiles a wave automatically, checks that the
// source can be read; when it cannot, the compile is cancelled and the
// compiled file stays as it was. Registered once, with the first wave made.
class TSourceWaveGuard : public TNotificationListener_I {
public:
    void OnNotification(const void* record) override {
        auto* note = const_cast<TNotification_OnAutocompileExport*>(
            static_cast<const TNotification_OnAutocompileExport*>(record));
        TResource* resource = note->mResource;
        // Other resource types are left alone; matching the factory is also what makes the cast on
        // the next line valid.
        if (!resource || resource->GetFactory() != &TSubBandResource::mFactory) return;
        if (!static_cast<TSubBandResource*>(resource)->CheckSourceWave()) note->mHandled = true;
    }
    uintptr_t GetOwner() override { return reinterpret_cast<uintptr_t>(&TSubBandResource::mFactory); }
};

// The static local's initialiser runs once however many waves are constructed, so a single
// listener is added.
void RegisterSourceWaveGuard() {
    static const bool registered = [] {
        GetNotificationManager().AddListener(typeid(TNotification_OnAutocompileExport), new TSourceWaveGuard);
        return true;
    }();
    (void)registered;
}

} // namespace

TSubBandResource::TSubBandResource()
    : mHeaderSize(0), mRawFile{}, mSync(0), mFrameCount(0), mChannelCount(0), mBlockCount(0), mQuality(0.0f),
      mPeakGain(127) {
    RegisterSourceWaveGuard();
}

// Gives an empty path when the resource has no bank entry or the entry has no bank; both callers
// treat that as a failure.
TSubBandResource::TText TSubBandResource::GetSourceWavePath() const {
    TResourceBankEntry_I* entry = GetBankEntry();
    TResourceBank_I* bank = entry ? entry->GetBank() : nullptr;
    return bank ? bank->GetSourcePath().Plus(entry->GetSourcePath(nullptr)) : TText();
}

// Opens the source and closes it again without encoding anything. A failure has already been
// reported through Fail when this returns false.
bool TSubBandResource::CheckSourceWave() {
    const TText path = GetSourceWavePath();
    if (path.IsEmpty()) {
        Fail("cannot be compiled: the resource has no source wave in a bank");
        return false;
    }
    TWavFile source;
    if (!source.OpenForReading(path)) {
        Fail("cannot be compiled from its source wave: %s", source.GetReadError());
        return false;
    }
    source.Close();
    return true;
}

// Formats the detail, wraps it with the file name, stores it as the last error and reports it.
// Text too long for the buffers is cut. It returns kErrFail in every case, so callers can return
// its result directly.
TError TSubBandResource::Fail(const char* format, ...) {
    char detail[520];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof(detail), format, args);
    va_end(args);
    char text[900];
    std::snprintf(text, sizeof(text), "Sub-band wave \"%s\": %s.", mRawFile, detail);
    mLastError = text;
    ReportResourceError("corrupt", text);
    TracewellDebugOutput(text);
    TracewellDebugOutput("\n");
    return kErrFail;
}

TError TSubBandResource::LoadBinary(TFileObj* file) {
    mLastError = "";
    mBlocks.clear();
    // The container may start partway into a larger file. Block offsets count from this position,
    // not from the start of the file.
    mHeaderSize = uint32_t(file->GetPos());
    // Longer names are cut to what the field holds.
    std::snprintf(mRawFile, sizeof(mRawFile), "%s", static_cast<const char*>(file->GetFileName()));

    unsigned char bytes[kSubBandHeaderBytes];
    const int got = file->Read(bytes, int(kSubBandHeaderBytes));
    if (got != int(kSubBandHeaderBytes)) return Fail("the header is cut short (%d of 8 bytes)", got < 0 ? 0 : got);

    const TSubBandHeader header = TSubBandHeader::Decode(bytes);
    mSync = header.mSync;
    mFrameCount = header.mFrameCount;
    mChannelCount = header.mChannelCount;
    mBlockCount = header.mBlockCount;
    // The code counts tenths, so 47 reads back as 4.7.
    mQuality = float(header.mQualityCode) * 0.1f;
    mPeakGain = header.mPeakGain;
    // The fields above are already overwritten here, so after a bad sync they hold what the header
    // said.
    if (mSync != kSubBandSync) return Fail("bad sync field %u in the header, 7 expected", mSync);

    // The order matters: the check works on the entries that the read has just filled in. Both
    // report their own failure, so the branch returns the bare error code.
    if (!ReadBlockTable(file) || !CheckBlockTable(file)) {
        // A rejected table is dropped whole, so no unchecked offsets or sizes stay behind, and the
        // file is left just after the header.
        mBlocks.clear();
        file->Seek(int(mHeaderSize + kSubBandHeaderBytes), TFileObj::SeekStart);
        return kErrFail;
    }
    // Back to the start of the body.
    file->Seek(-int(kSubBandHeaderBytes + kBlockEntryBytes * mBlockCount), TFileObj::SeekCurrent);
    return kErrOk;
}

// Needs mBlockCount from the header. On success the file stands just past the table, which the
// relative seek in LoadBinary relies on.
bool TSubBandResource::ReadBlockTable(TFileObj* file) {
    const uint32_t tableBytes = kBlockEntryBytes * mBlockCount;
    TLibVector<unsigned char> table(tableBytes);
    // With no blocks there is nothing to read, and the zero count passes the length test below.
    const int got = tableBytes ? file->Read(table.data(), int(tableBytes)) : 0;
    if (got != int(tableBytes)) {
        Fail("the block table is cut short (%d of %u bytes for %u blocks)", got < 0 ? 0 : got, tableBytes, mBlockCount);
        return false;
    }
    mBlocks.resize(mBlockCount);
    for (uint32_t i = 0; i < mBlockCount; ++i) {
        const unsigned char* entry = table.data() + kBlockEntryBytes * i;
        // Entry layout: first frame (16 bits), frame count (16), byte offset from the header (32),
        // byte size (16). WriteSubBandContainer stores the same order.
        mBlocks[i] = TSubBandBlock{ReadU16(entry), ReadU16(entry + 2), ReadU32(entry + 4), ReadU16(entry + 8)};
    }
    return true;
}

// Checks that the blocks run in order, cover each frame once and stay inside the file. Gaps
// between later blocks are accepted, overlaps are not. It stops at the first fault.
bool TSubBandResource::CheckBlockTable(TFileObj* file) {
    const uint32_t tableEnd = kSubBandHeaderBytes + kBlockEntryBytes * mBlockCount;
    // The body may sit inside a larger file; all we can hold blocks to is the
    // end of that file.
    const int length = file->Length();
    // Bytes from the header to the end of the file, or 0 when the file ends at or before the
    // header, so the subtraction can't wrap.
    const uint64_t bodyBytes = length > int(mHeaderSize) ? uint64_t(length) - mHeaderSize : 0;
    uint64_t framesSoFar = 0;
    uint64_t previousEnd = tableEnd;
    for (uint32_t i = 0; i < mBlockCount; ++i) {
        const TSubBandBlock& block = mBlocks[i];
        if (i == 0 && block.mOffset != tableEnd) {
            Fail("block 0 starts at byte %u, not right after the block table at %u", block.mOffset, tableEnd);
            return false;
        }
        // Frames must follow on without gaps or repeats: if block 0 holds 10 frames, block 1 has
        // to start at frame 10.
        if (block.mFirstFrame != framesSoFar) {
            Fail("block %u starts at frame %u, %llu expected", i, unsigned(block.mFirstFrame),
                 static_cast<unsigned long long>(framesSoFar));
            return false;
        }
        if (block.mOffset < previousEnd) {
            Fail("block %u at byte %u overlaps the data before it", i, block.mOffset);
            return false;
        }
        // Block 0 shares its allowance with the header and table, as in the partition below. The
        // min turns a table larger than a whole block into a limit of 0 instead of an unsigned
        // wrap.
        const uint64_t limit =
            i == 0 ? uint64_t(kMaxBlockBytes) - std::min<uint64_t>(tableEnd, kMaxBlockBytes) : kMaxBlockBytes;
        if (block.mByteSize > limit) {
            Fail("block %u is %u bytes long, more than a block may hold (%llu)", i, unsigned(block.mByteSize),
                 static_cast<unsigned long long>(limit));
            return false;
        }
        // Summed in 64 bits, since a 32-bit offset near its maximum plus the size would wrap and
        // pass the test below.
        const uint64_t end = uint64_t(block.mOffset) + block.mByteSize;
        // A length of zero or less skips this test.
        if (length > 0 && end > bodyBytes) {
            Fail("block %u (bytes %u to %llu) lies past the end of the file (%llu bytes of body)", i, block.mOffset,
                 static_cast<unsigned long long>(end), static_cast<unsigned long long>(bodyBytes));
            return false;
        }
        // Rejects a frame count that could not fit even if each frame had the minimum size for
        // this channel count.
        if (uint64_t(block.mFrameCount) * MinimumFrameBits(mChannelCount) > uint64_t(block.mByteSize) * 8) {
            Fail("block %u claims %u frames in %u bytes", i, unsigned(block.mFrameCount), unsigned(block.mByteSize));
            return false;
        }
        framesSoFar += block.mFrameCount;
        previousEnd = end;
    }
    if (framesSoFar != mFrameCount) {
        Fail("the blocks hold %llu frames but the header counts %u", static_cast<unsigned long long>(framesSoFar),
             mFrameCount);
        return false;
    }
    return true;
}

// The file name is stored before anything else uses it: the quality lookup takes it and Fail
// prints it.
TError TSubBandResource::SaveBinary(TFileObj* file) {
    mLastError = "";
    mHeaderSize = uint32_t(file->GetPos());
    std::snprintf(mRawFile, sizeof(mRawFile), "%s", static_cast<const char*>(file->GetFileName()));
    float quality = GetCompressionQuality(mRawFile);
    // A negative result from the lookup selects the default quality.
    if (quality < 0.0f) quality = kDefaultQuality;
    return CompressFromSource(file, EncoderOptions::FromQuality(quality)) ? kErrOk : kErrFail;
}

bool TSubBandResource::CompressFromSource(TFileObj* file, const EncoderOptions& options) {
    const TText source = GetSourceWavePath();
    if (source.IsEmpty()) {
        Fail("cannot be compiled: the resource has no source wave in a bank");
        return false;
    }
    const TEncodeResult result = EncodeSourceWave(source, file, options);
    if (!result.mOk) {
        Fail("cannot be compiled from its source wave: %s", static_cast<const char*>(result.mError));
        return false;
    }
    // Reached only after a successful encode, so a failed one leaves these fields as they were.
    mSync = kSubBandSync;
    mFrameCount = result.mFrameCount;
    mChannelCount = result.mChannelCount;
    mBlockCount = result.mBlockCount;
    // Rounds down to the tenths the header can store, so the field matches what a later load would
    // give: 7.25 becomes code 72, then 7.2.
    mQuality = float(int(result.mQuality * 10.0f) & 0x7F) * 0.1f;
    mPeakGain = result.mPeakGain;
    mBlocks = result.mBlocks;
    return true;
}

// --- Container writer ------------------------------------------------------------

TLibVector<TSubBandBlock> PartitionSubBandBlocks(const TSubBandFrameBits* frames, uint32_t frameCount,
                                                 uint32_t headerBits) {
    // Fills blocks greedily, never splitting a frame. Offsets are relative to the end of the
    // table; the caller adds the table's size. Frame numbers are stored in 16 bits, so the caller
    // must bound the frame count.
    TLibVector<TSubBandBlock> blocks;
    uint64_t position = 0; // bits from the end of the table
    uint64_t blockStart = 0;
    // Room used in the current block. It starts with the header and table for block 0 and at 0 for
    // later blocks, while position counts frame data and padding alone.
    uint64_t count = headerBits;
    TSubBandBlock current{0, 0, 0, 0};
    auto close = [&](uint32_t nextFrame) {
        // Pads to a whole byte so that the next block starts on one: frames of 100 and 101 bits
        // end at 201, move to 208 and give 26 bytes.
        position = (position + 7) & ~uint64_t(7);
        current.mFrameCount = uint16_t(nextFrame - current.mFirstFrame);
        current.mByteSize = uint16_t((position - blockStart) / 8);
        blocks.push_back(current);
    };
    for (uint32_t f = 0; f < frameCount; ++f) {
        const uint32_t bits = frames[f].mBitCount;
        // If frame 0 doesn't fit beside the table, block 0 is closed with no frames and frame 0
        // opens block 1.
        if (count + bits > kMaxBlockBits) {
            close(f);
            blockStart = position;
            current = TSubBandBlock{uint16_t(f), 0, uint32_t(position / 8), 0};
            count = 0;
        }
        count += bits;
        position += bits;
    }
    // Closes the block still open. With no frames at all this still yields one empty block.
    close(frameCount);
    return blocks;
}

namespace {

// Appends n bits of a frame to the block buffer, 16 at a time.
void CopyBits(TBitStream& block, const TBitStream& frame, uint32_t bits) {
    // Reads from the frame's first bit, whatever position the reader came with. A 37-bit frame is
    // copied as 16, 16 and 5 bits, and the next frame follows with no padding.
    TBitReader reader = frame.GetReader();
    reader.mPosition = 0;
    while (bits > 0) {
        const int n = bits > 16 ? 16 : int(bits);
        block.WriteBits(reader.ReadBits(n), n);
        bits -= uint32_t(n);
    }
}

} // namespace

bool WriteSubBandContainer(TFileObj* file, const TSubBandFrameBits* frames, uint32_t frameCount, uint32_t channelCount,
                           float quality, uint32_t peakGain, TLibVector<TSubBandBlock>* tableOut) {
    // Frame numbers and counts are 16-bit fields in both the header and the table.
    if (frameCount > 0xFFFF || channelCount < 1 || channelCount > kMaxWaveChannels) return false;
    // Checked before anything is written: a frame must fit in one block, have a buffer, and that
    // buffer must hold the bits it claims, or CopyBits would read past its end.
    for (uint32_t f = 0; f < frameCount; ++f)
        if (frames[f].mBitCount > kMaxBlockBits || !frames[f].mBits ||
            uint64_t(frames[f].mBits->GetByteSize()) * 8 < frames[f].mBitCount)
            return false;

    // The table's size moves block 0's room, so the partition is repeated
    // until the count it assumed is the count it found.
    uint32_t blockCount = uint32_t(PartitionSubBandBlocks(frames, frameCount, TableBits(0)).size());
    blockCount = uint32_t(PartitionSubBandBlocks(frames, frameCount, TableBits(blockCount)).size());
    TLibVector<TSubBandBlock> blocks = PartitionSubBandBlocks(frames, frameCount, TableBits(blockCount));
    if (blocks.size() > 0xFFFF) return false;
    blockCount = uint32_t(blocks.size());
    const uint32_t tableEnd = kSubBandHeaderBytes + kBlockEntryBytes * blockCount;
    // Turns offsets from the end of the table into offsets from the header, which puts block 0
    // exactly where CheckBlockTable expects it.
    for (TSubBandBlock& block : blocks) block.mOffset += tableEnd;

    // Cuts the quality to tenths. CompressFromSource repeats this conversion, so the two must stay
    // in step.
    int qualityCode = int(quality * 10.0f);
    TSubBandHeader header{kSubBandSync,
                          frameCount,
                          channelCount,
                          blockCount,
                          uint32_t(qualityCode) & 0x7F,
                          peakGain > 127 ? 127 : peakGain};
    TLibVector<unsigned char> head(tableEnd);
    header.Encode(head.data());
    for (uint32_t i = 0; i < blockCount; ++i) {
        unsigned char* entry = head.data() + kSubBandHeaderBytes + kBlockEntryBytes * i;
        PutU16(entry, blocks[i].mFirstFrame);
        PutU16(entry + 2, blocks[i].mFrameCount);
        PutU32(entry + 4, blocks[i].mOffset);
        PutU16(entry + 8, blocks[i].mByteSize);
    }
    if (!file->Write(head.data(), int(head.size()))) return false;

    TBitStream block;
    if (!block.Allocate(kMaxBlockBytes)) return false;
    for (const TSubBandBlock& entry : blocks) {
        // Clears the previous block's data, so the padding bits after the last frame are zero.
        std::memset(block.GetBuffer(), 0, kMaxBlockBytes + 4);
        block.SetBitPosition(0);
        for (uint32_t f = entry.mFirstFrame; f < uint32_t(entry.mFirstFrame) + entry.mFrameCount; ++f)
            CopyBits(block, *frames[f].mBits, frames[f].mBitCount);
        // An empty block writes nothing. The table is already in the file, so a block of any other
        // length than its entry says would make the later offsets wrong; a failure here leaves a
        // partial container behind.
        if (entry.mByteSize && block.WriteToFile(file) != int(entry.mByteSize)) return false;
    }
    if (tableOut) *tableOut = blocks;
    return true;
}
