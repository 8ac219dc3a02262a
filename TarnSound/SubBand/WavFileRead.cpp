// The reading side of TWavFile: the source waves the encoder compiles.
//
// A source is "RIFF", its size, "WAVE", the "fmt " chunk at byte 12, then
// chunks of a 4-byte identifier and a 32-bit size up to "data". Only what
// the encoder can take is accepted: 16-bit samples at 44100 Hz or a slower
// rate, with the "fmt " chunk first. Every chunk header read lies inside
// the file, so a damaged size can never send the walk outside it.
#include <cstdio>
#include <cstring>

#include "TarnBase/Files/FileError.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnSound/SubBand/WavFile.h"

namespace {
constexpr uint32_t kRealFileRead = 0x2;
constexpr int kHeaderProbe = 16384;
constexpr int kFmtOffset = 12;
constexpr int kFmtBody = 20;
constexpr uint32_t kOutputRate = 44100;
constexpr int kMaxRows = 8;

uint32_t U32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
} // namespace

bool TWavFile::RefuseSource(int offset, const char* what) {
    char text[600];
    std::snprintf(text, sizeof(text), "Error in %s at byte %d: %s", static_cast<const char*>(mFileName), offset, what);
    mReadError = text;
    ReportFileErrorAtByte(mFileName, offset, what);
    return false;
}

bool TWavFile::OpenForReading(const char* fileName) {
    mWriteResult = 0;
    mHeaderWritten = 0;
    mFileName = "";
    mReadError = "";
    mReading = false;
    if (mFile.IsOpen()) mFile.Close();
    if (!mFile.Open(TFileObj::TFileName(fileName), kRealFileRead)) {
        char text[600];
        std::snprintf(text, sizeof(text), "Error in %s: the file cannot be opened for reading", fileName);
        mReadError = text;
        return false;
    }
    mFileName = fileName;
    mReading = true;
    if (!ParseSourceHeader() || !mFile.Seek(int(mDataOffset), TFileObj::SeekStart)) {
        mReading = false;
        mFile.Close();
        return false;
    }
    return true;
}

bool TWavFile::ParseSourceHeader() {
    const int length = mFile.Length();
    unsigned char head[kHeaderProbe];
    std::memset(head, 0, sizeof(head));
    const int got = mFile.Read(head, length < kHeaderProbe ? length : kHeaderProbe);
    if (got < kFmtOffset + 8 + 16) return RefuseSource(0, "too short for a RIFF WAVE header");
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return RefuseSource(0, "not a RIFF WAVE file");
    if (std::memcmp(head + kFmtOffset, "fmt ", 4) != 0)
        return RefuseSource(kFmtOffset, "the \"fmt \" chunk must be the first chunk");
    const uint32_t fmtSize = U32(head + kFmtOffset + 4);
    if (fmtSize < 16) return RefuseSource(kFmtOffset + 4, "the \"fmt \" chunk is shorter than 16 bytes");
    if (uint64_t(kFmtBody) + fmtSize > uint64_t(length))
        return RefuseSource(kFmtOffset + 4, "the \"fmt \" chunk runs past the end of the file");

    std::memset(&mFormat, 0, sizeof(mFormat));
    // Tag, channels, rate, bytes a second, block alignment, bits; the extra
    // size and the value after it only when the chunk holds them.
    const uint32_t copied = fmtSize > 20 ? 20 : fmtSize;
    std::memcpy(&mFormat, head + kFmtBody, copied);
    if (mFormat.mBitsPerSample != 16) return RefuseSource(kFmtBody + 14, "only 16-bit samples can be read");
    if (mFormat.mChannels == 0) return RefuseSource(kFmtBody + 2, "the channel count is 0");
    if (mFormat.mSampleRate == 0) return RefuseSource(kFmtBody + 4, "the sample rate is 0");
    if (mFormat.mSampleRate > kOutputRate)
        return RefuseSource(kFmtBody + 4, "sample rates above 44100 Hz cannot be read");

    // The walk reads each chunk header from the file itself, so chunks past
    // the probed bytes are followed too; it never steps outside the file.
    mSampleCount = 0;
    bool haveFact = false;
    uint64_t at = uint64_t(kFmtBody) + fmtSize;
    for (;;) {
        if (at + 8 > uint64_t(length)) return RefuseSource(int(at), "no \"data\" chunk before the end of the file");
        unsigned char chunk[8];
        if (!mFile.Seek(int(at), TFileObj::SeekStart) || mFile.Read(chunk, 8) != 8)
            return RefuseSource(int(at), "a chunk header cannot be read");
        const uint32_t size = U32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            mDataOffset = uint32_t(at + 8);
            mDataSize = size;
            mDataRead = 0;
            break;
        }
        if (at + 8 + size > uint64_t(length)) {
            char what[96];
            std::snprintf(what, sizeof(what), "the \"%.4s\" chunk runs past the end of the file", chunk);
            return RefuseSource(int(at), what);
        }
        if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
            unsigned char value[4];
            if (mFile.Read(value, 4) != 4) return RefuseSource(int(at + 8), "the \"fact\" chunk cannot be read");
            mSampleCount = U32(value);
            haveFact = true;
        }
        at += uint64_t(size) + 8;
    }
    if (!haveFact) mSampleCount = mDataSize / (mFormat.mBitsPerSample / 8);
    return true;
}

int TWavFile::ReadBlock(int16_t* const rows[8], int count, int channels) {
    if (!mReading || channels <= 0 || channels > kMaxRows || mFormat.mSampleRate == 0) return 0;
    const int hold = int(kOutputRate / mFormat.mSampleRate);
    const int frames = count / hold;
    const int frameBytes = mFormat.mBitsPerSample * channels / 8;
    const uint32_t asked = uint32_t(frameBytes * frames);
    const uint32_t left = mDataSize - mDataRead;
    const uint32_t want = asked < left ? asked : left;
    TLibVector<unsigned char> bytes(asked + 1, 0);
    int got = want ? mFile.Read(bytes.data(), int(want)) : 0;
    if (got < 0) got = 0;
    mDataRead += uint32_t(got);
    std::memset(bytes.data() + got, 0, asked - uint32_t(got));
    for (int j = 0; j < frames; ++j)
        for (int c = 0; c < channels; ++c) {
            const unsigned char* at = bytes.data() + j * frameBytes + 2 * c;
            const int16_t sample = int16_t(uint16_t(at[0] | at[1] << 8));
            for (int k = 0; k < hold; ++k) rows[c][j * hold + k] = sample;
        }
    return got / frameBytes;
}
