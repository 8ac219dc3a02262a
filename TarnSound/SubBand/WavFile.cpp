// The writing side of TWavFile.
#include "TarnSound/SubBand/WavFile.h"

#include <cstring>

namespace {
constexpr uint32_t kRealFileWrite = 0x4;
// The 16 bytes of plain fields, the 2-byte extra size and the 2 extra bytes it announces.
constexpr uint32_t kFmtChunkSize = 20;
// File size - 8 is the data count plus the 40 header bytes after the RIFF size.
constexpr uint32_t kRiffOverhead = 40;
} // namespace

TWavFile::~TWavFile() {
    if (mFile.IsOpen()) mFile.Close();
}

bool TWavFile::Open(const char* fileName, const TWavFormat* format) {
    mFileName = "";
    mReading = false;
    // Cleared before the open is tried, so after a failure Write leaves the file alone and
    // GetWriteResult reports false.
    mWriteResult = 0;
    if (mFile.IsOpen()) mFile.Close();
    if (!mFile.Open(TFileObj::TFileName(fileName), kRealFileWrite)) return false;
    mFileName = fileName;
    mHeaderWritten = 0;
    mDataBytes = 0;
    mDataSizePosition = 0;
    if (format) {
        mFormat = *format;
    } else {
        std::memset(&mFormat, 0, sizeof(mFormat));
        mFormat.mFormatTag = 1;
    }
    mWriteResult = 1;
    return true;
}

void TWavFile::SetFormat(const TWavFormat* format) {
    if (format)
        mFormat = *format;
    else
        std::memset(&mFormat, 0, sizeof(mFormat));
}

bool TWavFile::WriteBytes(const void* data, int bytes) { return mFile.Write(data, bytes); }

bool TWavFile::WriteU16(uint16_t value) {
    // The shifts put the low byte first, as RIFF requires, whatever the byte order of the host.
    uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return WriteBytes(bytes, 2);
}

bool TWavFile::WriteU32(uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return WriteBytes(bytes, 4);
}

void TWavFile::WriteHeader() {
    // Block align comes first because the byte rate is built from it: 2 channels of 16 bits give 4
    // bytes a frame, and at 44100 Hz 176400 bytes a second.
    if (mFormat.mBlockAlign == 0) mFormat.mBlockAlign = uint16_t(mFormat.mChannels * mFormat.mBitsPerSample / 8);
    if (mFormat.mAvgBytesPerSec == 0) mFormat.mAvgBytesPerSec = uint32_t(mFormat.mBlockAlign) * mFormat.mSampleRate;
    if (!mFile.IsOpen()) return; // the write result stays false
    bool ok = WriteBytes("RIFF", 4) && WriteU32(0) && WriteBytes("WAVE", 4) && WriteBytes("fmt ", 4) &&
              WriteU32(kFmtChunkSize) && WriteU16(mFormat.mFormatTag) && WriteU16(mFormat.mChannels) &&
              WriteU32(mFormat.mSampleRate) && WriteU32(mFormat.mAvgBytesPerSec) && WriteU16(mFormat.mBlockAlign) &&
              WriteU16(mFormat.mBitsPerSample) && WriteU16(2) && WriteU16(mFormat.mBlockAlign) && WriteBytes("data", 4);
    // After a complete header this is 44: 12 bytes of RIFF header, 8 + 20 for the format chunk and
    // 4 for "data".
    mDataSizePosition = uint32_t(mFile.GetPos());
    ok = ok && WriteU32(0);
    mWriteResult = ok ? 1 : 0;
    mHeaderWritten = 1;
}

int TWavFile::Write(const void* data, int bytes) {
    // The first failed write clears the result, and no later block reaches the file after it.
    if (mWriteResult && bytes > 0) mWriteResult = WriteBytes(data, bytes) ? 1 : 0;
    if (bytes > 0) mDataBytes += uint32_t(bytes);
    return bytes;
}

bool TWavFile::Close() {
    if (!mFile.IsOpen()) return false;
    if (mReading) {
        mReading = false;
        mFile.Close();
        return true;
    }
    bool ok = mWriteResult != 0 && mHeaderWritten != 0;
    if (mHeaderWritten) {
        // The running result stands last in the chain, so the sizes are still patched after an
        // earlier write failed.
        ok = mFile.Seek(int(mDataSizePosition), TFileObj::SeekStart) && WriteU32(mDataBytes) && ok;
        // 1000 data bytes give a RIFF size of 1040 in a file of 1048 bytes.
        ok = mFile.Seek(4, TFileObj::SeekStart) && WriteU32(mDataBytes + kRiffOverhead) && ok;
        mFile.Seek(0, TFileObj::SeekEnd);
    }
    mFile.Close();
    mWriteResult = ok ? 1 : 0;
    return ok;
}
