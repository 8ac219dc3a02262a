#pragma once
// TWavFile: the library's RIFF WAVE file. The writing side records PCM
// blocks behind a 48-byte header whose two sizes are filled in at Close; the
// reading side opens a 16-bit PCM source wave and delivers it in blocks of
// samples converted to 44100 Hz by holding each sample.
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <cstdint>

// The 40-byte format record (the layout of an extensible wave format).
#pragma pack(push, 1)
struct TWavFormat {
    uint16_t mFormatTag;
    uint16_t mChannels;
    uint32_t mSampleRate;
    uint32_t mAvgBytesPerSec;
    uint16_t mBlockAlign;
    uint16_t mBitsPerSample;
    uint16_t mExtraSize;
    uint8_t mExtra[22];
};
#pragma pack(pop)
static_assert(sizeof(TWavFormat) == 40);

class TWavFile {
public:
    static constexpr int kHeaderSize = 48;

    TWavFile() = default;
    TWavFile(const TWavFile&) = delete;
    TWavFile& operator=(const TWavFile&) = delete;
    ~TWavFile();

    // Creates (or empties) the file for writing; false when it can't be
    // created, and every later write then fails quietly.
    bool Open(const char* fileName, const TWavFormat* format = nullptr);
    // Copies the record, or clears it when there is none.
    void SetFormat(const TWavFormat* format);
    // Fills in block align and bytes per second when 0 and writes the header
    // with both sizes 0.
    void WriteHeader();
    // The data count grows by the byte count even when the write fails, so
    // the header claims the full length of what was captured.
    int Write(const void* data, int bytes);
    // Writes both sizes and closes the file; false when the file was never
    // created or any write failed.
    bool Close();

    // --- Reading ---
    // Opens a source wave and finds its format and sample data; the file is
    // then positioned at the first sample. False when the file cannot be
    // opened or is no wave this reader can take (GetReadError says why,
    // naming the file).
    bool OpenForReading(const char* fileName);
    // Reads the next samples for `count` positions per channel at 44100 Hz
    // into rows[0..channels-1] (each sample of a slower source is held
    // 44100 / rate times). Requested bytes past the end of the data read as
    // silence. Returns the source frames actually read.
    int ReadBlock(int16_t* const rows[8], int count, int channels);
    const char* GetReadError() const { return mReadError; }
    uint32_t GetSampleCount() const { return mSampleCount; }
    uint32_t GetDataOffset() const { return mDataOffset; }
    uint32_t GetDataSize() const { return mDataSize; }
    uint32_t GetDataRead() const { return mDataRead; }

    bool GetWriteResult() const { return mWriteResult != 0; }
    bool IsHeaderWritten() const { return mHeaderWritten != 0; }
    uint32_t GetDataBytes() const { return mDataBytes; }
    const TWavFormat& GetFormat() const { return mFormat; }
    const char* GetFileName() const { return mFileName; }

private:
    bool WriteBytes(const void* data, int bytes);
    bool WriteU16(uint16_t value);
    bool WriteU32(uint32_t value);
    bool ParseSourceHeader();
    bool RefuseSource(int offset, const char* what);

    uint8_t mWriteResult = 0;
    uint8_t mHeaderWritten = 0;
    TString mFileName;
    TRealFile mFile;
    uint32_t mReserved = 0;
    uint32_t mDataBytes = 0;
    uint32_t mDataSizePosition = 0;
    TWavFormat mFormat = {};
    // Reading: samples over all channels, where the data starts, its size in
    // bytes and how much of it was read.
    uint32_t mSampleCount = 0;
    uint32_t mDataOffset = 0;
    uint32_t mDataSize = 0;
    uint32_t mDataRead = 0;
    bool mReading = false;
    TString mReadError;
};
