// The offline integrity check: a whole wave is read block by block and every
// frame is decoded and synthesised as the mixer would, counting what passed.
#include <algorithm>
#include <cstring>

#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/SubBand/AlignedAlloc.h"
#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/SubBand/FrameDecoder.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TarnSound/SubBand/Synthesis.h"

namespace {

uint16_t U16(const unsigned char* at) { return uint16_t(at[0] | at[1] << 8); }

// The decoding chain of one check, 16-byte aligned, freed with the object.
class TVerifyChain {
public:
    explicit TVerifyChain(int channels)
        : mDecoder(NewAlignedArray<TSubBandDecoder>(1)), mOutput(NewAlignedArray<TAnalogueOutput>(1)),
          mSynth(NewAlignedArray<TFilterSynth>(1)),
          mBlock(static_cast<unsigned char*>(AllocAligned16(kMaxBlockBytes + 16))) {
        if (!IsReady()) return;
        std::memset(mBlock, 0, kMaxBlockBytes + 16);
        mDecoder->SetChannels(channels);
        mOutput->SetActivePins(1);
        mSynth->SetActiveMask(1);
        mSynth->SetOutput(mOutput->GetFrameBuffer());
        mDecoder->mOutput = &mSynth->GetInput();
    }
    ~TVerifyChain() {
        FreeAligned16(mBlock);
        DeleteAlignedArray(mSynth);
        DeleteAlignedArray(mOutput);
        DeleteAlignedArray(mDecoder);
    }
    TVerifyChain(const TVerifyChain&) = delete;
    TVerifyChain& operator=(const TVerifyChain&) = delete;

    bool IsReady() const { return mDecoder && mOutput && mSynth && mBlock; }
    unsigned char* Block() { return mBlock; }

    // One frame at the bit position, which moves past it; false when it does
    // not decode.
    bool Frame(uint32_t limitBits, uint32_t& position) {
        mOutput->Clear();
        TBitReader reader(mBlock, limitBits, position);
        const bool decoded =
            TCPU::SupportsSSE() ? mDecoder->DecodeFrameSIMD(reader) : mDecoder->DecodeFrameScalar(reader);
        if (!decoded) return false;
        position = reader.mPosition;
        mSynth->Process();
        return true;
    }

private:
    TSubBandDecoder* mDecoder;
    TAnalogueOutput* mOutput;
    TFilterSynth* mSynth;
    unsigned char* mBlock;
};

// Reads bytes at a position, all or nothing.
bool ReadAt(TFileObj& file, uint64_t position, void* into, uint32_t bytes) {
    if (position + bytes > uint64_t(file.Length()) || position > uint64_t(INT32_MAX)) return false;
    if (!file.Seek(int(position), TFileObj::SeekStart)) return false;
    return bytes == 0 || file.Read(into, int(bytes)) == int(bytes);
}

} // namespace

bool TSubBandManager::TestFileIntegrity(bool fileNameGiven, const TString& name) {
    TResourceManager_I::TName path(name);
    uint64_t position = 0;
    if (!fileNameGiven) {
        uint32_t size = 0;
        if (!GetResourceManager().GetResourceDataLocation(TResource::StrToID(name), path, position, size)) return false;
    }
    TRealFile file;
    if (!file.Open(TFileObj::TFileName(path), 0x2)) return false;
    const bool intact = VerifyOpenFile(file, position + TSubBandStream::kRecordBytes);
    file.Close();
    return intact;
}

bool TSubBandManager::VerifyOpenFile(TFileObj& file, uint64_t body) {
    unsigned char headerBytes[kSubBandHeaderBytes];
    if (!ReadAt(file, body, headerBytes, kSubBandHeaderBytes)) return false;
    const TSubBandHeader header = TSubBandHeader::Decode(headerBytes);
    const uint32_t tableEnd = kSubBandHeaderBytes + kBlockEntryBytes * header.mBlockCount;
    // Block 0 holds the header and the table; a table that does not fit in
    // it, or in the file, is not read.
    if (header.mBlockCount == 0 || tableEnd > kMaxBlockBytes) return false;
    TLibVector<unsigned char> table(kBlockEntryBytes * header.mBlockCount);
    if (!ReadAt(file, body + kSubBandHeaderBytes, table.data(), uint32_t(table.size()))) return false;

    TVerifyChain chain(int(header.mChannelCount));
    if (!chain.IsReady()) return false;
    for (uint32_t i = 0; i < header.mBlockCount; ++i) {
        const unsigned char* entry = table.data() + kBlockEntryBytes * i;
        const TSubBandBlock block{U16(entry), U16(entry + 2), LoadWordLE(entry + 4), U16(entry + 8)};
        // Block 0 is read from the start of the body, so its frames follow the
        // header and the table in the same buffer.
        const uint64_t start = i == 0 ? 0 : block.mOffset;
        const uint64_t end = uint64_t(block.mOffset) + block.mByteSize;
        if (end - start > kMaxBlockBytes || (i == 0 && block.mOffset < tableEnd)) return false;
        std::memset(chain.Block(), 0, kMaxBlockBytes + 16);
        if (!ReadAt(file, body + start, chain.Block(), uint32_t(end - start))) return false;
        mVerifyFramesData += block.mByteSize;

        uint32_t bit = uint32_t(block.mOffset - start) * 8;
        const uint32_t limit = uint32_t(end - start) * 8;
        for (uint32_t f = 0; f < block.mFrameCount; ++f) {
            if (!chain.Frame(limit, bit)) return false;
            ++mVerifyFrames;
            mVerifyFramesCH += header.mChannelCount;
        }
    }
    return true;
}
